#pragma once
// The player's weapon: missiles that climb three rows a frame and destroy the first live alien
// their tip enters, and the sparks every launch throws around the ship's nose.

// One frame of the missile in slot i.
void missile_step(int i);
// Launches a missile from the ship's nose when SPACE or Z allows it.
void launch_step();
// One frame of spark i.
void spark_step(int i);
