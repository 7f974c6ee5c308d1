// The assembly view follows the main tree: the shown node, the cursor part
// with its labels, the carried part's sprite and the package preview.

#include "BoardView.h"

#include "AssemblyState.h"
#include "BoardViewInternal.h"
#include "Checked.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "MainScrnTree.h"
#include "PV_DMod.h"
#include "PackRec.h"
#include "TW_Data.h"
#include "UtilGeometry.h"
#include "UtilText.h"

#include <QPainter>
#include <QSet>

#include <cmath>

// Keeps the assembly view in step with the main tree's selection. ShowNodeInView is the entry
// point. For a line item (level 2) or a part (level 3), SelectNodeParts counts the node's parts
// per side, sets the node box, loads the cursor part from the bill table and may turn the board
// and zoom onto it. HighlightNodeParts then redraws the picture with the node's parts highlighted,
// the box and the cross-hair, and keeps the result. Any other node clears the selection state. The
// same globals carry the cursor part's labels, the carried part's sprite, which is drawn XOR over
// the picture, and the package preview, whose changes redraw the shown node.
TTreeNode *ShownNode = nullptr;
// Level and data are -1 whenever no node is shown.
int ShownNodeLevel = -1;
int32_t ShownNodeData = -1;
// The node box in mils: the named part, grown by same-side parts at zoom 1, widened by 50 mils and
// mirrored for the bottom side.
int32_t NodeBoxMinX = 0, NodeBoxMinY = 0, NodeBoxMaxX = 0, NodeBoxMaxY = 0;
int32_t TopNodeCount = 0, BotNodeCount = 0;
bool BothSidesNode = false, SideSwitchReselect = false;
bool CrossHairValid = false;
int32_t CrossHairX = 0, CrossHairY = 0;

// Index in BOMArray of the cursor part; for a line item it is the item's first part.
int32_t CurIndex = -1;
// Read from the bill row when the cursor part is loaded; the Loaded values keep the place and
// rotation as they were at loading.
int32_t CurX = 0, CurY = 0, CurRotation = 0, CurInX = 0, CurInY = 0, CurInRotation = 0;
int32_t LoadedX = 0, LoadedY = 0, LoadedRotation = 0;
QString CurSide, CurRefStr, CurPCBDecal, CurPartPackage, CurDesc, CurPartNum, CurPlaced;
bool CurStuffed = false, CurSMT = false;
// Designators of a line item with more than one part; empty when the labels name a single part.
QStringList LabelItemRefs;

bool PartCarried = false;
TID_ViewPort SpriteViewPort;
int32_t SpriteX = 0, SpriteY = 0;
// Offset from the centre of the rotated package extent to the package origin, used when the sprite
// is drawn.
int32_t CarryOffsetX = 0, CarryOffsetY = 0;

TShowDecalRec PreviewDecal;

namespace {

// The widest the designators of a line item make their label (pixels).
constexpr int ItemLabelWidth = 320;

// The designators of the shown node and of the preview, for the look-ups of
// every drawn part.
QSet<QString> shownRefs;
QSet<QString> previewRefs;

// The preview package as the package library gave it when it was named.
bool previewFound = false;
TBoardPackage previewPackage;

// Set while a node is shown again as the view stands: the board is not
// turned over to it, nor the view moved or zoomed onto it.
bool keepView = false;

// Shows the node with keepView set.
void ShowKeepingTheView(TTreeNode *node, int level, int32_t data) {
  // A line item with parts on the side shown is named by its first part
  // there, as after a click on the side's button.
  keepView = SideSwitchReselect = true;
  // Both flags are cleared on the exception path as well, so a throw does not leave later
  // selections tied to the current view.
  try {
    ShowNodeInView(node, level, data);
  } catch (...) {
    keepView = SideSwitchReselect = false;
    throw;
  }
  keepView = SideSwitchReselect = false;
}

} // namespace

// Returns the selection, cursor and preview globals to their empty values; it only clears and
// draws nothing.
void ResetAssemblyJobState() {
  ShownNode = nullptr;
  ShownNodeLevel = -1;
  ShownNodeData = -1;
  NodeBoxMinX = NodeBoxMinY = NodeBoxMaxX = NodeBoxMaxY = 0;
  TopNodeCount = BotNodeCount = 0;
  BothSidesNode = SideSwitchReselect = false;
  CrossHairValid = false;
  CrossHairX = CrossHairY = 0;
  CurIndex = -1;
  CurX = CurY = CurRotation = CurInX = CurInY = CurInRotation = 0;
  LoadedX = LoadedY = LoadedRotation = 0;
  for (QString *text : {&CurSide, &CurRefStr, &CurPCBDecal, &CurPartPackage, &CurDesc, &CurPartNum,
                        &CurPlaced})
    text->clear();
  CurStuffed = CurSMT = false;
  LabelItemRefs.clear();
  PreviewDecal = TShowDecalRec();
  shownRefs.clear();
  previewRefs.clear();
  previewFound = false;
  previewPackage = TBoardPackage();
}

namespace {

// Bounds-checked: a negative or past-the-end index gives null, so stale tree data never indexes
// outside the array.
TBOM_Rec *PartAt(int32_t index) {
  return index >= 0 && size_t(index) < BOMArray.size() ? &BOMArray[size_t(index)] : nullptr;
}

const TLI_Rec *LineItemAt(int32_t index) {
  return index >= 0 && size_t(index) < LineItems.size() ? &LineItems[size_t(index)] : nullptr;
}

// Side text as the selection reads it: empty counts as "T".
bool OnTop(const TBOM_Rec &p) {
  return p.Side.isEmpty() || p.Side.startsWith(QLatin1Char('T'));
}

// The marker is a line edit whose Base palette colour serves as the side's indicator.
void SetMarker(QLineEdit *marker, const QColor &color) {
  QPalette palette = marker->palette();
  palette.setColor(QPalette::Base, color);
  marker->setPalette(palette);
}

// Level 3 gives one designator and level 2 gives every valid part of the item; any other level
// leaves the set empty, and duplicates collapse.
void FillShownRefs(int level, int32_t data) {
  shownRefs.clear();
  if (level == 3) {
    if (const TBOM_Rec *p = PartAt(data))
      shownRefs.insert(p->RefStr);
  } else if (level == 2) {
    if (const TLI_Rec *li = LineItemAt(data))
      for (const int32_t index : li->ItemIndex)
        if (const TBOM_Rec *p = PartAt(index))
          shownRefs.insert(p->RefStr);
  }
}

} // namespace

const TBoardPackage *PreviewPackageFound() {
  // Null unless the last package look-up succeeded and a preview package is still named.
  return previewFound && !PreviewDecal.Name.isEmpty() ? &previewPackage : nullptr;
}

// ---- Showing a node -----------------------------------------------------------

void ShowTreeNodeInView(TTreeNode *node) {
  if (!BoardViewValid || SelectionHold)
    return;
  // A null node gets level -1, which ShowNodeInView treats as clearing the selection.
  const int level = node ? TMainForm::NodeLevel(node) : -1;
  ShowNodeInView(node, level, TMainTree::NodeData(node));
}

void ShowNodeInView(TTreeNode *node, int level, int32_t data) {
  if (!BoardViewValid || SelectionHold)
    return;
  if (!node || (level != 2 && level != 3)) {
    // Nothing of the last selection stays: its highlight, cross-hair,
    // counts and labels would name what the keys no longer act on.
    const bool wasShown = ShownNode || CrossHairValid;
    ShownNode = nullptr;
    ShownNodeLevel = -1;
    ShownNodeData = -1;
    shownRefs.clear();
    SmallPackage.clear();
    CrossHairValid = false;
    ClearSideCounts();
    if (!PartCarried)
      HideCursorPartLabels();
    // When something was shown and no part is carried, RedrawBoardParts removes the old highlight;
    // otherwise the picture is refilled from ViewBitmap.
    if (wasShown && !PartCarried) {
      RedrawBoardParts();
      return;
    }
    if (QImage *picture = BoardPicture())
      CopyPicture(ViewBitmap, *picture);
    ShowPicture();
    return;
  }
  // Selection comes first because it may turn the board and move the view; the highlight then
  // draws over that view.
  SelectNodeParts(node, level, data);
  HighlightNodeParts(node, level, data);
}

void ShowTreeSelectionAgain() {
  TTreeNode *node = TreeSelection();
  ShowKeepingTheView(node, node ? TMainForm::NodeLevel(node) : -1, TMainTree::NodeData(node));
}

void ShowShownNodeAgain() {
  if (ShownNode && !PartCarried)
    ShowKeepingTheView(ShownNode, ShownNodeLevel, ShownNodeData);
}

void ClearSideCounts() {
  if (!BoardForm)
    return;
  TBoardForm &form = *BoardForm;
  const QColor face = form.palette().color(QPalette::Window);
  SetMarker(form.TopMarker, face);
  SetMarker(form.BottomMarker, face);
  form.TopCount->clear();
  form.BotCount->clear();
}

// Any level other than 2 is treated as a part index. For a line item, the first valid part gives
// the side, the name and the box. With SideSwitchReselect, the first part on the shown side takes
// over instead. With the top side shown and parts R1 (bottom), R2 (top) and R3 (top), the item is
// named R2 and its box covers R2 and R3. Without it, the item is named R1 and the board turns to
// the bottom.
void SelectNodeParts(TTreeNode *node, int level, int32_t data) {
  Q_UNUSED(node);
  if (!BoardForm)
    return;
  TBoardForm &form = *BoardForm;
  ClearSideCounts();
  if (!BoardViewValid)
    return;

  NodeBoxMinX = NodeBoxMinY = NodeBoxMaxX = NodeBoxMaxY = 0;
  TopNodeCount = BotNodeCount = 0;
  bool sideTop = true;
  QString refStr;
  TID_Rect last;
  const auto setBox = [](const TID_Rect &r) {
    NodeBoxMinX = r.Left;
    NodeBoxMinY = r.Bot;
    NodeBoxMaxX = r.Right;
    NodeBoxMaxY = r.Top;
  };
  if (level != 2) {
    const TBOM_Rec *p = PartAt(data);
    if (!p)
      return;
    refStr = p->RefStr;
    sideTop = OnTop(*p);
    (sideTop ? TopNodeCount : BotNodeCount) = 1;
    setBox(p->PartRect);
    last = p->PartRect;
  } else {
    const TLI_Rec *li = LineItemAt(data);
    if (!li)
      return;
    int k = 0;
    for (const int32_t index : li->ItemIndex) {
      const TBOM_Rec *p = PartAt(index);
      if (!p)
        continue;
      const bool top = OnTop(*p);
      ++(top ? TopNodeCount : BotNodeCount);
      if (k == 0) {
        sideTop = top;
        refStr = p->RefStr;
        setBox(p->PartRect);
      } else {
        if (SideSwitchReselect && ((!ShowTopSide && BotNodeCount == 1 && !top) ||
                                   (ShowTopSide && TopNodeCount == 1 && top))) {
          refStr = p->RefStr;
          setBox(p->PartRect);
          sideTop = top;
        }
        // At any zoom other than 1 the box stays that of the named part alone.
        if (top == sideTop && ViewZoom == 1.0) {
          NodeBoxMinX = std::min(NodeBoxMinX, p->PartRect.Left);
          NodeBoxMinY = std::min(NodeBoxMinY, p->PartRect.Bot);
          NodeBoxMaxX = std::max(NodeBoxMaxX, p->PartRect.Right);
          NodeBoxMaxY = std::max(NodeBoxMaxY, p->PartRect.Top);
        }
      }
      last = p->PartRect;
      ++k;
    }
  }
  BothSidesNode = TopNodeCount > 0 && BotNodeCount > 0;

  // Loading hides the labels and clears LabelItemRefs, so only this node's designators are added
  // below; a designator not found leaves CurRefStr empty and adds no item list.
  LoadCursorPart(refStr);
  // A line item of one part is named as that part.
  if (level == 2 && !CurRefStr.isEmpty())
    if (const TLI_Rec *li = LineItemAt(data); li && li->ItemIndex.size() > 1)
      for (const int32_t index : li->ItemIndex)
        if (const TBOM_Rec *p = PartAt(index))
          LabelItemRefs.append(p->RefStr);
  ShowCursorPartLabels();

  if (TopNodeCount > 0) {
    SetMarker(form.TopMarker, QColor(255, 0, 0));
    form.TopCount->setText(QString::number(TopNodeCount));
  }
  if (BotNodeCount > 0) {
    SetMarker(form.BottomMarker, QColor(0, 0, 255));
    form.BotCount->setText(QString::number(BotNodeCount));
  }

  // keepView stops the turn, so showing a node again keeps the side in view.
  const bool switched = sideTop != ShowTopSide && !keepView;
  if (switched) {
    ShowTopSide = !ShowTopSide;
    BoardViewValid = false; // the radio buttons' handlers stay out
    (ShowTopSide ? form.TopBtn : form.BotBtn)->setChecked(true);
    BoardViewValid = true;
  }

  // A 50-mil margin on every side, summed in 64 bits.
  NodeBoxMinX = SaturateInt(int64_t(NodeBoxMinX) - 50);
  NodeBoxMinY = SaturateInt(int64_t(NodeBoxMinY) - 50);
  NodeBoxMaxX = SaturateInt(int64_t(NodeBoxMaxX) + 50);
  NodeBoxMaxY = SaturateInt(int64_t(NodeBoxMaxY) + 50);
  if (BoardCanvasReady())
    SetMirrorX(BoardViewPort, !ShowTopSide);
  // The bottom side is mirrored about MinX + MaxX: on a board from 0 to 5000, a box of 100..600
  // becomes 4400..4900.
  if (!ShowTopSide) {
    const int64_t sum = int64_t(BoardMaxX) + BoardMinX;
    const int32_t minX = NodeBoxMinX;
    NodeBoxMinX = SaturateInt(sum - NodeBoxMaxX);
    NodeBoxMaxX = SaturateInt(sum - minX);
  }

  const int w = form.BoardImage->width(), h = form.BoardImage->height();
  // The view moves only when zoomed in or when an auto-zoom toggle is pending, and never under
  // keepView; at zoom 1, a turned board is repainted whole.
  if (!keepView && (ViewZoom != 1.0 || AutoZoomToggled)) {
    if (AutoZoomToggled) {
      AutoZoomFactor = 1.0;
      AutoZoomToggled = false;
    }
    // A part without width or height keeps the zoom.
    if (AutoZoom)
      AutoZoomOnto(w, h, ViewExtents(), last, AutoZoomFactor, ViewScale, ViewZoom);
    if (ViewScale > 0 && std::isfinite(ViewScale)) {
      // Centres the node box in the image: with w = 800 and Scale 0.4, half the width is 1000
      // mils, so a box centred at 2500 gives ViewOffsetX = -1500.
      ViewOffsetX = w / (2 * ViewScale) - (double(NodeBoxMaxX) + NodeBoxMinX) / 2;
      ViewOffsetY = h / (2 * ViewScale) - (double(NodeBoxMaxY) + NodeBoxMinY) / 2;
    }
    PaintBoardView(0, 0, -1);
  } else if (switched) {
    PaintTurnedBoardView();
  }
  SetZoomAnchor();
  RefreshRequested = true;
}

void HighlightNodeParts(TTreeNode *node, int level, int32_t data) {
  // The shown node is recorded even when nothing can be drawn, so the look-ups and
  // RedrawSelectedNode still see it.
  ShownNode = node;
  ShownNodeLevel = node ? level : -1;
  ShownNodeData = node ? data : -1;
  FillShownRefs(ShownNodeLevel, ShownNodeData);
  if (!node || !BoardViewValid || !BoardCanvasReady())
    return;
  QImage &picture = *BoardPicture();
  TID_ViewPort &vp = BoardViewPort;
  CrossHairValid = false;
  if (!JobLoading)
    CopyPicture(BackBitmap, picture);
  RefreshRequested = true;
  for (TBOM_Rec &p : BOMArray)
    p.Status = 0;

  if (level == 3) {
    if (TBOM_Rec *p = PartAt(data)) {
      CrossHairX = p->XLocation;
      CrossHairY = p->YLocation;
      CrossHairValid = true;
      if (!JobLoading) {
        p->Status = 1;
        DrawPart(data);
      }
    }
  } else if (const TLI_Rec *li = LineItemAt(data)) {
    bool sideFound = false;
    for (const int32_t index : li->ItemIndex) {
      TBOM_Rec *p = PartAt(index);
      if (!p)
        continue;
      // The cross-hair goes to the item's first valid part, then moves to its first part whose
      // Side is exactly "T" on the top side, or not "T" on the bottom.
      if (!CrossHairValid) {
        CrossHairX = p->XLocation;
        CrossHairY = p->YLocation;
        CrossHairValid = true;
      }
      const bool top = p->Side == QLatin1String("T");
      if (!sideFound && top == ShowTopSide) {
        sideFound = true;
        CrossHairX = p->XLocation;
        CrossHairY = p->YLocation;
      }
      // Parts of the small package are skipped on screen, after the cross-hair has been placed on
      // them.
      if (p->Package == SmallPackage && !PrintMode)
        continue;
      if (!JobLoading) {
        DrawPart(index);
        p->Status = 1;
      }
    }
  }

  // Status 1 marks parts already drawn highlighted, so this pass skips them; all statuses are
  // cleared afterwards, so the next highlight starts from zero.
  if (!JobLoading) {
    DrawPartDetail = false;
    for (size_t i = 0; i < BOMArray.size(); ++i) {
      const TBOM_Rec &p = BOMArray[i];
      if (p.Status != 0)
        continue;
      Safely([&] { SetOrigin(vp, 0, 0); });
      // In print mode every remaining part is drawn; on screen, only parts whose rectangle is in
      // view and whose package is not SmallPackage.
      if (PrintMode ||
          (RectInView(p.PartRect.Left, p.PartRect.Bot, p.PartRect.Right, p.PartRect.Top) &&
           p.Package != SmallPackage))
        DrawPart(int32_t(i));
    }
    for (TBOM_Rec &p : BOMArray)
      p.Status = 0;
    DrawPartDetail = true;
  }

  if (ViewZoom == 1.0 && SelectionOnSideShown()) {
    SetColors(vp, clMagenta, clMagenta);
    SetOverrideWidth(vp, 3);
    SetRotate(vp, 0);
    // Unmirrored because the box coordinates were already mirrored for the bottom side.
    SetMirrorX(vp, false);
    Safely([&] {
      SetOrigin(vp, 0, 0);
      DrawRectOutline(vp, NodeBoxMinX, NodeBoxMinY, NodeBoxMaxX, NodeBoxMaxY);
    });
    SetOverrideWidth(vp, 0);
  }
  DrawCrossHair();
  // The marks go into the finished view before it is kept: the overlay is
  // erased by copying it back.
  DrawOriMarks();
  if (!JobLoading)
    CopyPicture(picture, ViewBitmap);
  ShowPicture();
}

void RedrawSelectedNode() {
  if (ShownNode)
    HighlightNodeParts(ShownNode, ShownNodeLevel, ShownNodeData);
}

bool IsPartInSelectedNode(const QString &refStr) {
  // Checked against ShownNode as well, so a set left from an earlier node matches nothing once no
  // node is shown.
  return ShownNode && shownRefs.contains(refStr);
}

bool IsPreviewRefDes(const QString &refStr) {
  return previewRefs.contains(refStr);
}

// ---- The preview --------------------------------------------------------------

void SetPreviewRefDes(const QString &refDes) {
  // Designators are taken with NextField until the text is used up; nudges are reset, and the node
  // is redrawn only if a package is named.
  PreviewDecal.RefDes = refDes;
  previewRefs.clear();
  QString rest = refDes;
  while (!rest.isEmpty())
    previewRefs.insert(NextField(rest));
  PreviewDecal.X = PreviewDecal.Y = PreviewDecal.Rot = 0;
  if (!PreviewDecal.Name.isEmpty())
    RedrawSelectedNode();
}

void SetPreviewPackage(const QString &name) {
  PreviewDecal.Name = name;
  PreviewDecal.X = PreviewDecal.Y = PreviewDecal.Rot = 0;
  previewFound = false;
  previewPackage = TBoardPackage();
  // The look-up runs only while the package database is connected and its table is open;
  // otherwise, or when the package is not found, previewFound stays false.
  if (!name.isEmpty() && PVData && PVData->PKDataConnection.Connected() && PVData->PackTable &&
      PVData->PackTable->Active()) {
    TPackageRec rec;
    PackFind(*PVData, name, rec);
    if (!rec.Package.isEmpty()) {
      previewFound = true;
      previewPackage = MakeBoardPackage(rec.MinX, rec.MaxX, rec.MinY, rec.MaxY, rec.Pins, rec.Pads,
                                        rec.OutLine, rec.BodyLine);
    }
  }
  if (!PreviewDecal.RefDes.isEmpty())
    RedrawSelectedNode();
}

void NudgePreviewPackage(int32_t dx, int32_t dy, int32_t dRot) {
  // Nudges add up in 64 bits, and the node is redrawn only when both a package and designators are
  // set.
  PreviewDecal.X = SaturateInt(int64_t(PreviewDecal.X) + dx);
  PreviewDecal.Y = SaturateInt(int64_t(PreviewDecal.Y) + dy);
  PreviewDecal.Rot = SaturateInt(int64_t(PreviewDecal.Rot) + dRot);
  if (!PreviewDecal.Name.isEmpty() && !PreviewDecal.RefDes.isEmpty())
    RedrawSelectedNode();
}

void ClearPreviewPackage() {
  // The designators are kept, so naming a package again brings the preview back.
  PreviewDecal.Name.clear();
  PreviewDecal.X = PreviewDecal.Y = PreviewDecal.Rot = 0;
  previewFound = false;
  previewPackage = TBoardPackage();
  if (ShownNode)
    RedrawSelectedNode();
}

// ---- The cursor part ----------------------------------------------------------

void LoadCursorPart(const QString &refStr) {
  HideCursorPartLabels(); // the labels name this part alone from here
  // Returns with the labels hidden when the table is not open or the designator is not located.
  if (!TW_Data || !TW_Data->BOMTable || !TW_Data->BOMTable->Active() || !LocateRefStr(refStr))
    return;
  TDataTable &bom = *TW_Data->BOMTable;
  auto field = [&bom](const char *name) { return bom.FieldByName(QString::fromLatin1(name)); };
  // The row's NodePntr leads back to its tree node; only a part or line-item node loads, and a
  // line item loads through its first part.
  TTreeNode *node = MainForm ? MainForm->NodeOfHandle(field("NodePntr").AsInteger()) : nullptr;
  const int level = node ? TMainForm::NodeLevel(node) : -1;
  if (level != 2 && level != 3)
    return;
  int32_t index = TMainTree::NodeData(node);
  if (level == 2) {
    const TLI_Rec *li = LineItemAt(index);
    if (!li || li->ItemIndex.empty())
      return;
    index = li->ItemIndex.front();
  }
  CurIndex = index;
  CurRotation = field("Rotation").AsInteger();
  CurX = field("XLocation").AsInteger();
  CurY = field("YLocation").AsInteger();
  CurInRotation = field("InRotation").AsInteger();
  CurInX = field("InXLocation").AsInteger();
  CurInY = field("InYLocation").AsInteger();
  CurSide = field("Side").AsString();
  CurRefStr = field("RefStr").AsString();
  CurPCBDecal = field("PCBDecal").AsString();
  CurPartPackage = field("Package").AsString();
  CurDesc = field("Desc").AsString();
  CurPartNum = field("PartNum").AsString();
  CurPlaced = field("Placed").AsString();
  CurStuffed = field("Stuffed").AsBoolean();
  CurSMT = field("SMT_Part").AsBoolean();
  // Kept as loaded, separately from the current values.
  LoadedX = CurX;
  LoadedY = CurY;
  LoadedRotation = CurRotation;
}

void ShowCursorPartLabels() {
  if (!BoardForm)
    return;
  TBoardForm &form = *BoardForm;
  form.CursorRotate->setText(QString::number(CurRotation));
  form.CursorXLocation->setText(QString::number(CurX));
  form.CursorYLocation->setText(QString::number(CurY));
  form.CursorPartNum->setText(form.ShowDescription() ? CurDesc : CurPartNum);
  // A line item is named by all its designators (the keys act on all of
  // them); a place and a rotation belong to one part only.
  const bool item = !LabelsNamePart();
  // The item's designators are joined with spaces and cut with an ellipsis at ItemLabelWidth
  // pixels; the full list goes into the tooltip.
  const QString refs = item ? LabelItemRefs.join(QLatin1Char(' ')) : CurRefStr;
  const QFontMetrics metrics(form.CursorRefDes->font());
  form.CursorRefDes->setText(metrics.elidedText(refs, Qt::ElideRight, ItemLabelWidth));
  form.CursorRefDes->setToolTip(item ? refs : QString());
  for (QLabel *label : {form.CursorRefDes, form.CursorPartNum, form.CursorDecal})
    label->setVisible(true);
  for (QLabel *label : {form.CursorRotate, form.CursorXLocation, form.CursorYLocation})
    label->setVisible(!item);
}

bool LabelsNamePart() {
  // True when a single part is named: a designator is loaded and no item list was built.
  return !CurRefStr.isEmpty() && LabelItemRefs.isEmpty();
}

TTreeNode *TreeSelection() {
  if (!MainForm || !MainForm->MainTree)
    return nullptr;
  QTreeWidgetItem *node = MainForm->MainTree->currentItem();
  // The current item counts only while it is actually selected.
  return node && node->isSelected() ? node : nullptr;
}

// Returns the tree node only when the designators it highlights equal those the labels name, in
// the same order. An item of one part matches its lone CurRefStr. A hidden label or an empty name
// gives null.
TTreeNode *FunctionKeyTarget() {
  if (!BoardForm || CurRefStr.isEmpty() || BoardForm->CursorRefDes->isHidden())
    return nullptr;
  TTreeNode *node = TreeSelection();
  const int level = node ? TMainForm::NodeLevel(node) : -1;
  const int32_t data = TMainTree::NodeData(node);
  QStringList highlighted;
  if (level == 3) {
    if (const TBOM_Rec *p = PartAt(data))
      highlighted << p->RefStr;
  } else if (level == 2) {
    if (const TLI_Rec *li = LineItemAt(data))
      for (const int32_t index : li->ItemIndex)
        if (const TBOM_Rec *p = PartAt(index))
          highlighted << p->RefStr;
  }
  // A line item of one part names the same as that part.
  const QStringList named = LabelsNamePart() ? QStringList{CurRefStr} : LabelItemRefs;
  return !highlighted.isEmpty() && highlighted == named ? node : nullptr;
}

void HideCursorPartLabels() {
  CurRefStr.clear();
  LabelItemRefs.clear();
  // Hiding also drops a carried part.
  PartCarried = false;
  if (!BoardForm)
    return;
  TBoardForm &form = *BoardForm;
  form.CursorDecal->clear();
  for (QLabel *label : {form.CursorRotate, form.CursorXLocation, form.CursorYLocation,
                        form.CursorRefDes, form.CursorPartNum, form.CursorDecal})
    label->setVisible(false);
  ShowPicture();
}

// Only while a part is carried: loads the first field of a copy of the sequence text, leaving the
// list itself unchanged.
void LoadFirstSequencePart() {
  if (!PartCarried || !BoardForm)
    return;
  QString sequence = BoardForm->SequenceList->text();
  LoadCursorPart(NextField(sequence));
}

void MakePartSprite() {
  if (!BoardForm)
    return;
  TBoardForm &form = *BoardForm;
  form.SequenceList->setVisible(!form.SequenceList->text().isEmpty());
  if (CurRefStr.isEmpty() || !BoardViewValid || !(ViewScale > 0))
    return;
  ShowCursorPartLabels();

  double w = 100, h = 100;
  int pixelW = 25, pixelH = 25;
  CarryOffsetX = CarryOffsetY = 0;
  QString letter;
  const TBoardPackage *pk = BoardPackages().Find(CurPartPackage);
  if (pk) {
    form.SequenceList->setVisible(true);
    // Start values that the four rotated extent corners replace.
    int32_t maxX = -100000, maxY = -100000, minX = 100000, minY = 100000;
    const TDecalExtent &e = pk->Extent;
    Safely([&] {
      for (const int32_t x : {e.MinX, e.MaxX})
        for (const int32_t y : {e.MinY, e.MaxY}) {
          int32_t rx = 0, ry = 0;
          RotateAbout((CurRotation % 360) * 1000, 0, 0, x, y, rx, ry);
          GrowMax(rx, ry, maxX, maxY);
          GrowMin(rx, ry, minX, minY);
        }
    });
    // If the rotated corners span -50..150 by -20..20 mils at ViewScale 0.5, then w = 200, h = 40,
    // CarryOffsetX = -50, CarryOffsetY = 0, and the bitmap is 100 × 20 pixels.
    w = double(maxX) - minX;
    h = double(maxY) - minY;
    CarryOffsetX = SaturateInt(-(int64_t(minX) + maxX) / 2);
    CarryOffsetY = SaturateInt(-(int64_t(minY) + maxY) / 2);
    pixelW = RoundToIntHeld(ViewScale * w);
    pixelH = RoundToIntHeld(ViewScale * h);
  } else {
    // Without a known package a letter stands in: "?" for stuffed SMT, "T" for through hole, and
    // "X" for unstuffed, which wins over the others.
    letter = QStringLiteral("?");
    if (!CurSMT)
      letter = QStringLiteral("T");
    if (!CurStuffed)
      letter = QStringLiteral("X");
  }
  pixelW = std::max(pixelW, 1);
  pixelH = std::max(pixelH, 1);
  // Even sizes make width / 2 exact, so the sprite is centred on the mouse point in
  // DrawPartSprite.
  if (pixelW % 2)
    ++pixelW;
  if (pixelH % 2)
    ++pixelH;
  // Never larger than the picture: a part zoomed far in is carried by its
  // middle at the same scale.
  const QImage *picture = BoardPicture();
  const int maxW = std::max(picture->width() - picture->width() % 2, 2);
  const int maxH = std::max(picture->height() - picture->height() % 2, 2);
  if (pixelW > maxW) {
    w = w * maxW / pixelW;
    pixelW = maxW;
  }
  if (pixelH > maxH) {
    h = h * maxH / pixelH;
    pixelH = maxH;
  }
  // The view port lets go of the old bitmap before SpriteBitmap is replaced.
  ReleaseViewPortBitmap(SpriteViewPort);
  SpriteBitmap = QImage(pixelW, pixelH, QImage::Format_RGB32);
  const int32_t fsX = std::max(RoundToIntHeld(w), 1);
  const int32_t fsY = std::max(RoundToIntHeld(h), 1);
  InitViewPortBitmap(SpriteViewPort, SpriteBitmap, fsX, fsY, RoundToIntHeld(-w / 2),
                     RoundToIntHeld(-h / 2));
  TID_ViewPort &vp = SpriteViewPort;
  Safely([&] { SetOrigin(vp, CarryOffsetX, CarryOffsetY); });
  FillBackground(vp, clBlack);
  SetColors(vp, clWhite, clWhite);
  if (!letter.isEmpty()) {
    Safely([&] { DrawStrokeText(vp, letter, -40, -55, 90); });
  } else {
    SetRotate(vp, (CurRotation % 360) * 1000);
    SetOverrideWidth(vp, 1);
    Safely([&] { DrawParsedCommands(vp, pk->OutlineDrawing); });
    SetOverrideWidth(vp, 0);
    Safely([&] {
      // A package with fewer than two pins draws its pads instead of its pins.
      DrawParsedCommands(vp, pk->Extent.Pins.size() < 2 ? pk->PadDrawing : pk->PinDrawing);
    });
  }
  ReleaseViewPortBitmap(SpriteViewPort);
  PartCarried = true;
  // Placed at the mouse only when the mouse is over the image; otherwise it keeps its last
  // position.
  if (MouseOverImage) {
    ShowPicture();
    SpriteX = MouseX;
    SpriteY = MouseY;
    RefreshRequested = true;
  }
}

// XOR drawing means that drawing the sprite twice at the same place removes it. It draws through
// the view's canvas when that is ready, and through a temporary painter on the picture otherwise.
void DrawPartSprite() {
  QImage *picture = BoardPicture();
  if (!picture || SpriteBitmap.isNull())
    return;
  const QRect target(SpriteX - SpriteBitmap.width() / 2, SpriteY - SpriteBitmap.height() / 2,
                     SpriteBitmap.width(), SpriteBitmap.height());
  const auto blit = [&](QPainter &p) {
    const QPainter::CompositionMode mode = p.compositionMode();
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.drawImage(target, SpriteBitmap);
    p.setCompositionMode(mode);
  };
  if (BoardCanvasReady()) {
    blit(*BoardViewPort.VPCanvas);
  } else {
    QPainter p(picture);
    blit(p);
  }
}
