/*
 * Checks where screenshots go and what is written there: the choice of a folder from the
 * environment and the user-dirs file, the naming of the PNG files and their appearing only when
 * whole, and F12 in a running game. The tests use real files in scratch folders and set
 * environment variables for each case. The expected pixels come from screenshot_of, so the file
 * tests compare what was saved with what was meant to be saved and do not judge the scaling
 * itself. One test kills a child process and times the kill with inotify; the last plays from a
 * second thread.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "app/real_game.h"
#include "child_process.h"
#include "environment_setting.h"
#include "input/keyboard.h"
#include "platform/sdl/pictures_folder.h"
#include "platform/sdl/screenshot.h"
#include "png_reading.h"
#include "test_machine.h"
#include "window_events.h"

namespace {

// An opaque picture in which every seventh pixel differs from the plain ground. As 320 is not a
// multiple of 7, the pattern moves from row to row: it starts at column 0 in row 0 and at column 2
// in row 1 (index 322). A picture saved with its rows shifted or swapped would therefore not
// compare equal.
platform::ColourPicture a_screen() {
    platform::ColourPicture screen{320, 200, std::vector<std::uint32_t>(320 * 200, 0xFF102030)};
    for (std::size_t i = 0; i < screen.pixels.size(); i += 7)
        screen.pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 40503u);
    return screen;
}

TEST(PicturesFolder, TheUserDirsLineIsReadAsTheShellWouldWithoutOne) {
    struct Case {
        const char* text;
        const char* expected;  // nothing: null
    };
    // The last assignment decides even when it cannot be used: One followed by Two gives /h/Two,
    // but One followed by $OTHER/Two gives nothing and does not fall back on One. Inside double
    // quotes a backslash disappears before a quote, a backslash or a dollar sign, while \x keeps
    // its backslash.
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/h/Pictures"},
        {"# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
         "/h/Bilder"},
        {"XDG_PICTURES_DIR=\"/srv/pictures\"", "/srv/pictures"},  // no line end
        {"  XDG_PICTURES_DIR=\"$HOME/My Pictures\"  # spaces\r\n", "/h/My Pictures"},
        {"XDG_PICTURES_DIR=$HOME/Pictures\n", "/h/Pictures"},
        {"XDG_PICTURES_DIR=$HOME/My\\ Pictures\n", "/h/My Pictures"},
        {"XDG_PICTURES_DIR=\"$HOME/a\\\"b\\\\c\\$d\\x\"\n", "/h/a\"b\\c$d\\x"},
        {"XDG_PICTURES_DIR=\"$HOME\"/\"Pictures\"\n", "/h/Pictures"},
        {"XDG_PICTURES_DIR=\"$HOME/One\"\nXDG_PICTURES_DIR=\"$HOME/Two\"\n", "/h/Two"},
        {"XDG_PICTURES_DIR=/a#b~c\n", "/a#b~c"},
        {"XDG_PICTURES_DIR=\"$HOME/it's (mine)\"\n", "/h/it's (mine)"},
        // What only a shell could give, or no folder at all.
        {"XDG_PICTURES_DIR=\"$HOME/One\"\nXDG_PICTURES_DIR=\"$OTHER/Two\"\n", nullptr},
        {"XDG_PICTURES_DIR=\"$(rm -rf ~)\"\n", nullptr},
        {"XDG_PICTURES_DIR=\"`id`\"\n", nullptr},
        {"XDG_PICTURES_DIR=~/Pictures\n", nullptr},
        {"XDG_PICTURES_DIR=/a;reboot\n", nullptr},
        {"XDG_PICTURES_DIR='/single/quotes'\n", nullptr},
        {"XDG_PICTURES_DIR=\"$HOMEWARD/x\"\n", nullptr},
        {"XDG_PICTURES_DIR=\"Pictures\"\n", nullptr},  // relative
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", nullptr},    // the home folder: turned off
        {"XDG_PICTURES_DIR=\"$HOME\"\n", nullptr},
        {"XDG_PICTURES_DIR=\"$HOME/unterminated\n", nullptr},
        {"XDG_PICTURES_DIR=/a b\n", nullptr},  // a command
        {"XDG_PICTURES_DIRS=\"/x\"\n#XDG_PICTURES_DIR=\"/y\"\nXDG_PICTURES_DIR \"/z\"\n", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        // The home folder is an argument, so these cases do not depend on the HOME of whoever runs
        // the test.
        const auto got = platform::pictures_dir_in_user_dirs(c.text, "/h");
        if (c.expected)
            EXPECT_EQ(got, std::filesystem::path(c.expected)) << c.text;
        else
            EXPECT_FALSE(got) << c.text << " gave " << got->string();
    }
    // Without a home folder, "$HOME" names nothing.
    EXPECT_FALSE(platform::pictures_dir_in_user_dirs("XDG_PICTURES_DIR=\"$HOME/P\"\n", ""));
    // An absolute path needs no home folder and is still found without one.
    EXPECT_EQ(platform::pictures_dir_in_user_dirs("XDG_PICTURES_DIR=\"/p\"\n", ""),
              std::filesystem::path("/p"));
}

TEST(PicturesFolder, TheDesktopsFolderComesFirstThenTheUserDirsThenPictures) {
    ScratchDirectory scratch;
    const auto home = scratch.path() / "home";
    const auto config = scratch.path() / "config";
    const auto chosen = scratch.path() / "chosen";
    for (const auto& folder :
         {home / ".config", config, chosen, home / "Listed", home / "Pictures"})
        std::filesystem::create_directories(folder);
    // The two files name different folders, so the result tells which one was read. This one leads
    // to Listed, which exists; the one under .config names a folder that does not exist, so
    // reading it ends at Pictures.
    std::ofstream(config / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Listed\"\n";
    std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"/nowhere\"\n";
    struct Case {
        const char* what;
        // An empty optional stands for a variable that is not set, which is a different case from
        // one set to an empty string. In the expected value it means that no pictures folder is
        // found.
        std::optional<std::string> pictures, config_home, home;
        std::optional<std::filesystem::path> expected;
    };
    const Case cases[] = {
        {"XDG_PICTURES_DIR", chosen.string(), config.string(), home.string(), chosen},
        {"the user-dirs line", std::nullopt, config.string(), home.string(), home / "Listed"},
        {"a XDG_PICTURES_DIR that is no folder", (scratch.path() / "none").string(),
         config.string(), home.string(), home / "Listed"},
        {"a relative XDG_PICTURES_DIR", "chosen", config.string(), home.string(), home / "Listed"},
        {"a listed folder that does not exist", std::nullopt, std::nullopt, home.string(),
         home / "Pictures"},
        {"a relative XDG_CONFIG_HOME", std::nullopt, "config", home.string(), home / "Pictures"},
        {"no HOME", std::nullopt, config.string(), std::nullopt, std::nullopt},
        {"an empty HOME", std::nullopt, std::nullopt, "", std::nullopt},
        {"a relative HOME", std::nullopt, std::nullopt, "home", std::nullopt},
    };
    for (const Case& c : cases) {
        // The settings are named objects so that they live until the end of the loop's body; a
        // temporary would be destroyed before the calls below.
        const EnvironmentSetting pictures("XDG_PICTURES_DIR",
                                          c.pictures ? c.pictures->c_str() : nullptr);
        const EnvironmentSetting config_home("XDG_CONFIG_HOME",
                                             c.config_home ? c.config_home->c_str() : nullptr);
        const EnvironmentSetting home_setting("HOME", c.home ? c.home->c_str() : nullptr);
        EXPECT_EQ(platform::pictures_folder(), c.expected) << c.what;
        // The folder passed in is used only when there is no pictures folder, so both functions
        // can be checked against the same expected value.
        EXPECT_EQ(platform::screenshot_directory("/game"),
                  c.expected.value_or(std::filesystem::path("/game")))
            << c.what;
    }
    // A pipe in the place of the file cannot stall the game.
    std::filesystem::remove(config / "user-dirs.dirs");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a plain
    // open would hang the test. The pipe must count as a file that lists nothing, which leaves
    // Pictures in the home folder.
    ASSERT_EQ(::mkfifo((config / "user-dirs.dirs").c_str(), 0600), 0);
    const EnvironmentSetting no_pictures("XDG_PICTURES_DIR", nullptr);
    const EnvironmentSetting config_home("XDG_CONFIG_HOME", config.c_str());
    const EnvironmentSetting home_setting("HOME", home.c_str());
    EXPECT_EQ(platform::pictures_folder(), home / "Pictures");
}

TEST(Screenshots, TakeAFreeNameAndNeverFollowOrReplaceWhatIsThere) {
    ScratchDirectory dir;
    const auto screen = a_screen();
    const auto expected_pixels = platform::screenshot_of(screen).pixels;
    std::tm moment{};
    // tm_mon counts from 0, so 11 gives the 12 in the names. The -1 lets mktime work out summer
    // time itself, and since it takes local time, the names expected below hold in whatever time
    // zone the test runs.
    moment.tm_year = 126, moment.tm_mon = 11, moment.tm_mday = 18, moment.tm_hour = 20;
    moment.tm_min = 5, moment.tm_sec = 9, moment.tm_isdst = -1;
    const std::time_t when = std::mktime(&moment);
    // A link planted at the next name, to a file of someone's, and one to nothing.
    write_file(dir.path() / "precious", {1, 2, 3});
    std::filesystem::create_symlink(dir.path() / "precious",
                                    dir.path() / "korvanex-20261218-200509-2.png");
    // A check that follows links would take this name for a free one, and a write through the link
    // would then create the file "gone".
    std::filesystem::create_symlink(dir.path() / "gone",
                                    dir.path() / "korvanex-20261218-200509-3.png");
    // What a kill left, and another copy's screenshot being written.
    write_file(dir.path() / ".korvanex-screenshot.png.AbC123", {});
    write_file(dir.path() / ".korvanex-screenshot.png.live01", {});
    // The lock marks this temporary as still in use. It belongs to this open descriptor, so it
    // also stands against another open of the same file within this process, and it must be held
    // until both screenshots are saved.
    const int live = ::open((dir.path() / ".korvanex-screenshot.png.live01").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    const auto first = platform::save_screenshot(screen, dir.path(), when);
    // The same second again, so the plain name is taken; 2 and 3 are taken by the links, which
    // leaves 4.
    const auto second = platform::save_screenshot(screen, dir.path(), when);
    ::close(live);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->filename(), "korvanex-20261218-200509.png");
    EXPECT_EQ(second->filename(), "korvanex-20261218-200509-4.png") << "past the links";
    EXPECT_EQ(read_file(dir.path() / "precious"), (Bytes{1, 2, 3}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "gone"));
    for (const auto& shot : {*first, *second}) {
        const ReadPng png = read_png(shot);
        ASSERT_TRUE(png.ok) << shot;
        // The 320 x 200 screen becomes 960 x 720: three times as wide but 3.6 times as high, which
        // gives the 4:3 shape.
        EXPECT_EQ(png.width, 960);
        EXPECT_EQ(png.height, 720);
        EXPECT_EQ(argb_pixels(png), expected_pixels) << shot;
    }
    // The unlocked temporary is gone and the locked one remains. The order is that of the bytes:
    // '-' comes before '.', so the numbered names stand ahead of the plain one.
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{
                  ".korvanex-screenshot.png.live01", "korvanex-20261218-200509-2.png",
                  "korvanex-20261218-200509-3.png", "korvanex-20261218-200509-4.png",
                  "korvanex-20261218-200509.png", "precious"}));
    // Cleared first, so that an ENOENT left by an earlier call cannot pass for this one. The
    // missing folder is an error and is not created.
    errno = 0;
    EXPECT_FALSE(platform::save_screenshot(screen, dir.path() / "missing", when));
    EXPECT_EQ(errno, ENOENT);
}

// Waits until a file is made in the folder watched; false after `seconds`.
bool file_made(int watch, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The events are read in place through a pointer to inotify_event, hence the alignment. The
    // size leaves room for many events; a read into a buffer too small for the next event would
    // fail.
    alignas(inotify_event) char events[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{watch, POLLIN, 0};
        // The wait is cut into tenths of a second so that the deadline is looked at even when
        // nothing happens. An interrupted poll goes round again as well.
        if (::poll(&ready, 1, 100) != 1) continue;
        const ssize_t got = ::read(watch, events, sizeof events);
        // A failed read gives -1, so the loop is skipped and the wait goes on.
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            // An event about an entry in the folder carries the entry's name; one without a name
            // does not tell of a new file.
            if (event->len > 0) return true;
            // Events vary in length: the name, with its padding, follows the fixed part and is
            // counted in len.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return false;
}

TEST(Screenshots, AKillAtAnyMomentLeavesNoScreenshotThatIsNotWhole) {
    ScratchDirectory dir;
    const auto screen = a_screen();
    const auto expected_pixels = platform::screenshot_of(screen).pixels;
    // A fixed seed gives the same series of delays in every run of the test, though where each
    // kill lands still depends on the machine.
    std::mt19937 random(2026);
    int temporaries_left = 0;
    for (int kill = 0; kill < 25; ++kill) {
        // The watch is set up before the child starts; otherwise the first file could be made
        // unseen.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
        const pid_t child = start_child([&] {
            // Each screenshot is a second later than the one before, so each has a plain name of
            // its own. The loop ends only if a screenshot fails, and the child then returns 1
            // instead of being killed.
            for (int i = 0;; ++i)
                if (!platform::save_screenshot(screen, dir.path(), 1'800'000'000 + i)) return 1;
        });
        // The kill comes while a screenshot is being written, or just after.
        const bool writing = file_made(watch, 20);
        ::close(watch);
        // Up to 1999 microseconds after the file was made, so that the kills fall at different
        // points of the writing.
        if (writing) std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
        ::kill(child, SIGKILL);
        // The child must be gone before the folder is listed, or it might still change it. Waiting
        // comes ahead of the check on `writing` so that a failure there leaves no child running.
        ASSERT_EQ(wait_for_child(child), -1) << "the screenshots ended by themselves";
        ASSERT_TRUE(writing) << "no screenshot was begun";
        for (const std::string& name : names_in(dir.path())) {
            if (name.front() == '.') {  // a temporary, cleared by the next screenshot
                ++temporaries_left;
                continue;
            }
            const ReadPng png = read_png(dir.path() / name);
            ASSERT_TRUE(png.ok) << name << " after kill " << kill;
            ASSERT_EQ(argb_pixels(png), expected_pixels) << name << " after kill " << kill;
            // Every child starts again from the same second, so the finished files are removed and
            // each round judges only its own. The temporaries stay, to be cleared by a later
            // screenshot.
            std::filesystem::remove(dir.path() / name);
        }
    }
    // Kills in the middle of a write, or this showed nothing; what they left is cleared by the
    // next screenshot.
    EXPECT_GT(temporaries_left, 0);
    ASSERT_TRUE(platform::save_screenshot(screen, dir.path(), 1'800'000'000));
    // The finished files were removed above, so one name means that this screenshot is there and
    // no temporary is.
    EXPECT_EQ(names_in(dir.path()).size(), 1u);
}

// The screenshots in a folder; waits for the first for up to `seconds`.
std::vector<std::string> screenshots_in(const std::filesystem::path& folder, int seconds) {
    std::vector<std::string> shots;
    poll_until(
        [&] {
            shots.clear();
            // With an error code, a folder that cannot be opened gives an empty listing instead of
            // an exception, so a folder that does not exist yet is simply tried again. Temporaries
            // begin with a dot and do not match the prefix, so a picture still being written is
            // not returned.
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folder, error))
                if (entry.path().filename().string().starts_with("korvanex-"))
                    shots.push_back(entry.path().filename().string());
            return !shots.empty();
        },
        std::chrono::seconds(seconds));
    return shots;
}

TEST(RealGameScreenshots, F12SavesIntoThePicturesFolderOrElseTheGamesOwn) {
    // SDL's dummy drivers need neither a display nor a sound device.
    const EnvironmentSetting video("SDL_VIDEODRIVER", "dummy");
    const EnvironmentSetting audio("SDL_AUDIODRIVER", "dummy");
    ScratchDirectory scratch;
    const auto game_folder = scratch.path() / "game";
    const auto home = scratch.path() / "home";
    std::filesystem::create_directories(game_folder);
    std::filesystem::create_directories(home / ".config");
    struct Case {
        const char* what;
        bool pictures_in_home;
        std::filesystem::path expected;
    };
    // The order matters: the first case needs a home without Pictures, and the second creates that
    // folder.
    const Case cases[] = {
        {"no pictures folder", false, game_folder},
        {"~/Pictures", true, home / "Pictures"},
    };
    for (const Case& c : cases) {
        if (c.pictures_in_home) std::filesystem::create_directories(home / "Pictures");
        const EnvironmentSetting no_pictures("XDG_PICTURES_DIR", nullptr);
        const EnvironmentSetting config("XDG_CONFIG_HOME", nullptr);
        const EnvironmentSetting home_setting("HOME", home.c_str());
        RealGameOptions options;
        options.data_directory = data_directory;
        options.current_directory = game_folder;
        // The program never returns by itself, so the run lasts until the quit event that the
        // player thread sends.
        options.program = [] {
            setkeyhandler();
            while (!key_down(1)) {  // ESC, which never comes
            }
        };
        std::thread player;
        std::vector<std::string> shots;
        options.started = [&](std::uint32_t window) {
            // The window's number is captured by value because the parameter is gone once this
            // callback returns, while the thread runs on. The captured references outlive the
            // thread, which is joined below.
            player = std::thread([&, window] {
                push_key(SDL_SCANCODE_F12, true, window);
                push_key(SDL_SCANCODE_F12, false, window);
                // The quit must wait for the file, or the game could end before the screenshot is
                // taken. It is sent even when no file came within 20 seconds, so a failure shows
                // as a wrong count and not as a hang.
                shots = screenshots_in(c.expected, 20);
                push_quit();
            });
        };
        EXPECT_EQ(run_real_game(options), 0) << c.what;
        // Joined before `shots` is read, since the other thread fills it; destroying a thread that
        // was not joined would also end the program.
        player.join();
        ASSERT_EQ(shots.size(), 1u) << c.what;
        const ReadPng png = read_png(c.expected / shots[0]);
        EXPECT_TRUE(png.ok) << c.what;
        EXPECT_EQ(png.width, 960) << c.what;
        std::filesystem::remove(c.expected / shots[0]);
    }
}

}  // namespace
