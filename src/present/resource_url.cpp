/*
 * Turns catalogue resource names into URLs. Four kinds map to a fixed qrc folder and extension;
 * clips map to local .mp4 files in a folder chosen from the environment, the executable's folder
 * or an installed share path.
 */
#include "present/resource_url.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kivo::present {

namespace {

QUrl embedded(const char* folder, const QString& name, const char* extension) {
    QUrl url;
    url.setScheme(QStringLiteral("qrc"));
    // Setting the path on the QUrl rather than parsing a string lets QUrl encode spaces, so the
    // name "Light Rain" as an icon becomes qrc:/kivo/icons/Light%20Rain.svg.
    url.setPath(QStringLiteral("/kivo/%1/%2.%3").arg(QLatin1String(folder), name, QLatin1String(extension)));
    return url;
}

} // namespace

QString videoDirectory() {
    QString fromEnvironment = qEnvironmentVariable("KIVO_VIDEO_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // Without an application object, applicationDirPath cannot be asked, so the working directory
    // is used instead.
    return videoDirectoryFor(QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                          : QDir::currentPath());
}

QString videoDirectoryFor(const QString& applicationDir) {
    const QDir dir(applicationDir);
    QString besideApp = dir.filePath(QStringLiteral("video"));
    if (QFileInfo(besideApp).isDir())
        return besideApp;
    // Example: "/opt/kivo/bin" without a "video" folder gives "/opt/kivo/share/weather-kivo/video"
    // once cleanPath folds the "..".
    return QDir::cleanPath(dir.filePath(QStringLiteral("../share/weather-kivo/video")));
}

QUrl resourceUrl(ResourceKind kind, const QString& name) {
    switch (kind) {
    case ResourceKind::conditionIcon:
        return embedded("icons", name, "svg");
    case ResourceKind::symbol:
        return embedded("symbols", name, "svg");
    case ResourceKind::still:
        return embedded("stills", name, "jpg");
    case ResourceKind::card:
        return embedded("cards", name, "jpg");
    case ResourceKind::video:
        return QUrl::fromLocalFile(QDir(videoDirectory()).filePath(name + QStringLiteral(".mp4")));
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

} // namespace kivo::present
