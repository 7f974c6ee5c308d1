// Painting the assembly view: the board, its layers, the reference points,
// the parts and the marks.

#include "BoardView.h"

#include "BoardSides.h"
#include "BoardViewInternal.h"
#include "Checked.h"
#include "OptionData.h"
#include "TW_Data.h"
#include "UtilGeometry.h"
#include "ViewPortBatch.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Paints the assembly view into the board picture and answers hit tests on it. PaintView fits and
// zooms the view transform, sets the visible rectangle and MinDrawSize, then restores or draws the
// board under the parts: outline, copper, paste and silk layers, mask holes and reference points.
// That board is copied into BackBitmap before the parts and orientation marks go on top, and the
// finished picture is copied into ViewBitmap. RedrawBoardParts starts again from BackBitmap and
// repaints only the parts, cross hair and marks. Every drawer shares the global BoardViewPort, so
// each one sets the origin, rotation, mirror, pen and override width it needs, and several reset
// them afterwards.
const QString UnassignedPackage = QStringLiteral("UNASSIGNED");

// Ten pixels in mils, rounded, held to the 32-bit range.
int32_t TenPixels(double extra = 0.0) {
  // For example, a ViewScale of 0.5 gives 10 / 0.5 = 20; DrawBoardUnderParts passes 0.5 as extra,
  // giving 20.5 before TruncToInt.
  return TruncToInt(10 / ViewScale + extra);
}

// Draws a plus of half-length r. The sums are done in int64 so x ± r cannot overflow int32 before
// SaturateInt brings the value back.
void DrawPlus(int32_t x, int32_t y, int32_t r) {
  DrawLine(BoardViewPort, SaturateInt(int64_t(x) - r), y, SaturateInt(int64_t(x) + r), y);
  DrawLine(BoardViewPort, x, SaturateInt(int64_t(y) - r), x, SaturateInt(int64_t(y) + r));
}

// Draws both diagonals of a square of half-side r around (x, y), with the same int64 widening as
// DrawPlus.
void DrawCross(int32_t x, int32_t y, int32_t r) {
  const int32_t l = SaturateInt(int64_t(x) - r), rr = SaturateInt(int64_t(x) + r);
  const int32_t b = SaturateInt(int64_t(y) - r), t = SaturateInt(int64_t(y) + r);
  DrawLine(BoardViewPort, l, t, rr, b);
  DrawLine(BoardViewPort, l, b, rr, t);
}

// Holds one side's four points and their set flags, so DrawRefFigures serves both the top and the
// bottom side.
struct TRefFigures {
  TPoint CompRef, Fid1, Fid2, BadMark;
  bool CompRefSet, Fid1Set, Fid2Set, BadMarkSet;
};

// Draws a plus for the component reference, a circle of radius r/2 with a plus for fiducial 1, a
// bare circle for fiducial 2, and a circle with a cross for the bad mark. A point whose flag is
// unset is skipped.
void DrawRefFigures(const TRefFigures &f, int32_t r) {
  if (f.CompRefSet)
    Safely([&] { DrawPlus(f.CompRef.X, f.CompRef.Y, r); });
  if (f.Fid1Set)
    Safely([&] {
      DrawCircle(BoardViewPort, f.Fid1.X, f.Fid1.Y, r / 2);
      DrawPlus(f.Fid1.X, f.Fid1.Y, r);
    });
  if (f.Fid2Set)
    Safely([&] { DrawCircle(BoardViewPort, f.Fid2.X, f.Fid2.Y, r / 2); });
  if (f.BadMarkSet)
    Safely([&] {
      DrawCircle(BoardViewPort, f.BadMark.X, f.BadMark.Y, r / 2);
      DrawCross(f.BadMark.X, f.BadMark.Y, r);
    });
}

} // namespace

// The origin is the negated component reference, so the figures sit relative to the side's
// reference point, as in DrawGerberLayer. The bottom side is mirrored, and its origin also adds
// BoardMaxX + BoardMinX, the same sum DrawPart and DrawGerberLayer use to flip X.
void DrawReferencePoints(int32_t r) {
  SetColors(BoardViewPort, clMagenta, clMagenta);
  SetPenWidth(BoardViewPort, 1);
  SetRotate(BoardViewPort, 0);
  if (ShowTopSide) {
    SetMirrorX(BoardViewPort, false);
    Safely([&] {
      SetOrigin(BoardViewPort, SaturateInt(-int64_t(TopCompRef.X)),
                SaturateInt(-int64_t(TopCompRef.Y)));
      DrawRefFigures({TopCompRef, TopFid1, TopFid2, TopBadMark, TopCompRefSet, TopFid1Set,
                      TopFid2Set, TopBadMarkSet},
                     r);
    });
  } else {
    SetMirrorX(BoardViewPort, true);
    Safely([&] {
      SetOrigin(BoardViewPort, SaturateInt(int64_t(BotCompRef.X) + BoardMaxX + BoardMinX),
                SaturateInt(-int64_t(BotCompRef.Y)));
      DrawRefFigures({BotCompRef, BotFid1, BotFid2, BotBadMark, BotCompRefSet, BotFid1Set,
                      BotFid2Set, BotBadMarkSet},
                     r);
    });
  }
}

namespace {

// Draws the shown side's mask holes as outlines at override width 3. DrawBoardUnderParts sets the
// width back to 0 after this call.
void DrawMaskHoles() {
  SetColors(BoardViewPort, clBlack, clBlack);
  SetOverrideWidth(BoardViewPort, 3);
  Safely([] { SetSideOrigin(0, 0); });
  for (const TID_Rect &h : ShowTopSide ? TopMaskHoles : BotMaskHoles)
    Safely([&] { DrawRectOutline(BoardViewPort, h.Left, h.Bot, h.Right, h.Top); });
}

// The paste colours while the layers are drawn.
void SetPasteColors(TColor color) {
  // Both sides' layers get the colour. DrawBoardUnderParts puts clPaste back once the layers are
  // drawn.
  TopPasteLayer.Color = color;
  BotPasteLayer.Color = color;
}

// The drawing of a part from its cache text: the package's parsed drawing
// when the text is the package's own, else the text itself.
void DrawCachedText(const QString &text, const QString &packageText, const TDrawCommands &parsed) {
  // An empty text draws nothing, even when a parsed drawing exists.
  if (text.isEmpty())
    return;
  // The size test is a cheap check before the full comparison. An equal text reuses the parsed
  // commands instead of parsing the string again.
  if (text.size() == packageText.size() && text == packageText)
    DrawParsedCommands(BoardViewPort, parsed);
  else
    DrawCommandString(BoardViewPort, text);
}

// Draws the letter around the current origin in a square of half-size t. For t = 20, h = 10, so
// the E's middle bar ends at x = 10 and the H's legs stand at x = ±10.
void DrawFlagLetter(TFlagLetter letter, int32_t t) {
  TID_ViewPort &vp = BoardViewPort;
  const int32_t h = t / 2;
  switch (letter) {
  case TFlagLetter::X:
    DrawLine(vp, -t, -t, t, t);
    DrawLine(vp, -t, t, t, -t);
    break;
  case TFlagLetter::E:
    DrawLine(vp, -t, -t, -t, t);
    DrawLine(vp, -t, 0, h, 0);
    DrawLine(vp, -t, t, t, t);
    DrawLine(vp, -t, -t, t, -t);
    break;
  case TFlagLetter::T:
    DrawLine(vp, -t, t, t, t);
    DrawLine(vp, 0, t, 0, -t);
    break;
  case TFlagLetter::H:
    DrawLine(vp, -h, -t, -h, t);
    DrawLine(vp, -h, 0, h, 0);
    DrawLine(vp, h, -t, h, t);
    break;
  case TFlagLetter::None:
    break;
  }
}

// The board under the parts: outline, the side's layers, mask holes and
// reference points.
void DrawBoardUnderParts(bool outlines) {
  // The order layers the picture: the outline also fills the background, then copper, paste and
  // silk are drawn in turn on top.
  TID_ViewPort &vp = BoardViewPort;
  Safely(DrawBoardOutline);

  SetPasteColors(outlines ? clPasteOutline : clPaste);
  SetRotate(vp, 0);
  SetMirrorX(vp, !ShowTopSide);
  // Only copper may be hatched; the brush returns to solid before paste and silk.
  SetPolyBrushStyle(vp, SystemOptions.PolyHatch ? Qt::DiagCrossPattern : Qt::SolidPattern);
  DrawGerberLayer(ShowTopSide ? TopCopperLayer : BotCopperLayer);
  SetPolyBrushStyle(vp, Qt::SolidPattern);
  SetOutLineMode(vp, outlines);
  if (BoardForm->DM_Paste->isChecked())
    DrawGerberLayer(ShowTopSide ? TopPasteLayer : BotPasteLayer);
  SetOutLineMode(vp, outlines);
  if (BoardForm->DM_Silk->isChecked())
    DrawGerberLayer(ShowTopSide ? TopSilkLayer : BotSilkLayer);
  // Restores the paste colour, rotation and outline mode for the part drawing that follows.
  SetPasteColors(clPaste);
  SetRotate(vp, 0);
  SetOutLineMode(vp, false);

  DrawMaskHoles();
  SetOverrideWidth(vp, 0);
  // The reference figures have a half-size of about ten pixels at the current scale.
  DrawReferencePoints(TenPixels(0.5));
}

} // namespace

// ---- The whole picture ----------------------------------------------------------

namespace {

// turnedOver: a selection turned the view over at the fit, and the side's
// board may come from the picture kept when it was last drawn.
void PaintView(int32_t anchorX, int32_t anchorY, double zoom, bool turnedOver) {
  // Nothing is drawn until the view is valid and the form exists.
  if (!BoardViewValid || !BoardForm)
    return;
  TBoardImage *image = BoardForm->BoardImage;
  // A picture whose size no longer matches the widget, or a canvas that is not ready, is released
  // and refitted before drawing.
  if (image->size() != image->Picture.size() || !BoardCanvasReady()) {
    ReleaseBoardCanvas();
    image->FitPictureToWidget();
  }
  QImage &picture = image->Picture;
  const int w = picture.width(), h = picture.height();
  // With ZoomAnchorSet the zoom centres on the picture, for example (400, 300) for an 800×600
  // picture.
  if (ZoomAnchorSet) {
    anchorX = w / 2;
    anchorY = h / 2;
  }
  TViewTransform t = ViewTransformNow();
  ZoomTransform(t, w, h, ViewExtents(), anchorX, anchorY, zoom);
  StoreViewTransform(t);
  // A zero, negative, NaN or infinite scale stops here, before MinDrawSize and the bitmap extents
  // divide by it.
  if (!(ViewScale > 0) || !std::isfinite(ViewScale))
    return;
  const TViewRect r = VisibleRect(t, w, h, ViewExtents(), ShowTopSide);
  ViewMinX = r.MinX;
  ViewMaxX = r.MaxX;
  ViewMinY = r.MinY;
  ViewMaxY = r.MaxY;
  // Six pixels in view units; at ViewScale 0.25 this is 24. It decides which packages are too
  // small to draw, and DrawGerberLayer skips shapes no larger than a fifth of it.
  MinDrawSize = TruncToInt(6 / ViewScale);

  InitViewPortBitmap(BoardViewPort, picture, std::max(TruncToInt(w / ViewScale), 1),
                     std::max(TruncToInt(h / ViewScale), 1),
                     SaturateInt(-int64_t(TruncToInt(ViewOffsetX))),
                     SaturateInt(-int64_t(TruncToInt(ViewOffsetY))));
  TID_ViewPort &vp = BoardViewPort;
  const bool outlines = BoardForm->OutLineBox->isChecked();
  // The printed page and its canvas are never kept.
  const bool keep = !PrintMode && !PrintCanvas;
  // Only a turn-over keeps the back side's board; every other paint forgets the kept sides.
  if (keep && turnedOver)
    KeepBackBoard();
  else
    ForgetBoardSides();
  const TBoardSideKey key = keep ? BoardSideKeyNow(w, h) : TBoardSideKey();
  // The board is drawn only when no kept picture for this side and key can be restored.
  if (!keep || !RestoreBoardSide(ShowTopSide, key, picture, vp))
    DrawBoardUnderParts(outlines);
  // BackBitmap receives the board without parts; RedrawBoardParts starts from this copy.
  GrowPicture(ViewBitmap, picture.size());
  GrowPicture(BackBitmap, picture.size());
  CopyPicture(picture, BackBitmap);
  if (keep)
    NoteBackBoard(ShowTopSide, key, vp);
  SetPasteColors(clPaste);
  SetMirrorX(vp, false);

  // Highlighting a shown node replaces the normal part loop, except while a job is loading.
  if (ShownNode && !JobLoading) {
    HighlightNodeParts(ShownNode, ShownNodeLevel, ShownNodeData);
  } else {
    SetOutLineMode(vp, outlines);
    // DrawPart sets SmallPackage when a part is too small to draw. The next part with that same
    // package is then skipped without calling DrawPart. A print draws every part.
    SmallPackage.clear();
    for (size_t i = 0; i < BOMArray.size(); ++i) {
      const TBOM_Rec &p = BOMArray[i];
      if (PrintMode ||
          (RectInView(p.PartRect.Left, p.PartRect.Bot, p.PartRect.Right, p.PartRect.Top) &&
           p.Package != SmallPackage))
        DrawPart(int32_t(i));
    }
  }
  // Marks go over the parts and before the copy, so ViewBitmap holds the finished view.
  DrawOriMarks();
  SetOutLineMode(vp, false);
  CopyPicture(picture, ViewBitmap);
  SetRotate(vp, 0);
  if (PartCarried)
    MakePartSprite();
  BoardForm->AZoomLabel->setText(AutoZoom ? QStringLiteral("AZoom") : QString());
  ShowPicture();
}

} // namespace

void PaintBoardView(int32_t anchorX, int32_t anchorY, double zoom) {
  PaintView(anchorX, anchorY, zoom, false);
}

// Repaints at zoom 1.0 and marks the view as turned over, so the other side's board may be kept.
void PaintTurnedBoardView() {
  PaintView(0, 0, 1.0, true);
}

void DrawBoardOutline() {
  TID_ViewPort &vp = BoardViewPort;
  SetRotate(vp, 0);
  SetPolyBrushStyle(vp, Qt::SolidPattern);
  SetSideOrigin(0, 0);
  // The outline arrays are indexed from 1. With count 4 the polygon uses points 1 to 4, and the
  // edges run 1–2, 2–3 and 3–4, with the closing edge 4–1.
  const int32_t count = std::min<int32_t>(OutlineCount, OutlineMaxPoints);
  if (count > 3) {
    FillBackground(vp, PrintMode ? clWhite : clAroundBoard);
    TPointArray points(static_cast<size_t>(count));
    for (int32_t i = 1; i <= count; ++i)
      points[size_t(i - 1)] = {OutlineX[i], OutlineY[i]};
    SetColors(vp, clBoardGreen, clBoardGreen);
    Safely([&] { DrawPolygon(vp, points); });
    SetColors(vp, clBlack, clBlack);
    SetPenWidth(vp, 1);
    for (int32_t i = 2; i <= count; ++i)
      Safely([&] { DrawLine(vp, OutlineX[i - 1], OutlineY[i - 1], OutlineX[i], OutlineY[i]); });
    Safely([&] { DrawLine(vp, OutlineX[count], OutlineY[count], OutlineX[1], OutlineY[1]); });
  } else {
    // With three or fewer points no outline is drawn, only the clNoOutline background.
    FillBackground(vp, clNoOutline);
  }
}

void DrawGerberLayer(TID_DrawFileFormat &layer) {
  if (!BoardCanvasReady())
    return;
  TID_ViewPort &vp = BoardViewPort;
  const TPoint c = ShowTopSide ? TopCompRef : BotCompRef;
  const bool dim = !PrintMode && BoxChecked(&TBoardForm::DM_Dim);
  const TColor color = dim ? DimColor(layer.Color) : layer.Color;
  SetColors(vp, color, color);
  // The view rectangle is shifted by the component reference into layer coordinates. For example,
  // ViewMinX 100 with c.X 50 searches from 150.
  const TID_Rect region{0, SaturateInt(int64_t(ViewMinX) + c.X),
                        SaturateInt(int64_t(ViewMinY) + c.Y), SaturateInt(int64_t(ViewMaxX) + c.X),
                        SaturateInt(int64_t(ViewMaxY) + c.Y)};
  TID_IntArray found;
  layer.Search(region, found);
  const int32_t used = layer.UsedShapes();
  // With MinDrawSize 24 this is 4. On screen, a shape whose box spans no more than this in both
  // directions is skipped.
  const int64_t tiny = MinDrawSize / 5;
  const int64_t mirrorSum = int64_t(BoardMaxX) + BoardMinX;
  // On the screen the shapes found are drawn in the layer's order rather
  // than the grid's: all in one colour, so the order leaves the picture as it
  // is, and the records are read front to back instead of all over a large
  // layer. A print keeps the grid's order: neighbours follow each other in
  // the page's drawing commands, which compress to far less, and sooner.
  if (!PrintMode) {
    // The static vector is reused between calls, with one bit per shape id. For example, id 70
    // sets bit 6 of word 1.
    static std::vector<uint64_t> wanted;
    wanted.assign((size_t(std::max(used, 0)) + 63) / 64, 0);
    for (const int32_t id : found)
      if (id >= 0 && id < used)
        wanted[size_t(id) / 64] |= uint64_t(1) << (id % 64);
    found.clear();
    for (size_t word = 0; word < wanted.size(); ++word)
      for (uint64_t bits = wanted[word]; bits; bits &= bits - 1)
        found.push_back(int32_t(word * 64 + size_t(std::countr_zero(bits))));
  }
  // On a page the pads, rectangles and lines go out a path per size.
  TViewPortBatch batch(vp);
  for (const int32_t id : found) {
    // This check also covers the print path, whose ids are not filtered above.
    if (id < 0 || id >= used)
      continue;
    TID_DrawRecord &s = layer.Shapes[size_t(id)];
    // The flag is cleared on every shape reached, including those then skipped as tiny.
    s.Selected = false;
    if (!PrintMode && int64_t(s.XMax) - s.XMin <= tiny && int64_t(s.YMax) - s.YMin <= tiny)
      continue;
    Safely([&] {
      // The offset is taken from the component reference; the bottom side flips it. For example,
      // with BoardMinX 0, BoardMaxX 1000 and dx 200, the origin X is 800.
      const int64_t dx = int64_t(s.X) - c.X;
      SetOrigin(vp, SaturateInt(ShowTopSide ? dx : mirrorSum - dx),
                SaturateInt(int64_t(s.Y) - c.Y));
      const TID_XYList &l = s.XYList;
      const size_t n = s.UsedValues();
      switch (s.GraphicType) {
      case TID_GraphicType::SolidCircle: {
        SetPenWidth(vp, 0);
        const int32_t radius = s.Width / 2;
        if (RectVisible(vp, -radius, -radius, radius, radius))
          batch.SolidCircle(0, 0, radius);
        break;
      }
      case TID_GraphicType::SolidRect:
        // A rectangle needs four values: left, bottom, right and top.
        if (n < 4)
          break;
        SetPenWidth(vp, 0);
        if (RectVisible(vp, l[0], l[1], l[2], l[3]))
          batch.SolidRect(l[0], l[1], l[2], l[3]);
        break;
      case TID_GraphicType::PolyLine: {
        SetPenWidth(vp, s.Width);
        // n values make n / 2 points and points − 1 segments, and each visible segment is drawn on
        // its own.
        const size_t points = n / 2;
        for (size_t k = 0; k + 1 < points; ++k) {
          const int32_t x1 = l[2 * k], y1 = l[2 * k + 1], x2 = l[2 * k + 2], y2 = l[2 * k + 3];
          if (!RectVisible(vp, x1, y1, x2, y2))
            continue;
          batch.Line(x1, y1, x2, y2);
          // When the batch does not draw round caps, a circle at each segment's start and at the
          // last segment's end rounds the joins. The pen width is set again after the circles.
          if (s.Width > 0 && !batch.CapsRound()) {
            DrawSolidCircle(vp, x1, y1, s.Width / 2);
            if (k + 2 == points)
              DrawSolidCircle(vp, x2, y2, s.Width / 2);
            SetPenWidth(vp, s.Width);
          }
        }
        break;
      }
      case TID_GraphicType::ArcPoints:
        SetPenWidth(vp, s.Width);
        if (n >= 4)
          DrawArcPoints(vp, l[0], l[1], l[2], l[3], 0, 0);
        break;
      case TID_GraphicType::Polygon: {
        SetPenWidth(vp, 0);
        // A trailing odd value is ignored because the point count is n / 2.
        TPointArray points(n / 2);
        for (size_t k = 0; k < points.size(); ++k)
          points[k] = {l[2 * k], l[2 * k + 1]};
        DrawPolygon(vp, points);
        break;
      }
      case TID_GraphicType::SolidRRect:
        break; // not shown in the view
      }
    });
  }
  // Flush draws what the batch still holds, before the origin is reset for later drawers.
  batch.Flush();
  SetOrigin(vp, 0, 0);
}

bool SelectionOnSideShown() {
  // True when the shown side has any selected nodes.
  return (ShowTopSide ? TopNodeCount : BotNodeCount) > 0;
}

void DrawCrossHair() {
  // A part on the other side is not drawn here: nothing marks its place.
  if (!CrossHairValid || !SelectionOnSideShown() || !BoardCanvasReady())
    return;
  TID_ViewPort &vp = BoardViewPort;
  SetColors(vp, clBlack, clBlack);
  SetOverrideWidth(vp, 1);
  SetRotate(vp, 0);
  SetMirrorX(vp, false);
  SetOrigin(vp, 0, 0);
  // The point as drawn; the lines run across the whole picture.
  const int32_t x = ShowTopSide ? CrossHairX : MirroredX(ViewExtents(), CrossHairX);
  const int32_t y = CrossHairY;
  // The lines reach one unit past each edge of the port's extent.
  const int32_t left = SaturateInt(int64_t(vp.XMin) - 1);
  const int32_t right = SaturateInt(int64_t(vp.XMin) + vp.FS_X + 1);
  const int32_t bottom = SaturateInt(int64_t(vp.YMin) - 1);
  const int32_t top = SaturateInt(int64_t(vp.YMin) + vp.FS_Y + 1);
  Safely([&] { DrawLine(vp, left, y, right, y); });
  Safely([&] { DrawLine(vp, x, bottom, x, top); });
}

// ---- Parts ----------------------------------------------------------------------

void DrawPart(int32_t index) {
  if (!BoardViewValid || !BoardCanvasReady())
    return;
  TID_ViewPort &vp = BoardViewPort;
  // An index outside BOMArray selects table mode, which reads the BOM table's current record.
  const bool arrayMode = index >= 0 && size_t(index) < BOMArray.size();

  // Array mode reads the entry in place; table mode holds its own texts.
  QString tableTexts[4];
  // The pointers start on tableTexts and are pointed at the record's own strings in array mode, so
  // nothing is copied there.
  const QString *refStr = &tableTexts[0], *package = &tableTexts[1], *side = &tableTexts[2],
                *placed = &tableTexts[3];
  int64_t x = 0, y = 0, rotation = 0;
  bool stuffed = false, inPCB = false, inBOM = false, smt = false, hasPackage = false;
  TID_Rect rect;
  if (arrayMode) {
    const TBOM_Rec &p = BOMArray[size_t(index)];
    refStr = &p.RefStr;
    package = &p.Package;
    side = &p.Side;
    placed = &p.Placed;
    x = p.XLocation;
    y = p.YLocation;
    rotation = p.Rotation;
    stuffed = p.Stuffed;
    inPCB = p.InPCB;
    inBOM = p.InBOM;
    smt = p.SMT_Part;
    rect = p.PartRect;
    // A package counts only when its name is non-empty and is not "UNASSIGNED".
    hasPackage = !package->isEmpty() && *package != UnassignedPackage;
  } else {
    TDataTable *bom = TW_Data ? TW_Data->BOMTable : nullptr;
    if (!bom || !bom->Active() || bom->Eof())
      return;
    auto field = [bom](const char *name) { return bom->FieldByName(QString::fromLatin1(name)); };
    tableTexts[0] = field("RefStr").AsString();
    tableTexts[1] = field("Package").AsString();
    tableTexts[2] = field("Side").AsString();
    tableTexts[3] = field("Placed").AsString();
    x = field("XLocation").AsInteger();
    y = field("YLocation").AsInteger();
    rotation = field("Rotation").AsInteger();
    stuffed = field("Stuffed").AsBoolean();
    inPCB = field("InPCB").AsBoolean();
    inBOM = field("InBOM").AsBoolean();
    smt = field("SMT_Part").AsBoolean();
    // Table mode has no box of its own, so it uses 250 units each way. For example, x = 1000 gives
    // 750 to 1250.
    rect = TID_Rect{0, SaturateInt(x - 250), SaturateInt(y - 250), SaturateInt(x + 250),
                    SaturateInt(y + 250)};
  }
  // Without AdvDesignMode every part counts as in the BOM.
  if (!AdvDesignMode)
    inBOM = true;
  if (!PartOnSideShown(*side, inPCB, ShowTopSide))
    return;
  const bool hand = placed->contains(QLatin1Char('H'));

  const TDrawCommands *pins = nullptr, *outline = nullptr;
  // In array mode the part's own cache texts, and the package's texts they
  // are normally equal to.
  const QString *pinText = nullptr, *outlineText = nullptr, *pinSource = nullptr,
                *outlineSource = nullptr;
  bool previewed = false;
  // The same box as the array's cache: the one the part's drawing covers.
  const auto turnedBox = [&](const TDecalExtent &e) {
    return PartBoxOf(x, y, rotation, *side == QLatin1String("T"), e);
  };
  // The printed drawing shows the job as it is, without a preview.
  const TBoardPackage *preview = PrintMode ? nullptr : PreviewPackageFound();
  // A previewed part takes its package name from PreviewDecal, adds the decal's offset and
  // rotation, and gets its box recomputed from the preview's extent.
  if (preview && IsPreviewRefDes(*refStr)) {
    package = &PreviewDecal.Name;
    x += PreviewDecal.X;
    y += PreviewDecal.Y;
    rotation += PreviewDecal.Rot;
    rect = turnedBox(preview->Extent);
    pins = &preview->PinDrawing;
    outline = &preview->BodyDrawing;
    hasPackage = previewed = true;
  } else if (!arrayMode) {
    if (const TBoardPackage *pk =
            BoardPackages().TableOpen() ? BoardPackages().Find(*package) : nullptr) {
      hasPackage = true;
      // A package is drawn when its extent exceeds MinDrawSize in either direction, or on a print.
      // Otherwise it is remembered in SmallPackage, while hasPackage stays true.
      if (int64_t(pk->Extent.MaxX) - pk->Extent.MinX > MinDrawSize ||
          int64_t(pk->Extent.MaxY) - pk->Extent.MinY > MinDrawSize || PrintMode) {
        pins = &pk->PinDrawing;
        outline = &pk->BodyDrawing;
        rect = turnedBox(pk->Extent);
        SmallPackage.clear();
      } else {
        SmallPackage = *package;
      }
    }
  } else {
    const TBOM_Rec &p = BOMArray[size_t(index)];
    // Array mode measures the part's cached box instead of the package extent.
    const bool large =
        int64_t(rect.Right) - rect.Left > MinDrawSize || int64_t(rect.Top) - rect.Bot > MinDrawSize;
    if (large || PrintMode) {
      const TBoardPackage *pk =
          BoardPackages().TableOpen() ? BoardPackages().Find(*package) : nullptr;
      if (pk) {
        pinText = &p.PinStr;
        outlineText = &p.OutLineStr;
        pinSource = &pk->Extent.Pins;
        outlineSource = &pk->Extent.Outline;
        pins = &pk->PinDrawing;
        outline = &pk->OutlineDrawing;
        SmallPackage.clear();
      } else {
        // A part whose package is not found is treated as having no package, which also turns off
        // its rotation below.
        hasPackage = false;
      }
    } else {
      SmallPackage = *package;
    }
  }

  TPartFacts facts;
  facts.TopSide = *side == QLatin1String("T");
  facts.Stuffed = stuffed;
  facts.SMT = smt;
  facts.Hand = hand;
  facts.InPCB = inPCB;
  facts.InBOM = inBOM;
  facts.HasPackage = hasPackage;
  facts.Previewed = previewed;
  facts.Detail = DrawPartDetail;
  const TPartLook look = PartLookOf(facts);

  // Flips X on the bottom side. For example, with BoardMinX 0 and BoardMaxX 1000, x = 300 becomes
  // 700.
  if (!ShowTopSide)
    x = int64_t(BoardMaxX) - x + BoardMinX;
  SetMirrorX(vp, false);
  try {
    SetOrigin(vp, SaturateInt(x), SaturateInt(y));
  } catch (const std::exception &) {
    return; // beyond the range the view port can place
  }
  // Rotation is taken mod 360 and scaled by 1000; 450 becomes 90000. A negative rotation keeps its
  // sign under %.
  SetRotate(vp, hasPackage ? int32_t(rotation % 360) * 1000 : 0);
  if (!RectInView(rect.Left, rect.Bot, rect.Right, rect.Top))
    return;

  // Draws a cached drawing: the parsed one when the part's text is the
  // package's own (array mode), else the text.
  const auto drawDrawing = [&](const TDrawCommands *parsed, const QString *text,
                               const QString *source) {
    if (!parsed)
      return;
    if (text && source)
      DrawCachedText(*text, *source, *parsed);
    else
      DrawParsedCommands(vp, *parsed);
  };
  // The print has chosen its parts by the print options already.
  const bool showUnstuffed = stuffed || PrintMode || BoxChecked(&TBoardForm::NoStuffBox);
  // The outline is drawn at override width 3, which is reset to 0 straight after.
  if (hasPackage && showUnstuffed && outline) {
    SetColors(vp, look.OutlineColor, look.OutlineColor);
    SetOverrideWidth(vp, 3);
    Safely([&] { drawDrawing(outline, outlineText, outlineSource); });
    SetOverrideWidth(vp, 0);
  }
  // Pins are drawn only for parts in the PCB, and only with DrawPartDetail on.
  if (inPCB && showUnstuffed && DrawPartDetail && pins) {
    SetColors(vp, look.PinColor, look.PinColor);
    Safely([&] { drawDrawing(pins, pinText, pinSource); });
  }

  // The flag letter (with "Dim" only for the parts of the node shown).
  if (look.Letter == TFlagLetter::None ||
      (!PrintMode && BoxChecked(&TBoardForm::DM_Dim) && !IsPartInSelectedNode(*refStr)))
    return;
  SetRotate(vp, 0);
  SetColors(vp, clMagenta, clMagenta);
  SetOverrideWidth(vp, PrintMode ? 17 : 3);
  // The letter's half-size is ten pixels: 20 at ViewScale 0.5, multiplied by 10 on a print to 200,
  // and never less than 4.
  int32_t t = RoundToIntHeld(10 / ViewScale);
  if (PrintMode)
    t = SaturateInt(int64_t(t) * 10);
  t = std::max(t, 4);
  Safely([&] { DrawFlagLetter(look.Letter, t); });
  SetOverrideWidth(vp, 0);
}

void UpdatePartCache(int32_t index) {
  if (index < 0 || size_t(index) >= BOMArray.size())
    return;
  TBOM_Rec &p = BOMArray[size_t(index)];
  // A package that is not found gives the part's cache a null extent.
  const TBoardPackage *pk = BoardPackages().Find(p.Package);
  SetPartCache(p, pk ? &pk->Extent : nullptr);
}

void RedrawBoardParts() {
  if (!BoardViewValid || !BoardCanvasReady())
    return;
  QImage &picture = *BoardPicture();
  // Starts from the board saved without parts, so the parts are redrawn on a clean board.
  CopyPicture(BackBitmap, picture);
  SetOutLineMode(BoardViewPort, BoxChecked(&TBoardForm::OutLineBox));
  SmallPackage.clear();
  // DrawPart makes its own RectInView check, so this loop skips only parts of the last small
  // package.
  for (size_t i = 0; i < BOMArray.size(); ++i)
    if (BOMArray[i].Package != SmallPackage || PrintMode)
      DrawPart(int32_t(i));
  SetOutLineMode(BoardViewPort, false);
  DrawCrossHair();
  // The marks belong to the finished view: the overlay is erased by copying
  // it back, and must not take them with it.
  DrawOriMarks();
  CopyPicture(picture, ViewBitmap);
  ShowPicture();
}

int32_t FindNearestPart(int32_t x, int32_t y) {
  // Box lookup goes through the board packages by name.
  return NearestPart(BOMArray, x, y, ShowTopSide, [](const QString &name, TID_Rect &box) {
    return BoardPackages().BoxOf(name, box);
  });
}

namespace {

// The view draws the mark: it lies in the visible rectangle.
bool OriMarkInView(const TOriMark &m) {
  // The bounds are inclusive: a mark on the edge of the visible rectangle counts as in view.
  return m.X >= ViewMinX && m.X <= ViewMaxX && m.Y >= ViewMinY && m.Y <= ViewMaxY;
}

} // namespace

int32_t FindNearestOriMark(int32_t x, int32_t y, bool top) {
  // Only a mark the view draws can be hit.
  std::vector<TOriMark> shown;
  std::vector<int32_t> at;
  // Collects the marks of the requested side that are in view, and remembers each one's index in
  // OriMarks.
  for (size_t i = 0; i < OriMarks.size(); ++i)
    if (OriMarks[i].Top == top && OriMarkInView(OriMarks[i])) {
      shown.push_back(OriMarks[i]);
      at.push_back(int32_t(i));
    }
  const int32_t found = NearestOriMark(shown, x, y, top);
  // Maps the hit back to OriMarks, or returns −1 when there is none. For example, with marks 0
  // (bottom), 1 and 2 (top) and top requested, shown holds [1, 2], and a hit at 1 returns 2.
  return found < 0 ? -1 : at[size_t(found)];
}

void DrawOriMarks() {
  if (!BoardCanvasReady())
    return;
  TID_ViewPort &vp = BoardViewPort;
  SetColors(vp, clCyan, clCyan);
  SetOverrideWidth(vp, 3);
  Safely([] { SetSideOrigin(0, 0); });
  for (const TOriMark &m : OriMarks) {
    if (m.Top != ShowTopSide)
      continue;
    if (!OriMarkInView(m))
      continue;
    Safely([&] {
      // Draws a triangle 50 wide and 46 high: its apex is at (X, Y + 23) and its base runs from X
      // − 25 to X + 25 at Y − 23.
      const int32_t l = SaturateInt(int64_t(m.X) - 25), r = SaturateInt(int64_t(m.X) + 25);
      const int32_t b = SaturateInt(int64_t(m.Y) - 23), t = SaturateInt(int64_t(m.Y) + 23);
      DrawLine(vp, l, b, m.X, t);
      DrawLine(vp, m.X, t, r, b);
      DrawLine(vp, r, b, l, b);
    });
  }
  SetOverrideWidth(vp, 0);
}

void AddMaskHole() {
  (ShowTopSide ? TopMaskHoles : BotMaskHoles).push_back(MaskHoleRect);
  JobModified = true;
}

int32_t DeleteMaskHoleAt(TMaskHoleArray &holes, int32_t x, int32_t y) {
  // Hands the work to DeleteMaskHolesAt and returns its result.
  return DeleteMaskHolesAt(holes, x, y);
}
