#include "app/real_game.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/host/auto_pause.h"
#include "platform/host/keyboard_input.h"
#include "platform/host/speaker_output.h"
#include "platform/sdl/colour_picture.h"
#include "platform/sdl/display.h"
#include "platform/sdl/gamepad_input.h"
#include "platform/sdl/key_usage.h"
#include "platform/sdl/library_noise.h"
#include "platform/sdl/real_machine.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/sound_device.h"
#include "platform/sdl/viewer_input.h"
#include "platform/sdl/window_wait.h"
#include "shell/outer_loop.h"
#include "state/game_state.h"

namespace {

// The hardware's thread sleeps until an event comes, the screen changes, or this long; while
// the window is hidden, when it only lets the sound device rest after a silence, longer.
constexpr int longest_wait_ms = 250;
constexpr int longest_hidden_wait_ms = 1000;
// The margin's time and keys are brought up to date this often.
constexpr int margin_look_ms = 50;

// Declared in run_real_game before the display, the pads and the sound, so that SDL_Quit runs
// after they are gone. SDL allows SDL_Quit after a failed SDL_Init.
struct SdlSession {
    bool ok;
    SdlSession() : ok(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {}
    ~SdlSession() { SDL_Quit(); }
};

// SDL falls back to drivers that show nothing when there is no display: a game nobody can see
// would run for ever. They count only when the user asked for one.
std::optional<std::string> missing_display() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && *asked) return std::nullopt;
    if (name != "offscreen" && name != "dummy") return std::nullopt;
    return "no X11 or Wayland display to open a window on (DISPLAY and WAYLAND_DISPLAY are not "
           "set, or name no running display)";
}

// The pads plugged in, each with its own keys.
struct Gamepads {
    std::map<SDL_JoystickID, std::pair<SDL_GameController*, platform::GamepadInput>> pads;
    ~Gamepads() {
        for (auto& [id, pad] : pads)
            SDL_GameControllerClose(pad.first);
    }
};

void take_screenshot(const platform::RealMachine& machine, const RealGameOptions& options) {
    const auto colours = platform::colour_picture(machine.screen.picture());
    const std::filesystem::path directory = platform::screenshot_directory(
        options.screenshot_folder.empty() ? options.current_directory : options.screenshot_folder);
    const auto saved = platform::save_screenshot(colours, directory, std::time(nullptr));
    if (saved)
        std::cout << "korvanex: screenshot saved to " << saved->string() << std::endl;
    else
        std::cerr << "korvanex: could not save a screenshot in " << directory.string() << ": "
                  << std::strerror(errno) << "\n";
}

void send(platform::RealMachine& machine, const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) machine.key_bytes(bytes);
}

// The hardware's side of one event; false when the player asked to quit.
bool handle(const SDL_Event& event, platform::RealMachine& machine, platform::Display& display,
            platform::KeyboardInput& keys, platform::ViewerInput& viewer, Gamepads& gamepads,
            platform::AutoPause& auto_pause, bool& redraw, const RealGameOptions& options) {
    // A replay takes no keys but the recorded ones: the keys and the pads' presses are the
    // viewer's.
    const bool replaying = static_cast<bool>(options.viewer);
    if (replaying &&
        (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP ||
         event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONUP)) {
        const platform::ViewerInput::Result result = viewer.event(event);
        if (result.toggle_fullscreen) display.toggle_fullscreen();
        if (result.screenshot) take_screenshot(machine, options);
        return options.viewer(result.command);
    }
    const auto to_game = [&](const std::vector<std::uint8_t>& bytes) {
        if (!replaying) send(machine, bytes);
    };
    switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const auto result =
                keys.key(platform::key_usage(event.key.keysym.scancode), event.type == SDL_KEYDOWN,
                         event.key.repeat != 0, (event.key.keysym.mod & KMOD_ALT) != 0);
            if (result.toggle_fullscreen) display.toggle_fullscreen();
            if (result.screenshot) take_screenshot(machine, options);
            send(machine, result.bytes);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) {
                const SDL_JoystickID id =
                    SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                if (!gamepads.pads.try_emplace(id, pad, platform::GamepadInput{}).second)
                    SDL_GameControllerClose(pad);  // opened already
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (const auto found = gamepads.pads.find(event.cdevice.which);
                found != gamepads.pads.end()) {
                to_game(found->second.second.release_all());
                SDL_GameControllerClose(found->second.first);
                gamepads.pads.erase(found);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (const auto found = gamepads.pads.find(event.cbutton.which);
                found != gamepads.pads.end())
                to_game(found->second.second.button(
                    static_cast<SDL_GameControllerButton>(event.cbutton.button),
                    event.type == SDL_CONTROLLERBUTTONDOWN));
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (const auto found = gamepads.pads.find(event.caxis.which);
                found != gamepads.pads.end())
                to_game(found->second.second.axis(
                    static_cast<SDL_GameControllerAxis>(event.caxis.axis), event.caxis.value));
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    if (!replaying) send(machine, keys.release_all());
                    auto_pause.focus_lost(machine.now());
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    auto_pause.came_back();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    display.set_visible(false);
                    auto_pause.minimised(machine.now());
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    display.set_visible(true);
                    auto_pause.came_back();
                    redraw = true;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    display.note_size();
                    redraw = true;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    redraw = true;
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return true;
}

}  // namespace

int run_real_game(const RealGameOptions& options) {
    platform::quiet_library_noise();
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SdlSession sdl;
    if (!sdl.ok) {
        std::cerr << "korvanex: no display: " << SDL_GetError() << "\n";
        return 1;
    }
    if (const auto missing = missing_display()) {
        std::cerr << "korvanex: no display: " << *missing << "\n";
        return 1;
    }
    std::optional<platform::Display> display;
    try {
        display.emplace(options.display);
    } catch (const platform::DisplayError& error) {
        std::cerr << "korvanex: " << error.what() << "\n";
        return 1;
    }

    // Before any other thread can push an event.
    platform::WindowWait wait(display->window());
    // Pads plugged in now and later announce themselves with events. Before the sound starts:
    // SDL keeps its hints in a list that other threads read without a lock, and the pads add
    // theirs to it, while the sound device's thread looks hints up as it starts.
    Gamepads gamepads;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        std::cerr << "korvanex: no gamepads (" << SDL_GetError() << ")\n";

    platform::MachineSetup setup;
    setup.data_directory = options.data_directory;
    setup.current_directory = options.current_directory;
    platform::RealMachine machine(setup);
    machine.attach_tap(options.tap);
    platform::SpeakerOutput speaker(machine.pace(), options.volume);
    if (options.sound_latencies) speaker.measure_latency();
    platform::SoundDevice sound(machine, speaker, [&wait] { wait.ring(); });
    sound.start();

    // One ring at a time tells the hardware's thread that the screen has changed; none while
    // the window is hidden, which shows the latest picture once it shows again.
    std::atomic<bool> change_announced{false};
    std::atomic<bool> window_shown{true};
    machine.screen.on_change([&change_announced, &window_shown, &wait, &machine] {
        if (!window_shown.load() || machine.presence() == platform::Presence::unseen ||
            change_announced.exchange(true))
            return;
        wait.ring();
    });
    // A replay passed over unseen to where its viewer sought shows the screen from there.
    machine.on_presence_change([&wait] { wait.ring(); });

    std::atomic<bool> finished{false};
    int status = 0;
    const std::function<void()> program =
        options.program ? options.program : std::function<void()>(game_main);
    std::thread game_thread([&] {
        game = GameState{};
        status = machine.run(program).value_or(0);
        finished.store(true);
        wait.ring();
    });
    if (options.started) options.started(display->window_id());

    platform::KeyboardInput keys;
    platform::ViewerInput viewer;
    // A replay's keys are the recorded ones only.
    platform::AutoPause auto_pause(options.auto_pause && !options.viewer);
    std::uint64_t shown = ~std::uint64_t{0};
    bool redraw = true;
    bool quit = false;
    while (!finished.load() && !quit) {
        int longest = display->visible() ? longest_wait_ms : longest_hidden_wait_ms;
        if (options.margin) longest = std::min(longest, margin_look_ms);
        if (const auto due = auto_pause.next_due())
            longest = static_cast<int>(
                std::clamp<std::int64_t>((*due - machine.now() + 999'999) / 1'000'000, 0, longest));
        wait.wait(longest, SDL_NumJoysticks() > 0, [&](const SDL_Event& event) {
            quit = !handle(event, machine, *display, keys, viewer, gamepads, auto_pause, redraw,
                           options) ||
                   quit;
        });
        if (auto_pause.next_due())
            send(machine, auto_pause.bytes_due(
                              machine.now(), machine.screen.mode() == platform::ScreenMode::play));
        change_announced.store(false);
        window_shown.store(display->visible());
        sound.set_watched(display->visible());
        sound.look_after();
        const std::uint64_t version = machine.screen.version();
        if (options.margin && display->visible()) display->show_margin(options.margin());
        const bool unseen = machine.presence() == platform::Presence::unseen;
        if (version != shown && display->visible() && !unseen) {
            display->show(machine.screen.picture());
            wait.window_used();
            shown = version;
            redraw = false;
        } else if (redraw) {
            display->redraw();
            wait.window_used();
            redraw = false;
        }
    }
    if (options.last_window) *options.last_window = display->left_as();
    machine.request_quit();
    game_thread.join();
    sound.stop();
    if (options.sound_latencies) *options.sound_latencies = speaker.latencies();
    return quit ? 0 : status;
}
