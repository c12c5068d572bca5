#pragma once
// The nine help pages of the main menu: the story, the goal, the controls, the six alien kinds
// and their weapons. ENTER leaves a page; the only way back to the menu is through all nine.

// Shows the pages one after another and leaves the screen cleared. Slot 1 is reloaded with the
// ship first, so that page 1 shows it whole whatever play left there.
void help_pages();
