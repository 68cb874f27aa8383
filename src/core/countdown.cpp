/*
 * Stores only a due time and derives the number shown and the next wake-up from the caller's
 * clock.
 */
#include "core/countdown.h"

#include "core/user_texts.h"

namespace tarnwick {

void Countdown::Start(int seconds, std::uint64_t nowMs) {
    running_ = true;
    // Zero or negative seconds make it due at once.
    dueMs_ = nowMs + static_cast<std::uint64_t>(seconds > 0 ? seconds : 0) * 1000u;
}

int Countdown::SecondsLeft(std::uint64_t nowMs) const {
    if (!running_ || nowMs >= dueMs_)
        return 0;
    // 2001 ms left gives 3, 2000 gives 2.
    return static_cast<int>((dueMs_ - nowMs + 999) / 1000);
}

std::uint64_t Countdown::MsUntilNextChange(std::uint64_t nowMs) const {
    if (!running_ || nowMs >= dueMs_)
        return 0;
    const std::uint64_t left = dueMs_ - nowMs;
    const std::uint64_t intoSecond = left % 1000;
    // With 2500 ms left the number changes in 500; at exactly 2000 a full second remains, since 0
    // would mean due.
    return intoSecond == 0 ? 1000 : intoSecond;
}

std::wstring CountdownTip(int secondsLeft) {
    std::wstring tip(kTipCountdownBefore);
    tip += std::to_wstring(secondsLeft);
    tip += kTipCountdownAfter;
    return tip;
}

std::wstring CountdownDigits(int secondsLeft) {
    return std::to_wstring(secondsLeft);
}

} // namespace tarnwick
