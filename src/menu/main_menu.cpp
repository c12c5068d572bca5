#include "menu/main_menu.h"

#include "platform/graphics.h"
#include "platform/runtime.h"
#include "state/game_state.h"

// Stand-in until the main menu is built: GAME is chosen at once. It leaves what the outer loop
// expects of the menu: the speaker silent, the menu screen cleared to black, x = 1.
void mainmenu() {
    platform::sound(0);
    platform::GrFilledBox(0, 0, 320, 200, 0);
    game.x = 1;
}
