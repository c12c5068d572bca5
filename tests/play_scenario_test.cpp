#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>

#include "play_test.h"
#include "shell/outer_loop.h"
#include "state/game_codes.h"

namespace {

// How a game is started from the program's first moment, through every screen before play:
// ENTER held through the speed screen and the logo screen; SPACE held through the intro (about
// 8 s at the speed 400), which chooses GAME as soon as the main menu shows (at about 9.3 s);
// SPACE is let go once the first wave is being played, or for the practice course before the
// ENTER of its welcome screen, so that no missile of the first frames sets off a hint. This is
// the one place that knows those screens: change it when they change.
struct GameStart {
    std::string keys;
    double playing;  // a time by which the first wave is being played

    // A key event at `seconds` after `playing`.
    std::string after(double seconds, const char* event) const {
        char line[64];
        std::snprintf(line, sizeof line, "%.6f %s\n", playing + seconds, event);
        return line;
    }
};

GameStart game_start(bool practice = false) {
    GameStart start{"0 down ENTER\n1 up ENTER\n1 down SPACE\n", 11};
    start.keys +=
        practice ? "9.9 up SPACE\n10 down ENTER\n10.05 up ENTER\n" : start.after(0, "up SPACE");
    return start;
}

// The index of the first of the lines from `from` on that holds `text`, or the line count.
std::size_t find_line(const std::vector<std::string>& lines, const std::string& text,
                      std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return i;
    return lines.size();
}

// The whole program in `directory`, with the game's data files, a key script and a stop time.
struct Scenario {
    Scenario(const std::filesystem::path& directory, const std::string& keys, double until)
        : t([&] {
              platform::VirtualSetup setup = setup_with_keys(keys, until);
              setup.machine.current_directory = directory;
              return setup;
          }()) {
        t.run(game_main);
    }

    // The index of the first trace line from `from` on that holds `text`, or the line count.
    std::size_t find(const std::string& text, std::size_t from = 0) const {
        return find_line(t.trace_lines(), text, from);
    }

    TestMachine t;
};

TEST(PlayScenario, AGameSavedInThePracticeCourseIsLoadedInALaterRun) {
    ScratchDirectory dir;
    const GameStart practice = game_start(true);
    write_file(dir.path() / "korvanex.snd", {6, 5, 1, 1});  // the practice course
    {
        Scenario s(dir.path(),
                   practice.keys + practice.after(1, "tap F2") + practice.after(2, "tap ENTER") +
                       practice.after(3, "tap Y"),
                   practice.playing + 5);
        EXPECT_EQ(game.alienwave, 105);
        EXPECT_LT(s.find(R"("text":"\n\nGAME SAVED\n")"), s.t.trace_lines().size());
    }
    EXPECT_EQ(read_file(dir.path() / "korvanex.sav"), Bytes{105});

    write_file(dir.path() / "korvanex.snd", {6, 4, 1, 1});  // Novice pilot
    const GameStart start = game_start();
    Scenario s(dir.path(), start.keys + start.after(1, "tap F3"), start.playing + 3);
    EXPECT_EQ(game.alienwave, 105) << "the saved practice wave";
    EXPECT_EQ(game.hardnes, 3) << "loading changes no setting";
    EXPECT_EQ(game.gamestate, 1);
    const std::size_t loaded = s.find(R"("name":"korvanex.sav","op":"read")");
    EXPECT_LT(s.find(R"("name":"waves.rkk")", loaded), s.t.trace_lines().size());
    EXPECT_EQ(s.find(R"("ev":"mode")", loaded), s.t.trace_lines().size()) << "play stays up";
}

TEST(PlayScenario, TheLoadKeyWithoutASavedGamePlaysTheWaveAgain) {
    for (const std::optional<Bytes>& saved : {std::optional<Bytes>{}, std::optional{Bytes{150}}}) {
        ScratchDirectory dir;
        if (saved) write_file(dir.path() / "korvanex.sav", *saved);
        const GameStart start = game_start();
        Scenario s(dir.path(),
                   start.keys + start.after(1, "down RIGHT") + start.after(1.5, "up RIGHT") +
                       start.after(2, "tap F3"),
                   start.playing + 2.5);
        EXPECT_EQ(game.alienwave, 48) << (saved ? "a byte that is no wave" : "no file");
        EXPECT_EQ(game.gamestate, 1);
        EXPECT_EQ(game.x, 100) << "the wave was set up again";
        const std::size_t load = s.find(R"("name":"korvanex.sav","op":"read")");
        EXPECT_LT(s.find(R"("name":"waves.rkk")", load), s.t.trace_lines().size());
    }
}

// A player who watches the screen, as no key script can. At each frame's delay of a wave it
// looks at the alien shots in flight and holds the arrows: in the final wave, which cannot be
// fought, the one that keeps the ship clear of the shots the longest; in the other waves the
// one that brings the ship under where the nearest alien will be when a missile gets there,
// unless that way is less safe. It fires nothing itself: SPACE comes from the key script.
class WatchingMachine : public platform::VirtualMachine {
  public:
    struct Player {
        bool aims = false;  // in the waves before the final one; else it holds no arrow there
        // The program is stopped at the first frame of a wave after this one.
        std::int32_t stops_after_wave = codes::final_wave;
    };

    WatchingMachine(platform::VirtualSetup virtual_setup, Player player)
        : VirtualMachine(std::move(virtual_setup)), player_(player) {}

    void delay(std::int64_t nanoseconds) override {
        const bool playing = screen.mode() == platform::ScreenMode::play && game.monta > 0;
        if (playing && game.alienwave > player_.stops_after_wave) throw platform::ProgramStopped{};
        int move = 0;
        if (playing && game.alienwave == codes::final_wave) {
            move = safest_move(shots_ahead());
        } else if (playing && player_.aims) {
            const Hits hit = shots_ahead();
            const int aim = aiming_move(), safest = safest_move(hit);
            move = frames_clear(hit, aim) >= frames_clear(hit, safest) ? aim : safest;
        }
        hold(right, move > 0);
        hold(left, move < 0);
        VirtualMachine::delay(nanoseconds);
    }

  private:
    static constexpr std::uint8_t left = 0x4B, right = 0x4D;
    static constexpr int columns = 46, horizon = 60;  // the ship's columns 10, 16, .. 280
    static constexpr std::int32_t left_turn = 14, right_turn = 285;  // where aliens turn back

    void hold(std::uint8_t key, bool down) {
        bool& held = key == left ? left_held_ : right_held_;
        if (held == down) return;
        held = down;
        keyboard.receive(0xE0);  // the grey arrows
        keyboard.receive(down ? key : static_cast<std::uint8_t>(key | 0x80));
    }

    static int moved(int column, int move) {
        if (move > 0 && column < columns - 1) return column + 1;
        if (move < 0 && column > 0) return column - 1;
        return column;
    }

    // hit[t][c]: a shot now in flight would hit the ship at column c, t frames on.
    using Hits = std::array<std::array<bool, columns>, horizon + 1>;

    static Hits shots_ahead() {
        Hits hit{};
        for (std::size_t i = 0; i < game.ammusx_al.size(); ++i) {
            const std::int32_t sx = game.ammusx_al[i];
            if (sx == 400 || sx == 300) continue;
            for (int t = 1; t <= horizon; ++t) {
                const std::int32_t sy = game.ammusy_al[i] + 3 * t;
                if (sy > 185) break;
                if (sy <= 160) continue;
                for (int c = 0; c < columns; ++c)
                    if (10 + 6 * c > sx - 30 && 10 + 6 * c < sx) hit[t][c] = true;
            }
        }
        return hit;
    }

    // How many frames the ship can stay clear of the shots in flight after a first move.
    static int frames_clear(const Hits& hit, int first) {
        const int now = (game.x - 10) / 6;
        std::array<bool, columns> reach{};
        reach[moved(now, first)] = !hit[1][moved(now, first)];
        int frames = 0;
        for (int t = 2; t <= horizon && std::find(reach.begin(), reach.end(), true) != reach.end();
             ++t, ++frames) {
            std::array<bool, columns> next{};
            for (int c = 0; c < columns; ++c)
                if (reach[c])
                    for (const int step : {-1, 0, 1})
                        next[moved(c, step)] = next[moved(c, step)] || !hit[t][moved(c, step)];
            reach = next;
        }
        return frames;
    }

    // -1, 0 or 1: the first step of the path that stays clear of the known shots longest.
    static int safest_move(const Hits& hit) {
        int best_move = 0, best_frames = -1;
        for (const int first : {0, 1, -1})
            if (const int frames = frames_clear(hit, first); frames > best_frames) {
                best_frames = frames;
                best_move = first;
            }
        return best_move;
    }

    // -1, 0 or 1: towards the column from which a missile meets the lowest alive alien. A
    // missile leaves 15 to the right of the ship and climbs 3 a frame; an alien goes 3 and a
    // random part of its kind a frame, turning back at the sides.
    static int aiming_move() {
        int target = -1;
        for (int j = 0; j < play::aliens; ++j)
            if (game.alientype[static_cast<std::size_t>(j)] != codes::destroyed &&
                (target < 0 || game.alieny[static_cast<std::size_t>(j)] >
                                   game.alieny[static_cast<std::size_t>(target)]))
                target = j;
        if (target < 0) return 0;
        const auto j = static_cast<std::size_t>(target);
        const std::int32_t frames = (play::ship_row - game.alieny[j]) / 3;
        const std::int32_t pace = 3 + (game.alientype[j] - 1) / 2;
        std::int32_t x = game.alienx[j];
        std::int32_t direction = game.aliensuunta[j] == codes::moving_left ? -1 : 1;
        for (std::int32_t t = 0; t < frames; ++t) {
            if (x <= left_turn && direction < 0) direction = 1;
            if (x > right_turn && direction > 0) direction = -1;
            x += direction * pace;
        }
        // The missile meets the alien when the alien's x is within 20 to its left.
        const std::int32_t wanted = x + 10 - 15;
        if (game.x < wanted - 3) return 1;
        if (game.x > wanted + 3) return -1;
        return 0;
    }

    Player player_;
    bool left_held_ = false, right_held_ = false;
};

// The whole program in `directory` with a watching player; its trace.
std::string watched_run(platform::VirtualSetup setup, const std::filesystem::path& directory,
                        WatchingMachine::Player player) {
    setup.machine.current_directory = directory;
    std::ostringstream trace;
    setup.trace = &trace;
    game = GameState{};
    WatchingMachine machine(std::move(setup), player);
    machine.run(game_main);
    return trace.str();
}

TEST(PlayScenario, AClearedWavePausesAndLeadsIntoTheNextOnTheSameScreen) {
    // SPACE held, the ship aimed: the first wave is cleared whatever the random numbers (seeded
    // from the calendar time at the start). The run stops once the next wave is being played.
    for (const std::int64_t clock :
         {1'000'000'000LL, 1'234'567'890LL, 1'600'000'003LL, 1'987'654'321LL, 2'000'000'017LL}) {
        ScratchDirectory dir;
        const GameStart start = game_start();
        platform::VirtualSetup setup =
            setup_with_keys(start.keys + start.after(0.01, "down SPACE"), start.playing + 120);
        setup.clock_start = clock;
        const std::vector<std::string> lines =
            lines_of(watched_run(setup, dir.path(), {.aims = true, .stops_after_wave = 48}));
        const auto find = [&](const std::string& text, std::size_t from = 0) {
            return find_line(lines, text, from);
        };
        // Wave 49 comes only once all ten explosions of wave 48 have ended.
        EXPECT_GT(game.alienwave, 48) << "clock " << clock << ": the first wave was never cleared";
        const std::size_t pause = find(R"("text":"\nAliens ahead...\n")");
        ASSERT_LT(pause, lines.size()) << "clock " << clock;
        const std::size_t next_wave = find(R"("name":"waves.rkk")", pause);
        EXPECT_LT(next_wave, lines.size()) << "clock " << clock << ": the next wave was set up";
        EXPECT_EQ(find(R"("ev":"mode")", pause), lines.size())
            << "clock " << clock << ": no change of screen";
        int beeps = 0;
        for (std::size_t i = pause; i < next_wave; ++i)
            beeps += lines[i].find(R"("hz":1000)") != std::string::npos;
        EXPECT_EQ(beeps, 30) << "clock " << clock
                             << ": sound effects are on without a settings file";
    }
}

TEST(PlayScenario, TheFinalWaveLoadedFromASavedGameIsWonAndTheBonusKept) {
    ScratchDirectory dir;
    write_file(dir.path() / "korvanex.snd", {6, 4, 1, 1});
    write_file(dir.path() / "korvanex.sav", {99});
    const GameStart start = game_start();
    // F3 held over one or two frames' key tests; 701 frames of the final wave, and its closing
    // pages wait for ENTER from about 33 s.
    platform::VirtualSetup setup =
        setup_with_keys(start.keys + start.after(0.5, "down F3") + start.after(0.55, "up F3") +
                            start.after(40, "tap ENTER") + start.after(42, "tap ENTER"),
                        start.playing + 44);
    const std::string lines = watched_run(setup, dir.path(), {});
    EXPECT_EQ(read_file(dir.path() / "korvanex.snd"), (Bytes{6, 4, 1, 25}));
    EXPECT_EQ(game.pelilapaisty, 24);
    EXPECT_EQ(lines.find("GAME OVER"), std::string::npos) << "the ship was lost";
    const std::size_t won = lines.find(R"("name":"korvanex.snd","op":"write")");
    ASSERT_NE(won, std::string::npos);
    EXPECT_NE(lines.find(R"("mode":"menu")", won), std::string::npos)
        << "the victory's pages on the menu screen";
}

}  // namespace
