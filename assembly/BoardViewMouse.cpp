// Editing the assembly view with the mouse: carrying, dropping and turning
// parts, moving the reference points, mask holes, orientation marks, the
// captured board outline, and picking parts for the main tree. Every
// placement goes back into the bill of materials and the part cache.

#include "BoardView.h"

#include "AOT.h"
#include "BoardViewInternal.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "MainScrnTree.h"
#include "Messages.h"
#include "PlaceSequence.h"
#include "TW_Data.h"
#include "UtilGeometry.h"
#include "UtilText.h"

#include <QMouseEvent>

#include <utility>

namespace {

// Reads a field of the BOM table's current record, so each caller must first make the part
// current, as LocateRefStr does.
TDataField BomField(const char *name) {
  return TW_Data->BOMTable->FieldByName(QString::fromLatin1(name));
}

// An empty side counts as top, as does any side beginning with 'T': "T" and "" give true, "B"
// gives false.
bool PartOnTop(const QString &side) {
  return side.isEmpty() || side.startsWith(QLatin1Char('T'));
}

// Puts the located part on the side shown when it is on the other one.
void FlipToSideShown(bool refreshCache) {
  QString side = BomField("Side").AsString();
  if (side.isEmpty())
    side = QStringLiteral("T");
  // The part is on the other side when the view shows the top and its side begins with 'B', or the
  // view shows the bottom and it begins with 'T'; a side beginning with neither letter is never
  // flipped.
  const bool other = (ShowTopSide && side.startsWith(QLatin1Char('B'))) ||
                     (!ShowTopSide && side.startsWith(QLatin1Char('T')));
  if (!other)
    return;
  const QString flipped = side.startsWith(QLatin1Char('T')) ? QStringLiteral("B")
                                                            : QStringLiteral("T");
  TDataTable &bom = *TW_Data->BOMTable;
  // Only the current record is edited, so the part must be the one located before this call.
  bom.Edit();
  BomField("Side").SetValue(flipped);
  bom.Post();
  // BOMPntr ties the table row to its BOMArray entry; an index outside the array changes only the
  // table. MoveRefPoint passes false and skips the part cache.
  const int32_t index = BomField("BOMPntr").AsInteger();
  if (index >= 0 && size_t(index) < BOMArray.size()) {
    BOMArray[size_t(index)].Side = flipped;
    if (refreshCache)
      UpdatePartCache(index);
  }
}

// Tries one layer; keeps its point when it is nearer than the best so far.
void FindNearestGerberItem(const TID_DrawFileFormat &layer, int32_t x, int32_t y,
                           const TPoint &crp, int64_t &best, TPoint &point) {
  TID_FindRec f;
  f.Distance = -1;
  // The view's point plus the side's reference point gives the layer's coordinates, and the point
  // found is moved back by it: x=100 and crp.X=20 search at 120, and a shape at 150 gives 130.
  FindNearestShape(layer, SaturateInt(int64_t(x) + crp.X), SaturateInt(int64_t(y) + crp.Y), f);
  // Nothing found, or no nearer than the best so far; an equal distance keeps the earlier layer's
  // point, so ties go to copper, then paste, then silk.
  if (f.ShapeID < 0 || (best >= 0 && f.Distance >= best))
    return;
  best = f.Distance;
  const TID_DrawRecord &s = f.Shape;
  int64_t px = int64_t(s.X) - crp.X, py = int64_t(s.Y) - crp.Y;
  const size_t used = s.UsedValues();
  const int64_t at = f.FindXY;
  // XYList holds offsets from the shape's X and Y in pairs. A vertex adds one pair; a midpoint
  // averages two pairs, so offsets (0,0) and (10,4) add (5,2). An index out of range leaves the
  // shape's own X and Y.
  if (f.FindType == TID_FindItemType::Vertex && at >= 0 && size_t(at + 1) < used) {
    px += s.XYList[size_t(at)];
    py += s.XYList[size_t(at + 1)];
  } else if (f.FindType == TID_FindItemType::MidPoint && at >= 0 && size_t(at + 3) < used) {
    px += (int64_t(s.XYList[size_t(at)]) + s.XYList[size_t(at + 2)]) / 2;
    py += (int64_t(s.XYList[size_t(at + 1)]) + s.XYList[size_t(at + 3)]) / 2;
  }
  point = {SaturateInt(px), SaturateInt(py)};
}

} // namespace

// ---- Writing placements ---------------------------------------------------------

void StorePartPlacement(int32_t X, int32_t Y, int32_t Rotation) {
  TDataTable &bom = *TW_Data->BOMTable;
  // The new Placed value is worked out from the old one before the record goes into edit.
  const QString placed = PlacedAfterMove(BomField("Placed").AsString());
  bom.Edit();
  BomField("XLocation").SetValue(X);
  BomField("YLocation").SetValue(Y);
  BomField("Rotation").SetValue(Rotation);
  BomField("Placed").SetValue(placed);
  bom.Post();
  // The BOMArray copy and the part cache are kept in step with the table, so the drawing shows the
  // new place.
  const int32_t index = BomField("BOMPntr").AsInteger();
  if (index >= 0 && size_t(index) < BOMArray.size()) {
    TBOM_Rec &p = BOMArray[size_t(index)];
    p.XLocation = X;
    p.YLocation = Y;
    p.Rotation = Rotation;
    UpdatePartCache(index);
  }
  JobModified = true;
}

void MovePart(const QString &decalKey, const QString &RefDes, int32_t X, int32_t Y,
              const QString &Side) {
  Q_UNUSED(Side); // the part's own side decides
  if (!TW_Data || !LocateRefStr(RefDes))
    return;
  TDataTable &bom = *TW_Data->BOMTable;
  // A group move needs the "Grp Move" box checked and an imported position on the located part.
  const bool group = BoxChecked(&TBoardForm::EnableGroupPlacement) &&
                     BomField("InXLocation").AsInteger() != 0 &&
                     BomField("InYLocation").AsInteger() != 0;
  if (group) {
    // Walks every BOM row. Each part with the same decal key and an imported place is moved to
    // that place as the decal's alignment shifts and turns it. The loop ends at Eof, so the
    // located part is no longer the current record.
    for (bom.First(); !bom.Eof(); bom.Next()) {
      if (AlignmentKey(BomField("PCBDecal").AsString(), BomField("Package").AsString()) !=
          decalKey)
        continue;
      int32_t x = BomField("InXLocation").AsInteger();
      int32_t y = BomField("InYLocation").AsInteger();
      if (x == 0 && y == 0)
        continue;
      int32_t rot = BomField("InRotation").AsInteger();
      ApplyDecalAlignment(decalKey, x, y, rot, BomField("Side").AsString());
      // One subtraction brings a turn just past a full circle back: 450 becomes 90.
      if (rot >= 360)
        rot -= 360;
      StorePartPlacement(x, y, rot);
    }
    RefreshRequested = true;
    return;
  }
  // Only a side of exactly "T" adds the carry offset; any other side subtracts it, as the bottom
  // view is mirrored. X=1000 and CarryOffsetX=50 give 1050 on top and 950 otherwise. The rotation
  // stored is CurRotation, not the table's.
  const bool top = BomField("Side").AsString() == QLatin1String("T");
  const int32_t x = SaturateInt(top ? int64_t(X) + CarryOffsetX : int64_t(X) - CarryOffsetX);
  StorePartPlacement(x, SaturateInt(int64_t(Y) + CarryOffsetY), CurRotation);
  RefreshRequested = true;
}

bool SnapToGerber(int32_t x, int32_t y, TPoint &snapped) {
  const TPoint crp = ShowTopSide ? TopCompRef : BotCompRef;
  int64_t best = -1;
  // Only the shown side's three layers are searched, in the order copper, paste, silk; snapped is
  // left unchanged when none has a shape.
  const TID_DrawFileFormat *top[] = {&TopCopperLayer, &TopPasteLayer, &TopSilkLayer};
  const TID_DrawFileFormat *bottom[] = {&BotCopperLayer, &BotPasteLayer, &BotSilkLayer};
  for (const TID_DrawFileFormat *layer : ShowTopSide ? top : bottom)
    FindNearestGerberItem(*layer, x, y, crp, best, snapped);
  return best >= 0;
}

// ---- The click ----------------------------------------------------------------

void TBoardForm::BoardImageMouseDown(Qt::MouseButtons Button, Qt::KeyboardModifiers Shift, int X,
                                     int Y) {
  // The press that only brought the view forward does nothing more.
  if (ActivatingClick(X, Y)) {
    // The first click only activates the view.
    activateWindow();
    setFocus();
    return;
  }
  if (QWidget *focused = focusWidget())
    focused->clearFocus();
  // Clicks need a drawn view and an open BOM table.
  if (!BoardViewValid || !TW_Data || !TW_Data->BOMTable || !TW_Data->BOMTable->Active())
    return;
  int32_t x = X, y = Y;
  PixelToBoard(x, y);
  // One press may carry both buttons; the left button's work runs first.
  if (Button & Qt::LeftButton)
    LeftClick(x, y, Shift);
  if (Button & Qt::RightButton)
    RightClick(x, y, X, Y, Shift);
  // The carried part's sprite is drawn at the press point at once, not at the next timer tick.
  if (PartCarried) {
    MouseX = X;
    MouseY = Y;
    RefreshRequested = true;
    RefreshTimerTimer();
  }
}

bool TBoardForm::ActivatingClick(int X, int Y) {
  // Reading the flag clears it, so at most one press after activation is taken as the activating
  // one.
  const bool pending = std::exchange(activationClick_, false);
  if (!isActiveWindow())
    return true;
  // A window manager makes the view active as it hands the click over, so
  // the view may be active before the press arrives.
  return pending && BoardImage->mapToGlobal(QPoint(X, Y)) == activationAt_;
}

void TBoardForm::LeftClick(int32_t x, int32_t y, Qt::KeyboardModifiers shift) {
  // While a mode's label shows, a click does that mode's work or nothing:
  // no part is picked up, dropped or selected (a mode starts with none
  // carried).
  const bool modeOn = ModeOn();
  // While a part is carried a click drops it, or moves the reference points when Ctrl+Alt picked
  // it up; with a mode on it does nothing.
  if (PartCarried) {
    if (modeOn)
      return;
    if (RefPointMovePending)
      MoveRefPoint(x, y);
    else
      DropPart(x, y);
    return;
  }
  // The first click sets a corner, unless it hits a hole of the shown side, which is deleted
  // instead; the next click closes the rectangle.
  if (MaskHoleMode) {
    if (MaskCornerPending) {
      SecondMaskCorner(x, y);
    } else if (DeleteMaskHoleAt(ShowTopSide ? TopMaskHoles : BotMaskHoles, x, y) > 0) {
      // Only the holes of the side shown: a hidden hole is never hit.
      RefreshRequested = true;
      JobModified = true;
      PaintBoardView(0, 0, -1);
    } else {
      MaskHoleRect = TID_Rect();
      MaskHoleRect.Left = MaskHoleRect.Right = x;
      MaskHoleRect.Bot = MaskHoleRect.Top = y;
      MaskCornerPending = true;
    }
  }
  // A click near a mark on the shown side removes it; otherwise a new mark is added there. Removal
  // moves the last mark into the freed place, so the marks' order is not kept.
  if (OriMarkMode) {
    const int32_t near = FindNearestOriMark(x, y, ShowTopSide);
    if (near >= 0) {
      OriMarks[size_t(near)] = OriMarks.back();
      OriMarks.pop_back();
    } else {
      OriMarks.push_back({x, y, ShowTopSide});
    }
    RefreshRequested = true;
    JobModified = true;
    PaintBoardView(0, 0, -1);
  }
  if (OutlineCapture)
    CaptureOutlinePoint(x, y, shift);
  if (!modeOn)
    PickPart(x, y, shift);
}

void TBoardForm::MoveRefPoint(int32_t x, int32_t y) {
  RefPointMovePending = false;
  SelectionHold = false;
  // The carry offset as the drop adds it: X mirrored on the bottom.
  const int64_t carryX = ShowTopSide ? CarryOffsetX : -int64_t(CarryOffsetX);
  // The move is the drop point, with the carry offset, minus where the part was loaded:
  // LoadedX=500 with a click at 520 and no offset gives dx=20, so TopCompRef.X grows by 20 and the
  // outline moves back by 20.
  const int32_t dx = SaturateInt(int64_t(x) + carryX - LoadedX);
  const int32_t dy = SaturateInt(int64_t(y) + CarryOffsetY - LoadedY);
  if (LocateRefStr(CurRefStr))
    FlipToSideShown(false);
  // The answer decides whether the other side's reference point moves too; the shown side's always
  // moves.
  const bool both = MessageDlg(QStringLiteral("Change Reference Points on Both Sides?"),
                               TMsgDlgType::mtWarning, mbYesNo, mbNo) == mrYes;
  if (ShowTopSide || both) {
    OffsetOutline(-dx, -dy);
    TopCompRef.X = SaturateInt(int64_t(TopCompRef.X) + dx);
    TopCompRef.Y = SaturateInt(int64_t(TopCompRef.Y) + dy);
    TopCompRefSet = true;
  }
  if (!ShowTopSide || both) {
    BotCompRef.X = SaturateInt(int64_t(BotCompRef.X) + dx);
    BotCompRef.Y = SaturateInt(int64_t(BotCompRef.Y) + dy);
    BotCompRefSet = true;
  }
  HideCursorPartLabels();
  JobModified = true;
  ShowTreeSelection(); // nothing carried: the tree's node again
  RefreshRequested = true;
  PaintBoardView(0, 0, -1);
}

void TBoardForm::DropPart(int32_t x, int32_t y) {
  SelectionHold = false;
  const QString ref = CurRefStr;
  // The sequence is stepped past the dropped part before the drop is written.
  StepKeptSequence(ref);
  const QString decalKey = AlignmentKey(CurPCBDecal, CurPartPackage);
  QString side = UpperCaseAscii(CurSide);
  if (side.isEmpty())
    side = QStringLiteral("T");
  if (LocateRefStr(ref))
    FlipToSideShown(true);
  // Only a part with an imported position gives an alignment.
  if (EnableGroupPlacement->isChecked() && CurInX != 0 && CurInY != 0) {
    const bool bottom = side == QLatin1String("B");
    const int64_t carryX = bottom ? -int64_t(CarryOffsetX) : CarryOffsetX;
    SetDecalAlignment(decalKey, SaturateInt(int64_t(x) + carryX - CurInX),
                      SaturateInt(int64_t(y) + CarryOffsetY - CurInY), CurRotation,
                      SaturateInt(int64_t(CurRotation) - CurInRotation), side);
  }
  MovePart(decalKey, ref, x, y, CurSide);
  PartCarried = false;
  ShowTreeNodeInView(nullptr);
  // The labels show where the part now stands.
  LoadCursorPart(ref);
  if (!CurRefStr.isEmpty())
    ShowCursorPartLabels();
  SelectionHold = false;
  JobModified = true;
  PaintBoardView(0, 0, -1);
}

void TBoardForm::SecondMaskCorner(int32_t x, int32_t y) {
  TID_Rect r;
  // The two corners are sorted into a rectangle: (100,50) then (40,80) give Left 40, Right 100,
  // Bot 50, Top 80.
  r.Left = std::min(MaskHoleRect.Left, x);
  r.Right = std::max(MaskHoleRect.Left, x);
  r.Bot = std::min(MaskHoleRect.Bot, y);
  r.Top = std::max(MaskHoleRect.Bot, y);

  // A hole drawn over a part of the selected line item is copied to every
  // part of it, turned with each.
  const TLI_Rec *li = nullptr;
  int32_t inside = -1;
  // A node of level 2 is a line item; its data indexes LineItems.
  if (TTreeNode *node = TreeSelection(); node && TMainForm::NodeLevel(node) == 2) {
    const int32_t data = TMainTree::NodeData(node);
    if (data >= 0 && size_t(data) < LineItems.size())
      li = &LineItems[size_t(data)];
    // Takes the first part on the shown side whose place lies strictly inside the rectangle; a
    // part on its edge is not inside.
    for (size_t i = 0; li && i < BOMArray.size(); ++i) {
      const TBOM_Rec &p = BOMArray[i];
      if (PartOnTop(p.Side) == ShowTopSide && p.XLocation > r.Left && p.XLocation < r.Right &&
          p.YLocation > r.Bot && p.YLocation < r.Top) {
        inside = int32_t(i);
        break;
      }
    }
  }
  const bool ofItem = li && inside >= 0 &&
                      std::find(li->ItemIndex.begin(), li->ItemIndex.end(), inside) !=
                          li->ItemIndex.end();
  if (ofItem) {
    // A part's drawing is turned as seen from its own side: a bottom part's
    // hole is mirrored into that view and back, and goes to the bottom.
    const auto seenFrom = [](TID_Rect rect, bool top) {
      if (!top) {
        const int32_t left = rect.Left;
        rect.Left = SaturateInt(-int64_t(rect.Right));
        rect.Right = SaturateInt(-int64_t(left));
      }
      return rect;
    };
    const TBOM_Rec &p = BOMArray[size_t(inside)];
    // The hole is taken relative to the part found and turned back by that part's rotation, giving
    // a shape free of any turn.
    TID_Rect relative = r;
    relative.Left = SaturateInt(int64_t(r.Left) - p.XLocation);
    relative.Right = SaturateInt(int64_t(r.Right) - p.XLocation);
    relative.Bot = SaturateInt(int64_t(r.Bot) - p.YLocation);
    relative.Top = SaturateInt(int64_t(r.Top) - p.YLocation);
    TID_Rect unturned;
    RotatedRectExtent(SaturateInt(-int64_t(p.Rotation) * 1000), 0, 0,
                      seenFrom(relative, PartOnTop(p.Side)), unturned);
    // For each part of the line item, the shape is turned by that part's rotation, mirrored when
    // the part is on the bottom, moved to its place and stored with its side's holes. MaskHoleRect
    // ends as the last hole made.
    for (const int32_t index : li->ItemIndex) {
      if (index < 0 || size_t(index) >= BOMArray.size())
        continue;
      const TBOM_Rec &q = BOMArray[size_t(index)];
      const bool top = PartOnTop(q.Side);
      TID_Rect turned;
      RotatedRectExtent(SaturateInt(int64_t(q.Rotation) * 1000), 0, 0, unturned, turned);
      turned = seenFrom(turned, top);
      TID_Rect hole = turned;
      hole.Left = SaturateInt(int64_t(turned.Left) + q.XLocation);
      hole.Right = SaturateInt(int64_t(turned.Right) + q.XLocation);
      hole.Bot = SaturateInt(int64_t(turned.Bot) + q.YLocation);
      hole.Top = SaturateInt(int64_t(turned.Top) + q.YLocation);
      MaskHoleRect = hole;
      (top ? TopMaskHoles : BotMaskHoles).push_back(hole);
      JobModified = true;
    }
  } else {
    MaskHoleRect = r;
    AddMaskHole();
  }
  MaskCornerPending = false;
  RefreshRequested = true;
  JobModified = true;
  PaintBoardView(0, 0, -1);
}

void TBoardForm::CaptureOutlinePoint(int32_t x, int32_t y, Qt::KeyboardModifiers shift) {
  TPoint point{x, y};
  bool found = false;
  if (shift.testFlag(Qt::AltModifier)) {
    found = true;
    if (shift.testFlag(Qt::ShiftModifier) && !CapturedOutline.empty()) {
      const TPoint &last = CapturedOutline.back();
      // With Shift the point keeps the longer of the two moves from the last point: last (0,0) and
      // click (10,3) give (10,0). Equal moves leave the point as clicked.
      const int64_t dx = std::abs(int64_t(x) - last.X), dy = std::abs(int64_t(y) - last.Y);
      if (dx < dy)
        point.X = last.X;
      else if (dy < dx)
        point.Y = last.Y;
    }
  } else {
    // Without Alt the point snaps to the nearest Gerber shape; with none, no point is added.
    found = SnapToGerber(x, y, point);
  }
  if (!found)
    return;
  if (CapturedOutline.size() >= CaptureMaxPoints) {
    // No room for this point and the closing one in the stored outline.
    BoardBeep();
    return;
  }
  CapturedOutline.push_back(point);
  RefreshRequested = true;
}

void TBoardForm::SelectPartNode(int32_t index) {
  if (!MainForm || !MainForm->MainTree)
    return;
  // The index is used unchecked; callers pass a FindNearestPart result that is not negative.
  if (TTreeNode *node = MainForm->NodeOfHandle(BOMArray[size_t(index)].TreeHandle)) {
    MainForm->MainTree->setCurrentItem(node);
    node->setSelected(true);
  }
}

void TBoardForm::PickPart(int32_t x, int32_t y, Qt::KeyboardModifiers shift) {
  const int32_t near = FindNearestPart(x, y);
  // Ctrl picks the nearest part up for carrying; with Alt, its drop moves the reference points.
  // That pending move is set even when no part is near.
  if (shift.testFlag(Qt::ControlModifier)) {
    ShowTreeNodeInView(nullptr);
    if (shift.testFlag(Qt::AltModifier))
      RefPointMovePending = true;
    if (near < 0) {
      BoardBeep();
      return;
    }
    SelectPartNode(near);
    ShowTreeNodeInView(nullptr);
    LoadCursorPart(BOMArray[size_t(near)].RefStr);
    SelectionHold = true;
    MakePartSprite();
    return;
  }
  if (near < 0) {
    ShowTreeNodeInView(nullptr);
    PaintBoardView(0, 0, -1);
    return;
  }
  // A plain click selects the part's tree node, and MainTreeClick shows it as a click in the tree
  // would.
  SelectionHold = false;
  SelectPartNode(near);
  if (MainForm)
    MainForm->MainTreeClick();
}

void TBoardForm::RightClick(int32_t x, int32_t y, int px, int py, Qt::KeyboardModifiers shift) {
  const bool ctrl = shift.testFlag(Qt::ControlModifier);
  const bool fine = shift.testFlag(Qt::ShiftModifier);
  if (PartCarried && ctrl) {
    // Ctrl+right click turns the carried part by 90, or by 5 with Shift, wrapping: 355 plus 5
    // gives 0.
    CurRotation = (CurRotation + (fine ? 5 : 90)) % 360;
    MakePartSprite();
    RefreshRequested = true;
  } else if (!PartCarried && ctrl) {
    if (!ModeOn()) // turning a part is no mode's work
      TurnPart(x, y, fine);
  } else if (!ctrl) {
    // A right click without Ctrl centres the view on the press at the same zoom.
    PaintBoardView(px, py, ViewZoom);
    SetZoomAnchor();
  }
}

void TBoardForm::TurnPart(int32_t x, int32_t y, bool fine) {
  const int32_t near = FindNearestPart(x, y);
  if (near < 0)
    return;
  const QString ref = BOMArray[size_t(near)].RefStr;
  if (!LocateRefStr(ref))
    return;
  const int32_t step = fine ? 5 : 90;
  const int32_t rot = BomField("Rotation").AsInteger();
  const int32_t inX = BomField("InXLocation").AsInteger();
  const int32_t inY = BomField("InYLocation").AsInteger();
  const QString side = BomField("Side").AsString();
  // With "Grp Move" and an imported position, the new turn becomes the decal's alignment, and
  // MovePart then moves and turns every part that shares it.
  if (EnableGroupPlacement->isChecked() && inX != 0 && inY != 0) {
    const QString decalKey =
        AlignmentKey(BomField("PCBDecal").AsString(), BomField("Package").AsString());
    const int32_t dx = SaturateInt(int64_t(BomField("XLocation").AsInteger()) - inX);
    const int32_t dy = SaturateInt(int64_t(BomField("YLocation").AsInteger()) - inY);
    const int32_t inRot = BomField("InRotation").AsInteger();
    CurRotation = SaturateInt(int64_t(rot) + step);
    SetDecalAlignment(decalKey, dx, dy, CurRotation, SaturateInt(int64_t(rot) - inRot + step),
                      side);
    CarryOffsetX = CarryOffsetY = 0;
    MovePart(decalKey, ref, x, y, side);
  } else {
    // Without "Grp Move", or a part without imported position: turned in
    // place.
    const int32_t turned = NormalizeDegrees(SaturateInt(int64_t(rot) + step));
    TDataTable &bom = *TW_Data->BOMTable;
    bom.Edit();
    BomField("Rotation").SetValue(turned);
    bom.Post();
    const int32_t index = BomField("BOMPntr").AsInteger();
    if (index >= 0 && size_t(index) < BOMArray.size()) {
      BOMArray[size_t(index)].Rotation = turned;
      UpdatePartCache(index);
    }
    PaintBoardView(0, 0, -1);
  }
  SelectionHold = false;
  // The tree's shown node is drawn again, so its box takes the turned outline.
  ShowShownNodeAgain(); // the magenta box takes the turned part's new outline
  LoadCursorPart(ref);
  ShowCursorPartLabels();
  JobModified = true;
  PaintBoardView(0, 0, -1);
}
