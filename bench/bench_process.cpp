/*
 * Reads a process's CPU time and resident memory from its /proc files and takes the middle value
 * of a set of samples, beside the two QML programs that whole-program benchmarks are measured
 * against. procFile is the only reader. It builds the /proc path for the given pid, or /proc/self
 * for zero or less. When the file cannot be opened it returns an empty array, and cpuSeconds and
 * residentMb then return -1.
 */
#include "bench_process.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <unistd.h>

#include <algorithm>

namespace kivo::bench {

const char* const kMinimalQml = R"(
import QtQuick
Window {
    width: 360; height: 780; visible: true
    Text { text: "Lisbon"; color: "black"; font.pixelSize: 34; anchors.centerIn: parent }
}
)";

const char* const kMinimalClipQml = R"(
import QtQuick
import QtMultimedia
Window {
    property url clip
    width: 360; height: 780; visible: true
    MediaPlayer {
        objectName: "player"
        source: clip
        loops: MediaPlayer.Infinite
        videoOutput: output
    }
    VideoOutput { id: output; anchors.fill: parent; fillMode: VideoOutput.PreserveAspectCrop }
    Text { text: "Lisbon"; color: "white"; font.pixelSize: 34; anchors.centerIn: parent }
}
)";

namespace {

QByteArray procFile(qint64 pid, const char* name) {
    QFile file(pid > 0 ? QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name))
                       : QStringLiteral("/proc/self/%1").arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

double cpuSeconds(qint64 pid) {
    // The command name in parentheses may hold spaces; the fields counted here follow its closing one.
    const QByteArray stat = procFile(pid, "stat");
    // The last ')' is used, so a ')' inside the command name cannot cut the fields short. An empty
    // read has no ')' and gives -1.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    // Adding 2 skips the ')' and the space after it, so fields[0] is the state letter.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    if (fields.size() < 13)
        return -1;
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    // The counts are in clock ticks. With 100 ticks a second, 250 user plus 50 system ticks give
    // 3.0 seconds.
    return ticks / double(sysconf(_SC_CLK_TCK));
}

double residentMb(qint64 pid) {
    for (const QByteArray& line : procFile(pid, "status").split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // The vector is taken by value, so sorting leaves the caller's samples alone. For {3,1,2}
    // index 1 gives 2; for four values index 2 picks the upper middle one.
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace kivo::bench
