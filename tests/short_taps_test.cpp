#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game_run.h"
#include "screen_checks.h"
#include "state/game_state.h"

// Short taps as the keyboard sends them: each byte reaches the key table at the first poll point
// after it was sent, and every byte that came during a delay at that delay's end. A press and its
// release inside one delay are never seen; a screen that spins on the key table sees every tap;
// no key outlives the screen it was pressed on.

namespace {

// The speed file holds 400: the speed is 400 units of 100 us, so `nopee` lasts 40 ms.
const Bytes speed_400(400, '-');
// ENTER on the speed screen, ENTER on the logo: the intro starts at 2.0 s, the menu at 10.44 s.
const std::string start = "0.5 tap ENTER\n2.0 tap ENTER\n";
constexpr int game_row = 40, sounds_row = 60, difficulty_row = 100, help_row = 120, exit_row = 140;
// The cursor from GAME to HELP, one row a tap.
const std::string down_to_help = "11.0 tap DOWN\n11.5 tap DOWN\n12.0 tap DOWN\n12.5 tap DOWN\n";
// GAME chosen: play starts at 11.12 s, and from 11.28 s a frame's delay ends every 40.009 ms.
const std::string into_play = "11.0 tap SPACE\n";

// The tones of the launch sparks (50..99 Hz) from `from` on.
int spark_tones(const GameRun& run, double from) {
    int sparks = 0;
    for (const std::string& line : events_of(run.lines, "tone")) {
        const int hz = std::stoi(line.substr(line.find(R"("hz":)") + 5));
        if (time_of(line) >= from && hz >= 50 && hz < 100) ++sparks;
    }
    return sparks;
}

// "" when frames' delays end within 1 ms after 12.120 s and 12.160 s (where a tone is set to
// 0), so that the taps at 12.130 s fall into one delay; else why not.
std::string one_delay_from_12_12(const GameRun& run) {
    for (const double at : {12.120, 12.160}) {
        const double tone = run.when(R"("ev":"tone")", at);
        if (tone < 0 || tone - at >= 0.001)
            return "no frame ends just after " + std::to_string(at) + " s";
    }
    return "";
}

// "" when the game shows the menu at the end with the cursor at `row`, and no game was started.
std::string waits_on_the_menu_at(const GameRun& run, int row) {
    if (run.when(R"("mode":"menu")", 10.0) < 0) return "the menu never appeared";
    if (text_mismatch(run.shot(0), 20, game_row, "GAME", 2, 0) != "") return "no menu at the end";
    if (run.when(R"("mode":"play")") >= 0) return "a game started";
    if (game.x != row) return "the cursor is at row " + std::to_string(game.x);
    return "";
}

struct Case {
    const char* what;  // what the player did
    std::string keys;
    double until;
    std::function<std::string(const GameRun&)> check;  // "" when it went as it must
};

const Case cases[] = {
    {"SPACE tapped during the intro, UP and DOWN just before the menu: the intro reads no "
     "keys, and the menu sees none of them",
     start + "5.0 tap SPACE\n9.0 tap UP\n9.0 tap DOWN\n", 12.0,
     [](const GameRun& run) { return waits_on_the_menu_at(run, game_row); }},

    {"ENTER tapped during the logo's wait before PRESS ENTER...: the logo waits for another",
     "0.5 tap ENTER\n0.9 tap ENTER\n", 3.0,
     [](const GameRun& run) -> std::string {
         if (run.when("alus.dat", 0.6) >= 0) return "the intro started";
         return text_mismatch(run.shot(0), 100, 180, "PRESS ENTER...", 1, 7);
     }},

    {"DOWN tapped, then tapped again during the menu's wait after the move: one row",
     start + "11.0 tap DOWN\n11.05 down DOWN\n11.08 up DOWN\n", 12.0,
     [](const GameRun& run) { return waits_on_the_menu_at(run, sounds_row); }},

    {"UP and DOWN pressed together on HELP, UP first, let go 0.1 s later: one row up",
     start + down_to_help + "13.0 down UP\n13.0 down DOWN\n13.1 up UP\n13.1 up DOWN\n", 13.6,
     [](const GameRun& run) { return waits_on_the_menu_at(run, difficulty_row); }},

    {"DOWN and UP pressed together on HELP, DOWN first, let go 0.1 s later: one row down",
     start + down_to_help + "13.0 down DOWN\n13.0 down UP\n13.1 up DOWN\n13.1 up UP\n", 13.6,
     [](const GameRun& run) { return waits_on_the_menu_at(run, exit_row); }},

    {"SPACE tapped during the wait after the last help page's ENTER: HELP is not chosen again",
     start + down_to_help +
         "13.0 tap SPACE\n14.0 tap ENTER\n14.5 tap ENTER\n15.0 tap ENTER\n15.5 tap ENTER\n"
         "16.0 tap ENTER\n16.5 tap ENTER\n17.0 tap ENTER\n17.5 tap ENTER\n"
         "18.0 tap ENTER\n18.05 down SPACE\n18.15 up SPACE\n",
     19.5,
     [](const GameRun& run) -> std::string {
         if (run.count("alus.dat", 13.0) != 1) return "the help pages did not run once";
         return waits_on_the_menu_at(run, help_row);
     }},

    {"ESC held over a frame's end, then SPACE tapped during the pause's wait: the pause stays",
     start + into_play + "12.0 down ESC\n12.1 up ESC\n12.2 down SPACE\n12.3 up SPACE\n", 13.5,
     [](const GameRun& run) -> std::string {
         const double paused = run.when("GAME PAUSED");
         if (paused < 12.0 || paused > 12.1) return "ESC did not pause the game";
         if (run.when(R"("ev":"tone")", paused + 0.01) >= 0) return "play went on";
         return "";
     }},

    {"CTRL tapped during the game over's wait: the game over keeps waiting",
     start + into_play + "22.3 down CTRL\n22.4 up CTRL\n", 23.5,
     [](const GameRun& run) -> std::string {
         const double over = run.when("GAME OVER");
         if (over < 22.1 || over > 22.2) return "the game was not over at 22.16 s";
         if (run.when("waves.rkk", over) >= 0) return "the wave was played again";
         if (run.when(R"("ev":"mode")", over) >= 0) return "the game over was left";
         return "";
     }},

    {"SPACE down 10 ms into a frame's delay and up 10 ms later: no missile",
     start + into_play + "12.130 down SPACE\n12.140 up SPACE\n", 12.5,
     [](const GameRun& run) -> std::string {
         if (std::string e = one_delay_from_12_12(run); !e.empty()) return e;
         if (game.ammuslaskuri != 0) return "a missile was launched";
         if (spark_tones(run, 12.0) != 0) return "a launch spark sounded";
         return "";
     }},

    {"SPACE down 10 ms into a frame's delay and held over its end: one missile",
     start + into_play + "12.130 down SPACE\n12.170 up SPACE\n", 12.5,
     [](const GameRun& run) -> std::string {
         if (std::string e = one_delay_from_12_12(run); !e.empty()) return e;
         if (game.ammuslaskuri != 1)
             return std::to_string(game.ammuslaskuri) + " missiles were launched";
         if (spark_tones(run, 12.0) == 0) return "no launch spark sounded";
         return "";
     }},
};

TEST(ShortTaps, ReachTheGameOnlyWhereItLooksAndNeverOutliveTheirScreen) {
    for (const Case& c : cases) {
        ScratchDirectory dir;
        write_file(dir.path() / "speed.spa", speed_400);
        const GameRun run(dir, c.keys, c.until, {c.until - 0.1});
        EXPECT_EQ(c.check(run), "") << c.what;
    }
}

}  // namespace
