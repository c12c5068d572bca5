#pragma once
// The window that shows the screen: at 4:3, crisp, between black bars, at the display's
// refresh; borderless fullscreen on request.

#include <SDL.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/screen.h"
#include "platform/sdl/crisp_scaler.h"
#include "platform/sdl/picture_layout.h"

namespace platform {

class DisplayError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Display {
  public:
    static constexpr int default_width = 960;
    static constexpr int default_height = 720;

    // Opens the window, or throws DisplayError with the reason.
    Display();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Shows a copy of screen memory, and keeps it for redrawing.
    void show(const Picture& picture);
    // Shows the last picture again (after a resize, say).
    void redraw();
    void toggle_fullscreen();
    std::uint32_t window_id() const { return SDL_GetWindowID(window_); }

  private:
    void upload(const Picture& picture);
    void draw(bool only_changes);
    void draw_with_graphics_card();
    void draw_with_processor(bool only_changes);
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
    std::vector<std::uint32_t> scaled_;
    int picture_width_ = 0, picture_height_ = 0;
    bool has_picture_ = false;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace platform
