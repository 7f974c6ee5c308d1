// The line-item editor of the main window: loading a tree node into it,
// writing it back, the tree's keys, drops and deletions, the hot keys and
// the Edit-menu commands that clear kinds of job data.

#include "AVL_View.h"
#include "AttachedFiles.h"
#include "GlobalData.h"
#include "LineItemEditor.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "Messages.h"
#include "Options.h"
#include "RunOnce.h"
#include "TW_Data.h"
#include "UtilText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSplitter>

#include <utility>

namespace {

void PreviewRefDes(const QString &refDesList) {
  CallHook(MainTreeHooks.ClearPreviewPackage);
  CallHook(MainTreeHooks.SetPreviewRefDes, refDesList);
}

void BoardChanged() {
  CallHook(MainTreeHooks.ComputeBoardExtents);
  CallHook(MainTreeHooks.RefreshBoardView);
}

// The save reminder comes after about 15 minutes (0.01042 of a day).
constexpr double SaveReminderDays = 0.01042;

// The designators of a line item or part node; empty above line items.
QString RefListOfNode(const TTreeNode *node) {
  const int level = TMainForm::NodeLevel(node);
  const int32_t data = TMainTree::NodeData(node);
  if (level == 2 && data >= 0 && size_t(data) < LineItems.size())
    return LineItems[size_t(data)].RefList;
  if (level == 3 && data >= 0 && size_t(data) < BOMArray.size())
    return BOMArray[size_t(data)].RefStr;
  return QString();
}

// The one place that says what F4 to F8 and Delete act on: the line item or
// part the tree highlights. Null when no node is highlighted, or the root,
// an attached file or a part type is.
TTreeNode *HighlightedPartNode(const TMainForm &form) {
  TTreeNode *node = form.HighlightedNode();
  return node && TMainForm::NodeLevel(node) >= 2 ? node : nullptr;
}

} // namespace

// ---- Creation and bindings ------------------------------------------------------

void TMainForm::CreateLineItemArea() {
  // The user shares the height between tree and editor; neither can be
  // squeezed below what it needs, and extra height goes to the tree.
  MainSplitter = new QSplitter(Qt::Vertical, this);
  MainSplitter->setObjectName(QStringLiteral("MainSplitter"));
  MainSplitter->setChildrenCollapsible(false);
  MainTree = new TMainTree(MainSplitter);
  MainTree->setMinimumSize(480, 200); // a few rows of the padded columns
  LineItemEditBox = new TLineItemEditor(MainSplitter);
  MainSplitter->addWidget(MainTree);
  MainSplitter->addWidget(LineItemEditBox);
  MainSplitter->setStretchFactor(0, 1);
  MainSplitter->setStretchFactor(1, 0);
  LineItemEditBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  if (!centralWidget())
    setCentralWidget(MainSplitter);

  SelectedAttachment = -1;
  SideChanged = false;
  PartKindChanged = false;
  PCBDesignMode = LineItemEditBox->PCBColorSelect->isChecked();
  edits_ = std::make_unique<TEditorEdits>();

  TLineItemEditor *ed = LineItemEditBox;
  connect(MainTree, &QTreeWidget::itemClicked, this,
          [this] { ShowingErrors([this] { MainTreeClick(); }); });
  connect(MainTree, &QTreeWidget::currentItemChanged, this,
          [this] { ShowingErrors([this] { MainTreeChange(); }); });
  // The editor shows the highlighted node or nothing: a click beside the
  // nodes, or Ctrl+click on the highlighted one, takes the highlight away;
  // Space or a search highlighting a node loads it.
  connect(MainTree, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (MainTree->topLevelItemCount() > 0)
      ShowingErrors([this] { FollowHighlight(); });
  });
  // A branch closed over the highlighted row takes the highlight: no key
  // acts on a row the tree no longer shows.
  connect(MainTree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *branch) {
    ShowingErrors([this, branch] { BranchCollapsed(branch); });
  });
  MainTree->OnKeyDown = [this](int &key) { MainTreeKeyDown(key); };
  MainTree->OnKeyDone = [this] { MainTreeKeyDone(); };
  MainTree->OnDrop = [this](QTreeWidgetItem *target) {
    ShowingErrors([this, target] { MainTreeDragDrop(target); });
  };
  connect(ed->UpDateButton, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { UpDateButtonClick(); }); });
  connect(ed->RefreshBtn, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { RefreshBtnClick(); }); });
  connect(ed->Stuffed, &QCheckBox::toggled, this, [this] { StuffedClick(); });
  for (QRadioButton *side : {ed->Toppart, ed->BotPart})
    connect(side, &QRadioButton::toggled, this, [this](bool on) {
      if (on)
        ToppartClick();
    });
  for (QRadioButton *placement : {ed->MachPart, ed->HandPart})
    connect(placement, &QRadioButton::toggled, this, [this](bool on) {
      if (on)
        PlacementChanged = true;
    });
  connect(ed->SMTPart, &QRadioButton::toggled, this, [this](bool on) {
    if (on)
      SMTPartClick();
  });
  connect(ed->THTPart, &QRadioButton::toggled, this, [this](bool on) {
    if (on)
      THTPartClick();
  });
  for (QRadioButton *mode : {ed->PCBColorSelect, ed->PnPColorSelect})
    connect(mode, &QRadioButton::toggled, this, [this](bool on) {
      if (on)
        ShowingErrors([this] { PCBColorSelectClick(); });
    });

  // Clearing the job empties the counters, and the package picker's search
  // text that the tree made of the last job's parts.
  hooks_.Bind(FoundationHooks.ResetMainCounters,
      [box = QPointer<TLineItemEditor>(ed)](const QString &totalCounterText) {
        CallHook(MainTreeHooks.SetPickDesc, QString());
        if (!box)
          return;
        box->GreenCnt->setText(QStringLiteral("0"));
        box->RedCnt->setText(QStringLiteral("0"));
        box->CompleteBar->setValue(0);
        box->TotalCnt->setText(totalCounterText);
      });

  // The part lookup sits below the main window: it is opened, and writes its
  // pick into the editor, through these. Nothing enters the job before UpDate.
  hooks_.Bind(MainTreeHooks.ShowPartLookup, [](const QString &description) {
    if (SearchForm)
      SearchForm->ShowLookup(description);
  });
  hooks_.Bind(PartLookupHooks.SetLineItemEdits,
              [this, box = QPointer<TLineItemEditor>(ed)](const TPartPick &pick) {
                if (!box)
                  return;
                // An editor that shows nothing takes no pick: it would only
                // wait, unseen, for the next row loaded over it.
                if (!EditorShowsAnItem()) {
                  ShowMessage(QStringLiteral("Pick a line item or a part first."));
                  return;
                }
                box->Kelt_PNum->setText(pick.PartNum);
                box->Description->setText(pick.Description);
                box->PCBDecal->setText(pick.PCBDecal);
                box->Package->setText(pick.Package);
              });

  new TUserInputWatch(this);
  auto *preview = new TMainKeyPreview(this);
  preview->Watch(MainTree);
  preview->Watch(ed);
  ApplyAdvDesignMode();
}

void TMainForm::ApplyAdvDesignMode() {
  TLineItemEditor *ed = LineItemEditBox;
  for (QWidget *w : std::initializer_list<QWidget *>{ed->InBOM, ed->InSCH, ed->InPCB,
                                                     ed->PCBColorSelect, ed->PnPColorSelect})
    w->setEnabled(AdvDesignMode);
  if (!AdvDesignMode)
    for (QCheckBox *box : {ed->InBOM, ed->InSCH, ed->InPCB})
      box->setChecked(true);
}

void TMainForm::AddLineItemEditMenuItems(QMenu *editMenu) {
  const auto add = [this, editMenu](const QString &text, void (TMainForm::*handler)()) {
    QAction *action = editMenu->addAction(text);
    connect(action, &QAction::triggered, this,
            [this, handler] { ShowingErrors([this, handler] { (this->*handler)(); }); });
  };
  add(QStringLiteral("Delete Part"), &TMainForm::DeletePart1Click);
  add(QStringLiteral("Delete ALL Parts"), &TMainForm::DeleteALLParts1Click);
  add(QStringLiteral("Delete ALL Gerbers"), &TMainForm::DeleteALLGerbers1Click);
  add(QStringLiteral("Delete Orientation Marks"), &TMainForm::DeleteOrientationMarks1Click);
  add(QStringLiteral("Delete All Holes"), &TMainForm::DeleteAllHolesClick);
  add(QStringLiteral("Reset Part Type List"), &TMainForm::RestPartTypeListClick);
  add(QStringLiteral("Check Line Items"), &TMainForm::CheckLineItems1Click);
}

// ---- Editor state ----------------------------------------------------------------

void TMainForm::ClearLineItemPanel() {
  editorNode_ = nullptr;
  TLineItemEditor *ed = LineItemEditBox;
  ed->Memo1->clear();
  for (QLineEdit *edit :
       {ed->SCHValue, ed->BOMValue, ed->Description, ed->Kelt_PNum, ed->Package, ed->PCBDecal})
    edit->clear();
  ed->Stuffed->setChecked(false);
  if (AdvDesignMode)
    for (QCheckBox *box : {ed->InBOM, ed->InPCB, ed->InSCH})
      box->setChecked(false);
  // The defaults of a new part, never what the part loaded before held.
  TLineItemEditor::SetRadio(ed->MachPart, true);
  TLineItemEditor::SetRadio(ed->Toppart, true);
  TLineItemEditor::SetRadio(ed->BotPart, false);
  TLineItemEditor::SetRadio(ed->SMTPart, true);
  for (QRadioButton *b :
       {ed->Toppart, ed->BotPart, ed->MachPart, ed->HandPart, ed->SMTPart, ed->THTPart})
    b->setEnabled(true);
  ed->EnablePartFields(true, AdvDesignMode);
}

void TMainForm::ClearEditor() {
  ClearLineItemPanel();
  SelectedAttachment = -1;
  // Nothing is loaded that a click could have changed.
  SideChanged = false;
  PartKindChanged = false;
  PlacementChanged = false;
  ShowKeptValues();
}

void TMainForm::FollowHighlight() {
  TTreeNode *node = HighlightedNode();
  if (!node) {
    // What the user typed with nothing highlighted stays.
    if (editorNode_)
      ClearEditor();
    return;
  }
  // A click and an arrow-key step load the node they end on themselves.
  if (node == editorNode_ || inTreeClick_ || SkipNextTreeClick ||
      (TreeKeyNav && MainTree->HandlingKey()))
    return;
  PartKindChanged = false;
  ItemStepMode = NodeLevel(node) == 2;
  LoadTreeNode(node);
}

void TMainForm::BranchCollapsed(TTreeNode *branch) {
  const QList<QTreeWidgetItem *> selected = MainTree->selectedItems();
  if (selected.size() != 1)
    return;
  bool inside = false;
  for (QTreeWidgetItem *up = selected.first()->parent(); up && !inside; up = up->parent())
    inside = up == branch;
  if (!inside)
    return;
  // Changes typed for the row now hidden are not dropped unasked: kept,
  // they stay as values without a part and nothing is highlighted.
  if (edits_ && editorNode_ && NodeLevel(editorNode_) >= 2 &&
      LineItemEditBox->Fields() != edits_->Loaded) {
    TEditorEdits &e = *edits_;
    e.PendingLoaded = e.Loaded;
    e.Shown = LineItemEditBox->Fields();
    e.SideChanged = SideChanged;
    e.PartKindChanged = PartKindChanged;
    e.PlacementChanged = PlacementChanged;
    if (KeepEditorEdits(QStringLiteral("is hidden in the closed branch"))) {
      {
        const QSignalBlocker block(MainTree);
        MainTree->setCurrentItem(branch);
        MainTree->clearSelection();
      }
      MainTree->viewport()->update();
      return;
    }
  }
  // The closed branch is highlighted instead, and the editor shows it.
  {
    const QSignalBlocker block(MainTree);
    MainTree->setCurrentItem(branch);
    branch->setSelected(true);
  }
  MainTree->viewport()->update();
  PartKindChanged = false;
  ItemStepMode = NodeLevel(branch) == 2;
  LoadTreeNode(branch);
}

void TMainForm::StuffedClick() {
  TLineItemEditor *ed = LineItemEditBox;
  const bool on = ed->Stuffed->isChecked();
  for (QRadioButton *b :
       {ed->Toppart, ed->BotPart, ed->MachPart, ed->HandPart, ed->SMTPart, ed->THTPart})
    b->setEnabled(on);
}

void TMainForm::ToppartClick() {
  SideChanged = true;
}
void TMainForm::SMTPartClick() {
  PartKindChanged = true;
}
void TMainForm::THTPartClick() {
  PartKindChanged = true;
}

void TMainForm::PCBColorSelectClick() {
  PCBDesignMode = LineItemEditBox->PCBColorSelect->isChecked();
  RefreshTree();
}

void TMainForm::RefreshBtnClick() {
  RefreshTree();
}

void TMainForm::LoadEditorFromRow() {
  TLineItemEditor *ed = LineItemEditBox;
  TDataTable *t = TW_Data->BOMTable;
  const auto text = [t](const char *name) {
    return t->FieldByName(QString::fromLatin1(name)).AsString();
  };
  const auto flag = [t](const char *name) {
    return t->FieldByName(QString::fromLatin1(name)).AsBoolean();
  };
  ed->SCHValue->setText(text("SCH_Value"));
  ed->BOMValue->setText(text("BOM_Value"));
  ed->Description->setText(text("Desc"));
  ed->Kelt_PNum->setText(text("PartNum"));
  ed->Package->setText(text("Package"));
  ed->PCBDecal->setText(text("PCBDecal"));
  ed->Stuffed->setChecked(flag("Stuffed"));
  if (AdvDesignMode) {
    ed->InPCB->setChecked(flag("InPCB"));
    ed->InSCH->setChecked(flag("InSCH"));
    ed->InBOM->setChecked(flag("InBOM"));
  }
  TLineItemEditor::SetRadio(flag("SMT_Part") ? ed->SMTPart : ed->THTPart, true);
  PartKindChanged = false;
  QString placed = text("Placed");
  if (placed.isEmpty())
    placed = QStringLiteral("U");
  TLineItemEditor::SetRadio(placed.contains(QLatin1Char('H')) ? ed->HandPart : ed->MachPart, true);
  const QString side = text("Side");
  TLineItemEditor::SetRadio(ed->Toppart, side == QLatin1String("T"));
  TLineItemEditor::SetRadio(ed->BotPart, side == QLatin1String("B"));
  SideChanged = false;
  PlacementChanged = false;
}

// ---- Tree click, change and keys ------------------------------------------------

void TMainForm::MainTreeClick() {
  PartKindChanged = false;
  if (SkipNextTreeClick) {
    SkipNextTreeClick = false;
    return;
  }
  QTreeWidgetItem *node = MainTree->currentItem();
  if (!node)
    return;
  // Ctrl+click on the highlighted node takes the highlight away: nothing is
  // loaded, opened or closed.
  if (!node->isSelected())
    return;
  // The steps below move the current node themselves; it is loaded once, at
  // the end.
  const QScopedValueRollback inClick(inTreeClick_, true);

  if (!TreeKeyNav) {
    ItemStepMode = NodeLevel(node) == 2;
    if (NodeLevel(node) == 0 && TMainTree::NodeData(node) == -1) {
      MainTree->collapseAll();
      node->setExpanded(true);
    } else {
      node->setExpanded(!node->isExpanded());
    }
  } else if (MainTreeHooks.BoardViewVisible && MainTreeHooks.BoardViewVisible()) {
    TreeKeyNav = false;
    const bool down = LastTreeKey == Qt::Key_Down;
    const bool up = LastTreeKey == Qt::Key_Up;
    const auto select = [this, &node](QTreeWidgetItem *to) {
      node = to;
      MainTree->setCurrentItem(to);
    };
    const auto collapseExpanded = [this](bool withChildren) {
      if (!ExpandedItemNode)
        return;
      ExpandedItemNode->setExpanded(false);
      if (withChildren)
        for (int i = 0; i < ExpandedItemNode->childCount(); ++i)
          ExpandedItemNode->child(i)->setExpanded(false);
    };
    if (down)
      ItemStepMode = false;
    if (down && NodeLevel(node) <= 1) {
      collapseExpanded(true);
      ExpandedItemNode = nullptr;
      QTreeWidgetItem *to = node;
      while (NodeLevel(to) <= 1 && to->childCount() > 0)
        to = to->child(0);
      select(to);
    }
    const int level = NodeLevel(node);
    if (level == 2)
      QApplication::beep();
    if (level == 2 || level == 1)
      collapseExpanded(false);
    if (down && NodeLevel(node) == 2 && node->childCount() > 0) {
      node->setExpanded(true);
      ExpandedItemNode = node;
      select(node->child(0));
    }
    if (up && NodeLevel(node) == 2 && node->childCount() > 0) {
      node->setExpanded(true);
      ExpandedItemNode = node;
    }
    if (up && NodeLevel(node) == 3) {
      if (ItemStepMode) {
        QTreeWidgetItem *item = node->parent();
        item->setExpanded(true);
        ExpandedItemNode = item;
        select(item);
      } else {
        select(node);
      }
    }
    if (up && NodeLevel(node) == 1) {
      QTreeWidgetItem *found = nullptr;
      if (PrevSelectedLevel == 2) {
        QTreeWidgetItem *root = node->parent();
        const int at = root ? root->indexOfChild(node) : -1;
        QTreeWidgetItem *before = at > 0 ? root->child(at - 1) : nullptr;
        if (before && before->childCount() > 0)
          found = before->child(before->childCount() - 1);
      } else if (PrevSelectedLevel == 1 && node->childCount() > 0) {
        found = node->child(node->childCount() - 1);
      }
      if (found) {
        found->setExpanded(true);
        ExpandedItemNode = found;
        select(found);
        if (NodeLevel(found) == 2)
          QApplication::beep();
        if (!ItemStepMode)
          ItemStepMode = true;
      }
    }
  }

  LoadTreeNode(node);
}

void TMainForm::LoadTreeNode(TTreeNode *node) {
  const int level = NodeLevel(node);
  PrevSelectedLevel = level;
  TreeKeyNav = false;
  LastClickedNode = node;
  SelectedNode = node;
  if (!LoadEditorOf(node))
    return;

  TLineItemEditor *ed = LineItemEditBox;
  if ((level == 2 || level == 3) && !ed->Kelt_PNum->text().isEmpty())
    NotifySibling(ed->Kelt_PNum->text());
  CallHook(MainTreeHooks.SetPickDesc,
           PickDescFor(ed->Package->text(), ed->PCBDecal->text(), ed->Description->text(), false));
  CallHook(MainTreeHooks.ShowTreeNodeInView, level == 2 || level == 3 ? node : nullptr);
  PreviewRefDes(ed->Memo1->toPlainText());
}

bool TMainForm::LoadEditorOf(TTreeNode *node) {
  const int level = NodeLevel(node);
  TLineItemEditor *ed = LineItemEditBox;
  const int32_t data = TMainTree::NodeData(node);
  // The click that put the kept values over this node loads it once more
  // as it ends: they stay.
  if (std::exchange(keptPutOver_, nullptr) == node && node == editorNode_)
    return true;
  // An attached file's description is no place for a part's values.
  if (level == 0 && data >= 0)
    DropKeptValues();
  ClearEditor();
  if (level == 2 || level == 3) {
    const QString refList = RefListOfNode(node);
    if (refList.isEmpty()) {
      ShowMessage(QStringLiteral("Error in BOM: No RefStr in Main Tree"));
      return false;
    }
    ed->Memo1->setPlainText(refList);
    SelectedRefDes = FirstRefDes(refList);
    SelectedLevel = level;
    if (LocateRefStr(SelectedRefDes))
      LoadEditorFromRow();
  } else {
    SelectedRefDes.clear();
    SelectedLevel = -1;
    if (level == 0 && data >= 0) {
      SelectedAttachment = data;
      ed->EnablePartFields(false, AdvDesignMode); // only the description applies
      if (data < AttachedList.size()) {
        QString entry = AttachedList.at(data);
        NextField(entry);
        ed->Description->setText(NextField(entry));
      }
    }
  }
  editorNode_ = node;
  NoteEditorLoaded(node);
  return true;
}

void TMainForm::NoteEditorLoaded(TTreeNode *node) {
  TEditorEdits &e = *edits_;
  e.Loaded = LineItemEditBox->Fields();
  if (e.Kept && NodeLevel(node) >= 2) {
    // The values kept without a part go over the line item or part the
    // user highlighted; its designators stay its own.
    e.Kept = false;
    keptPutOver_ = node;
    ShowKeptValues();
    TLineItemEditor::TFields changes = e.Shown;
    changes.Texts[0] = e.PendingLoaded.Texts[0];
    LineItemEditBox->ApplyChanges(e.PendingLoaded, changes);
    SideChanged = e.SideChanged;
    PartKindChanged = e.PartKindChanged;
    PlacementChanged = e.PlacementChanged;
    return;
  }
  if (!e.Pending)
    return;
  e.Pending = false;
  // Another row loaded: the user moved on, as with a click.
  if (NodeLevel(node) != e.Level || NodeRefDes(node) != e.RefDes)
    return;
  // The row as it now stands, with the user's changes over it.
  LineItemEditBox->ApplyChanges(e.PendingLoaded, e.Shown);
  SideChanged = e.SideChanged;
  PartKindChanged = e.PartKindChanged;
  PlacementChanged = e.PlacementChanged;
}

bool TMainForm::EditorShowsAnItem() const {
  // A part type, the root or an attached file holds no part's fields.
  if (const TTreeNode *node = HighlightedNode())
    return NodeLevel(node) >= 2 && node == editorNode_;
  return LineItemEditBox && !LineItemEditBox->Memo1->toPlainText().trimmed().isEmpty();
}

void TMainForm::ForgetEditorEdits() {
  DropKeptValues();
  if (edits_ && LineItemEditBox) {
    edits_->Loaded = LineItemEditBox->Fields();
    edits_->Pending = false;
  }
}

bool TMainForm::KeepEditorEdits(const QString &where) {
  TEditorEdits &e = *edits_;
  e.Pending = false;
  const QString refs = CtrlToSpaceTrim(e.Shown.Texts[0]);
  if (MessageDlg(QStringLiteral("The line item in the editor (") + refs + QStringLiteral(") ") +
                     where + QStringLiteral(". Drop the changes typed into the editor?"),
                 TMsgDlgType::mtConfirmation, mbYesNo, mbNo) == mrYes)
    return false;
  e.Kept = true;
  editorNode_ = nullptr;
  ClearEditor(); // shows them
  return true;
}

void TMainForm::ShowKeptValues() {
  TLineItemEditor *ed = LineItemEditBox;
  if (!ed || !edits_ || !edits_->Kept) {
    if (ed)
      ed->setTitle(QStringLiteral("Line Item Editor"));
    return;
  }
  const TEditorEdits &e = *edits_;
  // Only what the user changed, and no designators: nothing shown names a
  // part that UpDate could write or make.
  TLineItemEditor::TFields changes = e.Shown;
  changes.Texts[0] = e.PendingLoaded.Texts[0];
  ed->ApplyChanges(e.PendingLoaded, changes);
  ed->Memo1->clear();
  ed->setTitle(QStringLiteral("Line Item Editor: values without a part (typed for ") +
               CtrlToSpaceTrim(e.Shown.Texts[0]) + QLatin1Char(')'));
}

void TMainForm::DropKeptValues() {
  if (!edits_ || !edits_->Kept)
    return;
  edits_->Kept = false;
  // A line item or part shown keeps its own values; otherwise the editor
  // empties with them.
  TTreeNode *node = editorNode_;
  if (!node || NodeLevel(node) < 2) {
    ClearEditor();
    editorNode_ = node;
  }
  ShowKeptValues();
}

void TMainForm::AskDropEditorEdits() {
  KeepEditorEdits(QStringLiteral("is no longer in the tree"));
}

void TMainForm::MainTreeChange() {
  // The focus arriving picks nothing: the editor keeps what it shows.
  if (MainTree->TakingFocus())
    return;
  PartKindChanged = false;
  if (TreeKeyNav) {
    // The step may move on again: it waits until the tree has finished
    // with the key, which would otherwise highlight the node it moved to.
    if (MainTree->HandlingKey())
      keyMovedNode_ = true;
    else
      MainTreeClick();
    return;
  }
  // Whatever else moved the current node (a press, a right-click, Home, End,
  // a typed letter, another window) loads it, so that the commands act on
  // the node shown; only a click opens or closes it.
  if (inTreeClick_ || SkipNextTreeClick)
    return;
  if (QTreeWidgetItem *node = MainTree->currentItem()) {
    PartKindChanged = false;
    ItemStepMode = NodeLevel(node) == 2;
    LoadTreeNode(node);
  }
}

void TMainForm::MainTreeKeyDown(int &Key) {
  if (Key == Qt::Key_Left || Key == Qt::Key_Up || Key == Qt::Key_Right || Key == Qt::Key_Down)
    TreeKeyNav = true;
  LastTreeKey = Key;
  if (Key == Qt::Key_Delete) {
    ShowingErrors([this] { DeletePart1Click(); });
    Key = 0;
  }
}

void TMainForm::MainTreeKeyDone() {
  const bool moved = std::exchange(keyMovedNode_, false);
  if (moved && TreeKeyNav)
    ShowingErrors([this] { MainTreeClick(); });
  // A key that moved nothing leaves no step behind for the next click.
  TreeKeyNav = false;
  ShowingErrors([this] { FollowHighlight(); });
}

void TMainForm::MainTreeDragDrop(TTreeNode *target) {
  QTreeWidgetItem *dragged = MainTree->currentItem();
  if (!dragged || !dragged->isSelected())
    return;
  if (!target || target->text(0).isEmpty()) {
    QApplication::beep();
    ShowMessage(QStringLiteral("Can not Drop on Null Item."));
    return;
  }
  if (NodeLevel(dragged) != 2) {
    QApplication::beep();
    ShowMessage(QStringLiteral("Drag and Drop of Complete Line Items Only"));
    return;
  }
  if (NodeLevel(target) != 1) {
    QApplication::beep();
    ShowMessage(QStringLiteral("Must Drop Item on Part Type Branch."));
    return;
  }
  SkipNextTreeClick = true;
  const int32_t li = TMainTree::NodeData(dragged);
  QString moved;
  if (li >= 0 && size_t(li) < LineItems.size()) {
    moved = FirstRefDes(LineItems[size_t(li)].RefList);
    MoveToPartType(LineItems[size_t(li)].RefList, target->text(0));
  }
  JobModified = true;
  RefreshTree();
  // The moved line item stays selected under its new type and is loaded,
  // so that the next command acts on what was dragged.
  SkipNextTreeClick = false;
  QTreeWidgetItem *shown = NodeOfRefDes(moved, 2);
  if (shown) {
    for (QTreeWidgetItem *up = shown->parent(); up; up = up->parent())
      up->setExpanded(true);
    {
      const QSignalBlocker block(MainTree);
      MainTree->setCurrentItem(shown);
    }
    shown->setSelected(true);
    MainTree->scrollToItem(shown);
  }
  if (shown && shown->isSelected()) {
    const bool expanded = shown->isExpanded();
    MainTreeClick();
    shown->setExpanded(expanded);
  } else {
    ClearEditor();
  }
}

// ---- Write-back ------------------------------------------------------------------

void TMainForm::UpDateButtonClick() {
  const QScopedValueRollback command(neighbourCommand_, true);
  TLineItemEditor *ed = LineItemEditBox;
  // Values whose row is gone never bring it back, nor make another part.
  if (edits_ && edits_->Kept) {
    ShowMessage(QStringLiteral("The editor holds values without a part (typed for ") +
                CtrlToSpaceTrim(edits_->Shown.Texts[0]) +
                QStringLiteral("): UpDate makes no part of them. Highlight a line item or a "
                               "part to put them there, then press UpDate; Esc drops them. "
                               "To add parts, press Esc and type their designators."));
    return;
  }
  // The editor writes what it shows: the highlighted node it was loaded
  // from, or new designators typed with no line item or part highlighted.
  if (HighlightedNode() != editorNode_) {
    ShowMessage(QStringLiteral("The editor does not show the highlighted line item: click it "
                               "to load it again."));
    return;
  }
  if (SelectedAttachment < 0 && CtrlToSpaceTrim(ed->Memo1->toPlainText()).isEmpty()) {
    ShowMessage(QStringLiteral("Nothing to write: pick a line item or a part, or type the "
                               "designators of new parts under \"Ref. Designator\"."));
    return;
  }
  // A designator typed of a part the editor did not load would give that
  // part the editor's values, defaults where a field is empty: asked first.
  if (SelectedAttachment < 0) {
    const QStringList others = StoredPartsNotLoaded(
        ed->Memo1->toPlainText(), editorNode_ ? RefListOfNode(editorNode_) : QString());
    if (!others.isEmpty() &&
        MessageDlg(QStringLiteral("UpDate would write over parts the editor did not load: ") +
                       others.join(QStringLiteral(", ")) +
                       QStringLiteral("\nWrite the editor's values over them?"),
                   TMsgDlgType::mtConfirmation, mbYesNo, mbNo) != mrYes)
      return;
  }
  RememberNeighbourNode();
  CallHook(MainTreeHooks.ClearPreviewPackage);
  CallHook(MainTreeHooks.ClearRefDesSrch);

  if (SelectedAttachment >= 0) {
    if (SelectedAttachment < AttachedList.size()) {
      QString entry = AttachedList.at(SelectedAttachment);
      const QString name = NextField(entry);
      const QString changed = MakeAttachmentEntry(name, ed->Description->text());
      // A new description is a change of the job: New, Open and Exit ask.
      if (changed != AttachedList.at(SelectedAttachment)) {
        AttachedList[SelectedAttachment] = changed;
        JobModified = true;
      }
    }
    RefreshTree();
    return;
  }

  TLineItemEdit e;
  e.RefList = ed->Memo1->toPlainText();
  e.PartNum = ed->Kelt_PNum->text();
  e.BOMValue = ed->BOMValue->text();
  e.SCHValue = ed->SCHValue->text();
  e.Package = ed->Package->text();
  e.PCBDecal = ed->PCBDecal->text();
  e.Description = ed->Description->text();
  e.Stuffed = ed->Stuffed->isChecked();
  e.InBOM = ed->InBOM->isChecked();
  e.InSCH = ed->InSCH->isChecked();
  e.InPCB = ed->InPCB->isChecked();
  e.Top = ed->Toppart->isChecked();
  e.Bot = ed->BotPart->isChecked();
  e.Mach = ed->MachPart->isChecked();
  e.Hand = ed->HandPart->isChecked();
  e.SMT = ed->SMTPart->isChecked();
  e.THT = ed->THTPart->isChecked();
  e.SideChanged = SideChanged;
  e.PartKindChanged = PartKindChanged;
  e.PlacementChanged = PlacementChanged;
  const bool written = WriteBackLineItem(e);
  ed->Memo1->setPlainText(e.RefList);
  ed->Kelt_PNum->setText(e.PartNum);
  ed->BOMValue->setText(e.BOMValue);
  ed->SCHValue->setText(e.SCHValue);
  ed->Package->setText(e.Package);
  ed->PCBDecal->setText(e.PCBDecal);
  ed->Description->setText(e.Description);
  SideChanged = e.SideChanged;
  PartKindChanged = e.PartKindChanged;
  if (written) {
    ForgetEditorEdits(); // the editor's values are the parts' now
    AfterPartsWritten();
  }
}

void TMainForm::WriteHotKeyFlags(const QString &refList, TPartFlags flags) {
  const QScopedValueRollback command(neighbourCommand_, true);
  RememberNeighbourNode();
  CallHook(MainTreeHooks.ClearPreviewPackage);
  CallHook(MainTreeHooks.ClearRefDesSrch);
  if (SetPartFlags(refList, flags)) {
    // The keys write the stored parts' flags: the editor shows the parts
    // as they now are.
    ForgetEditorEdits();
    AfterPartsWritten();
  }
}

void TMainForm::AfterPartsWritten() {
  LoadLocalDecals();
  RefreshTree();
  if (QTreeWidgetItem *node = HighlightedNode()) {
    const bool expanded = node->isExpanded();
    MainTreeClick();
    node->setExpanded(expanded);
  }
  RefreshOpenWindows();
  PartKindChanged = false;
  CallHook(MainTreeHooks.RefreshBoardView);

  const QDateTime now = QDateTime::currentDateTime();
  if (!LastSaveTime.isValid() ||
      LastSaveTime.msecsTo(now) > qint64(SaveReminderDays * 86400000.0)) {
    if (MessageDlg(QStringLiteral("Do you wish to save the .QZV?"), TMsgDlgType::mtWarning,
                   mbYesNo, mbNo) == mrYes)
      CallHook(MainTreeHooks.FileSave);
  }
  LastSaveTime = now;
}

// ---- Deletions and the Edit menu -------------------------------------------------

void TMainForm::DeletePart1Click() {
  const QScopedValueRollback command(neighbourCommand_, true);
  RememberNeighbourNode();
  QTreeWidgetItem *node = HighlightedPartNode(*this);
  if (!node) {
    ShowMessage(QStringLiteral("Pick a line item or a part to delete."));
    return;
  }
  QTreeWidgetItem *neighbour = SiblingNeighbour(node);
  if (!neighbour)
    neighbour = node->parent();
  const QString keepRefDes = NodeRefDes(neighbour);
  const bool neighbourIsItem = NodeLevel(neighbour) == 2;

  // The highlighted node's parts, not what may have been typed into the editor.
  const QString list = RefListOfNode(node);
  if (list.isEmpty())
    return;
  if (MessageDlg(QStringLiteral("Are you sure you want to delete:\r\n") + list,
                 TMsgDlgType::mtConfirmation, mbYesNo, mbNo) != mrYes)
    return;
  JobModified = true;
  DeleteRefDesRows(list);
  ForgetEditorEdits(); // asked and answered: the parts and their edits go
  RefreshTree(); // the parts are gone: the editor empties with their row
  CallHook(MainTreeHooks.RefreshBoardView);

  // With no neighbour left to show, nothing is selected.
  TTreeNode *select = NodeOfRefDes(keepRefDes, neighbourIsItem ? 2 : 3);
  TreeKeyNav = false;
  if (select) {
    MainTree->setCurrentItem(select);
    MainTreeClick();
  } else {
    MainTree->setCurrentItem(nullptr);
    MainTree->clearSelection();
  }
}

void TMainForm::DeleteALLParts1Click() {
  if (MessageDlg(QStringLiteral("Delete ALL Parts - Are You Sure?"), TMsgDlgType::mtWarning,
                 mbYesNo, mbNo) != mrYes)
    return;
  JobModified = true;
  TW_Data->BOMTable->EmptyTable(); // job-state: edit
  ForgetEditorEdits();
  RefreshTree();
  BoardChanged();
}

void TMainForm::DeleteOrientationMarks1Click() {
  if (MessageDlg(QStringLiteral("Delete All Orientation Marks?"), TMsgDlgType::mtConfirmation,
                 mbYesNo, mbNo) != mrYes)
    return;
  JobModified = true;
  OriMarks.clear();
  BoardChanged();
}

void TMainForm::DeleteALLGerbers1Click() {
  if (MessageDlg(QStringLiteral("Delete All Gerbers?"), TMsgDlgType::mtConfirmation, mbYesNo,
                 mbNo) != mrYes)
    return;
  JobModified = true;
  InitLayerFiles();
  BoardChanged();
}

void TMainForm::DeleteAllHolesClick() {
  JobModified = true;
  TopMaskHoles.clear();
  BotMaskHoles.clear();
  BoardChanged();
}

void TMainForm::RestPartTypeListClick() {
  ::ReloadRefDesMap();
  ResetPartTypes(*TW_Data->BOMTable);
  // The job's part types changed: unsaved, the reset would be lost.
  JobModified = true;
  RefreshTree();
}

void TMainForm::CheckLineItems1Click() {
  shownErrorCount_ = -1; // asked for: told whatever the count
  if (CheckLineItemErrors() == 0)
    ShowMessage(QStringLiteral("No Errors Detected"));
}

// ---- Hot keys ----------------------------------------------------------------------

bool TMainForm::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) {
  TLineItemEditor *ed = LineItemEditBox;
  const bool ctrl = Shift.testFlag(Qt::ControlModifier);
  const auto handled = [&Key] {
    Key = 0;
    return true;
  };
  // F4 to F8 act on the highlighted line item or part: on its designators,
  // not on others typed into the editor meanwhile. F5 to F8 write only
  // their flags, from the parts' stored values, never the editor's fields.
  if (Key >= Qt::Key_F4 && Key <= Qt::Key_F8) {
    TTreeNode *node = HighlightedPartNode(*this);
    const QString refs = RefListOfNode(node);
    if (!node || refs.isEmpty()) {
      ShowMessage(QStringLiteral("Pick a line item or a part first."));
      return handled();
    }
    if (Key == Qt::Key_F4) {
      ed->Memo1->setPlainText(refs);
      PackageMouseDown();
      return handled();
    }
    const TPartFlags flags = Key == Qt::Key_F5   ? TPartFlags::ToggleStuffed
                             : Key == Qt::Key_F6 ? TPartFlags::MachSMT
                             : Key == Qt::Key_F7 ? TPartFlags::HandSMT
                                                 : TPartFlags::HandTHT;
    ShowingErrors([this, &refs, flags] { WriteHotKeyFlags(refs, flags); });
    return handled();
  }
  switch (Key) {
  case Qt::Key_F12:
    ShowingErrors([this] { RefreshTree(); });
    return handled();
  case Qt::Key_Escape:
    CallHook(MainTreeHooks.ShowTreeNodeInView, nullptr);
    CallHook(MainTreeHooks.RedrawBoardParts);
    ShowingErrors([this] {
      // Right after an update or a deletion Esc goes to the neighbour
      // remembered then, and loads it; otherwise the highlight goes and
      // the editor empties with it.
      if (RestoreNeighbourNode())
        return;
      DropKeptValues();
      MainTree->clearSelection();
      ClearEditor();
      TLineItemEditor *box = LineItemEditBox;
      if (AdvDesignMode)
        for (QCheckBox *presence : {box->InBOM, box->InPCB, box->InSCH})
          presence->setChecked(true);
      box->Stuffed->setChecked(false);
      TLineItemEditor::SetRadio(box->HandPart, false);
      StuffedClick();
    });
    return handled();
  default:
    break;
  }
  if (!ctrl)
    return false;
  switch (Key) {
  case Qt::Key_E:
    CallHook(MainTreeHooks.ExplorerCommand);
    return handled();
  case Qt::Key_F:
    CallHook(MainTreeHooks.ShowPartSearch);
    return handled();
  case Qt::Key_Z:
    AutoZoom = !AutoZoom;
    if (AutoZoom) {
      AutoZoomToggled = true;
      QApplication::beep();
      QTreeWidgetItem *node = MainTree->currentItem();
      CallHook(MainTreeHooks.ShowTreeNodeInView, node && node->isSelected() ? node : nullptr);
    }
    CallHook(MainTreeHooks.ShowAutoZoom, AutoZoom);
    return handled();
  default:
    return false;
  }
}

void TMainForm::DescriptionMouseDown() {
  CallHook(MainTreeHooks.ShowPartLookup, LineItemEditBox->Description->text());
}

void TMainForm::PackageMouseDown() {
  TLineItemEditor *ed = LineItemEditBox;
  CallHook(MainTreeHooks.SetPickDesc,
           PickDescFor(ed->Package->text(), ed->PCBDecal->text(), ed->Description->text(), true));
  CallHook(MainTreeHooks.SetPackTargetEdit, ed->Package);
  PreviewRefDes(ed->Memo1->toPlainText());
  CallHook(MainTreeHooks.ShowPackagePicker);
}

bool TMainForm::EditorEvent(QObject *watched, QEvent *event) {
  TLineItemEditor *ed = LineItemEditBox;
  if (!ed)
    return false;
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent *>(event)->modifiers().testFlag(Qt::AltModifier)) {
    if (watched == ed->Description) {
      DescriptionMouseDown();
      return true;
    }
    if (watched == ed->Package) {
      PackageMouseDown();
      return true;
    }
  }
  if (event->type() != QEvent::KeyPress)
    return false;
  const QString text = static_cast<QKeyEvent *>(event)->text();
  if (watched == ed->Memo1 && text.size() == 1 && text.at(0) >= QLatin1Char('a') &&
      text.at(0) <= QLatin1Char('z')) {
    ed->Memo1->insertPlainText(UpperCaseAscii(text));
    return true;
  }
  if (watched == ed->Kelt_PNum && text == QLatin1String("@"))
    QApplication::beep();
  return false;
}
