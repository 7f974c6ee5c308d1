#include "SamplePackList.h"

#include "PackPipeline.h"
#include "PackageIO.h"
#include "PadRules.h"
#include "PickAPackage.h"
#include "UtilFiles.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

const char *const ChipLarge = "Chip Components, 1608 (0603) and Larger";
const char *const ChipSmall = "Chip Components, Smaller than 1608 (0603)";
const char *const Molded = "Molded Body Components, Inward L Leads";
const char *const GullWide = "Gull Wing Leads, Pitch > 0.625 mm";
const char *const GullFine = "Gull Wing Leads, Pitch <= 0.625 mm";
const char *const NoLead = "Bottom Only Terminations (QFN, SON)";

// Chip parts: pitch is the body length over the terminals, X the terminal
// length, Y the terminal width (maximum material, as on the data sheet).
TSampleGroup Chip(int32_t length, int32_t terminal, int32_t width, const char *rule) {
  return {ptDiscrete, 2, 1, length, 0, terminal, width, rule};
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

} // namespace

const QString SamplePackUserName = QStringLiteral("Tarnwick");

// Older than any package of the package service: a download replaces a
// sample by the service's package of the same name, and the samples it does
// not hold stay (they are not the service's own).
double SamplePackDate() {
  return DateTimeToDays(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
}

const std::vector<TSamplePack> &SamplePackList() {
  static const std::vector<TSamplePack> list = {
      {"0402", "Chip component 0402 (1005 metric): R0402 C0402", Chip(1100, 350, 550, ChipSmall)},
      {"0603", "Chip component 0603 (1608 metric): R0603 C0603 L0603 F0603 LED0603", Chip(1750, 500, 950, ChipLarge)},
      {"0805", "Chip component 0805 (2012 metric): R0805 C0805", Chip(2200, 600, 1400, ChipLarge)},
      {"1206", "Chip component 1206 (3216 metric): R1206 C1206", Chip(3400, 750, 1750, ChipLarge)},
      {"2512", "Chip component 2512 (6332 metric): R2512", Chip(6500, 750, 3350, ChipLarge)},
      {"CASE-B", "Tantalum capacitor case B (3528 metric): CTANT_B", Chip(3700, 1100, 2300, Molded)},
      {"CAE-8X10", "Aluminium electrolytic capacitor 8 x 10 mm, SMD: CAE_8X10", Chip(10500, 2800, 1100, Molded)},
      {"IND-4X4", "Shielded power inductor 4 x 4 mm: IND4X4", Chip(4200, 1300, 3600, Molded)},
      {"SOD-123", "Diode SOD-123: SOD123", Chip(3850, 600, 700, GullWide)},
      {"SOD-323", "Diode SOD-323: SOD323", Chip(2700, 450, 400, GullWide)},
      {"SOT-23", "Transistor SOT-23, 3 leads: SOT23", {ptGW, 3, 2, 1900, 2640, 500, 600, GullWide}},
      {"SOT-223", "SOT-223, 4 equal leads in two rows (draw the tab pad before use): SOT223", {ptGW, 4, 2, 2300, 7300, 840, 1800, GullWide}},
      {"SOIC-8", "SOIC-8, 3.9 mm body, 1.27 mm pitch: SOIC8", {ptGW, 8, 2, 1270, 6200, 510, 1270, GullWide}},
      {"LQFP-48", "LQFP-48, 7 x 7 mm body, 0.5 mm pitch: LQFP48", {ptQuad, 48, 12, 500, 9200, 270, 750, GullFine}},
      {"QFN-24", "QFN-24, 4 x 4 mm body, 0.5 mm pitch, exposed pad: QFN24_4X4", {ptQuad, 24, 6, 500, 4100, 300, 500, NoLead}, 2700},
      {"3225", "Crystal 3.2 x 2.5 mm, 4 pads: XTAL3225", {ptGW, 4, 2, 2200, 2700, 1400, 1150, NoLead}},
      {"SW-6X6", "Tactile switch 6 x 6 mm, SMD: SW_6X6", {ptGW, 4, 2, 4500, 8500, 1000, 1500, GullWide}},
      {"USB-MICROB", "USB Micro-B receptacle, signal pins only: USB_MICROB", {ptGW, 5, 1, 650, 0, 400, 1350, GullFine}},
      {"HDR-2X5", "Pin header 2 x 5, 2.54 mm, through-hole: HDR2X5", {ptGW, 10, 2, 2540, 2540, 1020, 1020, ""}},
      {"TB-2-508", "Terminal block 2 positions, 5.08 mm, through-hole: TB2_508", {ptDiscrete, 2, 1, 5080, 0, 1700, 1700, ""}},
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
  pkg.CourtX = pkg.CourtY = 250; // the rule file's courtyard excess at the nominal density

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
  } else {
    g.PinLeadAlign = s.Shape == ptDiscrete ? laOutside : laCenter;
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
  }
  // The group keeps the density and slider positions its pads are made with,
  // so the editor shows them and applying the rules again gives these pads.
  g.DecalMaterial = ed.Form.IPCMax ? maMax : ed.Form.IPCMin ? maMin : maMed;
  g.ToeSliderPos = ed.Form.ToeBar;
  g.HeelSliderPos = ed.Form.HeelBar;
  g.SideSliderPos = ed.Form.SideBar;
  ed.PackageValid = true;
  RegeneratePackage(ed);
  if (!ed.PackageValid || int(pkg.Leads.size()) < s.Pins) {
    error = QStringLiteral("the generated package is not valid");
    return false;
  }
  if (const int32_t bad = FindSizelessPad(pkg); bad >= 0) {
    error = SizelessPadText(pkg, bad);
    return false;
  }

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
