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

TLIErrorsForm *LIErrorsForm = nullptr;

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
  connect(this, &QObject::destroyed, [self = this] {
    if (LIErrorsForm == self)
      LIErrorsForm = nullptr;
  });
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  LIErrorsList->setFont(font);
  connect(LIErrorsList, &QListWidget::itemClicked, this, [this] { LIErrorsListClick(); });
  // A file that cannot be written is shown, not thrown into the event loop.
  connect(EditBtn, &QPushButton::clicked, this, [this] { Guarded([this] { EditBtnClick(); }); });
  connect(IgnorBtn, &QPushButton::clicked, this, [this] { IgnorBtnClick(); });
  connect(ClearBtn, &QPushButton::clicked, this, [this] { ClearBtnClick(); });
  connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
}

void TLIErrorsForm::SetLines(const QStringList &lines) {
  LIErrorsList->clear();
  LIErrorsList->addItems(lines);
}

QStringList TLIErrorsForm::Lines() const {
  QStringList lines;
  for (int i = 0; i < LIErrorsList->count(); ++i)
    lines << LIErrorsList->item(i)->text();
  return lines;
}

void TLIErrorsForm::LIErrorsListClick() {
  const QList<QListWidgetItem *> selected = LIErrorsList->selectedItems();
  if (selected.isEmpty() || !MainForm)
    return;
  // The first selected line in list order.
  QListWidgetItem *first = selected.front();
  for (QListWidgetItem *item : selected)
    if (LIErrorsList->row(item) < LIErrorsList->row(first))
      first = item;
  QString line = first->text();
  const QString refDes = NextField(line);
  if (!LocateRefStr(refDes))
    return;
  TTreeNode *node = MainForm->NodeOfHandle(
      TW_Data->BOMTable->FieldByName(QStringLiteral("NodePntr")).AsInteger());
  if (!node)
    return;
  MainForm->MainTree->setCurrentItem(node);
  MainForm->MainTreeClick();
}

void TLIErrorsForm::EditBtnClick() {
  QString fileName = HomePath(THomeFile::LineItemErrors);
  if (!JobFileName.isEmpty() && QFileInfo::exists(JobFileName))
    fileName = QFileInfo(JobFileName).absolutePath() + QStringLiteral("/LineItem_Errors.txt");
  WriteTextLines(fileName, Lines());
  ShellOpen(this, QString(), fileName);
}

void TLIErrorsForm::IgnorBtnClick() {
  LIErrorsList->clear();
  close();
  LIErrorsIgnored = true;
}

void TLIErrorsForm::ClearBtnClick() {
  LIErrorsList->clear();
}

void TLIErrorsForm::CloseBtnClick() {
  LIErrorsList->clear();
  close();
}
