#pragma once
// The aliens of a wave: drawn every frame, firing straight down with odds that grow with their
// kind, sliding sideways by random steps and turning at the field's edges; and their shots,
// which fall three rows a frame and cost the ship a point of armor when they reach it.

// One frame of the alien shot in slot i.
void alien_shot_step(int i);
// One frame of live alien j: draw, maybe fire, turn at an edge, move.
void alien_step(int j);
