// Every name the catalogue and the tile lists refer to has its artwork, nothing else ships, and each piece
// is usable: SVGs parse and draw inside their canvas, pictures have the size the screens lay out, and
// clips are H.264 loops exactly as long as the catalogue loops them.

#include "present/condition_catalogue.h"
#include "present/resource_url.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

using namespace kivo::present;

namespace {

// The interface symbols the screens and the detail tiles name.
const QStringList kSymbols = {
    QStringLiteral("clock"),
    QStringLiteral("calendar"),
    QStringLiteral("list.bullet"),
    QStringLiteral("xmark"),
    QStringLiteral("location.fill"),
    QStringLiteral("magnifyingglass"),
    QStringLiteral("wifi.exclamationmark"),
    QStringLiteral("exclamationmark.triangle"),
    QStringLiteral("cloud.sun"),
    QStringLiteral("sunrise"),
    QStringLiteral("sunset"),
    QStringLiteral("sun.max"),
    QStringLiteral("aqi.medium"),
    QStringLiteral("drop"),
    QStringLiteral("wind"),
    QStringLiteral("humidity.fill"),
    QStringLiteral("thermometer"),
    QStringLiteral("eye"),
    QStringLiteral("gauge"),
    QStringLiteral("thermometer.medium"),
};

// Each clip's loop length, from the catalogue; a clip shared by several codes must loop the same everywhere.
std::map<QString, double> loopLengths() {
    std::map<QString, double> loops;
    for (qint64 code = -1; code <= 45; ++code) {
        const LoopingVideo video = LoopingVideo::forIconCode(code);
        auto [it, added] = loops.emplace(video.name, video.duration);
        if (!added && it->second != video.duration)
            qFatal("clip %s loops for %g and %g s", qPrintable(video.name), it->second, video.duration);
    }
    return loops;
}

QStringList sorted(QStringList names) {
    names.sort();
    return names;
}

QStringList baseNames(const QString& folder, const QString& pattern) {
    QStringList names;
    for (const QFileInfo& file : QDir(folder).entryInfoList({pattern}, QDir::Files))
        names.append(file.completeBaseName());
    return sorted(names);
}

QJsonObject probe(const QString& path) {
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                   QStringLiteral("-show_streams"), QStringLiteral("-show_format"), QStringLiteral("-of"),
                   QStringLiteral("json"), path});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

} // namespace

class ArtworkTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void urls_data();
    void urls();
    void setsMatchTheCatalogue();
    void vectors_data();
    void vectors();
    void pictures_data();
    void pictures();
    void nightPicturesKeepTextAreasDark_data();
    void nightPicturesKeepTextAreasDark();
    void clips_data();
    void clips();
};

void ArtworkTest::initTestCase() {
    qputenv("KIVO_VIDEO_DIR", KIVO_VIDEO_DIR_FOR_TESTS);
}

void ArtworkTest::urls_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("icon") << int(ResourceKind::conditionIcon) << "sunnyIcon"
                          << QUrl(QStringLiteral("qrc:/kivo/icons/sunnyIcon.svg"));
    QTest::newRow("symbol with dots") << int(ResourceKind::symbol) << "wifi.exclamationmark"
                                      << QUrl(QStringLiteral("qrc:/kivo/symbols/wifi.exclamationmark.svg"));
    QTest::newRow("still with a space") << int(ResourceKind::still) << "Grey Cloudy"
                                        << QUrl(QStringLiteral("qrc:/kivo/stills/Grey%20Cloudy.jpg"));
    QTest::newRow("card") << int(ResourceKind::card) << "Soft snow_compressed"
                          << QUrl(QStringLiteral("qrc:/kivo/cards/Soft%20snow_compressed.jpg"));
    QTest::newRow("clip") << int(ResourceKind::video) << "Mostly Clear Night"
                          << QUrl::fromLocalFile(
                                 QStringLiteral(KIVO_VIDEO_DIR_FOR_TESTS "/Mostly Clear Night.mp4"));
}

void ArtworkTest::urls() {
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QUrl, url);
    const QUrl made = resourceUrl(ResourceKind(kind), name);
    QCOMPARE(made, url);
    // What a QML Image or MediaPlayer opens: the qrc URL maps to ":/...", the clip to a local file.
    const QString path =
        made.scheme() == QStringLiteral("qrc") ? QLatin1Char(':') + made.path() : made.toLocalFile();
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
}

void ArtworkTest::setsMatchTheCatalogue() {
    QCOMPARE(baseNames(QStringLiteral(":/kivo/icons"), QStringLiteral("*.svg")), sorted(allConditionIcons()));
    QCOMPARE(baseNames(QStringLiteral(":/kivo/symbols"), QStringLiteral("*.svg")), sorted(kSymbols));
    QCOMPARE(baseNames(QStringLiteral(":/kivo/stills"), QStringLiteral("*.jpg")),
             sorted(allBackgroundStills()));
    QCOMPARE(baseNames(QStringLiteral(":/kivo/cards"), QStringLiteral("*.jpg")),
             sorted(allCardBackgrounds()));
    QCOMPARE(baseNames(videoDirectory(), QStringLiteral("*.mp4")), sorted(allVideoNames()));
}

void ArtworkTest::vectors_data() {
    QTest::addColumn<QUrl>("url");
    for (const QString& name : allConditionIcons())
        QTest::newRow(qPrintable(name)) << resourceUrl(ResourceKind::conditionIcon, name);
    for (const QString& name : kSymbols)
        QTest::newRow(qPrintable(name)) << resourceUrl(ResourceKind::symbol, name);
}

void ArtworkTest::vectors() {
    QFETCH(QUrl, url);
    QSvgRenderer svg(QLatin1Char(':') + url.path());
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBoxF(), QRectF(0, 0, 64, 64));
    // Drawn at the smallest size the screens use, the picture has ink and none of it is cut by the canvas
    // edge (a stroke running off the canvas would show as a clipped line).
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter, QRectF(0, 0, 48, 48));
    painter.end();
    int ink = 0, edgeInk = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) < 24)
                continue;
            ++ink;
            if (x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1)
                ++edgeInk;
        }
    }
    QVERIFY2(ink > 60, qPrintable(QString::number(ink)));
    QCOMPARE(edgeInk, 0);
}

void ArtworkTest::pictures_data() {
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QSize>("size");
    for (const QString& name : allBackgroundStills())
        QTest::newRow(qPrintable(name)) << resourceUrl(ResourceKind::still, name) << QSize(720, 1560);
    for (const QString& name : allCardBackgrounds())
        QTest::newRow(qPrintable(name)) << resourceUrl(ResourceKind::card, name) << QSize(700, 240);
}

void ArtworkTest::pictures() {
    QFETCH(QUrl, url);
    QFETCH(QSize, size);
    const QImage image(QLatin1Char(':') + url.path());
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), size);
    // A background the screens write white text on: never a near-white picture.
    const QImage tiny = image.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY2(qGray(tiny.pixel(0, 0)) < 200, qPrintable(QString::number(qGray(tiny.pixel(0, 0)))));
}

// The night pictures (codes 33 to 44) in the parts the screens write on: a home still or a clip's first
// frame from the top of the place name to below the high and low (phone layout), a card as a whole (its
// title, icon and temperature span it). Clouds and stars are soft or tiny; a moon or any other bright
// shape the size of a letter is a cell far brighter than the rest of the part.
void ArtworkTest::nightPicturesKeepTextAreasDark_data() {
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<qreal>("top");
    QTest::addColumn<qreal>("bottom");
    QTest::addColumn<int>("cell");
    QStringList stills, cards, clips;
    for (qint64 code = 33; code <= 44; ++code) {
        if (!stills.contains(backgroundStill(code)))
            stills << backgroundStill(code);
        if (!cards.contains(cardBackground(code)))
            cards << cardBackground(code);
        if (!clips.contains(LoopingVideo::forIconCode(code).name))
            clips << LoopingVideo::forIconCode(code).name;
    }
    for (const QString& name : stills)
        QTest::newRow(qPrintable(QStringLiteral("still ") + name))
            << resourceUrl(ResourceKind::still, name) << 0.08 << 0.36 << 24;
    for (const QString& name : cards)
        QTest::newRow(qPrintable(QStringLiteral("card ") + name))
            << resourceUrl(ResourceKind::card, name) << 0.0 << 1.0 << 12;
    for (const QString& name : clips)
        QTest::newRow(qPrintable(QStringLiteral("clip ") + name))
            << resourceUrl(ResourceKind::video, name) << 0.08 << 0.36 << 12;
}

void ArtworkTest::nightPicturesKeepTextAreasDark() {
    QFETCH(QUrl, url);
    QFETCH(qreal, top);
    QFETCH(qreal, bottom);
    QFETCH(int, cell);
    QImage image;
    if (url.isLocalFile()) {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            QSKIP("ffmpeg is not installed; the clip's first frame cannot be read");
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), url.toLocalFile(),
                      QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                      QStringLiteral("image2pipe"), QStringLiteral("-c:v"), QStringLiteral("png"),
                      QStringLiteral("-")});
        QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        image = QImage::fromData(ffmpeg.readAllStandardOutput(), "PNG");
    } else {
        image = QImage(QLatin1Char(':') + url.path());
    }
    QVERIFY(!image.isNull());
    image = image.convertToFormat(QImage::Format_Grayscale8);
    std::vector<double> means;
    QPoint brightest;
    double brightestMean = -1;
    for (int y0 = int(top * image.height()); y0 + cell <= int(bottom * image.height()); y0 += cell) {
        for (int x0 = 0; x0 + cell <= image.width(); x0 += cell) {
            double sum = 0;
            for (int y = y0; y < y0 + cell; ++y) {
                const uchar* row = image.constScanLine(y);
                for (int x = x0; x < x0 + cell; ++x)
                    sum += row[x];
            }
            means.push_back(sum / (cell * cell));
            if (means.back() > brightestMean) {
                brightestMean = means.back();
                brightest = QPoint(x0, y0);
            }
        }
    }
    QVERIFY(!means.empty());
    std::nth_element(means.begin(), means.begin() + means.size() / 2, means.end());
    const double median = means[means.size() / 2];
    QVERIFY2(brightestMean - median < 70,
             qPrintable(QStringLiteral("a bright shape at %1,%2: %3 over a median of %4")
                            .arg(brightest.x())
                            .arg(brightest.y())
                            .arg(brightestMean)
                            .arg(median)));
}

void ArtworkTest::clips_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("loop");
    for (const auto& [name, loop] : loopLengths())
        QTest::newRow(qPrintable(name)) << name << loop;
}

void ArtworkTest::clips() {
    QFETCH(QString, name);
    QFETCH(double, loop);
    const QString path = resourceUrl(ResourceKind::video, name).toLocalFile();
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    // Playback starts before the whole file is read only when the index (moov) precedes the media (mdat).
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.indexOf("moov") > 0);
    QVERIFY(bytes.indexOf("moov") < bytes.indexOf("mdat"));
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        QSKIP("ffprobe is not installed; only the clip's presence was checked");
    const QJsonObject info = probe(path);
    const QJsonArray streams = info.value(QStringLiteral("streams")).toArray();
    QCOMPARE(streams.size(), 1); // one video stream, no sound
    const QJsonObject video = streams.first().toObject();
    QCOMPARE(video.value(QStringLiteral("codec_name")).toString(), QStringLiteral("h264"));
    QCOMPARE(video.value(QStringLiteral("pix_fmt")).toString(), QStringLiteral("yuv420p"));
    QVERIFY(video.value(QStringLiteral("height")).toInt() > video.value(QStringLiteral("width")).toInt());
    const QStringList rate = video.value(QStringLiteral("r_frame_rate")).toString().split(QLatin1Char('/'));
    QCOMPARE(rate.size(), 2);
    const double fps = rate[0].toDouble() / rate[1].toDouble();
    QVERIFY(fps > 0);
    // The clip is the loop: as many frames as the loop holds, and a duration within one frame of it.
    QCOMPARE(video.value(QStringLiteral("nb_read_frames")).toString().toInt(), int(std::lround(loop * fps)));
    const double duration = info.value(QStringLiteral("format"))
                                .toObject()
                                .value(QStringLiteral("duration"))
                                .toString()
                                .toDouble();
    QVERIFY2(std::abs(duration - loop) <= 1.0 / fps + 1e-6, qPrintable(QString::number(duration)));
}

QTEST_MAIN(ArtworkTest)
#include "artwork_test.moc"
