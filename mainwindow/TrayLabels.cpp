/*
 * Builds the tray-label grid from the report table, gives a tray cell to each row with a whole
 * sort code and a well-formed part number, and prints or logs the rows. FormShow fills Rows, sorts
 * them, and hands out cells through FirstFreeTrayCell and NextTrayCell while appending to the
 * shared TrayLabelList. FillGrid then writes one grid row per entry of Rows. Print runs
 * LabelsToPrint, which filters Rows by PrintableTrayRow and the chosen radio button, and shows
 * NothingToPrintReason when no row passes. The report buttons write TrayLabelLog.txt through
 * WriteSortCodes and SortCodeLog.
 */
#include "TrayLabels.h"

#include <QItemSelectionModel>

#include "FormEvents.h"
#include "LineItems.h"
#include "Messages.h"
#include "TW_Data.h"
#include "CheckedFile.h"
#include "UtilFiles.h"
#include "UtilRefDes.h"
#include "UtilText.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QRegularExpressionValidator>
#include <QTableWidgetItem>

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <optional>

TTrayLabelForm *TrayLabelForm = nullptr;

namespace {

// Bounds the row NextTrayCell may move to; a move past it yields an empty code, which FormShow
// reads as a full tray.
constexpr int TrayRows = 20; // A to Y in the row alphabet
// Digits below this step up within a row, and digits 8 or 9 move on to digit 1 of the next row, so
// NextTrayCell never hands out digit 0.
constexpr int TrayRowCells = 8;

// Sort code of a part number in the parts-database copy; none without one.
std::optional<QString> MrpSortCode(const QString &partNum) {
  // With no data module or the parts copy closed, every part reads as absent: no row is printable
  // and WriteSortCodes lists every row as bad.
  if (!TW_Data || !TW_Data->MRPTable->Active())
    return std::nullopt;
  // COALESCE turns a NULL sort code into empty text, so a listed part always gives a value; only a
  // missing row gives nullopt.
  SQLite::Statement q(TW_Data->Connection.Db(),
                      "SELECT COALESCE(SortCode, '') FROM \"MRPTable\" WHERE PartNum = ?");
  q.bind(1, partNum.toStdString());
  if (!q.executeStep())
    return std::nullopt;
  return QString::fromUtf8(q.getColumn(0).getText());
}

QString TrayLogPath() {
  const QFileInfo job(JobFileName);
  // The log goes beside the job file, or into HomeDir before the job has a file name.
  const QString folder = !JobFileName.isEmpty() ? job.absolutePath() : HomeDir;
  return QDir(folder).filePath(QStringLiteral("TrayLabelLog.txt"));
}

} // namespace

QString NextTrayCell(const QString &cell) {
  // The upper bound on the digit is needed because QChar::isDigit also accepts digits of other
  // scripts, and all of those lie above '9'.
  if (cell.size() != 2 || cell[0] < u'A' || cell[0] > u'Z' || !cell[1].isDigit() ||
      cell[1] > u'9')
    return QString();
  const int digit = cell[1].unicode() - u'0';
  // For example, "B3" gives "B4" and "B7" gives "B8"; digits 8 and 9 fall through to the next row.
  if (digit < TrayRowCells)
    return cell.left(1) + QChar(u'0' + digit + 1);
  // The next row's letters come from RowLetterIndex and RowLetters; an index outside 1 to TrayRows
  // yields an empty code.
  const int row = RowLetterIndex(cell[0]) + 1;
  if (row < 1 || row > TrayRows)
    return QString();
  return RowLetters(row) + QLatin1Char('1');
}

QString FirstFreeTrayCell(const TTrayLabelArray &list) {
  // Starts below every real cell, so an empty list gives NextTrayCell("A0") = "A1". Plain text
  // order matches tray order for one letter and one digit: "B1" > "A8".
  QString greatest = QStringLiteral("A0");
  for (const TTrayLabelRec &r : list)
    if (r.CellCode > greatest)
      greatest = r.CellCode;
  return NextTrayCell(greatest);
}

void FindTrayLabel(const QString &PartNum, QString &TLabel) {
  // With a part number listed twice, only the first cell counts. Callers that must detect "none"
  // pass an empty TLabel.
  for (const TTrayLabelRec &r : TrayLabelList)
    if (r.PartNum == PartNum) {
      TLabel = r.CellCode;
      return;
    }
}

TTrayLabelForm::TTrayLabelForm(QWidget *parent) : QDialog(parent) {
  setupUi(this);
  SetUpStartUpWindow(this, "TrayLabelForm", QStringLiteral("Print Tray Labels"), "TrayLabels");
  // One width per column, in the order FillGrid writes them: cell, sort code, part number,
  // quantity, description, reference designators.
  const int widths[] = {51, 125, 90, 32, 323, 193};
  for (int c = 0; c < 6; ++c)
    TrayGrid->setColumnWidth(c, widths[c]);
  TrayGrid->verticalHeader()->setVisible(false);
  // The cell edits take capitals as typed.
  for (QLineEdit *edit : {FirstCell, LastCell}) {
    edit->setMaxLength(2);
    connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
      // setText moves the cursor to the end, so it is put back where the user was typing.
      const int pos = edit->cursorPosition();
      edit->setText(UpperCaseAscii(text));
      edit->setCursorPosition(pos);
    });
  }
  connect(PrintAllBtn, &QRadioButton::clicked, this, [this] { PrintAllBtnClick(); });
  // New shares All's handler: both drop the selection and its red border, which only Selected
  // uses.
  connect(PrintNewBtn, &QRadioButton::clicked, this, [this] { PrintAllBtnClick(); });
  connect(PrintSelectedBtn, &QRadioButton::clicked, this, [this] { PrintSelectedBtnClick(); });
  connect(ReportBadBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { ReportBadBtnClick(); }); });
  connect(ReportAllBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { ReportAllBtnClick(); }); });
  connect(PrintBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { PrintBtnClick(); }); });
  // The lookup returns empty text for a part without a cell, because cell starts empty.
  hooks_.Bind(MainTreeHooks.FindTrayLabel, [](const QString &partNum) {
    QString cell;
    FindTrayLabel(partNum, cell);
    return cell;
  });
}

TTrayLabelForm::~TTrayLabelForm() = default;

void TTrayLabelForm::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (IsFormOpening(event))
    ShowingErrors([this] { FormShow(); });
}

void TTrayLabelForm::FormShow() {
  // A0 to Z9 spans every two-character cell code in text order, so All starts out taking every
  // printable row.
  FirstCell->setText(QStringLiteral("A0"));
  LastCell->setText(QStringLiteral("Z9"));
  Rows.clear();
  TDataTable &t = *TW_Data->ReportTable;
  for (t.First(); !t.Eof(); t.Next()) {
    TTrayRow row;
    row.RawSortCode = t.FieldByName(QStringLiteral("SortCode")).AsString();
    row.PartNum = t.FieldByName(QStringLiteral("Part_Number")).AsString();
    row.RefDes = SortRefDesList(
        t.FieldByName(QStringLiteral("Ref_Des")).AsString().replace(u',', u' '));
    // Count per board times the board count, widened to 64 bits so the product cannot overflow
    // int.
    row.Qty = int64_t(t.FieldByName(QStringLiteral("Count")).AsInteger()) * Boards;
    row.Desc = t.FieldByName(QStringLiteral("Description")).AsString();
    QString type, value, cell;
    const bool good = SplitSortCode(row.RawSortCode, type, value, cell) &&
                      MatchPartNumberFormat(row.PartNum, IniPartNumberFormat);
    // A bad row gets a leading space. A space sorts before letters and digits, so these rows
    // gather at the top.
    row.SortCode = good ? row.RawSortCode : u' ' + row.RawSortCode;
    Rows.push_back(row);
  }
  // stable_sort keeps report order among codes that are equal apart from case.
  std::stable_sort(Rows.begin(), Rows.end(), [](const TTrayRow &a, const TTrayRow &b) {
    return a.SortCode.compare(b.SortCode, Qt::CaseInsensitive) < 0;
  });
  // Taken before any new cell is handed out. OpeningNewCell keeps it so New prints the cells given
  // from this opening on.
  FirstNewCell = FirstFreeTrayCell(TrayLabelList);
  OpeningNewCell = FirstNewCell;
  // The grid is filled anew and highlights nothing, so "Selected" would
  // print nothing: the opening starts from "All".
  if (PrintSelectedBtn->isChecked())
    PrintAllBtn->setChecked(true);
  // Rows whose part number already has a cell take it here, and the next loop leaves them
  // uncoloured.
  for (TTrayRow &row : Rows)
    FindTrayLabel(row.PartNum, row.Cell);
  QStringList leftOut;
  for (TTrayRow &row : Rows) {
    QString type, value, cell;
    if (!SplitSortCode(row.RawSortCode, type, value, cell)) {
      // Red marks a sort code that cannot be split; such a row gets no cell.
      row.Color = QColor(255, 192, 192);
      continue;
    }
    if (!row.Cell.isEmpty() || !MatchPartNumberFormat(row.PartNum, IniPartNumberFormat))
      continue;
    // A part number on two rows keeps the one cell it was given.
    FindTrayLabel(row.PartNum, row.Cell);
    if (row.Cell.isEmpty()) {
      // FirstNewCell becomes empty once NextTrayCell passes the last cell, so every later new part
      // number is only reported.
      if (FirstNewCell.isEmpty()) {
        leftOut << row.PartNum;
        continue;
      }
      row.Cell = FirstNewCell;
      // The new entry makes the job changed. It also lets the lookup just above find this cell for
      // a later row with the same part number.
      TrayLabelList.push_back({FirstNewCell, row.PartNum});
      JobModified = true;
      FirstNewCell = NextTrayCell(FirstNewCell);
    }
    // The shown code drops its cell part. Rows were already sorted on the earlier text.
    row.SortCode = type + u' ' + value;
    row.Color = QColor(192, 220, 192);
  }
  FillGrid();
  if (!leftOut.isEmpty())
    ShowMessage(QStringLiteral("The tray is full (cells A1 to Y8). No cell for: ") +
                leftOut.join(QStringLiteral(", ")));
}

void TTrayLabelForm::FillGrid() {
  // Sorting stays off so that grid row r is Rows[r]; HighlightedTrayRow and LabelsToPrint depend
  // on that match.
  TrayGrid->setSortingEnabled(false);
  TrayGrid->clearContents();
  TrayGrid->setRowCount(std::max<int>(1, int(Rows.size())));
  for (int r = 0; r < int(Rows.size()); ++r) {
    const TTrayRow &row = Rows[size_t(r)];
    const QString texts[] = {row.Cell, row.SortCode, row.PartNum, QString::number(row.Qty),
                             row.Desc, row.RefDes};
    for (int c = 0; c < 6; ++c) {
      auto *item = new QTableWidgetItem(texts[c]);
      item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      if (row.Color.isValid())
        item->setBackground(row.Color);
      TrayGrid->setItem(r, c, item);
    }
  }
}

// The one place that says which row "Selected" prints: the highlighted one;
// -1 when none is highlighted.
int TTrayLabelForm::HighlightedTrayRow() const {
  const QModelIndex current = TrayGrid->currentIndex();
  const QItemSelectionModel *selection = TrayGrid->selectionModel();
  // A valid current index alone does not count, because it can survive the selection being cleared
  // by All or New.
  return current.isValid() && selection && selection->isSelected(current) ? current.row() : -1;
}

void TTrayLabelForm::PrintAllBtnClick() {
  // With the selection cleared, Selected prints nothing until a row is picked again.
  TrayGrid->setStyleSheet(QString());
  TrayGrid->clearSelection();
}

void TTrayLabelForm::PrintSelectedBtnClick() {
  TrayGrid->setStyleSheet(QStringLiteral("QTableWidget::item:selected { border: 2px solid red; }"));
}

// The one rule for a row that can become a label: its part number in the
// parts database, that part's sort code whole (type, value, cell), and a
// tray cell of its own.
static bool PrintableTrayRow(const TTrayRow &row, QString &type, QString &value, QString &bin) {
  // The sort code comes from the parts database, not from the report table.
  const std::optional<QString> sortCode = MrpSortCode(row.PartNum);
  return sortCode && SplitSortCode(*sortCode, type, value, bin) && row.Cell.size() == 2;
}

QString TTrayLabelForm::NothingToPrintReason() const {
  // Checked first so the message can tell a job with no printable row apart from a choice that
  // matched none.
  const bool anyPrintable = std::any_of(Rows.begin(), Rows.end(), [](const TTrayRow &row) {
    QString type, value, bin;
    return PrintableTrayRow(row, type, value, bin);
  });
  if (!anyPrintable)
    return QStringLiteral("Nothing Printed: No Row of This Job Can Be Printed. A tray label needs "
                          "a part number that is in the parts database, with a sort code of "
                          "type, value and cell, and a tray cell; this job has none.");
  if (PrintAllBtn->isChecked())
    return QStringLiteral("Nothing Printed: No Tray Label in Cells ") + FirstCell->text() +
           QStringLiteral(" to ") + LastCell->text() + u'.';
  if (PrintNewBtn->isChecked())
    return QStringLiteral("Nothing Printed: No New Tray Label.");
  return QStringLiteral("Nothing Printed: No Tray Label Chosen.");
}

std::vector<TLabFormatPBRec> TTrayLabelForm::LabelsToPrint() const {
  std::vector<TLabFormatPBRec> labels;
  // Only the first seven characters of the job file's base name go on the label.
  const QString job = QFileInfo(JobFileName).completeBaseName().left(7);
  const QString first = FirstCell->text(), last = LastCell->text();
  const int highlighted = HighlightedTrayRow();
  for (int r = 0; r < int(Rows.size()); ++r) {
    const TTrayRow &row = Rows[size_t(r)];
    QString type, value, bin;
    if (!PrintableTrayRow(row, type, value, bin))
      continue;
    // All takes cells between the two edits in text order, both included. New takes cells at or
    // after the cell that was free at opening; from "C3" that is C3, C4 and on, and none if the
    // tray was full. Selected takes only the highlighted row.
    const bool take =
        (PrintAllBtn->isChecked() && row.Cell >= first && row.Cell <= last) ||
        (PrintNewBtn->isChecked() && !OpeningNewCell.isEmpty() && row.Cell >= OpeningNewCell) ||
        (PrintSelectedBtn->isChecked() && r == highlighted);
    if (!take)
      continue;
    TLabFormatPBRec lab;
    lab.BarCodeNum = QStringLiteral("100");
    lab.Printer = DefaultPrinter;
    lab.CompType = type;
    lab.CompValue = value;
    lab.EdgeCode = row.Cell;
    lab.BinEdgeCode = bin;
    lab.PartNumStr = row.PartNum;
    lab.Desc = row.Desc;
    lab.JobName = FirstRefDes(row.RefDes) + QStringLiteral(" - ") + job;
    lab.Quantity = QString::number(row.Qty);
    labels.push_back(lab);
  }
  return labels;
}

void TTrayLabelForm::PrintBtnClick() {
  // Without a label engine, Print does nothing and shows no message.
  if (!LabelEngPB)
    return;
  const std::vector<TLabFormatPBRec> labels = LabelsToPrint();
  if (labels.empty()) {
    ShowMessage(NothingToPrintReason());
    return;
  }
  // One run for all labels: a printer that is not there is said once.
  QString where;
  // PrintLabs returns how many labels went out and fills where with the destination.
  const int printed = LabelEngPB->PrintLabs(labels, &where);
  // The printer said nothing itself: say what went out.
  if (printed > 0)
    ShowMessage(QString::number(printed) + QStringLiteral(" of ") + QString::number(labels.size()) +
                QStringLiteral(" Tray Labels Sent to ") + where);
}

QStringList TTrayLabelForm::SortCodeLog(const std::vector<const TTrayRow *> &rows) {
  // A heading and a blank line, then one line per row, with a blank line after every fifth row.
  QStringList lines{QStringLiteral(" SortCode               Part Num        Description"), QString()};
  int n = 0;
  for (const TTrayRow *row : rows) {
    // Columns are filled, never cut: a longer code or number is written whole.
    lines << row->SortCode.leftJustified(20) + QStringLiteral("   ") + row->PartNum.leftJustified(12) +
                 QStringLiteral("   ") + row->Desc.trimmed();
    if (++n % 5 == 0)
      lines << QString();
  }
  return lines;
}

void TTrayLabelForm::WriteSortCodes(bool badOnly) {
  std::vector<const TTrayRow *> rows;
  for (const TTrayRow &row : Rows) {
    if (badOnly) {
      QString type, value, cell;
      // A row is bad when its report sort code does not split or its part number is not in the
      // parts database.
      if (SplitSortCode(row.RawSortCode, type, value, cell) && MrpSortCode(row.PartNum))
        continue;
    }
    rows.push_back(&row);
  }
  if (badOnly && rows.empty()) {
    ShowMessage(QStringLiteral("No Bad Items Found."));
    return;
  }
  const QString path = TrayLogPath();
  QByteArray bytes;
  // Each line ends in CR LF.
  for (const QString &line : SortCodeLog(rows))
    bytes += line.toUtf8() + "\r\n";
  QString reason;
  if (!WriteFileChecked(path, bytes, &reason)) {
    ShowMessage(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + reason);
    return;
  }
  // The log is opened only after it was written.
  ShellOpen(this, QString(), path);
}

void TTrayLabelForm::ReportBadBtnClick() {
  WriteSortCodes(true);
}

void TTrayLabelForm::ReportAllBtnClick() {
  WriteSortCodes(false);
}
