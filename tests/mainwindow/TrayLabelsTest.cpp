// Tray cells and pill-box labels: the cell walk, assignment in sort-code
// order, the tray's 160 cells, which labels print, the sort-code log and
// the label printed through a printer found by name.
#include "BuildInfo.h"
#include "FileChoice.h"
#include "LineItemFixture.h"
#include "PdfWords.h"
#include "Reports.h"
#include "TrayLabels.h"
#include "UtilFiles.h"
#include "UserInput.h"

#include <QPdfWriter>
#include <QProcess>
#include <QTest>
#include <QStandardPaths>
#include <QTest>

namespace {

TEST(TrayCellTest, NextTrayCellWalksTheTray) {
  const struct {
    const char *cell, *next;
  } cases[] = {{"A0", "A1"}, {"A1", "A2"}, {"A7", "A8"}, {"A8", "B1"}, {"A9", "B1"},
               {"H8", "J1"}, {"N8", "P1"}, {"W8", "Y1"}, {"Y7", "Y8"},
               {"Y8", ""},   // the tray's last cell
               {"Z5", "Z6"}, {"I8", ""}, {"a1", ""},  {"A", ""},   {"A10", ""},
               {"AB", ""},   {"", ""},   {"1A", ""}};
  for (const auto &c : cases)
    EXPECT_EQ(NextTrayCell(QString::fromLatin1(c.cell)), QString::fromLatin1(c.next)) << c.cell;
  EXPECT_EQ(FirstFreeTrayCell({}), QStringLiteral("A1"));
  EXPECT_EQ(FirstFreeTrayCell({{"B3", "X"}, {"A8", "Y"}}), QStringLiteral("B4"));
}

class TrayLabelsTest : public LineItemJobTest {
protected:
  void SetUp() override {
    LineItemJobTest::SetUp();
    CreateReportTable(*data_.ReportTable);
    IniPartNumberFormat = QStringLiteral("PN- 3");
    DefaultPrinter = QStringLiteral("PT-P700");
    JobFileName = home_.File(QStringLiteral("LongJobName.QZV"));
    TestSupport::WriteAll(JobFileName, "job");
    form_ = std::make_unique<TTrayLabelForm>();
  }
  void TearDown() override {
    form_.reset();
    JobFileName.clear();
    IniPartNumberFormat.clear();
    DefaultPrinter.clear();
    TrayLabelList.clear();
    LineItemJobTest::TearDown();
  }

  // One part per part number, with its sort code in the parts database.
  void AddCoded(const QString &ref, const QString &partNum, const QString &sortCode) {
    AddPart({.Ref = ref, .PartNum = partNum, .Desc = QStringLiteral("DESC ") + partNum});
    if (!sortCode.isNull())
      AddMrp(partNum, QStringLiteral("R0603"), QStringLiteral("R0603"), sortCode);
  }
  void Open() {
    BuildLineItemModel(1);
    ASSERT_TRUE(FillLabelSections(TBuildChoices()));
    form_->Boards = 1;
    form_->show();
  }
  // Closed and opened again by the user.
  void OpenAgain() {
    form_->close();
    form_->show();
  }
  QString Cells() const {
    QStringList cells;
    for (const TTrayRow &r : form_->Rows)
      cells << r.PartNum + u'=' + r.Cell;
    return cells.join(u' ');
  }
  QString ListText() const {
    QStringList cells;
    for (const TTrayLabelRec &r : TrayLabelList)
      cells << r.CellCode + u'=' + r.PartNum;
    return cells.join(u' ');
  }
  QStringList Printed() const {
    QStringList cells;
    for (const TLabFormatPBRec &lab : form_->LabelsToPrint())
      cells << lab.EdgeCode;
    return cells;
  }

  std::unique_ptr<TTrayLabelForm> form_;
};

TEST_F(TrayLabelsTest, NewPartNumbersGetCellsInSortCodeOrder) {
  // Nine part numbers whose sort codes run opposite to their designators.
  for (int i = 1; i <= 9; ++i)
    AddCoded(QStringLiteral("R%1").arg(i), QStringLiteral("PN-%1").arg(i, 3, 10, QLatin1Char('0')),
             QStringLiteral("RES|%1K|A%2").arg(10 - i).arg(i % 8 + 1));
  AddCoded(QStringLiteral("C1"), QStringLiteral("BAD-1"), QStringLiteral("CAP|1U|B1")); // format
  AddCoded(QStringLiteral("C2"), QStringLiteral("PN-900"), QStringLiteral("nonsense"));
  Open();
  EXPECT_EQ(form_->OpeningNewCell, QStringLiteral("A1"));
  EXPECT_EQ(form_->FirstNewCell, QStringLiteral("B2"));
  EXPECT_TRUE(JobModified);
  // Case-insensitive order of the sort-code column: leading blank first.
  EXPECT_EQ(Cells(), QStringLiteral("BAD-1= PN-900= PN-009=A1 PN-008=A2 PN-007=A3 PN-006=A4 "
                                    "PN-005=A5 PN-004=A6 PN-003=A7 PN-002=A8 PN-001=B1"));
  EXPECT_EQ(form_->Rows[0].SortCode, QStringLiteral(" CAP|1U|B1"));
  EXPECT_EQ(form_->Rows[1].SortCode, QStringLiteral(" Noce")); // rejected by the database copy
  EXPECT_EQ(form_->Rows[1].Color, QColor(255, 192, 192));
  EXPECT_EQ(form_->Rows[2].SortCode, QStringLiteral("RES 1K"));
  EXPECT_EQ(form_->Rows[2].Color, QColor(192, 220, 192));
  EXPECT_EQ(form_->TrayGrid->item(2, 0)->text(), QStringLiteral("A1"));
  EXPECT_EQ(form_->TrayGrid->item(2, 2)->text(), QStringLiteral("PN-009"));
  EXPECT_EQ(TrayLabelList.size(), 9u);

  // Opened again: the cells stay, nothing is added.
  JobModified = false;
  OpenAgain();
  EXPECT_EQ(TrayLabelList.size(), 9u);
  EXPECT_FALSE(JobModified);
  EXPECT_EQ(form_->OpeningNewCell, QStringLiteral("B2"));
}

TEST_F(TrayLabelsTest, AllNewAndSelectedPrintTheirRows) {
  TrayLabelList.push_back({QStringLiteral("A1"), QStringLiteral("PN-100")});
  AddCoded(QStringLiteral("R1"), QStringLiteral("PN-100"), QStringLiteral("RES|1K|A6"));
  AddCoded(QStringLiteral("R2"), QStringLiteral("PN-200"), QStringLiteral("RES|2K|A7"));
  AddCoded(QStringLiteral("R3"), QStringLiteral("PN-300"), QStringLiteral("RES|3K|A8"));
  AddCoded(QStringLiteral("R4"), QStringLiteral("PN-400"), QString()); // not in the database
  Open();
  EXPECT_EQ(Cells(), QStringLiteral("PN-400= PN-100=A1 PN-200=A2 PN-300=A3"));
  UserInput::Click(form_->PrintAllBtn);
  EXPECT_EQ(Printed(), (QStringList{"A1", "A2", "A3"}));
  form_->FirstCell->setText(QStringLiteral("A2"));
  form_->LastCell->setText(QStringLiteral("A2"));
  EXPECT_EQ(Printed(), QStringList{"A2"});
  // "New": the cells given since the window opened, not those after the walk.
  UserInput::Click(form_->PrintNewBtn);
  EXPECT_EQ(Printed(), (QStringList{"A2", "A3"}));
  UserInput::Click(form_->PrintSelectedBtn);
  EXPECT_TRUE(Printed().isEmpty());
  QTest::mouseClick(form_->TrayGrid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    UserInput::RowPoint(form_->TrayGrid, form_->TrayGrid->model()->index(3, 0)));
  EXPECT_EQ(Printed(), QStringList{"A3"});
  // A Ctrl+click takes the highlight away: nothing is selected to print;
  // a key that moves the highlight moves what is printed with it.
  QTest::mouseClick(form_->TrayGrid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    UserInput::RowPoint(form_->TrayGrid, form_->TrayGrid->model()->index(3, 0)));
  EXPECT_TRUE(Printed().isEmpty());
  QTest::mouseClick(form_->TrayGrid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    UserInput::RowPoint(form_->TrayGrid, form_->TrayGrid->model()->index(3, 0)));
  QTest::keyClick(form_->TrayGrid, Qt::Key_Up);
  EXPECT_EQ(Printed(), QStringList{"A2"});
  UserInput::Click(form_->PrintAllBtn);
  EXPECT_EQ(form_->HighlightedTrayRow(), -1);

  // The label's texts.
  UserInput::Click(form_->PrintAllBtn);
  form_->FirstCell->setText(QStringLiteral("A0"));
  form_->LastCell->setText(QStringLiteral("Z9"));
  const TLabFormatPBRec lab = form_->LabelsToPrint().at(0);
  EXPECT_EQ(lab.BarCodeNum, QStringLiteral("100"));
  EXPECT_EQ(lab.Printer, QStringLiteral("PT-P700"));
  EXPECT_EQ(lab.CompType, QStringLiteral("RES"));
  EXPECT_EQ(lab.CompValue, QStringLiteral("1K"));
  EXPECT_EQ(lab.EdgeCode, QStringLiteral("A1"));
  EXPECT_EQ(lab.BinEdgeCode, QStringLiteral("A6"));
  EXPECT_EQ(lab.PartNumStr, QStringLiteral("PN-100"));
  EXPECT_EQ(lab.JobName, QStringLiteral("R1 - LongJob")); // seven characters of the job
  EXPECT_EQ(lab.Quantity, QStringLiteral("1"));
}

// The clicked row is not kept from one opening to the next, so an opening
// never starts on "Selected" with nothing selected.
TEST_F(TrayLabelsTest, ReopeningAfterSelectedPrintsSomething) {
  AddCoded(QStringLiteral("R1"), QStringLiteral("PN-100"), QStringLiteral("RES|1K|A6"));
  AddCoded(QStringLiteral("R2"), QStringLiteral("PN-200"), QStringLiteral("RES|2K|A7"));
  Open();
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  QTest::mouseClick(form_->PrintSelectedBtn, Qt::LeftButton);
  const QRect cell = form_->TrayGrid->visualItemRect(form_->TrayGrid->item(1, 0));
  QTest::mouseClick(form_->TrayGrid->viewport(), Qt::LeftButton, {}, cell.center());
  ASSERT_EQ(Printed(), QStringList{"A2"});
  form_->hide();
  form_->show();
  EXPECT_FALSE(form_->PrintSelectedBtn->isChecked());
  EXPECT_EQ(Printed(), (QStringList{"A1", "A2"}));
}

// Print says what went to the printer, and that nothing did when no label
// is chosen.
TEST_F(TrayLabelsTest, PrintSaysWhatWasPrintedOrThatNothingWas) {
  TLabelEngPB engine;
  int opened = 0;
  const TLabelPrinters previous = SetLabelPrinters(
      {[] { return QStringList{QStringLiteral("Brother PT-P700")}; },
       [&](const QString &) -> std::unique_ptr<QPagedPaintDevice> {
         return std::make_unique<QPdfWriter>(home_.File(QStringLiteral("tray%1.pdf").arg(++opened)));
       }});
  AddCoded(QStringLiteral("R1"), QStringLiteral("PN-100"), QStringLiteral("RES|1K|A6"));
  AddCoded(QStringLiteral("R2"), QStringLiteral("PN-200"), QStringLiteral("RES|2K|A7"));
  Open();
  UserInput::Click(form_->PrintSelectedBtn); // no row selected
  messages_.Clear();
  QTest::mouseClick(form_->PrintBtn, Qt::LeftButton);
  EXPECT_EQ(messages_.Texts(), QStringList{QStringLiteral("Nothing Printed: No Tray Label Chosen.")});
  EXPECT_EQ(opened, 0);

  // All labels go out in one run, one label a page.
  UserInput::Click(form_->PrintAllBtn);
  messages_.Clear();
  QTest::mouseClick(form_->PrintBtn, Qt::LeftButton);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(messages_.Texts(), QStringList{QStringLiteral("2 of 2 Tray Labels Sent to PT-P700")});
  if (PdfToTextPresent()) {
    EXPECT_EQ(ReadPdfWords(home_.File(QStringLiteral("tray1.pdf"))).size(), 2u);
  }

  // A printer that is not there is said once for all the labels.
  DefaultPrinter = QStringLiteral("Zebra");
  messages_.Clear();
  QTest::mouseClick(form_->PrintBtn, Qt::LeftButton);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(messages_.Texts(), QStringList{QStringLiteral("Default Printer: Zebra Not Found.")});
  SetLabelPrinters(previous);
}

// When Print finds nothing, it says why: a job with no row that can become
// a label says so and what a label needs; rows outside the chosen cells say
// which cells were asked for.
TEST_F(TrayLabelsTest, PrintWithNothingToPrintSaysWhy) {
  TLabelEngPB engine;
  int opened = 0;
  const TLabelPrinters previous = SetLabelPrinters(
      {[] { return QStringList{QStringLiteral("Brother PT-P700")}; },
       [&](const QString &) -> std::unique_ptr<QPagedPaintDevice> {
         ++opened;
         return nullptr;
       }});
  const QString none = QStringLiteral(
      "Nothing Printed: No Row of This Job Can Be Printed. A tray label needs a part number "
      "that is in the parts database, with a sort code of type, value and cell, and a tray "
      "cell; this job has none.");
  struct Case {
    const char *what;
    QStringList sortCodes; // one part each, PN-100 on; a null code: not in the parts database
    QString lastCell;      // typed into the last cell, when given
    QString message;
  };
  const std::vector<Case> cases = {
      {"part numbers not in the parts database", {QString(), QString()}, {}, none},
      {"sort codes without a cell", {QStringLiteral("nonsense")}, {}, none},
      {"labels outside the chosen cells", {QStringLiteral("RES|1K|A6")}, QStringLiteral("a0"),
       QStringLiteral("Nothing Printed: No Tray Label in Cells A0 to A0.")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    data_.BOMTable->EmptyTable();
    data_.MRPTable->EmptyTable();
    TrayLabelList.clear();
    form_->close();
    for (int i = 0; i < c.sortCodes.size(); ++i)
      AddCoded(QStringLiteral("R%1").arg(i + 1), QStringLiteral("PN-%1").arg(100 * (i + 1)),
               c.sortCodes[i]);
    Open();
    ASSERT_EQ(form_->Rows.size(), size_t(c.sortCodes.size()));
    if (!c.lastCell.isEmpty()) {
      form_->LastCell->setFocus();
      QTest::keyClick(form_->LastCell, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(form_->LastCell, c.lastCell);
    }
    QTest::mouseClick(form_->PrintAllBtn, Qt::LeftButton);
    ASSERT_TRUE(form_->PrintAllBtn->isChecked());
    messages_.Clear();
    QTest::mouseClick(form_->PrintBtn, Qt::LeftButton);
    EXPECT_EQ(messages_.Texts(), QStringList{c.message});
    EXPECT_EQ(opened, 0);
  }
  SetLabelPrinters(previous);
}

// The print dialog's PDF printer, kept by Set Default Printer, prints the
// labels to one PDF file beside the job, with no system printer at all;
// every label's texts whole and inside the label.
TEST_F(TrayLabelsTest, PdfPrinterPrintsTheLabelsToAFileWithTheirTextsInside) {
  if (!PdfToTextPresent())
    GTEST_SKIP() << "pdftotext not installed";
  TLabelEngPB engine;
  int opened = 0;
  const TLabelPrinters previous = SetLabelPrinters(
      {[] { return QStringList(); },
       [&](const QString &) -> std::unique_ptr<QPagedPaintDevice> {
         ++opened;
         return nullptr;
       }});
  QStringList asked;
  const TFileChoiceHook previousChoice = SetFileChoiceHook([&](const TFileChoice &c) {
    asked << c.Title;
    return QString();
  });
  DefaultPrinter = PdfPrinterName;
  IniPartNumberFormat.clear();
  const QString footprint = QStringLiteral("SW_Tactile_SPST_NO_Straight_CK_PTS636Sx25SMTRLFS");
  const QString longPn = QStringLiteral("PARTNUMBER_WITHOUT_ANY_BLANK_0123456789X");
  AddPart({.Ref = "SW1", .PartNum = longPn, .Desc = footprint + u' ' + footprint});
  AddMrp(longPn, QStringLiteral("R0603"), QStringLiteral("R0603"),
         QStringLiteral("TACTILESWITCHSPSTNO|PTS636SK25SMTRLFS|A6"));
  AddCoded(QStringLiteral("R1"), QStringLiteral("PN-100"), QStringLiteral("RES|1K|A7"));
  Open();
  messages_.Clear();
  QTest::mouseClick(form_->PrintBtn, Qt::LeftButton);
  const QString pdf = home_.File(QStringLiteral("LongJobName_TrayLab.pdf"));
  EXPECT_EQ(messages_.Texts(), QStringList{QStringLiteral("2 of 2 Tray Labels Sent to ") + pdf});
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(asked.isEmpty()) << "the job's name is taken as for the reports";
  const std::vector<TPdfPage> pages = ReadPdfWords(pdf);
  ASSERT_EQ(pages.size(), 2u);
  // Points of a part of the label, in hundredths of an inch.
  const auto points = [](double x, double w) { return QRectF(x * 0.72, 0, w * 0.72, 70 * 0.72); };
  for (const TPdfPage &page : pages) {
    EXPECT_NEAR(page.Size.width(), 792, 1);
    EXPECT_NEAR(page.Size.height(), 50.4, 1);
    // Left of the fold, the bar code's part and the description's part.
    EXPECT_EQ(WordsOutside(page, {points(0, 70), points(80, 320), points(410, 680)}), QStringList());
  }
  // Sorted by sort code: the resistor first.
  EXPECT_TRUE(TextIn(pages[1], points(80, 320)).contains(QStringLiteral("100") + longPn));
  EXPECT_TRUE(TextIn(pages[1], points(410, 680)).startsWith(footprint + footprint));
  const QString turned = TextIn(pages[1], points(0, 70));
  for (const char *whole : {"TACTILESWITCHSPSTNO", "PTS636SK25SMTRLFS"})
    EXPECT_TRUE(turned.contains(QLatin1String(whole))) << whole << "\n" << turned.toStdString();

  // Cancelled when asked for the name: nothing written, nothing said.
  ShowPDFDialog = true;
  messages_.Clear();
  QTest::mouseClick(form_->PrintBtn, Qt::LeftButton);
  ShowPDFDialog = false;
  EXPECT_EQ(asked, QStringList{QStringLiteral("Save Tray Labels")});
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join(u'|').toStdString();
  SetFileChoiceHook(previousChoice);
  SetLabelPrinters(previous);
}

TEST_F(TrayLabelsTest, TheTrayHolds160CellsAndNeverGivesOneTwice) {
  QString cell = QStringLiteral("A1");
  for (int i = 0; i < 158; ++i) {
    TrayLabelList.push_back({cell, QStringLiteral("OLD-%1").arg(i)});
    cell = NextTrayCell(cell);
  }
  EXPECT_EQ(cell, QStringLiteral("Y7"));
  AddCoded(QStringLiteral("R1"), QStringLiteral("PN-001"), QStringLiteral("RES|1K|A1"));
  AddCoded(QStringLiteral("R2"), QStringLiteral("PN-002"), QStringLiteral("RES|2K|A1"));
  AddCoded(QStringLiteral("R3"), QStringLiteral("PN-003"), QStringLiteral("RES|3K|A1"));
  AddCoded(QStringLiteral("R4"), QStringLiteral("PN-004"), QStringLiteral("RES|4K|A1"));
  Open();
  EXPECT_EQ(Cells(), QStringLiteral("PN-001=Y7 PN-002=Y8 PN-003= PN-004="));
  EXPECT_EQ(form_->FirstNewCell, QString());
  ASSERT_EQ(messages_.Texts().size(), 1);
  EXPECT_TRUE(messages_.Texts()[0].contains(QStringLiteral("PN-003, PN-004")));
  EXPECT_EQ(TrayLabelList.size(), 160u);

  // Opened again: still no cell past Y8, none given twice.
  messages_.Clear();
  OpenAgain();
  EXPECT_EQ(Cells(), QStringLiteral("PN-001=Y7 PN-002=Y8 PN-003= PN-004="));
  EXPECT_EQ(TrayLabelList.size(), 160u);
  QStringList cells;
  for (const TTrayLabelRec &r : TrayLabelList)
    cells << r.CellCode;
  cells.removeDuplicates();
  EXPECT_EQ(cells.size(), 160);
  // "New" after a full tray at opening prints nothing.
  UserInput::Click(form_->PrintNewBtn);
  EXPECT_TRUE(Printed().isEmpty());
}

TEST_F(TrayLabelsTest, SortCodeLogLayout) {
  AddCoded(QStringLiteral("R1"), QStringLiteral("PN-001"), QStringLiteral("RES|1K|A1"));
  AddCoded(QStringLiteral("R2"), QStringLiteral("PN-002"), QStringLiteral("bad"));
  for (int i = 3; i <= 7; ++i)
    AddCoded(QStringLiteral("R%1").arg(i), QStringLiteral("PN-00%1").arg(i),
             QStringLiteral("RES|%1K|A1").arg(i));
  Open();
  QStringList opened;
  SetShellOpenHook([&opened](const QString &, const QString &doc) { opened << doc; });
  UserInput::Click(form_->ReportAllBtn);
  const QString log = home_.File(QStringLiteral("TrayLabelLog.txt"));
  ASSERT_EQ(opened, QStringList{log});
  const QByteArray bytes = TestSupport::ReadAll(log);
  const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
  EXPECT_EQ(lines[0], QStringLiteral(" SortCode               Part Num        Description"));
  EXPECT_EQ(lines[1], QString());
  EXPECT_EQ(lines[2], QStringLiteral(" Noce                  PN-002         DESC PN-002"));
  EXPECT_EQ(lines[3], QStringLiteral("RES 1K                 PN-001         DESC PN-001"));
  EXPECT_EQ(lines[7], QString()) << "a blank line after every fifth row";
  EXPECT_EQ(lines.size(), 2 + 7 + 1 + 1); // the last line ends with CR LF

  opened.clear();
  UserInput::Click(form_->ReportBadBtn);
  const QStringList bad = QString::fromUtf8(TestSupport::ReadAll(log)).split(QStringLiteral("\r\n"));
  EXPECT_EQ(bad.mid(2, 1), QStringList{QStringLiteral(" Noce                  PN-002         DESC PN-002")});
  EXPECT_EQ(bad.size(), 4);

  // Nothing bad: a message, the old file left.
  TW_Data->ReportTable->First();
  form_->Rows.erase(form_->Rows.begin());
  UserInput::Click(form_->ReportBadBtn);
  EXPECT_EQ(messages_.Texts().value(0), QStringLiteral("No Bad Items Found."));
  SetShellOpenHook(nullptr);
}

TEST_F(TrayLabelsTest, PillBoxLabelPrintsOnThePrinterFoundByName) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
    GTEST_SKIP() << "pdftotext not installed";
  TLabelEngPB engine;
  QStringList printedOn;
  int n = 0;
  const TLabelPrinters previous = SetLabelPrinters(
      {[] { return QStringList{QStringLiteral("Office"), QStringLiteral("Brother PT-P700 #2")}; },
       [&](const QString &name) -> std::unique_ptr<QPagedPaintDevice> {
         printedOn << name;
         return std::make_unique<QPdfWriter>(home_.File(QStringLiteral("label%1.pdf").arg(++n)));
       }});
  TLabFormatPBRec lab;
  lab.BarCodeNum = QStringLiteral("100");
  lab.Printer = QStringLiteral("PT-P700");
  lab.CompType = QStringLiteral("RES");
  lab.CompValue = QStringLiteral("10K");
  lab.EdgeCode = QStringLiteral("B3");
  lab.BinEdgeCode = QStringLiteral("A6");
  lab.PartNumStr = QStringLiteral("PN-123");
  lab.Desc = QStringLiteral("RESISTOR 10K 0603");
  lab.JobName = QStringLiteral("R1 - LongJob");
  lab.Quantity = QStringLiteral("12");
  EXPECT_TRUE(engine.PrintLab(lab));
  EXPECT_EQ(printedOn, QStringList{QStringLiteral("Brother PT-P700 #2")});
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {home_.File(QStringLiteral("label1.pdf")), QStringLiteral("-")});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  // (pdftotext reads runs of blanks as one)
  EXPECT_TRUE(text.contains(QStringLiteral("12 - (A6) ") + QLatin1String(LabelIssuerAddress)))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("100 PN-123")));
  EXPECT_EQ(MakePillBoxReport(lab, QStringLiteral("x"))->Var(QStringLiteral("SctBotBoldQuorvel")),
            QStringLiteral("12 - (A6)  ") + QLatin1String(LabelIssuerAddress));
  EXPECT_TRUE(text.contains(QStringLiteral("RESISTOR 10K 0603")));

  // Without a cell the stock line is only the bin's cell.
  const std::unique_ptr<TReport> report = MakePillBoxReport(
      [&] {
        TLabFormatPBRec l = lab;
        l.EdgeCode.clear();
        return l;
      }(),
      QStringLiteral("x"));
  EXPECT_EQ(report->Var(QStringLiteral("SctBotBoldQuorvel")),
            QStringLiteral("(A6)  ") + QLatin1String(LabelIssuerAddress));

  lab.Printer = QStringLiteral("Zebra");
  EXPECT_FALSE(engine.PrintLab(lab));
  EXPECT_EQ(messages_.Texts(), QStringList{QStringLiteral("Default Printer: Zebra Not Found.")});
  EXPECT_EQ(n, 1);
  SetLabelPrinters(previous);
}

// Restoring the window from minimised is no new opening: the range, the
// choice, the clicked row and the cells given at the opening stay.
TEST_F(TrayLabelsTest, RestoreFromMinimisedKeepsWhatWasEntered) {
  TrayLabelList.push_back({QStringLiteral("A1"), QStringLiteral("PN-100")});
  AddCoded(QStringLiteral("R1"), QStringLiteral("PN-100"), QStringLiteral("RES|1K|A6"));
  AddCoded(QStringLiteral("R2"), QStringLiteral("PN-200"), QStringLiteral("RES|2K|A7"));
  AddCoded(QStringLiteral("R3"), QStringLiteral("PN-300"), QStringLiteral("RES|3K|A8"));
  BuildLineItemModel(1);
  ASSERT_TRUE(FillLabelSections(TBuildChoices()));
  form_->Boards = 1;
  form_->show();
  EXPECT_EQ(Cells(), QStringLiteral("PN-100=A1 PN-200=A2 PN-300=A3"));
  QTest::mouseClick(form_->PrintNewBtn, Qt::LeftButton);
  form_->FirstCell->setText(QStringLiteral("A3"));
  EXPECT_EQ(Printed(), (QStringList{"A2", "A3"}));

  TestSupport::MinimiseAndRestore(form_.get());
  EXPECT_EQ(form_->FirstCell->text(), "A3");
  EXPECT_EQ(form_->LastCell->text(), "Z9");
  EXPECT_TRUE(form_->PrintNewBtn->isChecked());
  EXPECT_EQ(Printed(), (QStringList{"A2", "A3"})); // the cells given at the opening

  QTest::mouseClick(form_->PrintSelectedBtn, Qt::LeftButton);
  form_->FirstCell->setText(QStringLiteral("A0"));
  QTest::mouseClick(form_->TrayGrid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    form_->TrayGrid->visualItemRect(form_->TrayGrid->item(1, 0)).center());
  EXPECT_EQ(Printed(), QStringList{"A2"});
  TestSupport::MinimiseAndRestore(form_.get());
  EXPECT_TRUE(form_->PrintSelectedBtn->isChecked());
  EXPECT_EQ(Printed(), QStringList{"A2"});

  // A real opening starts afresh.
  form_->close();
  form_->FirstCell->setText(QStringLiteral("B1"));
  form_->show();
  EXPECT_EQ(form_->FirstCell->text(), "A0");
  EXPECT_EQ(Cells(), QStringLiteral("PN-100=A1 PN-200=A2 PN-300=A3"));
  form_->close();
}

} // namespace
