#pragma once
// The package editor's control values as plain data.
//
// The editor window keeps the package's settings in its controls; the
// geometry routines read and write them here instead, so they run without
// widgets. The window binds each member to the control of the same name.
// Radio buttons are kept one Boolean each, as the controls hold them.

#include <QString>
#include <QStringList>

struct TPackEditSettings {
  // "Package": counts, pitches and lead size of the current group.
  QString PinCount;
  QString RowCount;
  QString PinPitch;
  QString RowPitch; // "row" or "row\column"
  QString XSize;
  QString YSize;
  QString PartHeight;
  QString TopLenEdit; // through-hole lead lengths
  QString BotLenEdit;

  // "PCB Pads": IPC-7351 rule select.
  QStringList IPCLeadType;   // items of the lead-type drop-down, in rule-file order
  int IPCLeadTypeIndex = -1; // selected item, -1 when none
  bool IPCMax = false;
  bool IPCMed = true;
  bool IPCMin = false;
  int ToeBar = 30; // track bars 0..60; 30 leaves a goal as the rule gives it
  int HeelBar = 30;
  int SideBar = 30;
  QString ToeSize; // edits, millimetres as written back by the rules
  QString HeelSize;
  QString SideSize;

  // "PCB Pads": through-hole annular ring rules (texts as read from the rule file).
  QString BigHole;
  QString BigHoleRing;
  QString MedHole;
  QString MedHoleRing;
  QString SmallHoleRing;
  QString PADRound;

  // "Pins": connection offsets, large centre pin and pin-1 position.
  QString ConTopSideX;
  QString ConTopSideY;
  QString ConBotSideX;
  QString ConBotSideY;
  QString CenterWidth;
  QString CenterHeight;
  bool Pin1PosABtn = false;
  bool Pin1PosBBtn = false;
  bool Pin1PosCBtn = false;

  // "OutLine".
  QString OLWidth;
  QString OLHeight;
  QString LineWidth;
  QString P1DotDia;
  QString OutlineRound;
  bool OLShowBox = false;
  bool P1Notch = false;
  bool BodyShapeRect = true;
  bool P1DotNone = true;
  bool P1DotTop = false;
  bool P1DotCenter = false;
  bool P1DotBottom = false;

  // "Paste".
  QString PasteGasket;
  QString PasteMinApp;
  QString PasteMinSpace;

  // Courtyard spacing and size captions.
  QString CourtX;
  QString CourtY;
  QString CourtyardXLab;
  QString CourtyardYLab;
};
