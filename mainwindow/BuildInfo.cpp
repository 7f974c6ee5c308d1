#include "BuildInfo.h"

#include "Checked.h"
#include "GlobalData.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "Messages.h"
#include "StartUpWindows.h"
#include "TW_Data.h"
#include "UtilText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidgetItemIterator>

TBuildInfoForm *BuildInfoForm = nullptr;

namespace {

// Line items are the nodes of the main tree's level 2.
int32_t CountLineItemNodes() {
  if (!MainForm || !MainForm->MainTree)
    return 0;
  int32_t count = 0;
  for (QTreeWidgetItemIterator it(MainForm->MainTree); *it; ++it)
    if (TMainForm::NodeLevel(*it) == 2)
      ++count;
  return count;
}

} // namespace

QString TBuildCounts::Sides() const {
  if (TopSeen && BottomSeen)
    return QStringLiteral("Top and Bottom");
  if (TopSeen)
    return QStringLiteral("Top");
  if (BottomSeen)
    return QStringLiteral("Bottom");
  return QStringLiteral("No Parts");
}

TBuildCounts CountBuild(TDataTable *table, const TBuildChoices &choices) {
  TBuildCounts c;
  if (table && table->Active()) {
    TDataTable &bom = *table;
    const int fStuffed = bom.FieldIndex(QStringLiteral("Stuffed"));
    const int fSide = bom.FieldIndex(QStringLiteral("Side"));
    const int fPlaced = bom.FieldIndex(QStringLiteral("Placed"));
    const int fSmt = bom.FieldIndex(QStringLiteral("SMT_Part"));
    for (bom.First(); !bom.Eof(); bom.Next()) {
      if (!bom.Field(fStuffed).AsBoolean()) {
        ++c.NoStuff;
        continue;
      }
      ++c.Parts;
      const QString side = bom.Field(fSide).AsString();
      const bool top = side.startsWith(u'T');
      const bool bottom = side.startsWith(u'B');
      c.TopSeen = c.TopSeen || top;
      c.BottomSeen = c.BottomSeen || bottom;
      if (bom.Field(fPlaced).AsString().contains(u'H')) {
        if (bom.Field(fSmt).AsBoolean())
          ++c.HandSmt;
        else
          ++c.HandTht;
      } else if (choices.Machine && ((top && choices.Top) || (bottom && choices.Bottom))) {
        ++c.Machine;
      }
    }
  }
  c.TotalMachine = CheckedMul(c.Machine, choices.Boards);
  c.TotalHandSmt = CheckedMul(c.HandSmt, choices.Boards);
  c.TotalHand = CheckedAdd(choices.HandSmt ? c.TotalHandSmt : 0,
                           choices.HandTht ? CheckedMul(c.HandTht, choices.Boards) : 0);
  return c;
}

TBuildInfoForm::TBuildInfoForm(QWidget *parent) : QDialog(parent) {
  setupUi(this);
  // Every count box shows seven digits, however small the window is made.
  for (QLineEdit *box : findChildren<QLineEdit *>())
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
  SetUpStartUpWindow(this, "BuildInfoForm", QStringLiteral("Board Information"), "BuildInfo");
  // Enter in the board count recounts; no button takes it.
  for (QPushButton *button : {CalcBtn, OKBtn}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  BrdCount->installEventFilter(this);
  const auto recount = [this] { ShowingErrors([this] { CalcBuildInfo(); }); };
  connect(CalcBtn, &QPushButton::clicked, this, recount);
  connect(OKBtn, &QPushButton::clicked, this, [this] { close(); });
  connect(BrdCount, &QLineEdit::editingFinished, this, recount);
  for (QCheckBox *box : {BuildTopBox, BuildBotBox, AddMachBox, AddHandSmtBox, AddHandTHTBox})
    connect(box, &QCheckBox::clicked, this, recount);
  hooks_.Bind(FoundationHooks.ResetBuildInfo, [this] { ResetBuild(); });
  hooks_.Bind(MainTreeHooks.BuildInfoVisible, [this] { return isVisible(); });
  hooks_.Bind(MainTreeHooks.CalcBuildInfo, [this] { CalcBuildInfo(); });
}

TBuildInfoForm::~TBuildInfoForm() = default;

int32_t TBuildInfoForm::Boards() const {
  const QString text = BrdCount->text().trimmed();
  return IsIntStr(text) ? std::max(text.toInt(), 1) : 1;
}

bool TBuildInfoForm::BoardCountValid() const {
  return IsIntStr(BrdCount->text().trimmed());
}

void TBuildInfoForm::FocusBoardCount() {
  BrdCount->setFocus();
}

TBuildChoices TBuildInfoForm::Choices() const {
  TBuildChoices c;
  c.Boards = Boards();
  c.Top = BuildTopBox->isChecked();
  c.Bottom = BuildBotBox->isChecked();
  c.Machine = AddMachBox->isChecked();
  c.HandSmt = AddHandSmtBox->isChecked();
  c.HandTht = AddHandTHTBox->isChecked();
  return c;
}

void TBuildInfoForm::ResetBuild() {
  BrdCount->setText(QStringLiteral("1"));
  for (QCheckBox *box : {BuildTopBox, BuildBotBox, AddMachBox, AddHandSmtBox, AddHandTHTBox})
    box->setChecked(true);
}

void TBuildInfoForm::CalcBuildInfo() {
  const QString text = BrdCount->text().trimmed();
  if (!IsIntStr(text)) {
    // The totals of an earlier count would read as this one's.
    for (QLineEdit *total : {TotMachParts, HandSMTParts, TotHandParts})
      total->clear();
    BrdCount->setFocus();
    QApplication::beep();
    return;
  }
  if (text.toInt() < 1)
    BrdCount->setText(QStringLiteral("1"));
  const TBuildCounts c = CountBuild(TW_Data ? TW_Data->BOMTable : nullptr, Choices());
  LineItems->setText(QString::number(CountLineItemNodes()));
  TotalParts->setText(QString::number(c.Parts));
  MachineParts->setText(QString::number(c.Machine));
  HandSMT->setText(QString::number(c.HandSmt));
  HandTHT->setText(QString::number(c.HandTht));
  NoStuffs->setText(QString::number(c.NoStuff));
  TotMachParts->setText(QString::number(c.TotalMachine));
  HandSMTParts->setText(QString::number(c.TotalHandSmt));
  TotHandParts->setText(QString::number(c.TotalHand));
  Sides->setText(c.Sides());
  CalcBtn->setFocus();
}

void TBuildInfoForm::done(int result) {
  if (!IsIntStr(BrdCount->text().trimmed())) {
    QApplication::beep();
    BrdCount->setFocus();
    ShowMessage(BadCountMessage);
    return;
  }
  QDialog::done(result);
}

void TBuildInfoForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  ShowingErrors([this] { CalcBuildInfo(); });
  OKBtn->setFocus();
  setWindowTitle(QStringLiteral("Board Information: ") + JobFileName);
}

void TBuildInfoForm::changeEvent(QEvent *event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow())
    ShowingErrors([this] { CalcBuildInfo(); });
}

bool TBuildInfoForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == BrdCount && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ShowingErrors([this] { CalcBuildInfo(); });
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
