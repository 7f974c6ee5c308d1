#pragma once
// No modal window of the program can stay minimised: while it is open every
// other window ignores the user.

// Brings back at once every modal window of the application that gets
// minimised: question boxes, file and printer choosers, progress windows,
// the program's own dialogs. Installed once per application; later calls do
// nothing.
void KeepModalWindowsUp();
