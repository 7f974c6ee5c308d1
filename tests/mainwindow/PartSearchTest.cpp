/*
 * Tests of the part search window, run against a main window on a four-part job. Typing a
 * designator and pressing Enter selects its tree node, loads the line-item editor and hides the
 * window. A text search lists matching line items in sorted order, and ResultNodes holds the tree
 * node of each row. The status report lists parts missing from the schematic, the PCB or the BOM.
 * The fixture swaps the shell-open hook for one that records each opened document in opened_, so
 * the log written on a double click can be checked without launching anything, and TearDown puts
 * the previous hook back.
 */
#include "PartSearch.h"
#include "LineItemEditor.h"
#include "LineItemFixture.h"
#include "MainScrn.h"
#include "UserInput.h"
#include "UtilFiles.h"

#include <QTest>

namespace {

class PartSearchTest : public LineItemJobTest {
protected:
  void SetUp() override {
    LineItemJobTest::SetUp();
    main_ = std::make_unique<TMainForm>(); // becomes MainForm until destroyed
    search_ = std::make_unique<TPartSearchForm>();
    previousShell_ =
        SetShellOpenHook([this](const QString &, const QString &doc) { opened_ << doc; });
  }
  // JobFileName and AbsentPartsFound are globals that tests set and that outlive the fixture, so
  // they are cleared here. The search form is destroyed before the main form, the reverse of the
  // order they were made in.
  void TearDown() override {
    SetShellOpenHook(previousShell_);
    search_.reset();
    main_.reset();
    JobFileName.clear();
    AbsentPartsFound = false;
    LineItemJobTest::TearDown();
  }
  // The four parts are chosen for the text searches. "0603" is in R12's package, C3's decal and
  // U1's part number, but nowhere in D1. "so" begins the packages of U1 and D1 only. RefreshTree
  // builds the tree nodes that the searches select.
  void Job() {
    AddPart(
        {.Ref = "R12", .PartNum = "PN-R", .Package = "R0603", .Decal = "R0603", .Desc = "RES 10K"});
    AddPart({.Ref = "C3",
             .PartNum = "PN-C",
             .Value = "1U",
             .Package = "C0805",
             .Decal = "C0603",
             .Desc = "CAP"});
    AddPart({.Ref = "U1",
             .PartNum = "PN-0603-X",
             .Value = "",
             .Package = "SO8",
             .Decal = "SO8",
             .Desc = "IC"});
    AddPart({.Ref = "D1",
             .PartNum = "PN-D",
             .Value = "",
             .Package = "SOD",
             .Decal = "SOD",
             .Desc = "DIODE"});
    main_->RefreshTree();
  }
  // Flips one presence column, such as InPCB or InSCH, on the BOM row of a designator. A failed
  // locate ends only this helper, and the calling test goes on.
  void SetPresence(const QString &ref, const char *column, bool on) {
    ASSERT_TRUE(LocateRefStr(ref));
    data_.BOMTable->Edit();
    data_.BOMTable->FieldByName(QString::fromLatin1(column)).SetAsBoolean(on);
    data_.BOMTable->Post();
  }
  QStringList Results() {
    QStringList texts;
    for (int i = 0; i < search_->ResultText->count(); ++i)
      texts << search_->ResultText->item(i)->text();
    return texts;
  }
  // Returns an empty string when the tree has no current item, so "nothing selected" differs from
  // a wrong part.
  QString SelectedRef() {
    QTreeWidgetItem *node = main_->MainTree->currentItem();
    return node ? main_->NodeRefDes(node) : QString();
  }

  std::unique_ptr<TMainForm> main_;
  std::unique_ptr<TPartSearchForm> search_;
  QStringList opened_;
  TShellOpenHook previousShell_;
};

TEST_F(PartSearchTest, DesignatorIsTypedInCapitalsAndEnterSelectsItsPart) {
  Job();
  search_->show();
  QTest::keyClicks(search_->RefDesSrch, "r12");
  // Lower-case keys typed into the field show as capitals.
  EXPECT_EQ(search_->RefDesSrch->text(), "R12");
  QTest::keyClick(search_->RefDesSrch, Qt::Key_Return);
  EXPECT_EQ(SelectedRef(), "R12");
  EXPECT_EQ(main_->LineItemEditBox->Kelt_PNum->text(), "PN-R"); // loaded into the editor
  EXPECT_FALSE(search_->isVisible());

  search_->show();
  // An unknown designator finds no part, so the window stays open for another try.
  search_->RefDesSrch->setText("R99");
  search_->GotoRefDes(search_->RefDesSrch);
  EXPECT_TRUE(search_->isVisible());
}

TEST_F(PartSearchTest, TextSearchListsMatchingLineItemsSortedWithTheirNodes) {
  Job();
  search_->show();
  QTest::keyClicks(search_->TextSrch, "0603");
  QTest::keyClick(search_->TextSrch, Qt::Key_Return);
  // R12 by package, C3 by decal, U1 by part number; D1 not at all.
  const QStringList results = Results();
  ASSERT_EQ(results.size(), 3);
  QStringList sorted = results;
  sorted.sort(Qt::CaseInsensitive);
  // The rows must already equal their own case-insensitive sort.
  EXPECT_EQ(results, sorted);
  ASSERT_EQ(search_->ResultNodes.size(), 3u);
  // ResultNodes runs parallel to the rows: node i carries the same text as row i.
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(search_->ResultNodes[i]->text(0), results[int(i)]);

  // The row is found by its text, so the check holds whatever order the sort gave.
  UserInput::ClickRow(search_->ResultText, results.indexOf(search_->ResultNodes[0]->text(0)));
  EXPECT_EQ(main_->MainTree->currentItem(), search_->ResultNodes[0]);

  UserInput::Type(search_->TextSrch, "so");
  QTest::keyClick(search_->TextSrch, Qt::Key_Return);
  EXPECT_EQ(Results().size(), 2); // U1 and D1 by their packages
  // An empty search clears the list rather than matching every part.
  UserInput::Type(search_->TextSrch, "");
  QTest::keyClick(search_->TextSrch, Qt::Key_Return);
  EXPECT_TRUE(Results().isEmpty());
}

TEST_F(PartSearchTest, StatusReportListsAbsentPartsUnsorted) {
  Job();
  search_->show();
  UserInput::Click(search_->StatusBtn);
  EXPECT_EQ(Results(),
            (QStringList{"All Parts In Schematic", "All Parts In PCB Design", "All Parts In BOM"}));

  // Taking R12 and D1 out of the PCB turns the middle summary line into a header followed by one
  // line per absent part.
  SetPresence("R12", "InPCB", false);
  SetPresence("D1", "InPCB", false);
  UserInput::Click(search_->StatusBtn);
  EXPECT_EQ(Results(),
            (QStringList{"All Parts In Schematic", "InPCB Errors:", "   D1  Not In PCB Design",
                         "   R12  Not In PCB Design", "All Parts In BOM"}));
  ASSERT_EQ(search_->ResultNodes.size(), 5u);
  // Header rows have a null node, while part lines carry their tree node.
  EXPECT_EQ(search_->ResultNodes[1], nullptr);
  ASSERT_NE(search_->ResultNodes[3], nullptr);
  EXPECT_EQ(main_->NodeRefDes(search_->ResultNodes[3]), "R12");

  // The click on the header must not move the selection, so the click on row 3 alone decides it.
  UserInput::ClickRow(search_->ResultText, 1); // a header does nothing
  UserInput::ClickRow(search_->ResultText, 3);
  EXPECT_EQ(SelectedRef(), "R12");
}

TEST_F(PartSearchTest, AbsentPartsShowTheReportAndTheBoxRulesTheCheck) {
  Job();
  SetPresence("C3", "InSCH", false);
  // The global IgnoreAbsentParts is cleared so that only the box decides whether a rebuild reports
  // absent parts.
  IgnoreAbsentParts = false;
  search_->IgnoreStatusErrorsBox->setChecked(true);
  main_->RefreshTree();
  EXPECT_FALSE(AbsentPartsFound);
  EXPECT_FALSE(search_->isVisible());

  search_->IgnoreStatusErrorsBox->setChecked(false);
  main_->RefreshTree();
  EXPECT_TRUE(AbsentPartsFound);
  EXPECT_TRUE(search_->isVisible());
  EXPECT_EQ(Results().mid(0, 2), (QStringList{"InSCH Errors:", "   C3  Not In Schematic"}));

  // ResetPartSearch unchecks the box and empties the results.
  FoundationHooks.ResetPartSearch();
  EXPECT_FALSE(search_->IgnoreStatusErrorsBox->isChecked());
  EXPECT_TRUE(Results().isEmpty());
}

TEST_F(PartSearchTest, RebuildSelectsTheDesignatorAgain) {
  Job();
  search_->show();
  // The designator left in the field is selected again when the tree is rebuilt, and the window
  // then hides.
  search_->RefDesSrch->setText("C3");
  main_->RefreshTree();
  EXPECT_EQ(SelectedRef(), "C3");
  EXPECT_FALSE(search_->isVisible());
}

TEST_F(PartSearchTest, DoubleClickWritesTheResultsBesideTheJob) {
  Job();
  search_->show();
  UserInput::Click(search_->StatusBtn);
  UserInput::DoubleClickRow(search_->ResultText, 0);
  // With no job file, the log lands in home_ and each line ends in CRLF.
  const QString path = home_.File("BOMSearch_Log.txt");
  EXPECT_EQ(opened_, QStringList{path});
  EXPECT_EQ(TestSupport::ReadAll(path),
            "All Parts In Schematic\r\nAll Parts In PCB Design\r\nAll Parts In BOM\r\n");

  // Once a job file is set, the log goes into the job's own folder, which has to exist first.
  JobFileName = home_.File("jobs/board.qzv");
  QDir().mkpath(home_.File("jobs"));
  UserInput::DoubleClickRow(search_->ResultText, 0);
  EXPECT_TRUE(QFileInfo::exists(home_.File("jobs/BOMSearch_Log.txt")));
}

TEST_F(PartSearchTest, ResultsLineUpInFixedPitchAndTheWindowCannotBeMaximised) {
  Job();
  search_->show();
  search_->TextSrch->setText("0");
  search_->SearchLineItemText();
  ASSERT_GT(search_->ResultText->count(), 1);
  // Padded columns line up only when every character is as wide as any other.
  const QFontMetrics metrics(search_->ResultText->font());
  // Ten narrow letters and ten wide ones have the same width only in a fixed-pitch font.
  EXPECT_EQ(metrics.horizontalAdvance("iiiiiiiiii"), metrics.horizontalAdvance("WWWWWWWWWW"));
  // Equal minimum and maximum sizes keep the window at one size.
  EXPECT_EQ(search_->minimumSize(), search_->maximumSize());
  // Without customised hints the window manager adds every button.
  EXPECT_TRUE(search_->windowFlags().testFlag(Qt::CustomizeWindowHint));
  EXPECT_FALSE(search_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(search_->windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

// The arrow keys move through the results as clicks do: the tree and the
// editor follow, and F5 from the search window acts on the part shown.
TEST_F(PartSearchTest, ArrowKeysThroughTheResultsLoadEachPart) {
  Job();
  main_->show();
  search_->show();
  QTest::keyClicks(search_->TextSrch, "0603");
  QTest::keyClick(search_->TextSrch, Qt::Key_Return);
  ASSERT_EQ(search_->ResultText->count(), 3);
  // After each move, the current row's node must be the tree selection and its designator must
  // show in the editor's Memo1.
  const auto expectFollows = [this](int row, const char *when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(search_->ResultText->currentRow(), row);
    const QString ref = main_->NodeRefDes(search_->ResultNodes[size_t(row)]);
    EXPECT_EQ(SelectedRef(), ref);
    EXPECT_EQ(main_->LineItemEditBox->Memo1->toPlainText(), ref);
  };
  QListWidget *list = search_->ResultText;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                    list->visualItemRect(list->item(0)).center());
  expectFollows(0, "click");
  QTest::keyClick(list, Qt::Key_Down);
  expectFollows(1, "down");
  QTest::keyClick(list, Qt::Key_Down);
  expectFollows(2, "down again");
  QTest::keyClick(list, Qt::Key_Up);
  expectFollows(1, "up");

  const QString ref = SelectedRef();
  const QString other = main_->NodeRefDes(search_->ResultNodes[0]);
  // F5 on the list clears Stuffed on the part shown (row 1) and leaves row 0's part stuffed.
  QTest::keyClick(list, Qt::Key_F5);
  EXPECT_EQ(Field(ref, "Stuffed"), "False");
  EXPECT_EQ(Field(other, "Stuffed"), "True");
}

// Restoring the window from minimised keeps the search and its results; a
// real opening starts afresh.
TEST_F(PartSearchTest, RestoreFromMinimisedKeepsTheSearch) {
  Job();
  search_->show();
  QTest::keyClicks(search_->TextSrch, "0603");
  QTest::keyClick(search_->TextSrch, Qt::Key_Return);
  const QStringList results = Results();
  ASSERT_EQ(results.size(), 3);
  // Minimising and restoring must keep the search text, the rows and the nodes, while a close
  // followed by a show clears them.
  TestSupport::MinimiseAndRestore(search_.get());
  EXPECT_EQ(search_->TextSrch->text(), "0603");
  EXPECT_EQ(Results(), results);
  EXPECT_EQ(search_->ResultNodes.size(), 3u);

  search_->close();
  search_->show();
  EXPECT_EQ(search_->TextSrch->text(), "");
  EXPECT_TRUE(Results().isEmpty());
}

} // namespace
