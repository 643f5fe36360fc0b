#pragma once
// Opt-in measurements of a running kivo-weather, printed on standard error for the launch benchmark; off
// unless their environment switch is set, and then they only watch.
//
// KIVO_REPORT_FIRST_WEATHER_FRAME=1 prints, once,
//   "kivo-weather: first weather frame: T ms (weather drawn under the launch overlay: U ms); clip: FILE"
// where T is the time from the start of main() to the swap of the first frame that was synchronised
// after the visible page held weather and the launch overlay had gone (what the user first sees), and
// U the same for the first frame with that weather under the overlay; FILE is the visible page's
// background clip then.
//
// KIVO_REPORT_TIMER_EVENTS=START_MS:SPAN_MS counts, from START_MS after the report is armed and for
// SPAN_MS, the timer events delivered on the main thread (by receiver class and interval) and the frames
// swapped, then prints them once as
//   "kivo-weather: timer events in SPAN_MS ms: N (CLASS xCOUNT, ...); frames swapped: F"
// A window that sits idle should only swap the frames its video asks for and see no timer of ours.
//
// KIVO_REPORT_HOME=1 prints, from the first frame drawn after the launch overlay has gone and again at
// each frame that shows something else, what the home screen shows:
//   "kivo-weather: home: visible: PLACE; pages with weather: N of M; notice: TITLE: TEXT"
// with "notice: none" while no offline notice is shown; for scripts and end-to-end tests that watch a
// running window change (the network or the gateway going and coming back).
//
// KIVO_REPORT_BACKGROUND_CLIP=1 prints
//   "kivo-weather: background clip playing: FILE"
// when the home background's visible slot plays its clip FILE and the clip's position has moved on from
// its start, or from where it was paused (frames flow); a background that stays on its still never
// prints it. Once it has, each time the visible clip stops playing (the window hidden or covered) it
// prints
//   "kivo-weather: background clip paused: FILE"
// and "playing" again when it plays on.

#include <QElapsedTimer>

#include <functional>

class QQuickWindow;

namespace kivo {

class RootViewController;

// Both return at once when their switch is not set. `sinceStart` was started at the top of main() and
// outlives the event loop; `root` finds the root controller, which may come later than the window.
void reportFirstWeatherFrameIfAsked(QQuickWindow* window, std::function<RootViewController*()> root,
                                    const QElapsedTimer& sinceStart);
void reportTimerEventsIfAsked(QQuickWindow* window);
void reportHomeIfAsked(QQuickWindow* window, std::function<RootViewController*()> root);
void reportBackgroundClipIfAsked(QQuickWindow* window);

} // namespace kivo
