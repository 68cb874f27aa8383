#pragma once
// The names of the trace's timing events (platform/trace.h): a contract with the benchmarks and the
// end-to-end tests, which read them from this file (tests/harness/trace_events.py) rather than
// repeat them. A name is only ever added; changing one breaks every reader of old traces.
namespace tarnwick::trace {

// The tray: a press on the icon, the Print Screen key, the menu's fade-out.
inline constexpr char kNotificationReceived[] = "notification received";
inline constexpr char kPrintScreenKey[] = "print screen key";
inline constexpr char kMenuFadeSeen[] = "menu fade seen";
inline constexpr char kMenuFadeGone[] = "menu fade gone";
inline constexpr char kMenuFadeWaitedOut[] = "menu fade waited out";
// A capture asked for while a menu of ours is open: the menu is closed for it, and it waits until
// the menu has gone; or the menu opened again drops a capture still waiting.
inline constexpr char kMenuClosedForCapture[] = "menu closed for a capture";
inline constexpr char kCaptureWaitsForMenu[] = "capture waits for the menu";
inline constexpr char kWaitingCaptureDropped[] = "waiting capture dropped";
// "Capture Last Region" or Shift+Print Screen found a band to capture again, without the overlay.
inline constexpr char kLastRegionCapture[] = "last region capture";
// After a delivery: the balloon given to the shell, or held back while the user is not to be
// disturbed (a full-screen program, quiet time).
inline constexpr char kBalloonShown[] = "balloon shown";
inline constexpr char kBalloonHeldBack[] = "balloon held back";
// A capture after a countdown: started (or started again), each icon of its seconds given to the
// shell, and a countdown cancelled by a left press on the icon (or taken over by Print Screen).
inline constexpr char kCountdownStarted[] = "countdown started";
inline constexpr char kCountdownIconShown[] = "countdown icon shown";
inline constexpr char kCountdownCancelled[] = "countdown cancelled";
// "Save Folder…" stored the folder the user picked.
inline constexpr char kSaveFolderChosen[] = "save folder chosen";

// The overlay.
inline constexpr char kSnapshotTaken[] = "snapshot taken";
inline constexpr char kOverlayFirstPainted[] = "overlay first painted";
// The top-level windows listed for the outline under the pointer (a slice at a time between the
// input, after the first paint), and a press that came first and listed the rest at once.
inline constexpr char kWindowsListed[] = "windows listed";
inline constexpr char kWindowListFinishedAtPress[] = "window list finished at a press";
inline constexpr char kPointerMoveReceived[] = "pointer move received";
inline constexpr char kPointerMoveRepainted[] = "pointer move repainted";
inline constexpr char kReleaseReceived[] = "release received";
// A release (or the keyboard's second corner) that opened markup on the band instead of delivering.
inline constexpr char kMarkupOpened[] = "markup opened";
inline constexpr char kOverlayUnloaded[] = "overlay unloaded";

// The delivery.
inline constexpr char kCropDone[] = "crop done";
inline constexpr char kOverlayHidden[] = "overlay hidden";
inline constexpr char kFileClosed[] = "file closed";
inline constexpr char kClipboardSet[] = "clipboard set";
// Once per attempt, when the clipboard's first open is refused and the retries begin.
inline constexpr char kClipboardBusy[] = "clipboard: held by another program, retrying";
// The "PNG" format made for a program that asked for it, or at the program's end.
inline constexpr char kClipboardPngRendered[] = "clipboard png rendered";
inline constexpr char kPrintJobEnded[] = "print job ended";

} // namespace tarnwick::trace
