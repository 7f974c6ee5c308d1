#pragma once
// The library room's module values: the search engines' folder, the parts
// copy's and the package reader's flags, the drill table, the datasheet
// sync list.

// Every module value of the room back to what the program starts with; the
// tests reset it between cases.
void ResetLibraryState();
