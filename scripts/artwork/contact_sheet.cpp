// Renders every SVG of the given folders with Qt SVG (the renderer the app uses) at several sizes onto one
// sheet, over a sky-coloured ground, so the artwork can be judged as it will appear.
// Usage: kivo-artwork-sheet OUT.png FOLDER...

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.png FOLDER...\n", argv[0]);
        return 2;
    }
    QStringList files;
    for (int i = 2; i < argc; ++i) {
        const QDir dir(QString::fromLocal8Bit(argv[i]));
        for (const QString& name : dir.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name))
            files.append(dir.filePath(name));
    }
    const int sizes[] = {24, 32, 64};
    const int cell = 190, rowHeight = 96, columns = 6;
    const int rows = int((files.size() + columns - 1) / columns);
    QImage sheet(columns * cell, rows * rowHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&sheet);
    QLinearGradient sky(0, 0, 0, sheet.height());
    sky.setColorAt(0, QColor(0x2b, 0x5c, 0x99));
    sky.setColorAt(1, QColor(0x1d, 0x2f, 0x4d));
    p.fillRect(sheet.rect(), sky);
    p.setPen(QColor(255, 255, 255, 170));
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    int failures = 0;
    for (int k = 0; k < files.size(); ++k) {
        QSvgRenderer svg(files[k]);
        if (!svg.isValid()) {
            std::fprintf(stderr, "invalid: %s\n", qPrintable(files[k]));
            ++failures;
            continue;
        }
        const int x0 = (k % columns) * cell + 6, y0 = (k / columns) * rowHeight + 6;
        int x = x0;
        for (int s : sizes) {
            svg.render(&p, QRectF(x, y0 + 64 - s, s, s));
            x += s + 8;
        }
        p.drawText(QRect(x0, y0 + 68, cell - 8, 16), Qt::AlignLeft, QFileInfo(files[k]).baseName());
    }
    p.end();
    sheet.save(QString::fromLocal8Bit(argv[1]));
    return failures == 0 ? 0 : 1;
}
