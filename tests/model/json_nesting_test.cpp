// Unknown values are skipped by a recursive walk; hostile nesting must fail the document, never the stack.

#include "model/json.h"

#include <QTest>

using namespace kivo;

namespace {

// Builds `depth` nested containers around a single 1, for example nested(2, '[', ']') gives
// "[[1]]" and nested(2, '{', '}') gives {"a":{"a":1}}. With closed false the closing characters
// are left off, so the text ends unterminated.
std::string nested(std::size_t depth, char open, char close, bool closed = true) {
    std::string inner = open == '{' ? std::string() : std::string("1");
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += open == '{' ? std::string(R"({"a":)") : std::string(1, open);
    text += open == '{' ? "1" : inner;
    if (closed)
        text += std::string(depth, close);
    return text;
}

} // namespace

class TestJsonNesting : public QObject {
    Q_OBJECT

private slots:
    // Rows probe both sides of the 256-level limit on unknown values, for arrays and for objects.
    void unknownValues_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("error"); // empty when the document decodes, "*" for any failure

        // The limit is inclusive: the value of "x" may be exactly 256 containers deep, and the
        // 257th level fails with this message.
        const QString tooDeep = "x: unknown value nested more than 256 levels deep";
        QTest::newRow("arrays, 256 levels")
            << QByteArray::fromStdString(R"({"x":)" + nested(256, '[', ']') + "}") << QString();
        QTest::newRow("arrays, 257 levels")
            << QByteArray::fromStdString(R"({"x":)" + nested(257, '[', ']') + "}") << tooDeep;
        QTest::newRow("objects, 256 levels")
            << QByteArray::fromStdString(R"({"x":)" + nested(256, '{', '}') + "}") << QString();
        QTest::newRow("objects, 257 levels")
            << QByteArray::fromStdString(R"({"x":)" + nested(257, '{', '}') + "}") << tooDeep;
        // Without closers the document is also syntactically broken, so whichever error the
        // decoder reports first is accepted.
        QTest::newRow("a million open arrays")
            << QByteArray::fromStdString(R"({"x":)" + nested(1'000'000, '[', ']', false)) << "*";
        // Even when well formed, a million levels must stop at the depth limit rather than be
        // walked to the end.
        QTest::newRow("a million closed arrays")
            << QByteArray::fromStdString(R"({"x":)" + nested(1'000'000, '[', ']') + "}") << tooDeep;
        // Depth is counted from the unknown value itself, and the error path carries the enclosing
        // known record's keys as a prefix.
        QTest::newRow("inside a known record")
            << QByteArray::fromStdString(R"({"current":{"cloud":{"x":)" + nested(300, '[', ']') + "}}}")
            << "current.cloud." + tooDeep;
    }

    void unknownValues() {
        QFETCH(QByteArray, document);
        QFETCH(QString, error);
        const auto result = decodeJson<WeatherDataDTO>(document.toStdString());
        // A document that decodes when a specific message is expected is compared as the text
        // "decoded", so the failure output shows what happened.
        if (error.isEmpty())
            QVERIFY2(result, result ? "" : result.error().message().c_str());
        else if (error == "*")
            QVERIFY(!result);
        else
            QCOMPARE(QString::fromStdString(result ? std::string("decoded") : result.error().message()),
                     error);
    }
};

// Runs under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestJsonNesting)
#include "json_nesting_test.moc"
