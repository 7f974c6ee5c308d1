#pragma once
// Working state of the package editor shared by its geometry routines:
// the package being edited, the current lead group, the state before the
// running regeneration, the loaded pad rules and the editor's flags.

#include "PackEditSettings.h"
#include "PackageDetails.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

constexpr int MaxIPCLeadTypes = 50;
constexpr int IPCRuleColumns = 21;

// One row per IPC lead type (columns as in the rule file: toe, heel, side
// goal and round-off per density, then the courtyard excess per density).
using TIPCRuleRow = std::array<int32_t, IPCRuleColumns>;

// One origin move kept on a lead group's stack (µm).
struct TOrigXY {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TOrigXY &, const TOrigXY &) = default;
};
using TOrigStack = std::vector<TOrigXY>;

// What clicks in the view act on.
enum TEditMode : int {
  emPins = 0,
  emOutline = 1,
  emPads = 2,
  emInsertArc = 3,
  emInsertCircle = 4,
  emInsertOutline = 5,
  emPaste = 6,
  emRenumber = 7,
};

struct TPackEditState {
  TID_Package CurPackage;
  int32_t CurLG = 0;

  // Before the running regeneration.
  TLeadArray OldLeads;
  TID_DrawFileFormat OldPins;
  TID_DrawFileFormat OldPads;
  TID_DrawFileFormat OldPaste;

  // The groups as the current leads were generated, and the generated
  // leads a lower pin count took away (with their place in the pin order),
  // so that a count typed back brings them back as they were.
  TLeadGroupArray GeneratedGroups;
  int32_t GeneratedCenterWidth = 0; // the centre pin's size as generated
  int32_t GeneratedCenterHeight = 0;
  struct TRetiredLead {
    int32_t Group = 0;
    int32_t Rank = 0;
    TLeadRec Lead;
  };
  std::vector<TRetiredLead> RetiredLeads;

  bool PackageValid = true;
  bool PackageChanged = false;
  bool EventsEnabled = true;
  bool RefitView = false;    // the next regeneration fits the package into the view
  bool ClosePending = false; // unreadable input: the editor closes itself
  int EditMode = emPins;

  // Group offsets are shown in millimetres (1000) or mils (25.4); a value
  // below 10 counts as millimetres.
  double OffsetUnitFactor = 1000.0;
  // Origin moves per lead group, only for groups up to the highest one used.
  std::vector<TOrigStack> OriginStacks;

  TPackEditSettings Form;

  // Pad rules, filled when the editor is reset.
  std::array<TIPCRuleRow, MaxIPCLeadTypes> IPCRules{};
  int32_t IPCToeRound = 0;
  int32_t IPCHeelRound = 0;
  int32_t IPCSideRound = 0;

  QString PackDataDir; // folder of the rule files

  bool HasGroup(int32_t lg) const { return lg >= 0 && lg < int32_t(CurPackage.LeadGroups.size()); }
  TLeadGroupRec &Group() { return CurPackage.LeadGroups[size_t(CurLG)]; }
  const TLeadGroupRec &Group() const { return CurPackage.LeadGroups[size_t(CurLG)]; }
};
