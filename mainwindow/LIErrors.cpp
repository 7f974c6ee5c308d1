/*
 * Runs the window that lists line-item errors, one per line. SetLines fills the list without
 * firing the selection handlers. A click or a key move takes the designator at the start of the
 * selected line, finds it in the bill of materials and moves the main tree to that part's node.
 * Edit writes the lines to a text file and opens it. Ignore, Clear and Close each empty the list;
 * Ignore also sets LIErrorsIgnored.
 */
#include "LIErrors.h"

#include "GlobalData.h"
#include "HomeFiles.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "Settings.h"
#include "Messages.h"
#include "TW_Data.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QSignalBlocker>

TLIErrorsForm *LIErrorsForm = nullptr;

// Made on first use, with the main form as parent; the destroyed hook resets the pointer, so a
// later call makes a new window.
TLIErrorsForm *LIErrorsWindow() {
  if (!LIErrorsForm)
    LIErrorsForm = new TLIErrorsForm(MainForm);
  return LIErrorsForm;
}

TLIErrorsForm::TLIErrorsForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  setupUi(this);
  setObjectName(QStringLiteral("LIErrorsForm"));
  RegisterFormSettings(QStringLiteral("LIErrors"), this);
  CloseOnEscape(this);
  // Compares against self, so the destruction of an older window does not clear a newer one that
  // took the global.
  connect(this, &QObject::destroyed, [self = this] {
    if (LIErrorsForm == self)
      LIErrorsForm = nullptr;
  });
  // A fixed-pitch font keeps the blank-padded parts of the error lines lined up.
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  LIErrorsList->setFont(font);
  // Keys move through the lines as clicks do; a click on the current line
  // leads there again.
  connect(LIErrorsList, &QListWidget::currentRowChanged, this,
          [this] { ShowingErrors([this] { LIErrorsListChange(); }); });
  connect(LIErrorsList, &QListWidget::itemClicked, this,
          [this] { ShowingErrors([this] { LIErrorsListClick(); }); });
  // A file that cannot be written is shown, not thrown into the event loop.
  connect(EditBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { EditBtnClick(); }); });
  connect(IgnorBtn, &QPushButton::clicked, this, [this] { IgnorBtnClick(); });
  connect(ClearBtn, &QPushButton::clicked, this, [this] { ClearBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
}

void TLIErrorsForm::SetLines(const QStringList &lines) {
  // Blocking signals keeps clear and addItems from firing currentRowChanged and moving the tree.
  const QSignalBlocker block(LIErrorsList); // filling the list selects nothing
  LIErrorsList->clear();
  LIErrorsList->addItems(lines);
}

QStringList TLIErrorsForm::Lines() const {
  QStringList lines;
  for (int i = 0; i < LIErrorsList->count(); ++i)
    lines << LIErrorsList->item(i)->text();
  return lines;
}

TTreeNode *TLIErrorsForm::SelectedLineNode() const {
  const QList<QListWidgetItem *> selected = LIErrorsList->selectedItems();
  // Null when nothing is selected or the main form is gone.
  if (selected.isEmpty() || !MainForm)
    return nullptr;
  // The first selected line in list order.
  QListWidgetItem *first = selected.front();
  for (QListWidgetItem *item : selected)
    if (LIErrorsList->row(item) < LIErrorsList->row(first))
      first = item;
  QString line = first->text();
  // NextField takes the first field, which is the designator that every error line starts with.
  const QString refDes = NextField(line);
  if (!LocateRefStr(refDes))
    return nullptr;
  // LocateRefStr leaves the BOM cursor on that part, so NodePntr is read from its row.
  return MainForm->NodeOfHandle(
      TW_Data->BOMTable->FieldByName(QStringLiteral("NodePntr")).AsInteger());
}

void TLIErrorsForm::LIErrorsListClick() {
  TTreeNode *node = SelectedLineNode();
  if (!node)
    return;
  MainForm->MainTree->setCurrentItem(node);
  MainForm->MainTreeClick();
}

void TLIErrorsForm::LIErrorsListChange() {
  // The tree loads the node it is moved to.
  if (TTreeNode *node = SelectedLineNode())
    MainForm->MainTree->setCurrentItem(node);
}

void TLIErrorsForm::EditBtnClick() {
  QString fileName = HomePath(THomeFile::LineItemErrors);
  // The file goes beside an existing job file, otherwise to the home location.
  if (!JobFileName.isEmpty() && QFileInfo::exists(JobFileName))
    fileName = QFileInfo(JobFileName).absolutePath() + QStringLiteral("/LineItem_Errors.txt");
  WriteTextLines(fileName, Lines());
  ShellOpen(this, QString(), fileName);
}

void TLIErrorsForm::IgnorBtnClick() {
  LIErrorsList->clear();
  close();
  // The flag is set after the list is emptied and the window closed.
  LIErrorsIgnored = true;
}

void TLIErrorsForm::ClearBtnClick() {
  LIErrorsList->clear();
}

void TLIErrorsForm::CloseBtnClick() {
  LIErrorsList->clear();
  close();
}
