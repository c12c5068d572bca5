#pragma once
// A stand-in for the page that the web machine runs in, for testing the machine natively: a
// clock that moves only when the machine gives the page its thread (its sleeps overrun as
// a busy page's timers do), a sound device whose clock runs with it, and a record of what the
// machine asked of the page. Between the machine's turns, the page does what the test scheduled
// for that time (a key, the sound started). One page at a time: `StandInBrowser::page()`.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct StandInBrowser {
    // Starts a fresh page at the time 0, every count zero, and makes it the one the machine sees.
    StandInBrowser();
    ~StandInBrowser();
    StandInBrowser(const StandInBrowser&) = delete;
    StandInBrowser& operator=(const StandInBrowser&) = delete;
    static StandInBrowser& page();

    // Runs `action` on the page's first turn at or after `ms`.
    void at(double ms, std::function<void()> action);
    // The page's turn: the clock moves on by `ms`, and what is due is done.
    void take_turn(double ms);

    double now_ms = 0;
    double calendar_start = 1'000'000'000;
    double sleep_overrun_ms = 0;  // how much longer each sleep lasts than asked
    double yield_ms = 0.05;       // how long a yield gives the page
    double look_ms = 0.0001;      // how long the machine works between two looks at the clock
    double longest_hold_ms = 0;   // the longest the machine kept the thread
    bool recording = false;

    // The sound device: started by the page; its clock runs at `device_rate` samples a
    // millisecond from `sound_started_ms` while it runs.
    bool sound_running = false;
    double sound_samples = 0;  // where its clock stood when it last rested or started
    double sound_since_ms = 0;
    double device_rate = 48;
    double sound_lead = 288;
    double sound_playing() const;

    struct Change {
        double at;  // the device's sample
        double frequency;
        double when_ms;
    };
    std::vector<Change> speaker_changes;
    std::vector<double> rests, wakes;  // when (ms)
    std::vector<double> frame_ends;    // when (ms)
    std::vector<int> tones;
    std::vector<std::uint8_t> key_bytes;
    double key_bytes_received = 0, key_bytes_taken = 0;
    int sleeps = 0, yields = 0, key_waits = 0, presents_asked = 0;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> stored;  // name, bytes
    std::vector<int> ended;

  private:
    struct Scheduled {
        double ms;
        std::function<void()> action;
    };
    std::vector<Scheduled> scheduled_;
    double turn_ended_ms_ = 0;
};
