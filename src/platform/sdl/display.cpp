#include "platform/sdl/display.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/sdl/colour_picture.h"
#include "platform/sdl/graphics_choice.h"

namespace platform {

namespace {

int texture_width(SDL_Texture* texture) {
    int width = 0;
    if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &width, nullptr);
    return width;
}

// Whether an OpenGL renderer's "card" is a software rasteriser.
bool drawn_by_processor(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    if (info.flags & SDL_RENDERER_SOFTWARE) return true;
    const std::string name = info.name ? info.name : "";
    if (name.rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int gl_renderer = 0x1F01;
    const unsigned char* card = get_string ? get_string(gl_renderer) : nullptr;
    if (!card) return false;
    const std::string card_name = reinterpret_cast<const char*>(card);
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "SwiftShader"})
        if (card_name.find(software) != std::string::npos) return true;
    return false;
}

int texture_height(SDL_Texture* texture) {
    int height = 0;
    if (texture) SDL_QueryTexture(texture, nullptr, nullptr, nullptr, &height);
    return height;
}

}  // namespace

// A computer without a graphics card has no render device: its OpenGL could only imitate
// one in software, which costs far more than scaling the picture ourselves, and leaves its
// rasteriser's threads behind even once closed. Then the window is made without OpenGL.
bool has_graphics_card() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) != 0 && name.rfind("card", 0) != 0) continue;
        const int fd = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        ::close(fd);
        return true;
    }
    return false;
}

Display::Display(const DisplaySettings& settings)
    : integer_(settings.integer),
      windowed_width_(std::max(settings.width, 320)),
      windowed_height_(std::max(settings.height, 240)) {
    const GraphicsChoice choice = graphics_choice_from_environment();
    bool card = choice == GraphicsChoice::card ||
                (choice == GraphicsChoice::automatic && has_graphics_card());
    // The window's own pixels, not a renderer pretending to be them.
    if (!card) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (card) flags |= SDL_WINDOW_OPENGL;
    // Should the card be only Mesa's software rasteriser, which is given up below, it starts no
    // threads of its own with the window: they would stay for good (a value of the player's own
    // is kept).
    if (card && choice == GraphicsChoice::automatic) setenv("LP_NUM_THREADS", "0", 0);
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const auto open = [&] {
        return SDL_CreateWindow("KORVANEX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                std::max(settings.width, 320), std::max(settings.height, 240),
                                flags);
    };
    window_ = open();
    if (!window_ && card) {
        // A card, but no OpenGL to reach it (its libraries are not installed, say): the
        // processor draws.
        card = false;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        flags &= ~static_cast<Uint32>(SDL_WINDOW_OPENGL);
        window_ = open();
    }
    if (!window_) throw DisplayError(std::string("cannot open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(window_, 320, 240);
    if (settings.fullscreen) SDL_ShowCursor(SDL_DISABLE);
    if (card) {
        renderer_ = SDL_CreateRenderer(
            window_, -1,
            SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
        if (renderer_ && choice != GraphicsChoice::card && drawn_by_processor(renderer_)) {
            // A card that only imitates one: the processor's scaling, into the window's pixels.
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
    }
    if (!renderer_ && !SDL_GetWindowSurface(window_)) {
        // Neither a graphics card nor the window's own pixels.
        const std::string reason = SDL_GetError();
        SDL_DestroyWindow(window_);
        throw DisplayError("cannot draw in the window: " + reason);
    }
    redraw();
}

Rectangle Display::margin_in(int output_width, int output_height) const {
    if (!margin_) return {};
    const int height = std::min(margin_height(output_height), output_height);
    return {0, output_height - height, output_width, height};
}

Rectangle Display::place(int output_width, int output_height) const {
    // The picture goes above the margin.
    output_height -= margin_in(output_width, output_height).height;
    if (integer_ && has_picture_)
        return integer_rectangle(output_width, output_height, picture_width_, picture_height_);
    return output_rectangle(output_width, output_height);
}

void Display::output_size(int& width, int& height) {
    width = height = 0;
    if (renderer_) {
        SDL_GetRendererOutputSize(renderer_, &width, &height);
    } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
        width = surface->w;
        height = surface->h;
    }
}

Rectangle Display::picture_place() {
    int width = 0, height = 0;
    output_size(width, height);
    return place(width, height);
}

Rectangle Display::margin_place() {
    int width = 0, height = 0;
    output_size(width, height);
    return margin_in(width, height);
}

const std::vector<std::uint32_t>& Display::margin_pixels(const Rectangle& place) {
    if (*margin_ != margin_drawn_ || place.width != margin_width_ ||
        place.height != margin_height_ || margin_pixels_.empty()) {
        margin_pixels_ = margin_picture(*margin_, place.width, place.height);
        margin_drawn_ = *margin_;
        margin_width_ = place.width;
        margin_height_ = place.height;
        margin_uploaded_ = false;
    }
    return margin_pixels_;
}

void Display::show_margin(const MarginContent& content) {
    const bool first = !margin_;
    if (!first && content == *margin_) return;
    const std::vector<std::uint32_t> before = first ? std::vector<std::uint32_t>{} : margin_pixels_;
    margin_ = content;
    if (!visible_) return;
    // Content that looks the same (the bar a fraction of a pixel on) is not drawn again.
    const Rectangle strip = margin_place();
    if (!first && margin_pixels(strip) == before) return;
    if (first || renderer_) {
        // The picture moves up to make room (the card draws everything each time anyway).
        whole_next_ = true;
        redraw();
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    draw_margin_with_processor(surface, strip);
    const SDL_Rect rect{strip.x, strip.y, strip.width, strip.height};
    SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
}

void Display::draw_margin_with_processor(SDL_Surface* surface, const Rectangle& place) {
    if (place.width <= 0 || place.height <= 0) return;
    const std::vector<std::uint32_t>& pixels = margin_pixels(place);
    SDL_LockSurface(surface);
    auto* corner = static_cast<std::uint8_t*>(surface->pixels) + place.y * surface->pitch +
                   place.x * surface->format->BytesPerPixel;
    SDL_ConvertPixels(place.width, place.height, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                      place.width * static_cast<int>(sizeof(std::uint32_t)),
                      surface->format->format, corner, surface->pitch);
    SDL_UnlockSurface(surface);
}

Display::~Display() {
    if (margin_texture_) SDL_DestroyTexture(margin_texture_);
    if (enlarged_) SDL_DestroyTexture(enlarged_);
    if (picture_) SDL_DestroyTexture(picture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
}

void Display::ensure_texture(SDL_Texture*& texture, int width, int height, int access,
                             SDL_ScaleMode scaling) {
    if (texture && texture_width(texture) == width && texture_height(texture) == height) return;
    if (texture) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, width, height);
    if (texture) SDL_SetTextureScaleMode(texture, scaling);
}

void Display::upload(const Picture& picture) {
    const ColourPicture& colours = colours_.update(picture);
    picture_width_ = colours.width;
    picture_height_ = colours.height;
    has_picture_ = true;
    ensure_texture(picture_, picture_width_, picture_height_, SDL_TEXTUREACCESS_STREAMING,
                   SDL_ScaleModeNearest);
    if (picture_)
        SDL_UpdateTexture(picture_, nullptr, colours_pixels(),
                          picture_width_ * static_cast<int>(sizeof(std::uint32_t)));
}

void Display::show(const Picture& picture) {
    // A hidden window is drawn whole once it shows again.
    if (!visible_) return;
    draw(&picture);
}

void Display::redraw() {
    if (visible_) draw(nullptr);
}

void Display::draw(const Picture* picture) {
    const bool only_changes = picture && !whole_next_;
    whole_next_ = false;
    if (renderer_) {
        if (picture) upload(*picture);
        draw_with_graphics_card();
    } else {
        draw_with_processor(picture, only_changes);
    }
}

void Display::draw_with_graphics_card() {
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    const Rectangle place = this->place(output_width, output_height);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (has_picture_ && picture_ && place.width > 0) {
        const SDL_Rect target{place.x, place.y, place.width, place.height};
        const int scale = crisp_scale(place, picture_width_, picture_height_);
        if (!integer_)
            ensure_texture(enlarged_, picture_width_ * scale, picture_height_ * scale,
                           SDL_TEXTUREACCESS_TARGET, SDL_ScaleModeLinear);
        if (!integer_ && enlarged_ && SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
            // Whole pixels first, then one smooth step down to the window.
            SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_RenderCopy(renderer_, enlarged_, nullptr, &target);
        } else {
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_RenderCopy(renderer_, picture_, nullptr, &target);
        }
    }
    if (const Rectangle strip = margin_in(output_width, output_height); strip.height > 0) {
        const std::vector<std::uint32_t>& pixels = margin_pixels(strip);
        // A new size draws the strip again, which uploads it again.
        ensure_texture(margin_texture_, strip.width, strip.height, SDL_TEXTUREACCESS_STREAMING,
                       SDL_ScaleModeNearest);
        if (margin_texture_) {
            if (!margin_uploaded_)
                SDL_UpdateTexture(margin_texture_, nullptr, pixels.data(),
                                  strip.width * static_cast<int>(sizeof(std::uint32_t)));
            margin_uploaded_ = true;
            const SDL_Rect target{strip.x, strip.y, strip.width, strip.height};
            SDL_RenderCopy(renderer_, margin_texture_, nullptr, &target);
        }
    }
    SDL_RenderPresent(renderer_);
}

CrispScaler::Area Display::scale(const Picture* picture, std::uint32_t* out, int out_width,
                                 int out_height, int out_pitch, bool only_changes) {
    if (!picture) return scaler_.redraw(out, out_width, out_height, out_pitch);
    if (picture->mode == ScreenMode::text) {
        const ColourPicture& colours = colours_.picture();
        return scaler_.scale(colours.pixels.data(), colours.width, colours.height, out, out_width,
                             out_height, out_pitch, only_changes);
    }
    // A graphics screen is scaled from its palette indices: only the changed ones are
    // coloured.
    const std::array<std::uint32_t, 256> palette = screen_colours(*picture);
    return scaler_.scale(picture->pixels.data(), palette.data(), screen_width, screen_height, out,
                         out_width, out_height, out_pitch, only_changes);
}

void Display::draw_with_processor(const Picture* picture, bool only_changes) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    if (picture) {
        // Text mode's cells are drawn in their font first.
        const bool text = picture->mode == ScreenMode::text;
        if (text) colours_.update(*picture);
        has_picture_ = true;
        picture_width_ = text ? colours_.picture().width : screen_width;
        picture_height_ = text ? colours_.picture().height : screen_height;
    }
    const Rectangle place = this->place(surface->w, surface->h);
    // The window keeps what was drawn last: a new picture in the same window needs only the
    // pixels that changed. Anything else (a new or resized surface, an exposed window) is
    // drawn whole.
    only_changes = only_changes && surface == last_surface_ && surface->w == last_width_ &&
                   surface->h == last_height_ && place == last_place_;
    last_place_ = place;
    last_surface_ = surface;
    last_width_ = surface->w;
    last_height_ = surface->h;
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    const SDL_Rect bars[] = {
        {0, 0, surface->w, place.y},
        {0, place.y + place.height, surface->w, surface->h - place.y - place.height},
        {0, place.y, place.x, place.height},
        {place.x + place.width, place.y, surface->w - place.x - place.width, place.height}};
    if (!only_changes) {
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
        draw_margin_with_processor(surface, margin_in(surface->w, surface->h));
    }
    bool scaled = false, converted = false;
    if (has_picture_ && place.width > 0) {
        SDL_LockSurface(surface);
        auto* corner = static_cast<std::uint8_t*>(surface->pixels) + place.y * surface->pitch +
                       place.x * surface->format->BytesPerPixel;
        const Uint32 format = surface->format->format;
        if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
            // The window's own layout: scale straight into it.
            scaled = !scale(picture, reinterpret_cast<std::uint32_t*>(corner), place.width,
                            place.height, surface->pitch / 4, only_changes)
                          .empty();
        } else {
            scaled_.resize(static_cast<std::size_t>(place.width) * place.height);
            scale(picture, scaled_.data(), place.width, place.height, place.width, only_changes);
            SDL_ConvertPixels(place.width, place.height, SDL_PIXELFORMAT_ARGB8888, scaled_.data(),
                              place.width * static_cast<int>(sizeof(std::uint32_t)), format, corner,
                              surface->pitch);
            scaled = converted = true;
        }
        SDL_UnlockSurface(surface);
    }
    if (!only_changes || converted) {
        SDL_UpdateWindowSurface(window_);
    } else if (scaled) {
        // The changed bands only, each sent on its own in the same round trip: a frame of
        // play changes rows all down the screen, but few pixels.
        constexpr int most_bands = 16;
        bands_.clear();
        for (const CrispScaler::Area& band : scaler_.written_bands(most_bands))
            bands_.push_back({place.x + band.first_column, place.y + band.first_row,
                              band.end_column - band.first_column, band.end_row - band.first_row});
        SDL_UpdateWindowSurfaceRects(window_, bands_.data(), static_cast<int>(bands_.size()));
    }
}

void Display::note_size() {
    const Uint32 flags = SDL_GetWindowFlags(window_);
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) return;
    SDL_GetWindowSize(window_, &windowed_width_, &windowed_height_);
}

DisplaySettings Display::left_as() {
    note_size();
    DisplaySettings settings;
    settings.width = windowed_width_;
    settings.height = windowed_height_;
    settings.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    settings.integer = integer_;
    return settings;
}

void Display::toggle_fullscreen() {
    note_size();
    const bool fullscreen = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Back to the window's own size, which not every window manager restores.
    if (fullscreen) SDL_SetWindowSize(window_, windowed_width_, windowed_height_);
    SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace platform
