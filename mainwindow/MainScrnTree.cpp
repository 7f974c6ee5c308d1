// The main tree: its widget, the rebuild from the bill of materials, the
// line-item check and the neighbour memory used around deletions and drops.

#include "FormEvents.h"
#include "LIErrors.h"
#include "LineItemEditor.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "Messages.h"
#include "TW_Data.h"
#include "UtilText.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QWindow>

namespace {

constexpr int DataRole = Qt::UserRole;       // node data
constexpr int HandleRole = Qt::UserRole + 1; // NodePntr of line-item and part nodes
constexpr int StatusRole = Qt::UserRole + 2; // TStatusColor of the node's icon
// The first designator of a line-item or part node: the line items may be
// rebuilt for a bill or an export while the tree stands, so the node data
// then points into another model.
constexpr int RefRole = Qt::UserRole + 3;

// PartIcons: one icon per status colour, in ordinal order.
const QIcon &PartIcon(int status) {
  static const std::vector<QIcon> icons = [] {
    const QColor colours[] = {Qt::white,  QColor(0xC0, 0xC0, 0xC0), Qt::green,
                              Qt::yellow, QColor(0xA6, 0xCA, 0xF0), Qt::red};
    std::vector<QIcon> out;
    for (const QColor &c : colours) {
      QPixmap pixmap(12, 12);
      pixmap.fill(Qt::transparent);
      QPainter painter(&pixmap);
      painter.setPen(Qt::black);
      painter.setBrush(c);
      painter.drawRect(1, 1, 10, 10);
      painter.end();
      out.emplace_back(pixmap);
    }
    return out;
  }();
  return icons.at(size_t(std::clamp(status, 0, int(icons.size()) - 1)));
}

void SetStatus(QTreeWidgetItem *node, int status) {
  node->setData(0, StatusRole, status);
  node->setIcon(0, PartIcon(status));
}

int StatusOf(const QTreeWidgetItem *node) {
  return node->data(0, StatusRole).toInt();
}

} // namespace

// ---- TMainTree --------------------------------------------------------------

TMainTree::TMainTree(QWidget *parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("MainTree"));
  setHeaderHidden(true);
  setColumnCount(1);
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  setFont(font);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setExpandsOnDoubleClick(false);
}

int32_t TMainTree::NodeData(const QTreeWidgetItem *node) {
  return node ? node->data(0, DataRole).toInt() : -1;
}

void TMainTree::dragEnterEvent(QDragEnterEvent *event) {
  // Only drags that come from a tree view.
  if (qobject_cast<QTreeView *>(event->source()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TMainTree::dragMoveEvent(QDragMoveEvent *event) {
  if (qobject_cast<QTreeView *>(event->source()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TMainTree::dropEvent(QDropEvent *event) {
  // The tree's own move would reorder the items; the drop changes the job
  // instead, and the rebuild shows it.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  if (OnDrop)
    OnDrop(itemAt(event->position().toPoint()));
}

void TMainTree::keyPressEvent(QKeyEvent *event) {
  int key = event->key();
  if (OnKeyDown)
    OnKeyDown(key);
  if (key == 0) {
    event->accept();
  } else {
    const QScopedValueRollback handling(handlingKey_, true);
    QTreeWidget::keyPressEvent(event);
  }
  if (OnKeyDone)
    OnKeyDone();
}

void TMainTree::focusInEvent(QFocusEvent *event) {
  const QScopedValueRollback taking(takingFocus_, true);
  QTreeWidget::focusInEvent(event);
}

void TMainTree::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
  for (QModelIndex up = current.parent(); up.isValid(); up = up.parent())
    if (!isExpanded(up))
      expand(up);
  QTreeWidget::currentChanged(current, previous);
}

// ---- TUserInputWatch ----------------------------------------------------------

TUserInputWatch::TUserInputWatch(TMainForm *form) : QObject(form) {
  QCoreApplication::instance()->installEventFilter(this);
}

bool TUserInputWatch::eventFilter(QObject *watched, QEvent *event) {
  // Asked through the parent's type: a form being destroyed is no longer
  // one, and the events of its destruction are not told.
  if (auto *form = qobject_cast<TMainForm *>(parent()))
    form->NoteUserInput(watched, *event);
  return QObject::eventFilter(watched, event);
}

// ---- TMainKeyPreview ----------------------------------------------------------

void TMainKeyPreview::Watch(QWidget *widget) {
  widget->installEventFilter(this);
  for (QWidget *child : widget->findChildren<QWidget *>())
    child->installEventFilter(this);
}

bool TMainKeyPreview::eventFilter(QObject *watched, QEvent *event) {
  if (MainForm && MainForm->EditorEvent(watched, event))
    return true;
  if (event->type() == QEvent::KeyPress && MainForm) {
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    // Asked as the window system asks before a shortcut: a field that takes
    // the key for its editing keeps it.
    if (watched != MainForm->MainTree && watched->isWidgetType()) {
      QKeyEvent probe(QEvent::ShortcutOverride, keyEvent->key(), keyEvent->modifiers(),
                      keyEvent->text(), keyEvent->isAutoRepeat(), ushort(keyEvent->count()));
      probe.ignore();
      QCoreApplication::sendEvent(watched, &probe);
      if (probe.isAccepted())
        return QObject::eventFilter(watched, event);
    }
    int key = keyEvent->key();
    if (MainForm->FormKeyDown(key, keyEvent->modifiers()))
      return true;
  }
  return QObject::eventFilter(watched, event);
}

// ---- Model and tree -------------------------------------------------------------

int TMainForm::NodeLevel(const TTreeNode *node) {
  int level = -1;
  for (; node; node = node->parent())
    ++level;
  return level;
}

TTreeNode *TMainForm::NodeOfHandle(int32_t handle) const {
  if (handle <= 0 || size_t(handle) > treeNodes_.size())
    return nullptr;
  return treeNodes_[size_t(handle) - 1];
}

TTreeNode *TMainForm::NodeOfRefDes(const QString &refDes, int level) const {
  if (refDes.isEmpty() || !LocateRefStr(refDes))
    return nullptr;
  TTreeNode *node =
      NodeOfHandle(TW_Data->BOMTable->FieldByName(QStringLiteral("NodePntr")).AsInteger());
  while (node && NodeLevel(node) > level)
    node = node->parent();
  return node;
}

QString TMainForm::NodeRefDes(const TTreeNode *node) const {
  if (node && node->data(0, RefRole).isValid())
    return node->data(0, RefRole).toString();
  const int32_t data = TMainTree::NodeData(node);
  switch (NodeLevel(node)) {
  case 2:
    return data >= 0 && size_t(data) < LineItems.size()
               ? FirstRefDes(LineItems[size_t(data)].RefList)
               : QString();
  case 3:
    return data >= 0 && size_t(data) < BOMArray.size() ? BOMArray[size_t(data)].RefStr : QString();
  default:
    return QString();
  }
}

TTreeNode *TMainForm::HighlightedNode() const {
  const QList<QTreeWidgetItem *> selected = MainTree->selectedItems();
  if (selected.size() != 1)
    return nullptr;
  // A row inside a closed branch shows no highlight.
  for (const QTreeWidgetItem *up = selected.first()->parent(); up; up = up->parent())
    if (!up->isExpanded())
      return nullptr;
  return selected.first();
}

void TMainForm::ShowCounts() {
  if (!LineItemEditBox)
    return;
  LineItemEditBox->GreenCnt->setText(QString::number(LineItemCounts.Good));
  LineItemEditBox->RedCnt->setText(QString::number(LineItemCounts.Red));
  LineItemEditBox->CompleteBar->setValue(LineItemCounts.Complete);
  LineItemEditBox->TotalCnt->setText(LineItemCounts.Total);
}

void TMainForm::BuildLineItems(uint8_t Mode) {
  if (Mode != 0) {
    // The bill's line items leave the nodes pointing elsewhere: nothing is
    // current meanwhile, and the next rebuild of the tree selects again what
    // was selected.
    if (QTreeWidgetItem *current = MainTree->currentItem(); current && current->isSelected()) {
      heldLevel_ = NodeLevel(current);
      heldRefDes_ = heldLevel_ >= 2 ? NodeRefDes(current) : QString();
      heldText_ = heldLevel_ >= 2 ? QString() : current->text(0);
    }
    SelectedNode = nullptr;
    const QSignalBlocker block(MainTree);
    MainTree->setCurrentItem(nullptr);
    MainTree->clearSelection();
  }
  ExpandedItemNode = nullptr;
  LastClickedNode = nullptr;
  TreeKeyNav = false;
  BuildLineItemModel(Mode, Mode == 0 && rebuildingTree_);
  ShowCounts();
}

void TMainForm::RefreshTree() {
  const TLineItemLookups lookups;
  CallHook(MainTreeHooks.ShowTreeNodeInView, nullptr);

  // What was selected, by designator and level; a root-level or type node
  // carries no part and is found again by its text.
  SelectedRefDes.clear();
  QTreeWidgetItem *current = MainTree->currentItem();
  SelectedNode = current && current->isSelected() ? current : nullptr;
  QString selectedText;
  if (SelectedNode) {
    SelectedLevel = NodeLevel(SelectedNode);
    if (SelectedLevel >= 2)
      SelectedRefDes = NodeRefDes(SelectedNode);
    else
      selectedText = SelectedNode->text(0);
  } else if (!heldRefDes_.isEmpty() || !heldText_.isEmpty()) {
    SelectedLevel = heldLevel_;
    SelectedRefDes = heldRefDes_;
    selectedText = heldText_;
  }
  heldRefDes_.clear();
  heldText_.clear();

  // The editor's node goes with the tree; the end of the rebuild loads the
  // node highlighted again, or empties the editor that showed one. Changes
  // typed or picked into the editor and not yet written go over the row
  // loaded again; when that row is gone, the user is asked.
  const bool editorHeldNode = editorNode_ != nullptr;
  if (edits_ && editorNode_ && NodeLevel(editorNode_) >= 2 &&
      LineItemEditBox->Fields() != edits_->Loaded) {
    TEditorEdits &e = *edits_;
    e.Pending = true;
    e.PendingLoaded = e.Loaded;
    e.Shown = LineItemEditBox->Fields();
    e.RefDes = NodeRefDes(editorNode_);
    e.Level = NodeLevel(editorNode_);
    e.SideChanged = SideChanged;
    e.PartKindChanged = PartKindChanged;
    e.PlacementChanged = PlacementChanged;
  }
  editorNode_ = nullptr;
  keptPutOver_ = nullptr;
  {
    const QSignalBlocker block(MainTree);
    MainTree->clear();
  }
  treeNodes_.clear();
  SelectedNode = nullptr;
  LoadLocalDecals();
  rebuildingTree_ = true;
  try {
    BuildLineItems(0);
  } catch (...) {
    rebuildingTree_ = false;
    throw;
  }
  rebuildingTree_ = false;
  TDataTable *bom = TW_Data ? TW_Data->BOMTable : nullptr;
  if (!bom || !bom->Active()) {
    if (editorHeldNode)
      ClearEditor();
    if (edits_ && edits_->Pending && !replacingJob_)
      AskDropEditorEdits();
    return;
  }
  bom->SetIndexName(QStringLiteral("TreeIndx"));

  const QSignalBlocker block(MainTree);
  // Built apart from the widget and handed over whole.
  auto *root = new QTreeWidgetItem({QStringLiteral("BOM Data")});
  root->setData(0, DataRole, -1);
  SetStatus(root, 0);
  SelectedAttachment = -1;

  treeNodes_.reserve(BOMArray.size());
  const auto registerNode = [this](QTreeWidgetItem *node, int32_t part) {
    treeNodes_.push_back(node);
    node->setData(0, HandleRole, int(treeNodes_.size()));
    BOMArray[size_t(part)].TreeHandle = int32_t(treeNodes_.size());
  };
  QTreeWidgetItem *typeNode = nullptr;
  QString lastType;
  const int valueWidth = NodeValueWidth();
  for (int32_t li = 0; li < int32_t(LineItems.size()); ++li) {
    const TLI_Rec &item = LineItems[size_t(li)];
    if (!typeNode || item.LIType != lastType) {
      typeNode = new QTreeWidgetItem(root, {item.LIType});
      typeNode->setData(0, DataRole, 0);
      SetStatus(typeNode, 0);
      lastType = item.LIType;
    }
    auto *itemNode = new QTreeWidgetItem(typeNode, {LineItemNodeText(li, valueWidth)});
    // A node without children is never marked open, whatever opens the
    // rows around it: Left then goes to its parent at the first press.
    if (item.ItemCount <= 1)
      itemNode->setFlags(itemNode->flags() | Qt::ItemNeverHasChildren);
    itemNode->setData(0, DataRole, li);
    itemNode->setData(0, RefRole, FirstRefDes(item.RefList));
    int status = item.ColorStatus;
    if (!item.ItemIndex.empty())
      registerNode(itemNode, item.ItemIndex.front());
    if (item.ItemCount > 1) {
      QList<QTreeWidgetItem *> children;
      for (const int32_t part : item.ItemIndex) {
        auto *partNode = new QTreeWidgetItem({PartNodeText(part, valueWidth)});
        partNode->setFlags(partNode->flags() | Qt::ItemNeverHasChildren);
        partNode->setData(0, DataRole, part);
        partNode->setData(0, RefRole, BOMArray[size_t(part)].RefStr);
        SetStatus(partNode, BOMArray[size_t(part)].ColorStatus);
        status = std::max(status, int(BOMArray[size_t(part)].ColorStatus));
        children << partNode;
        registerNode(partNode, part);
      }
      itemNode->addChildren(children);
    }
    SetStatus(itemNode, status);
    if (status > StatusOf(typeNode))
      SetStatus(typeNode, status);
    if (status > StatusOf(root))
      SetStatus(root, status);
  }

  MainTree->addTopLevelItem(root);
  for (int i = 0; i < AttachedList.size(); ++i) {
    QString entry = AttachedList.at(i);
    const QString name = NextField(entry);
    const QString desc = NextField(entry);
    auto *node = new QTreeWidgetItem(MainTree, {name + QStringLiteral("  ") + desc});
    node->setData(0, DataRole, i);
    SetStatus(node, 0);
  }

  // Every row learns its node and its place in BOMArray.
  std::vector<int32_t> handles(BOMArray.size(), 0);
  for (size_t i = 0; i < BOMArray.size(); ++i)
    handles[i] = BOMArray[i].TreeHandle;
  WriteTreeHandles(handles);

  root->setExpanded(true);

  TTreeNode *restore = nullptr;
  if (!SkipNextTreeClick) {
    restore = NodeOfRefDes(SelectedRefDes, SelectedLevel);
    if (!restore && !selectedText.isEmpty()) {
      QList<QTreeWidgetItem *> found =
          MainTree->findItems(selectedText, Qt::MatchExactly | Qt::MatchRecursive);
      for (QTreeWidgetItem *node : found)
        if (NodeLevel(node) == SelectedLevel) {
          restore = node;
          break;
        }
    }
  }
  if (restore) {
    restore->setExpanded(true);
    for (QTreeWidgetItem *up = restore->parent(); up; up = up->parent())
      up->setExpanded(true);
    MainTree->setCurrentItem(restore);
    SelectedNode = restore;
  }
  // The editor shows the row highlighted again as the command left it, or
  // nothing when that row is gone: UpDate never writes back what the tree
  // no longer shows.
  if (restore)
    LoadEditorOf(restore);
  else if (editorHeldNode)
    ClearEditor();
  // Told once the tree shows the job and its highlight again: the message
  // stands over the tree as the user will work in it.
  CheckLineItemErrors();
  // A drop loads its row itself once the tree stands.
  if (edits_ && edits_->Pending && !SkipNextTreeClick && !replacingJob_)
    AskDropEditorEdits();

  RefreshOpenWindows();
}

void TMainForm::RefreshOpenWindows() {
  if (MainTreeHooks.BuildInfoVisible && MainTreeHooks.BuildInfoVisible())
    CallHook(MainTreeHooks.CalcBuildInfo);
  if (MainTreeHooks.PartSearchVisible && MainTreeHooks.PartSearchVisible()) {
    CallHook(MainTreeHooks.ShowPartSearch);
    CallHook(MainTreeHooks.RefreshSearch);
  }
}

int32_t TMainForm::CheckLineItemErrors() {
  CallHook(MainTreeHooks.ClearSearchNodes);
  if (LineItems.empty())
    return 0;
  QStringList lines;
  const int32_t count = FindLineItemErrors(lines);
  TLIErrorsForm *form = LIErrorsWindow();
  form->SetLines(lines);
  // Told when the count changes, not at every rebuild of the tree (a drag,
  // an import, a closed preview) after the user closed the window. Edit >
  // Check Line Items (-1) is always answered, after Ignore All too.
  const bool asked = shownErrorCount_ < 0;
  const bool changed = count != shownErrorCount_;
  shownErrorCount_ = count;
  // A minimised window shows nothing: it is told as a closed one.
  const bool onScreen = form->isVisible() && !form->isMinimized();
  if (count == 0) {
    form->LIErrorsList->clear();
    form->hide();
  } else if (!onScreen && (asked || (changed && !LIErrorsIgnored))) {
    ShowMessage(QStringLiteral("Total of ") + QString::number(count) +
                QStringLiteral(" Line Item Errors Detected."));
    // A batch run opens no window: the message is all it says.
    if (!MessageBatchMode())
      ShowRestored(form);
  } else if (asked && !MessageBatchMode()) {
    ShowRestored(form);
  }
  if (AbsentPartsFound && !IgnoreAbsentParts) {
    ShowMessage(QStringLiteral("Warning: Parts Marked Absent from Schematic, PCB or BOM."));
    if (!MessageBatchMode())
      CallHook(MainTreeHooks.ShowPartSearch);
  }
  return count;
}

TTreeNode *TMainForm::SiblingNeighbour(TTreeNode *node) {
  QTreeWidgetItem *parent = node->parent();
  if (!parent)
    return nullptr;
  const int at = parent->indexOfChild(node);
  QTreeWidgetItem *neighbour = parent->child(at + 1);
  if (!neighbour && at > 0)
    neighbour = parent->child(at - 1);
  return neighbour;
}

void TMainForm::RememberNeighbourNode() {
  NeighbourRefDes.clear();
  QTreeWidgetItem *node = MainTree->currentItem();
  if (!node || !node->isSelected() || NodeLevel(node) < 2)
    return;
  QTreeWidgetItem *neighbour = SiblingNeighbour(node);
  if (!neighbour)
    return;
  NeighbourLevel = NodeLevel(neighbour);
  NeighbourRefDes = NodeRefDes(neighbour);
}

bool TMainForm::RestoreNeighbourNode() {
  // One step, right after the command: the memory goes with it.
  const QString refDes = NeighbourRefDes;
  const int level = NeighbourLevel;
  ForgetNeighbourNode();
  if (level < 2 || refDes.isEmpty())
    return false;
  if (!LocateRefStr(refDes)) {
    QApplication::beep();
    return false;
  }
  TTreeNode *node =
      NodeOfHandle(TW_Data->BOMTable->FieldByName(QStringLiteral("NodePntr")).AsInteger());
  if (node && NodeLevel(node) > level)
    node = node->parent();
  if (!node)
    return false;
  MainTree->setCurrentItem(node);
  node->setExpanded(true);
  MainTreeClick();
  return node->isSelected();
}

void TMainForm::ForgetNeighbourNode() {
  NeighbourLevel = 0;
  NeighbourRefDes.clear();
}

void TMainForm::NoteUserInput(const QObject *receiver, const QEvent &event) {
  // The questions of the command that remembered the neighbour are part of
  // it; every other input, in any window, ends the moment right after it.
  if (NeighbourRefDes.isEmpty() || neighbourCommand_)
    return;
  switch (event.type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::NonClientAreaMouseButtonPress:
  case QEvent::NonClientAreaMouseButtonDblClick:
  case QEvent::TouchBegin:
  case QEvent::TabletPress:
  case QEvent::Shortcut:
  case QEvent::ContextMenu:
  case QEvent::InputMethod: // text composed by an input method
  case QEvent::Drop:
    ForgetNeighbourNode();
    return;
  case QEvent::KeyPress:
  case QEvent::ShortcutOverride:
    break;
  default:
    return;
  }
  // A modifier pressed on its own is no input yet; Esc in this window is
  // the step itself.
  const int key = static_cast<const QKeyEvent &>(event).key();
  if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
      key == Qt::Key_Meta)
    return;
  // The window system hands a key to the window object first (Qt's
  // QWidgetWindow, no widget), then to the widget with the focus.
  const auto *widget = qobject_cast<const QWidget *>(receiver);
  const bool toThisWindow = widget ? widget->window() == this
                                   : receiver && receiver == windowHandle();
  if (key == Qt::Key_Escape && toThisWindow)
    return;
  ForgetNeighbourNode();
}
