/*
 * Turns window events into at most one ESC press, with its release, for each absence. An event
 * only sets a moment; bytes_due hands out the bytes once it has come, and next_due tells how long
 * the caller may wait.
 */
#include "platform/host/auto_pause.h"

#include <algorithm>

namespace platform {

namespace {

constexpr std::uint8_t escape_make = 0x01;
constexpr std::uint8_t escape_break = 0x81;

}  // namespace

void AutoPause::press_by(std::int64_t moment) {
    if (!enabled_ || pressed_in_this_absence_) return;
    // The earlier moment wins: focus lost at 4.5 s and minimised at 5 s presses at 5 s, not at 5.5
    // s.
    press_at_ = press_at_ ? std::min(*press_at_, moment) : moment;
}

void AutoPause::minimised(std::int64_t now) {
    press_by(now);
}

void AutoPause::focus_lost(std::int64_t now) {
    press_by(now + focus_patience);
}

// A waiting release is kept, so that an ESC already pressed is still let go.
void AutoPause::came_back() {
    press_at_.reset();
    pressed_in_this_absence_ = false;
}

std::vector<std::uint8_t> AutoPause::bytes_due(std::int64_t now, bool play_screen_shown) {
    std::vector<std::uint8_t> bytes;
    if (release_at_ && now >= *release_at_) {
        bytes.push_back(escape_break);
        release_at_.reset();
    }
    if (press_at_ && now >= *press_at_) {
        press_at_.reset();
        pressed_in_this_absence_ = true;
        // Once only: a screen that is not play when the moment comes is left alone.
        if (play_screen_shown && !release_at_) {
            bytes.push_back(escape_make);
            release_at_ = now + hold;
        }
    }
    return bytes;
}

std::optional<std::int64_t> AutoPause::next_due() const {
    if (press_at_ && release_at_) return std::min(*press_at_, *release_at_);
    return press_at_ ? press_at_ : release_at_;
}

}  // namespace platform
