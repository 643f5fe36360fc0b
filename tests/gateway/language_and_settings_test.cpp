/*
 * Tests how a locale maps to a language code the gateway offers, and how gateway settings are read
 * from arguments and environment with the command line first. Also tests which setting values are
 * refused with a problem message, and which headers the header provider builds for each request.
 * Locale tests inject facts through platform::setLocaleFacts, and cleanup resets them after every
 * test function so no row leaks into the next. Settings tests turn "NAME=value" strings into a
 * QProcessEnvironment and pass it with an argument list to readGatewaySettings, so the real
 * process environment is never read.
 */
#include "gateway/gateway_settings.h"
#include "gateway/language_code_helper.h"

#include <QtTest>

using namespace kivo;

class LanguageAndSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs cleanup after each test function, so facts set by languageCode never reach a
    // later test.
    void cleanup() { platform::setLocaleFacts(std::nullopt); }

    // Only some regions are kept: en keeps GB, AU and CA, while en_US and en_IE fall back to "en".
    // es_MX drops to "es" but es_419 is kept. zh without a script becomes zh-Hans. A language not
    // offered, or an empty locale, gives "en".
    void languageCode_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");
        QTest::newRow("en_GB") << "en_GB"
                               << "en-GB";
        QTest::newRow("en_AU") << "en_AU"
                               << "en-AU";
        QTest::newRow("en_CA") << "en_CA"
                               << "en-CA";
        QTest::newRow("en_US") << "en_US"
                               << "en";
        QTest::newRow("en_IE") << "en_IE"
                               << "en";
        QTest::newRow("es_MX") << "es_MX"
                               << "es";
        QTest::newRow("es_419") << "es_419"
                                << "es-419";
        QTest::newRow("pt_BR") << "pt_BR"
                               << "pt-BR";
        QTest::newRow("pt_PT") << "pt_PT"
                               << "pt-PT";
        QTest::newRow("pt_AO") << "pt_AO"
                               << "pt";
        QTest::newRow("zh_Hant_TW") << "zh_Hant_TW"
                                    << "zh-Hant";
        QTest::newRow("zh_Hans_CN") << "zh_Hans_CN"
                                    << "zh-Hans";
        QTest::newRow("zh without script") << "zh"
                                           << "zh-Hans";
        QTest::newRow("fr_FR") << "fr_FR"
                               << "fr";
        QTest::newRow("nb_NO") << "nb_NO"
                               << "nb";
        QTest::newRow("fi_FI is not offered") << "fi_FI"
                                              << "en";
        QTest::newRow("no language") << ""
                                     << "en";
    }
    // Both the static form on explicit facts and the instance form, which reads the facts injected
    // through setLocaleFacts, must give the same code.
    void languageCode() {
        QFETCH(QString, locale);
        QFETCH(QString, code);
        platform::LocaleFacts facts = platform::localeFactsFor(locale);
        QCOMPARE(LanguageCodeHelper::languageCode(facts), code);
        platform::setLocaleFacts(facts);
        QCOMPARE(LanguageCodeHelper().languageCode(), code);
    }

    // Matching is case-sensitive: "EN" with region GB is not read as English and gets the fallback
    // "en". Script "hant" is not "Hant", so zh falls to zh-Hans.
    void languageCodeComparesExactly() {
        platform::LocaleFacts facts;
        facts.language = QStringLiteral("EN");
        facts.region = QStringLiteral("GB");
        QCOMPARE(LanguageCodeHelper::languageCode(facts), QStringLiteral("en"));
        facts.language = QStringLiteral("zh");
        facts.script = QStringLiteral("hant");
        QCOMPARE(LanguageCodeHelper::languageCode(facts), QStringLiteral("zh-Hans"));
    }

    // Empty expected caFile text means no CA file, because the check compares value_or(QString()).
    // Empty values count as unset, so the defaults return. A trailing --gateway with no value is
    // skipped and the environment is used. Nothing after "--" is read as an option.
    void settingsPrecedence_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<QString>("caFile");
        QTest::newRow("defaults") << QStringList{"app"} << QStringList{} << "127.0.0.1:47443"
                                  << "H4TQ7ZKM2XPB9WDC6RJF8NVG"
                                  << "";
        QTest::newRow("environment") << QStringList{"app"}
                                     << QStringList{"KIVO_GATEWAY=gw.example:9", "KIVO_API_KEY=K",
                                                    "KIVO_CA_FILE=/ca.pem"}
                                     << "gw.example:9"
                                     << "K"
                                     << "/ca.pem";
        QTest::newRow("command line wins")
            << QStringList{"app", "--gateway", "cli:1", "--api-key=C", "--ca-file", "/c.pem"}
            << QStringList{"KIVO_GATEWAY=env:2", "KIVO_API_KEY=E"} << "cli:1"
            << "C"
            << "/c.pem";
        QTest::newRow("empty values count as unset")
            << QStringList{"app", "--gateway="} << QStringList{"KIVO_GATEWAY=", "KIVO_API_KEY="}
            << "127.0.0.1:47443"
            << "H4TQ7ZKM2XPB9WDC6RJF8NVG"
            << "";
        QTest::newRow("flag without value is ignored")
            << QStringList{"app", "--gateway"} << QStringList{"KIVO_GATEWAY=e:3"} << "e:3"
            << "H4TQ7ZKM2XPB9WDC6RJF8NVG"
            << "";
        QTest::newRow("nothing after --")
            << QStringList{"app", "--", "--gateway", "x:1"} << QStringList{} << "127.0.0.1:47443"
            << "H4TQ7ZKM2XPB9WDC6RJF8NVG"
            << "";
    }
    void settingsPrecedence() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(QString, host);
        QFETCH(QString, apiKey);
        QFETCH(QString, caFile);
        // section('=', 0, 0) gives the name and section('=', 1) gives everything after the first
        // '=', so "KIVO_GATEWAY=gw?x=1" yields the value "gw?x=1" and "KIVO_API_KEY=" yields an
        // empty value.
        QProcessEnvironment env;
        for (const QString& entry : environment)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        const GatewaySettings settings = readGatewaySettings(arguments, env);
        QCOMPARE(settings.host, host);
        QCOMPARE(settings.apiKey, apiKey);
        // caFile is optional; value_or maps an absent file to an empty string, which the rows use
        // for unset.
        QCOMPARE(settings.caFile.value_or(QString()), caFile);
    }

    // The command-line user id wins over KIVO_USER_ID, the "--app-id=42" form is read like a
    // separate value, the language comes from KIVO_LANGUAGE alone, and with no source at all
    // userId stays nullopt rather than an empty string.
    void identitySettings() {
        QProcessEnvironment env;
        env.insert("KIVO_USER_ID", "env-user");
        env.insert("KIVO_LANGUAGE", "de");
        const auto settings = readGatewaySettings({"app", "--user-id", "cli-user", "--app-id=42"}, env);
        QCOMPARE(settings.userId, std::optional<QString>("cli-user"));
        QCOMPARE(settings.appId, std::optional<QString>("42"));
        QCOMPARE(settings.language, std::optional<QString>("de"));
        QCOMPARE(readGatewaySettings({"app"}, QProcessEnvironment()).userId, std::nullopt);
    }

    // The host and key go into every URL, the identities into every request's headers: a value that
    // would rewrite the URL or add a header is refused at start, naming the setting.
    void settingsProblems_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("problem"); // the start of the message; empty when usable
        QTest::newRow("defaults") << QStringList{"app"} << QStringList{} << "";
        QTest::newRow("name with port")
            << QStringList{"app", "--gateway", "gw-1.example.com:8443"} << QStringList{} << "";
        QTest::newRow("IPv4 literal") << QStringList{"app", "--gateway", "10.0.0.2"} << QStringList{} << "";
        QTest::newRow("IPv6 literal with port")
            << QStringList{"app", "--gateway", "[::1]:47443"} << QStringList{} << "";
        // A tab is not a line break, so it is accepted in an identity, unlike the CR and LF rows
        // below.
        QTest::newRow("tab in the user id") << QStringList{"app", "--user-id", "a\tb"} << QStringList{} << "";
        // The message starts with the option name; when the value came from the environment, the
        // variable follows in parentheses, as in "--gateway (KIVO_GATEWAY)".
        QTest::newRow("path after the port")
            << QStringList{"app", "--gateway", "127.0.0.1:47443/evil?"} << QStringList{} << "--gateway";
        QTest::newRow("query in the host")
            << QStringList{"app"} << QStringList{"KIVO_GATEWAY=gw?x=1"} << "--gateway (KIVO_GATEWAY)";
        QTest::newRow("user info") << QStringList{"app", "--gateway", "me@gw"} << QStringList{}
                                   << "--gateway";
        // 70000 is above 65535, the largest port a 16-bit field can hold.
        QTest::newRow("port out of range")
            << QStringList{"app", "--gateway", "gw:70000"} << QStringList{} << "--gateway";
        QTest::newRow("empty port") << QStringList{"app", "--gateway", "gw:"} << QStringList{} << "--gateway";
        // The argument after --gateway is taken as its value even though it looks like an option,
        // and is then refused as a host, unlike a trailing --gateway, which is simply skipped.
        QTest::newRow("swallowed option")
            << QStringList{"app", "--gateway", "--data-dir"} << QStringList{} << "--gateway";
        QTest::newRow("unclosed IPv6")
            << QStringList{"app", "--gateway", "[::1"} << QStringList{} << "--gateway";
        QTest::newRow("key climbing the path")
            << QStringList{"app", "--api-key", "../../admin"} << QStringList{} << "--api-key";
        QTest::newRow("key with query and fragment")
            << QStringList{"app", "--api-key=K?x=1#"} << QStringList{} << "--api-key";
        QTest::newRow("key with a space")
            << QStringList{"app"} << QStringList{"KIVO_API_KEY=A B"} << "--api-key (KIVO_API_KEY)";
        QTest::newRow("user id adding a header")
            << QStringList{"app", "--user-id", "u\r\nX-Evil: 1"} << QStringList{} << "--user-id";
        QTest::newRow("user id from the environment")
            << QStringList{"app"} << QStringList{"KIVO_USER_ID=u\nX-Evil: 1"} << "--user-id (KIVO_USER_ID)";
        // Appending QChar(0) makes a two-character value with an embedded NUL.
        QTest::newRow("app id with NUL")
            << QStringList{"app", "--app-id", QString("a") + QChar(0)} << QStringList{} << "--app-id";
    }
    void settingsProblems() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(QString, problem);
        QProcessEnvironment env;
        for (const QString& entry : environment)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        // problem() is nullopt when every setting is usable, otherwise a message naming the first
        // setting refused.
        const auto found = readGatewaySettings(arguments, env).problem();
        if (problem.isEmpty()) {
            QCOMPARE(found, std::nullopt);
        } else {
            QVERIFY(found);
            // Only the start of the message is fixed; the full text is printed when the check
            // fails.
            QVERIFY2(found->startsWith(problem), qPrintable(*found));
            // The message must stay on a single line, even when the refused value itself held a
            // newline.
            QVERIFY(!found->contains(QLatin1Char('\n')));
        }
    }

    // The provider is built from an app-id callback, a fixed user id, a vendor-id callback and an
    // optional bundle id. The counter proves the vendor callback runs on every call, giving "V1"
    // and then "V2".
    void headerProviderValues() {
        int vendorCalls = 0;
        auto provider = makeGatewayHeaderProvider(
            {[] { return std::optional<QString>("app-7"); }, "user-1",
             [&vendorCalls] { return QStringLiteral("V%1").arg(++vendorCalls); }, std::nullopt});
        const HeaderMap expected{{"X-Schema-Version", "2"},
                                 {"Kivo-App-Id", "app-7"},
                                 {"Kivo-User-Id", "user-1"},
                                 {"Kivo-Idfv", "V1"}};
        // Map equality also shows that no Kivo-App-Bundle-Id key is sent when the bundle id is
        // nullopt.
        QCOMPARE(provider(), std::optional(expected));
        QCOMPARE(provider()->at("Kivo-Idfv"), "V2"); // read at every request

        // With a bundle id set, its header appears, while an absent app id and an empty vendor id
        // are still sent as empty header values rather than being left out.
        auto withBundle =
            makeGatewayHeaderProvider({[] { return std::optional<QString>(); }, "u", [] { return QString(); },
                                       QStringLiteral("com.kivo.weather")});
        const auto headers = *withBundle();
        QCOMPARE(headers.at("Kivo-App-Bundle-Id"), "com.kivo.weather");
        QCOMPARE(headers.at("Kivo-App-Id"), "");
        QCOMPARE(headers.at("Kivo-Idfv"), "");
    }
};

QTEST_GUILESS_MAIN(LanguageAndSettingsTest)
#include "language_and_settings_test.moc"
