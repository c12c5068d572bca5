#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sstream>

#include "play_test.h"
#include "shell/korvanex.h"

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

// The whole program in `directory`, with the game's data files, a key script and a stop time.
struct Scenario {
    Scenario(const std::filesystem::path& directory, const std::string& keys, double until)
        : t([&] {
              platform::VirtualSetup setup = setup_with_keys(keys, until);
              setup.machine.current_directory = directory;
              return setup;
          }()) {
        t.run(korvanex_main);
    }

    // The index of the first trace line from `from` on that holds `text`, or the line count.
    std::size_t find(const std::string& text, std::size_t from = 0) const {
        const auto lines = t.trace_lines();
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return i;
        return lines.size();
    }

    TestMachine t;
};

// A player who holds SPACE and sweeps the ship from side to side.
std::string sweeping_player(const GameStart& start, double seconds) {
    std::string keys = start.keys + start.after(0.01, "down SPACE");
    bool right = true;
    for (double t = 0; t < seconds; t += 1.6, right = !right) {
        keys += start.after(t, right ? "down RIGHT" : "down LEFT");
        keys += start.after(t + 1.6, right ? "up RIGHT" : "up LEFT");
    }
    return keys;
}

TEST(PlayScenario, AClearedWavePausesAndLeadsIntoTheNextOnTheSameScreen) {
    ScratchDirectory dir;
    const GameStart start = game_start();
    Scenario s(dir.path(), sweeping_player(start, 120), start.playing + 120);
    // Wave 49 comes only once all ten explosions of wave 48 have ended.
    EXPECT_GT(game.alienwave, 48) << "the first wave was never cleared";
    const std::size_t pause = s.find(R"("text":"\nAliens ahead...\n")");
    const auto lines = s.t.trace_lines();
    ASSERT_LT(pause, lines.size());
    const std::size_t next_wave = s.find(R"("name":"waves.rkk")", pause);
    EXPECT_LT(next_wave, lines.size()) << "the next wave was set up";
    EXPECT_EQ(s.find(R"("ev":"mode")", pause), lines.size()) << "no change of screen";
    int beeps = 0;
    for (std::size_t i = pause; i < next_wave; ++i)
        beeps += lines[i].find(R"("hz":1000)") != std::string::npos;
    EXPECT_EQ(beeps, 30) << "sound effects are on without a settings file";
}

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

// A player for the final wave, which no key script wins: a script cannot see the shots. At each
// frame's delay it looks at the alien shots in flight and holds the arrow that keeps the ship
// clear of them the longest, as a player watching the screen would.
class DodgingMachine : public platform::VirtualMachine {
  public:
    using VirtualMachine::VirtualMachine;

    void delay(std::int64_t nanoseconds) override {
        const bool dodging =
            screen.mode() == platform::ScreenMode::play && game.alienwave == 99 && game.monta > 0;
        const int move = dodging ? safest_move() : 0;
        hold(right, move > 0);
        hold(left, move < 0);
        VirtualMachine::delay(nanoseconds);
    }

  private:
    static constexpr std::uint8_t left = 0x4B, right = 0x4D;
    static constexpr int columns = 46, horizon = 60;  // the ship's columns 10, 16, .. 280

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

    // -1, 0 or 1: the first step of the path that stays clear of the known shots longest.
    static int safest_move() {
        // hit[t][c]: a shot now in flight would hit the ship at column c, t frames on.
        std::array<std::array<bool, columns>, horizon + 1> hit{};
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
        const int now = (game.x - 10) / 6;
        int best_move = 0, best_frames = -1;
        for (const int first : {0, 1, -1}) {
            std::array<bool, columns> reach{};
            reach[moved(now, first)] = !hit[1][moved(now, first)];
            int frames = 0;
            for (int t = 2;
                 t <= horizon && std::find(reach.begin(), reach.end(), true) != reach.end();
                 ++t, ++frames) {
                std::array<bool, columns> next{};
                for (int c = 0; c < columns; ++c)
                    if (reach[c])
                        for (const int step : {-1, 0, 1})
                            next[moved(c, step)] = next[moved(c, step)] || !hit[t][moved(c, step)];
                reach = next;
            }
            if (frames > best_frames) {
                best_frames = frames;
                best_move = first;
            }
        }
        return best_move;
    }

    bool left_held_ = false, right_held_ = false;
};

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
    setup.machine.current_directory = dir.path();
    std::ostringstream trace;
    setup.trace = &trace;
    game = GameState{};
    DodgingMachine machine(setup);
    machine.run(korvanex_main);
    EXPECT_EQ(read_file(dir.path() / "korvanex.snd"), (Bytes{6, 4, 1, 25}));
    EXPECT_EQ(game.pelilapaisty, 24);
    const std::string lines = trace.str();
    EXPECT_EQ(lines.find("GAME OVER"), std::string::npos) << "the ship was lost";
    const std::size_t won = lines.find(R"("name":"korvanex.snd","op":"write")");
    ASSERT_NE(won, std::string::npos);
    EXPECT_NE(lines.find(R"("mode":"menu")", won), std::string::npos)
        << "the victory's pages on the menu screen";
}

}  // namespace
