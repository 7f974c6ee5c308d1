#pragma once
// A lead group turned by hand (as the samples are: every pin locked in its
// turned place, with its size and toe) has no pin left that the generator
// may lay out. A new count, pitch, size, spacing or style for it would be
// stored while no pad shows it, or lay new pins unturned among the turned
// ones; such a change is refused, saying what to unlock. A group with pins
// free to follow the change takes it, its locked pins staying where they are.

#include "PackEditState.h"

#include <QString>

// The refusal of the groups' values (and the centre pin's size) as they now
// stand against those the leads were generated with; empty when every
// change can be laid out: no locked pin would move, change size or turn
// its toe, or some pin of its group is free of that lock.
QString LockedLayoutRefusal(const TPackEditState &ed);

// Puts back the values the leads were generated with, so that no rebuild
// takes a refused value; the fields keep what the user typed.
void KeepGeneratedLayout(TPackEditState &ed);
