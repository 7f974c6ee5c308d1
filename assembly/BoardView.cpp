// The assembly view window, its state, and the operations other windows
// call: the extents, the reset and the refresh. Painting is in
// BoardViewPaint.cpp, the selection, cursor part and preview in
// BoardViewSelect.cpp.

#include "BoardView.h"

#include "AssemblyState.h"
#include "BoardSides.h"
#include "BoardViewInternal.h"
#include "BoardViewPrint.h"
#include "FormEvents.h"
#include "ImportParts.h"
#include "LineItems.h"
#include "MainScrnFile.h"
#include "Messages.h"
#include "PlaceControl.h"
#include "Settings.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

// The one assembly view window, or nullptr while none exists; every routine here that touches
// widgets checks it first, so these operations still run without a window and then only change
// module state.
TBoardForm *BoardForm = nullptr;

TID_ViewPort BoardViewPort;
int32_t BoardMinX = 0, BoardMaxX = 0, BoardMinY = 0, BoardMaxY = 0;
double BoardWidth = 0, BoardHeight = 0;
bool BoardViewValid = false;
bool ShowTopSide = true;
double ViewScale = 0, ViewZoom = 0, ViewOffsetX = 0, ViewOffsetY = 0;
int32_t ViewMinX = 0, ViewMinY = 0, ViewMaxX = 0, ViewMaxY = 0;
int32_t MinDrawSize = 0;
int32_t MouseX = 0, MouseY = 0;
bool ZoomAnchorSet = false;
int32_t ZoomAnchorX = 0, ZoomAnchorY = 0;
double AutoZoomFactor = 1.0;
bool FitToParts = false, HomePressedLast = false;
bool PrintMode = false;
QImage BackBitmap, ViewBitmap, SpriteBitmap;

bool RefPointMode = false, OriMarkMode = false, RefPointMovePending = false;
bool OutlineCapture = false;
TPointArray CapturedOutline;
bool MaskHoleMode = false;
TID_Rect MaskHoleRect;
bool MaskCornerPending = false;
bool SelectionHold = false;
bool RefreshRequested = false, MouseOverImage = false;

QString SmallPackage;
bool DrawPartDetail = true;

// Clamps a 64-bit value into the int32 range instead of letting it wrap: 3,000,000,000 becomes
// 2,147,483,647. Callers add two int32 extents in int64 first, so a sum such as BoardMaxX +
// BoardMinX + dx cannot overflow before it is clamped.
int32_t SaturateInt(int64_t value) {
  return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

TBoardBounds ViewExtents() {
  return {BoardMinX, BoardMaxX, BoardMinY, BoardMaxY};
}

// Snapshots the four mapping values so helpers such as PixelToBoardOf work from one consistent
// set; StoreViewTransform writes such a set back.
TViewTransform ViewTransformNow() {
  return {ViewScale, ViewZoom, ViewOffsetX, ViewOffsetY};
}

void StoreViewTransform(const TViewTransform &t) {
  ViewScale = t.Scale;
  ViewZoom = t.Zoom;
  ViewOffsetX = t.OffsetX;
  ViewOffsetY = t.OffsetY;
}

// Null while no window exists, so each caller must check it before use.
QImage *BoardPicture() {
  return BoardForm ? &BoardForm->BoardImage->Picture : nullptr;
}

namespace {

// Bound only when the view port is active, draws through its own bitmap painter, and that
// painter's device is this very picture; a port left on a print page, or released, fails the test.
bool BoundToPicture(const QImage *picture) {
  return picture && BoardViewPort.VPCanvas && BoardViewPort.ViewPortActive &&
         BoardViewPort.BitmapCanvas.get() == BoardViewPort.VPCanvas &&
         BoardViewPort.VPCanvas->device() == picture;
}

} // namespace

// During a print the port counts as ready only while it is on the print canvas; otherwise it is
// ready when bound to the picture, or after it is bound again.
bool BoardCanvasReady() {
  if (PrintCanvas)
    return BoardViewPort.VPCanvas == PrintCanvas && BoardViewPort.ViewPortActive;
  QImage *picture = BoardPicture();
  if (BoundToPicture(picture))
    return true;
  // A print left the view port on its page: the same mapping as the last
  // paint, on the picture again.
  if (picture && !BoardViewPort.VPCanvas && BoardViewValid && ViewZoom != 0 &&
      ViewScale > 0 && std::isfinite(ViewScale) && !picture->isNull())
    InitViewPortBitmap(BoardViewPort, *picture,
                       std::max(TruncToInt(picture->width() / ViewScale), 1),
                       std::max(TruncToInt(picture->height() / ViewScale), 1),
                       SaturateInt(-int64_t(TruncToInt(ViewOffsetX))),
                       SaturateInt(-int64_t(TruncToInt(ViewOffsetY))));
  // Tested again because the rebinding above is skipped without a picture, before the first paint,
  // with a non-finite or non-positive scale, or with a null image. When it runs, an 800-pixel-wide
  // picture at ViewScale 0.5 gives the port 1600 mils of width, and the max with 1 keeps a tiny
  // picture from giving a zero size.
  return BoundToPicture(picture);
}

void ReleaseBoardCanvas() {
  ReleaseViewPortBitmap(BoardViewPort);
}

// Only schedules a repaint of the widget; without a window it does nothing.
void ShowPicture() {
  if (BoardForm)
    BoardForm->BoardImage->update();
}

// Writes each row through its own start (bytesPerLine), since rows may be padded past width × 4
// bytes. It stores one QRgb per pixel, so it relies on a 32-bit picture format. Without a window
// it does nothing.
void FillPictureWith(TColor color) {
  QImage *picture = BoardPicture();
  if (!picture)
    return;
  const QRgb pixel = ColorToQColor(color).rgb();
  uchar *bits = const_cast<uchar *>(picture->constBits()); // a painter may be open on it
  for (int y = 0; y < picture->height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(bits + y * picture->bytesPerLine());
    std::fill(line, line + picture->width(), pixel);
  }
}

// Rotation is always reset first. The bottom side is mirrored in X, and its origin moves by
// BoardMinX + BoardMaxX so the mirrored board covers the same span; with extents 100 to 900 that
// shift is 1000 plus dx.
void SetSideOrigin(int64_t dx, int64_t dy) {
  SetRotate(BoardViewPort, 0);
  if (ShowTopSide) {
    SetMirrorX(BoardViewPort, false);
    SetOrigin(BoardViewPort, SaturateInt(dx), SaturateInt(dy));
  } else {
    SetMirrorX(BoardViewPort, true);
    SetOrigin(BoardViewPort, SaturateInt(int64_t(BoardMaxX) + BoardMinX + dx), SaturateInt(dy));
  }
}

// Takes a pointer to a check box member, for example &TBoardForm::OutLineBox; false when no window
// exists.
bool BoxChecked(QCheckBox *TBoardForm::*box) {
  return BoardForm && (BoardForm->*box)->isChecked();
}

// A function-local static, built on first use; one set per process that outlives any window.
TBoardPackages &BoardPackages() {
  static TBoardPackages packages;
  return packages;
}

// ---- Operations ---------------------------------------------------------------

void GrowBoardExtents(const TID_DrawFileFormat &drawing) {
  GrowMax(drawing.XMax, drawing.YMax, BoardMaxX, BoardMaxY);
  GrowMin(drawing.XMin, drawing.YMin, BoardMinX, BoardMinY);
}

// Marks the view invalid while it recomputes, so PixelToBoard and the paint handlers do nothing
// with stale extents.
void ComputeBoardExtents() {
  BoardViewValid = false;
  ForgetBoardSides(); // the layers or the outline may have changed
  SpriteBitmap = QImage(100, 100, QImage::Format_RGB32);
  SpriteBitmap.fill(Qt::black);
  if (BoardForm) {
    // Only a size mismatch refits the picture. The canvas is released first because the port's
    // painter still draws on the old image.
    if (BoardForm->BoardImage->size() != BoardForm->BoardImage->Picture.size()) {
      ReleaseBoardCanvas();
      BoardForm->BoardImage->FitPictureToWidget();
    }
    FillPictureWith(clViewGrey);
  }
  // Clearing the zoom makes the next RefreshBoardView paint at 1.0 instead of -1.0.
  ViewZoom = 0;
  // The extents come from the job; the callback lets the job ask the drawn packages for a
  // package's box by name.
  const TBoardBounds e = JobBoardExtents(FitToParts, [](const QString &name, TID_Rect &box) {
    return BoardPackages().BoxOf(name, box);
  });
  BoardMinX = e.MinX;
  BoardMaxX = e.MaxX;
  BoardMinY = e.MinY;
  BoardMaxY = e.MaxY;
  BoardViewValid = true;
  // Computed in double so a span between extreme extents, such as -2e9 to 2e9, does not overflow.
  BoardWidth = double(BoardMaxX) - BoardMinX;
  BoardHeight = double(BoardMaxY) - BoardMinY;
}

// With a window, EndAll ends the mode, puts back the carried part and empties the sequence.
// Without one, only the flags are cleared: modes off, no hold, nothing carried.
void ResetBoardView() {
  ForgetBoardSides();
  SmallPackage.clear();
  if (BoardForm) {
    BoardForm->EndAll();
  } else {
    EndModes();
    SelectionHold = false;
    PartCarried = false;
  }
  ShowTreeNodeInView(nullptr);
  // Also while the view is not valid: no node of the old job stays shown.
  ShownNode = nullptr;
  ShownNodeLevel = -1;
  ShownNodeData = -1;
  if (PlaceControlForm && PlaceControlForm->isVisible())
    PlaceControlForm->close();
  // Nothing of the old parts stays to draw: no crosshair, cursor part or
  // preview at a place of the job that is gone, and no label or count of
  // the old selection stays shown over the next job.
  ResetAssemblyJobState();
  ClearSideCounts();
  HideCursorPartLabels();
}

// A mask-hole or orientation-mark mode ends on every refresh, even with no window or before the
// extents are valid.
void RefreshBoardView() {
  if (!BoardForm) {
    if (OriMarkMode || MaskHoleMode)
      EndModes();
    return;
  }
  if (OriMarkMode || MaskHoleMode)
    BoardForm->EndMode();
  if (!BoardViewValid)
    return;
  // The side shown is read again from the Top button each time.
  ShowTopSide = BoardForm->TopBtn->isChecked();
  // Passes -1.0 once the view has been painted since the extents were computed, and 1.0 (fit)
  // right after ComputeBoardExtents.
  PaintBoardView(0, 0, ViewZoom != 0 ? -1.0 : 1.0);
  BoardForm->RefreshTimer->start();
}

// Leaves x and y unchanged when the view is not valid or no window exists, so callers get pixel
// values back in that case.
void PixelToBoard(int32_t &x, int32_t &y) {
  if (!BoardViewValid || !BoardForm)
    return;
  PixelToBoardOf(ViewTransformNow(), BoardForm->BoardImage->height(), ViewExtents(), ShowTopSide, x,
                 y);
}

// Corners may come in either order. Edges count as inside: the rectangle (10,10)-(0,0) overlaps a
// view whose ViewMinX and ViewMinY are 10.
bool RectInView(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return std::max(x1, x2) >= ViewMinX && std::min(x1, x2) <= ViewMaxX &&
         std::max(y1, y2) >= ViewMinY && std::min(y1, y2) <= ViewMaxY;
}

// The anchor is the last mouse position recorded, not the current cursor.
void SetZoomAnchor() {
  ZoomAnchorSet = true;
  ZoomAnchorX = MouseX;
  ZoomAnchorY = MouseY;
}

// ---- The window ---------------------------------------------------------------

TBoardForm::TBoardForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  setupUi(this);
  SetUpStartUpWindow(this, "BoardForm", QStringLiteral("Assembly View"), "BoardForm");
  // Parented to the window, so it is deleted with it; FormShow starts it and FormClose stops it.
  RefreshTimer = new QTimer(this);
  RefreshTimer->setInterval(100);
  // The overlay follows the cursor while the view is the active window.
  connect(RefreshTimer, &QTimer::timeout, this, [this] {
    // Ticks do nothing while another window is active.
    if (isActiveWindow())
      ShowingErrors([this] { RefreshTimerTimer(); });
  });

  connect(TopBtn, &QRadioButton::clicked, this,
          [this] { ShowingErrors([this] { TopBtnClick(); }); });
  connect(BotBtn, &QRadioButton::clicked, this,
          [this] { ShowingErrors([this] { BotBtnClick(); }); });
  // "Dim", "Paste" and "Silk" share one handler.
  for (QCheckBox *box : {DM_Dim, DM_Paste, DM_Silk})
    connect(box, &QCheckBox::clicked, this, [this] { ShowingErrors([this] { DM_DimClick(); }); });
  connect(NoStuffBox, &QCheckBox::clicked, this,
          [this] { ShowingErrors([this] { NoStuffBoxClick(); }); });
  connect(OutLineBox, &QCheckBox::clicked, this,
          [this] { ShowingErrors([this] { OutLineBoxClick(); }); });
  // Resize events are merged in PictureResized before the picture is refitted.
  BoardImage->OnResize = [this] { PictureResized(); };
  BoardImage->setMouseTracking(true);
  BoardImage->OnMouseDown = [this](QMouseEvent *e) {
    const QPoint at = e->position().toPoint();
    ShowingErrors([&] { BoardImageMouseDown(e->buttons(), e->modifiers(), at.x(), at.y()); });
  };
  BoardImage->OnMouseMove = [this](QMouseEvent *e) {
    const QPoint at = e->position().toPoint();
    ShowingErrors([&] { BoardImageMouseMove(at.x(), at.y()); });
  };
  BoardImage->OnMouseUp = [](QMouseEvent *) {};
  InstallKeyPreview();
  EscapeClosesWindow(this); // an Esc the view leaves unused closes it
  // Labels that come and go keep their room: the picture keeps its size
  // (and the user's zoom) when a mode or a cursor part is shown.
  for (QWidget *label : {static_cast<QWidget *>(SequenceList), static_cast<QWidget *>(CursorRefDes),
                         static_cast<QWidget *>(CursorPartNum), static_cast<QWidget *>(CursorDecal),
                         static_cast<QWidget *>(CursorXLocation),
                         static_cast<QWidget *>(CursorYLocation),
                         static_cast<QWidget *>(CursorRotate)}) {
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
  }

  // The getter reads the live widget size; the setter only stores the value into BoardImageWidth
  // and does not resize anything.
  RegisterSettingTarget(SettingTargets::BoardImageWidth,
                        {[this] { return QVariant(BoardImage->width()); },
                         [](const QVariant &v) { BoardImageWidth = v.toInt(); }});
  RegisterSettingTarget(SettingTargets::BoardImageHeight,
                        {[this] { return QVariant(BoardImage->height()); },
                         [](const QVariant &v) { BoardImageHeight = v.toInt(); }});

  // Other windows reach these operations through the hooks; the destructor unbinds them all before
  // anything else is torn down.
  hooks_.Bind(FoundationHooks.ResetBoardView, [] { ResetBoardView(); });
  hooks_.Bind(FoundationHooks.RefreshBoardView, [] { RefreshBoardView(); });
  hooks_.Bind(FoundationHooks.ClearGroupPlacement,
              [this] { EnableGroupPlacement->setChecked(false); });
  hooks_.Bind(ImportHooks.ComputeBoardExtents, [] { ComputeBoardExtents(); });
  hooks_.Bind(MainFileHooks.ComputeBoardExtents, [] { ComputeBoardExtents(); });
  hooks_.Bind(MainFileHooks.ShowTreeNodeInView, [] { ShowTreeNodeInView(nullptr); });
  hooks_.Bind(MainTreeHooks.ShowTreeNodeInView, [](TTreeNode *node) { ShowTreeNodeInView(node); });
  hooks_.Bind(MainTreeHooks.RedrawBoardParts, [] { RedrawBoardParts(); });
  hooks_.Bind(MainTreeHooks.RefreshBoardView, [] { RefreshBoardView(); });
  hooks_.Bind(MainTreeHooks.ComputeBoardExtents, [] { ComputeBoardExtents(); });
  hooks_.Bind(MainTreeHooks.ClearPreviewPackage, [] { ClearPreviewPackage(); });
  hooks_.Bind(MainTreeHooks.SetPreviewPackage,
              [](const QString &name) { SetPreviewPackage(name); });
  hooks_.Bind(MainTreeHooks.NudgePreviewPackage,
              [](int dx, int dy, int dRot) { NudgePreviewPackage(dx, dy, dRot); });
  hooks_.Bind(MainTreeHooks.SetPreviewRefDes,
              [](const QString &refDes) { SetPreviewRefDes(refDes); });
  hooks_.Bind(MainTreeHooks.BoardViewVisible, [this] { return isVisible(); });
  BindBoardPrintHooks(hooks_);
  hooks_.Bind(MainTreeHooks.ShowAutoZoom,
              [this](bool on) { AZoomLabel->setText(on ? QStringLiteral("AZoom") : QString()); });

  // Runs last, once the widgets, timer and hooks exist.
  FormCreate();
}

// Hooks go first so no other window calls into a view that is being destroyed.
TBoardForm::~TBoardForm() {
  hooks_.UnbindAll();
  FormDestroy();
  UnregisterSettingTarget(SettingTargets::BoardImageWidth);
  UnregisterSettingTarget(SettingTargets::BoardImageHeight);
}

// The bitmaps start as 1×1 black placeholders, and the sprite as a black 100×100 image, until a
// paint sizes them.
void TBoardForm::FormCreate() {
  EndModes();
  RefPointMovePending = false;
  SelectionHold = false;
  ZoomAnchorSet = false;
  AutoZoomFactor = 1.0;
  BackBitmap = QImage(1, 1, QImage::Format_RGB32);
  ViewBitmap = QImage(1, 1, QImage::Format_RGB32);
  SpriteBitmap = QImage(100, 100, QImage::Format_RGB32);
  BackBitmap.fill(Qt::black);
  ViewBitmap.fill(Qt::black);
  SpriteBitmap.fill(Qt::black);
  FillPictureWith(clViewGrey);
  BoardViewValid = false;
  ShowTopSide = true;
  MouseOverImage = false;
  SequenceList->clear();
  PartCarried = false;
  MakePartSprite(); // without a cursor part: nothing
}

void TBoardForm::FormDestroy() {
  // Both ports are released before their images are dropped, because their painters draw on those
  // images.
  ReleaseViewPortBitmap(SpriteViewPort);
  ReleaseBoardCanvas();
  BackBitmap = QImage();
  ViewBitmap = QImage();
  SpriteBitmap = QImage();
  ReleaseBoardSides();
  BoardViewValid = false;
  ShownNode = nullptr;
  ShownNodeLevel = -1;
}

void TBoardForm::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Shown again after a print is no opening: the view comes back as it was.
  if (IsFormOpening(event) && !givingBack_)
    ShowingErrors([this] { FormShow(); });
}

void TBoardForm::HideForPrint() {
  hide();
}

void TBoardForm::ShowAfterPrint() {
  // The view port goes back from the page to the picture, with the view's
  // own mapping, before the first click or tick uses it.
  BoardCanvasReady();
  // givingBack_ is true only for the duration of show() and then goes back to false, so the
  // showEvent it triggers skips FormShow.
  const QScopedValueRollback givingBack(givingBack_, true);
  show();
}

void TBoardForm::closeEvent(QCloseEvent *event) {
  // FormClose runs before the base class handles the close.
  ShowingErrors([this] { FormClose(); });
  QWidget::closeEvent(event);
}

void TBoardForm::FormShow() {
  if (QWidget *focused = focusWidget())
    focused->clearFocus();
  // An opening starts without a mode and with no placement sequence.
  EndMode();
  SetSequence(QString());
  RefPointMovePending = false;
  // The extents are always computed again on opening, so a job changed while the view was hidden
  // is drawn afresh.
  BoardViewValid = false;
  ShowTopSide = TopBtn->isChecked();
  ComputeBoardExtents();
  if (BoardViewValid)
    PaintBoardView(0, 0, 1.0);
  RefreshTimer->start();
}

void TBoardForm::FormClose() {
  // The timer stops first, so no tick draws during teardown.
  RefreshTimer->stop();
  EndAll();
}

void TBoardForm::EndAll() {
  EndMode();
  PutBackCarriedPart();
  SetSequence(QString());
}

// Sizes settle over several events while a window is laid out or dragged;
// the picture follows once they have.
void TBoardForm::PictureResized() {
  // Coalesces resize events: the first one queues a zero-delay call, and later ones return until
  // that call runs. Ten resizes during one drag step therefore give a single FormResize once the
  // event loop is idle.
  if (resizePending_)
    return;
  resizePending_ = true;
  QTimer::singleShot(0, this, [this] {
    resizePending_ = false;
    ShowingErrors([this] { FormResize(); });
  });
}

void TBoardForm::FormResize() {
  // Only a new size fits the view again: a window shown again at its old
  // size keeps the user's zoom and auto zoom.
  if (!isVisible() || BoardImage->size() == BoardImage->Picture.size())
    return;
  // A new size drops the auto zoom factor, the AutoZoom flag and its label.
  AutoZoomFactor = 1.0;
  AutoZoom = false;
  AZoomLabel->clear();
  // The canvas is released before the refit, because the port's painter still draws on the old
  // picture.
  ReleaseBoardCanvas();
  BoardImage->FitPictureToWidget();
  FillPictureWith(clViewGrey);
  if (BoardViewValid)
    PaintBoardView(0, 0, 1.0);
  ShowPicture();
}

void TBoardForm::SideClick(bool top) {
  // Compared before the assignment; the side is stored even when the view is not valid.
  const bool changed = ShowTopSide != top;
  ShowTopSide = top;
  if (!BoardViewValid)
    return;
  // A node with parts on both sides is shown again for the new side. The flag is cleared on both
  // the normal and the exception path, then the exception is rethrown.
  if (ShownNode && BothSidesNode) {
    SideSwitchReselect = true;
    try {
      ShowNodeInView(ShownNode, ShownNodeLevel, ShownNodeData);
    } catch (...) {
      SideSwitchReselect = false;
      throw;
    }
    SideSwitchReselect = false;
  } else if (changed) {
    // Otherwise the node's box is mirrored in X within the extents: with extents 0 to 1000, a box
    // from 100 to 300 becomes 700 to 900.
    const int64_t sum = int64_t(BoardMinX) + BoardMaxX;
    const int32_t minX = NodeBoxMinX;
    NodeBoxMinX = SaturateInt(sum - NodeBoxMaxX);
    NodeBoxMaxX = SaturateInt(sum - minX);
  }
  PaintBoardView(0, 0, -1);
}

void TBoardForm::TopBtnClick() {
  SideClick(true);
}

void TBoardForm::BotBtnClick() {
  SideClick(false);
}

// Like the two handlers below, this only repaints with -1, and only while the view is valid.
void TBoardForm::DM_DimClick() {
  if (BoardViewValid)
    PaintBoardView(0, 0, -1);
}

void TBoardForm::NoStuffBoxClick() {
  if (BoardViewValid)
    PaintBoardView(0, 0, -1);
}

void TBoardForm::OutLineBoxClick() {
  if (BoardViewValid)
    PaintBoardView(0, 0, -1);
}
