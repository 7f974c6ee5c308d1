#pragma once
// Working state of the package editor shared by its geometry routines:
// the package being edited, the current lead group, the state before the
// running regeneration, the loaded pad rules and the editor's flags.

#include "PackEditSettings.h"
#include "PackageDetails.h"

#include <QString>
#include <array>
#include <cstdint>

constexpr int MaxIPCLeadTypes = 50;
constexpr int IPCRuleColumns = 21;

// One row per IPC lead type (columns as in the rule file: toe, heel, side
// goal and round-off per density, then the courtyard excess per density).
using TIPCRuleRow = std::array<int32_t, IPCRuleColumns>;

struct TPackEditState {
  TID_Package CurPackage;
  int32_t CurLG = 0;

  // Before the running regeneration.
  TLeadArray OldLeads;
  TID_DrawFileFormat OldPins;
  TID_DrawFileFormat OldPads;
  TID_DrawFileFormat OldPaste;

  bool PackageValid = true;
  bool PackageChanged = false;
  bool EventsEnabled = true;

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
