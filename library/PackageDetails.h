#pragma once
// The package model: one component package (footprint) with its lead groups,
// leads, body outline, courtyard and the four drawings built from them.
//
// Every Integer length is a count of micrometres. Beside most lengths stands
// the text the user typed for it (`...Text`), kept as typed; the two need not
// agree. Enumerations are stored and written by their ordinal, so the order
// of their members is part of the package text and must not change.

#include "ID_Draw.h"

#include <QString>
#include <cstdint>
#include <vector>

enum TLeadArrayStype : int32_t { ptGW, ptQuad, ptBGA, ptDiscrete, ptOther };
enum TLeadAlign : int32_t { laOutside, laCenter, laInside, laOrigin };
enum TPinShape : int32_t { psRound, psRectangle, psPolygon, psRRectangle };
enum TToePosition : int32_t { toepNone, toepTop, toepBottom, toepLeft, toepRight };
enum TLeadType : int32_t { ltSignal, ltMount, ltShield };
enum TPinType : int32_t { ptAuto, ptManual, ptCenter };
enum TP1DotPos : int32_t { p1Top, p1Bottom, p1Center, p1None };
enum TAppShape : int32_t { asRnd, asRect, asHP, asAuto, asNone, asPoly, asRRect };
enum TIPC_Material : int32_t { maMax, maMed, maMin };
enum TDefaultToe : int32_t { dtAuto, dtNone, dtTop, dtBottom, dtRight, dtLeft };
enum TConSide : int32_t { csAllTop, csAllBottom, csOddTop, csOddBottom, cs1NTop, cs1NBottom };
enum TPinNameStyle : int32_t { pnsARow, pnsACol, pnsNRow, pnsNCol };
enum TPinNumOrder : int32_t { pnoLtoR, pnoCCW, pnoRtoL };
enum TPinColOrder : int32_t { pcoTtoB, pcoBtoT };
enum TDefTHTSape : int32_t { dthtAsPin, dthtRound, dthtRect, dthtRRect };
enum TLeadStyle : int32_t { lsSMTGW, lsSMTFlat, lsEndCap, lsBall, lsJL, lsTHTStr, lsTHT90 };

// One lead group: a set of leads generated together.
// The most pins (and lead groups) a package may have: a package text asking
// for more is refused before anything is built.
constexpr int32_t MaxPackagePins = 10000;

struct TLeadGroupRec {
  QString Desc;
  TLeadArrayStype Shape = ptGW;
  QString PinWizAppName; // external pin wizard that fills the group, empty when none
  int32_t PinCount = 0;
  int32_t RowCount = 0;
  QString RowCountText;
  int32_t PinPitch = 0;
  QString PinPitchText;
  int32_t RowPitch = 0;
  QString RowPitchText;
  int32_t ColPitch = 0;
  TLeadAlign PinLeadAlign = laCenter;
  TLeadAlign RowLeadAlign = laCenter;
  TPinNameStyle PinNameStyle = pnsARow;
  TPinNumOrder PinNumOrder = pnoCCW;
  TPinColOrder PinColOrder = pcoTtoB;
  int32_t XSize = 0;
  QString XSizeText;
  int32_t YSize = 0;
  QString YSizeText;
  int32_t XOffset = 0;
  int32_t YOffset = 0;
  int32_t TopLength = 0;
  int32_t BotLength = 0;
  QString TopLengthText = QStringLiteral("0");
  QString BotLengthText = QStringLiteral("0");
  TConSide ConSides = csAllTop;
  int32_t ConTopX = 0;
  int32_t ConTopY = 0;
  int32_t ConBotX = 0;
  int32_t ConBotY = 0;
  QString ConTopXText;
  QString ConTopYText;
  QString ConBotXText;
  QString ConBotYText;
  TPinShape PinShape = psRectangle;
  bool Slot = false;
  TLeadStyle LeadStyle = lsSMTGW;
  bool LeadSMT = true;
  TLeadType LType = ltSignal;
  TDefaultToe DefaultToe = dtAuto;
  int32_t ToeSize = 0;
  QString ToeSizeText = QStringLiteral("0");
  int32_t HeelSize = 0;
  QString HeelSizeText = QStringLiteral("0");
  int32_t SideSize = 0;
  QString SideSizeText = QStringLiteral("0");
  int32_t ToeSliderPos = 0;
  int32_t HeelSliderPos = 0;
  int32_t SideSliderPos = 0;
  QString DecalRuleName; // IPC-7351 lead type whose rules apply
  TIPC_Material DecalMaterial = maMed;
  int32_t BigHole = 2032;
  QString BigHoleText = QStringLiteral("80");
  int32_t MedHole = 508;
  QString MedHoleText = QStringLiteral("20");
  int32_t BigHoleRing = 635;
  QString BigHoleRingText = QStringLiteral("25");
  int32_t MedHoleRing = 254;
  QString MedHoleRingText = QStringLiteral("10");
  int32_t SmallHoleRing = 127;
  QString SmallHoleRingText = QStringLiteral("5");
  int32_t PADRound = 127;
  QString PADRoundText = QStringLiteral("5");
  TDefTHTSape DefTHTPadShape = dthtAsPin;
  int32_t PasteGasket = 0;
  QString PasteGasketText;
  int32_t PasteMinApp = 0;
  QString PasteMinAppText;
  int32_t PasteMinSpace = 0;
  QString PasteMinSpaceText;
  TAppShape AppShape = asAuto;
  bool Pin1PosAEnabled = false;
  bool Pin1PosAVisible = false;
  bool Pin1PosAChecked = false;
  QString Pin1PosACaption;
  bool Pin1PosBEnabled = false;
  bool Pin1PosBVisible = false;
  bool Pin1PosBChecked = false;
  QString Pin1PosBCaption;
  bool Pin1PosCEnabled = false;
  bool Pin1PosCVisible = false;
  bool Pin1PosCChecked = false;
  QString Pin1PosCCaption;
  bool Plated = false;

  // Back to the defaults; LType keeps its value.
  void Clear();

  friend bool operator==(const TLeadGroupRec &, const TLeadGroupRec &) = default;
};

// One lead with its pin, pad and paste data.
struct TLeadRec {
  int32_t XPosition = 0;
  int32_t YPosition = 0;
  int32_t XSize = 0;
  int32_t YSize = 0;
  QString XSizeText;
  QString YSizeText;
  int32_t TopLength = 0;
  int32_t BotLength = 0;
  QString TopLengthText = QStringLiteral("0");
  QString BotLengthText = QStringLiteral("0");
  int32_t GroupNumber = -1; // index into LeadGroups, -1 when none
  int32_t GroupPinID = -1;  // number within the group, -1 when none
  int32_t ShapeID = -1;     // index of the lead's shape in Pins, -1 when none
  TPinType PinType = ptAuto;
  bool Deleted = false; // kept in place so the indexes above stay valid
  QString Name;
  int32_t Number = 0;
  TPinShape PinShape = psRound;
  TPinShape PadShape = psRound;
  TLeadStyle LeadStyle = lsSMTGW;
  bool LeadSMT = false;
  bool OnTop = true;
  int32_t ConOffsetX = 0;
  int32_t ConOffsetY = 0;
  int32_t ToeSize = 0;
  int32_t HeelSize = 0;
  int32_t SideSize = 0;
  int32_t Drill = 0;
  int32_t PAD_XPos = 0;
  int32_t PAD_YPos = 0;
  int32_t AnnularRing = 127;
  int32_t PasteGasket = 0;
  int32_t PasteMinApp = 0;
  int32_t PasteMinSpace = 0;
  int32_t PADRound = 127;
  bool Slot = false;
  TToePosition Toe = toepNone;
  TAppShape AppShape = asAuto;
  // Set by hand; survive regeneration.
  bool LockedPos = false;
  bool LockedSize = false;
  bool LockedPAD = false;
  bool LockedPastePos = false;
  bool LockedPADPos = false;
  bool LockedPADToe = false;
  bool LockedPaste = false;
  bool LockedName = false;
  bool LockedHole = false;
  bool LockedAnnuRing = false;
  bool LockedPinType = false;
  TLeadType LType = ltSignal;
  bool Plated = true;
  int32_t StackNum = -1; // scratch of the PADS export: first lead with the same pad

  void Clear();

  friend bool operator==(const TLeadRec &, const TLeadRec &) = default;
};

using TLeadArray = std::vector<TLeadRec>;
using TLeadGroupArray = std::vector<TLeadGroupRec>;

// Sort entry used to put leads in pin order.
struct TSortRec {
  int32_t Index = 0;
  int32_t Value = 0;
  bool Deleted = false;
};

struct TID_Package {
  QString PackageName; // key of the package library
  QString Desc;
  QString Units; // "I" mils or "M" millimetres
  TP1DotPos P1DotPos = p1None;
  int32_t OutLineRound = 0;
  QString OutLineRoundText;
  int32_t PartHeight = 0;
  QString PartHeightText;
  int32_t OLWidth = 0;
  QString OLWidthText;
  int32_t OLHeight = 0;
  QString OLHeightText;
  TLeadAlign OLWidthAlign = laOutside;
  TLeadAlign OLHeightAlign = laOutside;
  bool ShowOutline = false;
  bool P1Notch = false;
  int32_t LineWidth = 0;
  QString LineWidthText;
  int32_t P1DotDia = 0;
  QString P1DotDiaText;
  bool BodyRect = true;
  bool Pin1Square = false;
  int32_t CenterWidth = 0;
  QString CenterWidthText;
  int32_t CenterHeight = 0;
  QString CenterHeightText;
  TLeadGroupArray LeadGroups;
  TLeadArray Leads;
  TID_DrawFileFormat Pins;    // one shape per lead, at the lead's ShapeID
  TID_DrawFileFormat Pads;    // PCB pads, same indexes as Pins
  TID_DrawFileFormat Paste;   // paste apertures
  TID_DrawFileFormat Outline; // body outline, pin-1 marks and courtyard
  bool OutlineLock = false;   // edited by hand: regeneration leaves it alone
  int32_t CourtX = 0;
  int32_t CourtY = 0;
  QString CourtXText;
  QString CourtYText;
  int32_t CourtXMax = 0;
  int32_t CourtXMin = 0;
  int32_t CourtYMax = 0;
  int32_t CourtYMin = 0;
  bool CourtIncludeOutline = false;
  int32_t UserGridDot = 0;
  int32_t UserGridX = 0;
  int32_t UserGridY = 0;
  QString UserGridDotUnits;
  QString UserGridUnits;
};

struct TDrillSize {
  int32_t Size = 0; // micrometres
  QChar Units;      // unit letter the size was given in
};

constexpr int MaxDrillSizes = 100;

// Set by the package text reader when it could not read a text; read by the
// package editor, which then closes without writing anything.
extern bool PackageReadFailed;
// Drill table of the editor's rule reader.
extern TDrillSize DrillSizes[MaxDrillSizes];
extern int32_t DrillSizeCount;
extern int32_t DrillAdder;

// Micrometres as millimetres with three decimals ("1.270").
QString MicronsToMMText(int32_t microns);
// Micrometres as mils with one decimal ("50.0").
QString MicronsToMilText(int32_t microns);
int32_t MilToMicron(int32_t mils);
int32_t MicronToMil(int32_t microns);

// The default package: one default gull-wing group. Leads and drawings are
// left as they are.
void InitPackage(TID_Package &package);

// A lead of this name is pin 1: "1" or "A1".
bool IsPin1Name(const QString &name);

// Index of the first lead named "1" or "A1" (deleted ones too); false and -1
// when there is none.
bool FindPin1Lead(const TID_Package &package, int32_t &index);

// The first live lead whose pad has no size (a side of zero or less), -1 when
// every pad has one. A non-plated mounting hole is a bare hole and needs no
// pad, only a drill. A lead without a pad shape is left to the caller.
int32_t FindSizelessPad(const TID_Package &package);
// "Pad of pin N has no size" for the first such lead (its name, else its
// place); empty when every pad has a size.
QString SizelessPadText(const TID_Package &package);

// No real part is larger than this (µm, 500 mm): a pad, a pin or a whole
// package beyond it is a typing slip, not a part.
constexpr int32_t MaxPartSize = 500'000;
// "Pad of pin N is larger than 500 mm", "Pin N ...", "Paste of pin N ...",
// "Package ..." or "Courtyard is larger than 500 mm" for the first live pad,
// pin or paste aperture, then the package's extent of all of them and the
// outline (the silkscreen), then its courtyard, beyond MaxPartSize; empty
// when none is.
QString OversizeText(const TID_Package &package);
// "Two pins are named N" for the first name that two live leads bear (names
// compared as the pin and pad window finds them: trimmed, in upper case);
// empty when every live lead's name is its own.
QString DoubledPinNameText(const TID_Package &package);
