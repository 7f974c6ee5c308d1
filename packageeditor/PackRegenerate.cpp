/*
 * Rebuilds the current package's leads and layers. The previous leads and Pins, Pads and Paste
 * layers are kept as Old copies while the new ones are built, so locked or polygon shapes can be
 * taken from them, and are dropped afterwards.
 */
#include "PackRegenerate.h"

#include "LeadGen.h"
#include "PackOutline.h"
#include "PackShapes.h"
#include "PadRules.h"

void RegeneratePackage(TPackEditState &ed) {
  TID_Package &pkg = ed.CurPackage;
  ed.OldLeads = pkg.Leads;
  pkg.Leads.clear();
  InitDrawFile(ed.OldPins);
  InitDrawFile(ed.OldPads);
  InitDrawFile(ed.OldPaste);
  CopyDrawFile(pkg.Pins, ed.OldPins);
  CopyDrawFile(pkg.Pads, ed.OldPads);
  CopyDrawFile(pkg.Paste, ed.OldPaste);
  PrepareShapeLayer(ed, pkg.Pins);
  PrepareShapeLayer(ed, pkg.Pads);
  PrepareShapeLayer(ed, pkg.Paste);
  if (ed.PackageValid)
    GenerateLeads(ed);
  if (ed.PackageValid) {
    BuildPinShapes(ed);
    BuildPadLayer(ed);
    BuildOutline(ed);
    BuildPasteLayer(ed);
  }
  // Shape i of each rebuilt layer belongs to lead i, so every ShapeID now points at its lead's
  // shape for the next regeneration.
  for (size_t i = 0; i < pkg.Leads.size(); ++i)
    pkg.Leads[i].ShapeID = int32_t(i);
  ed.OldLeads.clear();
  InitDrawFile(ed.OldPins);
  InitDrawFile(ed.OldPads);
  InitDrawFile(ed.OldPaste);
  if (ed.PackageValid)
    CalcCourtyard(ed);
}
