#pragma once
// A wave's state on a fresh machine, for the play routine's steps.

#include <memory>
#include <string>
#include <vector>

#include "display/sprites.h"
#include "input/keyboard.h"
#include "play/play_rules.h"
#include "state/game_codes.h"
#include "test_machine.h"

class PlayTest : public InScratchDirectory {
  protected:
    PlayTest() : frame(64000, 0), machine(in_directory(dir.path(), data_directory)) {
        fresh_wave();
    }

    // A wave with every slot free, no alien alive, the ship at 100, speed 400, no music.
    void fresh_wave() {
        game.buf = frame.data();
        game.ammusx.fill(codes::free_slot);
        game.ammusx_al.fill(codes::free_slot);
        for (Explosion& e : game.posahdus)
            e.timer = 10;
        game.alientype.fill(codes::destroyed);
        game.monta = 10;
        game.x = 100;
        game.nopee = 400;
        game.alienwave = 48;
        game.mika_musa = 1;
    }

    // A live alien of a kind at a place, not moving.
    void place_alien(int j, std::int32_t x, std::int32_t y, std::int32_t kind = 2) {
        const auto a = static_cast<std::size_t>(j);
        game.alienx[a] = x;
        game.alieny[a] = y;
        game.alientype[a] = kind;
        game.aliensuunta[a] = 0;
    }

    std::uint8_t pixel(int x, int y) const { return frame[static_cast<std::size_t>(y * 320 + x)]; }

    // A machine of the test's own whose keyboard plays a key script, stopped at `until` virtual
    // seconds so that a wait for a key that never comes ends; its program works in the test's
    // directory. It starts the program afresh: the wave is fresh again.
    TestMachine& keyed(const std::string& keys, double until = 60) {
        platform::VirtualSetup setup = setup_with_keys(keys, until);
        setup.machine.current_directory = dir.path();
        keyed_machine = std::make_unique<TestMachine>(setup);
        fresh_wave();
        return *keyed_machine;
    }
    // Runs a piece of play on the keyed machine, the keyboard handler installed first; as
    // TestMachine::run, nothing when the machine stopped it.
    std::optional<int> run_keyed(const std::function<void()>& program) {
        return keyed_machine->run([&] {
            setkeyhandler();
            program();
        });
    }

    std::vector<std::uint8_t> frame;
    TestMachine machine;
    std::unique_ptr<TestMachine> keyed_machine;
};

// The trace's events of one kind.
inline std::vector<platform::TraceEvent> events(const TestMachine& t,
                                                platform::TraceEvent::Kind kind) {
    return events_of(t.trace_events, kind);
}

// Every text printed on the console, one a printf, as printed.
inline std::vector<std::string> console_texts(const TestMachine& t) {
    std::vector<std::string> texts;
    for (const platform::TraceEvent& event : events(t, platform::TraceEvent::Kind::console))
        texts.push_back(event.text);
    return texts;
}

// The frequencies passed to the speaker, in order.
inline std::vector<int> tones(const TestMachine& t) {
    std::vector<int> hz;
    for (const platform::TraceEvent& event : events(t, platform::TraceEvent::Kind::tone))
        hz.push_back(event.hz);
    return hz;
}
