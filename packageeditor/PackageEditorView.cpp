// The package view: the package drawn through the drawing engine's view
// port into the picture of PackageImage, its fit and zoom, and the backing
// copy that the refresh tick draws the carried item over.

#include "Checked.h"
#include "Messages.h"
#include "PackViewGrid.h"
#include "PackageEditor.h"

#include "LeadHole.h"

#include <QCursor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Red goes in the low byte and blue in the third, so RGBColor(0, 0, 255) is 0xFF0000.
constexpr TColor RGBColor(int r, int g, int b) {
  return TColor(r | (g << 8) | (b << 16));
}

constexpr TColor BackgroundColor = RGBColor(128, 128, 128);
constexpr TColor CourtyardColor = RGBColor(0, 255, 0);
constexpr TColor OutlineColor = RGBColor(192, 192, 0);
constexpr TColor PadColor = RGBColor(166, 202, 240);
constexpr TColor LockedPadColor = RGBColor(0, 255, 255);
constexpr TColor DrillColor = RGBColor(64, 64, 0);
constexpr TColor PasteColor = RGBColor(192, 192, 192);
constexpr TColor MarkColor = clWhite;
constexpr TColor PinNameColor = RGBColor(255, 255, 0);
constexpr TColor GuideColor = RGBColor(0, 255, 255);
constexpr TColor OriginColor = RGBColor(0, 0, 255);
constexpr TColor DeletedPinColor = clBlack;

// By 4 x (other group) + 2 x (locked) + 1 x (on top).
constexpr TColor PinColors[8] = {
    RGBColor(0, 0, 255),   RGBColor(255, 0, 0),   RGBColor(0, 255, 255), RGBColor(255, 0, 255),
    RGBColor(0, 0, 144),   RGBColor(144, 0, 0),   RGBColor(0, 144, 144), RGBColor(144, 0, 144),
};

const char *const DragIcons[5] = {
    ":/packageeditor/icons/DragTop.xpm",   ":/packageeditor/icons/DragBottom.xpm",
    ":/packageeditor/icons/DragLeft.xpm",  ":/packageeditor/icons/DragRight.xpm",
    ":/packageeditor/icons/DragCenter.xpm",
};

int32_t ClampToInt(double v) {
  // ±2e9 lies inside the int32 range, so the cast does not overflow when a coordinate is pushed
  // far off.
  return int32_t(std::clamp(v, -2.0e9, 2.0e9));
}

// Shape i of a layer belongs to lead i; a lead without one is skipped.
bool HasShape(const TID_DrawFileFormat &layer, int i) {
  return i >= 0 && i < layer.UsedShapes();
}

} // namespace

// An index outside the lead list is hidden. Through-hole leads are always shown, and surface leads
// follow the top or bottom box of their side.
bool TPackageEditForm::LeadVisible(int lead) const {
  const TLeadArray &leads = Ed.CurPackage.Leads;
  if (lead < 0 || size_t(lead) >= leads.size())
    return false;
  const TLeadRec &l = leads[size_t(lead)];
  if (!l.LeadSMT)
    return true;
  return l.OnTop ? ShowTopPinsBox->isChecked() : ShowBotPinsBox->isChecked();
}

void TPackageEditForm::FitView() {
  // Level 1 centres the package and sets the base scale; level 4 at the centre then scales by
  // four. Since the base is a quarter of a 90% fit, the package ends up spanning 90% of the
  // tighter side.
  DrawPackage(1, 0, 0);
  DrawPackage(4, 0, 0);
}

void TPackageEditForm::ZoomStep(bool zoomIn) {
  // Levels double up to 64 and halve down to 1, so 2 and 1 give 1 and 5 gives 2. The pointer is
  // moved to the view's centre because the draw brings the package point under the last mouse
  // pixel there.
  int level = PackageZoomLevel;
  if (zoomIn)
    level = std::min(level * 2, 64); // the deepest zoom stays where it is
  else
    level = level < 3 ? 1 : level / 2;
  QCursor::setPos(PackageImage->mapToGlobal(PackageImage->rect().center()));
  DrawPackage(level, PackageMouseX, PackageMouseY);
}

// zoom below 0 keeps scale and pan, 1 fits the package in the view, and above 1 sets that multiple
// of the fit scale with the point under (xClick, yClick) brought to the centre. The finished
// picture is also copied to the backing image that the refresh tick draws over.
void TPackageEditForm::DrawPackage(int zoom, int xClick, int yClick) {
  TID_Package &p = Ed.CurPackage;
  ClearlockOutline->setEnabled(p.OutlineLock);
  const int W = PackageImage->width();
  const int H = PackageImage->height();
  // A view under 10 pixels on a side draws nothing.
  if (W < 10 || H < 10)
    return;
  QImage &picture = PackageImage->Picture;
  if (picture.size() != QSize(W, H))
    picture = QImage(W, H, QImage::Format_RGB32);
  // Click coordinates both at most 0 mean the centre of the view.
  if (xClick <= 0 && yClick <= 0) {
    xClick = W / 2;
    yClick = H / 2;
  }
  TID_ViewPort &vp = PackageViewPort;

  // Pins spanning under 10 units either way, or an invalid package, leave a grey view and clear
  // both valid flags, so the tick draws no overlay.
  if (int64_t(p.Pins.XMin) + 10 > p.Pins.XMax || int64_t(p.Pins.YMin) + 10 > p.Pins.YMax ||
      !Ed.PackageValid) {
    Ed.PackageValid = false;
    PackageBackValid = false;
    InitViewPortBitmap(vp, picture, W, H, 0, 0);
    FillBackground(vp, BackgroundColor);
    ReleaseViewPortBitmap(vp);
    PackageImage->update();
    return;
  }

  // The extent of pins, pads, paste and courtyard; the outline does not count.
  int64_t xMin = std::min({p.Pins.XMin, p.Pads.XMin, p.Paste.XMin, p.CourtXMin, p.CourtXMax});
  int64_t xMax = std::max({p.Pins.XMax, p.Pads.XMax, p.Paste.XMax, p.CourtXMin, p.CourtXMax});
  int64_t yMin = std::min({p.Pins.YMin, p.Pads.YMin, p.Paste.YMin, p.CourtYMin, p.CourtYMax});
  int64_t yMax = std::max({p.Pins.YMax, p.Pads.YMax, p.Paste.YMax, p.CourtYMin, p.CourtYMax});
  const int64_t dx = xMax - xMin;
  const int64_t dy = yMax - yMin;
  // An extent under 10 or over 5,000,000 units on a side counts as bad data. The message shows
  // once, until a good draw clears the flag.
  if (dx < 10 || dy < 10 || dx > 5000000 || dy > 5000000) {
    // Nothing of the last package drawn may stand for this one.
    PackageBackValid = false;
    InitViewPortBitmap(vp, picture, W, H, 0, 0);
    FillBackground(vp, BackgroundColor);
    ReleaseViewPortBitmap(vp);
    PackageImage->update();
    if (!PackageDrawErrorShown) {
      PackageDrawErrorShown = true;
      MessageDlg(QStringLiteral("Error: Bad Package Data in Package Draw"), TMsgDlgType::mtError);
    }
    return;
  }
  PackageDrawErrorShown = false;

  if (zoom >= 0) {
    // Base scale in pixels per unit, from the tighter side. W 800, H 600, dx 40000, dy 20000 give
    // 800/600 below 2, so base = 0.9*800/160000 = 0.0045. Level 4 then gives 0.018, or 720 pixels
    // for 40000 units.
    const double base = double(W) / H < double(dx) / dy ? 0.9 * W / (4.0 * dx) : 0.9 * H / (4.0 * dy);
    if (zoom == 1) {
      // The pan puts the extent's centre at the view's centre: (centre + pan) * base = W/2.
      PackagePanX = W / (2 * base) - (xMin + xMax) / 2.0;
      PackagePanY = H / (2 * base) - (yMin + yMax) / 2.0;
    } else if (zoom > 1) {
      const double z0 = std::max(PackageZoomLevel, 1);
      // y uses H - yClick because pixel rows count down. z0 is the level of the picture that was
      // clicked, so the package point under the click lands at the centre at the new level.
      PackagePanX = W / (2 * base * zoom) + PackagePanX - xClick / (z0 * base);
      PackagePanY = H / (2 * base * zoom) + PackagePanY - (H - yClick) / (z0 * base);
    }
    PackageViewScale = zoom > 1 ? zoom * base : base;
    PackageZoomLevel = zoom;
  }

  const double scale = PackageViewScale;
  // The view port spans W/scale by H/scale package units, at least 1 each way, with its corner at
  // minus the pan.
  InitViewPortBitmap(vp, picture, std::max(ClampToInt(std::trunc(W / scale)), 1),
                     std::max(ClampToInt(std::trunc(H / scale)), 1),
                     ClampToInt(-std::trunc(PackagePanX)), ClampToInt(-std::trunc(PackagePanY)));

  // Outline shapes take the package's line width on every draw.
  for (int i = 0; i < p.Outline.UsedShapes(); ++i)
    p.Outline.Shapes[size_t(i)].Width = p.LineWidth;
  SetRotate(vp, 0);
  SetPolyBrushStyle(vp, Qt::SolidPattern);
  FillBackground(vp, BackgroundColor);

  SetColors(vp, CourtyardColor, CourtyardColor);
  SetOverrideWidth(vp, 1);
  DrawRectOutline(vp, p.CourtXMin, p.CourtYMin, p.CourtXMax, p.CourtYMax);
  SetOverrideWidth(vp, 0);

  // Layer colours are stored into the layers on each draw, for DrawFile to use.
  p.Outline.Color = OutlineColor;
  p.Pads.Color = PadColor;
  p.Paste.Color = PasteColor;

  DrawLayers(false); // every layer but the one being edited
  DrawLayers(true);  // the edited one on top

  // Hollow forms of the layers whose view box is cleared.
  SetOutLineMode(vp, true);
  // With the outline box cleared, the outline is drawn hollow and then again in white at width 1.
  if (!ShowOutline->isChecked()) {
    DrawFile(vp, p.Outline);
    SetColors(vp, MarkColor, MarkColor);
    SetOverrideWidth(vp, 1);
    for (int i = 0; i < p.Outline.UsedShapes(); ++i)
      DrawFileShape(vp, p.Outline, i);
    SetOverrideWidth(vp, 0);
  }
  if (!ShowPADs->isChecked()) {
    SetPolyBrushStyle(vp, Qt::VerPattern);
    DrawFile(vp, p.Pads);
  }
  if (!ShowPaste->isChecked()) {
    SetPolyBrushStyle(vp, Qt::DiagCrossPattern);
    DrawLeadPaste(true);
  }
  // Pins not on top are drawn hollow and cross-hatched; the pad and paste tabs clear this box.
  if (!PinOnTop->isChecked()) {
    SetPolyBrushStyle(vp, Qt::DiagCrossPattern);
    DrawLeadPins(true);
  }
  SetOutLineMode(vp, false);
  SetPolyBrushStyle(vp, Qt::SolidPattern);

  // Toe marks and names. A name that would run into one already written is
  // left out (zooming in shows it): names never overlap.
  const bool renumbering = Ed.EditMode == emRenumber;
  TLabelSpace labels(std::max(8, vp.VPCanvas->fontMetrics().height() * 2));
  PinNameBoxes.clear();
  for (int i = 0; i < int(p.Leads.size()); ++i) {
    const TLeadRec &l = p.Leads[size_t(i)];
    // Deleted leads keep their marks and names only while re-numbering.
    if (!LeadVisible(i) || (l.Deleted && !renumbering))
      continue;
    DrawToeMarks(i);
    if (ShowPinNums->isChecked()) {
      QPainter &canvas = *vp.VPCanvas;
      // The name's top-left corner sits at the lead position plus its connection offset.
      const QPoint at(ViewPortX(vp, CheckedAdd(l.XPosition, l.ConOffsetX)),
                      ViewPortY(vp, CheckedAdd(l.YPosition, l.ConOffsetY)));
      const QFontMetrics metrics = canvas.fontMetrics();
      const QRect box(at, QSize(metrics.horizontalAdvance(l.Name), metrics.height()));
      if (!labels.Take(box))
        continue;
      // PinNameBoxes gets only the names actually drawn.
      PinNameBoxes.push_back(box);
      canvas.fillRect(box, ColorToQColor(BackgroundColor));
      canvas.setPen(ColorToQColor(PinNameColor));
      canvas.drawText(box, Qt::AlignLeft | Qt::AlignTop, l.Name);
    }
  }

  SetColors(vp, GuideColor, GuideColor);
  SetOverrideWidth(vp, 1);
  DrawPitchGuides();

  // Origin marks: the package's and the current group's.
  const int32_t arm = ClampToInt(std::trunc(W / scale / 35));
  SetColors(vp, OriginColor, OriginColor);
  DrawLine(vp, -arm, 0, arm, 0);
  DrawLine(vp, 0, -arm, 0, arm);
  if (Ed.HasGroup(Ed.CurLG)) {
    const TLeadGroupRec &g = Ed.Group();
    const int32_t small = ClampToInt(std::trunc(W / scale / 70));
    SetColors(vp, MarkColor, MarkColor);
    DrawLine(vp, CheckedSub(g.XOffset, small), g.YOffset, CheckedAdd(g.XOffset, small), g.YOffset);
    DrawLine(vp, g.XOffset, CheckedSub(g.YOffset, small), g.XOffset, CheckedAdd(g.YOffset, small));
  }
  SetOverrideWidth(vp, 0);

  const QString units = !p.UserGridDotUnits.isEmpty() ? p.UserGridDotUnits : p.Units;
  // Without units the picture is shown with no grid dots, status texts or drag icon, and the
  // backing copy is left as it was.
  if (units.isEmpty()) {
    ReleaseViewPortBitmap(vp);
    PackageImage->update();
    return;
  }
  DrawGridDotsAndStatus(W, H);
  DrawDragIcon(W, H);
  ReleaseViewPortBitmap(vp);
  // The backing copy only grows, with new area white, and then takes the finished picture.
  if (PackageBackBitmap.width() < W || PackageBackBitmap.height() < H) {
    PackageBackBitmap = QImage(std::max(PackageBackBitmap.width(), W),
                               std::max(PackageBackBitmap.height(), H), QImage::Format_RGB32);
    PackageBackBitmap.fill(Qt::white);
  }
  {
    QPainter back(&PackageBackBitmap);
    back.drawImage(0, 0, picture);
  }
  PackageBackValid = true;
  PackageImage->update();
}

void TPackageEditForm::DrawLayers(bool editLayerOnly) {
  TID_ViewPort &vp = PackageViewPort;
  const TID_Package &p = Ed.CurPackage;
  const int mode = Ed.EditMode;
  // Called twice. The false pass draws each shown layer except the edited one, plus drill holes;
  // the true pass draws the edited layer alone, so it lands on top.
  auto wanted = [&](int layerMode) { return editLayerOnly == (mode == layerMode); };
  if (ShowOutline->isChecked() && wanted(emOutline))
    DrawFile(vp, p.Outline);
  if (ShowPADs->isChecked() && wanted(emPads))
    DrawLeadPads(false);
  if (!editLayerOnly)
    DrawDrillHoles();
  if (ShowPaste->isChecked() && wanted(emPaste))
    DrawLeadPaste(false);
  if (PinOnTop->isChecked() && wanted(emPins))
    DrawLeadPins(false);
}

void TPackageEditForm::DrawLeadPads(bool) {
  TID_ViewPort &vp = PackageViewPort;
  const TID_Package &p = Ed.CurPackage;
  for (int i = 0; i < int(p.Leads.size()); ++i) {
    const TLeadRec &l = p.Leads[size_t(i)];
    // Deleted leads get no pad. Locked pads or pad positions show in the locked colour.
    if (l.Deleted || !LeadVisible(i) || !HasShape(p.Pads, i))
      continue;
    const TColor c = l.LockedPAD || l.LockedPADPos ? LockedPadColor : PadColor;
    SetColors(vp, c, c);
    DrawFileShape(vp, p.Pads, i);
  }
}

void TPackageEditForm::DrawLeadPaste(bool) {
  TID_ViewPort &vp = PackageViewPort;
  const TID_Package &p = Ed.CurPackage;
  SetColors(vp, PasteColor, PasteColor);
  for (int i = 0; i < int(p.Leads.size()); ++i)
    if (LeadVisible(i) && HasShape(p.Paste, i))
      DrawFileShape(vp, p.Paste, i);
}

void TPackageEditForm::DrawLeadPins(bool) {
  TID_ViewPort &vp = PackageViewPort;
  const TID_Package &p = Ed.CurPackage;
  for (int i = 0; i < int(p.Leads.size()); ++i) {
    const TLeadRec &l = p.Leads[size_t(i)];
    if (!LeadVisible(i) || !HasShape(p.Pins, i))
      continue;
    // A lead of another group, locked and on the bottom, gives 4 + 2 + 0 = 6, which is RGBColor(0,
    // 144, 144). Deleted pins are black whatever their code.
    const int code = 4 * (l.GroupNumber != Ed.CurLG) +
                     2 * (l.LockedPos || l.LockedSize || l.LockedPAD || l.LockedPaste) + l.OnTop;
    const TColor c = l.Deleted ? DeletedPinColor : PinColors[code];
    SetColors(vp, c, c);
    DrawFileShape(vp, p.Pins, i);
  }
}

void TPackageEditForm::DrawDrillHoles() {
  TID_ViewPort &vp = PackageViewPort;
  // The fore colour is saved and put back, so the caller's colour survives.
  const TColor saved = vp.ForeColor;
  SetColors(vp, DrillColor, DrillColor);
  for (const TLeadRec &l : Ed.CurPackage.Leads) {
    if (l.LeadSMT)
      continue;
    // A slot is a line of the hole's width between its ends. A round hole is drawn only when Drill
    // exceeds 10 units, with radius half the drill.
    if (l.Slot) {
      const TLeadHole hole = LeadHole(l);
      SetPenWidth(vp, hole.Width);
      DrawLine(vp, hole.X1, hole.Y1, hole.X2, hole.Y2);
    } else if (l.Drill > 10) {
      DrawSolidCircle(vp, l.XPosition, l.YPosition, l.Drill / 2);
    }
  }
  SetColors(vp, saved, saved);
}

void TPackageEditForm::DrawToeMarks(int lead) {
  TID_ViewPort &vp = PackageViewPort;
  const TLeadRec &l = Ed.CurPackage.Leads[size_t(lead)];
  // Only round and rectangle pins with a toe side get a mark, in white at override width 1.
  if (l.Toe == toepNone || (l.PinShape != psRound && l.PinShape != psRectangle))
    return;
  SetColors(vp, MarkColor, MarkColor);
  SetOverrideWidth(vp, 1);
  const int32_t x = l.XPosition, y = l.YPosition;
  const int32_t hx = l.XSize / 2, hy = l.YSize / 2;
  const int32_t left = CheckedSub(x, hx), right = CheckedAdd(x, hx);
  const int32_t bottom = CheckedSub(y, hy), top = CheckedAdd(y, hy);
  if (l.PinShape == psRound) {
    switch (l.Toe) {
    case toepTop:
      // A round pad shorter than it is wide along the toe gets a straight edge; otherwise it gets
      // an arc round its rounded end, centred hx inside the edge. XSize 1000 and YSize 2000 at the
      // origin give top 1000 and a centre at (0, 500).
      if (l.YSize < l.XSize) {
        DrawLine(vp, left, top, right, top);
      } else {
        const int32_t cy = CheckedSub(top, hx);
        DrawArcPoints(vp, CheckedAdd(x, hx), cy, CheckedSub(x, hx), cy, x, cy);
      }
      break;
    case toepBottom:
      if (l.YSize < l.XSize) {
        DrawLine(vp, left, bottom, right, bottom);
      } else {
        const int32_t cy = CheckedAdd(bottom, hx);
        DrawArcPoints(vp, CheckedSub(x, hx), cy, CheckedAdd(x, hx), cy, x, cy);
      }
      break;
    case toepRight:
      // Left and right use the same rule with the sizes swapped, the arc centred hy inside the
      // edge.
      if (l.XSize < l.YSize) {
        DrawLine(vp, right, bottom, right, top);
      } else {
        const int32_t cx = CheckedSub(right, hy);
        DrawArcPoints(vp, cx, CheckedSub(y, hy), cx, CheckedAdd(y, hy), cx, y);
      }
      break;
    case toepLeft:
      if (l.XSize < l.YSize) {
        DrawLine(vp, left, bottom, left, top);
      } else {
        const int32_t cx = CheckedAdd(left, hy);
        DrawArcPoints(vp, cx, CheckedAdd(y, hy), cx, CheckedSub(y, hy), cx, y);
      }
      break;
    default:
      break;
    }
  } else {
    // One pixel longer at the top, as the canvas leaves out a line's last pixel.
    const int32_t pixel = RoundToInt(1.0 / GetImageScale(vp));
    switch (l.Toe) {
    case toepTop:
      DrawLine(vp, left, top, right, top);
      break;
    case toepBottom:
      DrawLine(vp, left, bottom, right, bottom);
      break;
    case toepRight:
      DrawLine(vp, right, CheckedAdd(bottom, pixel), right, CheckedAdd(top, pixel));
      break;
    case toepLeft:
      DrawLine(vp, left, CheckedAdd(bottom, pixel), left, CheckedAdd(top, pixel));
      break;
    default:
      break;
    }
  }
  SetOverrideWidth(vp, 0);
}

void TPackageEditForm::DrawQuadSideGuide(int32_t x, int32_t y, int32_t pitch, int32_t pins,
                                         bool horizontal) {
  // Draws a row line from half a pitch before the first pin to half a pitch past the last, with a
  // tick two pitches long across each pin; horizontal false swaps the axes. Pins 3, pitch 500 and
  // start 0 give the line -250 to 1250 and ticks at 0, 500 and 1000.
  if (pins < 1)
    return;
  TID_ViewPort &vp = PackageViewPort;
  const int64_t half = pitch / 2;
  const int64_t span = int64_t(pins - 1) * pitch;
  auto line = [&](int64_t a1, int64_t b1, int64_t a2, int64_t b2) {
    if (horizontal)
      DrawLine(vp, ClampToInt(a1), ClampToInt(b1), ClampToInt(a2), ClampToInt(b2));
    else
      DrawLine(vp, ClampToInt(b1), ClampToInt(a1), ClampToInt(b2), ClampToInt(a2));
  };
  const int64_t along = horizontal ? x : y;
  const int64_t across = horizontal ? y : x;
  line(along - half, across, along + span + half, across);
  for (int32_t i = 0; i < pins; ++i) {
    const int64_t at = along + int64_t(i) * pitch;
    line(at, across - pitch, at, across + pitch);
  }
}

void TPackageEditForm::DrawPitchGuides() {
  // The current group must exist (not merely be below the lead count).
  if (!Ed.HasGroup(Ed.CurLG))
    return;
  const TLeadGroupRec &g = Ed.Group();
  if (g.Shape == ptOther)
    return;
  TID_ViewPort &vp = PackageViewPort;
  if (g.Shape == ptQuad) {
    const int32_t p = g.PinPitch, r = g.RowCount;
    // A quad has r pins on each horizontal side and s = (PinCount - 2r)/2 on each vertical side,
    // so 44 pins with r 12 give s 10. The sides sit RowPitch/2 above and below and ColPitch/2 left
    // and right of the group offset, each centred on it.
    const int32_t s = (g.PinCount - 2 * r) / 2;
    const int64_t rowStart = int64_t(g.XOffset) - (int64_t(r - 1) * p) / 2;
    const int64_t colStart = int64_t(g.YOffset) - (int64_t(s - 1) * p) / 2;
    DrawQuadSideGuide(ClampToInt(rowStart), ClampToInt(int64_t(g.YOffset) - g.RowPitch / 2), p, r,
                      true);
    DrawQuadSideGuide(ClampToInt(rowStart), ClampToInt(int64_t(g.YOffset) + g.RowPitch / 2), p, r,
                      true);
    DrawQuadSideGuide(ClampToInt(int64_t(g.XOffset) - g.ColPitch / 2), ClampToInt(colStart), p, s,
                      false);
    DrawQuadSideGuide(ClampToInt(int64_t(g.XOffset) + g.ColPitch / 2), ClampToInt(colStart), p, s,
                      false);
    return;
  }
  if (g.RowCount < 1)
    return;
  // Grid shapes: a pitch under 10 falls back to the pad size. Columns are PinCount/rows rounded
  // up, so 14 pins in 2 rows give 7, and each line runs half a pitch past the outer pins.
  const int64_t px = g.PinPitch < 10 ? g.XSize : g.PinPitch;
  const int64_t py = g.RowPitch < 10 ? g.YSize : g.RowPitch;
  const int64_t r = g.RowCount;
  const int64_t c = (int64_t(g.PinCount) + r - 1) / r;
  const int64_t x0 = g.XOffset - (c - 1) * (px / 2);
  const int64_t y0 = g.YOffset - (r - 1) * (py / 2);
  const int64_t x1 = g.XOffset + (c - 1) * (px / 2) + px / 2;
  const int64_t y1 = g.YOffset + (r - 1) * (py / 2) + py / 2;
  for (int64_t j = 0; j < r; ++j) {
    const int64_t y = y0 + j * py;
    DrawLine(vp, ClampToInt(x0 - px / 2), ClampToInt(y), ClampToInt(x1), ClampToInt(y));
  }
  for (int64_t i = 0; i < c; ++i) {
    const int64_t x = x0 + i * px;
    DrawLine(vp, ClampToInt(x), ClampToInt(y0 - py / 2), ClampToInt(x), ClampToInt(y1));
  }
}

void TPackageEditForm::DrawGridDotsAndStatus(int w, int h) {
  TID_ViewPort &vp = PackageViewPort;
  const TID_Package &p = Ed.CurPackage;
  const double scale = PackageViewScale;
  const TGridDots dots = GridDotSpacing(p, scale);
  const int64_t s = dots.Spacing;
  const QString &label = dots.Label;
  const int64_t panX = int64_t(std::trunc(PackagePanX));
  const int64_t panY = int64_t(std::trunc(PackagePanY));
  // The dot start is rounded toward zero to a multiple of s, with 20-pixel margins at bottom and
  // top and 10 at the sides. s > 0 is tested first, so the divisions below cannot divide by zero.
  const int64_t y0 = (int64_t(std::trunc(20 / scale)) - panY) / s * s;
  const int64_t y1 = RoundToInt((h - 20) / scale - PackagePanY);
  const int64_t x0 = (int64_t(std::trunc(10 / scale)) - panX) / s * s;
  const int64_t x1 = RoundToInt((w - 10) / scale - PackagePanX);
  // At most 100 dots a side: a dense grid draws no dots rather than hanging.
  if (s > 0 && (y1 - y0) / s < 100 && y0 < y1 && (x1 - x0) / s < 100 && x0 < x1)
    for (int64_t y = y0; y < y1; y += s)
      for (int64_t x = x0; x < x1; x += s)
        DrawPixel(vp, ClampToInt(x), ClampToInt(y), MarkColor);

  const QString grid = GridStatusText(p);
  QPainter &canvas = *vp.VPCanvas;
  const QFontMetrics metrics = canvas.fontMetrics();
  // The status texts share the bottom line: the dot label centred, the grid text at the left.
  const int top = h - metrics.boundingRect(QStringLiteral("1")).height();
  canvas.setPen(ColorToQColor(MarkColor));
  canvas.setBackgroundMode(Qt::TransparentMode);
  canvas.drawText((w - metrics.horizontalAdvance(label)) / 2, top + metrics.ascent(), label);
  canvas.drawText(2, top + metrics.ascent(), grid);
}

void TPackageEditForm::DrawDragIcon(int w, int h) {
  // The backing image serves first as scratch for the icon, so it is grown here just as
  // DrawPackage grows it.
  if (PackageBackBitmap.width() < w || PackageBackBitmap.height() < h) {
    PackageBackBitmap = QImage(std::max(PackageBackBitmap.width(), w),
                               std::max(PackageBackBitmap.height(), h), QImage::Format_RGB32);
    PackageBackBitmap.fill(Qt::white);
  }
  {
    QPainter back(&PackageBackBitmap);
    // The 15 by 15 corner is cleared to white and the icon drawn one pixel down.
    back.fillRect(QRect(0, 0, 15, 15), Qt::white);
    // The index is clamped into the five icons.
    const QImage icon{QString::fromLatin1(DragIcons[std::clamp(DragReference, 0, 4)])};
    back.drawImage(0, 1, icon);
  }
  // Black icon pixels turn the picture white; white ones leave it.
  QPainter &canvas = *PackageViewPort.VPCanvas;
  canvas.setCompositionMode(QPainter::RasterOp_NotSourceOrDestination);
  canvas.drawImage(QPoint(0, 0), PackageBackBitmap, QRect(0, 0, 15, 15));
  // Normal mode is restored for later painting on the shared canvas.
  canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
}
