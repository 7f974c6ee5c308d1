/*
 * Implements the part search window and two helpers it calls: RowContainsText tests the table's
 * current row against an upper-cased text, and StatusReportLines walks the table once per presence
 * column. Every result line goes in through AddResult, which keeps ResultNodes parallel to the
 * list items, so SelectedResultNode can turn a selected row back into a tree node; ClearNodes
 * empties both together. A designator search reads NodePntr from the table's current row once
 * LocateRefStr succeeds and asks MainForm for that handle's node. The constructor binds the hooks
 * that let the main tree clear, show and re-search the window; key presses of every child pass
 * through eventFilter first.
 */
#include "PartSearch.h"

#include "DataLayer.h"
#include "FormEvents.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "Messages.h"
#include "Settings.h"
#include "StartUpWindows.h"
#include "TW_Data.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTreeWidgetItemIterator>

TPartSearchForm *PartSearchForm = nullptr;

namespace {

// One pass of the status report: the boolean column read, the header written before the first
// absent part, the text after each designator, and the line written when no row is absent.
struct TStatusPass {
  const char *Column;
  const char *Header;
  const char *LineEnd;
  const char *AllPresent;
};

constexpr TStatusPass StatusPasses[] = {
    {"InSCH", "InSCH Errors:", "  Not In Schematic", "All Parts In Schematic"},
    {"InPCB", "InPCB Errors:", "  Not In PCB Design", "All Parts In PCB Design"},
    {"InBOM", "InBOM Errors:", "  Not In BOM", "All Parts In BOM"},
};

// Null when TW_Data is not set; GotoRefDes beeps on null, the other searches just return.
TDataTable *Bom() {
  return TW_Data ? TW_Data->BOMTable : nullptr;
}

// Selects the node in the main tree, which loads it; with click, as the
// tree's click does (which also opens or closes the node).
void SelectTreeNode(TTreeNode *node, bool click) {
  if (!MainForm || !node)
    return;
  MainForm->MainTree->setCurrentItem(node);
  if (click)
    MainForm->MainTreeClick();
}

} // namespace

// Tests the six columns in order and stops at the first hit; only the field is upper-cased here,
// so the caller passes upper-cased text. E.g. Package "r0603" with text "R06" gives "R0603", which
// contains it: true.
bool RowContainsText(TDataTable &bom, const QString &upperText) {
  if (upperText.isEmpty())
    return false;
  for (const char *name : {"Package", "PCBDecal", "Desc", "BOM_Value", "PartNum", "RefType"})
    if (UpperCaseAscii(bom.FieldByName(QString::fromLatin1(name)).AsString()).contains(upperText))
      return true;
  return false;
}

std::vector<TSearchResultLine>
StatusReportLines(TDataTable &bom, const std::function<TTreeNode *(int32_t handle)> &nodeOf) {
  std::vector<TSearchResultLine> lines;
  // Each pass rewinds the table with First and runs it to Eof, so after the call the table is no
  // longer on the row it was on.
  for (const TStatusPass &pass : StatusPasses) {
    const int fPresent = bom.FieldIndex(QString::fromLatin1(pass.Column));
    const int fRef = bom.FieldIndex(QStringLiteral("RefStr"));
    const int fNode = bom.FieldIndex(QStringLiteral("NodePntr"));
    bool found = false;
    for (bom.First(); !bom.Eof(); bom.Next()) {
      if (bom.Field(fPresent).AsBoolean())
        continue;
      // The header goes in only before the first absent part. E.g. two rows with InPCB false give
      // "InPCB Errors:", "   R1  Not In PCB Design", "   C3  Not In PCB Design"; a pass with none
      // gives only its AllPresent line. Header and summary lines have no node.
      if (!found)
        lines.push_back({QString::fromLatin1(pass.Header), nullptr});
      found = true;
      lines.push_back(
          {QStringLiteral("   ") + bom.Field(fRef).AsString() + QString::fromLatin1(pass.LineEnd),
           nodeOf ? nodeOf(bom.Field(fNode).AsInteger()) : nullptr});
    }
    if (!found)
      lines.push_back({QString::fromLatin1(pass.AllPresent), nullptr});
  }
  return lines;
}

TPartSearchForm::TPartSearchForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  setupUi(this);
  SetUpStartUpWindow(this, "PartSearchForm", QStringLiteral("Part Search"), "PartSearch");
  setFixedSize(403, 245);
  ShowNoMaximiseButton(this);
  // The results are padded columns.
  ResultText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The form sees the keys of its controls first.
  for (QWidget *child : findChildren<QWidget *>())
    child->installEventFilter(this);
  connect(StatusBtn, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { StatusBtnClick(); }); });
  // Keys move through the results as clicks do; a click on the current
  // line leads there again.
  connect(ResultText, &QListWidget::currentRowChanged, this,
          [this] { ShowingErrors([this] { ResultTextChange(); }); });
  connect(ResultText, &QListWidget::itemClicked, this,
          [this] { ShowingErrors([this] { ResultTextClick(); }); });
  connect(ResultText, &QListWidget::itemDoubleClicked, this,
          [this] { ShowingErrors([this] { ResultTextDblClick(); }); });
  // The main tree and the foundation code reach the window only through these hooks (clearing
  // results when nodes go, asking whether status errors are ignored, showing it, re-searching);
  // they stay bound as long as hooks_ lives.
  hooks_.Bind(FoundationHooks.ResetPartSearch, [this] { ResetSearch(); });
  hooks_.Bind(MainTreeHooks.ClearSearchNodes, [this] { ClearNodes(); });
  hooks_.Bind(MainTreeHooks.IgnoreStatusErrors,
              [this] { return IgnoreStatusErrorsBox->isChecked(); });
  hooks_.Bind(MainTreeHooks.PartSearchVisible, [this] { return isVisible(); });
  hooks_.Bind(MainTreeHooks.ShowPartSearch, [this] { ShowRestored(this); });
  hooks_.Bind(MainTreeHooks.RefreshSearch, [this] { RefreshSearch(); });
  hooks_.Bind(MainTreeHooks.ClearRefDesSrch, [this] { RefDesSrch->clear(); });
}

TPartSearchForm::~TPartSearchForm() = default;

void TPartSearchForm::ClearNodes() {
  // Blocked so that emptying the list fires no currentRowChanged, which would select a tree node.
  const QSignalBlocker block(ResultText); // filling the list selects nothing
  ResultNodes.clear();
  ResultText->clear();
}

void TPartSearchForm::ResetSearch() {
  ClearNodes();
  IgnoreStatusErrorsBox->setChecked(false);
}

void TPartSearchForm::showEvent(QShowEvent *event) {
  // Its commands select in the main window's tree, which may come to the
  // front: the search stays above it.
  KeepAboveMainWindow(this);
  QWidget::showEvent(event);
  // The fields are reset only when IsFormOpening judges the show to be the form's opening.
  if (IsFormOpening(event))
    ShowingErrors([this] { FormShow(); });
}

void TPartSearchForm::FormShow() {
  RefDesSrch->clear();
  TextSrch->clear();
  ResultNodes.clear();
  // AbsentPartsFound is cleared by any key typed in a search field, so an opening after typing
  // shows an empty list instead of the status report.
  if (AbsentPartsFound)
    StatusBtnClick();
  else
    ResultText->clear();
}

void TPartSearchForm::RefreshSearch() {
  if (!RefDesSrch->text().isEmpty())
    GotoRefDes(nullptr);
  else if (!TextSrch->text().isEmpty())
    SearchLineItemText();
}

void TPartSearchForm::GotoRefDes(QObject *sender) {
  sorted_ = true;
  TDataTable *bom = Bom();
  // No table, no main window or an unknown designator: a beep, and the window stays open.
  if (!bom || !MainForm || !LocateRefStr(RefDesSrch->text())) {
    QApplication::beep();
    return;
  }
  TTreeNode *node =
      MainForm->NodeOfHandle(bom->FieldByName(QStringLiteral("NodePntr")).AsInteger());
  // From Enter in RefDesSrch the node is also clicked; RefreshSearch passes nullptr, so a re-run
  // only selects, but it closes the window too.
  SelectTreeNode(node, sender != nullptr);
  close();
}

void TPartSearchForm::AddResult(const QString &text, TTreeNode *node) {
  int at = ResultText->count();
  // Sorted insertion before the first item that compares greater ignoring case. E.g. items
  // "C1","R2" and text "r1": "C1" is not greater, "R2" is, so at = 1 and the list reads C1, r1,
  // R2. Unsorted (status) lines are appended in report order.
  if (sorted_) {
    // Behind equal texts, so the order of equal lines is the tree order.
    at = 0;
    while (at < ResultText->count() &&
           QString::compare(ResultText->item(at)->text(), text, Qt::CaseInsensitive) <= 0)
      ++at;
  }
  const QSignalBlocker block(ResultText); // filling the list selects nothing
  ResultText->insertItem(at, text);
  // The index is clamped to the node count so an insert never lands past the end of ResultNodes.
  ResultNodes.insert(ResultNodes.begin() + std::min<qsizetype>(at, qsizetype(ResultNodes.size())),
                     node);
}

void TPartSearchForm::SearchLineItemText() {
  // Only level-2 nodes are tested, each by locating its designator in the table and matching that
  // row; results come in tree order, then sorted by text.
  ClearNodes();
  sorted_ = true;
  const QString text = UpperCaseAscii(TextSrch->text());
  TDataTable *bom = Bom();
  if (!MainForm || !bom || text.isEmpty())
    return;
  for (QTreeWidgetItemIterator it(MainForm->MainTree); *it; ++it) {
    TTreeNode *node = *it;
    if (TMainForm::NodeLevel(node) != 2)
      continue;
    if (LocateRefStr(MainForm->NodeRefDes(node)) && RowContainsText(*bom, text))
      AddResult(node->text(0), node);
  }
}

void TPartSearchForm::StatusBtnClick() {
  ClearNodes();
  // Unsorted, so each header stays directly above its absent parts.
  sorted_ = false;
  TDataTable *bom = Bom();
  if (!bom || !bom->Active())
    return;
  const auto nodeOf = [](int32_t handle) {
    return MainForm ? MainForm->NodeOfHandle(handle) : nullptr;
  };
  for (const TSearchResultLine &line : StatusReportLines(*bom, nodeOf))
    AddResult(line.Text, line.Node);
}

// The first selected item's row indexes ResultNodes; rows past its end and header lines give null,
// which SelectTreeNode ignores.
TTreeNode *TPartSearchForm::SelectedResultNode() const {
  const QList<QListWidgetItem *> selected = ResultText->selectedItems();
  if (selected.isEmpty())
    return nullptr;
  const int row = ResultText->row(selected.front());
  if (row < 0 || size_t(row) >= ResultNodes.size())
    return nullptr;
  return ResultNodes[size_t(row)];
}

void TPartSearchForm::ResultTextClick() {
  SelectTreeNode(SelectedResultNode(), true);
}

void TPartSearchForm::ResultTextChange() {
  // The tree loads the node it is moved to.
  SelectTreeNode(SelectedResultNode(), false);
}

QString TPartSearchForm::SearchLogPath() {
  const QString folder =
      JobFileName.isEmpty() ? BaseFolder() : QFileInfo(JobFileName).absolutePath() + u'/';
  return folder + QStringLiteral("BOMSearch_Log.txt");
}

void TPartSearchForm::ResultTextDblClick() {
  QStringList lines;
  for (int i = 0; i < ResultText->count(); ++i)
    lines << ResultText->item(i)->text();
  const QString path = SearchLogPath();
  WriteTextLines(path, lines);
  ShellOpen(this, QString(), path);
}

// F4 to F8 are passed to the main window from any child and consumed; Escape, Enter and the
// upper-casing act only in the two search fields.
bool TPartSearchForm::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress)
    return QWidget::eventFilter(watched, event);
  auto *keyEvent = static_cast<QKeyEvent *>(event);
  int key = keyEvent->key();
  // The main window's hot keys work here too.
  if (key >= Qt::Key_F4 && key <= Qt::Key_F8) {
    if (MainForm)
      ShowingErrors([&] { MainForm->FormKeyDown(key, keyEvent->modifiers()); });
    return true;
  }
  if (watched != RefDesSrch && watched != TextSrch)
    return QWidget::eventFilter(watched, event);
  AbsentPartsFound = false;
  switch (key) {
  case Qt::Key_Escape:
    close();
    return true;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    if (watched == RefDesSrch)
      ShowingErrors([this] { GotoRefDes(RefDesSrch); });
    else
      ShowingErrors([this] { SearchLineItemText(); });
    return true;
  default:
    break;
  }
  const QString text = keyEvent->text();
  // Only a single typed a–z character is replaced by its upper-case form; digits, Backspace and
  // the like reach the edit unchanged.
  if (watched == RefDesSrch && text.size() == 1 && text.at(0) >= u'a' && text.at(0) <= u'z') {
    RefDesSrch->insert(UpperCaseAscii(text));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
