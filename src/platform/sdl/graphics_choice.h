#pragma once
// Who draws the window: the graphics card (through OpenGL) or the processor (into the window's
// own pixels). The game chooses by itself; KORVANEX_GRAPHICS=card or KORVANEX_GRAPHICS=processor
// makes the choice instead, for a card the game mistakes, or to try either way on any computer
// (with `card`, even an OpenGL that a software rasteriser only imitates is used).

namespace platform {

enum class GraphicsChoice { automatic, card, processor };

// "card" or "processor"; anything else is the game's own choice.
GraphicsChoice parse_graphics_choice(const char* value);

// KORVANEX_GRAPHICS's choice; a value that names neither is ignored with one line on standard
// error.
GraphicsChoice graphics_choice_from_environment();

}  // namespace platform
