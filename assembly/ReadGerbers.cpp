// The Read Gerbers window: its module state, the drawing of the image, the
// edits of the image and the reads into the job's layers.

#include "ReadGerbers.h"

#include "BoardGeometry.h"
#include "BoardView.h"
#include "Checked.h"
#include "Messages.h"
#include "UtilFiles.h"
#include "UtilText.h"
#include "XYProcess.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>

#include <algorithm>
#include <cmath>

// Keeps the Read Gerbers window's state and acts on it. One working image, GerberImage, is read
// from a Gerber file or copied from a job layer, edited by mirror, rotate and shape deletion, and
// copied back into one of six job layers. The module globals carry the image, the pick and the
// zoom window from one call to the next. SetGerberZoom turns zoom level, scale, offsets and the
// mouse anchor into a view port window, and DrawGerberImage draws through that window. The
// handlers change this state and then redraw; Read All uses the same working image as scratch for
// every layer and clears it afterwards.
TRead274Form *Read274Form = nullptr;

TID_DrawFileFormat GerberImage;
// The picked shape and the point on it; ShapeID below 0 means no shape is picked. Shape holds a
// copy of the image's record, so RefreshGerberSelection must run after an edit that moves shapes.
TID_FindRec GerberSelection;
// An Alt-click pick. It is a point in the image's mils and belongs to no shape; while it is set,
// it takes precedence over GerberSelection in GerberPickPoint.
bool GerberFreePick = false;
int32_t GerberFreePickX = 0, GerberFreePickY = 0;
TID_ViewPort GerberViewPort;
// The zoom factor over the fitted image: 1 is the fit, and the factor is capped at MaxGerberZoom.
int32_t GerberZoomLevel = 1;
// Picture pixels per mil. It stays 0 until SetGerberZoom first fits an image.
double GerberImageScale = 0;
// The world point, in mils, at the picture's lower left corner. The Y offset is measured from the
// bottom row because world Y runs upward.
double GerberViewOffsetX = 0, GerberViewOffsetY = 0;
// The picture pixel that a zoom keeps in the middle. Mouse moves set it; after each zoom step it
// returns to the picture's centre.
int32_t GerberAnchorX = 0, GerberAnchorY = 0;
bool GerberHasData = false;
QString GerberLastFolder;
QString GerberReadNote;

namespace {

constexpr TColor clCopperGrey = BoardRGB(192, 192, 192);
constexpr TColor clPickBlue = BoardRGB(0, 0, 255);
// The AssignLayer entry that reads every layer at once. Entries 0 to 5 are the rows of Layers, in
// the same order.
constexpr int ReadAllIndex = 7;
constexpr int32_t MaxGerberZoom = 16;
// The view port works in 32-bit mils: an image must lie within
// GerberMaxExtent of the origin, and the windows the zoom shows are kept
// within GerberViewRange, so no point of the image is more than 32 bits
// away from a window's edge.
constexpr double GerberMaxExtent = 500000000;
constexpr double GerberViewRange = 1600000000;
// Share of the picture the fitted image fills.
constexpr double GerberFitShare = 0.9;

// Rows 0 to 2 are the top side and rows 3 to 5 the bottom side; DrawGerberImage relies on this
// when it tests index < 3.
const TGerberLayerInfo Layers[GerberLayerCount] = {
    {"Top Copper", &TopCopperLayer, &TJobOptions::TopCopperFileName, clCopperGrey},
    {"Top Solder Paste", &TopPasteLayer, &TJobOptions::TopSolderPasteFileName, clPaste},
    {"Top Silkscreen", &TopSilkLayer, &TJobOptions::TopSilkScreenFileName, BoardRGB(255, 255, 0)},
    {"Bottom Copper", &BotCopperLayer, &TJobOptions::BotCopperFileName, clCopperGrey},
    {"Bottom Solder Paste", &BotPasteLayer, &TJobOptions::BotSolderpasteFileName, clPaste},
    {"Bottom Silkscreen", &BotSilkLayer, &TJobOptions::BotSilkscreenFileName,
     BoardRGB(255, 255, 0)},
};

bool IsLayerIndex(int index) {
  return index >= 0 && index < GerberLayerCount;
}

QImage *GerberPicture() {
  return Read274Form ? &Read274Form->RS274Image->Picture : nullptr;
}

// Releases the view port's hold on the picture before the fill. The next SetGerberZoom that finds
// room sets the view port up again.
void FillGerberPicture() {
  if (QImage *picture = GerberPicture()) {
    ReleaseViewPortBitmap(GerberViewPort);
    picture->fill(ColorToQColor(clViewGrey));
  }
}

void ShowGerberPicture() {
  if (Read274Form)
    Read274Form->RS274Image->update();
}

void SetSelectedXY(const QString &x, const QString &y) {
  if (!XYEditForm)
    return;
  XYEditForm->SelectedX->setText(x);
  XYEditForm->SelectedY->setText(y);
}

constexpr const char *EndMissingNote =
    "The file ends before its end command (M02): it may be cut short.";

// The note Browse/Read leaves under the image.
QString ReadNote(const TGerberLeftOut &leftOut) {
  // Joins up to three remarks with spaces. With no defaults used, nothing left out and the end
  // command present, the result is an empty string, and UpdateRead274Controls then adds no line.
  QStringList notes;
  if (!leftOut.DefaultDCodes.empty())
    notes << QStringLiteral("Default 40-mil apertures used for ") + leftOut.DefaultDCodesText() +
                 QLatin1Char('.');
  if (!leftOut.NothingLeftOut())
    notes << QStringLiteral("Not drawn: ") + leftOut.CommandsText() + QLatin1Char('.');
  if (leftOut.EndMissing)
    notes << QString::fromLatin1(EndMissingNote);
  return notes.join(QLatin1Char(' '));
}

// The reference points of one side, drawn in fuchsia with size m.
void DrawReferenceMarks(TID_ViewPort &vp, bool top, int32_t m) {
  SetColors(vp, clMagenta, clMagenta);
  auto cross = [&](TPoint p, int32_t h) {
    DrawLine(vp, p.X - h, p.Y, p.X + h, p.Y);
    DrawLine(vp, p.X, p.Y - h, p.X, p.Y + h);
  };
  auto diagonal = [&](TPoint p, int32_t h) {
    DrawLine(vp, p.X - h, p.Y - h, p.X + h, p.Y + h);
    DrawLine(vp, p.X - h, p.Y + h, p.X + h, p.Y - h);
  };
  // Both sides' points are picked up front; the matching Set flag decides whether each one is
  // drawn. Fiducial 1 gets a circle and a cross, fiducial 2 only a circle, and the bad mark a
  // circle with a diagonal cross.
  const TPoint ref = top ? TopCompRef : BotCompRef;
  const TPoint fid1 = top ? TopFid1 : BotFid1;
  const TPoint fid2 = top ? TopFid2 : BotFid2;
  const TPoint bad = top ? TopBadMark : BotBadMark;
  if (top ? TopCompRefSet : BotCompRefSet)
    cross(ref, m);
  if (top ? TopFid1Set : BotFid1Set) {
    DrawCircle(vp, fid1.X, fid1.Y, m / 2);
    cross(fid1, m);
  }
  if (top ? TopFid2Set : BotFid2Set)
    DrawCircle(vp, fid2.X, fid2.Y, m / 2);
  if (top ? TopBadMarkSet : BotBadMarkSet) {
    DrawCircle(vp, bad.X, bad.Y, m / 2);
    diagonal(bad, m);
  }
}

// The picked shape's saved copy again from the image, after an edit of the
// image moved the shape.
void RefreshGerberSelection() {
  TID_FindRec &f = GerberSelection;
  // The range test keeps a stale ShapeID, for example after the image was cleared, from reading
  // past the shape list.
  if (f.ShapeID >= 0 && f.ShapeID < GerberImage.ShapeCount)
    f.Shape = GerberImage.Shapes[size_t(f.ShapeID)];
}

// Shape extents lie relative to the shape's X, so a mirror negates them and swaps them. For
// example, XMin -50 and XMax 200 become -200 and 50.
void SwapExtentX(TID_DrawRecord &s) {
  const int32_t xMin = s.XMin;
  s.XMin = -s.XMax;
  s.XMax = -xMin;
}

} // namespace

const TGerberLayerInfo &GerberLayer(int index) {
  // Out-of-range indexes are clamped rather than refused: -1 gives row 0 and 9 gives row 5.
  return Layers[std::clamp(index, 0, GerberLayerCount - 1)];
}

// ---- Module routines ------------------------------------------------------------

// Every way a pick is dropped passes here, so X/Y never show a pick that
// is gone (the reference boxes would take it).
void ResetGerberSelection() {
  // Resets every pick field, then writes "0" into the X/Y boxes so that they match.
  GerberSelection = TID_FindRec{};
  GerberFreePick = false;
  GerberFreePickX = GerberFreePickY = 0;
  SetSelectedXY(QStringLiteral("0"), QStringLiteral("0"));
}

void EnableGerberButtons(bool enable) {
  if (!Read274Form)
    return;
  TRead274Form *f = Read274Form;
  for (QWidget *w : std::initializer_list<QWidget *>{f->FileLable, f->SaveLable,
                                                      f->BrowseGerberBtn, f->GerberRotate,
                                                      f->GerberMirror, f->DelBtn, f->SaveLayerBtn})
    w->setEnabled(enable);
}

void UpdateRead274Controls() {
  // Updated even when the window is gone, because other code reads GerberHasData.
  GerberHasData = GerberImage.ShapeCount > 0;
  if (!Read274Form)
    return;
  TRead274Form *f = Read274Form;
  const int index = f->LayerIndex();
  if (IsLayerIndex(index)) {
    f->GerberFileName->setEnabled(true);
    f->FileLable->setEnabled(true);
    f->BrowseGerberBtn->setEnabled(true);
    for (QWidget *w : std::initializer_list<QWidget *>{f->GerberMirror, f->GerberRotate,
                                                        f->SaveLayerBtn, f->SaveLable})
      w->setEnabled(GerberHasData);
    // The read note is added under the help line only while an image is shown.
    QString help = GerberHasData
                       ? QStringLiteral("Help Comment: Select items and Right Click for Options")
                       : QStringLiteral("Help Comment: Read in a Gerber File using the Browse Button");
    if (GerberHasData && !GerberReadNote.isEmpty())
      help += QLatin1Char('\n') + GerberReadNote;
    f->HelpComment->setText(help);
  } else {
    f->HelpComment->setText(QStringLiteral("Help Comment: Select a layer to Start"));
    for (QWidget *w : std::initializer_list<QWidget *>{
             f->GerberFileName, f->FileLable, f->BrowseGerberBtn, f->GerberMirror, f->GerberRotate,
             f->DelBtn, f->SaveLayerBtn, f->SaveLable})
      w->setEnabled(false);
  }
}

void CopyGerberLayer(TID_DrawFileFormat &source, TID_DrawFileFormat &target) {
  // Computes the source's extent before the copy, so the target gets current extent fields.
  CalcFileExtent(source);
  CopyDrawFile(source, target);
}

bool GerberImageInRange(const TID_DrawFileFormat &image) {
  // An empty drawing counts as in range, so its extent fields are not tested.
  if (GerberDrawingEmpty(image))
    return true;
  for (const int32_t v : {image.XMin, image.XMax, image.YMin, image.YMax})
    if (std::fabs(double(v)) > GerberMaxExtent)
      return false;
  return true;
}

void CheckGerberImageRange(const TID_DrawFileFormat &image, const QString &fileName) {
  if (GerberImageInRange(image))
    return;
  throw EGerberError(
      QStringLiteral("Gerber file %1 reaches X from %2 to %3 and Y from %4 to %5 mils; an image "
                     "must lie within %6 mils of the origin. Check the file's format statement "
                     "(FS) and units (MO). It is not shown.")
          .arg(fileName)
          .arg(image.XMin)
          .arg(image.XMax)
          .arg(image.YMin)
          .arg(image.YMax)
          .arg(qint64(GerberMaxExtent))
          .toStdString());
}

void SetGerberZoom(int32_t zoom) {
  QImage *picture = GerberPicture();
  if (!picture)
    return;
  // A worked fit: a picture of 600 by 400 pixels and an image of 6000 by 2000 mils give 1.5 > 3,
  // which is false. The width decides, so fit = 0.9 * 600 / 6000 = 0.09 pixels per mil, and the
  // window is 6667 mils wide.
  const double w = picture->width(), h = picture->height();
  if (!GerberImageInRange(GerberImage)) {
    // Nothing of it can be placed in the view port's numbers.
    ReleaseViewPortBitmap(GerberViewPort);
    GerberViewPort.ViewPortActive = false;
    return;
  }
  // A negative zoom skips the whole block and keeps the current scale and window, only building
  // the view port again; Delete uses this. Zoom 0 acts like 1.
  if (zoom >= 0) {
    const double ew = double(GerberImage.XMax) - GerberImage.XMin;
    const double eh = double(GerberImage.YMax) - GerberImage.YMin;
    // An image with no width or no height leaves the scale as it was. If no fit was ever made, the
    // scale stays 0 and the view port is not rebuilt.
    if (ew >= 1 && eh >= 1) {
      // The height decides when the picture is relatively wider than the image.
      const double fit = w / h > ew / eh ? GerberFitShare * h / eh : GerberFitShare * w / ew;
      if (zoom <= 1) {
        GerberZoomLevel = 1;
        GerberImageScale = fit;
        // Puts the image's centre in the middle of the picture: the offset is the centre minus
        // half the window. In the example above, that is the centre minus 3333 mils.
        GerberViewOffsetX = (double(GerberImage.XMin) + GerberImage.XMax) / 2 - w / (2 * fit);
        GerberViewOffsetY = (double(GerberImage.YMin) + GerberImage.YMax) / 2 - h / (2 * fit);
      } else {
        // Converts the anchor pixel to the world point with the scale still in use. Rows count
        // downward, so Y uses h minus the anchor row.
        const double previous = GerberImageScale > 0 ? GerberImageScale : fit;
        const double ax = GerberViewOffsetX + GerberAnchorX / previous;
        const double ay = GerberViewOffsetY + (h - GerberAnchorY) / previous;
        GerberZoomLevel = std::min(zoom, MaxGerberZoom);
        GerberImageScale = fit * GerberZoomLevel;
        // Makes the anchor's world point the new centre. Setting the anchor back to the picture's
        // centre makes another zoom without a mouse move keep that point in place.
        GerberViewOffsetX = ax - w / (2 * GerberImageScale);
        GerberViewOffsetY = ay - h / (2 * GerberImageScale);
        GerberAnchorX = int32_t(w / 2);
        GerberAnchorY = int32_t(h / 2);
      }
    }
  }
  if (GerberImageScale <= 0)
    return;
  // A window panned by the zoom anchors stays within the range the view
  // port's numbers hold.
  const double ww = w / GerberImageScale, wh = h / GerberImageScale;
  // Windows at most 2 * GerberViewRange wide are kept. The clamp below then keeps the left edge at
  // or above -1.6e9 and the right edge at or below 1.6e9, which is within the 32-bit range.
  if (ww > 2 * GerberViewRange || wh > 2 * GerberViewRange) {
    ReleaseViewPortBitmap(GerberViewPort);
    GerberViewPort.ViewPortActive = false;
    return;
  }
  GerberViewOffsetX = std::clamp(GerberViewOffsetX, -GerberViewRange, GerberViewRange - ww);
  GerberViewOffsetY = std::clamp(GerberViewOffsetY, -GerberViewRange, GerberViewRange - wh);
  InitViewPortBitmap(GerberViewPort, *picture, int32_t(std::llround(ww)), int32_t(std::llround(wh)),
                     int32_t(std::llround(GerberViewOffsetX)),
                     int32_t(std::llround(GerberViewOffsetY)));
}

bool GerberPickPoint(int32_t &x, int32_t &y) {
  // A free pick is returned as it is. Otherwise the point starts at the shape's origin, and the
  // XYList offsets are added to it for a vertex or a midpoint.
  if (GerberFreePick) {
    x = GerberFreePickX, y = GerberFreePickY;
    return true;
  }
  const TID_FindRec &f = GerberSelection;
  if (f.ShapeID < 0)
    return false;
  x = f.Shape.X, y = f.Shape.Y;
  const TID_XYList &list = f.Shape.XYList;
  // FindXY indexes values, not points: list[i] is an x and list[i + 1] is its y. A negative FindXY
  // is treated as 0.
  const size_t i = size_t(std::max(f.FindXY, 0));
  if (f.FindType == TID_FindItemType::Vertex && i + 1 < list.size()) {
    x = CheckedAdd(x, list[i]), y = CheckedAdd(y, list[i + 1]);
  } else if (f.FindType == TID_FindItemType::MidPoint && i + 3 < list.size()) {
    // The midpoint of the segment from point i to the next point. For example, X = 100 with list
    // values 10 and 30 gives x = 100 + 20 = 120. The sum is taken in 64 bits so that two large
    // offsets cannot overflow.
    x = CheckedAdd(x, int32_t((int64_t(list[i]) + list[i + 2]) / 2));
    y = CheckedAdd(y, int32_t((int64_t(list[i + 1]) + list[i + 3]) / 2));
  }
  return true;
}

void DrawGerberImage(int32_t zoom) {
  if (!Read274Form)
    return;
  if (GerberImage.ShapeCount <= 0) {
    // A picked shape or point goes with the image: nothing left to pick
    // from leaves no pick for Execute.
    if (GerberSelection.ShapeID >= 0 || GerberFreePick)
      ResetGerberSelection();
    // The field keeps the layer's file: an empty layer is read from there.
    FillGerberPicture();
    ClearDrawFile(GerberImage);
    ShowGerberPicture();
    return;
  }
  SetGerberZoom(zoom);
  TID_ViewPort &vp = GerberViewPort;
  if (!vp.ViewPortActive) {
    FillGerberPicture();
    ShowGerberPicture();
    return;
  }
  FillBackground(vp, clViewGrey);
  SetOverrideWidth(vp, 0);
  // Keeps the previous brush style so that it can be restored once the shapes are drawn.
  const Qt::BrushStyle brush = SetPolyBrushStyle(vp, Qt::DiagCrossPattern);
  SetColors(vp, GerberImage.Color, GerberImage.Color);
  DrawFile(vp, GerberImage);
  const int32_t selected = GerberSelection.ShapeID;
  if (selected >= 0 && selected < GerberImage.ShapeCount) {
    SetColors(vp, clWhite, clWhite);
    DrawShape(vp, GerberImage.Shapes[size_t(selected)]);
  }
  SetPolyBrushStyle(vp, brush);

  int32_t px = 0, py = 0;
  // With no pick, GerberPickPoint leaves 0 and 0, so the blue cross marks the origin.
  GerberPickPoint(px, py);
  SetSelectedXY(QString::number(px), QString::number(py));
  // m is about 10 pixels expressed in mils. At 0.09 pixels per mil that is about 111 mils, so the
  // cross arms reach about 20 pixels.
  const int32_t m = RoundToInt(10.0 / GerberImageScale + 0.5);
  SetOverrideWidth(vp, 1);
  SetColors(vp, clPickBlue, clPickBlue);
  DrawLine(vp, px - 2 * m, py, px + 2 * m, py);
  DrawLine(vp, px, py - 2 * m, px, py + 2 * m);
  const int index = Read274Form->LayerIndex();
  if (IsLayerIndex(index))
    DrawReferenceMarks(vp, index < 3, m);
  SetOverrideWidth(vp, 0);
  ShowGerberPicture();
}

void ApplyGerberOffsets() {
  const TJobOptions &o = JobOptions;
  // The job's offsets are applied only when they are marked valid and both fields hold integers.
  // Otherwise the image stays where the file put it.
  if (o.GerberOffsetsValid && IsIntStr(o.GerberXOffset) && IsIntStr(o.GerberYOffset))
    ShiftCurrentGerber(TrimBlanks(o.GerberXOffset).toInt(), TrimBlanks(o.GerberYOffset).toInt());
}

void CheckGerberShapesRead(const TID_DrawFileFormat &read, const QString &fileName,
                           const TGerberLeftOut &leftOut) {
  if (!GerberDrawingEmpty(read))
    return;
  QString text = QStringLiteral("No shapes read from %1.").arg(fileName);
  // A drill file yields no shapes, so the message names the kind of file instead.
  if (LooksLikeDrillFile(fileName))
    text += QStringLiteral(" It is a drill (Excellon) file, not a Gerber layer.");
  if (!leftOut.NothingLeftOut())
    text += QStringLiteral(" Not drawn: ") + leftOut.CommandsText() + QLatin1Char('.');
  throw EGerberError(text.toStdString());
}

void AdoptGerberImage(TID_DrawFileFormat &read, const QString &fileName) {
  // The swap lets the offset, extent and range steps work on the newly read image in GerberImage.
  // If any of them throws, a second swap puts the previous image back and the caller's read copy
  // is thrown away.
  std::swap(read, GerberImage);
  try {
    ApplyGerberOffsets();
    CalcFileExtent(GerberImage);
    CheckGerberImageRange(GerberImage, fileName);
  } catch (...) {
    std::swap(read, GerberImage); // the image shown stays
    throw;
  }
}

TLayerRead ReadLayerGerber(const QString &fileName, TColor color) {
  ResetGerberSelection();
  ResetGerberTables();
  TLayerRead result;
  // A missing file returns a default result and changes no image; ReadAll screens such files out
  // before it calls this.
  if (!IsExistingFile(fileName))
    return result;
  TID_DrawFileFormat read;
  // Complete is false when the file was read without its own format and apertures. A layer read
  // this way is still kept; ReadAll reports it.
  result.Complete = ReadGerberFile(fileName, read, JobOptions.RS274D_Mode, &result.LeftOut);
  CheckGerberShapesRead(read, fileName, result.LeftOut);
  // Read with the default apertures or not: the layer lies where the job's
  // offsets put it and shows in its colour.
  AdoptGerberImage(read, fileName);
  GerberImage.Color = color;
  return result;
}

void RotateShapePoints(TID_DrawRecord &shape) {
  // Turns each point 90 degrees clockwise, so (x, y) becomes (y, -x). Rectangles and arcs turn
  // only their first two points. A circle's centre is its X/Y, so none of its values turn.
  size_t points = shape.UsedValues() / 2;
  if (shape.GraphicType == TID_GraphicType::SolidRect ||
      shape.GraphicType == TID_GraphicType::SolidRRect ||
      shape.GraphicType == TID_GraphicType::ArcPoints)
    points = std::min<size_t>(points, 2);
  else if (shape.GraphicType == TID_GraphicType::SolidCircle)
    points = 0;
  for (size_t i = 0; i < points; ++i) {
    const int32_t x = shape.XYList[2 * i];
    shape.XYList[2 * i] = shape.XYList[2 * i + 1];
    shape.XYList[2 * i + 1] = CheckedSub(0, x);
  }
}

void MirrorGerberImage() {
  TID_DrawFileFormat &g = GerberImage;
  // Mirrors about the centre of the image's X extent: x becomes XMin + XMax - x. For example, with
  // an extent from 0 to 1000, x = 200 becomes 800. The image's own extent therefore stays the
  // same.
  const int64_t c = int64_t(g.XMin) + g.XMax;
  // The picked point goes with the image.
  const int32_t freeX = GerberFreePick ? CheckedToInt(c - GerberFreePickX) : 0;
  const int32_t itemX =
      GerberSelection.ShapeID >= 0 ? CheckedToInt(c - GerberSelection.ItemPnt.X) : 0;
  for (int32_t n = 0; n < g.ShapeCount; ++n) {
    TID_DrawRecord &s = g.Shapes[size_t(n)];
    s.X = CheckedToInt(c - s.X);
    SwapExtentX(s);
    TID_XYList &list = s.XYList;
    const size_t used = s.UsedValues();
    switch (s.GraphicType) {
    case TID_GraphicType::SolidRect:
    case TID_GraphicType::SolidRRect:
      // Only the two corner offsets (values 0 to 3) are negated; further values are left alone.
      for (size_t i = 0; i + 1 < used && i < 4; i += 2)
        list[i] = CheckedSub(0, list[i]);
      break;
    case TID_GraphicType::PolyLine:
    case TID_GraphicType::Polygon:
      for (size_t i = 0; i + 1 < used; i += 2)
        list[i] = CheckedSub(0, list[i]);
      break;
    case TID_GraphicType::ArcPoints:
      if (used >= 4) {
        // Negates both end x values and swaps the two ends. A mirror reverses an arc's sweep, and
        // the swap turns it back.
        list[0] = CheckedSub(0, list[0]);
        list[2] = CheckedSub(0, list[2]);
        std::swap(list[0], list[2]);
        std::swap(list[1], list[3]);
      }
      break;
    case TID_GraphicType::SolidCircle:
      break;
    }
  }
  if (GerberFreePick)
    GerberFreePickX = freeX;
  TID_FindRec &f = GerberSelection;
  if (f.ShapeID >= 0) {
    f.ItemPnt.X = itemX;
    RefreshGerberSelection(); // vertices keep their places in the list
  }
}

void RotateGerberImage() {
  TID_DrawFileFormat &g = GerberImage;
  // The box of a clockwise quarter turn. For example, X 0..1000 and Y 0..500 become X 0..500 and Y
  // -1000..0. Unlike a mirror, the turn is about the origin, so the image moves.
  auto turnBox = [](int32_t &xMin, int32_t &yMin, int32_t &xMax, int32_t &yMax) {
    const int32_t oldXMin = xMin, oldXMax = xMax;
    xMin = yMin;
    xMax = yMax;
    yMin = CheckedSub(0, oldXMax);
    yMax = CheckedSub(0, oldXMin);
  };
  turnBox(g.XMin, g.YMin, g.XMax, g.YMax);
  for (int32_t n = 0; n < g.ShapeCount; ++n) {
    TID_DrawRecord &s = g.Shapes[size_t(n)];
    const int32_t x = s.X;
    s.X = s.Y;
    s.Y = CheckedSub(0, x);
    turnBox(s.XMin, s.YMin, s.XMax, s.YMax);
    RotateShapePoints(s);
  }
  // The picked point goes with the image.
  auto turn = [](int32_t &x, int32_t &y) {
    const int32_t oldX = x;
    x = y;
    y = CheckedSub(0, oldX);
  };
  if (GerberFreePick)
    turn(GerberFreePickX, GerberFreePickY);
  // The pick point turns like the shapes; the saved shape is then copied again so that its X, Y
  // and list match the turned image.
  if (GerberSelection.ShapeID >= 0) {
    turn(GerberSelection.ItemPnt.X, GerberSelection.ItemPnt.Y);
    RefreshGerberSelection();
  }
}

// ---- The window -------------------------------------------------------------------

TRead274Form::TRead274Form(QWidget *parent) : QWidget(parent, Qt::Window) {
  setupUi(this);
  SetUpStartUpWindow(this, "Read274Form", QStringLiteral("Read Gerbers"), "Read274");
  setFixedSize(655, 512);
  // All file choices go through RunFileDialog, so the dialogs can be replaced by assigning another
  // function.
  RunFileDialog = [this](const TFileChoice &c) { return ChooseFile(this, c); };

  // Each handler runs inside ShowingErrors. The combo box uses activated, which fires on user
  // choice, so programmatic setCurrentIndex calls do not start AssignLayerExit.
  connect(AssignLayer, &QComboBox::activated, this,
          [this] { ShowingErrors([this] { AssignLayerExit(); }); });
  connect(BrowseGerberBtn, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { BrowseGerberBtnClick(); }); });
  connect(SaveLayerBtn, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { SaveLayerBtnClick(); }); });
  connect(GerberMirror, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { GerberMirrorClick(); }); });
  connect(GerberRotate, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { GerberRotateClick(); }); });
  connect(DelBtn, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { DelBtnClick(); }); });
  RS274Image->OnMouseDown = [this](QMouseEvent *e) {
    ShowingErrors([&] {
      RS274ImageMouseDown(e->button(), e->modifiers(), int(e->position().x()),
                          int(e->position().y()));
    });
  };
  RS274Image->OnMouseMove = [this](QMouseEvent *e) {
    RS274ImageMouseMove(int(e->position().x()), int(e->position().y()));
  };
  // Without tracking, mouse moves would arrive only while a button is held, and the zoom anchor
  // would go stale.
  RS274Image->setMouseTracking(true);
  // Key preview: every key of the window passes FormKeyDown first.
  installEventFilter(this);
  // Children present at construction get the filter as well; FormKeyDown therefore sees keys from
  // every child control.
  for (QWidget *child : findChildren<QWidget *>())
    child->installEventFilter(this);
  FormCreate();
}

TRead274Form::~TRead274Form() {
  // The view port's painter works on this window's picture.
  ReleaseViewPortBitmap(GerberViewPort);
}

bool TRead274Form::eventFilter(QObject *watched, QEvent *event) {
  if (watched == RS274Image && event->type() == QEvent::MouseButtonDblClick)
    return true; // double clicks are ignored
  // FormKeyDown runs for every key press, before the decision to pass the key on.
  if (event->type() != QEvent::KeyPress)
    return QWidget::eventFilter(watched, event);
  auto *key = static_cast<QKeyEvent *>(event);
  ShowingErrors([&] { FormKeyDown(key->key(), key->modifiers()); });
  // The window's own keys end here: a control that ignores them would pass
  // them on to the window, which would act on them twice.
  const bool windowKey = key->key() == Qt::Key_Delete || key->key() == Qt::Key_PageUp ||
                         key->key() == Qt::Key_PageDown || key->key() == Qt::Key_Insert ||
                         key->key() == Qt::Key_Home || key->key() == Qt::Key_Escape;
  if (watched == AssignLayer) {
    // The layer list takes no keys; Enter chooses the layer shown.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
      ShowingErrors([this] { AssignLayerExit(); });
    return true;
  }
  if (windowKey)
    return true;
  // Only digits and Backspace reach the controls as text.
  const QString text = key->text();
  // Other keys that produce text are dropped. Keys that produce no text, such as arrows, still
  // reach the controls.
  if (!text.isEmpty() && key->key() != Qt::Key_Backspace &&
      !(text.size() == 1 && text[0].isDigit() && text[0].unicode() < 128))
    return true;
  return QWidget::eventFilter(watched, event);
}

void TRead274Form::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // A spontaneous show comes from the window system, for example on a restore. Only a show from
  // the program clears the window and starts afresh.
  if (!event->spontaneous())
    ShowingErrors([this] { FormShow(); });
}

void TRead274Form::closeEvent(QCloseEvent *event) {
  ShowingErrors([this] { FormClose(); });
  QWidget::closeEvent(event);
}

void TRead274Form::FormCreate() {
  ResetGerberSelection();
  GerberLastFolder.clear();
  GerberReadNote.clear();
  ReadFileName.clear();
  BoundFileName = nullptr;
  RS274Image->FitPictureToWidget();
  FillGerberPicture();
  GerberFileName->clear();
  InitDrawFile(GerberImage);
  // -1 leaves no layer chosen, so the controls start in the "Select a layer" state.
  AssignLayer->setCurrentIndex(-1);
  UpdateRead274Controls();
}

void TRead274Form::FormShow() {
  GerberFileName->clear();
  ReadFileName.clear();
  AssignLayer->setCurrentIndex(-1);
  // Each show starts with an empty image. Layers are reached only by choosing an entry, which
  // copies the job's layer in.
  ClearDrawFile(GerberImage);
  GerberReadNote.clear();
  RS274Image->FitPictureToWidget();
  DrawGerberImage(1);
  UpdateRead274Controls();
  if (XYEditForm)
    XYEditForm->show();
}

void TRead274Form::FormClose() {
  ClearDrawFile(GerberImage);
  GerberReadNote.clear();
  ReleaseViewPortBitmap(GerberViewPort);
  if (XYEditForm)
    XYEditForm->close();
  // The job layers may have changed through Save Layer, so the board's extents and view are
  // brought up to date.
  ComputeBoardExtents();
  RefreshBoardView();
}

void ResetGerberWindows() {
  // When the Read form exists, it resets the XY form itself; otherwise only the XY form is reset.
  if (Read274Form)
    Read274Form->ResetForJob();
  else if (XYEditForm)
    XYEditForm->ResetForJob();
}

void TRead274Form::ResetForJob() {
  AssignLayer->setCurrentIndex(-1);
  BoundFileName = nullptr;
  ReadFileName.clear();
  GerberFileName->clear();
  ClearDrawFile(GerberImage);
  GerberReadNote.clear();
  ResetGerberSelection();
  DrawGerberImage(1);
  UpdateRead274Controls();
  if (XYEditForm)
    XYEditForm->ResetForJob();
}

void TRead274Form::AssignLayerExit() {
  const int index = LayerIndex();
  ReadFileName.clear();
  GerberReadNote.clear();
  if (IsLayerIndex(index)) {
    // Shows the job's current layer in white. BoundFileName points at the layer's file name field
    // in the job options, for the field display and for Save Layer.
    CopyGerberLayer(*Layers[index].Layer, GerberImage);
    GerberImage.Color = clWhite;
    BoundFileName = Layers[index].FileName;
    EnableGerberButtons(true);
  } else if (index == ReadAllIndex) {
    // ReadAll ends with no layer chosen, so the tests below leave the file field empty and open no
    // browse.
    ReadAll();
  } else {
    EnableGerberButtons(false);
  }
  ResetGerberSelection();
  GerberFileName->setText(IsLayerIndex(LayerIndex()) && BoundFileName ? JobOptions.*BoundFileName
                                                                       : QString());
  UpdateRead274Controls();
  DrawGerberImage(1);
  // A layer with no file name opens the file dialog straight away.
  if (GerberFileName->text().isEmpty() && IsLayerIndex(LayerIndex()))
    BrowseGerberBtnClick();
}

void TRead274Form::ReadAll() {
  // All six layers are emptied first, so a missing or failing file leaves its layer empty rather
  // than holding older data.
  for (const TGerberLayerInfo &layer : Layers)
    InitDrawFile(*layer.Layer);
  QStringList read, defaults, defaultCodes, missing, failed, partial, cut;
  for (const TGerberLayerInfo &layer : Layers) {
    const QString name = QLatin1String(layer.Name);
    const QString file = JobOptions.*layer.FileName;
    if (!IsExistingFile(file)) {
      if (!TrimBlanks(file).isEmpty())
        missing << name + QStringLiteral(" (") + file + QLatin1Char(')');
      continue;
    }
    try {
      // ReadLayerGerber builds the layer in GerberImage with the layer's save colour, and the
      // result is copied into the layer. GerberImage is cleared after the loop.
      const TLayerRead r = ReadLayerGerber(file, layer.SaveColor);
      CopyGerberLayer(GerberImage, *layer.Layer);
      BuildClipArray(*layer.Layer);
      read << name;
      if (!r.Complete)
        defaults << name;
      if (!r.LeftOut.DefaultDCodes.empty())
        defaultCodes << name + QStringLiteral(" (") + r.LeftOut.DefaultDCodesText() +
                            QLatin1Char(')');
      if (!r.LeftOut.NothingLeftOut())
        partial << name + QStringLiteral(" (") + r.LeftOut.CommandsText() + QLatin1Char(')');
      if (r.LeftOut.EndMissing)
        cut << name;
    } catch (const std::exception &e) {
      // This layer stays empty; the others are still read.
      InitDrawFile(*layer.Layer);
      failed << name + QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
    }
  }
  JobModified = true;
  ComputeBoardExtents();
  RefreshBoardView();
  AssignLayer->setCurrentIndex(-1);
  ClearDrawFile(GerberImage);
  ReadFileName.clear();
  BoundFileName = nullptr;
  GerberLastFolder.clear();
  EnableGerberButtons(false);

  QStringList lines{QStringLiteral("Read All: ") + QString::number(read.size()) +
                    QStringLiteral(" layer(s) read") +
                    (read.isEmpty() ? QString() : QStringLiteral(": ") + read.join(QStringLiteral(", ")))};
  if (!defaults.isEmpty())
    lines << QStringLiteral("Read without their own format and apertures (40-mil default "
                            "apertures): ") +
                 defaults.join(QStringLiteral(", "));
  if (!defaultCodes.isEmpty())
    lines << QStringLiteral("Default 40-mil apertures used for undefined D-codes: ") +
                 defaultCodes.join(QStringLiteral("; "));
  if (!partial.isEmpty())
    lines << QStringLiteral("Not drawn in full, commands left out: ") +
                 partial.join(QStringLiteral("; "));
  if (!cut.isEmpty())
    lines << QStringLiteral("Ending before their end command (M02), may be cut short: ") +
                 cut.join(QStringLiteral(", "));
  if (!missing.isEmpty())
    lines << QStringLiteral("File missing, layer emptied: ") + missing.join(QStringLiteral(", "));
  if (!failed.isEmpty())
    lines << QStringLiteral("Failed, layer left empty: ") + failed.join(QStringLiteral("; "));
  // Missing and failed layers turn the report into a warning; defaults and left-out commands alone
  // keep it informational.
  const bool trouble = !missing.isEmpty() || !failed.isEmpty();
  MessageDlg(lines.join(QLatin1Char('\n')),
             trouble ? TMsgDlgType::mtWarning : TMsgDlgType::mtInformation);
}

void TRead274Form::BrowseGerberBtnClick() {
  ResetGerberSelection();
  ResetGerberTables();
  TFileChoice choice;
  const QString current = GerberFileName->text();
  // An existing current file opens its own folder and name. Otherwise the last folder is used,
  // then the default Gerber folder, then the default folder.
  if (IsExistingFile(current)) {
    choice.Folder = RemoveBackslash(ExtractFilePath(current));
    choice.FileName = ExtractFileName(current);
  } else {
    choice.Folder = GerberLastFolder.isEmpty() ? SystemOptions.DefGerberDir : GerberLastFolder;
    choice.FileName = QStringLiteral("*.*");
  }
  if (choice.Folder.isEmpty())
    choice.Folder = SystemOptions.DefaultDir;
  choice.Title = QStringLiteral("Read Gerber File");
  const QString chosen = RunFileDialog(choice);
  if (chosen.isEmpty())
    return;
  GerberLastFolder = RemoveBackslash(ExtractFilePath(chosen));

  TGerberLeftOut leftOut;
  TID_DrawFileFormat read;
  // A file without a shape gets no aperture list: apertures only size
  // shapes, they make none.
  if (!ReadGerberFile(chosen, read, JobOptions.RS274D_Mode, &leftOut) &&
      !GerberDrawingEmpty(read)) {
    TFileChoice list;
    list.Folder = GerberLastFolder.isEmpty() ? SystemOptions.DefaultDir : GerberLastFolder;
    list.FileName = QStringLiteral("*.*");
    list.Title = QStringLiteral("Read Aperture File");
    const QString apertures = RunFileDialog(list);
    if (!apertures.isEmpty()) {
      ReadApertureFile(apertures);
      ReadGerberFile(chosen, read, JobOptions.RS274D_Mode, &leftOut);
    }
  }
  CheckGerberShapesRead(read, chosen, leftOut);
  AdoptGerberImage(read, chosen);
  // Only a file that was read is shown: a refused one (the throws above)
  // leaves the shown name as it was. The job's name for the layer changes
  // only when Save Layer puts the image into the job.
  GerberFileName->setText(chosen);
  ReadFileName = chosen;
  // The note is taken from the last read, so after an aperture retry it describes the second read.
  GerberReadNote = ReadNote(leftOut);
  GerberImage.Color = clCopperGrey;
  DrawGerberImage(1);
  UpdateRead274Controls();
}

void TRead274Form::SaveLayerBtnClick() {
  const int index = LayerIndex();
  if (IsLayerIndex(index)) {
    GerberImage.Color = Layers[index].SaveColor;
    CopyGerberLayer(GerberImage, *Layers[index].Layer);
    BuildClipArray(*Layers[index].Layer);
    // The layer now holds what was read: the job names its file.
    if (BoundFileName && !ReadFileName.isEmpty()) {
      QString TJobOptions::*field = BoundFileName;
      EditJobOptions([&](TJobOptions &o) { o.*field = ReadFileName; });
    }
    ReadFileName.clear();
  }
  // This runs even with no layer chosen, marking the job modified and redrawing the board.
  JobModified = true;
  ComputeBoardExtents();
  RefreshBoardView();
  UpdateRead274Controls();
  DrawGerberImage(1);
}

void TRead274Form::GerberMirrorClick() {
  MirrorGerberImage();
  DrawGerberImage(1);
}

void TRead274Form::GerberRotateClick() {
  RotateGerberImage();
  DrawGerberImage(1);
}

void TRead274Form::DelBtnClick() {
  ClearDrawFile(GerberImage);
  GerberReadNote.clear();
  DrawGerberImage(1);
  UpdateRead274Controls();
}

void TRead274Form::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
  // The zoom keys act only when an image is shown. Delete, Escape and the control update always
  // run.
  const bool data = GerberImage.ShapeCount > 0;
  switch (key) {
  case Qt::Key_Delete:
    if (GerberSelection.ShapeID >= 0) {
      DeleteShape(GerberImage, GerberSelection.ShapeID);
      ResetGerberSelection();
      // -1 redraws without moving the window, so the view stays on the spot of the deleted shape.
      DrawGerberImage(-1);
    }
    break;
  case Qt::Key_PageDown:
    if (data)
      DrawGerberImage(GerberZoomLevel < 3 ? 1 : GerberZoomLevel / 2);
    break;
  case Qt::Key_PageUp:
    if (data)
      DrawGerberImage((shift & Qt::ShiftModifier)
                          ? MaxGerberZoom
                          : std::min(GerberZoomLevel * 2, MaxGerberZoom));
    break;
  case Qt::Key_Insert:
    if (data)
      DrawGerberImage(GerberZoomLevel);
    break;
  case Qt::Key_Escape:
    // As every other window of the program; closing saves nothing.
    if (shift == Qt::NoModifier) {
      close();
      // Returns early so that the closed window's controls are not updated.
      return;
    }
    break;
  case Qt::Key_Home:
    if (data) {
      ResetGerberSelection();
      DrawGerberImage(1);
    }
    break;
  default:
    break;
  }
  UpdateRead274Controls();
}

void TRead274Form::RS274ImageMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                                       int y) {
  if (button == Qt::RightButton) {
    if (shift & Qt::ControlModifier) {
      if (XYEditForm)
        XYEditForm->show();
    } else if (GerberImage.ShapeCount > 0) {
      // Re-zooms at the current level about the mouse position, which the last mouse move left in
      // the anchor.
      DrawGerberImage(GerberZoomLevel);
    }
  } else if (button == Qt::LeftButton && GerberImage.ShapeCount > 0 &&
             GerberViewPort.ViewPortActive) {
    ResetGerberSelection();
    int32_t wx = 0, wy = 0;
    ScreenToWorld(GerberViewPort, x, y, wx, wy);
    if (shift & Qt::AltModifier) {
      GerberFreePick = true;
      GerberFreePickX = wx, GerberFreePickY = wy;
    } else {
      // Distance is set to -1 before FindNearestShape searches the image.
      GerberSelection.Distance = -1;
      FindNearestShape(GerberImage, wx, wy, GerberSelection);
    }
    // Putting the anchor at the picture's centre makes the redraw at the same level leave the
    // window in place, so a pick does not pan the view.
    GerberAnchorX = RS274Image->Picture.width() / 2;
    GerberAnchorY = RS274Image->Picture.height() / 2;
    DrawGerberImage(GerberZoomLevel);
  }
  UpdateRead274Controls();
}

void TRead274Form::RS274ImageMouseMove(int x, int y) {
  // Only records the position as the zoom anchor; nothing is redrawn.
  GerberAnchorX = x;
  GerberAnchorY = y;
}
