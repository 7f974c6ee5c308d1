// The board under the parts of each side, kept for the selection's turn
// over. The side shown is in BackBitmap after every paint; a turn over
// takes that image as the kept side (no copy) and puts back the other.

#include "BoardSides.h"

#include "BoardImage.h"
#include "BoardView.h"
#include "BoardViewInternal.h"
#include "OptionData.h"

#include <QBrush>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <bit>

namespace {

// What drawing the board leaves in the view port and its painter, put back
// with the kept picture so that the parts are drawn as after a full repaint.
struct TViewPortState {
  QPen Pen;
  QBrush Brush;
  int32_t XOffset = 0, YOffset = 0, LastX = 0, LastY = 0, Rotate = 0, Width = 1, OR_Width = 0;
  TColor ForeColor = clBlack, BackColor = clWhite;
  Qt::BrushStyle PolyBrushStyle = Qt::SolidPattern;
  bool MirrorX = false, OutLineMode = false, RoundRect = false;
};

struct TKeptSide {
  TBoardSideKey Key; // empty: nothing kept
  QImage Picture;
  TViewPortState State;
};

TKeptSide &Kept(bool top) {
  static TKeptSide sides[2];
  return sides[top ? 0 : 1];
}

// What BackBitmap holds since the last paint: the board of one side.
struct TBackBoard {
  TBoardSideKey Key; // empty: nothing noted
  bool Top = true;
  TViewPortState State;
  qint64 Image = 0; // BackBitmap's cache key when noted
};

TBackBoard &Back() {
  static TBackBoard back;
  return back;
}

void Add(TBoardSideKey &key, std::initializer_list<int64_t> values) {
  key.insert(key.end(), values);
}

void AddDouble(TBoardSideKey &key, double value) {
  key.push_back(std::bit_cast<int64_t>(value));
}

void AddPoint(TBoardSideKey &key, const TPoint &p, bool set) {
  Add(key, {p.X, p.Y, set});
}

void AddRects(TBoardSideKey &key, const TMaskHoleArray &rects) {
  key.push_back(int64_t(rects.size()));
  for (const TID_Rect &r : rects)
    Add(key, {r.Left, r.Bot, r.Right, r.Top});
}

// A layer by what changes whenever it is read, moved or cleared; the
// repaint that follows such a change forgets the kept sides as well.
void AddLayer(TBoardSideKey &key, const TID_DrawFileFormat &layer) {
  Add(key, {layer.Color, layer.ShapeCount, layer.AllocatedCount, layer.XMin, layer.YMin, layer.XMax,
            layer.YMax, int64_t(reinterpret_cast<intptr_t>(layer.Shapes.data())),
            int64_t(layer.Shapes.size())});
}

TViewPortState ViewPortStateOf(const TID_ViewPort &vp) {
  TViewPortState s;
  if (vp.VPCanvas) {
    s.Pen = vp.VPCanvas->pen();
    s.Brush = vp.VPCanvas->brush();
  }
  s.XOffset = vp.XOffset;
  s.YOffset = vp.YOffset;
  s.LastX = vp.LastX;
  s.LastY = vp.LastY;
  s.Rotate = vp.Rotate;
  s.Width = vp.Width;
  s.OR_Width = vp.OR_Width;
  s.ForeColor = vp.ForeColor;
  s.BackColor = vp.BackColor;
  s.PolyBrushStyle = vp.PolyBrushStyle;
  s.MirrorX = vp.MirrorX;
  s.OutLineMode = vp.OutLineMode;
  s.RoundRect = vp.RoundRect;
  return s;
}

void RestoreViewPortState(TID_ViewPort &vp, const TViewPortState &s) {
  if (vp.VPCanvas) {
    vp.VPCanvas->setPen(s.Pen);
    vp.VPCanvas->setBrush(s.Brush);
  }
  vp.XOffset = s.XOffset;
  vp.YOffset = s.YOffset;
  vp.LastX = s.LastX;
  vp.LastY = s.LastY;
  vp.Rotate = s.Rotate;
  vp.Width = s.Width;
  vp.OR_Width = s.OR_Width;
  vp.ForeColor = s.ForeColor;
  vp.BackColor = s.BackColor;
  vp.PolyBrushStyle = s.PolyBrushStyle;
  vp.MirrorX = s.MirrorX;
  vp.OutLineMode = s.OutLineMode;
  vp.RoundRect = s.RoundRect;
}

} // namespace

TBoardSideKey BoardSideKeyNow(int width, int height) {
  TBoardSideKey key;
  key.reserve(256);
  const TViewTransform t = ViewTransformNow();
  Add(key, {width, height, ShowTopSide, PrintMode, ViewMinX, ViewMinY, ViewMaxX, ViewMaxY,
            MinDrawSize, BoardMinX, BoardMaxX, BoardMinY, BoardMaxY});
  for (const double d : {t.Scale, t.Zoom, t.OffsetX, t.OffsetY})
    AddDouble(key, d);
  for (QCheckBox *TBoardForm::*box :
       {&TBoardForm::OutLineBox, &TBoardForm::DM_Paste, &TBoardForm::DM_Silk, &TBoardForm::DM_Dim})
    key.push_back(BoxChecked(box));
  key.push_back(SystemOptions.PolyHatch);
  const int32_t count = std::clamp<int32_t>(OutlineCount, 0, OutlineMaxPoints);
  key.push_back(OutlineCount);
  for (int32_t i = 1; i <= count; ++i)
    Add(key, {OutlineX[i], OutlineY[i]});
  AddPoint(key, TopCompRef, TopCompRefSet);
  AddPoint(key, TopFid1, TopFid1Set);
  AddPoint(key, TopFid2, TopFid2Set);
  AddPoint(key, TopBadMark, TopBadMarkSet);
  AddPoint(key, BotCompRef, BotCompRefSet);
  AddPoint(key, BotFid1, BotFid1Set);
  AddPoint(key, BotFid2, BotFid2Set);
  AddPoint(key, BotBadMark, BotBadMarkSet);
  AddRects(key, TopMaskHoles);
  AddRects(key, BotMaskHoles);
  for (const TID_DrawFileFormat *layer : {&TopCopperLayer, &TopPasteLayer, &TopSilkLayer,
                                          &BotCopperLayer, &BotPasteLayer, &BotSilkLayer})
    AddLayer(key, *layer);
  return key;
}

void NoteBackBoard(bool top, const TBoardSideKey &key, const TID_ViewPort &vp) {
  TBackBoard &back = Back();
  back.Key = key;
  back.Top = top;
  back.State = ViewPortStateOf(vp);
  back.Image = BackBitmap.cacheKey();
}

void KeepBackBoard() {
  TBackBoard &back = Back();
  // BackBitmap is written only by the paint that noted it; a window made
  // again in between gave it another image.
  if (!back.Key.empty() && back.Image == BackBitmap.cacheKey() &&
      BackBitmap.format() == QImage::Format_RGB32) {
    TKeptSide &side = Kept(back.Top);
    side.Picture.swap(BackBitmap);
    side.Key.swap(back.Key);
    side.State = back.State;
  }
  back.Key.clear();
}

bool RestoreBoardSide(bool top, const TBoardSideKey &key, QImage &picture, TID_ViewPort &vp) {
  const TKeptSide &side = Kept(top);
  if (side.Key.empty() || side.Key != key || picture.format() != QImage::Format_RGB32 ||
      side.Picture.width() < picture.width() || side.Picture.height() < picture.height())
    return false;
  CopyPicture(side.Picture, picture);
  RestoreViewPortState(vp, side.State);
  return true;
}

void ForgetBoardSides() {
  Kept(true).Key.clear();
  Kept(false).Key.clear();
  Back().Key.clear();
}

void ReleaseBoardSides() {
  ForgetBoardSides();
  Kept(true).Picture = QImage();
  Kept(false).Picture = QImage();
}
