/*
 * Implements the platform::browser functions on a simulated page with a virtual clock, so that a
 * test can script events and read back what the machine asked for. Each function finds the page
 * through StandInBrowser::page(). Sleeping, yielding and waiting for a key go through take_turn,
 * which moves the clock and runs the actions scheduled with at; the other calls mostly record
 * their arguments or return the page's settings.
 */
#include "stand_in_browser.h"

#include <algorithm>
#include <stdexcept>

#include "platform/web/browser.h"

namespace {
// Set by the constructor and null again after the destructor, so a page must exist before any
// browser function is called.
StandInBrowser* current = nullptr;
}  // namespace

StandInBrowser::StandInBrowser() {
    current = this;
}

StandInBrowser::~StandInBrowser() {
    current = nullptr;
}

StandInBrowser& StandInBrowser::page() {
    if (!current) throw std::logic_error("the web machine runs without a page");
    return *current;
}

void StandInBrowser::at(double ms, std::function<void()> action) {
    scheduled_.push_back({ms, std::move(action)});
}

void StandInBrowser::take_turn(double ms) {
    // Measured before the clock moves: only time added by looks at the clock since the last turn
    // counts as holding the page.
    longest_hold_ms = std::max(longest_hold_ms, now_ms - turn_ended_ms_);
    now_ms += ms;
    // What is due runs in the order it was scheduled; what it schedules waits for a later turn.
    std::vector<Scheduled> due;
    // The due actions are moved out before any runs, because an action may call at, and growing
    // scheduled_ would invalidate iterators into it.
    const auto not_due =
        std::stable_partition(scheduled_.begin(), scheduled_.end(),
                              [this](const Scheduled& s) { return s.ms <= now_ms; });
    due.assign(std::make_move_iterator(scheduled_.begin()), std::make_move_iterator(not_due));
    scheduled_.erase(scheduled_.begin(), not_due);
    for (Scheduled& s : due)
        s.action();
    turn_ended_ms_ = now_ms;
}

double StandInBrowser::sound_playing() const {
    // device_rate counts samples per millisecond: with 100 samples banked, a rate of 48 and 10 ms
    // since waking, the result is 580.
    return sound_running ? sound_samples + (now_ms - sound_since_ms) * device_rate : sound_samples;
}

namespace platform::browser {

double now_ms() {
    StandInBrowser& page = StandInBrowser::page();
    // Each look costs look_ms, but runs no scheduled action; that takes a turn.
    page.now_ms += page.look_ms;
    return page.now_ms;
}

double calendar_start_seconds() {
    return StandInBrowser::page().calendar_start;
}

void sleep_ms(double milliseconds) {
    StandInBrowser& page = StandInBrowser::page();
    ++page.sleeps;
    page.take_turn(milliseconds + page.sleep_overrun_ms);
}

void yield() {
    StandInBrowser& page = StandInBrowser::page();
    ++page.yields;
    page.take_turn(page.yield_ms);
}

void wait_for_key(double milliseconds) {
    StandInBrowser& page = StandInBrowser::page();
    ++page.key_waits;
    // The whole wait passes even if an action delivers a key during it.
    page.take_turn(milliseconds);
}

bool recording() {
    return StandInBrowser::page().recording;
}

void note_tone(int hz) {
    StandInBrowser::page().tones.push_back(hz);
}

void note_key_bytes(const std::uint8_t* bytes, int count) {
    StandInBrowser& page = StandInBrowser::page();
    page.key_bytes.insert(page.key_bytes.end(), bytes, bytes + count);
}

void note_key_counts(double received, double taken) {
    StandInBrowser& page = StandInBrowser::page();
    page.key_bytes_received = received;
    page.key_bytes_taken = taken;
}

void note_frame_end() {
    StandInBrowser& page = StandInBrowser::page();
    page.frame_ends.push_back(page.now_ms);
}

void ask_to_present() {
    ++StandInBrowser::page().presents_asked;
}

double sound_playing() {
    return StandInBrowser::page().sound_playing();
}

bool sound_running() {
    return StandInBrowser::page().sound_running;
}

double sound_lead() {
    return StandInBrowser::page().sound_lead;
}

void speaker_change(double at, double frequency) {
    StandInBrowser& page = StandInBrowser::page();
    page.speaker_changes.push_back({at, frequency, page.now_ms});
}

void rest_sound() {
    StandInBrowser& page = StandInBrowser::page();
    // The position must be banked while the sound still counts as running, or the samples since
    // the last wake would be lost.
    page.sound_samples = page.sound_playing();
    page.sound_running = false;
    page.rests.push_back(page.now_ms);
}

void wake_sound() {
    StandInBrowser& page = StandInBrowser::page();
    // Waking a running sound must not move its start, which would drop the samples played so far;
    // the call is still recorded.
    if (!page.sound_running) {
        page.sound_since_ms = page.now_ms;
        page.sound_running = true;
    }
    page.wakes.push_back(page.now_ms);
}

void store_file(std::string_view name, std::span<const std::uint8_t> bytes) {
    StandInBrowser::page().stored.emplace_back(
        std::string(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void program_ended(int status) {
    StandInBrowser::page().ended.push_back(status);
}

}  // namespace platform::browser
