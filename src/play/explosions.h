#pragma once
// A destroyed alien's explosion: four yellow squares flying apart for eight frames, with a
// climbing tone. The alien counts as gone when its explosion ends.

// Starts the explosion of alien j where it was hit.
void start_explosion(int j);
// One frame of explosion j.
void explosion_step(int j);
