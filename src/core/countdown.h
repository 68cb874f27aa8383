#pragma once
// A capture after a countdown, once: the seconds left as the tray icon shows them, when the number
// shown changes next, and when it is due. Plain numbers over a millisecond clock that the caller
// reads (a tick count); no window system.
#include <cstdint>
#include <string>

namespace tarnwick {

// The countdowns the menu and Ctrl+Print Screen offer.
inline constexpr int kShortCountdownSeconds = 3;
inline constexpr int kLongCountdownSeconds = 10;

class Countdown {
  public:
    // Starts it, or starts it again from `seconds` when it runs already: never two at once.
    void Start(int seconds, std::uint64_t nowMs);
    void Cancel() { running_ = false; }
    bool Running() const { return running_; }

    // Whole seconds left, rounded up: 3 for the first second of a three-second countdown, 1 for
    // its last; 0 once it is due (and when it is not running).
    int SecondsLeft(std::uint64_t nowMs) const;
    bool Due(std::uint64_t nowMs) const { return running_ && nowMs >= dueMs_; }
    // Milliseconds until SecondsLeft next changes (or the countdown is due); 0 when it is due.
    std::uint64_t MsUntilNextChange(std::uint64_t nowMs) const;

  private:
    bool running_ = false;
    std::uint64_t dueMs_ = 0;
};

// "Capturing in 3 s": the tray icon's tip while the countdown runs.
std::wstring CountdownTip(int secondsLeft);
// What the icon shows: "3", "10"; the number alone.
std::wstring CountdownDigits(int secondsLeft);

} // namespace tarnwick
