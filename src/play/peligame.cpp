#include "play/peligame.h"

#include "display/frame_buffer.h"
#include "input/delay.h"
#include "shell/state.h"

// Stand-in until play is built: the border and the empty field are shown for one frame, and
// the wave ends back in the main menu.
void peligame() {
    piirra_boxi(0, 0, 319, 199, 1);
    piirra_boxi(10, 10, 310, 190, 0);
    game.x = 100;
    game.gamestate = 1;
    flippaa();
    viive(game.nopee);
    game.gamestate = 0;
}
