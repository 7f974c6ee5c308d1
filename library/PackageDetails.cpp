/*
 * Shared globals, unit conversions, the default package, pin-1 lookup, and the size and name
 * checks used to refuse a package. The checks walk Leads in order and look up each live lead's
 * shape by its ShapeID in the Pads, Pins and Paste drawings. Each returns the first fault it
 * finds, either as a message for the user or as an index, and returns empty or -1 when there is
 * none. Extents are computed in 64 bits so that spans of extreme coordinates cannot overflow
 * before they are compared with MaxPartSize.
 */
#include "PackageDetails.h"

#include "Checked.h"
#include "UtilFiles.h"

#include <QSet>
#include <algorithm>

bool PackageReadFailed = false;
TDrillSize DrillSizes[MaxDrillSizes];
int32_t DrillSizeCount = 0;
int32_t DrillAdder = 0;

void TLeadGroupRec::Clear() {
  // Clear resets every field by assigning a default-built record, so the lead type is saved first
  // and put back; a group keeps its signal, mounting or shield kind across a reset.
  const TLeadType keep = LType;
  *this = TLeadGroupRec();
  LType = keep;
}

void TLeadRec::Clear() {
  *this = TLeadRec();
}

// Example: 1270 µm divided by 1000 gives "1.270".
QString MicronsToMMText(int32_t microns) {
  return QString::number(microns / 1000.0, 'f', 3);
}

// Example: 1270 µm divided by 25.4 gives "50.0"; MicronToMil rounds the same quotient to a whole
// mil, so 635 µm becomes 25.
QString MicronsToMilText(int32_t microns) {
  return QString::number(microns / 25.4, 'f', 1);
}

int32_t MilToMicron(int32_t mils) {
  return MilsToMicrons(mils);
}

int32_t MicronToMil(int32_t microns) {
  return RoundToInt(microns / 25.4);
}

// Resizing to one drops every group after the first, or creates one when there was none; that one
// group is then cleared and filled below.
void InitPackage(TID_Package &package) {
  package.LeadGroups.resize(1);
  TLeadGroupRec &group = package.LeadGroups[0];
  group.Clear();

  package.PackageName.clear();
  package.Desc = QStringLiteral("None");
  package.Units = QStringLiteral("I");
  package.P1DotPos = p1None;

  const QString fifty = QStringLiteral("50");
  package.OutLineRound = 50;
  package.OutLineRoundText = fifty;
  package.PartHeight = 50;
  package.PartHeightText = fifty;
  package.OLWidth = 50;
  package.OLWidthText = fifty;
  package.OLHeight = 50;
  package.OLHeightText = fifty;
  package.OLWidthAlign = laOutside;
  package.OLHeightAlign = laOutside;
  package.ShowOutline = false;
  package.P1Notch = false;
  package.LineWidth = 50;
  package.LineWidthText = fifty;
  package.P1DotDia = 50;
  package.P1DotDiaText = fifty;
  package.BodyRect = true;
  package.OutlineLock = false;

  package.UserGridDot = 100;
  package.UserGridDotUnits = QStringLiteral("I");
  package.UserGridX = 10;
  package.UserGridY = 10;
  package.UserGridUnits = QStringLiteral("I");

  package.CourtX = 50;
  package.CourtXText = fifty;
  package.CourtY = 50;
  package.CourtYText = fifty;
  package.CourtXMax = 50;
  package.CourtXMin = 50;
  package.CourtYMax = 50;
  package.CourtYMin = 50;
  package.CourtIncludeOutline = false;
  package.CenterWidth = 50;
  package.CenterWidthText = fifty;
  package.CenterHeight = 50;
  package.CenterHeightText = fifty;
  package.Pin1Square = false;

  // The default gull-wing group.
  group.Shape = ptGW;
  group.PinCount = 0;
  group.RowCount = 1;
  group.RowCountText = QStringLiteral("1");
  group.PinPitch = 50;
  group.PinPitchText = fifty;
  group.RowPitch = 50;
  group.RowPitchText = fifty;
  group.ColPitch = 50;
  group.PinLeadAlign = laOutside;
  group.RowLeadAlign = laOutside;
  group.PinNameStyle = pnsNRow;
  group.PinNumOrder = pnoCCW;
  group.PinColOrder = pcoBtoT;
  group.XSize = 50;
  group.XSizeText = fifty;
  group.YSize = 50;
  group.YSizeText = fifty;
  group.XOffset = 0;
  group.YOffset = 0;
  group.DefaultToe = dtNone;
  group.ConSides = csAllTop;
  group.ConTopX = 50;
  group.ConTopXText = fifty;
  group.ConTopY = 50;
  group.ConTopYText = fifty;
  group.ConBotX = 50;
  group.ConBotXText = fifty;
  group.ConBotY = 50;
  group.ConBotYText = fifty;
  group.PinShape = psRectangle;
  group.LeadSMT = true;
  group.PasteGasket = 50;
  group.PasteGasketText = fifty;
  group.PasteMinApp = 50;
  group.PasteMinAppText = fifty;
  group.PasteMinSpace = 50;
  group.PasteMinSpaceText = fifty;
  group.AppShape = asNone;
  group.DecalRuleName.clear();
  group.DecalMaterial = maMin;
}

bool IsPin1Name(const QString &name) {
  return name == QLatin1String("1") || name == QLatin1String("A1");
}

// Deleted leads are checked too, and the lowest index wins when one lead is named "1" and another
// "A1".
bool FindPin1Lead(const TID_Package &package, int32_t &index) {
  index = -1;
  for (size_t i = 0; i < package.Leads.size(); ++i) {
    if (IsPin1Name(package.Leads[i].Name)) {
      index = int32_t(i);
      return true;
    }
  }
  return false;
}

int32_t FindSizelessPad(const TID_Package &package) {
  for (size_t i = 0; i < package.Leads.size(); ++i) {
    const TLeadRec &l = package.Leads[i];
    // Deleted leads and leads whose ShapeID falls outside the pad drawing are passed over, not
    // reported.
    if (l.Deleted || l.ShapeID < 0 || l.ShapeID >= package.Pads.UsedShapes())
      continue;
    // A bare hole, an unplated mounting lead that is not surface-mount, is judged by its drill
    // alone: a drill of 0 or less reports it, any other drill passes it whatever its pad shape.
    if (!l.LeadSMT && l.LType == ltMount && !l.Plated) {
      if (l.Drill <= 0)
        return int32_t(i);
      continue;
    }
    const TID_DrawRecord &pad = package.Pads.Shapes[size_t(l.ShapeID)];
    bool sized = true;
    // Arc shapes count as sized whatever their values.
    switch (pad.GraphicType) {
    case TID_GraphicType::SolidCircle:
    case TID_GraphicType::PolyLine:
      // Drawn as a stroke: its width is the pad's smaller side.
      sized = pad.Width > 0;
      break;
    case TID_GraphicType::SolidRect:
    case TID_GraphicType::SolidRRect:
    case TID_GraphicType::Polygon:
      // Widened to 64 bits so XMax - XMin of extreme values cannot overflow; a span of zero or
      // less on either axis marks the pad sizeless.
      sized = int64_t(pad.XMax) - pad.XMin > 0 && int64_t(pad.YMax) - pad.YMin > 0;
      break;
    case TID_GraphicType::ArcPoints:
      break;
    }
    if (!sized)
      return int32_t(i);
  }
  return -1;
}

QString SizelessPadText(const TID_Package &package) {
  const int32_t lead = FindSizelessPad(package);
  if (lead < 0)
    return QString();
  // An unnamed lead is named by its place counted from 1: lead index 4 is reported as "Pad of pin
  // 5 has no size".
  QString name = package.Leads[size_t(lead)].Name;
  if (name.isEmpty())
    name = QString::number(lead + 1);
  return QStringLiteral("Pad of pin ") + name + QStringLiteral(" has no size");
}

namespace {

// A shape's box in package coordinates (its extent about its place).
struct TShapeBox {
  int64_t X0, Y0, X1, Y1;
};

TShapeBox BoxOfShape(const TID_DrawRecord &shape) {
  // Works on a copy so that recalculating the extent leaves the package's own drawing untouched.
  TID_DrawRecord s = shape;
  CalcShapeExtent(s);
  return {int64_t(s.X) + s.XMin, int64_t(s.Y) + s.YMin, int64_t(s.X) + s.XMax,
          int64_t(s.Y) + s.YMax};
}

bool Oversize(const TShapeBox &b) {
  // The limit itself is allowed: a span of exactly 500000 µm passes, 500001 fails.
  return b.X1 - b.X0 > MaxPartSize || b.Y1 - b.Y0 > MaxPartSize;
}

QString PinNameOf(const TID_Package &package, size_t lead) {
  const QString name = package.Leads[lead].Name;
  return name.isEmpty() ? QString::number(lead + 1) : name;
}

} // namespace

QString OversizeText(const TID_Package &package) {
  // MaxPartSize / 1000 gives " is larger than 500 mm".
  const QString limit = QStringLiteral(" is larger than ") + QString::number(MaxPartSize / 1000) +
                        QStringLiteral(" mm");
  bool any = false;
  TShapeBox all{0, 0, 0, 0};
  // Grows the running box to cover b; the first box replaces the zero start so the union does not
  // take in the origin.
  const auto take = [&](const TShapeBox &b) {
    if (!any)
      all = b;
    all = {std::min(all.X0, b.X0), std::min(all.Y0, b.Y0), std::max(all.X1, b.X1),
           std::max(all.Y1, b.Y1)};
    any = true;
  };
  for (size_t i = 0; i < package.Leads.size(); ++i) {
    const TLeadRec &l = package.Leads[i];
    if (l.Deleted || l.ShapeID < 0)
      continue;
    // One ShapeID indexes the pad, pin and paste drawings alike; each drawing is checked only
    // where it holds that index.
    if (l.ShapeID < package.Pads.UsedShapes()) {
      const TShapeBox b = BoxOfShape(package.Pads.Shapes[size_t(l.ShapeID)]);
      if (Oversize(b))
        return QStringLiteral("Pad of pin ") + PinNameOf(package, i) + limit;
      take(b);
    }
    if (l.ShapeID < package.Pins.UsedShapes()) {
      const TShapeBox b = BoxOfShape(package.Pins.Shapes[size_t(l.ShapeID)]);
      if (Oversize(b))
        return QStringLiteral("Pin ") + PinNameOf(package, i) + limit;
      take(b);
    }
    // A paste gasket below zero or a minimum aperture grows the paste past the pad.
    if (l.ShapeID < package.Paste.UsedShapes() && !package.Paste.Shapes[size_t(l.ShapeID)].Deleted) {
      const TShapeBox b = BoxOfShape(package.Paste.Shapes[size_t(l.ShapeID)]);
      if (Oversize(b))
        return QStringLiteral("Paste of pin ") + PinNameOf(package, i) + limit;
      take(b);
    }
  }
  // The outline layer is the silkscreen (body, pin-1 marks, hand-drawn
  // figures): a figure beyond the limit makes the package so.
  for (int32_t i = 0; i < package.Outline.UsedShapes(); ++i)
    if (!package.Outline.Shapes[size_t(i)].Deleted)
      take(BoxOfShape(package.Outline.Shapes[size_t(i)]));
  // Each shape can pass alone while the union fails: pads spanning -300000 to -200000 and 200000
  // to 300000 are 100 mm each but 600 mm together, so the package is reported.
  if (any && Oversize(all))
    return QStringLiteral("Package") + limit;
  // The courtyard is the package's room on the board: its spacing counts too.
  if (int64_t(package.CourtXMax) - package.CourtXMin > MaxPartSize ||
      int64_t(package.CourtYMax) - package.CourtYMin > MaxPartSize)
    return QStringLiteral("Courtyard") + limit;
  return QString();
}

QString DoubledPinNameText(const TID_Package &package) {
  QSet<QString> seen;
  for (const TLeadRec &l : package.Leads) {
    if (l.Deleted)
      continue;
    // Names are compared trimmed and in upper case, so " a1" and "A1" clash; the message shows the
    // second lead's name trimmed but as typed. Empty names are skipped, so any number of unnamed
    // leads pass.
    const QString name = l.Name.trimmed().toUpper();
    if (name.isEmpty())
      continue;
    if (seen.contains(name))
      return QStringLiteral("Two pins are named ") + l.Name.trimmed();
    seen.insert(name);
  }
  return QString();
}
