#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "display/screens.h"
#include "display/sprites.h"
#include "input/keyboard.h"
#include "menu/main_menu.h"
#include "platform/graphics.h"
#include "screen_checks.h"
#include "sound/music.h"
#include "state/settings_files.h"
#include "test_machine.h"

namespace {

constexpr double move_wait = 0.12;  // 3 x nopee at the speed 400

struct Settings {
    std::int32_t aani = 1;
    std::int8_t hardnes = 3;
    std::int8_t mika_musa = 2;
    std::int8_t pelilapaisty = 0;
};

// A key script that steps the cursor down from GAME `downs` times, then taps SPACE once; each
// key is let go before the menu looks again.
std::string select_row(int downs, double start = 0.05) {
    std::string keys;
    double t = start;
    for (int i = 0; i < downs; ++i, t += 0.3)
        keys += std::to_string(t) + " tap DOWN\n";
    return keys + std::to_string(t) + " tap SPACE\n";
}

std::string name_of(const std::string& line) {
    const std::size_t at = line.find("\"name\":\"");
    return at == std::string::npos ? "" : line.substr(at + 8, line.find('"', at + 8) - at - 8);
}

// The menu as the outer loop calls it: on the cleared menu screen, with the cursor's picture
// loaded, at the speed 400.
class Menu : public InScratchDirectory {
  protected:
    TestMachine& run(const std::string& keys, double until,
                     const std::function<void()>& body = mainmenu) {
        platform::VirtualSetup s = in_directory(dir.path(), data_directory);
        s.keys = platform::parse_key_script(keys);
        s.until = seconds(until);
        machine = std::make_unique<TestMachine>(s);
        status = machine->run([&] {
            setkeyhandler();
            enter_menu_screen();
            sprite_read("alien.dat", 2);
            game.nopee = 400;
            game.aani = settings.aani;
            game.hardnes = settings.hardnes;
            game.mika_musa = settings.mika_musa;
            game.pelilapaisty = settings.pelilapaisty;
            body();
        });
        return *machine;
    }

    std::vector<std::string> settings_writes() const {
        std::vector<std::string> writes;
        for (const std::string& line : events_of(machine->trace_lines(), "file"))
            if (name_of(line) == "korvanex.snd" && line.find("\"write\"") != std::string::npos)
                writes.push_back(line);
        return writes;
    }

    platform::Picture screen() const { return machine->machine.screen.picture(); }

    std::string cursor_mismatch(int row) const {
        return picture_mismatch(screen(), 10, row, game.sprite2, 10, 10, 1, 0);
    }

    Settings settings;
    std::unique_ptr<TestMachine> machine;
    std::optional<int> status;
};

TEST_F(Menu, TheLinesShowTheSettingsFileAndAValueOutOfRangeShowsNone) {
    struct Case {
        Bytes file;
        const char* sounds;
        const char* music;       // nullptr: no line
        const char* difficulty;  // nullptr: no line
    };
    const Case cases[] = {
        {{6, 4, 1, 1}, "SOUNDS ON", "MUSIC: NO MUSIC", "DIFFICULTY: Novice pilot"},
        {{5, 1, 2, 1}, "SOUNDS OFF", "MUSIC: BATTLE", "DIFFICULTY: Star master"},
        {{6, 2, 3, 25}, "SOUNDS ON", "MUSIC: SPACE DANCE", "DIFFICULTY: Real spacewarrior"},
        {{6, 3, 4, 1}, "SOUNDS ON", "MUSIC: CURSED", "DIFFICULTY: Skilled pilot"},
        {{6, 5, 5, 1}, "SOUNDS ON", "MUSIC: COMPUTER", "DIFFICULTY: PRACTISE"},
        // Only a damaged file gives these: a sound flag other than 1 is off, and a tune or a
        // difficulty that no line stands for shows nothing.
        {{7, 6, 6, 1}, "SOUNDS OFF", nullptr, nullptr},
        {{4, 0, 0, 1}, "SOUNDS OFF", nullptr, nullptr},
        {{6, 255, 200, 1}, "SOUNDS ON", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "settings " << int(c.file[0]) << " " << int(c.file[1])
                                        << " " << int(c.file[2]));
        write("korvanex.snd", c.file);
        run("", 0.01, [] {
            read_settings();
            mainmenu();
        });
        const platform::Picture p = screen();
        EXPECT_EQ(text_mismatch(p, 20, 60, c.sounds, 2, 0), "");
        if (c.music)
            EXPECT_EQ(text_mismatch(p, 20, 80, c.music, 2, 0), "");
        else
            EXPECT_EQ(box_mismatch(p, 0, 80, 319, 93, 0), "");
        if (c.difficulty)
            EXPECT_EQ(text_mismatch(p, 20, 100, c.difficulty, 2, 0), "");
        else
            EXPECT_EQ(box_mismatch(p, 0, 100, 319, 113, 0), "");
    }
}

TEST_F(Menu, TheScreenShowsEveryTextInItsPlaceAndTheCursorStartsOnGameAtEachCall) {
    // The first call returns on GAME; the second, started with the cursor elsewhere and the
    // screen not black, starts on GAME again.
    run(select_row(0), 0.5, [] {
        mainmenu();
        EXPECT_EQ(game.x, 1);
        game.x = 120;
        platform::GrFilledBox(0, 0, 319, 199, 4);
        mainmenu();
    });
    EXPECT_EQ(game.x, 40);
    const platform::Picture p = screen();
    // The second hint is drawn over the first one's bottom row: the "y" of "keys" loses the
    // end of its tail.
    EXPECT_EQ(text_mismatch(p, 20, 170, "Use arrow keys to move in menu.", 9, 0, 13), "");
    EXPECT_NE(text_mismatch(p, 20, 170, "Use arrow keys to move in menu.", 9, 0), "");
    EXPECT_EQ(text_mismatch(p, 20, 183, "Use space to select an option.", 9, 0), "");
    EXPECT_EQ(text_mismatch(p, 20, 10, menu_title, 2, 0), "");
    EXPECT_EQ(text_mismatch(p, 20, 40, "GAME", 2, 0), "");
    EXPECT_EQ(text_mismatch(p, 20, 120, "HELP", 2, 0), "");
    EXPECT_EQ(text_mismatch(p, 20, 140, "EXIT", 2, 0), "");
    EXPECT_EQ(cursor_mismatch(40), "");
    // Nothing else: the space left of the cursor, the gaps between the lines, the cursor of
    // no other row.
    EXPECT_EQ(box_mismatch(p, 0, 0, 9, 199, 0), "");
    EXPECT_EQ(box_mismatch(p, 10, 50, 19, 169, 0), "");
    EXPECT_EQ(box_mismatch(p, 0, 24, 319, 39, 0), "");
}

TEST_F(Menu, EachSelectionStepsItsSettingAndWritesTheFileAtOnce) {
    struct Case {
        const char* what;
        int downs;
        Settings before;
        Bytes written;  // aani + 5, hardnes + 1, mika_musa, pelilapaisty + 1
    };
    const Case cases[] = {
        {"sounds off", 1, {1, 3, 2, 0}, {5, 4, 2, 1}},
        {"sounds on", 1, {0, 3, 2, 0}, {6, 4, 2, 1}},
        {"a damaged sound flag turns on", 1, {4, 3, 2, 0}, {6, 4, 2, 1}},
        {"NO MUSIC to BATTLE", 2, {1, 3, 1, 0}, {6, 4, 2, 1}},
        {"CURSED to COMPUTER", 2, {1, 3, 4, 0}, {6, 4, 5, 1}},
        {"COMPUTER to NO MUSIC", 2, {1, 3, 5, 0}, {6, 4, 1, 1}},
        {"an unknown tune stays", 2, {1, 3, 9, 0}, {6, 4, 9, 1}},
        {"Novice pilot to Skilled pilot", 3, {1, 3, 2, 0}, {6, 3, 2, 1}},
        {"Star master to PRACTISE", 3, {1, 0, 2, 0}, {6, 5, 2, 1}},
        {"PRACTISE to Novice pilot", 3, {1, 4, 2, 0}, {6, 4, 2, 1}},
        {"an unknown difficulty stays", 3, {1, -3, 2, 0}, {6, 254, 2, 1}},
        {"the bonus is written back", 1, {1, 3, 2, 24}, {5, 4, 2, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings = c.before;
        run(select_row(c.downs), 0.05 + 0.3 * c.downs + 1);
        const auto writes = settings_writes();
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(bytes_of(writes[0]), c.written);
        EXPECT_NEAR(time_of(writes[0]), 0.05 + 0.3 * c.downs + move_wait, 0.001);
        EXPECT_EQ(read("korvanex.snd"), c.written);
        // The menu is drawn anew with the new value, the cursor still on the line.
        EXPECT_EQ(game.x, 40 + 20 * c.downs);
        EXPECT_EQ(cursor_mismatch(40 + 20 * c.downs), "");
    }
}

TEST_F(Menu, ASettingsFileThatCannotBeWrittenIsSaidAndTheChangeHoldsForTheRun) {
    std::filesystem::create_directory(dir.path() / "korvanex.snd");  // nothing can replace it
    testing::internal::CaptureStderr();
    run(select_row(3), 2);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said,
              "korvanex: could not write korvanex.snd; the settings hold for this run only\n");
    EXPECT_EQ(game.hardnes, 2);
    EXPECT_EQ(text_mismatch(screen(), 20, 100, "DIFFICULTY: Skilled pilot", 2, 0), "");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "korvanex.snd"));
}

TEST_F(Menu, AHeldSpaceOnTheMusicLineWritesEachStepThenLoadsItsTune) {
    settings.mika_musa = 1;
    // SPACE held on the music line: five steps, round to NO MUSIC and on to BATTLE.
    run("0.05 tap DOWN\n0.35 tap DOWN\n0.65 down SPACE\n1.31 up SPACE\n", 2);
    const char* tunes[] = {"muspop.dat",   "musarabi.dat", "muscurse.dat",
                           "musgrazy.dat", nullptr,        "muspop.dat"};
    std::vector<std::string> files;
    for (const std::string& line : events_of(machine->trace_lines(), "file"))
        if (name_of(line) != "alien.dat") files.push_back(line);
    std::size_t at = 0;
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        ASSERT_LT(at, files.size());
        EXPECT_EQ(name_of(files[at]), "korvanex.snd");
        EXPECT_EQ(bytes_of(files[at]),
                  (Bytes{6, 4, static_cast<std::uint8_t>(1 + (step + 1) % 5), 1}));
        ++at;
        if (!tunes[step]) continue;
        ASSERT_LT(at, files.size());
        EXPECT_EQ(name_of(files[at]), tunes[step]);
        EXPECT_NE(files[at].find("\"read\""), std::string::npos);
        ++at;
    }
}

TEST_F(Menu, NoMusicAndAnUnknownTuneLoadNothingAndStillResetThePosition) {
    for (const std::int8_t before : {std::int8_t{5}, std::int8_t{0}, std::int8_t{-7}}) {
        SCOPED_TRACE(testing::Message() << "mika_musa " << int(before));
        settings.mika_musa = before;
        run(select_row(2), 2, [] {
            game.laske_musa = 321;
            game.musa[7] = 55;
            mainmenu();
        });
        EXPECT_EQ(settings_writes().size(), 1u);
        EXPECT_EQ(game.laske_musa, 0);
        EXPECT_EQ(game.musa[7], 55) << "the music table was changed";
        for (const std::string& line : events_of(machine->trace_lines(), "file"))
            EXPECT_TRUE(name_of(line) == "korvanex.snd" || name_of(line) == "alien.dat") << line;
    }
}

TEST_F(Menu, AHeldSpaceRepeatsTheSelectionEveryThreeFramesAndARedraw) {
    // SPACE held on the sound line for a second: a toggle, and a rewrite, every 3 x nopee.
    run("0.05 tap DOWN\n0.4 down SPACE\n1.4 up SPACE\n", 3);
    const auto writes = settings_writes();
    ASSERT_EQ(writes.size(), 9u) << "SPACE was down from 0.4 s to 1.4 s";
    for (std::size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(bytes_of(writes[i])[0], i % 2 == 0 ? 5 : 6) << "write " << i;
        const double expected = 0.4 + move_wait * static_cast<double>(i + 1);
        // The redraw between two selections costs only microseconds of polling.
        EXPECT_NEAR(time_of(writes[i]), expected, 0.0001 * static_cast<double>(i + 1))
            << "write " << i;
    }
    EXPECT_EQ(game.aani, 0);
}

TEST_F(Menu, UpOnGameAndDownOnExitDoNothing) {
    // UP held on GAME: the menu goes on waiting with nothing changed.
    run("0.05 down UP\n", 1);
    EXPECT_EQ(game.x, 40);
    EXPECT_EQ(cursor_mismatch(40), "");
    EXPECT_EQ(status, std::nullopt);
    EXPECT_TRUE(settings_writes().empty());

    // DOWN held until well past EXIT: the cursor stops there and the menu still waits.
    run("0.05 down DOWN\n2 up DOWN\n", 3);
    EXPECT_EQ(game.x, 140);
    EXPECT_EQ(cursor_mismatch(140), "");
    EXPECT_EQ(status, std::nullopt) << "the menu ended";
    EXPECT_EQ(events_of(machine->trace_lines(), "mode").size(), 1u) << "the mode changed";
}

TEST_F(Menu, UpAndDownTogetherMoveDownOnGameAndUpElsewhere) {
    // DOWN held takes the cursor to EXIT by 0.53 s; from 1 s UP is held with it: the cursor
    // climbs a row every 3 x nopee to GAME, where only DOWN can act, and from there it goes
    // down and up again by turns.
    const std::string keys = "0.05 down DOWN\n1 down UP\n";
    const std::pair<double, int> rows_at[] = {{0.9, 140}, {1.05, 120}, {1.3, 80},
                                              {1.55, 40}, {1.65, 60},  {1.75, 40}};
    for (const auto& [until, row] : rows_at) {
        run(keys, until);
        EXPECT_EQ(game.x, row) << "at " << until << " s";
    }
}

TEST_F(Menu, GameReturnsWithXOneOnABlackScreenAndTheSpeakerSilent) {
    bool returned = false;
    run(select_row(0), 1, [&] {
        platform::sound(880);
        mainmenu();
        returned = true;
    });
    EXPECT_TRUE(returned);
    EXPECT_EQ(game.x, 1);
    EXPECT_EQ(box_mismatch(screen(), 0, 0, 319, 199, 0), "");
    EXPECT_EQ(machine->machine.speaker.frequency(), 0);
    EXPECT_TRUE(settings_writes().empty());
}

TEST_F(Menu, HelpComesBackToTheMenuWithTheCursorOnHelp) {
    // ENTER held from the selection on runs through the nine pages at once.
    run(select_row(4) + "1.3 down ENTER\n", 4);
    EXPECT_EQ(game.x, 120);
    EXPECT_EQ(cursor_mismatch(120), "");
    EXPECT_EQ(text_mismatch(screen(), 20, 120, "HELP", 2, 0), "");
    EXPECT_EQ(text_mismatch(screen(), 20, 40, "GAME", 2, 0), "");
}

TEST_F(Menu, ExitShowsTheClosingLineInTextModeAndEndsWithStatusOneAfterAKey) {
    // SPACE on EXIT is let go at 1.65 s: its release is no key for the system. The key comes
    // at 5 s.
    run(select_row(5) + "5 tap N\n", 10);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(game.installed, 0) << "the system's keyboard handler is not back";
    const auto lines = machine->trace_lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines[lines.size() - 3].find(R"("ev":"mode","mode":"text")"), std::string::npos)
        << lines[lines.size() - 3];
    const std::string& banner = lines[lines.size() - 2];
    EXPECT_NE(banner.find(R"("ev":"console","text":")" + std::string(closing_banner) + R"(\n"})"),
              std::string::npos)
        << banner;
    EXPECT_NEAR(time_of(banner), 1.55 + move_wait, 0.001);
    EXPECT_EQ(lines.back(), R"({"t":5.000000,"ev":"exit","status":1})");
    const platform::Picture p = screen();
    EXPECT_EQ(p.mode, platform::ScreenMode::text);
    EXPECT_EQ(std::string(p.text.begin(), p.text.begin() + std::strlen(closing_banner)),
              closing_banner);
    EXPECT_TRUE(settings_writes().empty());
}

TEST(Banners, TheTitleFitsTheMenuScreenAndTheClosingLineTheTextScreen) {
    EXPECT_LE(20 + 8 * std::strlen(menu_title), 320u);
    EXPECT_LT(std::strlen(closing_banner), 80u);
    EXPECT_NE(std::string(menu_title).find("KORVANEX"), std::string::npos);
    EXPECT_NE(std::string(closing_banner).find("KORVANEX"), std::string::npos);
}

}  // namespace
