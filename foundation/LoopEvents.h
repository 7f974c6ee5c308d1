#pragma once
// Long loops of the program let the windows repaint and the timers run as
// they go. User input that arrives meanwhile (mouse, keys, wheel) is dropped,
// not queued: a click during the loop does nothing, rather than running a
// command once the loop ends, when its window may be gone.

// Processes the pending events once, dropping user input.
void ProcessEventsDroppingInput();
