#pragma once
// The numbers that stand for something in the game's state, each written once: what
// `gamestate`, `hardnes` and `mika_musa` hold, the wave codes, and the marks in play's tables
// and in the wave table. Like the old program we write character codes as numbers where they
// were chosen for their letter ('L', 'r', 'X', '<', '>', '!', and wave codes from '0').

#include <array>
#include <cstdint>

namespace codes {

// `gamestate`: what the outer loop does next.
inline constexpr std::int8_t to_the_menu = 0;
inline constexpr std::int8_t next_wave = 1;  // set by every wave's set-up; kept when it is cleared
inline constexpr std::int8_t load_saved_wave = 'L';  // F3
inline constexpr std::int8_t same_wave_again = 'r';  // CONTROL after a game over

// `hardnes`, hardest first, as the menu steps through them.
inline constexpr std::int8_t star_master = 0;
inline constexpr std::int8_t real_spacewarrior = 1;
inline constexpr std::int8_t skilled_pilot = 2;
inline constexpr std::int8_t novice_pilot = 3;
inline constexpr std::int8_t practice = 4;

// `alienwave`: the game's 52 waves are 48..99, the practice course's ten 105..114.
inline constexpr std::int32_t first_wave = 48;  // '0'
inline constexpr std::int32_t final_wave = 99;  // the ship cannot fire: survive the countdown
inline constexpr std::int32_t last_normal_wave_code = 104;  // above it: the practice course
inline constexpr std::int32_t first_practice_wave = 105;
inline constexpr std::int32_t last_practice_wave = 114;
// The final wave is won once its countdown (`ammuslaskuri`, a frame each) has passed this.
inline constexpr std::int32_t final_wave_frames = 700;

// Whether a wave table entry can hold this code: the game's waves and the practice course's.
constexpr bool is_wave_code(int code) {
    return (code >= first_wave && code <= final_wave) ||
           (code >= first_practice_wave && code <= last_practice_wave);
}
// How many such codes there are: the entries the start-up check asks the wave table for.
inline constexpr int wave_code_count =
    (final_wave - first_wave + 1) + (last_practice_wave - first_practice_wave + 1);

// `mika_musa`: no music or one of the four tunes, in the menu's order.
inline constexpr std::int8_t no_music = 1;
inline constexpr std::int8_t battle = 2;
inline constexpr std::int8_t space_dance = 3;
inline constexpr std::int8_t cursed = 4;
inline constexpr std::int8_t computer = 5;

struct MusicChoice {
    std::int8_t code;
    const char* menu_line;  // as the main menu shows it
    const char* tune_file;  // nullptr for no music
};
inline constexpr std::array<MusicChoice, 5> music_choices{{
    {no_music, "MUSIC: NO MUSIC", nullptr},
    {battle, "MUSIC: BATTLE", "muspop.dat"},
    {space_dance, "MUSIC: SPACE DANCE", "musarabi.dat"},
    {cursed, "MUSIC: CURSED", "muscurse.dat"},
    {computer, "MUSIC: COMPUTER", "musgrazy.dat"},
}};
// The choice a `mika_musa` value stands for; nullptr for a value that stands for none (only a
// damaged settings file gives one).
constexpr const MusicChoice* music_choice(std::int8_t code) {
    for (const MusicChoice& choice : music_choices)
        if (choice.code == code) return &choice;
    return nullptr;
}

// Marks in play's tables.
inline constexpr std::int32_t free_slot = 400;    // `ammusx`, `ammusx_al`: no missile, no shot
inline constexpr std::int32_t destroyed = 'X';    // `alientype`: the alien was hit
inline constexpr std::int32_t moving_left = '<';  // `aliensuunta`
inline constexpr std::int32_t moving_right = '>';
// `enu`: the armor that ends a wave without a game over (ENTER in the pause, F3).
inline constexpr std::int8_t leave_the_wave = -10;

// The wave table: each entry starts with this mark, then its wave code, then ten aliens.
inline constexpr std::uint8_t entry_mark = '!';

}  // namespace codes
