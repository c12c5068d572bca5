#pragma once
// The player who leaves the window during play finds the game paused on coming back: when the
// window is minimised, or has lost the focus for more than a second, while the play screen is
// shown, ESC is pressed for them (the game's own pause) and let go a tenth of a second later,
// long enough for a frame to read it. The bytes go through the keyboard controller as a key's
// do, so that a recording keeps them as the key they are.
//
// On any other screen nothing is pressed: the menus and the EXIT line would take ESC as a key
// of their own. On the play screen's own waits (the pause itself, the help, the save question,
// GAME OVER) ESC does nothing, so the play screen's mode is all the window needs to know.

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

class AutoPause {
  public:
    static constexpr std::int64_t focus_patience = 1'000'000'000;  // nanoseconds
    static constexpr std::int64_t hold = 100'000'000;

    explicit AutoPause(bool enabled) : enabled_(enabled) {}

    // What happened to the window, at this moment of a steady clock (nanoseconds).
    void minimised(std::int64_t now);
    void focus_lost(std::int64_t now);
    // The window is back in sight or has the focus again: a later absence presses again.
    void came_back();

    // The keyboard's bytes that are due by `now`: ESC's press, when it is due while the play
    // screen is shown, and its release.
    std::vector<std::uint8_t> bytes_due(std::int64_t now, bool play_screen_shown);
    // When `bytes_due` next has something to do; nothing while nothing waits.
    std::optional<std::int64_t> next_due() const;

  private:
    void press_by(std::int64_t moment);

    bool enabled_;
    std::optional<std::int64_t> press_at_;
    std::optional<std::int64_t> release_at_;
    bool pressed_in_this_absence_ = false;
};

}  // namespace platform
