#pragma once
// What the side-by-side benchmarks of whole programs share: the minimal Qt Quick program they are
// measured against, and the figures of a process read from /proc.

#include <QtGlobal>

#include <vector>

namespace kivo::bench {

// The minimal Qt Quick program: one Window and one Text.
extern const char* const kMinimalQml;
// The same window playing one looping clip (MediaPlayer + VideoOutput) under the text; its `clip`
// property names the file, and the player (objectName "player") is started once the window has drawn,
// as the app's background starts its clips.
extern const char* const kMinimalClipQml;

// The user plus system CPU time of a process (0: this one) so far, in seconds; -1 when it cannot be read.
double cpuSeconds(qint64 pid = 0);
// The resident memory of a process (0: this one), in MB; -1 when it cannot be read.
double residentMb(qint64 pid = 0);

// The middle value (the upper one of an even count); -1 for none.
double median(std::vector<double> values);

} // namespace kivo::bench
