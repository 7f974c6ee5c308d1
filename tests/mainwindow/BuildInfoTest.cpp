/*
 * Tests the build-information window and the counting behind it: CountBuild turns the BOM table
 * and the build choices into per-board and build-wide counts, and LargestBoardCount caps the board
 * count so every total fits. TBuildInfoForm shows these counts in its edits through CalcBuildInfo.
 * The fixture fills the BOM table through LineItemJobTest and gives each test a fresh form,
 * destroyed before the base fixture tears down. Tests either call the counting directly or drive
 * the window with typed keys, clicks and a modal loop, checking the recorded messages.
 */
#include "BuildInfo.h"
#include "Checked.h"
#include "LineItemFixture.h"
#include "MainScrn.h"
#include "Reports.h"

#include <QTest>
#include <QTimer>

#include <QApplication>
#include <QLineEdit>

namespace {

class BuildInfoTest : public LineItemJobTest {
protected:
  void SetUp() override {
    LineItemJobTest::SetUp();
    form_ = std::make_unique<TBuildInfoForm>();
  }
  void TearDown() override {
    // The form goes first, while the base fixture's tables still exist.
    form_.reset();
    LineItemJobTest::TearDown();
  }
  // A hand-placed through-hole part.
  void AddThtPart(const QString &ref, const QString &side) {
    AddPart({.Ref = ref, .Side = side, .Placed = "HU"});
    // An ASSERT in a void helper leaves only the helper; the failure is still recorded for the
    // test.
    ASSERT_TRUE(LocateRefStr(ref));
    // The SMT_Part flag can only be written between Edit and Post, after AddPart has already
    // posted the row.
    data_.BOMTable->Edit();
    data_.BOMTable->FieldByName("SMT_Part").SetAsBoolean(false);
    data_.BOMTable->Post();
  }
  // Seven rows, six stuffed: three machine parts (R1 on top, R2 and R3 on the bottom, "B" and
  // "Bot" alike), two hand SMT, one hand THT and one unstuffed.
  void MixedJob() {
    AddPart({.Ref = "R1", .Side = "T"});                   // machine, top
    AddPart({.Ref = "R2", .Side = "B"});                   // machine, bottom
    AddPart({.Ref = "R3", .Side = "Bot"});                 // machine, bottom
    AddPart({.Ref = "C1", .Side = "T", .Placed = "HP"});   // hand SMT
    AddPart({.Ref = "C2", .Side = "B", .Placed = "HU"});   // hand SMT
    AddThtPart("J1", "T");                                 // hand THT
    AddPart({.Ref = "R4", .Stuffed = false, .Side = "T"}); // not stuffed
  }
  // The order is fixed: the tests read indexes 7 to 9 as the three build totals.
  QStringList Shown() {
    QStringList values;
    for (QLineEdit *e : {form_->LineItems, form_->TotalParts, form_->MachineParts, form_->HandSMT,
                         form_->HandTHT, form_->Sides, form_->NoStuffs, form_->TotMachParts,
                         form_->HandSMTParts, form_->TotHandParts})
      values << e->text();
    return values;
  }

  std::unique_ptr<TBuildInfoForm> form_;
};

// Worked case: 2 boards with Top off give 2 machine parts per board and 4 in all, while hand SMT
// is 2×2=4 and all hand parts (2+1)×2=6. Turning hand SMT off for 3 boards leaves TotalHand at
// 1×3=3. The per-board counts never change with the choices.
TEST_F(BuildInfoTest, CountsPerBoardAndForTheBuild) {
  const struct {
    TBuildChoices Choices;
    int32_t Machine, TotalMachine, TotalHandSmt, TotalHand;
  } cases[] = {
      {{.Boards = 1}, 3, 3, 2, 3},
      {{.Boards = 5}, 3, 15, 10, 15},
      {{.Boards = 2, .Top = false}, 2, 4, 4, 6}, // hand parts ignore the sides
      {{.Boards = 2, .Bottom = false}, 1, 2, 4, 6},
      {{.Boards = 2, .Machine = false}, 0, 0, 4, 6},
      {{.Boards = 3, .HandSmt = false}, 3, 9, 6, 3},
      {{.Boards = 3, .HandTht = false}, 3, 9, 6, 6},
  };
  MixedJob();
  for (const auto &c : cases) {
    const TBuildCounts counts = CountBuild(data_.BOMTable, c.Choices);
    EXPECT_EQ(counts.Parts, 6);
    EXPECT_EQ(counts.NoStuff, 1);
    EXPECT_EQ(counts.HandSmt, 2);
    EXPECT_EQ(counts.HandTht, 1);
    EXPECT_EQ(counts.Machine, c.Machine);
    EXPECT_EQ(counts.TotalMachine, c.TotalMachine);
    EXPECT_EQ(counts.TotalHandSmt, c.TotalHandSmt);
    EXPECT_EQ(counts.TotalHand, c.TotalHand);
    EXPECT_EQ(counts.Sides(), "Top and Bottom");
  }
  // A billion boards times the part counts passes the int32 range, so counting throws rather than
  // wrapping.
  EXPECT_THROW(CountBuild(data_.BOMTable, {.Boards = 1000000000}), EIntOverflow);
}

// A through-hole part the machine flags say is machine-placed is no machine
// SMT part: it counts with the through-hole parts, as on the kitting labels.
TEST_F(BuildInfoTest, AMachinePlacedThroughHolePartIsNoMachineSmtPart) {
  // Two boards: machine 1×2=2, and hand 2 THT × 2 = 4, with J2 counted as THT despite its "U"
  // flag.
  AddPart({.Ref = "R1", .Side = "T"}); // machine SMT
  AddThtPart("J1", "T");               // hand THT
  AddThtPart("J2", "B");
  ASSERT_TRUE(LocateRefStr("J2"));
  data_.BOMTable->Edit();
  data_.BOMTable->FieldByName("Placed").SetAsString("U"); // machine-placed
  data_.BOMTable->Post();
  const TBuildCounts counts = CountBuild(data_.BOMTable, {.Boards = 2});
  EXPECT_EQ(counts.Machine, 1);
  EXPECT_EQ(counts.HandTht, 2);
  EXPECT_EQ(counts.TotalMachine, 2);
  EXPECT_EQ(counts.TotalHand, 4);
  form_->show();
  form_->CalcBuildInfo();
  EXPECT_EQ(form_->MachineParts->text(), "1");
  EXPECT_EQ(form_->HandTHT->text(), "2");
}

// The totals are at most the stuffed parts of a board times the boards.
TEST(BuildCounts, TheLargestBoardCountKeepsEveryTotalCountable) {
  // Only Parts and Machine are set. For 3 parts the cap is 2147483647/3 rounded down, 715827882;
  // for 0 and 1 part it stops at 999999999.
  const struct {
    int32_t Parts, Largest;
  } cases[] = {{0, 999999999}, {1, 999999999}, {3, 715827882}, {113, 19004280}, {1035, 2074863}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Parts);
    TBuildCounts perBoard;
    perBoard.Parts = perBoard.Machine = c.Parts;
    EXPECT_EQ(LargestBoardCount(perBoard), c.Largest);
  }
}

// A count that fitted, then the job grew under it (the window open while
// parts are added): the next count puts it down to the largest the job now
// allows and says so once.
TEST_F(BuildInfoTest, ACountTheJobOutgrewIsPutDownToTheLargestAllowed) {
  // Six parts × 300000000 = 1800000000 fits; after two more parts, 8 × 300000000 does not.
  MixedJob(); // 6 stuffed parts
  form_->BrdCount->setText("300000000");
  form_->CalcBuildInfo();
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
  EXPECT_EQ(form_->TotMachParts->text(), "900000000");
  AddPart({.Ref = "R9", .Side = "T"});
  AddPart({.Ref = "R10", .Side = "T"});
  form_->CalcBuildInfo();
  // 2147483647/8 = 268435455.875, rounded down.
  EXPECT_EQ(form_->BrdCount->text(), "268435455");
  EXPECT_EQ(messages_.Texts(),
            QStringList{"Too Many Boards: 300000000\n\rThe totals of this job's 8 parts per board "
                        "would not fit. The largest count this job allows is 268435455; the "
                        "count is now 268435455."});
  // The count now fits, so this pass adds no second message.
  form_->CalcBuildInfo();
  EXPECT_EQ(messages_.Texts().size(), 1);
  EXPECT_EQ(form_->Boards(), 268435455);
}

TEST_F(BuildInfoTest, SidesSeenOnlyOnStuffedParts) {
  AddPart({.Ref = "R1", .Side = "B"});
  AddPart({.Ref = "R2", .Stuffed = false, .Side = "T"});
  // R2 is unstuffed and on top, so only the bottom is reported; no table at all gives "No Parts".
  EXPECT_EQ(CountBuild(data_.BOMTable, {}).Sides(), "Bottom");
  EXPECT_EQ(CountBuild(nullptr, {}).Sides(), "No Parts");
}

TEST_F(BuildInfoTest, WindowFillsItsEditsAndCorrectsTheBoardCount) {
  form_->CalcBuildInfo();
  EXPECT_EQ(Shown(), (QStringList{"0", "0", "0", "0", "0", "No Parts", "0", "0", "0", "0"}));

  TMainForm main; // MainForm while it lives
  MixedJob();
  // RefreshTree fills ::LineItems, which the first shown value is compared with below.
  main.RefreshTree();
  // Zero and negative counts are both corrected to 1.
  for (const char *count : {"0", "-4"}) {
    form_->BrdCount->setText(count);
    form_->CalcBuildInfo();
    EXPECT_EQ(form_->BrdCount->text(), "1");
  }
  form_->BrdCount->setText("2");
  form_->BuildTopBox->setChecked(false);
  form_->CalcBuildInfo();
  // Line items as the tree shows them.
  ASSERT_GT(::LineItems.size(), 1u);
  EXPECT_EQ(Shown(), (QStringList{QString::number(::LineItems.size()), "6", "2", "2", "1",
                                  "Top and Bottom", "1", "4", "4", "6"}));

  // The reset restores a count of 1 and the Top box ticked.
  FoundationHooks.ResetBuildInfo();
  EXPECT_EQ(form_->BrdCount->text(), "1");
  EXPECT_TRUE(form_->BuildTopBox->isChecked());
}

TEST_F(BuildInfoTest, LettersInTheBoardCountKeepTheWindowOpen) {
  form_->show();
  form_->BrdCount->setText("2x");
  messages_.Clear();
  form_->CalcBuildInfo();
  // The refused "2x" makes close() return false and the form stays visible.
  EXPECT_FALSE(form_->close());
  EXPECT_TRUE(form_->isVisible());
  form_->BrdCount->setText("3");
  EXPECT_TRUE(form_->close());
  EXPECT_EQ(form_->Boards(), 3);
}


// A count typed and refused shows no totals: those of the count before
// would read as its own. The counts per board stay.
TEST_F(BuildInfoTest, ARefusedBoardCountShowsNoTotalsOfTheCountBefore) {
  TMainForm main;
  MixedJob();
  main.RefreshTree();
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  // selectAll first, so each typed count replaces the old text instead of being appended to it.
  const auto type = [this](const char *count) {
    form_->BrdCount->setFocus();
    form_->BrdCount->selectAll();
    QTest::keyClicks(form_->BrdCount, QString::fromLatin1(count));
    QTest::keyClick(form_->BrdCount, Qt::Key_Return);
  };
  type("5");
  const QStringList five = Shown();
  EXPECT_EQ(five.mid(7), (QStringList{"15", "10", "15"}));
  type("abc");
  const QStringList refused = Shown();
  // Per-board values survive the refusal; only the three totals are blanked.
  EXPECT_EQ(refused.mid(0, 7), five.mid(0, 7));
  EXPECT_EQ(refused.mid(7), (QStringList{"", "", ""}));
  type("2");
  EXPECT_EQ(Shown().mid(7), (QStringList{"6", "4", "6"}));
  form_->BrdCount->setText("1");
  form_->close();
}

TEST_F(BuildInfoTest, ARefusedBoardCountSaysWhyInTheWordsOfWhatOpenedTheWindow) {
  MixedJob();
  // Typed as a user would, then OK clicked; the count mended, OK again.
  const auto typeAndConfirm = [this](const char *count) {
    form_->BrdCount->selectAll();
    QTest::keyClicks(form_->BrdCount, QString::fromLatin1(count));
    QTest::mouseClick(form_->OKBtn, Qt::LeftButton);
  };
  struct TCase {
    const char *opener; // "" for the window alone
    const char *message;
  } cases[] = {{"", "Invalid Board Count in Board Information Screen."},
               {"Invalid Board Count in Board Information Screen.",
                "Invalid Board Count in Board Information Screen."},
               {"Bad Board Quantity", "Bad Board Quantity"}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.message);
    messages_.Clear();
    bool stillOpen = false;
    // exec and ConfirmBuildInfo block in a modal loop, so the typing is queued to run once that
    // loop is turning; the first OK on "2x" must leave the window open.
    QTimer::singleShot(0, form_.get(), [&] {
      typeAndConfirm("2x");
      stillOpen = form_->isVisible();
      typeAndConfirm("3");
    });
    // An empty opener string means the window is run alone with exec; otherwise the opener's own
    // text becomes the refusal message.
    if (*c.opener) {
      EXPECT_TRUE(ConfirmBuildInfo(QString::fromLatin1(c.opener)));
    } else {
      form_->exec();
    }
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(messages_.Texts(), QStringList{QString::fromLatin1(c.message)});
    EXPECT_EQ(form_->Boards(), 3);
  }
}

} // namespace

namespace {

// At its smallest the window still shows every count whole.
TEST_F(BuildInfoTest, CountsStayReadableAtTheSmallestSize) {
  // A seven-digit count must show whole in every edit once the window is shrunk to its minimum
  // size hint.
  form_->BrdCount->setText("1234567");
  form_->show();
  form_->resize(form_->minimumSizeHint());
  QApplication::processEvents();
  for (QLineEdit *box : form_->findChildren<QLineEdit *>()) {
    SCOPED_TRACE(box->objectName().toStdString());
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance("1234567"));
  }
}

} // namespace
