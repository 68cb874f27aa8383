#pragma once
// The user's choices while the program runs: read from the store at start-up, changed by the menu's
// items (which store them again) and shown by the menu's ticks. The ticks only show them: nothing
// reads a tick back as state.
#include <optional>

#include "core/capture_mode.h"
#include "core/output_options.h"

namespace tarnwick {

struct TrayChoices {
    // The mode a left press, the Print Screen key and the last region capture in. None while the
    // stored text names no mode: nothing is ticked then, and the first capture takes jpg and ticks
    // it, leaving the stored text as it is until the user chooses a mode.
    std::optional<CaptureMode> mode;
    // Whether the Run value exists.
    bool autoStart = false;
    // The stored choice of the Print Screen key, which another program may hold all the same.
    bool printScreen = true;
    // Save as PNG and Notifications: read by the delivery at each capture and by the balloon.
    OutputOptions output;
};

} // namespace tarnwick
