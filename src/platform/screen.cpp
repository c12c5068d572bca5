/*
 * Holds the emulated screen's picture (mode, palette, pixels, text cells) and draws into it for
 * the game and the console. Drawing goes through Screen::Access, whose writes set changed_ only
 * where memory really differs; its destructor then raises the version and calls the listener once
 * for the lot. Those writes also feed a running digest, changes_, which take_changes hands over
 * and restarts, so that two rounds of a loop can be compared by what they drew. set_mode and reset
 * replace the whole picture under lock_, and mode and picture copy out under the same lock.
 */
#include "platform/screen.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/fonts.h"

namespace platform {

namespace {

constexpr int console_glyph_size = 8;
constexpr std::uint8_t console_foreground = 7;  // light grey
constexpr std::uint8_t console_background = 0;

std::uint8_t combine(std::uint8_t old_value, std::uint8_t value, WriteMode how) {
    switch (how) {
        case WriteMode::exclusive_or:
            return old_value ^ value;
        case WriteMode::inclusive_or:
            return old_value | value;
        case WriteMode::conjunction:
            return old_value & value;
        case WriteMode::replace:
            break;
    }
    return value;
}

int console_columns(ScreenMode mode) {
    return mode == ScreenMode::text ? text_columns : 40;
}

}  // namespace

const char* mode_name(ScreenMode mode) {
    switch (mode) {
        case ScreenMode::menu:
            return "menu";
        case ScreenMode::play:
            return "play";
        case ScreenMode::text:
            break;
    }
    return "text";
}

namespace {

// The screen memory when the PC is switched on: text mode, blank.
Picture switched_on() {
    Picture picture;
    picture.palette = play_palette();
    picture.text.fill(' ');
    return picture;
}

}  // namespace

Screen::Screen() : memory_(switched_on()) {}

Screen::Access::~Access() {
    if (changed_) screen_.changed();
}

void Screen::Access::plot(int x, int y, std::uint8_t value, WriteMode how) {
    if (x < 0 || x >= screen_width || y < 0 || y >= screen_height) return;
    std::uint8_t& pixel = screen_.memory_.pixels[y * screen_width + x];
    const std::uint8_t result = combine(pixel, value, how);
    // A pixel given the value it already holds is no change. Exclusive-or with 5 applied twice to
    // a 7 gives 2, then 7 again: the picture ends as it began, but both steps enter the digest.
    if (result != pixel) {
        pixel = result;
        changed_ = true;
        screen_.note_change(static_cast<std::uint64_t>(y * screen_width + x), result);
    }
}

void Screen::Access::fill_row(int y, int x1, int x2, std::uint8_t value, WriteMode how) {
    if (y < 0 || y >= screen_height) return;
    // Both ends are drawn: after clipping, -5 to 3 plots 0, 1, 2 and 3. An x1 beyond x2 plots
    // nothing.
    x1 = std::max(x1, 0);
    x2 = std::min(x2, screen_width - 1);
    for (int x = x1; x <= x2; ++x)
        plot(x, y, value, how);
}

void Screen::Access::write_video_memory(std::size_t offset, const std::uint8_t* bytes,
                                        std::size_t count) {
    if (screen_.memory_.mode != ScreenMode::play || offset >= screen_pixels) return;
    // The test above has made sure that offset is below screen_pixels, so this unsigned
    // subtraction cannot wrap. A copy of 16 bytes starting 4 before the end is cut to 4.
    count = std::min(count, screen_pixels - offset);
    std::uint8_t* target = screen_.memory_.pixels.data() + offset;
    if (std::memcmp(target, bytes, count) != 0) {
        std::memcpy(target, bytes, count);
        changed_ = true;
        screen_.note_wholesale_change();
    }
}

// Moves the cursor alone; the cells keep what they show, so no change is recorded.
void Screen::Access::console_home() {
    screen_.cursor_column_ = 0;
    screen_.cursor_row_ = 0;
}

void Screen::Access::console_put(std::uint8_t character) {
    switch (character) {
        case '\r':
            screen_.cursor_column_ = 0;
            return;
        // A line feed keeps the column, so a new line at the left edge needs a carriage return as
        // well.
        case '\n':
            console_line_feed();
            return;
        case '\a':
            return;
        case '\b':
            // Backspace erases nothing and stops at column 0 rather than going back to the row
            // above.
            if (screen_.cursor_column_ > 0) --screen_.cursor_column_;
            return;
        default:
            break;
    }
    draw_console_glyph(character);
    // The wrap comes right after the last column is filled, not before the next character, so a
    // character put in the bottom right cell scrolls the screen at once.
    if (++screen_.cursor_column_ == console_columns(screen_.memory_.mode)) {
        screen_.cursor_column_ = 0;
        console_line_feed();
    }
}

void Screen::Access::console_line_feed() {
    if (screen_.cursor_row_ < text_rows - 1) {
        ++screen_.cursor_row_;
        return;
    }
    // Off the bottom: the whole screen moves up one row of cells.
    Picture& memory = screen_.memory_;
    if (memory.mode == ScreenMode::text) {
        // Source and target overlap, which memmove allows and memcpy does not.
        std::memmove(memory.text.data(), memory.text.data() + text_columns,
                     text_columns * (text_rows - 1));
        std::fill(memory.text.end() - text_columns, memory.text.end(), ' ');
    } else {
        const int moved = screen_width * console_glyph_size;
        std::memmove(memory.pixels.data(), memory.pixels.data() + moved, screen_pixels - moved);
        std::fill(memory.pixels.end() - moved, memory.pixels.end(), console_background);
    }
    changed_ = true;
    screen_.note_wholesale_change();
}

void Screen::Access::draw_console_glyph(std::uint8_t character) {
    Picture& memory = screen_.memory_;
    const int column = screen_.cursor_column_;
    const int row = screen_.cursor_row_;
    if (memory.mode == ScreenMode::text) {
        std::uint8_t& cell = memory.text[row * text_columns + column];
        if (cell != character) {
            cell = character;
            changed_ = true;
            screen_.note_change(
                static_cast<std::uint64_t>(screen_pixels + row * text_columns + column), character);
        }
        return;
    }
    const std::uint8_t* glyph = &font_8x8[character * console_glyph_size];
    for (int gy = 0; gy < console_glyph_size; ++gy)
        for (int gx = 0; gx < console_glyph_size; ++gx) {
            // The top bit is the leftmost pixel: a glyph byte of 0x81 inks gx 0 and gx 7. The
            // other pixels are painted in the background colour, which wipes what the cell showed
            // before.
            const bool ink = (glyph[gy] & (0x80 >> gx)) != 0;
            plot(column * console_glyph_size + gx, row * console_glyph_size + gy,
                 ink ? console_foreground : console_background, WriteMode::replace);
        }
}

void Screen::set_mode(ScreenMode mode) {
    {
        std::lock_guard guard(lock_);
        memory_.mode = mode;
        memory_.pixels.fill(0);
        memory_.text.fill(' ');
        memory_.palette = mode == ScreenMode::menu ? menu_palette() : play_palette();
        cursor_column_ = 0;
        cursor_row_ = 0;
        note_wholesale_change();
    }
    // Called once the guard's scope has ended, so that a listener can call picture(), which takes
    // lock_ itself.
    changed();
}

// The version and the count of wholesale changes are not set back, so the reset shows up as one
// more change.
void Screen::reset() {
    {
        std::lock_guard guard(lock_);
        memory_ = switched_on();
        cursor_column_ = 0;
        cursor_row_ = 0;
        note_wholesale_change();
    }
    changed();
}

// Mixes place and value into one number (place 5, value 7: 5 * 256 + 7 = 1287) and folds it into
// the digest so far, so the order of changes matters as well as their content.
void Screen::note_change(std::uint64_t place, std::uint8_t value) {
    changes_ = std::rotl(changes_ + (place << 8 | value) * 0xC2B2AE3D27D4EB4FULL, 31) *
               0x9E3779B185EBCA87ULL;
}

// take_changes does not restart the count, so a loop that copies or scrolls the screen in each
// round gives a different digest each time, even when the pictures repeat.
void Screen::note_wholesale_change() {
    // Counted apart from the pixels, so that no two of them give the same digest.
    note_change(std::uint64_t{1} << 40 | ++wholesale_changes_, 0);
}

std::uint64_t Screen::take_changes() {
    std::lock_guard guard(lock_);
    const std::uint64_t changes = changes_;
    changes_ = no_changes;
    return changes;
}

void Screen::changed() {
    // Raised before the listener runs, so that the listener already finds the new version. Relaxed
    // order is enough for a bare counter; the picture itself is read under lock_.
    version_.fetch_add(1, std::memory_order_relaxed);
    if (listener_) listener_();
}

ScreenMode Screen::mode() const {
    std::lock_guard guard(lock_);
    return memory_.mode;
}

Picture Screen::picture() const {
    std::lock_guard guard(lock_);
    return memory_;
}

}  // namespace platform
