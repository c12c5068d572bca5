/*
 * Samples the screen at a steady rate although the machine calls only at its poll points. At each
 * point the frames that have fallen due are written with the screen as it stands, and only then is
 * the call passed to the inner tap. next_frame_ is both the next file's number and, times
 * frame_length, its due time.
 */
#include "recording/frame_writer.h"

#include <cstdio>

#include "platform/atomic_file.h"
#include "platform/host/png_file.h"
#include "platform/host/screen_image.h"
#include "platform/machine.h"

namespace platform {

namespace {

// In nanoseconds: 50 frames a second make 20,000,000.
constexpr std::int64_t frame_length = 1'000'000'000 / FrameWriter::frames_per_second;
constexpr int frame_width = 640, frame_height = 400;

// The picture at 640 x 400, whatever the mode.
IndexedImage frame_image(const Picture& picture) {
    IndexedImage image = screen_image(picture);
    if (image.width == frame_width && image.height == frame_height) return image;
    IndexedImage doubled{frame_width, frame_height, {}, image.palette};
    doubled.pixels.resize(static_cast<std::size_t>(frame_width) * frame_height);
    // Each target pixel takes the source pixel at the same proportion: from a width of 320,
    // columns 4 and 5 both read column 2.
    for (int y = 0; y < frame_height; ++y)
        for (int x = 0; x < frame_width; ++x)
            doubled.pixels[static_cast<std::size_t>(y) * frame_width + x] =
                image.at(x * image.width / frame_width, y * image.height / frame_height);
    return doubled;
}

}  // namespace

FrameWriter::FrameWriter(std::filesystem::path directory, RunTap* inner)
    : TapInFront(inner), directory_(std::move(directory)) {}

void FrameWriter::write_frames_before(Machine& machine, std::int64_t time) {
    // Leaves before the picture is built, since many points may pass between two frames.
    if (static_cast<std::int64_t>(next_frame_) * frame_length >= time) return;
    const IndexedImage image = frame_image(machine.screen.picture());
    // Several frames can be due at once: from frame 0, a time of 50 ms writes those of 0, 20 and
    // 40 ms with the same picture.
    for (; static_cast<std::int64_t>(next_frame_) * frame_length < time; ++next_frame_) {
        char name[32];
        std::snprintf(name, sizeof name, "%06llu.png",
                      static_cast<unsigned long long>(next_frame_));
        // Whole or not at all, and never through a link planted at its name.
        const std::vector<std::uint8_t> png = png_bytes(image);
        // ok_ comes last so that later frames are still tried after a failure, while the failure
        // is remembered.
        ok_ = !png.empty() && replace_file(directory_ / name, png) && ok_;
    }
}

void FrameWriter::after_point(Machine& machine, PointKind kind) {
    write_frames_before(machine, machine.now());
    TapInFront::after_point(machine, kind);
}

void FrameWriter::ended(Machine& machine, std::optional<int> status) {
    // Due times must be less than the time given; the 1 lets in a frame due exactly at the end.
    write_frames_before(machine, machine.now() + 1);
    TapInFront::ended(machine, status);
}

}  // namespace platform
