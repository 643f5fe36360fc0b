// The information dictionary and its reader: the built-in dictionary deciphers whole under the built-in
// key, typed reads and their two errors, the debug lines of a missing, non-text or undecipherable entry
// (whose sealed text is never passed on), the environment's choice of backend key, and the launch
// settings that let a deployment bring its own dictionary and key.

#include "app/app_settings.h"
#include "app/build_configuration.h"
#include "gateway/encryption_manager.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace kivo;
using Constants::APIConstants::BuildConfiguration;

namespace {

// kKey is the built-in configuration key as text. kOtherKey is a second well-formed key of 64
// hexadecimal characters that the tests expect to open nothing sealed under kKey.
const QString kKey = QString::fromLatin1(kDefaultConfigurationKey);
const QString kOtherKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF");

// Seals text as the dictionary stores it. It encrypts the UTF-8 bytes under the key, then
// Base64-encodes the ciphertext.
QString sealed(const QString& text, const QString& key = kKey) {
    const auto bytes = EncryptionManager::encrypt(text.toStdString(), key.toStdString());
    return QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size())).toBase64();
}

// A reader over the given entries that keeps every debug line it emits. `lines` is declared before
// `reader`, so it exists when the lambda is stored. The lambda captures this, so the object is
// used in place.
struct RecordingReader {
    QStringList lines;
    ConfigurationValueReader reader;
    RecordingReader(QJsonObject entries, QString key = kKey)
        : reader(std::make_shared<const InformationDictionary>(std::move(entries)), std::move(key),
                 [this](const QString& line) { lines << line; }) {}
};

} // namespace

// Lets QTest columns and QFETCH carry the error enum.
Q_DECLARE_METATYPE(BuildConfiguration::Error)

class ConfigurationTest : public QObject {
    Q_OBJECT

private slots:
    // Every sealed entry in the built-in dictionary must open under the built-in key to non-empty
    // text. The opened text must differ from the stored text, which proves it was sealed. No debug
    // line may be emitted.
    void builtInDictionaryOpensUnderTheBuiltInKey() {
        QString error;
        const auto info = InformationDictionary::load(kBuiltInInfoPath, &error);
        QVERIFY2(info, qPrintable(error));
        QStringList lines;
        const ConfigurationValueReader read(info, kKey, [&](const QString& line) { lines << line; });
        for (const QString& key :
             {InfoKey::pushServiceId, InfoKey::attributionToken, InfoKey::attributionEventToken,
              InfoKey::backendBaseKeyDebug, InfoKey::backendBaseKey, InfoKey::appId,
              InfoKey::analyticsServerBaseUrl}) {
            const std::optional<QString> value = read(key);
            QVERIFY2(value && !value->isEmpty(), qPrintable(key));
            QVERIFY(*value != info->value(key)->toString());
        }
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
        QCOMPARE(read(InfoKey::appId), std::optional<QString>(QStringLiteral("1642003315")));
        QVERIFY(read(InfoKey::backendBaseKey) != read(InfoKey::backendBaseKeyDebug));
        // Display name and bundle identifier are read as plain values through
        // BuildConfiguration::value, not deciphered.
        QCOMPARE(BuildConfiguration::value<QString>(*info, InfoKey::displayName).toOptional(),
                 std::optional<QString>(QStringLiteral("Weather Kivo")));
        QCOMPARE(BuildConfiguration::value<QString>(*info, InfoKey::bundleIdentifier).toOptional(),
                 std::optional<QString>(QStringLiteral("app.weatherkivo.desktop")));
        // Under another key nothing opens.
        const ConfigurationValueReader wrong(info, kOtherKey, [](const QString&) {});
        QCOMPARE(wrong(InfoKey::appId), std::nullopt);
    }

    // Ok rows carry the expected value and a default error. Bad rows carry an invalid QVariant,
    // which typedReads takes as an expected failure. Values are parsed from text: "-42" gives
    // integer -42, and "2.5e3" gives real 2500.
    void typedReads_data() {
        QTest::addColumn<QJsonValue>("entry");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("expected"); // invalid: an error is expected
        QTest::addColumn<BuildConfiguration::Error>("error");
        const auto ok = [](const char* name, QJsonValue entry, const char* type, QVariant expected) {
            QTest::newRow(name) << entry << QString::fromLatin1(type) << expected
                                << BuildConfiguration::Error{};
        };
        const auto bad = [](const char* name, QJsonValue entry, const char* type,
                            BuildConfiguration::Error error) {
            QTest::newRow(name) << entry << QString::fromLatin1(type) << QVariant() << error;
        };
        ok("text", QStringLiteral("Weather Kivo"), "text", QStringLiteral("Weather Kivo"));
        // Empty text is a valid text value, yet the same empty string is an invalid url.
        ok("empty text", QString(), "text", QString());
        ok("integer", QStringLiteral("-42"), "integer", qint64(-42));
        ok("real", QStringLiteral("2.5e3"), "real", 2500.0);
        ok("true", QStringLiteral("true"), "bool", true);
        ok("false", QStringLiteral("false"), "bool", false);
        ok("url", QStringLiteral("https://weatherkivo.app/x"), "url",
           QUrl(QStringLiteral("https://weatherkivo.app/x")));
        // The Undefined entry makes typedReads leave the key out, giving missingKey rather than
        // invalidValue.
        bad("missing", QJsonValue(QJsonValue::Undefined), "text", BuildConfiguration::Error::missingKey);
        // A JSON number is invalid even when read as an integer, so only string entries are
        // parsed.
        bad("number for text", 42, "text", BuildConfiguration::Error::invalidValue);
        bad("number for integer", 42, "integer", BuildConfiguration::Error::invalidValue);
        bad("null", QJsonValue(QJsonValue::Null), "text", BuildConfiguration::Error::invalidValue);
        bad("object", QJsonObject{}, "text", BuildConfiguration::Error::invalidValue);
        // Integer parsing rejects a leading space and a fraction, rather than trimming or
        // truncating.
        bad("integer with spaces", QStringLiteral(" 42"), "integer", BuildConfiguration::Error::invalidValue);
        bad("integer with fraction", QStringLiteral("4.2"), "integer",
            BuildConfiguration::Error::invalidValue);
        bad("real from words", QStringLiteral("two"), "real", BuildConfiguration::Error::invalidValue);
        // Booleans accept only lowercase "true" and "false".
        bad("bool from yes", QStringLiteral("yes"), "bool", BuildConfiguration::Error::invalidValue);
        bad("bool upper case", QStringLiteral("TRUE"), "bool", BuildConfiguration::Error::invalidValue);
        bad("empty url", QString(), "url", BuildConfiguration::Error::invalidValue);
        bad("broken url", QStringLiteral("http://exa mple.org"), "url",
            BuildConfiguration::Error::invalidValue);
    }
    void typedReads() {
        QFETCH(QJsonValue, entry);
        QFETCH(QString, type);
        QFETCH(QVariant, expected);
        QFETCH(BuildConfiguration::Error, error);
        QJsonObject entries;
        if (!entry.isUndefined())
            entries.insert(QStringLiteral("Entry"), entry);
        const InformationDictionary info(entries);
        const QString key = QStringLiteral("Entry");
        // A generic lambda, since each value<T> returns a different result type. Comparing through
        // QVariant lets one expected column serve all five types.
        const auto check = [&](const auto& result) {
            if (expected.isValid()) {
                QVERIFY(result.hasValue());
                QCOMPARE(QVariant::fromValue(result.value()), expected);
            } else {
                QVERIFY(!result.hasValue());
                QCOMPARE(result.error(), error);
            }
        };
        // The type name picks T. Any name not listed falls through to QUrl.
        if (type == QStringLiteral("text"))
            check(BuildConfiguration::value<QString>(info, key));
        else if (type == QStringLiteral("integer"))
            check(BuildConfiguration::value<qint64>(info, key));
        else if (type == QStringLiteral("real"))
            check(BuildConfiguration::value<double>(info, key));
        else if (type == QStringLiteral("bool"))
            check(BuildConfiguration::value<bool>(info, key));
        else
            check(BuildConfiguration::value<QUrl>(info, key));
    }

    // A missing entry and a number stored for the app id each yield exactly one debug line naming
    // the key and the error kind.
    void missingOrNonTextEntry_data() {
        QTest::addColumn<QJsonObject>("entries");
        QTest::addColumn<QString>("line");
        QTest::newRow("missing")
            << QJsonObject{}
            << QStringLiteral("⚠️ Retreiving KIVOAppID failed, error: The operation couldn’t be "
                              "completed. (BuildConfiguration.Error.missingKey)");
        QTest::newRow("number")
            << QJsonObject{{InfoKey::appId, 1642003315}}
            << QStringLiteral("⚠️ Retreiving KIVOAppID failed, error: The operation couldn’t be "
                              "completed. (BuildConfiguration.Error.invalidValue)");
    }
    void missingOrNonTextEntry() {
        QFETCH(QJsonObject, entries);
        QFETCH(QString, line);
        RecordingReader r(entries);
        QCOMPARE(r.reader(InfoKey::appId), std::nullopt);
        QCOMPARE(r.lines, QStringList{line});
    }

    // Whatever fails to decipher is absent: never the sealed text, never part of it.
    void undecipherableEntry_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("key");
        // Failure rows cover a key mismatch in either direction and malformed reading keys:
        // non-hexadecimal, the first 32 characters only, and empty. They also cover unsealed text,
        // empty text, non-Base64 text and ciphertext cut to 20 characters.
        QTest::newRow("sealed under another key") << sealed(QStringLiteral("1642003315"), kOtherKey) << kKey;
        QTest::newRow("wrong reading key") << sealed(QStringLiteral("1642003315")) << kOtherKey;
        QTest::newRow("key not hexadecimal")
            << sealed(QStringLiteral("1642003315")) << QStringLiteral("not a key");
        QTest::newRow("short key") << sealed(QStringLiteral("1642003315")) << kKey.left(32);
        QTest::newRow("empty key") << sealed(QStringLiteral("1642003315")) << QString();
        QTest::newRow("plain text") << QStringLiteral("1642003315") << kKey;
        QTest::newRow("empty") << QString() << kKey;
        QTest::newRow("not base64") << QStringLiteral("%%%%") << kKey;
        QTest::newRow("truncated") << sealed(QStringLiteral("1642003315")).left(20) << kKey;
    }
    void undecipherableEntry() {
        QFETCH(QString, stored);
        QFETCH(QString, key);
        RecordingReader r(QJsonObject{{InfoKey::appId, stored}}, key);
        QCOMPARE(r.reader(InfoKey::appId), std::nullopt);
        // Every undecipherable case yields the same single line, which carries nothing of the
        // stored text.
        QCOMPARE(r.lines, QStringList{QStringLiteral("⚠️ KIVOAppID not found")});
    }

    void sealedEntryOpens() {
        // A non-ASCII character survives sealing and reading unchanged, with no debug line.
        RecordingReader r(QJsonObject{{InfoKey::appId, sealed(QStringLiteral("ID ☂ 7"))}});
        QCOMPARE(r.reader(InfoKey::appId), std::optional<QString>(QStringLiteral("ID ☂ 7")));
        QVERIFY(r.lines.isEmpty());
    }

    void environmentChoosesTheBackendKeyEntry() {
        QCOMPARE(backendBaseKeyEntry(TargetEnvironment::development),
                 QStringLiteral("KivoBackendBaseKeyDebug"));
        QCOMPARE(backendBaseKeyEntry(TargetEnvironment::production), QStringLiteral("KivoBackendBaseKey"));
        // Pins development to numeric value 0.
        QCOMPARE(int(TargetEnvironment::development), 0);
    }

    void settings_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<int>("targetEnvironment");
        QTest::addColumn<QString>("infoFile");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("error");
        // Environments are compared as ints, since the settings rows store them that way.
        const int dev = int(TargetEnvironment::development);
        const int prod = int(TargetEnvironment::production);
        QTest::newRow("defaults") << QStringList{} << QStringList{} << prod << QString() << kKey << false;
        QTest::newRow("environment argument")
            << QStringList{QStringLiteral("--environment"), QStringLiteral("development")} << QStringList{}
            << dev << QString() << kKey << false;
        QTest::newRow("environment variable")
            << QStringList{} << QStringList{QStringLiteral("KIVO_ENVIRONMENT=development")} << dev
            << QString() << kKey << false;
        // The --name=value form is accepted, and the argument wins over KIVO_ENVIRONMENT.
        QTest::newRow("argument wins") << QStringList{QStringLiteral("--environment=production")}
                                       << QStringList{QStringLiteral("KIVO_ENVIRONMENT=development")} << prod
                                       << QString() << kKey << false;
        // An unknown environment reports an error while the settings still hold production.
        QTest::newRow("unknown environment")
            << QStringList{QStringLiteral("--environment"), QStringLiteral("staging")} << QStringList{}
            << prod << QString() << kKey << true;
        QTest::newRow("info file") << QStringList{QStringLiteral("--info"),
                                                  QStringLiteral("/etc/kivo/Info.json")}
                                   << QStringList{} << prod << QStringLiteral("/etc/kivo/Info.json") << kKey
                                   << false;
        // KIVO_CONFIG_KEY replaces the built-in key.
        QTest::newRow("key in the environment")
            << QStringList{} << QStringList{u"KIVO_CONFIG_KEY="_qs + kOtherKey} << prod << QString()
            << kOtherKey << false;
        // A gateway value that brings its own path and query marker is rejected.
        QTest::newRow("gateway host that would rewrite the URL")
            << QStringList{QStringLiteral("--gateway"), QStringLiteral("evil.example/x?")} << QStringList{}
            << prod << QString() << kKey << true;
        // A missing key file is an error, and the key stays the built-in one.
        QTest::newRow("key file missing")
            << QStringList{QStringLiteral("--config-key-file"), QStringLiteral("/nonexistent/key")}
            << QStringList{} << prod << QString() << kKey << true;
    }
    void settings() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(int, targetEnvironment);
        QFETCH(QString, infoFile);
        QFETCH(QString, key);
        QFETCH(bool, error);
        QProcessEnvironment env;
        for (const QString& entry : environment)
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        const AppSettingsResult result =
            readAppSettings(QStringList{QStringLiteral("kivo-weather")} + arguments, env);
        QCOMPARE(int(result.settings.environment), targetEnvironment);
        QCOMPARE(result.settings.infoFile.value_or(QString()), infoFile);
        QCOMPARE(result.settings.configurationKey, key);
        // Only whether an error was reported is checked, not its wording.
        QCOMPARE(!result.error.isEmpty(), error);
        QVERIFY(appSettingNames().contains(QStringLiteral("config-key-file")));
        QVERIFY(appSettingNames().contains(QStringLiteral("user-id")));
    }

    // A deployment seals its own values under a fresh key (as kivo-tool seal does), and the application
    // reads them through its own dictionary file and key file, without a rebuild.
    void deploymentBringsItsOwnDictionaryAndKey() {
        QTemporaryDir dir;
        // Returns each parameter sealed together with the fresh key they were sealed under.
        const auto sealedValues = EncryptionManager::encryptParameters({{"KIVOAppID", "deployment-7"}});
        QJsonObject entries;
        for (const auto& [name, value] : sealedValues.parameters)
            entries.insert(QString::fromStdString(name), QString::fromStdString(value));
        QFile info(dir.filePath(QStringLiteral("Info.json")));
        QVERIFY(info.open(QIODevice::WriteOnly));
        info.write(QJsonDocument(entries).toJson());
        info.close();
        QFile keyFile(dir.filePath(QStringLiteral("key")));
        QVERIFY(keyFile.open(QIODevice::WriteOnly));
        // The key file ends in a newline. The read below still opens the value, so the newline
        // does not become part of the key.
        keyFile.write(QByteArray::fromStdString(sealedValues.key) + '\n');
        keyFile.close();

        const AppSettingsResult result =
            readAppSettings({QStringLiteral("kivo-weather"), QStringLiteral("--info"), info.fileName(),
                             QStringLiteral("--config-key-file"), keyFile.fileName()},
                            QProcessEnvironment());
        QVERIFY(result.error.isEmpty());
        const auto loaded = InformationDictionary::load(*result.settings.infoFile);
        QVERIFY(loaded);
        const ConfigurationValueReader read(loaded, result.settings.configurationKey, [](const QString&) {});
        QCOMPARE(read(InfoKey::appId), std::optional<QString>(QStringLiteral("deployment-7")));
        // The built-in key does not open them.
        const ConfigurationValueReader builtIn(loaded, kKey, [](const QString&) {});
        QCOMPARE(builtIn(InfoKey::appId), std::nullopt);
    }

    void unreadableDictionary_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not JSON") << QByteArray("KIVOAppID=1");
        QTest::newRow("array") << QByteArray("[]");
        // 1,048,586 bytes of spaces, just past 1 MiB.
        QTest::newRow("too large") << QByteArray((1 << 20) + 10, ' ');
    }
    void unreadableDictionary() {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("Info.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        QString error;
        QVERIFY(!InformationDictionary::load(file.fileName(), &error));
        QVERIFY(!error.isEmpty());
        // The error pointer is optional; a missing file still fails without one.
        QVERIFY(!InformationDictionary::load(dir.filePath(QStringLiteral("missing.json"))));
    }
};

QTEST_GUILESS_MAIN(ConfigurationTest)
#include "configuration_test.moc"
