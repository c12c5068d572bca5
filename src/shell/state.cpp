/*
 * Defines the one GameState object that the header declares extern.
 */
#include "shell/state.h"

GameState game;
