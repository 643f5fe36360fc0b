// --help and --version of the project's programs, asked where there is no display: each answers on
// standard output and exits 0 before anything graphical starts, and all three name the same version,
// the project's, followed by the commit of the checkout they were built from.

#include "support/process_run.h"

#include "kivo_version.h"

#include <QRegularExpression>
#include <QTest>

using namespace kivo;

class ProgramQuestionsTest : public QObject {
    Q_OBJECT
private slots:
    void answeredWithoutDisplay_data();
    void answeredWithoutDisplay();
    void versionIsTheProjects();
};

void ProgramQuestionsTest::answeredWithoutDisplay_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM; empty: unset
    QTest::addColumn<QString>("expected"); // what is printed; for --help, how it starts
    const QString version = QString::fromLatin1(kVersion.data(), qsizetype(kVersion.size()));
    const QString weather = QStringLiteral(KIVO_WEATHER);
    QTest::newRow("kivo-weather --help, no platform")
        << weather << QStringList{"--help"} << QString() << QStringLiteral("usage: kivo-weather ");
    QTest::newRow("kivo-weather --help, xcb without a display")
        << weather << QStringList{"--help"} << QStringLiteral("xcb")
        << QStringLiteral("usage: kivo-weather ");
    QTest::newRow("kivo-weather --version, no platform") << weather << QStringList{"--version"} << QString()
                                                         << QStringLiteral("kivo-weather %1\n").arg(version);
    QTest::newRow("kivo-weather --version, xcb without a display")
        << weather << QStringList{"--version"} << QStringLiteral("xcb")
        << QStringLiteral("kivo-weather %1\n").arg(version);
    QTest::newRow("kivo-gateway --version") << QStringLiteral(KIVO_GATEWAY) << QStringList{"--version"}
                                            << QString() << QStringLiteral("kivo-gateway %1\n").arg(version);
    QTest::newRow("kivo-tool --version") << QStringLiteral(KIVO_TOOL) << QStringList{"--version"} << QString()
                                         << QStringLiteral("kivo-tool %1\n").arg(version);
}

void ProgramQuestionsTest::answeredWithoutDisplay() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(QString, expected);
    test::ProcessOptions options;
    options.environment.remove(QStringLiteral("DISPLAY"));
    options.environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    options.environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!platform.isEmpty())
        options.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    options.timeoutMs = 20'000;
    const test::ProcessRun run = test::runProcess(program, arguments, options);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QString out = QString::fromUtf8(run.out);
    if (arguments.contains(QStringLiteral("--help")))
        QVERIFY2(out.startsWith(expected), run.out.constData());
    else
        QCOMPARE(out, expected);
}

void ProgramQuestionsTest::versionIsTheProjects() {
    const QString version = QString::fromLatin1(kVersion.data(), qsizetype(kVersion.size()));
    // The project's version, then the short commit when the tree is a git checkout.
    const QRegularExpression shape(
        QStringLiteral("^%1(\\+[0-9a-f]{4,40})?$")
            .arg(QRegularExpression::escape(QStringLiteral(KIVO_PROJECT_VERSION))));
    QVERIFY2(shape.match(version).hasMatch(), qPrintable(version));
}

QTEST_GUILESS_MAIN(ProgramQuestionsTest)
#include "program_questions_test.moc"
