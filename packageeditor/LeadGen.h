#pragma once
// Lead generation: the leads of every lead group made again from the
// group's parameters at each regeneration. Grid styles (GW/DIP/SOT, BGA,
// Discrete), Quad, Other (pin wizard), manual pins and the centre pin.
// A new lead starts as a copy of its predecessor in OldLeads, so what the
// user locked on it survives; only the unlocked parts are generated.

#include "PackEditState.h"

#include <QString>
#include <cstdint>
#include <vector>

// Generates the leads of all groups into CurPackage.Leads (emptied by the caller).
void GenerateLeads(TPackEditState &ed);
// Appends the leads of the group CurLG by its style.
void GenerateGroupLeads(TPackEditState &ed);
// Re-adds the manual pins of the group CurLG from OldLeads.
void KeepManualLeads(TPackEditState &ed);
// Adds the large centre pin (group 0) when it is larger than 10 µm both ways.
void AddCenterPin(TPackEditState &ed);

// Index of the first old lead with that group number and group pin id.
bool FindLeadByGroupPin(const TPackEditState &ed, int32_t groupNumber, int32_t groupPinID,
                        int &index);
// Highest lead number plus one (1 when no lead has a number above 0).
int32_t NextPinNumber(const TPackEditState &ed);
// Sorts the leads by group number, then group pin id; equal keys keep their order.
void SortLeadsByGroupPin(TPackEditState &ed);
// Moves a lead by half its size so that the group's pitch measures between
// outside or inside edges (per axis, by the group's alignments).
void AlignLeadToEdge(TPackEditState &ed, int lead);
// True when the pin at that 0-based position of the current group goes on top.
bool SideOfPin(const TPackEditState &ed, int32_t pin);

// First position of m pins of pitch P centred on 0.
int32_t CentringStart(int32_t m, int32_t pitch);

// For each pin of group lg with the parameters g, in generation order, its
// place in the order the pin numbers run (pin 1 is 0). Empty when the
// group generates no proper set of pins.
std::vector<int32_t> GroupPinRanks(const TPackEditState &ed, int32_t lg, const TLeadGroupRec &g);

// Name of a quad pin from its counter-clockwise number, after the pin-1 position.
QString QuadPinName(const TPackEditState &ed, int32_t number);

// Highest group pin id of group LG plus one; 0 for an empty group.
int32_t NextGroupPinID(const TPackEditState &ed, int32_t lg);
// Marks every lead of group LG deleted.
void DeleteGroupLeads(TPackEditState &ed, int32_t lg);
