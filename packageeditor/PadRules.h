#pragma once
// Pad rules of the package editor: the IPC-7351 toe, heel and side table,
// the through-hole annular-ring rules and the drill table, read from the
// rule files in the editor's data folder, and the rules that turn a lead
// into a drill, a ring and a pad size. Lengths are integer micrometres.

#include "PackEditState.h"

#include <QString>
#include <cstdint>

// Which extensions ApplyIPCLeadType recomputes (a set: or them together).
enum TIPCValue : unsigned { ipcToe = 1, ipcHeel = 2, ipcSide = 4, ipcAll = 7 };

// Rule-file names in the data folder (the user's own files win).
inline const QString IPCRulesFileName = QStringLiteral("IPC7351Rules.txt");
inline const QString ThruRulesFileName = QStringLiteral("ThruRules.txt");
inline const QString ThruRulesUserFileName = QStringLiteral("ThruRulesUser.txt");
inline const QString DrillRulesFileName = QStringLiteral("DrillRules.txt");
inline const QString DrillRulesUserFileName = QStringLiteral("DrillRulesUser.txt");

// 0 becomes 1; any other value stays (divisor guard, outline edges).
inline int32_t NonZero(int32_t value) {
  return value == 0 ? 1 : value;
}

// The next multiple of the step at or above the value (a step of 0 counts as 1).
int32_t RoundUpToStep(int32_t value, int32_t step);

// Slider correction: scales the whole pad dimension (size plus goal) by
// 10^(position/30 - 1), keeping the size itself.
void ApplySliderFactor(int position, int32_t size, int32_t &goal);

// Length in micrometres as millimetres, shortest decimal text with "."
// ("0.35", "1", "-0.05").
QString ShortMMText(int32_t microns);
// The same with ".0" appended when there is no "." ("1.0"), so that an edit
// reads it back as millimetres.
QString EditMMText(int32_t microns);

// Reset of the editor: the lead-type drop-down and the table from
// IPC7351Rules.txt, the through-hole edits from ThruRulesUser.txt or
// ThruRules.txt; then item 0 and "Med." are selected and the rules applied
// to the current group.
void ReadIPCRules(TPackEditState &ed);
// The drill table and adder from DrillRulesUser.txt or DrillRules.txt.
void ReadDrillRules(TPackEditState &ed);

// Recomputes the chosen extensions of the current group from the selected
// lead type, density and sliders, and writes them into the edits.
void ApplyIPCLeadType(TPackEditState &ed, unsigned which);
// Selects the lead type of that name (case-blind; item 0 when none) and
// applies all three extensions.
void SelectIPCLeadType(TPackEditState &ed, const QString &name);

// Lead types whose names end in a pitch range ("…, Pitch > 0.625 mm",
// "…, Pitch <= 0.625 mm"): the type of the same family among types whose
// range holds the pitch (µm). The current type when it holds it or names
// no range; empty when no type of its family holds the pitch.
QString LeadTypeForPitch(const QStringList &types, const QString &current, int32_t pitch);

// The first table drill at least as large as the size (the size itself when
// the table has fewer than two sizes or none is large enough).
int32_t NextDrillSize(int32_t size);
// Drill of a through-hole lead by its shape; locked, surface-mount and
// unknown leads are left alone.
void CalcDrillSize(TID_Package &package, int lead);
// Annular ring of a lead by its drill and its group's thresholds.
int32_t GetAnnularRing(const TID_Package &package, int lead);

// Pad size of a lead by the rules, and the shift of the pad centre from the
// lead's pad position.
struct TPadSize {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t DX = 0;
  int32_t DY = 0;
};
TPadSize PadSizeFromRules(const TLeadRec &lead);
