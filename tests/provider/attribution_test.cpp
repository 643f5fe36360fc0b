// The credit line Open-Meteo's licence asks for: the settings page shows it when the pages' forecasts came
// from Open-Meteo through the local gateway, and not for the made-up weather.

#include "home_test_bench.h"
#include "screen_support.h"

#include "support/test_https_server.h"

#include <QFile>

// Imports the statically linked settings QML module so that SettingsView.qml can be loaded from
// its qrc path below.
Q_IMPORT_QML_PLUGIN(Kivo_SettingsPlugin)

using namespace kivo;
using namespace kivo::test;
using Status = platform::LocationAuthorizationStatus;

namespace {

// Device position delivered to the bench once it has started.
const platform::GeoCoordinate kKolkata{22.5726, 88.3639};

// Reads a recorded response from the fixtures directory. A missing file aborts the whole run
// through qFatal instead of failing a single row.
QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(KIVO_FIXTURES "/open_meteo/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open fixture %s", name);
    return file.readAll();
}

} // namespace

class AttributionTest : public QObject {
    Q_OBJECT

private slots:
    // One row each way: the credit must be shown only when the forecasts came from Open-Meteo.
    void settingsShowTheProvidersCredit_data() {
        QTest::addColumn<bool>("openMeteo");
        QTest::newRow("made-up weather") << false;
        QTest::newRow("Open-Meteo") << true;
    }
    void settingsShowTheProvidersCredit() {
        QFETCH(bool, openMeteo);
        TestHttpsServer provider;
        QVERIFY2(provider.isRunning(), qPrintable(provider.errorString()));
        // The local HTTPS server answers both endpoints with the recorded responses.
        provider.script("GET", "/v1/forecast", ScriptedResponse(200, fixture("forecast_kolkata.json")));
        provider.script("GET", "/v1/air-quality", ScriptedResponse(200, fixture("air_quality_kolkata.json")));
        gatewaysim::GatewayOptions options;
        // Only the Open-Meteo row points the gateway at the local server and its CA file; the
        // other row keeps the default options.
        if (openMeteo) {
            options.provider = gatewaysim::ProviderKind::openMeteo;
            options.providerBaseUrl = "https://" + provider.host().toStdString();
            options.providerCaFile = provider.caFile().toStdString();
        }

        HomeBench bench(std::move(options));
        home::HomeViewModel& vm = bench.start(Status::authorizedWhenInUse);
        bench.positions->deliver(kKolkata);
        QVERIFY(bench.settle());
        QVERIFY(vm.favourite(0) && vm.favourite(0)->weatherData);
        // The model's source flag must match the row before the view is checked, so a wrong flag
        // fails here rather than in the view.
        QCOMPARE(vm.favouriteLocationsModel()->weatherFromOpenMeteo(), openMeteo);

        // The view gets the bench's storage and the source flag as its initial properties.
        auto view =
            showQml(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Kivo/Settings/SettingsView.qml")),
                    {{QStringLiteral("preferences"),
                      QVariant::fromValue(static_cast<KeyValueStorageProtocol*>(bench.storage.get()))},
                     {QStringLiteral("openMeteoData"), openMeteo}});
        QVERIFY(view);
        const auto shown = visibleItems(*view, QStringLiteral("dataAttribution"));
        // Exactly one visible attribution item for Open-Meteo data and none otherwise; the text is
        // then compared word for word.
        QCOMPARE(shown.size(), openMeteo ? 1 : 0);
        if (openMeteo)
            QCOMPARE(shown.front()->property("text").toString(),
                     QStringLiteral("Weather data by Open-Meteo.com (CC BY 4.0)"));
    }
};

QTEST_MAIN(AttributionTest)
#include "attribution_test.moc"
