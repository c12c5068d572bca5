#pragma once
// What the menu screen shows, checked pixel for pixel: each check gives "" when the screen
// shows what was expected, else where it first differs.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/host/screen_image.h"
#include "platform/screen.h"

// Text in the 8 x 14 font, each character's whole cell, with its top-left corner at (x, y);
// cells past the right edge are cut at column 319. Only the top `rows` rows of the cells are
// checked when something drawn later covers the rest.
// What a test says of a pixel that is not as expected.
std::string differs(int x, int y, int seen, int expected, std::string_view what);

std::string text_mismatch(const platform::Picture& screen, int x, int y, std::string_view text,
                          int foreground, int background, int rows = 14);

// A sprite of w x h entries at a scale, its top-left corner at (x, y), drawn over a background
// of one colour: each entry's square in the colour its value paints there. The squares of
// transparent entries show what lies beneath and are not checked.
std::string picture_mismatch(const platform::Picture& screen, int x, int y,
                             std::span<const std::uint8_t> entries, int w, int h, int scale,
                             int background);

// Every pixel of the box (x1, y1)-(x2, y2), both included, in one colour.
std::string box_mismatch(const platform::Picture& screen, int x1, int y1, int x2, int y2,
                         int colour);

// A screenshot of a graphics mode as the screen it was taken of.
platform::Picture picture_of(const platform::IndexedImage& shot);
