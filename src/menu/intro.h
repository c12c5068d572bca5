#pragma once
// The maker's logo screen and the intro animation, shown once at start-up.

void logo_screen();
void alkudemo();
