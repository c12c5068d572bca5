#include "platform/web/web_machine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/host/speaker_output.h"
#include "platform/web/browser.h"

namespace platform {

namespace {
// The longest the game keeps the page's thread in a loop that does not wait.
constexpr std::int64_t yield_interval = 4'000'000;
// A waiting screen looks at the keyboard at least this often (milliseconds).
constexpr double idle_wait_ms = 50;
// Less than this left of a delay is waited out on the clock: the page's timers are coarser.
constexpr std::int64_t shortest_sleep = 1'000'000;
// Delays at least this long are frames (or notes), which the browser tests time.
constexpr std::int64_t frame_length = 10'000'000;
// How often the game's pace looks at the sound device, as a window's sound callback would.
constexpr std::int64_t sound_look_interval = 10'000'000;
}  // namespace

WebMachine::WebMachine(MachineSetup machine_setup)
    : Machine(std::move(machine_setup)),
      start_ms_(browser::now_ms()),
      calendar_start_(browser::calendar_start_seconds()) {
    screen.on_change([this] {
        if (show_asked_ || presence() == Presence::unseen) return;
        show_asked_ = true;
        browser::ask_to_present();
    });
}

std::int64_t WebMachine::now() const {
    return static_cast<std::int64_t>((browser::now_ms() - start_ms_) * 1e6);
}

std::int64_t WebMachine::calendar_seconds() const {
    const double game_seconds = static_cast<double>(game_now()) / 1e9;
    return static_cast<std::int64_t>(std::floor(calendar_start_ + game_seconds));
}

void WebMachine::yield_if_due() {
    if (now() - last_yield_ < yield_interval) return;
    browser::yield();
    last_yield_ = now();
}

void WebMachine::poll() {
    deliver_keyboard_interrupt();
    if (spinning_idle()) {
        // A screen that waits for a key: give the page the thread until one comes.
        browser::wait_for_key(idle_wait_ms);
        last_yield_ = now();
        look_at_sound(false);
        deliver_keyboard_interrupt();
        return;
    }
    yield_if_due();
}

void WebMachine::wait_until(std::int64_t deadline) {
    for (std::int64_t left; (left = pace_.clock_time(deadline) - now()) > 0;) {
        if (left >= shortest_sleep) {
            browser::sleep_ms(static_cast<double>(left) / 1e6);
            last_yield_ = now();
        } else {
            yield_if_due();
        }
    }
}

void WebMachine::delay(std::int64_t nanoseconds) {
    if (nanoseconds > 0 && presence() == Presence::unseen) {
        // Passed over: the page keeps its thread now and then all the same.
        note_activity();
        yield_if_due();
        deliver_keyboard_interrupts_after(nanoseconds);
        return;
    }
    if (nanoseconds > 0) {
        note_activity();
        look_at_sound(false);
        wait_until(clock_.begin_delay(nanoseconds, game_now()));
    }
    if (nanoseconds >= shortest_sleep) {
        // The delay's last millisecond was waited out on the clock, when the page could take no
        // key: it takes them now, so that a key pressed then reaches the game at the delay's end,
        // as a PC's keyboard interrupt would have, not a frame later.
        browser::yield();
        last_yield_ = now();
    } else {
        yield_if_due();
    }
    // The frame ends once the page has given it its last keys (a busy page takes most of them
    // here, its timer late): the record puts them in the frame whose delay they end.
    if (nanoseconds >= frame_length && browser::recording()) browser::note_frame_end();
    deliver_keyboard_interrupts_after(nanoseconds);
}

void WebMachine::send_key_bytes(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return;
    for (const std::uint8_t byte : bytes)
        keyboard.receive(byte);
    if (browser::recording()) browser::note_key_bytes(bytes.data(), static_cast<int>(bytes.size()));
    key_bytes_received_ += bytes.size();
    browser::note_key_counts(static_cast<double>(key_bytes_received_),
                             static_cast<double>(key_bytes_taken_));
}

void WebMachine::on_key_delivered(std::uint8_t /*byte*/) {
    ++key_bytes_taken_;
    browser::note_key_counts(static_cast<double>(key_bytes_received_),
                             static_cast<double>(key_bytes_taken_));
}

bool WebMachine::key(KeyUsage key, bool down, bool repeat, bool alt_held) {
    const KeyboardInput::Result result = keys_.key(key, down, repeat, alt_held);
    send_key_bytes(result.bytes);
    return result.toggle_fullscreen;
}

void WebMachine::release_keys() {
    send_key_bytes(keys_.release_all());
}

void WebMachine::start_sound() {
    if (sound_on_) return;
    sound_on_ = true;
    // A tone that sounds already goes on from here.
    if (presence() == Presence::seen_and_heard) send_tone(speaker.frequency());
}

void WebMachine::look_at_sound(bool at_once) {
    if (!sound_on_) return;
    const std::int64_t t = now();
    if (!at_once && t - last_sound_look_ < sound_look_interval) return;
    last_sound_look_ = t;
    const bool running = browser::sound_running();
    // The device started, rested or woke again: the game's time maps afresh onto its clock, and
    // while it does not run, again at every look until a tone is sent (it goes on from where it
    // stopped when it wakes, however long it rested).
    if (running != device_running_ || (!running && !sent_since_mapped_)) {
        device_running_ = running;
        sent_since_mapped_ = false;
        timeline_.restart();
    }
    // A device that does not run sets no pace.
    if (running || !timeline_.started())
        timeline_.follow(browser::sound_playing() + browser::sound_lead(), t);
    if (running && silent_since_ >= 0 && t - silent_since_ >= SpeakerOutput::rest_after_silence)
        browser::rest_sound();
}

void WebMachine::send_tone(double frequency) {
    // The timeline, once mapped, holds between looks: only the pace moves.
    look_at_sound(!timeline_.started());
    if (!device_running_) browser::wake_sound();
    browser::speaker_change(timeline_.position_of(clock_.stamp(game_now())), frequency);
    sent_since_mapped_ = true;
    silent_since_ = frequency == 0 ? now() : -1;
}

void WebMachine::on_tone(int hz, double frequency) {
    if (sound_on_ && presence() == Presence::seen_and_heard) send_tone(frequency);
    if (browser::recording()) browser::note_tone(hz);
}

void WebMachine::on_presence(Presence before) {
    if (before == Presence::unseen) {
        clock_.start_again(game_now());
        show_asked_ = true;
        browser::ask_to_present();
    }
    const bool heard = presence() == Presence::seen_and_heard;
    if (sound_on_ && heard != (before == Presence::seen_and_heard))
        send_tone(heard ? speaker.frequency() : 0);
}

void WebMachine::on_console(std::string_view text) {
    // Console text in text mode also reaches the browser's console (the closing line at EXIT).
    // Not while a seek passes over the run: only what is shown.
    if (screen.mode() != ScreenMode::text || presence() == Presence::unseen) return;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void WebMachine::on_file_write(std::string_view name, std::span<const std::uint8_t> bytes,
                               bool written) {
    // The file has been renamed into place: now it can be stored, by itself.
    if (written) browser::store_file(name, bytes);
}

}  // namespace platform
