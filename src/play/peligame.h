#pragma once
// The play routine: one wave, from its set-up to its end.

void peligame();
