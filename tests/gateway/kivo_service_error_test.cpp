/*
 * Data-driven Qt tests for two things: that KivoServiceError equality compares the error kind, and
 * compares the payload only for validation errors, and that coordinateText writes a double as the
 * shortest decimal text that reads back to the same value. Each `_data` slot builds named rows,
 * and its paired slot fetches one row per run.
 */
#include "gateway/kivo_service_error.h"
#include "gateway/weather_data_sources.h"

#include <QtTest>

// Registering the type lets QTest::addColumn and QFETCH hold KivoServiceError values in table
// rows.
Q_DECLARE_METATYPE(kivo::KivoServiceError)

using namespace kivo;

class KivoServiceErrorTest : public QObject {
    Q_OBJECT
private slots:
    void equality_data() {
        QTest::addColumn<KivoServiceError>("a");
        QTest::addColumn<KivoServiceError>("b");
        QTest::addColumn<bool>("equal");
        using E = KivoServiceError;
        QTest::newRow("validation, both without payload")
            << E::validationError() << E::validationError() << true;
        QTest::newRow("validation, same payload")
            << E::validationError(QByteArray("x")) << E::validationError(QByteArray("x")) << true;
        QTest::newRow("validation, different payloads")
            << E::validationError(QByteArray("x")) << E::validationError(QByteArray("y")) << false;
        // An empty QByteArray still counts as a present payload, so it differs from no payload at
        // all.
        QTest::newRow("validation, one payload absent")
            << E::validationError(QByteArray()) << E::validationError() << false;
        QTest::newRow("different cases") << E::notFoundError() << E::authorisationError() << false;
        QTest::newRow("same case") << E::noInternetError() << E::noInternetError() << true;
        // An otherError built with a payload equals one built without, so only the validation kind
        // takes the payload into the comparison.
        QTest::newRow("payload only kept by validation")
            << E(E::Kind::otherError, QByteArray("x")) << E::otherError() << true;
    }
    void equality() {
        QFETCH(KivoServiceError, a);
        QFETCH(KivoServiceError, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
    }

    void coordinateTextIsShortestRoundTrip_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("latitude") << 37.7749 << "37.7749";
        QTest::newRow("negative longitude") << -122.4194 << "-122.4194";
        QTest::newRow("whole number") << 10.0 << "10";
        // In double arithmetic 0.1 + 0.2 is not exactly 0.3, so all 17 significant digits are
        // needed to read back the same value.
        QTest::newRow("needs 17 digits") << 0.1 + 0.2 << "0.30000000000000004";
    }
    void coordinateTextIsShortestRoundTrip() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(coordinateText(value), text);
    }
};

QTEST_GUILESS_MAIN(KivoServiceErrorTest)
#include "kivo_service_error_test.moc"
