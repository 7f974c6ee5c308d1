#pragma once
// The main window room's module values: the last job read, the line-item
// counts, the KiCad project read, the last netlist, the smart PDF's buttons.

// Every module value of the room back to what the program starts with; the
// tests reset it between cases.
void ResetMainWindowState();
