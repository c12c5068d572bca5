/*
 * Starts ffmpeg as a child process and feeds it raw frames and sound through two sockets, while a
 * pipe brings back its messages. The constructor builds the arguments, puts the descriptors in
 * place and spawns; each add_frame then runs pump, a poll loop that sends the frame, sends sound
 * as it is taken and reads messages. finish must come last: it closes the frames, pumps until the
 * messages end, and turns the exit status into a result. A descriptor of -1 means that stream is
 * over, and failed_, once set, stays set and makes the result a failure.
 */
#include "app/video_encoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

// Where ffmpeg finds its inputs and its output.
constexpr int frames_descriptor = 3, sound_descriptor = 4, output_descriptor = 5;
// Below this the descriptors handed to ffmpeg are put in their places.
constexpr int above_the_handed = 10;
// What is kept of ffmpeg's messages: its first lines say what went wrong.
constexpr std::size_t messages_kept = 16 * 1024;

// A descriptor moved above those handed to ffmpeg, closed on exec: putting one in its place in
// ffmpeg then never closes another that is still to be put.
int moved_up(int descriptor) {
    const int high = ::fcntl(descriptor, F_DUPFD_CLOEXEC, above_the_handed);
    ::close(descriptor);
    return high;
}

void close_descriptor(int& descriptor) {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
}

// Skips blank lines and trims spaces and carriage returns from the end, so a blank line followed
// by "bad option " gives "bad option". Text with nothing else in it gives an empty string, which
// finish takes as nothing said.
std::string first_line(const std::string& text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(begin, end - begin);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty()) return line;
        begin = end + 1;
    }
    return {};
}

// The lossless forms stay in RGB, so no colour conversion rounds a pixel. Otherwise the scale
// filter does the conversion to BT.709 and the colour options only label the result: the two must
// agree, or players show shifted colours.
std::vector<std::string> picture_encoding(const VideoFormat& format) {
    const bool webm = format.container == VideoContainer::webm;
    // Lossless, the effort buys only a smaller file: VP9's quickest is four times as quick.
    if (format.lossless)
        return webm ? std::vector<std::string>{"-c:v",      "libvpx-vp9", "-lossless", "1",
                                               "-pix_fmt",  "gbrp",       "-deadline", "realtime",
                                               "-cpu-used", "8",          "-row-mt",   "1"}
                    : std::vector<std::string>{"-c:v",    "libx264rgb", "-pix_fmt", "rgb24",
                                               "-preset", "veryfast",   "-qp",      "0"};
    // The colours as every player reads high-definition video, and says so.
    std::vector<std::string> arguments = {"-vf",
                                          "scale=out_color_matrix=bt709:out_range=tv",
                                          "-colorspace",
                                          "bt709",
                                          "-color_primaries",
                                          "bt709",
                                          "-color_trc",
                                          "bt709",
                                          "-color_range",
                                          "tv",
                                          "-pix_fmt",
                                          "yuv420p"};
    // For VP9, the zero bit rate makes -crf a constant quality; with a rate given, that rate would
    // cap it.
    const std::vector<std::string> codec =
        webm
            ? std::vector<std::string>{"-c:v",      "libvpx-vp9", "-crf",      "32", "-b:v",    "0",
                                       "-deadline", "good",       "-cpu-used", "4",  "-row-mt", "1"}
            : std::vector<std::string>{"-c:v", "libx264", "-preset", "veryfast", "-crf", "18"};
    arguments.insert(arguments.end(), codec.begin(), codec.end());
    return arguments;
}

}  // namespace

// The order carries meaning: ffmpeg applies options to the next -i, and those after the last input
// to the output. The frames come first and so are input 0, the sound input 1, as the -map options
// name them. The program's own name is not included; the constructor puts it in front.
std::vector<std::string> ffmpeg_arguments(const VideoFormat& format) {
    const bool little = std::endian::native == std::endian::little;
    std::vector<std::string> arguments = {
        "-nostdin", "-hide_banner", "-loglevel", "error", "-nostats",
        // The frames: each pixel's red, green, blue and alpha bytes.
        "-f", "rawvideo", "-pixel_format", "rgba", "-video_size",
        std::to_string(format.width) + "x" + std::to_string(format.height), "-framerate",
        std::to_string(format.frames_per_second), "-i", "pipe:" + std::to_string(frames_descriptor),
        // The sound: one channel of floats in the processor's byte order.
        "-f", little ? "f32le" : "f32be", "-ar", std::to_string(format.sample_rate), "-ac", "1",
        "-i", "pipe:" + std::to_string(sound_descriptor), "-map", "0:v:0", "-map", "1:a:0"};
    const std::vector<std::string> picture = picture_encoding(format);
    arguments.insert(arguments.end(), picture.begin(), picture.end());
    // -f names the container because the output's path, /dev/fd/5, has no extension to tell it by.
    // +faststart moves the MP4 index to the front at the end, which needs a seekable output.
    const std::vector<std::string> sound =
        format.container == VideoContainer::webm
            ? std::vector<std::string>{"-c:a", "libopus", "-b:a", "96k", "-f", "webm"}
            : std::vector<std::string>{"-c:a",      "aac",        "-b:a", "128k",
                                       "-movflags", "+faststart", "-f",   "mp4"};
    arguments.insert(arguments.end(), sound.begin(), sound.end());
    // The file handed to it, by its descriptor: no name of the player's reaches ffmpeg, which
    // would read one as a protocol or an option.
    arguments.insert(arguments.end(), {"-y", "file:/dev/fd/" + std::to_string(output_descriptor)});
    return arguments;
}

VideoEncoder::VideoEncoder(const VideoFormat& format, int output, SoundSource sound,
                           const std::string& program)
    : sound_(std::move(sound)) {
    int frames[2] = {-1, -1}, sound_pair[2] = {-1, -1}, messages[2] = {-1, -1};
    // Sockets rather than pipes for the inputs, because send with MSG_NOSIGNAL works only on
    // sockets: if ffmpeg dies, the write fails with an error instead of raising SIGPIPE here.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, frames) != 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sound_pair) != 0 ||
        ::pipe2(messages, O_CLOEXEC) != 0) {
        // Saved first, since close may change errno. Pairs not yet made still hold -1 and are
        // skipped.
        const int error = errno;
        for (int* pair : {frames, sound_pair, messages})
            for (int i = 0; i < 2; ++i)
                close_descriptor(pair[i]);
        throw VideoEncoderError(std::string("cannot start ffmpeg: ") + std::strerror(error), false);
    }
    frames_ = frames[0];
    sound_socket_ = sound_pair[0];
    messages_ = messages[0];
    // In the same order as places below. The first three are moved and their originals closed;
    // output is only duplicated, so the caller's descriptor stays open and remains the caller's to
    // close.
    int handed[] = {moved_up(messages[1]), moved_up(frames[1]), moved_up(sound_pair[1]),
                    ::fcntl(output, F_DUPFD_CLOEXEC, above_the_handed)};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const int places[] = {2, frames_descriptor, sound_descriptor, output_descriptor};
    for (int i = 0; i < 4; ++i)
        posix_spawn_file_actions_adddup2(&actions, handed[i], places[i]);
    // The actions run in order, so this must follow the dup2 calls: it closes their sources, which
    // lie at 10 or above, and leaves 0 to 5 open.
    posix_spawn_file_actions_addclosefrom_np(&actions, output_descriptor + 1);
    // ffmpeg starts with no signal held back, and a broken pipe ends it as it would anywhere.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, broken_pipe;
    sigemptyset(&none);
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &broken_pipe);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> arguments = ffmpeg_arguments(format);
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const bool moved = handed[0] >= 0 && handed[1] >= 0 && handed[2] >= 0 && handed[3] >= 0;
    // posix_spawnp returns its error number rather than setting errno. If a descriptor could not
    // be moved, nothing is started.
    const int error = moved ? ::posix_spawnp(&child_, program.c_str(), &actions, &attributes,
                                             argv.data(), environ)
                            : errno;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // Closed here whether or not the start worked. While this process held the pipe's writing end,
    // reading the messages would never reach an end and finish would wait for ever.
    for (int& descriptor : handed)
        close_descriptor(descriptor);
    if (error != 0) {
        // The destructor does not run when a constructor throws, so everything opened is closed
        // here.
        child_ = -1;
        close_frames();
        close_sound();
        close_descriptor(messages_);
        if (error == ENOENT)
            throw VideoEncoderError("there is no " + program + " program on the PATH", true);
        throw VideoEncoderError("cannot start " + program + ": " + std::strerror(error), false);
    }
}

VideoEncoder::~VideoEncoder() {
    close_frames();
    close_sound();
    close_descriptor(messages_);
    // After finish there is no child left. Otherwise it is killed and then waited for, so that no
    // zombie remains.
    if (child_ <= 0) return;
    ::kill(child_, SIGKILL);
    while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void VideoEncoder::close_frames() {
    close_descriptor(frames_);
}

void VideoEncoder::close_sound() {
    close_descriptor(sound_socket_);
    sound_left_ = {};
}

// Asks the source for more only when the last piece is used up, as asking again ends that piece's
// validity. If 1000 bytes of 4096 are taken, the other 3096 wait for the next call. False means a
// real error; a full socket is merely tried again after the next poll.
bool VideoEncoder::send_sound() {
    if (sound_left_.empty()) {
        sound_left_ = sound_();
        if (sound_left_.empty()) {
            close_sound();  // the end of the sound
            return true;
        }
    }
    const ssize_t sent =
        ::send(sound_socket_, sound_left_.data(), sound_left_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
        sound_left_ = sound_left_.subspan(static_cast<std::size_t>(sent));
        return true;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

void VideoEncoder::read_messages() {
    char chunk[4096];
    const ssize_t got = ::read(messages_, chunk, sizeof chunk);
    if (got > 0) {
        // With 16000 bytes kept, a read of 4096 adds only 384. The rest is still read and dropped,
        // so ffmpeg never blocks on a full pipe.
        said_.append(chunk, std::min(static_cast<std::size_t>(got),
                                     messages_kept - std::min(messages_kept, said_.size())));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        close_descriptor(messages_);
    }
}

bool VideoEncoder::pump(std::span<const std::uint8_t> frame) {
    const bool ending = frame.empty();
    std::size_t sent = 0;
    for (;;) {
        const bool frame_left = !ending && sent < frame.size();
        if (!ending && !frame_left) return true;
        // The messages end when ffmpeg exits, so with no frame this waits for the file to be
        // finished as well as for the sound to be given.
        if (ending && sound_socket_ < 0 && messages_ < 0) return true;
        if (frame_left && frames_ < 0) return false;
        pollfd watched[3] = {};
        nfds_t count = 0;
        if (frame_left) watched[count++] = {frames_, POLLOUT, 0};
        if (sound_socket_ >= 0) watched[count++] = {sound_socket_, POLLOUT, 0};
        if (messages_ >= 0) watched[count++] = {messages_, POLLIN, 0};
        if (::poll(watched, count, -1) < 0) {
            if (errno == EINTR) continue;
            failed_ = true;
            return false;
        }
        for (nfds_t i = 0; i < count; ++i) {
            // poll also reports hang-ups and errors that were not asked for. The send or read
            // below then meets the failure and closes that descriptor, so the loop cannot spin on
            // it.
            if (watched[i].revents == 0) continue;
            if (watched[i].fd == frames_) {
                const ssize_t got = ::send(frames_, frame.data() + sent, frame.size() - sent,
                                           MSG_NOSIGNAL | MSG_DONTWAIT);
                if (got > 0) {
                    // A 960x720 frame is 2764800 bytes and may go in many pieces; sent marks where
                    // the next one starts.
                    sent += static_cast<std::size_t>(got);
                } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    failed_ = true;
                    close_frames();
                }
            } else if (watched[i].fd == sound_socket_) {
                if (!send_sound()) {
                    // The frame under way still goes on; the next add_frame is the one that
                    // refuses.
                    failed_ = true;
                    close_sound();
                }
            } else if (watched[i].fd == messages_) {
                read_messages();
            }
        }
    }
}

bool VideoEncoder::add_frame(std::span<const std::uint8_t> frame) {
    // An empty frame must not reach pump, which would take it as the end and wait for ffmpeg to
    // exit while the frames' socket is still open.
    return !failed_ && !frame.empty() && pump(frame);
}

std::string VideoEncoder::finish() {
    // Closing the socket is how ffmpeg learns that the frames are over. Pumping before waitpid
    // empties the message pipe, on which ffmpeg could otherwise block and never exit.
    close_frames();
    pump({});
    int status = 0;
    pid_t waited = -1;
    do
        waited = ::waitpid(child_, &status, 0);
    while (waited < 0 && errno == EINTR);
    // The process is reaped and its number may be reused, so the destructor must not signal it.
    child_ = -1;
    const std::string said = first_line(said_);
    // Status 0 is not enough: if ffmpeg refused some input and still ended normally, failed_ makes
    // it a failure, reported by the last line when ffmpeg said nothing.
    if (waited > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !failed_) return {};
    if (!said.empty()) return "ffmpeg: " + said;
    if (waited > 0 && WIFSIGNALED(status))
        return "ffmpeg was ended by signal " + std::to_string(WTERMSIG(status));
    if (waited > 0 && WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "ffmpeg ended with status " + std::to_string(WEXITSTATUS(status));
    return "ffmpeg stopped taking the frames and the sound";
}
