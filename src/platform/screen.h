#pragma once
// The VGA card: 320 x 200 pixels of palette indices in the two graphics modes, 80 x 25
// character cells in text mode, the DAC's palette, and the console's cursor.
//
// The game draws through Screen::Access, which holds the screen's lock for the length of one
// operation; whoever shows the screen takes a whole Picture under the same lock.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/palettes.h"

namespace platform {

enum class ScreenMode : std::uint8_t { text, menu, play };

const char* mode_name(ScreenMode mode);

// How a written pixel meets the one already there (the graphics library's colour values).
enum class WriteMode : std::uint8_t { replace, exclusive_or, inclusive_or, conjunction };

inline constexpr int screen_width = 320;
inline constexpr int screen_height = 200;
inline constexpr int screen_pixels = screen_width * screen_height;
inline constexpr int text_columns = 80;
inline constexpr int text_rows = 25;

struct Picture {
    ScreenMode mode = ScreenMode::text;
    std::array<std::uint8_t, screen_pixels> pixels{};
    Palette palette{};
    std::array<std::uint8_t, text_columns * text_rows> text{};  // character codes, text mode

    std::uint8_t pixel(int x, int y) const { return pixels[y * screen_width + x]; }
    std::uint8_t cell(int column, int row) const { return text[row * text_columns + column]; }
};

class Screen {
  public:
    Screen();

    class Access {
      public:
        explicit Access(Screen& screen) : screen_(screen), guard_(screen.lock_) {}
        ~Access();
        Access(const Access&) = delete;
        Access& operator=(const Access&) = delete;

        ScreenMode mode() const { return screen_.memory_.mode; }
        // One pixel, dropped when it lies off the screen.
        void plot(int x, int y, std::uint8_t value, WriteMode how);
        // The pixels x1..x2 of row y, clipped to the screen.
        void fill_row(int y, int x1, int x2, std::uint8_t value, WriteMode how);
        // Bytes into video memory from its start, as the play screen lays it out.
        void write_video_memory(std::size_t offset, const std::uint8_t* bytes, std::size_t count);

        // The console: its cursor moves over 40 x 25 cells in the graphics modes (glyphs in
        // the 8 x 8 font, light grey on black) and over the 80 x 25 cells of text mode.
        void console_home();
        void console_put(std::uint8_t character);

      private:
        void console_line_feed();
        void draw_console_glyph(std::uint8_t character);

        Screen& screen_;
        std::lock_guard<std::mutex> guard_;
        bool changed_ = false;
    };

    Access access() { return Access(*this); }
    // Changes the mode: clears the screen, loads the mode's palette, homes the cursor.
    void set_mode(ScreenMode mode);
    // As when the PC is switched on: text mode, blank, the cursor home.
    void reset();
    ScreenMode mode() const;
    Picture picture() const;
    // Counts every change of what the screen shows.
    std::uint64_t version() const { return version_.load(std::memory_order_relaxed); }
    // A digest of the changes since it was last taken: which pixel or cell became what, in
    // order. The same drawing over the same picture gives the same digest; a change of mode,
    // a scroll or a copy into video memory makes it one that never comes again.
    std::uint64_t take_changes();
    // Called on the drawing thread after every change, for whoever shows the screen. Set it
    // before the program runs.
    void on_change(std::function<void()> listener) { listener_ = std::move(listener); }

  private:
    mutable std::mutex lock_;
    Picture memory_;
    int cursor_column_ = 0;
    int cursor_row_ = 0;
    std::atomic<std::uint64_t> version_{0};
    std::function<void()> listener_;
    static constexpr std::uint64_t no_changes = 0x165667B19E3779F9ULL;
    std::uint64_t changes_ = no_changes;
    std::uint64_t wholesale_changes_ = 0;

    void changed();
    void note_change(std::uint64_t place, std::uint8_t value);
    void note_wholesale_change();
};

}  // namespace platform
