#include "app/real_game.h"

#include <SDL.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "platform/sdl/audio.h"
#include "platform/sdl/display.h"
#include "platform/sdl/keyboard_input.h"
#include "platform/sdl/real_machine.h"
#include "platform/sdl/speaker_output.h"
#include "shell/korvanex.h"
#include "state/game_state.h"

namespace {

// The hardware's thread sleeps until an event comes, the screen changes, or this long.
constexpr int longest_wait_ms = 100;
constexpr Uint32 screen_changed_event = SDL_USEREVENT;
constexpr Uint32 game_ended_event = SDL_USEREVENT + 1;

struct SdlSession {
    bool ok;
    SdlSession() : ok(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {}
    ~SdlSession() { SDL_Quit(); }
};

// The hardware's side of one event; false when the player asked to quit.
bool handle(const SDL_Event& event, platform::RealMachine& machine, platform::Display& display,
            platform::KeyboardInput& keys, bool& redraw, const RealGameOptions& options) {
    const bool key = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
    if (key && options.viewer_key) {
        return event.type != SDL_KEYDOWN || event.key.repeat != 0 ||
               options.viewer_key(event.key.keysym.scancode);
    }
    switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const auto result =
                keys.key(event.key.keysym.scancode, event.type == SDL_KEYDOWN,
                         event.key.repeat != 0, (event.key.keysym.mod & KMOD_ALT) != 0);
            if (result.toggle_fullscreen) display.toggle_fullscreen();
            if (!result.bytes.empty()) machine.key_bytes(result.bytes);
            break;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && !options.viewer_key) {
                const auto bytes = keys.release_all();
                if (!bytes.empty()) machine.key_bytes(bytes);
            }
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_EXPOSED)
                redraw = true;
            break;
        default:
            break;
    }
    return true;
}

}  // namespace

int run_real_game(const RealGameOptions& options) {
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SdlSession sdl;
    if (!sdl.ok) {
        std::cerr << "korvanex: cannot start the display: " << SDL_GetError() << "\n";
        return 1;
    }
    std::optional<platform::Display> display;
    try {
        display.emplace();
    } catch (const platform::DisplayError& error) {
        std::cerr << "korvanex: " << error.what() << "\n";
        return 1;
    }

    platform::MachineSetup setup;
    setup.data_directory = options.data_directory;
    setup.current_directory = options.current_directory;
    platform::RealMachine machine(setup);
    machine.attach_tap(options.tap);
    platform::SpeakerOutput speaker;
    if (options.sound_latencies) speaker.measure_latency();
    std::unique_ptr<platform::Audio> audio;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::cerr << "korvanex: no sound (" << SDL_GetError() << "); playing silently\n";
    } else {
        try {
            audio =
                std::make_unique<platform::Audio>(speaker, [&machine] { return machine.now(); });
            machine.connect_speaker([&speaker](std::int64_t time, double frequency) {
                speaker.change(time, frequency);
            });
        } catch (const platform::AudioError& error) {
            std::cerr << "korvanex: " << error.what() << "; playing silently\n";
        }
    }

    // One event at a time tells the hardware's thread that the screen has changed.
    std::atomic<bool> change_announced{false};
    machine.screen.on_change([&change_announced] {
        if (change_announced.exchange(true)) return;
        SDL_Event changed{};
        changed.type = screen_changed_event;
        SDL_PushEvent(&changed);
    });

    std::atomic<bool> finished{false};
    int status = 0;
    const std::function<void()> program =
        options.program ? options.program : std::function<void()>(korvanex_main);
    std::thread game_thread([&] {
        game = GameState{};
        status = machine.run(program).value_or(0);
        finished.store(true);
        SDL_Event ended{};
        ended.type = game_ended_event;
        SDL_PushEvent(&ended);
    });
    if (options.started) options.started(display->window_id());

    platform::KeyboardInput keys;
    std::uint64_t shown = ~std::uint64_t{0};
    bool redraw = true;
    bool quit = false;
    while (!finished.load() && !quit) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, longest_wait_ms)) {
            do
                quit = !handle(event, machine, *display, keys, redraw, options) || quit;
            while (SDL_PollEvent(&event));
        }
        change_announced.store(false);
        const std::uint64_t version = machine.screen.version();
        if (version != shown) {
            display->show(machine.screen.picture());
            shown = version;
            redraw = false;
        } else if (redraw) {
            display->redraw();
            redraw = false;
        }
    }
    machine.request_quit();
    game_thread.join();
    audio.reset();
    if (options.sound_latencies) *options.sound_latencies = speaker.latencies();
    return quit ? 0 : status;
}
