#include "SamplePackList.h"

#include "PackPipeline.h"
#include "Checked.h"
#include "PackageIO.h"
#include "PadRules.h"
#include "PickAPackage.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <utility>

namespace {

const char *const ChipLarge = "Chip Components, 1608 (0603) and Larger";
const char *const ChipSmall = "Chip Components, Smaller than 1608 (0603)";
const char *const Molded = "Molded Body Components, Inward L Leads";
const char *const GullWide = "Gull Wing Leads, Pitch > 0.625 mm";
const char *const GullFine = "Gull Wing Leads, Pitch <= 0.625 mm";
const char *const NoLead = "Bottom Only Terminations (QFN, SON)";

// Chip parts: pitch is the body length over the terminals, X the terminal
// length, Y the terminal width.
//
// The lead sizes below are the data sheet's with its tolerances folded in as
// IPC-7351 folds them: the editor adds the rule file's fixed toe, heel and
// side goals to the sizes it is given, so these give the standard's nominal
// land pattern of each part (the data-sheet dimensions and that land pattern
// are checked in the sample tests).
TSampleGroup Chip(int32_t length, int32_t terminal, int32_t width, const char *rule) {
  return {ptDiscrete, 2, 1, length, 0, terminal, width, rule};
}

// A two-lead part built on the land pattern its data sheet recommends (the
// small diodes, whose makers ask for shorter pads than the gull-wing goals
// give): length over the pads, pad length and pad width.
TSampleGroup RecommendedPads(int32_t overall, int32_t length, int32_t width) {
  return {ptDiscrete, 2, 1, overall, 0, length, width, GullWide, true};
}

// The editor shows and reads a package's lengths through their typed texts,
// not the numbers beside them: a package made outside the editor gets the
// texts a user would have typed for its numbers (millimetres, which the
// editor reads back to the micrometre).
void TypeLengthTexts(TID_Package &p) {
  const auto type = [](int32_t value, QString &text) { text = MicronsToMMText(value); };
  type(p.OutLineRound, p.OutLineRoundText);
  type(p.PartHeight, p.PartHeightText);
  type(p.OLWidth, p.OLWidthText);
  type(p.OLHeight, p.OLHeightText);
  type(p.LineWidth, p.LineWidthText);
  type(p.P1DotDia, p.P1DotDiaText);
  type(p.CenterWidth, p.CenterWidthText);
  type(p.CenterHeight, p.CenterHeightText);
  type(p.CourtX, p.CourtXText);
  type(p.CourtY, p.CourtYText);
  for (TLeadGroupRec &g : p.LeadGroups) {
    g.RowCountText = QString::number(g.RowCount);
    type(g.PinPitch, g.PinPitchText);
    type(g.RowPitch, g.RowPitchText);
    if (g.ColPitch != g.RowPitch)
      g.RowPitchText += QLatin1Char('\\') + MicronsToMMText(g.ColPitch);
    type(g.XSize, g.XSizeText);
    type(g.YSize, g.YSizeText);
    type(g.TopLength, g.TopLengthText);
    type(g.BotLength, g.BotLengthText);
    type(g.ConTopX, g.ConTopXText);
    type(g.ConTopY, g.ConTopYText);
    type(g.ConBotX, g.ConBotXText);
    type(g.ConBotY, g.ConBotYText);
    type(g.ToeSize, g.ToeSizeText);
    type(g.HeelSize, g.HeelSizeText);
    type(g.SideSize, g.SideSizeText);
    type(g.BigHole, g.BigHoleText);
    type(g.MedHole, g.MedHoleText);
    type(g.BigHoleRing, g.BigHoleRingText);
    type(g.MedHoleRing, g.MedHoleRingText);
    type(g.SmallHoleRing, g.SmallHoleRingText);
    type(g.PADRound, g.PADRoundText);
    type(g.PasteGasket, g.PasteGasketText);
    type(g.PasteMinApp, g.PasteMinAppText);
    type(g.PasteMinSpace, g.PasteMinSpaceText);
  }
}

// The body outline about the origin ("Origin" on both axes, half the body
// added each way), the pin-1 mark the editor draws for the style, and a
// courtyard round pads and body. The form's switches are set as the opened
// package sets them, so the editor regenerates the same outline.
void SetBodyOutline(TPackEditState &ed, const TSamplePack &sample) {
  TID_Package &pkg = ed.CurPackage;
  TLeadGroupRec &g = ed.Group();
  TPackEditSettings &f = ed.Form;
  pkg.ShowOutline = f.OLShowBox = sample.BodyX > 0 && sample.BodyY > 0;
  pkg.OLWidthAlign = pkg.OLHeightAlign = laOrigin;
  pkg.OLWidth = sample.BodyX / 2;
  pkg.OLHeight = sample.BodyY / 2;
  pkg.LineWidth = 100;
  pkg.P1DotDia = 200; // small enough to stay inside the courtyard
  pkg.BodyRect = f.BodyShapeRect = true;
  pkg.CourtIncludeOutline = true;
  pkg.P1DotPos = p1None;
  pkg.P1Notch = f.P1Notch = false;
  switch (sample.Group.Shape) {
  case ptGW: // a notch at pin 1's end of the body
    pkg.P1Notch = f.P1Notch = sample.Polarised;
    break;
  case ptQuad: // chamfered corner and dot at pin 1
    g.Pin1PosCChecked = f.Pin1PosCBtn = sample.Polarised;
    break;
  default: // a dot above pin 1
    if (sample.Polarised)
      pkg.P1DotPos = p1Top;
    break;
  }
  f.P1DotTop = pkg.P1DotPos == p1Top;
  f.P1DotBottom = pkg.P1DotPos == p1Bottom;
  f.P1DotCenter = pkg.P1DotPos == p1Center;
  f.P1DotNone = pkg.P1DotPos == p1None;
}

void ApplyLeadEdits(TID_Package &pkg, const std::vector<TSampleLeadEdit> &edits) {
  for (const TSampleLeadEdit &e : edits)
    for (TLeadRec &l : pkg.Leads) {
      if (l.GroupNumber != 0 || l.GroupPinID != e.GroupPin || l.PinType != ptAuto)
        continue;
      l.Deleted = e.Deleted;
      if (e.Name) {
        l.Name = QString::fromLatin1(e.Name);
        l.LockedName = true;
      }
      if (e.XSize > 0) {
        l.XSize = e.XSize;
        l.XSizeText = MicronsToMMText(e.XSize);
        l.LockedSize = true;
      }
    }
}

TToePosition TurnedToe(TToePosition toe) {
  switch (toe) {
  case toepBottom:
    return toepLeft;
  case toepTop:
    return toepRight;
  case toepLeft:
    return toepTop;
  case toepRight:
    return toepBottom;
  case toepNone:
    break;
  }
  return toe;
}

// The editor generates rows along X with pin 1 at the lower left; the usual
// zero orientation (IPC-7351B, and the CAD tools whose placement files are
// read) has pin 1 at the upper left with the rows upright. The package is
// turned a quarter clockwise as a user turns it by hand: each lead carried
// to its turned place with its size and toe turned (kept there by its
// locks, the pads and paste following from the rules), the outline turned
// (kept by its lock).
void TurnQuarterClockwise(TID_Package &pkg) {
  const auto turn = [](int32_t &x, int32_t &y) {
    const int32_t was = x;
    x = y;
    y = CheckedSub(0, was);
  };
  for (TLeadRec &l : pkg.Leads) {
    turn(l.XPosition, l.YPosition);
    turn(l.ConOffsetX, l.ConOffsetY);
    std::swap(l.XSize, l.YSize);
    std::swap(l.XSizeText, l.YSizeText);
    l.Toe = TurnedToe(l.Toe);
    l.LockedPos = l.LockedSize = l.LockedPADToe = true;
  }
  for (int32_t i = 0; i < pkg.Outline.UsedShapes(); ++i) {
    TID_DrawRecord &shape = pkg.Outline.Shapes[size_t(i)];
    turn(shape.X, shape.Y);
    const size_t values = shape.UsedValues();
    if (values >= 2) {
      for (size_t v = 0; v + 1 < values; v += 2)
        turn(shape.XYList[v], shape.XYList[v + 1]);
      CalcShapeExtent(shape);
    } else {
      const TID_DrawRecord was = shape;
      shape.XMin = was.YMin;
      shape.XMax = was.YMax;
      shape.YMin = CheckedSub(0, was.XMax);
      shape.YMax = CheckedSub(0, was.XMin);
    }
  }
  CalcFileExtent(pkg.Outline);
  pkg.OutlineLock = true;
}

} // namespace

int32_t SampleLiveLeads(const TSamplePack &sample) {
  int32_t n = sample.Group.Pins + (sample.CenterPad > 0 ? 1 : 0);
  for (const TSampleLeadEdit &e : sample.Edits)
    if (e.Deleted)
      --n;
  return n;
}

// Older than any package of the package service: a download replaces a
// sample by the service's package of the same name, and the samples it does
// not hold stay (they are not the service's own).
double SamplePackDate() {
  return DateTimeToDays(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
}

const std::vector<TSamplePack> &SamplePackList() {
  static const std::vector<TSamplePack> list = {
      {"0402", "Chip component 0402 (1005 metric): R0402 C0402", Chip(1110, 395, 570, ChipSmall), 0, 1000, 500},
      {"0603", "Chip component 0603 (1608 metric): R0603 C0603 L0603 F0603 LED0603", Chip(1760, 545, 960, ChipLarge), 0, 1600, 800},
      {"0805", "Chip component 0805 (2012 metric): R0805 C0805", Chip(2210, 680, 1410, ChipLarge), 0, 2000, 1250},
      {"1206", "Chip component 1206 (3216 metric): R1206 C1206", Chip(3410, 810, 1760, ChipLarge), 0, 3200, 1600},
      {"2512", "Chip component 2512 (6332 metric): R2512", Chip(6510, 815, 3360, ChipLarge), 0, 6350, 3200},
      {"CASE-B", "Tantalum capacitor case B (3528 metric): CTANT_B", Chip(3710, 1145, 2310, Molded), 0, 3500, 2800, true},
      {"CAE-8X10", "Aluminium electrolytic capacitor 8 x 10 mm, SMD: CAE_8X10", Chip(10510, 2920, 1110, Molded), 0, 8300, 8300, true},
      {"IND-4X4", "Shielded power inductor 4 x 4 mm: IND4X4", Chip(4210, 1380, 3610, Molded), 0, 4000, 4000},
      {"SOD-123", "Diode SOD-123: SOD123", RecommendedPads(4190, 915, 1220), 0, 2700, 1600, true},
      {"SOD-323", "Diode SOD-323: SOD323", RecommendedPads(2850, 625, 830), 0, 1700, 1250, true},
      {"SOT-23", "Transistor SOT-23, 3 leads: SOT23", {ptGW, 3, 2, 1900, 2650, 510, 765, GullWide}, 0, 2900, 1300, true},
      // Three leads, and the tab in line with the middle one: the rows'
      // outer leads on the tab's side deleted, its middle lead widened to
      // the tab and named 4.
      {"SOT-223", "SOT-223, 3 leads and tab: SOT223", {ptGW, 6, 2, 2300, 7310, 850, 1265, GullWide}, 0, 6500, 3500, true,
       {{3, true, nullptr, 0}, {4, false, "4", 3110}, {5, true, nullptr, 0}}},
      {"SOIC-8", "SOIC-8, 3.9 mm body, 1.27 mm pitch: SOIC8", {ptGW, 8, 2, 1270, 6210, 520, 1265, GullWide}, 0, 4900, 3900, true},
      {"LQFP-48", "LQFP-48, 7 x 7 mm body, 0.5 mm pitch: LQFP48", {ptQuad, 48, 12, 500, 9210, 290, 855, GullFine}, 0, 7000, 7000, true},
      {"QFN-24", "QFN-24, 4 x 4 mm body, 0.5 mm pitch, exposed pad: QFN24_4X4", {ptQuad, 24, 6, 500, 4110, 320, 545, NoLead}, 2700, 4000, 4000, true},
      {"3225", "Crystal 3.2 x 2.5 mm, 4 pads: XTAL3225", {ptGW, 4, 2, 2200, 2610, 1310, 1045, NoLead}, 0, 3200, 2500, true},
      {"SW-6X6", "Tactile switch 6 x 6 mm, SMD: SW_6X6", {ptGW, 4, 2, 4500, 8510, 1010, 1560, GullWide}, 0, 6000, 6000},
      // Through-hole leads by their own size across; the editor adds its
      // allowance for the hole (the maker's 1.0 and 1.3 mm holes).
      {"HDR-2X5", "Pin header 2 x 5, 2.54 mm, through-hole: HDR2X5", {ptGW, 10, 2, 2540, 2540, 800, 800, ""}, 0, 12700, 5080},
      {"TB-2-508", "Terminal block 2 positions, 5.08 mm, through-hole: TB2_508", {ptDiscrete, 2, 1, 5080, 0, 1100, 1100, ""}, 0, 10160, 7600},
  };
  return list;
}

bool MakeSamplePackage(const TSamplePack &sample, const QString &ruleDir, TPackageRec &rec,
                       QString &error) {
  TPackEditState ed;
  InitPackage(ed.CurPackage);
  ed.PackDataDir = ruleDir;
  ReadIPCRules(ed);
  ReadDrillRules(ed);
  TID_Package &pkg = ed.CurPackage;
  pkg.PackageName = QString::fromLatin1(sample.Name);
  pkg.Desc = QString::fromLatin1(sample.Desc);
  pkg.CenterWidth = pkg.CenterHeight = sample.CenterPad;
  pkg.CourtX = pkg.CourtY = 250; // through-hole: the nominal courtyard excess

  const TSampleGroup &s = sample.Group;
  TLeadGroupRec &g = ed.Group();
  const bool tht = QLatin1String(s.LeadType).isEmpty();
  g.Shape = s.Shape;
  g.PinCount = s.Pins;
  g.RowCount = s.Rows;
  g.PinPitch = s.Pitch;
  g.RowPitch = g.ColPitch = s.Span;
  g.XSize = s.XSize;
  g.YSize = s.YSize;
  g.DefaultToe = dtAuto;
  if (tht) {
    // Pitch between pin centres; round plated holes sized by the drill rules.
    g.PinLeadAlign = g.RowLeadAlign = laCenter;
    g.PinShape = psRound;
    g.LeadStyle = lsTHTStr;
    g.LeadSMT = false;
    g.Plated = true;
    g.PinNumOrder = pnoLtoR;
    g.PinNameStyle = s.Rows > 1 ? pnsNCol : pnsNRow;
    pkg.Pin1Square = true;
    // The ring rules of the rule file, as the form hands them to a package
    // made in the editor.
    const TPackEditSettings &f = ed.Form;
    const std::pair<const QString *, int32_t *> rings[] = {
        {&f.BigHole, &g.BigHole},         {&f.BigHoleRing, &g.BigHoleRing},
        {&f.MedHole, &g.MedHole},         {&f.MedHoleRing, &g.MedHoleRing},
        {&f.SmallHoleRing, &g.SmallHoleRing}, {&f.PADRound, &g.PADRound}};
    for (const auto &[text, value] : rings) {
      QChar unit;
      if (!ParseDimension(*text, *value, unit)) {
        error = QStringLiteral("through-hole rule does not read: ") + *text;
        return false;
      }
    }
  } else {
    // Along a row the pitch is between pin centres; a quad's columns are
    // spaced like its rows, across the outside edges, so both come out square.
    g.PinLeadAlign = s.Shape == ptGW ? laCenter : laOutside;
    g.RowLeadAlign = laOutside;
    g.PinShape = psRectangle;
    g.AppShape = asAuto;
    g.LeadStyle = s.Shape == ptDiscrete ? lsEndCap : lsSMTGW;
    g.LeadSMT = true;
    SelectIPCLeadType(ed, QString::fromLatin1(s.LeadType));
    if (g.DecalRuleName != QLatin1String(s.LeadType)) {
      error = QStringLiteral("lead type not in the rule file: ") + QString::fromLatin1(s.LeadType);
      return false;
    }
    // The rule file's courtyard excess of the lead type at the nominal density.
    const int type = ed.Form.IPCLeadTypeIndex;
    if (type >= 0 && type < MaxIPCLeadTypes)
      pkg.CourtX = pkg.CourtY = ed.IPCRules[size_t(type)][IPCRuleColumns - 2];
  }
  // The group keeps the density and slider positions its pads are made with,
  // so the editor shows them and applying the rules again gives these pads.
  g.DecalMaterial = ed.Form.IPCMax ? maMax : ed.Form.IPCMin ? maMin : maMed;
  g.ToeSliderPos = ed.Form.ToeBar;
  g.HeelSliderPos = ed.Form.HeelBar;
  g.SideSliderPos = ed.Form.SideBar;
  SetBodyOutline(ed, sample);
  ed.PackageValid = true;
  RegeneratePackage(ed);
  if (!sample.Edits.empty() && ed.PackageValid) {
    ApplyLeadEdits(pkg, sample.Edits);
    // The locks keep the edits through this and every later regeneration.
    RegeneratePackage(ed);
  }
  if (s.PadIsLead && ed.PackageValid) {
    // Each pad given no toe, heel or side in the pin and pad window, as a
    // user sets a maker's footprint; the lock keeps it from the sliders.
    for (TLeadRec &l : pkg.Leads) {
      l.ToeSize = l.HeelSize = l.SideSize = 0;
      l.LockedPAD = true;
    }
    RegeneratePackage(ed);
  }
  if ((s.Shape == ptGW || s.Shape == ptQuad) && ed.PackageValid) {
    TurnQuarterClockwise(pkg);
    RegeneratePackage(ed);
  }
  if (!ed.PackageValid || int(pkg.Leads.size()) < s.Pins) {
    error = QStringLiteral("the generated package is not valid");
    return false;
  }
  error = SizelessPadText(pkg);
  if (!error.isEmpty())
    return false;

  TypeLengthTexts(pkg);

  QString packageText;
  QString viewText;
  PackageToText(pkg, packageText, viewText);
  rec.Clear();
  if (!ReadPackageViewText(viewText, rec)) {
    error = QStringLiteral("the view text does not read back");
    return false;
  }
  rec.Package = pkg.PackageName;
  rec.UserName = SamplePackUserName;
  rec.CreateDate = SamplePackDate();
  rec.Status = 0;
  rec.PackData = packageText;
  if (!rec.PackData.endsWith(QLatin1String("\r\n")))
    rec.PackData += QStringLiteral("\r\n");
  return true;
}
