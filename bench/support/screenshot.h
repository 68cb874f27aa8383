#pragma once
// Screenshot-like pictures for the benchmarks, painted in the same proportions at every size: a
// flat wallpaper and taskbar, an editor window full of small text (strokes one pixel wide, mostly
// black, some in the colours of links and highlighting), and a browser-like window with a soft
// photograph above more text.
#include "imaging/dib_section.h"

namespace bench {

// Made once per size and kept for the rest of the process: painting a 4K picture costs more than
// encoding it.
tarnwick::DibSection& ScreenshotOf(int width, int height);

} // namespace bench
