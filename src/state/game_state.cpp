/*
 * Defines the single object in which the whole game keeps its state.
 */
#include "state/game_state.h"

GameState game;
