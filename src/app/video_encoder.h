#pragma once
// A video file made by the ffmpeg program (Debian's package ffmpeg) from raw frames and raw
// sound, fed to it through a socket each. ffmpeg is started with an argument vector, never a
// shell, writes only to the descriptor it is handed, and reads each input at its own pace: the
// sound is asked for whenever ffmpeg will take more of it, so neither input waits on the other.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

enum class VideoContainer : std::uint8_t {
    webm,  // VP9 and Opus
    mp4,   // H.264 and AAC
};

struct VideoFormat {
    VideoContainer container = VideoContainer::webm;
    int width = 960, height = 720;
    int frames_per_second = 50;
    int sample_rate = 48000;  // one channel of 32-bit floats
    bool lossless = false;    // the picture kept exactly, in RGB
};

// ffmpeg could not be started; `missing()` when there is no such program.
class VideoEncoderError : public std::runtime_error {
  public:
    VideoEncoderError(const std::string& what, bool missing)
        : std::runtime_error(what), missing_(missing) {}
    bool missing() const { return missing_; }

  private:
    bool missing_;
};

// What ffmpeg is asked to do, reading the frames from descriptor 3 and the sound from 4 and
// writing the file to 5.
std::vector<std::string> ffmpeg_arguments(const VideoFormat& format);

class VideoEncoder {
  public:
    // The sound's next bytes, valid until the next call; none when all of it has been given.
    using SoundSource = std::function<std::span<const std::uint8_t>()>;

    // Starts `program` (found on the PATH) writing the video to `output`. Throws
    // VideoEncoderError.
    VideoEncoder(const VideoFormat& format, int output, SoundSource sound,
                 const std::string& program = "ffmpeg");
    // A program still running is stopped.
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Gives the next frame (red, green, blue and alpha bytes of each pixel, row by row),
    // feeding the sound meanwhile. False when ffmpeg takes no more.
    bool add_frame(std::span<const std::uint8_t> frame);
    // Ends the frames, gives the rest of the sound and waits for ffmpeg to finish the file.
    // Empty when it did; otherwise why not, in one line.
    std::string finish();

  private:
    // Feeds the sound and reads ffmpeg's messages until `frame` is sent (all of the sound too
    // when there is no frame). False when ffmpeg stopped taking it.
    bool pump(std::span<const std::uint8_t> frame);
    bool send_sound();
    void read_messages();
    void close_frames();
    void close_sound();

    SoundSource sound_;
    std::span<const std::uint8_t> sound_left_;  // of the last piece the source gave
    pid_t child_ = -1;
    int frames_ = -1, sound_socket_ = -1, messages_ = -1;
    std::string said_;  // what ffmpeg wrote on its standard error
    bool failed_ = false;
};
