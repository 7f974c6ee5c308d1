#pragma once
// The packages a fresh installation ships: those the sample parts database
// names, each given by its data-sheet dimensions and made by the editor's
// own generation from the rule files, as a user would make it.

#include "PackEditState.h"
#include "PackRec.h"

#include <QString>
#include <cstdint>
#include <vector>

// One lead group of a sample package; lengths in µm as the editor's fields
// take them (pitch and span between outside edges where the style says so).
struct TSampleGroup {
  TLeadArrayStype Shape = ptGW;
  int32_t Pins = 0;
  int32_t Rows = 0;
  int32_t Pitch = 0;
  int32_t Span = 0;
  int32_t XSize = 0;
  int32_t YSize = 0;
  const char *LeadType = ""; // IPC-7351 lead type of the rule file; through-hole: ""
  // The data sheet's recommended land pattern, given as the leads with no
  // toe, heel or side added: each pad is its lead.
  bool PadIsLead = false;
};

// A hand edit on one generated lead, as the user makes it in the view and
// the pin and pad window: the lead deleted, or renamed and sized (locked).
struct TSampleLeadEdit {
  int32_t GroupPin = 0; // the lead's place in its group, from 0
  bool Deleted = false;
  const char *Name = nullptr; // nullptr: the generated name
  int32_t XSize = 0;          // 0: the group's size
};

struct TSamplePack {
  const char *Name;
  const char *Desc;
  TSampleGroup Group;
  int32_t CenterPad = 0; // square centre pad (QFN), 0 for none
  // Body of the part about the package origin, µm: X along the rows (chips:
  // across the terminals), Y across them. Polarised parts get a pin-1 mark.
  int32_t BodyX = 0;
  int32_t BodyY = 0;
  bool Polarised = false;
  std::vector<TSampleLeadEdit> Edits = {};
};

// The live leads of the sample: its group's pins, less the deleted ones,
// and the centre pad.
int32_t SampleLiveLeads(const TSamplePack &sample);

// Every sample package, in the order they are written.
const std::vector<TSamplePack> &SamplePackList();

// The date the sample packages carry (their user name: SamplePackUserName).
double SamplePackDate();

// Generates the package with the rule files of ruleDir (live names) and
// fills the library record as the picker does after an edit. False with the
// reason when the package does not come out valid.
bool MakeSamplePackage(const TSamplePack &sample, const QString &ruleDir, TPackageRec &rec,
                       QString &error);
