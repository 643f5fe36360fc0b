// kivo-gateway as a program: it announces its port, serves over HTTPS with the authority it created, offers
// HTTP/2 unless started with --no-h2, stops cleanly on SIGTERM, and refuses bad command lines.

#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include <csignal>

// Each test runs the program named by KIVO_GATEWAY as a child process and reaches it only through
// its arguments, its output streams, its exit status and its HTTPS port.
class GatewayCommandTest : public QObject {
    Q_OBJECT

private slots:
    void servesAndStopsOnSignal() {
        QTemporaryDir dir;
        QProcess gateway;
        // Port 0 lets the program choose a free port and report it on its first output line. The
        // fixed --clock makes the expiry in the reply predictable.
        gateway.start(KIVO_GATEWAY, {"--data-dir", dir.filePath("data"), "--port", "0", "--admin-port", "off",
                                     "--clock", "2026-12-13T14:00:00Z", "--quiet"});
        QVERIFY(gateway.waitForStarted());
        // The port is unknown until the first line of output arrives, so nothing can connect
        // before this wait succeeds.
        QVERIFY(gateway.waitForReadyRead(20000));
        const QString line = QString::fromUtf8(gateway.readLine()).trimmed();
        QVERIFY2(line.startsWith("listening on https://127.0.0.1:"), qPrintable(line));
        const int port = line.section(':', -1).toInt();
        QVERIFY(port > 0);

        httplib::SSLClient client("127.0.0.1", port);
        // The certificate is checked against the authority file that the gateway writes under its
        // own data folder, so the handshake fails unless the gateway signed its certificate with
        // that authority.
        client.set_ca_cert_path(dir.filePath("data/ca.pem").toStdString().c_str());
        client.enable_server_certificate_verification(true);
        const auto reply = client.Get("/aa_service=server7/aa_apikey=H4JC4CNF4HGZ5ZDV6CRT8UXM/e9/oitcrxi/"
                                      "location/info?codeType=provider&code=2988507",
                                      {{"Kivo-User-Id", "u"}, {"X-Schema-Version", "2"}});
        QVERIFY(reply);
        QCOMPARE(reply->status, 200);
        // With the clock fixed at 14:00:00Z, the expected expiry is ten minutes later, at
        // 14:10:00.000+0000.
        QVERIFY(reply->body.find("\"expires\":\"2026-12-13T14:10:00.000+0000\"") != std::string::npos);

        ::kill(static_cast<pid_t>(gateway.processId()), SIGTERM);
        // After SIGTERM the program must end by itself within 20 s, with a normal exit and status
        // 0, rather than being killed by the signal.
        QVERIFY(gateway.waitForFinished(20000));
        QCOMPARE(gateway.exitStatus(), QProcess::NormalExit);
        QCOMPARE(gateway.exitCode(), 0);
    }

    // The protocol the TLS handshake settles on for a client that offers both, h2 first.
    void offersHttp2UnlessTold_data() {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QByteArray>("negotiated");
        QTest::newRow("by default") << QStringList{} << QByteArray("h2");
        QTest::newRow("--no-h2") << QStringList{"--no-h2"} << QByteArray("http/1.1");
    }
    void offersHttp2UnlessTold() {
        QFETCH(QStringList, extra);
        QFETCH(QByteArray, negotiated);
        QTemporaryDir dir;
        QProcess gateway;
        // Each row's extra arguments are appended after the common ones, so the second row adds
        // only --no-h2.
        gateway.start(KIVO_GATEWAY, QStringList{"--data-dir", dir.filePath("data"), "--port", "0", "--admin-port",
                                                "off", "--quiet"} +
                                        extra);
        QVERIFY(gateway.waitForStarted());
        QVERIFY(gateway.waitForReadyRead(20000));
        const int port = QString::fromUtf8(gateway.readLine()).trimmed().section(':', -1).toInt();
        QVERIFY(port > 0);

        QSslSocket client;
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(dir.filePath("data/ca.pem")));
        // The client offers h2 before http/1.1. The protocol read back after the handshake is
        // therefore the gateway's choice: "h2" when it supports HTTP/2, otherwise "http/1.1".
        tls.setAllowedNextProtocols({QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});
        client.setSslConfiguration(tls);
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(port));
        QVERIFY2(client.waitForEncrypted(20000), qPrintable(client.errorString()));
        QCOMPARE(client.sslConfiguration().nextNegotiatedProtocol(), negotiated);
        client.disconnectFromHost();

        ::kill(static_cast<pid_t>(gateway.processId()), SIGTERM);
        QVERIFY(gateway.waitForFinished(20000));
        QCOMPARE(gateway.exitCode(), 0);
    }

    void badCommandLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no data folder") << QStringList{"--port", "0"};
        // 70000 is above 65535, the highest TCP port.
        QTest::newRow("port out of range") << QStringList{"--data-dir", "x", "--port", "70000"};
        QTest::newRow("unknown option") << QStringList{"--data-dir", "x", "--colour", "red"};
        QTest::newRow("unknown route") << QStringList{"--data-dir", "x", "--status", "radar:500"};
        QTest::newRow("bad clock") << QStringList{"--data-dir", "x", "--clock", "noon"};
        QTest::newRow("bad latency") << QStringList{"--data-dir", "x", "--latency", "-5"};
        QTest::newRow("key with slash") << QStringList{"--data-dir", "x", "--api-key", "a/b"};
        // "--quiet" must not be taken as the port's value. The missing value has to be reported as
        // an error.
        QTest::newRow("value left out takes no option")
            << QStringList{"--data-dir", "x", "--port", "--quiet"};
        // "--quiet" must not be taken as the folder name either. The test also checks that no
        // folder of that name appears.
        QTest::newRow("data folder left out")
            << QStringList{"--data-dir", "--quiet", "--port", "0", "--admin-port", "off"};
        QTest::newRow("argument after --") << QStringList{"--data-dir", "x", "--", "extra"};
        QTest::newRow("unknown provider") << QStringList{"--data-dir", "x", "--provider", "radar"};
        QTest::newRow("provider time-out of zero")
            << QStringList{"--data-dir", "x", "--provider-timeout", "0"};
        QTest::newRow("--no-h2 takes no value") << QStringList{"--data-dir", "x", "--no-h2", "yes"};
    }

    void badCommandLines() {
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        QProcess gateway;
        // Running in the temporary folder means that a relative data folder such as "x" would be
        // created inside it, where the checks below look for it.
        gateway.setWorkingDirectory(dir.path());
        gateway.start(KIVO_GATEWAY, arguments);
        QVERIFY(gateway.waitForFinished(20000));
        // Status 2 marks a refused command line. The provider test below expects 1 instead.
        QCOMPARE(gateway.exitCode(), 2);
        // Every refusal must explain itself on standard error, behind the program's name.
        QVERIFY(gateway.readAllStandardError().startsWith("kivo-gateway: "));
        QVERIFY(!QFileInfo::exists(dir.filePath("x"))); // nothing is created for a refused command line
        QVERIFY(!QFileInfo::exists(dir.filePath("--quiet")));
    }

    // The provider's address is checked at start: only HTTPS, and nothing but a host and port.
    void providerAddressMustBeHttps() {
        QTemporaryDir dir;
        QProcess gateway;
        gateway.start(KIVO_GATEWAY,
                      {"--data-dir", dir.filePath("data"), "--port", "0", "--admin-port", "off", "--provider",
                       "open-meteo", "--provider-base-url", "http://127.0.0.1:9"});
        QVERIFY(gateway.waitForFinished(20000));
        // Status 1 here, not the 2 of a refused command line, and the message must name the scheme
        // that is required.
        QCOMPARE(gateway.exitCode(), 1);
        QVERIFY(gateway.readAllStandardError().contains("https://"));
    }
};

// QProcess waits and QSslSocket need a core application and its event loop, but no GUI.
QTEST_GUILESS_MAIN(GatewayCommandTest)
#include "gateway_command_test.moc"
