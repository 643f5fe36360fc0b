// Where the programs find the files they read at run time, laid out as a build tree lays them out (beside
// the program) and as an installed prefix does (share/weather-kivo beside bin/, wherever the prefix was
// moved); and how the About section names the gateway.

#include "about.h"
#include "gateway_server.h"
#include "present/resource_url.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kivo;

namespace {

// Makes each path under `root` (a folder when it ends in "/", else an empty file).
void lay(const QString& root, const QStringList& paths) {
    for (const QString& path : paths) {
        const QString full = root + QLatin1Char('/') + path;
        // A trailing slash marks a folder to create; any other path becomes an empty file, with
        // its parent folders made first.
        if (path.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(full));
        } else {
            QVERIFY(QDir().mkpath(QFileInfo(full).path()));
            QFile file(full);
            // Opening for writing creates the file empty; it is closed when `file` leaves scope,
            // so only its presence matters to the lookups.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
}

} // namespace

// Each lookup is given the program's folder inside a temporary tree and must return the absolute
// path where that layout puts the file.
class InstallLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // programDir is where the program sits; clips and places are where it must find them.
    void filesAreFoundFromTheProgram_data() {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<QString>("clips");
        QTest::addColumn<QString>("places");
        // In a build tree the app finds its clips in a video folder beside it; the places column
        // is empty, so the gateway lookup is not checked for the app's folder.
        QTest::newRow("build tree") << QStringList{"build/src/app/video/", "build/tools/gateway/cities15000.tsv"}
                                    << "build/src/app" << "build/src/app/video" << "";
        // The gateway program finds the places file in its own build folder, next to itself.
        QTest::newRow("build tree, gateway")
            << QStringList{"build/tools/gateway/cities15000.tsv"} << "build/tools/gateway" << ""
            << "build/tools/gateway/cities15000.tsv";
        // Installed, bin/ and share/weather-kivo/ are siblings under one prefix, so both files are
        // reached through the program folder's parent.
        QTest::newRow("installed") << QStringList{"usr/bin/", "usr/share/weather-kivo/video/",
                                                  "usr/share/weather-kivo/cities15000.tsv"}
                                   << "usr/bin" << "usr/share/weather-kivo/video"
                                   << "usr/share/weather-kivo/cities15000.tsv";
        // The same layout under a different prefix must resolve the same way, so the lookup works
        // from the program's folder rather than a fixed prefix.
        QTest::newRow("installed in a moved prefix")
            << QStringList{"home/me/.local/bin/", "home/me/.local/share/weather-kivo/video/",
                           "home/me/.local/share/weather-kivo/cities15000.tsv"}
            << "home/me/.local/bin" << "home/me/.local/share/weather-kivo/video"
            << "home/me/.local/share/weather-kivo/cities15000.tsv";
    }
    void filesAreFoundFromTheProgram() {
        QFETCH(QStringList, tree);
        QFETCH(QString, programDir);
        QFETCH(QString, clips);
        QFETCH(QString, places);
        // The temporary tree is removed when `root` goes out of scope, so rows do not see each
        // other's files.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        lay(root.path(), tree);
        const QString program = root.filePath(programDir);
        // An empty expected path skips that lookup for the row.
        if (!clips.isEmpty())
            QCOMPARE(present::videoDirectoryFor(program), root.filePath(clips));
        if (!places.isEmpty())
            QCOMPARE(QString::fromStdString(
                         gatewaysim::GatewayServer::bundledPlacesFileFor(program.toStdString()).string()),
                     root.filePath(places));
    }

    // With nothing laid out, the programs look in the installed place and nowhere else.
    void aMissingFileIsLookedForWhereItWouldBeInstalled() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Only the program folder exists, so neither file is found and both lookups must fall back
        // to the installed layout.
        lay(root.path(), {"opt/bin/"});
        const QString program = root.filePath(QStringLiteral("opt/bin"));
        QCOMPARE(present::videoDirectoryFor(program), root.filePath(QStringLiteral("opt/share/weather-kivo/video")));
        QCOMPARE(QString::fromStdString(gatewaysim::GatewayServer::bundledPlacesFileFor(program.toStdString())),
                 root.filePath(QStringLiteral("opt/share/weather-kivo/cities15000.tsv")));
    }

    void theGatewayIsNamedLocalOnlyOnThisMachine_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("local");
        QTest::newRow("IPv4 loopback with port") << "127.0.0.1:47443" << true;
        QTest::newRow("other loopback address") << "127.0.0.2" << true;
        // The name is matched without regard to case.
        QTest::newRow("localhost") << "LocalHost:8443" << true;
        // IPv6 loopback is accepted in brackets with a port and bare without one.
        QTest::newRow("IPv6 loopback") << "[::1]:47443" << true;
        QTest::newRow("IPv6 loopback without port") << "::1" << true;
        QTest::newRow("a name") << "weather.example.org:443" << false;
        // Only the exact name counts: a longer name that merely starts with localhost is not
        // local.
        QTest::newRow("a name starting like localhost") << "localhost.example.org" << false;
        QTest::newRow("a LAN address") << "192.168.1.20:47443" << false;
        QTest::newRow("empty") << "" << false;
    }
    void theGatewayIsNamedLocalOnlyOnThisMachine() {
        QFETCH(QString, host);
        QFETCH(bool, local);
        QCOMPARE(isLocalGatewayHost(host), local);
        // The About map repeats the host as given and carries the same local flag that
        // isLocalGatewayHost returns.
        const QVariantMap about = aboutInformation(host);
        QCOMPARE(about.value(QStringLiteral("gateway")).toString(), host);
        QCOMPARE(about.value(QStringLiteral("localGateway")).toBool(), local);
        QVERIFY(!about.value(QStringLiteral("version")).toString().isEmpty());
        QVERIFY(about.value(QStringLiteral("homepage")).toString().startsWith(QStringLiteral("https://")));
        QCOMPARE(about.value(QStringLiteral("artworkLicense")).toString(), QStringLiteral("CC-BY-4.0"));
    }
};

// No window is shown, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(InstallLayoutTest)
#include "install_layout_test.moc"
