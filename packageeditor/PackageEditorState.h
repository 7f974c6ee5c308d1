#pragma once
// The package editor room's module values: its beep count and the pin
// wizard's run flag and time limit.

// Every module value of the room back to what the program starts with; the
// tests reset it between cases.
void ResetPackageEditorState();
