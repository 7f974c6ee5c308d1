/*
 * Holds the window-free arithmetic of the assembly view. JobBoardExtents gathers the board extents
 * from the outline, the bill of materials and the layers, and FitScale and ZoomTransform turn
 * those extents into a world-to-pixel transform. VisibleRect and PixelToBoardOf read that
 * transform back, mirroring X for the bottom side. The part helpers (look, side, centre, nearest)
 * work in the same mils, so a click converted by PixelToBoardOf can go straight to NearestPart or
 * NearestOriMark. Results are saturated into 32 bits instead of wrapping.
 */
#include "BoardGeometry.h"

#include "Checked.h"
#include "TW_Data.h"
#include "UtilGeometry.h"
#include "UtilText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Clamps a 64-bit sum into int32, so edge arithmetic near the limits saturates instead of
// wrapping.
int32_t Saturate(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

// Extents grown in 64 bits, so that coordinates near the 32-bit limits
// cannot wrap.
struct TGrowing {
  // The ±100000 starting values act as "nothing grown" markers; JobBoardExtents checks against
  // them before trusting the extents.
  int64_t MinX = 100000, MaxX = -100000, MinY = 100000, MaxY = -100000;
  void Grow(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    MaxX = std::max(MaxX, x2);
    MaxY = std::max(MaxY, y2);
    MinX = std::min(MinX, x1);
    MinY = std::min(MinY, y1);
  }
};

void GrowByLayer(TGrowing &g, const TID_DrawFileFormat &layer) {
  if (layer.ShapeCount > 0)
    g.Grow(layer.XMin, layer.YMin, layer.XMax, layer.YMax);
}

// The package box turned about its origin, as the extents take it: the
// bounding box of the four turned corners, started from -100000 / 100000.
bool TurnedBox(const TID_Rect &box, int32_t rotation, int64_t &x1, int64_t &y1, int64_t &x2,
               int64_t &y2) {
  // These are the same ±100000 markers, kept in 32 bits because GrowMax and GrowMin work on int32
  // values.
  int32_t maxX = -100000, maxY = -100000, minX = 100000, minY = 100000;
  const int32_t xs[2] = {box.Left, box.Right};
  const int32_t ys[2] = {box.Bot, box.Top};
  try {
    for (int32_t x : xs)
      for (int32_t y : ys) {
        int32_t rx = 0, ry = 0;
        // The rotation is passed to RotateAbout times 1000, about the package origin (0, 0).
        RotateAbout(rotation * 1000, 0, 0, x, y, rx, ry);
        GrowMax(rx, ry, maxX, maxY);
        GrowMin(rx, ry, minX, minY);
      }
  } catch (const std::exception &) {
    return false; // a box beyond the coordinate range
  }
  x1 = minX, y1 = minY, x2 = maxX, y2 = maxY;
  return true;
}

} // namespace

TColor DimColor(TColor color) {
  // The colour is laid out as 0x00BBGGRR. For example, 0x0080FF40 halves to r=0x20, g=0x7F,
  // b=0x40.
  const int r = (color & 0xFF) / 2, g = ((color >> 8) & 0xFF) / 2, b = ((color >> 16) & 0xFF) / 2;
  return BoardRGB(r, g, b);
}

int32_t ExtentRotation(int32_t degrees) {
  int64_t r = degrees;
  // Values above 360 wrap to 1..360: 725 gives (724 % 360) + 1 = 5, and 720 gives 360. A negative
  // value wraps to 0..359: -30 gives 330. Values 0..360 are returned unchanged.
  if (r > 360)
    r = (r - 1) % 360 + 1;
  else if (r < 0) {
    r %= 360;
    if (r < 0)
      r += 360;
  }
  return int32_t(r);
}

TBoardBounds JobBoardExtents(bool fitToParts, const TPackageBoxOf &boxOf) {
  // The outline extents are recomputed first, so OutlineMin/Max match the current outline points.
  CalcOutlineExtent();
  TGrowing g;
  // Points are grown in absolute coordinates, with the matching side's reference added; the top
  // reference is subtracted again at the end.
  const int64_t refX = TopCompRef.X, refY = TopCompRef.Y;
  const bool outline = OutlineCount > 2;
  if (outline)
    g.Grow(OutlineMinX + refX, OutlineMinY + refY, OutlineMaxX + refX, OutlineMaxY + refY);
  if (!outline || fitToParts) {
    TDataTable *bom = TW_Data ? TW_Data->BOMTable : nullptr;
    if (bom && bom->Active() && bom->FieldIndex(QStringLiteral("InPCB")) >= 0) {
      // The BOM cursor is walked over every row, then put back. A bookmark of 0 is taken as
      // "nothing to return to".
      const int64_t mark = bom->Bookmark();
      const int inPCB = bom->FieldIndex(QStringLiteral("InPCB"));
      const int package = bom->FieldIndex(QStringLiteral("Package"));
      const int side = bom->FieldIndex(QStringLiteral("Side"));
      const int xLoc = bom->FieldIndex(QStringLiteral("XLocation"));
      const int yLoc = bom->FieldIndex(QStringLiteral("YLocation"));
      const int rot = bom->FieldIndex(QStringLiteral("Rotation"));
      for (bom->First(); !bom->Eof(); bom->Next()) {
        if (!bom->Field(inPCB).AsBoolean())
          continue;
        const QString pack = bom->Field(package).AsString();
        const bool top = bom->Field(side).AsString() == QLatin1String("T");
        const int64_t x = bom->Field(xLoc).AsInteger() + int64_t(top ? TopCompRef.X : BotCompRef.X);
        const int64_t y = bom->Field(yLoc).AsInteger() + int64_t(top ? TopCompRef.Y : BotCompRef.Y);
        const int32_t rotation = ExtentRotation(bom->Field(rot).AsInteger());
        TID_Rect box;
        int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // A part whose package has no box, or whose turned box overflows, counts as a 500 by 500
        // mil square about its position.
        if (boxOf && boxOf(pack, box) && TurnedBox(box, rotation, x1, y1, x2, y2))
          g.Grow(x1 + x, y1 + y, x2 + x, y2 + y);
        else
          g.Grow(x - 250, y - 250, x + 250, y + 250);
      }
      if (mark != 0)
        bom->GotoBookmark(mark);
    }
    for (const TID_DrawFileFormat *layer : {&TopPasteLayer, &TopCopperLayer, &TopSilkLayer,
                                            &BotPasteLayer, &BotCopperLayer, &BotSilkLayer})
      GrowByLayer(g, *layer);
  }
  TBoardBounds e;
  // The extents are used only when something was grown past the markers and has a positive width
  // and height.
  if (g.MaxX > -100000 && g.MaxY > -100000 && g.MinX < 100000 && g.MinY < 100000 &&
      g.MaxX > g.MinX && g.MaxY > g.MinY) {
    e.MinX = Saturate(g.MinX - refX);
    e.MaxX = Saturate(g.MaxX - refX);
    e.MinY = Saturate(g.MinY - refY);
    e.MaxY = Saturate(g.MaxY - refY);
  } else {
    e.MinX = Saturate(refX - 500);
    e.MaxX = Saturate(refX + 500);
    e.MinY = Saturate(refY - 500);
    e.MaxY = Saturate(refY + 500);
  }
  // Saturated extents that collapsed still need a width to fit.
  if (e.MaxX <= e.MinX)
    e.MaxX = Saturate(int64_t(e.MinX) + 1);
  if (e.MaxX <= e.MinX)
    e.MinX = e.MaxX - 1;
  if (e.MaxY <= e.MinY)
    e.MaxY = Saturate(int64_t(e.MinY) + 1);
  if (e.MaxY <= e.MinY)
    e.MinY = e.MaxY - 1;
  return e;
}

double FitScale(int width, int height, const TBoardBounds &e) {
  const double dx = double(e.MaxX) - e.MinX, dy = double(e.MaxY) - e.MinY;
  if (width <= 0 || height <= 0 || dx <= 0 || dy <= 0)
    return 0.0;
  // The tighter direction fits at 92 %. For example, 800×600 pixels against a 1000×500 mil board
  // gives 1.33 < 2, so the width is used: 800 × 0.92 / 1000 = 0.736 pixels per mil.
  if (double(width) / height >= dx / dy)
    return height * 0.92 / dy;
  return width * 0.92 / dx;
}

void ZoomTransform(TViewTransform &t, int width, int height, const TBoardBounds &e, int anchorX,
                   int anchorY, double zoom) {
  const double s0 = FitScale(width, height, e);
  // With no usable fit scale (empty picture or extents), the transform is left untouched.
  if (!(s0 > 0) || !std::isfinite(s0))
    return;
  if (t.Zoom == 0 || !(t.Scale > 0) || !std::isfinite(t.Scale) || !std::isfinite(t.OffsetX) ||
      !std::isfinite(t.OffsetY))
    zoom = 1.0; // nothing to zoom from: fit
  if (zoom <= 0)
    return;
  t.Scale = s0;
  if (zoom == 1.0) {
    // The offsets put the middle of the extents at the middle of the picture at fit scale.
    t.OffsetX = width / s0 / 2 - (double(e.MaxX) + e.MinX) / 2;
    t.OffsetY = height / s0 / 2 - (double(e.MaxY) + e.MinY) / 2;
  } else if (zoom > 0.1) {
    // The board point under the anchor is taken at the old zoom z, with pixel Y flipped because
    // pixels have y down. The offsets then shift so that point lands at the picture centre at the
    // new zoom.
    const double z = t.Zoom;
    t.OffsetX = t.OffsetX - anchorX / (s0 * z) + width / (2 * s0 * zoom);
    t.OffsetY = t.OffsetY - (height - anchorY) / (s0 * z) + height / (2 * s0 * zoom);
    t.Scale = s0 * zoom;
  }
  // For 0 < zoom <= 0.1 only Scale (set to the fit scale) and Zoom change; the offsets are kept.
  t.Zoom = zoom;
}

int32_t TruncToInt(double value) {
  if (std::isnan(value))
    return 0;
  // Infinities fall through to the clamps below. Only NaN maps to 0.
  const double t = std::trunc(value);
  if (t <= double(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  if (t >= double(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return int32_t(t);
}

int32_t RoundToIntHeld(double value) {
  if (std::isnan(value))
    return 0;
  // The range is checked before RoundToInt, so RoundToInt never sees a value it would raise on.
  if (value >= double(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (value <= double(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return RoundToInt(value);
}

int32_t MirroredX(const TBoardBounds &e, int64_t x) {
  // This reflects x through the middle of the extents: with MinX 0 and MaxX 1000, 200 becomes 800.
  return Saturate(int64_t(e.MaxX) - x + e.MinX);
}

TViewRect VisibleRect(const TViewTransform &t, int width, int height, const TBoardBounds &e,
                      bool topSide) {
  TViewRect r;
  // The negated offsets give the board point at the picture's left and bottom edges; width and
  // height divided by Scale give the spans in mils.
  r.MinX = Saturate(-int64_t(TruncToInt(t.OffsetX)));
  r.MaxX = Saturate(int64_t(r.MinX) + TruncToInt(width / t.Scale));
  r.MinY = Saturate(-int64_t(TruncToInt(t.OffsetY)));
  r.MaxY = Saturate(int64_t(r.MinY) + TruncToInt(height / t.Scale));
  if (!topSide) {
    // Mirroring reverses order, so the mirrored MaxX becomes the new MinX.
    const int32_t minX = MirroredX(e, r.MaxX), maxX = MirroredX(e, r.MinX);
    r.MinX = minX;
    r.MaxX = maxX;
  }
  return r;
}

void PixelToBoardOf(const TViewTransform &t, int imageHeight, const TBoardBounds &e, bool topSide,
                    int32_t &x, int32_t &y) {
  // Without a positive scale the pixel is left as it came.
  if (!(t.Scale > 0))
    return;
  const int32_t bx = TruncToInt(x / t.Scale - t.OffsetX);
  // Pixel Y counts down from the top, so it is flipped against the image height before the inverse
  // transform.
  const int32_t by = TruncToInt((imageHeight - y) / t.Scale - t.OffsetY);
  x = topSide ? bx : MirroredX(e, bx);
  y = by;
}

bool AutoZoomOnto(int width, int height, const TBoardBounds &e, const TID_Rect &part, double factor,
                  double &scale, double &zoom) {
  const double w = double(part.Right) - part.Left, h = double(part.Top) - part.Bot;
  const double dx = double(e.MaxX) - e.MinX, dy = double(e.MaxY) - e.MinY;
  if (w <= 0 || h <= 0 || width <= 0 || height <= 0 || dx <= 0 || dy <= 0)
    return false;
  double s, z;
  // The part's aspect is compared with the picture's to choose the limiting direction. The zoom is
  // the extents-to-part ratio, halved and scaled by factor. For example, extents of 2000 mils and
  // a 100 mil part with factor 1 give z = 10.
  if (double(width) / height < w / h) {
    s = width / dx;
    z = dx / w;
  } else {
    s = height / dy;
    z = dy / h;
  }
  z = z * factor / 2;
  s = s * z;
  if (!(s > 0) || !std::isfinite(s) || !(z > 0) || !std::isfinite(z))
    return false;
  scale = s;
  zoom = z;
  return true;
}

TPartLook PartLookOf(const TPartFacts &f) {
  TPartLook look;
  // A part is in error only when it is stuffed and machine placed, and it is THT with a package or
  // SMT without one.
  look.Error = f.Stuffed && !f.Hand && ((!f.SMT && f.HasPackage) || (f.SMT && !f.HasPackage));
  look.OutlineColor = f.Stuffed ? clWhite : clLime;
  look.PinColor = f.TopSide ? clRed : clBlue;
  if (f.Previewed || look.Error || !f.Stuffed || (f.Hand && f.HasPackage))
    look.PinColor = clLime;
  // The first matching rule sets the letter. An unstuffed part in the PCB with detail shows X only
  // when it is in the BOM, and nothing otherwise, even when it is in error.
  if (f.InPCB && !f.Stuffed && f.Detail)
    look.Letter = f.InBOM ? TFlagLetter::X : TFlagLetter::None;
  else if (look.Error)
    look.Letter = TFlagLetter::E;
  else if (f.Detail && !f.SMT)
    look.Letter = TFlagLetter::T;
  else if (f.Detail && f.Hand)
    look.Letter = TFlagLetter::H;
  return look;
}

bool PartOnSideShown(const QString &side, bool inPCB, bool topShown) {
  if (side == QLatin1String("T"))
    return topShown;
  return side == QLatin1String("B") && !topShown && inPCB;
}

int64_t DistanceSquared(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The ±10000 mil cap keeps far points from competing and keeps the squares small.
  const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
  if (dx > 10000 || dx < -10000 || dy > 10000 || dy < -10000)
    return 100000000;
  return dx * dx + dy * dy;
}

void PartCenter(const TBOM_Rec &part, const TPackageBoxOf &boxOf, int32_t &x, int32_t &y) {
  x = part.XLocation;
  y = part.YLocation;
  TID_Rect box;
  if (!boxOf || !boxOf(part.Package, box))
    return;
  try {
    const int32_t mx = RoundToInt((double(box.Left) + box.Right) / 2);
    const int32_t my = RoundToInt((double(box.Bot) + box.Top) / 2);
    int32_t cx = 0, cy = 0;
    // On the bottom side the turned centre offset is subtracted from X, matching the mirrored
    // drawing. A negative rotation stays negative after % 360.
    RotateAbout((part.Rotation % 360) * 1000, 0, 0, mx, my, cx, cy);
    x = part.Side == QLatin1String("T") ? Saturate(int64_t(part.XLocation) + cx)
                                        : Saturate(int64_t(part.XLocation) - cx);
    y = Saturate(int64_t(part.YLocation) + cy);
  } catch (const std::exception &) {
    x = part.XLocation; // a box beyond the coordinate range: the part's position
    y = part.YLocation;
  }
}

int32_t NearestPart(const TBOM_Array &parts, int32_t x, int32_t y, bool topShown,
                    const TPackageBoxOf &boxOf) {
  // 4000000 is 2000 squared. Because the test is strictly less, only closer parts replace the
  // first found.
  int64_t best = 4000000;
  int32_t found = -1;
  const QLatin1String side = topShown ? QLatin1String("T") : QLatin1String("B");
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].Side != side)
      continue;
    int32_t cx = 0, cy = 0;
    PartCenter(parts[i], boxOf, cx, cy);
    const int64_t d = DistanceSquared(x, y, cx, cy);
    if (d < best) {
      best = d;
      found = int32_t(i);
    }
  }
  return found;
}

int32_t NearestOriMark(const std::vector<TOriMark> &marks, int32_t x, int32_t y, bool top) {
  // Only a mark whose squared distance is below 2001, about 44.7 mils, is returned; the starting
  // 1000000 just seeds the search.
  int64_t best = 1000000;
  int32_t found = -1;
  for (size_t i = 0; i < marks.size(); ++i) {
    if (marks[i].Top != top)
      continue;
    const int64_t d = DistanceSquared(x, y, marks[i].X, marks[i].Y);
    if (d < best) {
      best = d;
      found = int32_t(i);
    }
  }
  return best < 2001 ? found : -1;
}

int32_t DeleteMaskHolesAt(TMaskHoleArray &holes, int32_t x, int32_t y) {
  int32_t count = 0;
  size_t i = 0;
  // The index advances only when nothing is erased, so the hole that slides into slot i is tested
  // too.
  while (i < holes.size()) {
    const TID_Rect &h = holes[i];
    if (h.Left <= x && x <= h.Right && h.Bot <= y && y <= h.Top) {
      holes.erase(holes.begin() + std::ptrdiff_t(i));
      JobModified = true;
      ++count;
    } else {
      ++i;
    }
  }
  return count;
}

// ---- Editing ----------------------------------------------------------------

QString PlacedAfterMove(const QString &placed) {
  QString result = placed;
  // For example, "UP" becomes "UT" because P is tried first. "H" becomes "HT", and "HT" stays as
  // it is.
  qsizetype at = result.indexOf(QLatin1Char('P'));
  if (at < 0)
    at = result.indexOf(QLatin1Char('U'));
  if (at >= 0)
    result[at] = QLatin1Char('T');
  else if (!result.contains(QLatin1Char('T')))
    result += QLatin1Char('T');
  return result;
}

QString StepSequence(const QString &sequence, const QString &refDes) {
  QString rest = sequence;
  // The designator must equal the first field exactly. For example, sequence "R1 R2 R3" with "R1"
  // leaves "R2 R3", while "R2" ends the sequence.
  const QString first = NextField(rest);
  if (refDes.isEmpty() || first != refDes)
    return QString();
  return TrimBlanks(rest);
}
