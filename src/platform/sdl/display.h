#pragma once
// The window that shows the screen: at 4:3, crisp, between black bars, at the display's
// refresh; borderless fullscreen on request.

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/host/crisp_scaler.h"
#include "platform/host/picture_layout.h"
#include "platform/screen.h"
#include "platform/sdl/colour_picture.h"
#include "platform/sdl/window_margin.h"

namespace platform {

class DisplayError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct DisplaySettings {
    static constexpr int default_width = 960;
    static constexpr int default_height = 720;
    int width = default_width;
    int height = default_height;
    bool fullscreen = false;
    bool integer = false;  // whole multiples of the picture's pixels only
};

class Display {
  public:
    // Opens the window, or throws DisplayError with the reason.
    explicit Display(const DisplaySettings& settings);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Shows a copy of screen memory, and keeps it for redrawing.
    void show(const Picture& picture);
    // Shows the last picture again (after a resize, say).
    void redraw();
    // From now on a strip below the picture shows this (the picture is laid out above it);
    // drawn again when it changes.
    void show_margin(const MarginContent& content);
    // Where the picture and the strip are in the window's output, in its real pixels.
    Rectangle picture_place();
    Rectangle margin_place();
    void toggle_fullscreen();
    // The window's size has changed (by the player, the window manager or fullscreen).
    void note_size();
    // The window's mode now, and its size the last time it was not fullscreen: where the next
    // run starts.
    DisplaySettings left_as();
    // While the window is minimised or hidden nothing is drawn.
    void set_visible(bool visible) {
        whole_next_ = whole_next_ || (visible && !visible_);
        visible_ = visible;
    }
    bool visible() const { return visible_; }
    // Whether a graphics card draws (otherwise the processor scales into the window's pixels).
    bool accelerated() const { return renderer_ != nullptr; }
    std::uint32_t window_id() const { return SDL_GetWindowID(window_); }
    SDL_Window* window() const { return window_; }

  private:
    Rectangle place(int output_width, int output_height) const;
    void upload(const Picture& picture);
    // Draws this picture (only what changed in it, if the window keeps the last one), or the
    // last picture again without one.
    void draw(const Picture* picture);
    void draw_with_graphics_card();
    void draw_with_processor(const Picture* picture, bool only_changes);
    // The output's size (without a margin, the picture's place in it is all).
    void output_size(int& width, int& height);
    Rectangle margin_in(int output_width, int output_height) const;
    // The strip in colours at the size it has now.
    const std::vector<std::uint32_t>& margin_pixels(const Rectangle& place);
    void draw_margin_with_processor(SDL_Surface* surface, const Rectangle& place);
    CrispScaler::Area scale(const Picture* picture, std::uint32_t* out, int out_width,
                            int out_height, int out_pitch, bool only_changes);
    void ensure_texture(SDL_Texture*& texture, int width, int height, int access,
                        SDL_ScaleMode scaling);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;   // the screen, pixel for pixel
    SDL_Texture* enlarged_ = nullptr;  // a whole multiple of it, or the scaled picture
    // Without a graphics card (no renderer) the processor scales into the window's pixels.
    CrispScaler scaler_;
    SDL_Surface* last_surface_ = nullptr;
    int last_width_ = 0, last_height_ = 0;
    Rectangle last_place_;
    std::vector<std::uint32_t> scaled_;
    std::vector<SDL_Rect> bands_;  // sent to the window
    int picture_width_ = 0, picture_height_ = 0;
    bool has_picture_ = false;
    bool integer_ = false;
    int windowed_width_ = 0, windowed_height_ = 0;
    bool visible_ = true;
    bool whole_next_ = false;     // the window shows again: its old content is gone
    ColourPictureCache colours_;  // the last picture shown (by the processor: in text mode)
    std::optional<MarginContent> margin_;
    std::vector<std::uint32_t> margin_pixels_;  // the strip as last drawn, and its size
    MarginContent margin_drawn_;
    int margin_width_ = 0, margin_height_ = 0;
    SDL_Texture* margin_texture_ = nullptr;
    bool margin_uploaded_ = false;  // the texture holds the strip as last drawn
    const std::uint32_t* colours_pixels() const { return colours_.picture().pixels.data(); }
};

}  // namespace platform
