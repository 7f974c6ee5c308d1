// Picking, moving and pin editing in the package view: the mouse, the keys
// the window sees before its controls, the view's pop-up menu, the refresh
// tick and the operations the command window calls. The geometry is in
// PackPicking and PackFigures.

#include "PackFigures.h"
#include "PackageEditor.h"

#include "Checked.h"
#include "Messages.h"
#include "PackModeless.h"
#include "PackViewGrid.h"
#include "PinPad.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace {

// The three modes that share the pick-and-carry path: a click picks a lead's shape on the pins,
// pads or paste layer, a second click drops it, and meanwhile the refresh tick moves it with
// CarryTo.
bool PickMode(int mode) {
  return mode == emPins || mode == emPads || mode == emPaste;
}

// Units starting with 'I' give whole mils as v*10/254 (2540 gives "100"); any other units give
// v/1000 with two decimals (1500 gives "1.50"). These match the "mil" and "mm" labels of the
// refresh tick, and the product is formed in 64 bits so v*10 cannot overflow.
QString PositionText(const QString &units, int32_t v) {
  if (units.startsWith(QLatin1Char('I')))
    return QString::number(int64_t(v) * 10 / 254);
  return QString::number(v / 1000.0, 'f', 2);
}

// The package point under a pixel of the last drawing (its painter is gone by now).
bool ViewToPackage(const TID_ViewPort &vp, int px, int py, int32_t &x, int32_t &y) {
  // Refuses a view port not yet drawn or with a zero extent, which would divide by zero. x scales
  // by FS_X/XMax, and y is measured up from YMax because pixel rows count down while package y
  // counts up. With XMax 800, FS_X 40000 and XOffset 0, pixel 400 maps to x 20000.
  if (vp.XMax <= 0 || vp.YMax <= 0 || vp.FS_X <= 0 || vp.FS_Y <= 0)
    return false;
  x = CheckedSub(RoundToInt(double(px) * vp.FS_X / vp.XMax), vp.XOffset);
  y = CheckedSub(RoundToInt(double(vp.YMax - py) * vp.FS_Y / vp.YMax), vp.YOffset);
  return true;
}

} // namespace

// Builds the pop-up menu, the status row under the view and the key filters. The labels are
// created before the filter loop so that they are among the children it reaches.
void TPackageEditForm::SetupInteraction() {
  PackagePopUp = new QMenu(this);
  auto item = [this](const QString &caption, void (TPackageEditForm::*handler)()) {
    QAction *a = PackagePopUp->addAction(caption);
    // Each menu handler runs inside ShowingErrors.
    connect(a, &QAction::triggered, this, [this, handler] { ShowingErrors([&] { (this->*handler)(); }); });
    return a;
  };
  InsertPinPU = item(QStringLiteral("Insert Pin"), &TPackageEditForm::InsertPinPUClick);
  DeletePinPU = item(QStringLiteral("Delete Pin"), &TPackageEditForm::DeletePinPUClick);
  RenamePin = item(QStringLiteral("Re-Number Pins"), &TPackageEditForm::RenamePinClick);
  PackagePopUp->addSeparator();
  InsertPolygonPU = item(QStringLiteral("Insert Polygon"), &TPackageEditForm::InsertPolygonPUClick);
  InsertPolyLinePU = item(QStringLiteral("Insert Outline"), &TPackageEditForm::InsertPolyLinePUClick);
  InsertCornerPU = item(QStringLiteral("Insert Corner"), &TPackageEditForm::InsertCornerPUClick);
  InsertArcPU = item(QStringLiteral("Insert Arc"), &TPackageEditForm::InsertArcPUClick);
  InsertCirclePU = item(QStringLiteral("Insert Circle"), &TPackageEditForm::InsertCirclePUClick);
  PackagePopUp->addSeparator();
  // The drag items keep no pointer: they only set DragReference, the point of the carried shape
  // that CarryTo puts on the cursor.
  item(QStringLiteral("Drag by Top"), &TPackageEditForm::PackageDragTop);
  item(QStringLiteral("Drag by Bottom"), &TPackageEditForm::PackageDragBottom);
  item(QStringLiteral("Drag by Left"), &TPackageEditForm::PackageDragLeft);
  item(QStringLiteral("Drag by Right"), &TPackageEditForm::PackageDragRight);
  item(QStringLiteral("Drag by Center"), &TPackageEditForm::PackageDragCenter);

  RenameLbl = new QLabel(this);
  RenameLbl->setObjectName(QStringLiteral("RenameLbl"));
  XLabel = new QLabel(this);
  XLabel->setObjectName(QStringLiteral("XLabel"));
  YLabel = new QLabel(this);
  YLabel->setObjectName(QStringLiteral("YLabel"));
  XYUnitLabel = new QLabel(this);
  XYUnitLabel->setObjectName(QStringLiteral("XYUnitLabel"));
  // A row of their own: the growing position texts never squeeze the view boxes.
  auto *status = new QHBoxLayout;
  status->setObjectName(QStringLiteral("ViewStatusRow"));
  for (QLabel *l : {RenameLbl, XLabel, YLabel, XYUnitLabel})
    status->addWidget(l);
  status->addStretch();
  ViewLayout->addLayout(status);

  // Every key of the window and its controls passes the window first.
  installEventFilter(this);
  // findChildren returns only the children that exist at this moment, so widgets made later are
  // not filtered.
  for (QWidget *w : findChildren<QWidget *>())
    w->installEventFilter(this);
}

void TPackageEditForm::SetPickCursor() {
  // Built once, on the first call. Hot spot (0,0) puts the picked point at the pixmap's top-left
  // corner.
  static const QCursor knife(QPixmap(QStringLiteral(":/packageeditor/icons/Knife.xpm")), 0, 0);
  PackageImage->setCursor(knife);
}

// ---- Mouse --------------------------------------------------------------------------

void TPackageEditForm::PackageImageMouseDown(QMouseEvent *event) {
  ReleaseIsDoubleClick_ = false; // a new press: its release is a click
  // The Ctrl state is kept from the press because PackageImageClick, which reads it, gets no event
  // of its own.
  Pk.CtrlAtMouseDown = event->modifiers() & Qt::ControlModifier;
  if (event->button() == Qt::RightButton)
    PackagePopUp->popup(event->globalPosition().toPoint());
}

void TPackageEditForm::PackageImageMouseEnter() {
  // Takes focus on entering the view, so keys reach FormKeyDown without a click first.
  setFocus();
}

// The raw pixel is always stored for clicks and zooming. The package cursor follows only while
// neither a typed position nor a selected pin has frozen it.
void TPackageEditForm::PackageImageMouseMove(QPoint pixel) {
  PackageMouseX = pixel.x();
  PackageMouseY = pixel.y();
  int32_t x = 0, y = 0;
  if (!CursorFrozen && ViewToPackage(PackageViewPort, pixel.x(), pixel.y(), x, y)) {
    const TID_Package &p = Ed.CurPackage;
    // Snapping needs both grid steps; a zero step in either leaves the cursor unsnapped.
    if (p.UserGridX != 0 && p.UserGridY != 0) {
      x = SnapToGrid(x, p.UserGridX);
      y = SnapToGrid(y, p.UserGridY);
    }
    Pk.CursorX = x;
    Pk.CursorY = y;
  }
  // Without a valid backing copy there is nothing to draw the carried item over, so no refresh is
  // asked for.
  if (PackageBackValid)
    ViewRefreshPending = true;
}

void TPackageEditForm::PackageImageClick() {
  setFocus();
  // A package without pins takes no clicks at all, in any mode.
  if (Ed.CurPackage.Pins.UsedShapes() == 0)
    return;
  ViewToPackage(PackageViewPort, PackageMouseX, PackageMouseY, Pk.ClickX, Pk.ClickY);
  const int mode = Ed.EditMode;
  auto visible = [this](int i) { return LeadVisible(i); };
  // A Ctrl-click with shape details shown only selects. The shape's id goes to the pin pad window
  // and the pick is dropped at once, so nothing is carried.
  if (PinShapeDetails->isChecked() && Pk.CtrlAtMouseDown && PickMode(mode)) {
    if (PickShapeAt(Ed, Pk, Pk.ClickX, Pk.ClickY, visible)) {
      const int id = Pk.Item.ShapeID;
      EndPick();
      if (PinPadForm)
        PinPadForm->PinSelect(id);
    }
    return;
  }
  switch (mode) {
  case emPins:
  case emPads:
  case emPaste:
    // The first click picks a shape and starts carrying it. The next click drops it, or adds a
    // point during polygon entry, through DropOrStep.
    if (PickActive) {
      DropOrStep();
    } else if (PickShapeAt(Ed, Pk, Pk.ClickX, Pk.ClickY, visible)) {
      if (Pk.PolygonEntry)
        BeginPolygonEntry(Pk);
      SetPickCursor();
      PickActive = true;
      DrawPackage(-1, 0, 0);
    }
    break;
  case emOutline:
    if (PickActive) {
      // PickActive is cleared before EndPick so that EndPick does not unhide the figure just
      // dropped. ReGenPackage then rebuilds from the changed outline.
      DropOutlineItem(Ed, Pk);
      PickActive = false;
      EndPick();
      ReGenPackage();
    } else if (PickOutlineItem(Ed, Pk, Pk.ClickX, Pk.ClickY)) {
      SetPickCursor();
      PickActive = true;
      DrawPackage(-1, 0, 0);
    }
    break;
  case emInsertArc:
    // ArcInsertClick returns true once the arc is complete; only then does the view go back to
    // outline mode and rebuild.
    if (ArcInsertClick(Ed, Pk)) {
      EndPick();
      Ed.EditMode = emOutline;
      PackageBuildDraw();
    }
    break;
  case emInsertCircle:
    // A circle click counts only while its insertion is active.
    if (PickActive && CircleInsertClick(Ed, Pk)) {
      EndPick();
      Ed.EditMode = emOutline;
      PackageBuildDraw();
    }
    break;
  case emInsertOutline:
    // Each click adds a point; a double click finishes the polyline.
    AddOutlinePoint(Ed, Pk);
    break;
  case emRenumber:
    // A click that RenumberPinAt refuses beeps and ends re-numbering. EndPick turns the mode back
    // into the one that was active before.
    if (!RenumberPinAt(Ed, Pk, Pk.ClickX, Pk.ClickY)) {
      PackBeep();
      EndPick();
      break;
    }
    SetPickCursor();
    PickActive = true;
    DrawPackage(-1, 0, 0);
    break;
  default:
    break;
  }
  ViewRefreshPending = true;
}

void TPackageEditForm::DropOrStep() {
  // Marked changed before either branch, so even an added polygon point counts as a change.
  Ed.PackageChanged = true;
  if (Pk.PolygonEntry) {
    AddPolygonPoint(Pk);
    return;
  }
  // The carried copy is moved to the cursor first, so DropPickedItem writes back the position the
  // user sees. The view is rebuilt only when the drop succeeds.
  CarryTo(Pk.Item.Shape, Pk.CursorX, Pk.CursorY, DragReference);
  EndPick();
  if (DropPickedItem(Ed, Pk))
    PackageBuildDraw();
}

void TPackageEditForm::PackageImageDblClick() {
  const int mode = Ed.EditMode;
  // In a pick mode this finishes a polygon: a NoGroup result beeps, and the pick ends either way.
  // Without polygon entry the double click only marks the package changed.
  if (PickMode(mode) && PickActive) {
    if (Pk.PolygonEntry) {
      if (FinishPolygon(Ed, Pk) == TPolygonResult::NoGroup)
        PackBeep();
      EndPick();
    }
    Ed.PackageChanged = true;
  } else if (mode == emInsertOutline) {
    FinishOutlinePolyline(Ed, Pk);
    PickActive = true; // the next polyline follows at once
  }
  PackageBuildDraw();
}

void TPackageEditForm::EndPick() {
  // Must be checked before PickActive is cleared below. Re-numbering goes back to the mode saved
  // when it began, and polyline insertion goes back to outline.
  if (Ed.EditMode == emOutline && PickActive)
    UnhideOutlineItem(Ed, Pk);
  if (Ed.EditMode == emRenumber)
    Ed.EditMode = Pk.ModeBeforeRenumber;
  if (Ed.EditMode == emInsertOutline)
    Ed.EditMode = emOutline;
  PackageImage->unsetCursor();
  PickActive = false;
  Pk.PolygonEntry = false;
  CursorFrozen = false;
  DrawPackage(-1, 0, 0);
  ViewRefreshPending = true;
}

// Lets go of the carried item like EndPick but keeps the edit mode and polygon entry. It turns
// command keys back on and rebuilds the whole view when the package is valid.
void TPackageEditForm::CancelCarry() {
  CommandKeysActive = true;
  setFocus();
  if (Ed.EditMode == emOutline && PickActive)
    UnhideOutlineItem(Ed, Pk);
  PackageImage->unsetCursor();
  PickActive = false;
  CursorFrozen = false;
  if (Ed.PackageValid)
    PackageBuildDraw();
  ViewRefreshPending = true;
}

// ---- Keys -----------------------------------------------------------------------------

bool TPackageEditForm::FormKeyDown(QKeyEvent *key) {
  ViewRefreshPending = true;
  const int mode = Ed.EditMode;
  const bool pinCarried = PickActive && mode == emPins;
  // Typing starts a new name; Esc ends re-numbering with the next name shown.
  if (PickActive && mode == emRenumber && key->key() != Qt::Key_Escape) {
    // With RenumberText "1" just set by RenamePinClick, typing "a" first clears the text here,
    // then FormKeyPress appends "A", giving "A". Backspace drops the last character here, and
    // FormKeyPress reports it handled.
    QString text = Pk.RenumberFresh ? QString() : Pk.RenumberText;
    if (key->key() == Qt::Key_Backspace)
      text.chop(1);
    Pk.RenumberText = text;
    Pk.RenumberFresh = false;
    DrawPackage(-1, 0, 0);
  }
  const TID_Package &p = Ed.CurPackage;
  switch (key->key()) {
  case Qt::Key_Escape:
    // Esc first lets go of what is held; with nothing held it closes the
    // window as its close box does, through the same question.
    if (!PickActive && mode != emRenumber && mode != emInsertOutline) {
      CancelCarry();
      close();
      return true;
    }
    // With something held, or during re-numbering or polyline insertion, EndPick restores the
    // earlier mode and CancelCarry rebuilds the view; the window stays open.
    EndPick();
    CancelCarry();
    return true;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    // Return lets go through CancelCarry alone, so the edit mode stays as it is, re-numbering
    // included.
    CancelCarry();
    return true;
  case Qt::Key_PageUp:
    ZoomStep(true);
    return true;
  case Qt::Key_PageDown:
    ZoomStep(false);
    return true;
  case Qt::Key_Home:
    FitView();
    return true;
  case Qt::Key_Insert:
    // With a pin carried, Insert adds a pin at the cursor. Otherwise it redraws at the current
    // zoom level centred on the mouse pixel, and at level 1 it fits the package again.
    if (pinCarried)
      InsertPinPUClick();
    else
      DrawPackage(PackageZoomLevel, PackageMouseX, PackageMouseY);
    return true;
  case Qt::Key_Left:
  case Qt::Key_Right:
  case Qt::Key_Up:
  case Qt::Key_Down:
    // Arrow keys step the carried item by one user grid step, Up adding to y since package y grows
    // upward. With nothing carried they are not handled here.
    if (!PickActive)
      return false;
    if (key->key() == Qt::Key_Left)
      Pk.CursorX = CheckedSub(Pk.CursorX, p.UserGridX);
    else if (key->key() == Qt::Key_Right)
      Pk.CursorX = CheckedAdd(Pk.CursorX, p.UserGridX);
    else if (key->key() == Qt::Key_Up)
      Pk.CursorY = CheckedAdd(Pk.CursorY, p.UserGridY);
    else
      Pk.CursorY = CheckedSub(Pk.CursorY, p.UserGridY);
    return true;
  case Qt::Key_Space:
    // Space acts as a click at the last mouse pixel, only while carrying.
    if (!PickActive)
      return false;
    PackageImageClick();
    return true;
  case Qt::Key_Delete:
    // A carried pin toggles its deleted mark; a carried outline figure is removed outright.
    if (pinCarried) {
      DeletePinPUClick();
      return true;
    }
    if (PickActive && mode == emOutline) {
      DeleteOutlineItem(Ed, Pk);
      // ShapeID -1 and PickActive false come before EndPick, so EndPick does not unhide the
      // removed figure.
      Pk.Item.ShapeID = -1;
      PickActive = false;
      EndPick();
      ReGenPackage();
      return true;
    }
    return false;
  default:
    return false;
  }
}

// Takes the keys FormKeyDown did not: Ctrl+R, Ctrl+C, re-number text, point removal and command
// letters, in that order.
bool TPackageEditForm::FormKeyPress(QKeyEvent *key) {
  if (FormKeyDown(key))
    return true;
  const int mode = Ed.EditMode;
  const bool ctrl = key->modifiers() & Qt::ControlModifier;
  // Ctrl+R turns the carried pin and lets go. With no pin carried the key is still used up.
  if (ctrl && key->key() == Qt::Key_R) {
    if (PickActive && mode == emPins) {
      TurnPin(Ed, Pk.Item.ShapeID);
      CancelCarry();
    }
    return true;
  }
  if (ctrl && key->key() == Qt::Key_C) {
    // Copies the picture as last drawn, including the carried item's overlay when there is one.
    QApplication::clipboard()->setImage(PackageImage->Picture);
    PackBeep();
    return true;
  }
  // Other Ctrl combinations are not handled here.
  if (ctrl)
    return false;
  const QString text = key->text();
  if (PickActive && mode == emRenumber) {
    // Accepts one printable character, above space and not DEL. ASCII lowercase letters become
    // capitals and other characters go in as typed, so "b" gives "B" and "-" stays "-".
    if (text.size() == 1 && text[0].unicode() > 32 && text[0].unicode() != 127) {
      QChar c = text[0];
      if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        c = c.toUpper();
      Pk.RenumberText += c;
      DrawPackage(-1, 0, 0);
      return true;
    }
    // Any other key during re-numbering is used up only if it is Backspace, which FormKeyDown has
    // already applied.
    return key->key() == Qt::Key_Backspace;
  }
  // CommandKeysActive gates everything below; CancelCarry and the command letters set it again.
  if (!CommandKeysActive)
    return false;
  if (key->key() == Qt::Key_Backspace && (mode == emInsertOutline || Pk.PolygonEntry)) {
    // Backspace takes back the last point of a polyline or polygon being entered.
    RemoveLastPoint(Pk);
    ViewRefreshPending = true;
    return true;
  }
  // One of the letters D G O S P L A M, in either case, opens the command window with that letter.
  // Focus comes back to the window so further keys still pass here.
  if (text.size() == 1 && mode != emRenumber &&
      QStringLiteral("DGOSPLAM").contains(text[0].toUpper())) {
    OpenCommandWindow(text);
    CommandKeysActive = true;
    setFocus();
    // The knife cursor comes back while carrying, unless a typed position has frozen the cursor
    // and blanked the pointer.
    if (PickActive && !CursorFrozen)
      SetPickCursor();
    return true;
  }
  return false;
}

// ---- Tabs and the refresh tick ------------------------------------------------------------

void TPackageEditForm::EditorTabCtrlChange() {
  // Any page other than the outline, decal and paste pages means pin editing. Switching tabs ends
  // any pick without dropping it.
  QWidget *page = EditorTabCtrl->currentWidget();
  int mode = emPins;
  if (page == OutLinePage)
    mode = emOutline;
  else if (page == DecalPage)
    mode = emPads;
  else if (page == PastePage)
    mode = emPaste;
  // Captured before the mode changes, to tell entering pad or paste editing from leaving it.
  const bool wasPadPaste = Ed.EditMode == emPads || Ed.EditMode == emPaste;
  const bool isPadPaste = mode == emPads || mode == emPaste;
  // A carried outline figure goes back where it was, visible again.
  if (Ed.EditMode == emOutline && PickActive)
    UnhideOutlineItem(Ed, Pk);
  Ed.EditMode = mode;
  PackageImage->unsetCursor();
  PickActive = false;
  Pk.PolygonEntry = false;
  CursorFrozen = false;
  // Entering pads or paste saves the pins-on-top box and clears it, so pins are drawn hollow;
  // leaving restores it. Moving between pads and paste leaves the saved value alone.
  if (!wasPadPaste && isPadPaste) {
    Pk.SavedPinsShown = PinOnTop->isChecked();
    PinOnTop->setChecked(false);
  } else if (wasPadPaste && !isPadPaste) {
    PinOnTop->setChecked(Pk.SavedPinsShown);
  }
  if (Ed.PackageValid && Ed.EventsEnabled)
    PackageBuildDraw();
  ViewRefreshPending = true;
}

void TPackageEditForm::RefreshTimerTimer() {
  // The timer is stopped for the tick's work and started again at its end, so ticks do not pile
  // up. The two early returns leave it stopped.
  RefreshTimer->stop();
  if (Ed.ClosePending) {
    close();
    return;
  }
  if (!Ed.PackageValid)
    return;
  CloseBtn->setEnabled(Ed.PackageChanged);
  const int mode = Ed.EditMode;
  // A regeneration may have taken the carried lead away.
  if (PickActive && PickMode(mode) && !Pk.PolygonEntry &&
      (Pk.Item.ShapeID < 0 || Pk.Item.ShapeID >= int(Ed.CurPackage.Leads.size())))
    EndPick();
  if (ViewRefreshPending) {
    ViewRefreshPending = false;
    RenameLbl->setText(Pk.RenumberText);
    RouteSpaceLabel->setText(RoutingClearanceText(CalcRoutingClearance(Ed)));
    if (PickActive) {
      // Carried lead shapes follow the cursor through CarryTo and DragReference. Outline figures
      // and polygon points follow through FigureFollowCursor.
      if (PickMode(mode) && !Pk.PolygonEntry)
        CarryTo(Pk.Item.Shape, Pk.CursorX, Pk.CursorY, DragReference);
      else
        FigureFollowCursor(Ed, Pk);
    }
    // The carried item is drawn over a fresh copy of the backing image instead of redrawing the
    // package. Re-numbering shows no carried item.
    if (PickActive && mode != emRenumber && PackageBackValid) {
      QImage &picture = PackageImage->Picture;
      {
        QPainter copy(&picture);
        copy.drawImage(0, 0, PackageBackBitmap);
      }
      TID_ViewPort &vp = PackageViewPort;
      // The view port is rebuilt with the extents of the last full draw, so package coordinates
      // land on the same pixels.
      const int32_t fsx = vp.FS_X, fsy = vp.FS_Y, xmin = vp.XMin, ymin = vp.YMin;
      InitViewPortBitmap(vp, picture, fsx, fsy, xmin, ymin);
      SetColors(vp, clWhite, clWhite);
      SetOutLineMode(vp, false);
      TID_DrawRecord shape = Pk.Item.Shape;
      // The item is drawn even when marked deleted. A polyline with no values yet is skipped.
      shape.Deleted = false;
      if (shape.UsedValues() > 0 || shape.GraphicType != TID_GraphicType::PolyLine)
        DrawShape(vp, shape);
      ReleaseViewPortBitmap(vp);
      PackageImage->update();
    }
    // Position labels for the cursor, also shown in the pin pad window when it is open.
    const QString units = Ed.CurPackage.Units;
    const QString unit = units.startsWith(QLatin1Char('I')) ? QStringLiteral("mil") : QStringLiteral("mm");
    XLabel->setText(PositionText(units, Pk.CursorX));
    YLabel->setText(PositionText(units, Pk.CursorY));
    XYUnitLabel->setText(unit);
    if (PinPadForm)
      PinPadForm->ShowMouse(PositionText(units, Pk.CursorX) + QLatin1Char(' ') + unit,
                            PositionText(units, Pk.CursorY) + QLatin1Char(' ') + unit);
  }
  RefreshTimer->start();
}

// ---- Pop-up menu ------------------------------------------------------------------------

void TPackageEditForm::InsertPinPUClick() {
  // Needs a pin carried in pin mode; InsertPin places the new pin at the cursor. A failure leaves
  // the pick as it is.
  if (!PickActive || Ed.EditMode != emPins)
    return;
  if (!InsertPin(Ed, Pk.Item.ShapeID, Pk.CursorX, Pk.CursorY)) {
    MessageDlg(QStringLiteral("Error Detected In Database. Insert Pin Aborted."),
               TMsgDlgType::mtError);
    return;
  }
  EndPick();
  Ed.PackageChanged = true;
  PackageBuildDraw();
}

void TPackageEditForm::DeletePinPUClick() {
  const int id = Pk.Item.ShapeID;
  // The id is checked against the lead count before indexing. The mark is toggled, so deleting a
  // deleted lead restores it.
  if (!PickActive || !PickMode(Ed.EditMode) || id < 0 || id >= int(Ed.CurPackage.Leads.size()))
    return;
  TLeadRec &l = Ed.CurPackage.Leads[size_t(id)];
  l.Deleted = !l.Deleted;
  Ed.PackageChanged = true;
  EndPick();
  PackageBuildDraw();
}

void TPackageEditForm::RenamePinClick() {
  // Numbering starts from "1", and RenumberFresh makes the first typed key replace it. The earlier
  // mode is saved only on first entry, so choosing the item again never stores emRenumber as the
  // mode to return to.
  Pk.RenumberText = QStringLiteral("1");
  if (Ed.EditMode != emRenumber)
    Pk.ModeBeforeRenumber = Ed.EditMode;
  Ed.EditMode = emRenumber;
  PickActive = true;
  Pk.RenumberFresh = true;
  Pk.PolygonEntry = false;
  SetPickCursor();
  DrawPackage(-1, 0, 0);
  ViewRefreshPending = true;
}

void TPackageEditForm::InsertPolygonPUClick() {
  // Polygon entry is only armed here. The next click that picks a shape begins the polygon, each
  // later click adds a point, and a double click finishes it.
  if (PickActive)
    EndPick();
  if (PickMode(Ed.EditMode))
    Pk.PolygonEntry = true;
}

void TPackageEditForm::InsertPolyLinePUClick() {
  if (PickActive)
    return;
  // Polylines go only into the outline; in other modes this beeps. The arc and circle items below
  // have no such check.
  if (Ed.EditMode != emOutline) {
    PackBeep();
    return;
  }
  SetupNewFigure(Ed, Pk, emInsertOutline);
  PickActive = true;
  SetPickCursor();
  ViewRefreshPending = true;
}

void TPackageEditForm::InsertArcPUClick() {
  if (PickActive)
    return;
  SetupNewFigure(Ed, Pk, emInsertArc);
  PickActive = true;
  SetPickCursor();
  ViewRefreshPending = true;
}

void TPackageEditForm::InsertCirclePUClick() {
  if (PickActive)
    return;
  SetupNewFigure(Ed, Pk, emInsertCircle);
  PickActive = true;
  SetPickCursor();
  ViewRefreshPending = true;
}

void TPackageEditForm::InsertCornerPUClick() {
  // A corner goes only into a carried outline figure.
  if (!PickActive || Ed.EditMode != emOutline)
    return;
  InsertOutlineCorner(Ed, Pk);
  ViewRefreshPending = true;
}

// ---- Operations of the command window ------------------------------------------------------

void TPackageEditForm::PackageSelectPin(const QString &pinName, QChar) {
  // Picks the lead named pinName as if clicked at its centre, in pin mode only. The first lead
  // with that name wins; an unknown name or a package without pins only refreshes.
  if (Ed.EditMode != emPins)
    return;
  if (PickActive) {
    PackageImage->unsetCursor();
    PickActive = false;
    CursorFrozen = false;
    PackageBuildDraw();
  }
  const TLeadArray &leads = Ed.CurPackage.Leads;
  int lead = -1;
  for (int i = 0; i < int(leads.size()) && lead < 0; ++i)
    if (leads[size_t(i)].Name == pinName)
      lead = i;
  if (lead < 0 || Ed.CurPackage.Pins.UsedShapes() == 0) {
    ViewRefreshPending = true;
    return;
  }
  const TLeadRec &l = leads[size_t(lead)];
  // Every lead counts as visible here, so a pin on a hidden side can still be selected.
  auto visible = [](int) { return true; };
  if (!PickShapeAt(Ed, Pk, l.XPosition, l.YPosition, visible))
    return;
  Pk.CursorX = l.XPosition;
  Pk.CursorY = l.YPosition;
  DragReference = drCenter;
  setFocus();
  PackageImage->unsetCursor();
  PickActive = true;
  // The cursor is frozen at the pin's centre with drag by centre, so mouse moves do not carry the
  // pin away until the pick ends.
  CursorFrozen = true;
  DrawPackage(-1, 0, 0);
  ViewRefreshPending = true;
}

void TPackageEditForm::PackageSetGrid(int32_t x, int32_t y, QChar myUnit) {
  // The steps are not checked: zero in either one stops snapping, and arrow keys then step nothing
  // along that axis.
  Ed.CurPackage.UserGridX = x;
  Ed.CurPackage.UserGridY = y;
  Ed.CurPackage.UserGridUnits = QString(myUnit);
  DrawPackage(-1, 0, 0);
  ViewRefreshPending = true;
  update();
  if (PinPadForm)
    PinPadForm->Update();
}

void TPackageEditForm::PackageSetGridDot(int32_t x, QChar myUnit) {
  // Below MinGridDotSpacing the old spacing stays and a beep answers.
  if (x < MinGridDotSpacing) {
    PackBeep();
    return;
  }
  Ed.CurPackage.UserGridDot = x;
  Ed.CurPackage.UserGridDotUnits = QString(myUnit);
  DrawPackage(-1, 0, 0);
  if (PinPadForm)
    PinPadForm->Update();
  ViewRefreshPending = true;
}

void TPackageEditForm::PackageSetPosition(int32_t myXValue, int32_t myYValue) {
  // Works only while carrying. The typed point freezes the cursor and hides the pointer until
  // EndPick or CancelCarry unfreezes it.
  if (!PickActive)
    return;
  if (!PositionInRange(myXValue, myYValue)) {
    ShowMessage(PositionRangeMessage());
    return;
  }
  Pk.CursorX = myXValue;
  Pk.CursorY = myYValue;
  CursorFrozen = true;
  PackageImage->setCursor(Qt::BlankCursor);
  ViewRefreshPending = true;
}

void TPackageEditForm::PackageDragTop() {
  // Each drag item sets which point of the carried shape sits on the cursor, then redraws so the
  // corner icon shows the choice.
  DragReference = drTop;
  DrawPackage(-1, 0, 0);
  ViewRefreshPending = true;
}
void TPackageEditForm::PackageDragBottom() {
  DragReference = drBottom;
  DrawPackage(-1, 0, 0);
  ViewRefreshPending = true;
}
void TPackageEditForm::PackageDragLeft() {
  DragReference = drLeft;
  DrawPackage(-1, 0, 0);
  ViewRefreshPending = true;
}
void TPackageEditForm::PackageDragRight() {
  DragReference = drRight;
  DrawPackage(-1, 0, 0);
  ViewRefreshPending = true;
}
void TPackageEditForm::PackageDragCenter() {
  DragReference = drCenter;
  DrawPackage(-1, 0, 0);
  ViewRefreshPending = true;
}
