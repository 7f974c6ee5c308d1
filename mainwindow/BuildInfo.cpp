/*
 * Counts the stuffed parts of one board from the bill-of-materials table and multiplies them by
 * the typed board count into build totals. CountPerBoard makes the per-board counts, and
 * WithTotals adds the overflow-checked totals. CalcBuildInfo reads the field through TypedCount
 * and puts back a fitting count through FitBoardCount and LargestBoardCount. It then keeps that
 * count in lastGoodCount_ and fills every box. Recounts run on showing, on activation, on Enter in
 * the count field, on the buttons and check boxes, and through the bound hooks. done keeps the
 * window open while the count is no integer or too large.
 */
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

#include <algorithm>
#include <limits>

TBuildInfoForm *BuildInfoForm = nullptr;

namespace {

// Line items are the nodes of the main tree's level 2.
int32_t CountLineItemNodes() {
  // With no main window or tree there are no line items to count, so the answer is 0 rather than
  // an error.
  if (!MainForm || !MainForm->MainTree)
    return 0;
  int32_t count = 0;
  for (QTreeWidgetItemIterator it(MainForm->MainTree); *it; ++it)
    if (TMainForm::NodeLevel(*it) == 2)
      ++count;
  return count;
}

} // namespace

// Only the first letter of a part's side sets these flags, so stuffed parts whose side starts with
// neither T nor B still show "No Parts".
QString TBuildCounts::Sides() const {
  if (TopSeen && BottomSeen)
    return QStringLiteral("Top and Bottom");
  if (TopSeen)
    return QStringLiteral("Top");
  if (BottomSeen)
    return QStringLiteral("Bottom");
  return QStringLiteral("No Parts");
}

namespace {

// The counts of one board; the totals are left 0.
TBuildCounts CountPerBoard(TDataTable *table, const TBuildChoices &choices) {
  TBuildCounts c;
  if (table && table->Active()) {
    TDataTable &bom = *table;
    // The field indexes are looked up once, before the walk, so each row is read by index.
    const int fStuffed = bom.FieldIndex(QStringLiteral("Stuffed"));
    const int fSide = bom.FieldIndex(QStringLiteral("Side"));
    const int fPlaced = bom.FieldIndex(QStringLiteral("Placed"));
    const int fSmt = bom.FieldIndex(QStringLiteral("SMT_Part"));
    for (bom.First(); !bom.Eof(); bom.Next()) {
      // An unstuffed row counts only as NoStuff and never sets a side flag.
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
      // A through-hole part is counted with the hand THT parts however it
      // is flagged, as the kitting labels list it: never as machine SMT.
      if (!bom.Field(fSmt).AsBoolean()) {
        ++c.HandTht;
      } else if (bom.Field(fPlaced).AsString().contains(u'H')) {
        ++c.HandSmt;
      } else if (choices.Machine && ((top && choices.Top) || (bottom && choices.Bottom))) {
        ++c.Machine;
      }
    }
  }
  return c;
}

TBuildCounts WithTotals(TBuildCounts c, const TBuildChoices &choices) {
  // The totals for 40 machine parts on 10 boards come to 400. With HandSmt 3, HandTht 2, 10 boards
  // and hand THT unticked, TotalHand is 30.
  c.TotalMachine = CheckedMul(c.Machine, choices.Boards);
  c.TotalHandSmt = CheckedMul(c.HandSmt, choices.Boards);
  c.TotalHand = CheckedAdd(choices.HandSmt ? c.TotalHandSmt : 0,
                           choices.HandTht ? CheckedMul(c.HandTht, choices.Boards) : 0);
  return c;
}

// The longest whole number the count field takes (IsIntStr) has nine digits.
constexpr int32_t LargestTypedCount = 999'999'999;

TDataTable *BomTable() {
  return TW_Data ? TW_Data->BOMTable : nullptr;
}

} // namespace

TBuildCounts CountBuild(TDataTable *table, const TBuildChoices &choices) {
  return WithTotals(CountPerBoard(table, choices), choices);
}

int32_t LargestBoardCount(const TBuildCounts &perBoard) {
  // With no stuffed parts no product can overflow, so only the field's own limit applies.
  if (perBoard.Parts <= 0)
    return LargestTypedCount;
  // No total exceeds Parts times the boards, so int32 max divided by Parts keeps every total in
  // range. With Parts 5000 the limit is 429496; with Parts 2 it is 1073741823, capped to
  // 999999999.
  return std::min(std::numeric_limits<int32_t>::max() / perBoard.Parts, LargestTypedCount);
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
  // The hooks let code elsewhere reset the build, ask whether the window is visible and recount
  // it.
  hooks_.Bind(FoundationHooks.ResetBuildInfo, [this] { ResetBuild(); });
  hooks_.Bind(MainTreeHooks.BuildInfoVisible, [this] { return isVisible(); });
  hooks_.Bind(MainTreeHooks.CalcBuildInfo, [this] { CalcBuildInfo(); });
}

TBuildInfoForm::~TBuildInfoForm() = default;

int32_t TBuildInfoForm::Boards() const {
  const QString text = BrdCount->text().trimmed();
  // A count that is no integer, or is below 1, reads as 1: "abc" and "0" both give 1.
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
  lastGoodCount_ = 1;
  for (QCheckBox *box : {BuildTopBox, BuildBotBox, AddMachBox, AddHandSmtBox, AddHandTHTBox})
    box->setChecked(true);
}

std::optional<int64_t> TBuildInfoForm::TypedCount() const {
  const QString text = BrdCount->text().trimmed();
  // "12" gives 12. An all-digit string too long for IsIntStr gives int64 max, or int64 min with a
  // leading minus. "12a" and "" give nothing.
  if (IsIntStr(text))
    return text.toLongLong();
  // A whole number too long for the field is too many (or too few) boards,
  // not a typing error.
  const bool negative = text.startsWith(u'-');
  const QStringView digits = QStringView(text).mid(negative ? 1 : 0);
  if (digits.isEmpty() ||
      !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
    return std::nullopt;
  return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

QString TBuildInfoForm::FitBoardCount(const TBuildCounts &perBoard, int64_t typed) {
  // Take Parts 5000, typed 500000 and lastGoodCount_ 10: the field goes back to 10 and the message
  // says the count "stays". If the last good count now exceeds the limit, the field takes the
  // limit and the message says "is now".
  const int32_t largest = LargestBoardCount(perBoard);
  if (typed <= largest)
    return QString();
  // The field holds a count that fits before anything is said: the box's
  // closing activates the window again, and that recount finds nothing to
  // say.
  const QString refused = BrdCount->text().trimmed();
  const int32_t kept = std::min(lastGoodCount_, largest);
  BrdCount->setText(QString::number(kept));
  return QStringLiteral("Too Many Boards: ") + refused +
         QStringLiteral("\n\rThe totals of this job's %1 parts per board would not fit. The "
                        "largest count this job allows is %2; the count %3 %4.")
             .arg(perBoard.Parts)
             .arg(largest)
             .arg(kept == lastGoodCount_ ? QStringLiteral("stays") : QStringLiteral("is now"))
             .arg(kept);
}

void TBuildInfoForm::CalcBuildInfo() {
  const std::optional<int64_t> typed = TypedCount();
  if (!typed) {
    // The totals of an earlier count would read as this one's.
    for (QLineEdit *total : {TotMachParts, HandSMTParts, TotHandParts})
      total->clear();
    BrdCount->setFocus();
    QApplication::beep();
    return;
  }
  // The limit depends on the per-board Parts, so the count is made before the fit check. Choices
  // is called again after the check so Boards reads the count that was put back.
  const TBuildCounts perBoard = CountPerBoard(BomTable(), Choices());
  const QString refused = FitBoardCount(perBoard, *typed);
  // A huge negative count passes the fit check, because it is below the limit, and is shown here
  // as 1.
  if (*typed < 1)
    BrdCount->setText(QStringLiteral("1"));
  lastGoodCount_ = Boards();
  const TBuildCounts c = WithTotals(perBoard, Choices());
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
  // The message comes last, after every box holds the kept count's results.
  if (!refused.isEmpty())
    ShowMessage(refused);
}

void TBuildInfoForm::done(int result) {
  const std::optional<int64_t> typed = TypedCount();
  if (!typed) {
    QApplication::beep();
    BrdCount->setFocus();
    ShowMessage(BadCountMessage);
    return;
  }
  // A count typed and not yet counted: refused here, and the window stays
  // open with the count it keeps.
  if (*typed > LargestBoardCount(CountPerBoard(BomTable(), Choices()))) {
    CalcBuildInfo();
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
  // The window recounts from the table as it stands each time it becomes active.
  if (event->type() == QEvent::ActivationChange && isActiveWindow())
    ShowingErrors([this] { CalcBuildInfo(); });
}

bool TBuildInfoForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == BrdCount && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ShowingErrors([this] { CalcBuildInfo(); });
      // Returning true consumes Enter, so the dialog never sees it.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
