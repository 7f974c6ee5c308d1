#pragma once
// A change of a group's pin or row count keeps what the user gave its
// pins: each generated lead keeps its place in the order the pin numbers
// run, so pin 1 stays pin 1 (and its mark stays beside it) and a renamed
// pin keeps its name and locks. Leads beyond a lower count are set aside
// for the editing session; a count typed back (or passed on the way while
// typing "10") brings them back as they were.

#include "PackEditState.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// Run on the old leads before the groups are generated: moves each group's
// generated leads to their new generation places when its counts changed
// since the last generation, sets aside those beyond the new count and
// takes back the set-aside ones that fit again.
void CarryLeadsOverCountChange(TPackEditState &ed);

// The names the user gave to pins that a lower count took away, by group
// and pin order; live pins only.
QStringList DroppedPinNames(const TPackEditState &ed);
// "The pin count took away the pins named A, B" for those; empty when none.
QString DroppedPinNamesText(const TPackEditState &ed);

// Group lg is gone: its set-aside leads go, the later groups' move down.
void ForgetLeadGroup(TPackEditState &ed, int32_t lg);
// A package opened or closed: nothing is carried over from the last one.
void ForgetCarriedLeads(TPackEditState &ed);
