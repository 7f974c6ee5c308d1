// The assembly view's keys and its 100 ms overlay: modes switched by the
// control characters, the placement sequence, nudges, zoom and fit, and the
// timer that draws the cursor's overlay over the finished view.

#include "BoardView.h"

#include "AOT.h"
#include "BoardViewInternal.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "MainScrnTree.h"
#include "Messages.h"
#include "OutLine.h"
#include "PlaceControl.h"
#include "PlaceSequence.h"
#include "TW_Data.h"
#include "UtilText.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

int BoardBeepCount = 0;

void BoardBeep() {
  ++BoardBeepCount;
  QApplication::beep();
}

namespace {

constexpr ushort CtrlB = 2, CtrlC = 3, CtrlO = 15, CtrlP = 16, CtrlR = 18, CtrlW = 23, CtrlZ = 26;
constexpr ushort BackspaceChar = 8;

// Keys that reach FormKeyDown only; everything typed goes to FormKeyPress.
bool IsKeyDownKey(int key) {
  switch (key) {
  case Qt::Key_Escape:
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_F4:
  case Qt::Key_F5:
  case Qt::Key_F6:
  case Qt::Key_F7:
  case Qt::Key_F8:
  case Qt::Key_Left:
  case Qt::Key_Right:
  case Qt::Key_Up:
  case Qt::Key_Down:
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
  case Qt::Key_Insert:
  case Qt::Key_Home:
  case Qt::Key_Delete:
    return true;
  default:
    return false;
  }
}

// The character a key event types: Ctrl+letter as its control character,
// Backspace as 8; a null character when it types nothing.
QChar TypedChar(const QKeyEvent &e) {
  if (e.key() == Qt::Key_Backspace)
    return QChar(BackspaceChar);
  if (e.modifiers().testFlag(Qt::ControlModifier) && e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z)
    return QChar(ushort(e.key() - Qt::Key_A + 1));
  const QString text = e.text();
  return text.isEmpty() ? QChar() : text.at(0);
}

} // namespace

void TBoardForm::ClearSequenceStr() {
  if (PlaceSequenceForm)
    PlaceSequenceForm->SequenceStr->clear();
}

bool TBoardForm::ShowDescription() const {
  return !PlaceControlForm || PlaceControlForm->DescSwap->isChecked();
}

void TBoardForm::ShowMode(const QString &text) {
  SequenceList->setText(text);
  SequenceList->setVisible(true);
}

void TBoardForm::SetSequence(const QString &remaining) {
  // The sequence window's edit keeps what is left to place, so that a mode
  // ended later shows this sequence again, and never one already ended.
  if (PlaceSequenceForm)
    PlaceSequenceForm->SequenceStr->setText(remaining);
  SequenceList->setText(remaining);
  SequenceList->setVisible(!remaining.isEmpty());
}

QString TBoardForm::KeptSequence() const {
  return PlaceSequenceForm ? PlaceSequenceForm->SequenceStr->text() : QString();
}

void TBoardForm::ResumeSequence() {
  SetSequence(KeptSequence());
}

void TBoardForm::StepKeptSequence(const QString &placed) {
  const QString remaining = StepSequence(KeptSequence(), placed);
  if (!ModeOn())
    SetSequence(remaining);
  else if (PlaceSequenceForm)
    PlaceSequenceForm->SequenceStr->setText(remaining); // the label names the mode
}

bool ModeOn() {
  return MaskHoleMode || OriMarkMode || RefPointMode || OutlineCapture;
}

void EndModes() {
  MaskHoleMode = OriMarkMode = RefPointMode = OutlineCapture = false;
  MaskHoleRect = TID_Rect();
  MaskCornerPending = false;
  CapturedOutline.clear();
}

bool TBoardForm::EndMode() {
  const bool wasOn = ModeOn();
  EndModes();
  if (wasOn) {
    ResumeSequence();
    ShowTreeSelection();
  }
  RefreshRequested = true;
  return wasOn;
}

void TBoardForm::ShowTreeSelection() {
  // With no mode on and no part carried the view shows what the tree
  // highlights, so that F4 to F8 act on it.
  if (!ModeOn() && !PartCarried && isVisible())
    ShowTreeSelectionAgain();
}

void TBoardForm::StartMode(bool &mode, const QString &name) {
  EndMode();
  // A mode's clicks carry nothing: a part carried goes back where it was.
  PutBackCarriedPart();
  mode = true;
  ShowMode(name);
}

void TBoardForm::PutBackCarriedPart() {
  // Only a drop stores a placement: putting the part back forgets the carry.
  SelectionHold = false;
  RefPointMovePending = false;
  if (!PartCarried)
    return;
  ShowTreeNodeInView(nullptr);
  if (QImage *picture = BoardPicture())
    CopyPicture(ViewBitmap, *picture);
  PartCarried = false;
  CursorDecal->clear();
  ShowTreeSelection();
  ShowPicture();
}

void TBoardForm::PickUpSequencePart() {
  // A designator the job no longer holds leaves the sequence for good.
  QString rest = SequenceList->text();
  while (!TrimBlanks(rest).isEmpty()) {
    QString after = rest;
    if (LocateRefStr(NextField(after)))
      break;
    BoardBeep();
    rest = TrimBlanks(after);
  }
  SetSequence(TrimBlanks(rest));
  if (SequenceList->text().isEmpty())
    return;
  PartCarried = true;
  LoadFirstSequencePart();
  MakePartSprite(); // carries only a part it could load, with its labels
  RedrawBoardParts();
}

// ---- Key preview --------------------------------------------------------------

void TBoardForm::InstallKeyPreview() {
  installEventFilter(this);
  for (QWidget *child : findChildren<QWidget *>())
    child->installEventFilter(this);
}

bool TBoardForm::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress)
    return QWidget::eventFilter(watched, event);
  auto *e = static_cast<QKeyEvent *>(event);
  const int key = e->key();
  activationClick_ = false; // a key given since the view became active
  if (key != Qt::Key_Home)
    HomePressedLast = false;
  if (IsKeyDownKey(key)) {
    int k = key;
    ShowingErrors([&] { FormKeyDown(k, e->modifiers()); });
    return k == 0;
  }
  const QChar typed = TypedChar(*e);
  if (typed.isNull()) {
    // A modifier on its own: only the focus moves off the controls.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
      if (QWidget *focused = focusWidget())
        focused->clearFocus();
    return false;
  }
  ShowingErrors([&] { FormKeyPress(typed); });
  return true; // no typed character reaches a control of the window
}

// ---- Typed keys ---------------------------------------------------------------

void TBoardForm::FormKeyPress(QChar key) {
  const ushort k = key.unicode();
  if (k == CtrlZ) {
    AutoZoom = !AutoZoom;
    if (AutoZoom) {
      AutoZoomToggled = true;
      BoardBeep();
      // A mode shows no selection; the part carried stays carried.
      if (!ModeOn() && !PartCarried)
        ShowTreeNodeInView(TreeSelection());
    }
    AZoomLabel->setText(AutoZoom ? QStringLiteral("AZoom") : QString());
    RefreshRequested = true;
  }
  if (k == CtrlW || MaskHoleMode) {
    // Any key ends mask-hole mode; ^W starts it when it is off.
    if (MaskHoleMode)
      EndMode();
    else
      StartMode(MaskHoleMode, QStringLiteral("Mask Hole Mode"));
  }
  if (k == CtrlC) {
    QApplication::clipboard()->setImage(BoardImage->Picture.copy());
    BoardBeep();
  }
  if (k == CtrlO) {
    if (OriMarkMode) {
      EndMode();
    } else {
      StartMode(OriMarkMode, QStringLiteral("Orientation Mark Mode"));
      ShowTreeNodeInView(nullptr);
    }
  }
  if (k == BackspaceChar && OutlineCapture && !CapturedOutline.empty()) {
    CapturedOutline.pop_back();
    RefreshRequested = true;
  }
  if (k == CtrlR) {
    StartMode(RefPointMode, QStringLiteral("Reference Point Mode"));
    ShowTreeNodeInView(nullptr);
    SelectionHold = false;
  }
  if (k == CtrlB && !PartCarried) {
    if (OutLineForm)
      for (QLineEdit *edit : {OutLineForm->XOrigin, OutLineForm->XSize, OutLineForm->YOrigin,
                              OutLineForm->YSize})
        edit->setText(QStringLiteral("0"));
    if (OutlineCapture)
      FinishOutline();
    else
      StartOutline();
  }
  if (k == CtrlP)
    EnterSequence();
}

void TBoardForm::StartOutline() {
  StartMode(OutlineCapture, QStringLiteral("Board Outline Mode. ^B to End"));
  SelectionHold = false;
  ShowTreeNodeInView(nullptr);
}

void TBoardForm::FinishOutline() {
  TPointArray points = CapturedOutline;
  if (points.size() >= 3) {
    if (points.back().X != points.front().X || points.back().Y != points.front().Y)
      points.push_back(points.front());
    // The capture keeps room for the closing point; never more than the
    // outline holds.
    if (points.size() > size_t(OutlineMaxPoints))
      points.resize(size_t(OutlineMaxPoints));
    int32_t minX = points.front().X, maxX = minX, minY = points.front().Y, maxY = minY;
    for (size_t i = 0; i < points.size(); ++i) {
      const TPoint &p = points[i];
      minX = std::min(minX, p.X);
      maxX = std::max(maxX, p.X);
      minY = std::min(minY, p.Y);
      maxY = std::max(maxY, p.Y);
      OutlineX[int(i) + 1] = p.X;
      OutlineY[int(i) + 1] = p.Y;
    }
    OutlineCount = int32_t(points.size());
    OutlineMinX = minX;
    OutlineMaxX = maxX;
    OutlineMinY = minY;
    OutlineMaxY = maxY;
    if (OutLineForm) {
      OutLineForm->XOrigin->setText(QString::number(minX));
      OutLineForm->XSize->setText(QString::number(int64_t(maxX) - minX));
      OutLineForm->YOrigin->setText(QString::number(minY));
      OutLineForm->YSize->setText(QString::number(int64_t(maxY) - minY));
    }
  }
  JobModified = true;
  EndMode();
  if (BoardViewValid) {
    // The fit follows the new outline.
    ComputeBoardExtents();
    PaintBoardView(0, 0, 1.0);
  }
}

void TBoardForm::EnterSequence() {
  EndMode(); // the label shows the sequence now
  SequenceList->clear();
  SequenceList->setVisible(true);
  EnableGroupPlacement->setChecked(false);
  ClearSequenceStr();
  if (!PlaceSequenceForm)
    return;
  PlaceSequenceForm->exec();
  QString text = PlaceSequenceForm->SequenceStr->text();
  if (!text.isEmpty()) {
    text = UpperCaseAscii(TrimBlanks(text));
    for (QChar &c : text)
      if (c.unicode() < 32 || c.unicode() > 126)
        c = QLatin1Char(' ');
  }
  QString list;
  while (!TrimBlanks(text).isEmpty()) {
    const QString field = NextField(text);
    if (field.isEmpty())
      continue;
    if (!LocateRefStr(field)) {
      BoardBeep();
      continue;
    }
    if (!list.isEmpty())
      list += QLatin1Char(' ');
    list += field;
  }
  SetSequence(list);
  SequenceList->setVisible(true);
  if (PartCarried) {
    LoadFirstSequencePart();
    MakePartSprite();
  }
}

// ---- Function and navigation keys ---------------------------------------------

void TBoardForm::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) {
  const bool ctrl = Shift.testFlag(Qt::ControlModifier);
  const bool alt = Shift.testFlag(Qt::AltModifier);
  const int32_t step = Shift.testFlag(Qt::ShiftModifier) ? 5 : 1;
  if (Key != Qt::Key_Home)
    HomePressedLast = false;

  if (Key >= Qt::Key_F4 && Key <= Qt::Key_F8) {
    // The part keys are no mode's work: nothing while a mode is on.
    if (!ModeOn() && FunctionKeyTarget() && MainForm) {
      int k = Key;
      MainForm->FormKeyDown(k, Shift);
    }
    Key = 0;
    return;
  }
  if (ctrl || alt)
    if (QWidget *focused = focusWidget())
      focused->clearFocus();

  switch (Key) {
  case Qt::Key_Left:
  case Qt::Key_Right:
  case Qt::Key_Up:
  case Qt::Key_Down:
    if (!alt || ctrl)
      return;
    if (RefPointMode) {
      NudgeRefPoint(Key, step);
      Key = 0;
    } else if (!SelectionHold && !ModeOn()) {
      NudgeCursorPart(Key, step);
      Key = 0;
      RefreshRequested = true;
      PaintBoardView(0, 0, -1);
    }
    return;
  case Qt::Key_Escape:
    // With nothing left to end, Esc is left to the window: it closes.
    if (!EscapeHasWork())
      return;
    EscapeKey();
    Key = 0;
    return;
  case Qt::Key_PageDown:
  case Qt::Key_PageUp:
    if (BoardViewValid)
      ZoomKey(Key == Qt::Key_PageUp);
    Key = 0;
    return;
  case Qt::Key_Insert:
    if (BoardViewValid)
      PaintBoardView(MouseX, MouseY, ViewZoom);
    Key = 0;
    return;
  case Qt::Key_Home:
    HomeKey();
    Key = 0;
    return;
  default:
    return;
  }
}

void TBoardForm::NudgeCursorPart(int key, int32_t step) {
  // Only a part the labels name alone is nudged, never one of a line item.
  const QString ref = LabelsNamePart() ? CurRefStr : QString();
  if (ref.isEmpty() || !LocateRefStr(ref))
    return;
  TDataTable &bom = *TW_Data->BOMTable;
  auto field = [&bom](const char *name) { return bom.FieldByName(QString::fromLatin1(name)); };
  const int32_t x = field("XLocation").AsInteger(), y = field("YLocation").AsInteger();
  const int32_t rot = field("Rotation").AsInteger();
  const int32_t inX = field("InXLocation").AsInteger(), inY = field("InYLocation").AsInteger();
  const int32_t inRot = field("InRotation").AsInteger();
  const QString side = field("Side").AsString();
  const QString decalKey = AlignmentKey(field("PCBDecal").AsString(), field("Package").AsString());
  int32_t dx = 0, dy = 0;
  if (key == Qt::Key_Down)
    dy = -step;
  else if (key == Qt::Key_Up)
    dy = step;
  else if (key == Qt::Key_Left)
    dx = -step;
  else
    dx = step;
  if (side == QLatin1String("B"))
    dx = -dx; // the bottom view is mirrored
  const int32_t nx = SaturateInt(int64_t(x) + dx), ny = SaturateInt(int64_t(y) + dy);
  CarryOffsetX = CarryOffsetY = 0;
  // A part never placed by import has no alignment to give.
  if (inX != 0 && inY != 0)
    SetDecalAlignment(decalKey, SaturateInt(int64_t(nx) - inX), SaturateInt(int64_t(ny) - inY),
                      rot, SaturateInt(int64_t(rot) - inRot), side);
  MovePart(decalKey, ref, nx, ny, side);
  if (PartCarried) {
    CurX = nx;
    CurY = ny;
  } else {
    ShowShownNodeAgain(); // the magenta box follows the part
    LoadCursorPart(ref);
  }
  ShowCursorPartLabels();
}

void TBoardForm::NudgeRefPoint(int key, int32_t s) {
  int32_t dx = 0, dy = 0; // the reference point's move
  if (key == Qt::Key_Down)
    dy = -s;
  else if (key == Qt::Key_Up)
    dy = s;
  else if (key == Qt::Key_Left)
    dx = -s;
  else
    dx = s;
  if (ShowTopSide) {
    // The outline stays on the Gerber drawing while the parts move.
    OffsetOutline(-dx, -dy);
    TopCompRef.X = SaturateInt(int64_t(TopCompRef.X) + dx);
    TopCompRef.Y = SaturateInt(int64_t(TopCompRef.Y) + dy);
    TopCompRefSet = true;
  } else {
    BotCompRef.X = SaturateInt(int64_t(BotCompRef.X) - dx); // mirrored
    BotCompRef.Y = SaturateInt(int64_t(BotCompRef.Y) + dy);
    BotCompRefSet = true;
  }
  JobModified = true;
  SelectionHold = false;
  ShowTreeNodeInView(nullptr);
  CursorDecal->clear();
  RefreshRequested = true;
  PaintBoardView(0, 0, -1);
}

bool TBoardForm::EscapeHasWork() const {
  return ModeOn() || MaskCornerPending || PartCarried || SelectionHold || RefPointMovePending ||
         (PlaceControlForm && PlaceControlForm->isVisible()) ||
         !TrimBlanks(SequenceList->text()).isEmpty();
}

void TBoardForm::EscapeKey() {
  if (QWidget *focused = focusWidget())
    focused->clearFocus();
  // An Esc that only drops a pending corner keeps mask-hole mode.
  const bool cornerOnly = MaskHoleMode && MaskCornerPending;
  bool endedMode = false;
  if (cornerOnly)
    MaskCornerPending = false;
  else
    endedMode = EndMode();
  SelectionHold = false;
  if (PlaceControlForm && PlaceControlForm->isVisible())
    PlaceControlForm->close();
  if (PartCarried) {
    const QString ref = CurRefStr;
    PutBackCarriedPart();
    StepKeptSequence(ref);
  } else if (!endedMode && !cornerOnly) {
    // Ending a mode shows the sequence again; only the next Esc, in
    // placement-sequence mode, picks its first part up.
    ShowTreeNodeInView(nullptr);
    PickUpSequencePart();
    ShowTreeSelection(); // none was left to pick up
  }
  PaintBoardView(0, 0, -1);
}

void TBoardForm::ZoomKey(bool in) {
  const double z = ViewZoom;
  if (AutoZoom) {
    // The auto zoom's factor stays within 0.3 to 5.
    if (in && AutoZoomFactor < 5) {
      AutoZoomFactor = std::min(AutoZoomFactor * 1.4, 5.0);
      PaintBoardView(MouseX, MouseY, z * 1.4);
      SetZoomAnchor();
    } else if (!in && AutoZoomFactor > 0.3) {
      AutoZoomFactor = std::max(AutoZoomFactor / 1.4, 0.3);
      PaintBoardView(MouseX, MouseY, z / 1.4);
      SetZoomAnchor();
    }
    return;
  }
  const double to = in ? (z < 64 ? std::min(z * 2, 64.0) : 64.0) : (z >= 1 ? z / 2 : 0.5);
  PaintBoardView(MouseX, MouseY, to);
  SetZoomAnchor();
}

void TBoardForm::HomeKey() {
  // Only the picture changes: the mode that is on stays on, and auto zoom
  // stays as the user set it.
  AutoZoomFactor = 1.0;
  ViewZoom = 1.0;
  if (!BoardViewValid)
    return;
  if (HomePressedLast)
    FitToParts = !FitToParts;
  BoardViewValid = false;
  ShowTopSide = TopBtn->isChecked();
  if (isVisible()) {
    ComputeBoardExtents();
    if (BoardViewValid)
      PaintBoardView(0, 0, 1.0);
    RefreshTimer->start();
  }
  HomePressedLast = !HomePressedLast;
}

// ---- Mouse moves, deactivation and the overlay --------------------------------

void TBoardForm::BoardImageMouseMove(int X, int Y) {
  // Passing over the view never makes it active: the first click on an
  // inactive view only brings it forward, and its keys go where the user
  // last clicked.
  MouseOverImage = true;
  if (activationClick_ && BoardImage->mapToGlobal(QPoint(X, Y)) != activationAt_)
    activationClick_ = false; // moved on since the view became active
  MouseX = X;
  MouseY = Y;
  if (ZoomAnchorSet && (std::abs(MouseX - ZoomAnchorX) > 5 || std::abs(MouseY - ZoomAnchorY) > 5))
    ZoomAnchorSet = false;
  RefreshRequested = true;
}

void TBoardForm::FormDeactivate() {
  RefreshRequested = true;
  MouseOverImage = false;
  RefreshTimerTimer();
}

void TBoardForm::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange)
    return;
  // Made active with the pointer resting on the picture: a press there
  // before anything else is the one that brought the view forward.
  const QPoint pointer = QCursor::pos();
  activationClick_ = isActiveWindow() && BoardImage->rect().contains(BoardImage->mapFromGlobal(pointer));
  activationAt_ = pointer;
  if (!isActiveWindow() && isVisible())
    ShowingErrors([this] { FormDeactivate(); });
}

void TBoardForm::RefreshTimerTimer() {
  QImage *picture = BoardPicture();
  if (!picture || !BoardViewValid)
    return;
  if (RefreshRequested) {
    CopyPicture(ViewBitmap, *picture);
    RefreshRequested = false;
    int32_t bx = MouseX, by = MouseY;
    PixelToBoard(bx, by);
    if (BoardCanvasReady())
      SetColors(BoardViewPort, clWhite, clBlack);

    if (PartCarried) {
      SpriteX = MouseX;
      SpriteY = MouseY;
      DrawPartSprite();
    } else {
      const int32_t near = FindNearestPart(bx, by);
      if (near >= 0 && MouseOverImage && !OutlineCapture && !RefPointMode) {
        const TBOM_Rec &p = BOMArray[size_t(near)];
        const QString label = p.RefStr + QStringLiteral(":   ") + p.Desc;
        const auto write = [&](QPainter &painter) {
          painter.save();
          painter.resetTransform();
          painter.setFont(font());
          const QFontMetrics metrics(font());
          const int w = metrics.horizontalAdvance(label);
          const int imageWidth = std::max(picture->width(), 1);
          const int x = MouseX - int(int64_t(w) * MouseX / imageWidth);
          const QRect box(x, MouseY + 20, w, metrics.height());
          painter.fillRect(box, palette().color(QPalette::Window));
          painter.setPen(Qt::black);
          painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, label);
          painter.restore();
        };
        if (BoardCanvasReady()) {
          write(*BoardViewPort.VPCanvas);
        } else {
          QPainter painter(picture);
          write(painter);
        }
      }
    }
    XLable->setText(QString::number(bx));
    YLable->setText(QString::number(by));
    AZoomLabel->setText(AutoZoom ? QStringLiteral("AZoom") : QString());

    if (BoardCanvasReady()) {
      TID_ViewPort &vp = BoardViewPort;
      if (OutlineCapture && CapturedOutline.size() > 1) {
        SetColors(vp, clMagenta, clMagenta);
        SetOverrideWidth(vp, 1);
        Safely([] { SetSideOrigin(0, 0); });
        for (size_t i = 1; i < CapturedOutline.size(); ++i)
          Safely([&] {
            DrawLine(vp, CapturedOutline[i - 1].X, CapturedOutline[i - 1].Y, CapturedOutline[i].X,
                     CapturedOutline[i].Y);
          });
        SetOverrideWidth(vp, 0);
      }
      if (MaskHoleMode && MaskCornerPending) {
        SetColors(vp, clBlack, clBlack);
        SetOverrideWidth(vp, 3);
        Safely([] { SetSideOrigin(0, 0); });
        Safely([&] { DrawRectOutline(vp, MaskHoleRect.Left, MaskHoleRect.Bot, bx, by); });
        SetOverrideWidth(vp, 0);
      }
      Safely([&] { SetOrigin(vp, 0, 0); });
      SetMirrorX(vp, false);
    }
  }
  DrawCrossHair();
  ShowPicture();
}
