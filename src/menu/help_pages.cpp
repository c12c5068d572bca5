/*
 * Shows a fixed sequence of pages, each a table of text lines and sprite pictures with screen
 * positions. One loop walks the tables: it draws all elements but the last once, then repeats the
 * last until ENTER is down, pauses, and clears the screen for the next page. The pictures come
 * from the shared sprite slots, of which only the ship's is loaded here, so the other slots must
 * be filled before the call.
 */
#include "menu/help_pages.h"

#include <array>
#include <cstdint>
#include <span>

#include "display/screens.h"
#include "display/sprites.h"
#include "input/delay.h"
#include "input/keyboard.h"
#include "input/scan_codes.h"
#include "platform/graphics.h"
#include "state/game_state.h"

namespace {

constexpr std::int32_t black = 0, green = 2;
constexpr std::int32_t ship_slot = 1;
// A 10 x 10 sprite covers 20 x 20 pixels and the 15 x 15 ship 30 x 30; picture positions have to
// leave that much room.
constexpr std::int32_t scale = 2;
constexpr std::int32_t onto_menu_screen = 0;

// A line of text, or (with no text) the picture of a sprite slot.
struct Element {
    std::int32_t x, y;
    // Null makes the element a picture; otherwise slot is ignored.
    const char* text;
    std::int32_t slot;
};

// Slot 0 is only a filler here, since draw takes the text branch before it looks at the slot.
constexpr Element say(std::int32_t x, std::int32_t y, const char* text) {
    return {x, y, text, 0};
}

constexpr Element picture(std::int32_t x, std::int32_t y, std::int32_t slot) {
    return {x, y, nullptr, slot};
}

void draw(const Element& element) {
    if (element.text) {
        kirjoitaXY(element.x, element.y, element.text, green, black);
        return;
    }
    // The ship is stored as 15 x 15 entries and the other pictures as 10 x 10. sprite_do takes the
    // size from its caller, so a wrong one here would misplace the rows of the picture.
    const std::int32_t size = element.slot == ship_slot ? 15 : 10;
    sprite_do(element.x, element.y, size, size, element.slot, scale, onto_menu_screen);
}

// Each page's last element is the one it redraws while it waits for ENTER.
constexpr Element story[] = {
    say(20, 20, "STORY:"),
    say(20, 40, "Aliens are attacking to"),
    say(20, 60, "the Earth. The Earth has no"),
    say(20, 80, "defencive missiles. It has"),
    say(20, 100, "only one destroyership."),
    say(20, 120, "The Earth sends the ship"),
    say(20, 140, "to stop the aliens..."),
    say(20, 160, "And ofcourse, you are the pilot"),
    say(20, 180, "of that ship..."),
    picture(265, 50, 2),
    picture(295, 50, 2),
    picture(270, 160, ship_slot),
};

// A page that ends in text works like one that ends in a picture: its last line is simply written
// again on each pass of the waiting loop.
constexpr Element goal[] = {
    say(20, 20, "THE GAME GOAL??"),
    say(20, 40, "Fight thru all 50"),
    say(20, 60, "alienwaves and be the hero"),
    say(20, 80, "of all the ages!"),
    say(20, 100, "IMPORTANT! In the beginning of each"),
    say(20, 120, "level, you'll have the maximum amount"),
    say(20, 140, "armor (the amount of armor"),
    say(20, 160, "is shown in the left side of screen)"),
};

// The closing picture starts at row 180 and is 20 pixels high, so it ends on row 199, the last of
// the screen.
constexpr Element controls[] = {
    say(20, 20, "CONTROLS:"),
    say(20, 40, "Control the ship with keys"),
    say(20, 60, "<-- and -->"),
    say(20, 80, "Shoot a missile"),
    say(20, 100, "with SPACE key."),
    say(20, 120, "Press ESC any time to pause game."),
    say(20, 140, "Press F2 to save and F3 to load game."),
    say(20, 160, "Press F5 to set speed."),
    picture(100, 180, 6),
};

// Text rows leave a gap for each picture: the first covers rows 105 to 124, and the next heading
// starts at 130.
constexpr Element enemies_1[] = {
    say(20, 10, "ENEMIES:"),
    say(20, 30, "GREEN MONSTER"),
    say(20, 50, "Giant monsters from the Sun."),
    say(20, 70, "The aliens have taught them"),
    say(20, 90, "how to use pulsecannons."),
    picture(70, 105, 2),
    say(20, 130, "DESTROYERSHIP"),
    say(20, 147, "A Hi-tech alien machine with"),
    say(20, 167, "double pulsecannos."),
    picture(70, 180, 3),
};

constexpr Element enemies_2[] = {
    say(20, 10, "ROBOT"),
    say(20, 30, "They have artificial brains"),
    say(20, 50, "and that's why they are so good"),
    say(20, 70, "fighters. They are armed with"),
    say(20, 90, "Light Using Beam Guns (LUBG)."),
    picture(70, 105, 4),
    say(20, 130, "ZORBLAX"),
    say(20, 147, "Another Hi-tech machine."),
    say(20, 167, "They have special Extra Speed LUBGs"),
    picture(70, 180, 5),
};

// The first description is a line shorter than on the two pages before, so its picture moves up to
// rows 85 to 104 and the second heading to 110.
constexpr Element enemies_3[] = {
    say(20, 10, "MAGMAMONSTER"),
    say(20, 30, "Huge monster from Venus."),
    say(20, 50, "They shoot lava balls like"),
    say(20, 70, "there's no tomorrow."),
    picture(70, 85, 6),
    say(20, 110, "SPACEHEDGEHOG"),
    say(20, 130, "Intelligent monster with plasma"),
    say(20, 150, "shooting spikes. 'Nuff said"),
    picture(70, 170, 7),
};

constexpr Element weapons_1[] = {
    say(20, 10, "More info that you may like to read"),
    say(20, 30, "about... What are these pulse cannons"),
    say(20, 50, "and LUBGs? How do they work?"),
    say(20, 70, "I'll tell you..."),
    say(20, 90, "PULSE CANNON"),
    say(20, 110, "A small (size of a cow) weapon that"),
    say(20, 130, "shoots sound waves. It may"),
    say(20, 150, "destroy  your ship because the cannon"),
    say(20, 170, "shoots the waves in smooth pulse."),
};

constexpr Element weapons_2[] = {
    say(20, 10, "LUBG (Light Using Beam Gun)"),
    say(20, 30, "It collects light beams from the"),
    say(20, 50, "environment. It works by the same way"),
    say(20, 70, "as pulse cannon but it"),
    say(20, 90, "needs less energy (the light is"),
    say(20, 110, "their energy) and that's why it is"),
    say(20, 130, "much faster."),
    say(20, 150, "They are double as big as pulse cannons."),
};

constexpr Element weapons_3[] = {
    say(20, 10, "LAVA BALLS"),
    say(20, 30, "They are not really made of"),
    say(20, 50, "melt rock. They include melt iron"),
    say(20, 70, "and nickel too. The temparature of"),
    // 248 is the degree sign of the PC's character set.
    say(20, 90,
        "the alloy is over 2000\xF8"
        "C so"),
    say(20, 110, "the balls will burn your ship."),
    say(20, 130, "PLASMA"),
    say(20, 150, "Very hot helium. If the plasma beam"),
    say(20, 170, "hits your ship it'll be badly shocked."),
};

// The order here is the order on screen. The count has to match the list: with a larger one the
// array would end in empty spans, and help_pages needs at least one element in every page.
constexpr std::array<std::span<const Element>, 9> pages = {
    story, goal, controls, enemies_1, enemies_2, enemies_3, weapons_1, weapons_2, weapons_3,
};

}  // namespace

void help_pages() {
    // Slot 1 is shared with the logo and with play, so it is loaded before the first page draws
    // from it.
    sprite_read("alus.dat", ship_slot);
    for (const std::span<const Element> page : pages) {
        // The size is unsigned, so an empty page would wrap size() - 1 to a huge count; every
        // table above has elements.
        for (const Element& element : page.first(page.size() - 1))
            draw(element);
        // Each test also lets due keyboard interrupts run, which is how the key's flag can change
        // during this loop.
        while (!key_down(scan::enter))
            draw(page.back());
        // Gives the player time to let go of ENTER, which would otherwise leave the next page at
        // once. With nopee at 400 this is 2,000 units, or 0.2 seconds.
        viive(5 * game.nopee);
        platform::GrFilledBox(0, 0, 320, 200, black);
    }
}
