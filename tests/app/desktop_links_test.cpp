// Handing a link to the desktop's browser on a desktop that has none: Qt's own warning about it must not
// carry the link's query (it may hold a token), only the form the app's log lines use.

#include "app/desktop_links.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace kivo;

namespace {

QStringList g_messages;

void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_messages << message;
}

} // namespace

class DesktopLinksTest : public QObject {
    Q_OBJECT

private slots:
    void qtWarningWithoutABrowserCarriesNoQuery() {
        // No browser to be found: an empty search path, no desktop session, no $BROWSER.
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(empty.path()));
        for (const char* name : {"BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID"})
            qunsetenv(name);

        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
        const bool opened =
            openInDesktopBrowser(QUrl(QStringLiteral("https://127.0.0.1:9/share/place?token=s3cret&u=me#x")));
        qInstallMessageHandler(previous);
        qputenv("PATH", path);

        QVERIFY(!opened);
        QVERIFY2(!g_messages.isEmpty(), "Qt said nothing about the missing browser");
        for (const QString& message : std::as_const(g_messages)) {
            QVERIFY2(!message.contains(QStringLiteral("s3cret")), qPrintable(message));
            QVERIFY2(!message.contains(QStringLiteral("token")), qPrintable(message));
        }
        QVERIFY2(g_messages.join(u'\n').contains(QStringLiteral("https://127.0.0.1:9/share/place")),
                 qPrintable(g_messages.join(u'\n')));
    }
};

QTEST_MAIN(DesktopLinksTest)
#include "desktop_links_test.moc"
