// Editing in the assembly view as a user does it: keys and clicks with
// their modifiers on the activated window, the outline, placement sequence
// and placement control windows, and what each edit leaves in the bill of
// materials, the outline, the reference points, the marks and the holes.

#include "QuestionGestures.h"
#include "BoardEditFixture.h"

#include "AOT.h"
#include "BoardView.h"
#include "Checked.h"
#include "LineItemEditor.h"
#include "MainScrn.h"
#include "MainScrnTree.h"
#include "OutLine.h"
#include "PlaceControl.h"
#include "PlaceSequence.h"
#include "UserInput.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTimer>

namespace {

// ---- Without a window ------------------------------------------------------------

TEST(BoardEditRules, PlacedFlagsAfterAMove) {
  const struct {
    const char *before, *after;
  } cases[] = {{"P", "T"},   {"U", "T"},   {"HP", "HT"}, {"H", "HT"}, {"T", "T"},
               {"PU", "TU"}, {"UPU", "UTU"}, {"", "T"},  {"HT", "HT"}};
  for (const auto &c : cases)
    EXPECT_EQ(PlacedAfterMove(c.before), c.after) << c.before;
}

TEST(BoardEditRules, SequenceStepsByWholeDesignators) {
  const struct {
    const char *sequence, *placed, *after;
  } cases[] = {
      {"R1 R2 R3", "R1", "R2 R3"},
      {"R10 R11", "R1", ""}, // never "0 R11"
      {"R1", "R1", ""},
      {"R2 R1", "R1", ""}, // out of order ends the sequence
      {"R1 R2", "", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(StepSequence(c.sequence, c.placed), c.after) << c.sequence << " - " << c.placed;
}

// ---- The window ------------------------------------------------------------------


// ---- The three small windows ------------------------------------------------------

TEST_F(BoardEditTest, OutlineWindowRectangleAndRows) {
  struct TCase {
    const char *xo, *yo, *xs, *ys;
    std::vector<TPoint> rows; // empty: refused
    bool message;
  };
  const TCase cases[] = {
      {"0", "0", "1000", "500", {{0, 0}, {0, 500}, {1000, 500}, {1000, 0}}, false},
      {"0", "0", "2.54", "10", {{0, 0}, {0, 10}, {100, 10}, {100, 0}}, false}, // mm and mils
      {"10", "20", "9", "500", {}, true},
  };
  outline_->show();
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.xs);
    messages_.Clear();
    outline_->XOrigin->setText(c.xo);
    outline_->YOrigin->setText(c.yo);
    outline_->XSize->setText(c.xs);
    outline_->YSize->setText(c.ys);
    QTest::mouseClick(outline_->MakeXYCordBtn, Qt::LeftButton);
    for (size_t row = 0; row < c.rows.size(); ++row) {
      EXPECT_EQ(outline_->OutlineList->item(int(row), 0)->text().toInt(), c.rows[row].X);
      EXPECT_EQ(outline_->OutlineList->item(int(row), 1)->text().toInt(), c.rows[row].Y);
    }
    if (c.rows.empty()) {
      EXPECT_TRUE(outline_->OutlineList->item(0, 0)->text().isEmpty());
    }
    EXPECT_EQ(messages_.Texts().contains("Error.  Sizes must be > 10 mils (.25mm)"), c.message);
  }
  // A field that does not parse keeps the focus and beeps.
  outline_->YSize->setText("abc");
  QTest::mouseClick(outline_->MakeXYCordBtn, Qt::LeftButton);
  EXPECT_EQ(BoardBeepCount, 1);

  // Three good rows remove the outline; four store it.
  for (int rows : {3, 4}) {
    OutlineCount = 0;
    outline_->FillOutlineGrid();
    const char *points[4][2] = {{"0", "0"}, {"0", "1000"}, {"2000", "1000"}, {"2000", "0"}};
    for (int r = 0; r < rows; ++r) {
      outline_->OutlineList->item(r * 2, 0)->setText(points[r][0]); // gaps are skipped
      outline_->OutlineList->item(r * 2, 1)->setText(points[r][1]);
    }
    outline_->OutlineList->item(1, 0)->setText("5"); // half a row
    JobModified = false;
    QTest::mouseClick(outline_->MakeBrdOutBtn, Qt::LeftButton);
    EXPECT_EQ(OutlineCount, rows == 4 ? 4 : 0);
    EXPECT_TRUE(JobModified);
  }
  EXPECT_EQ(OutlineMaxX, 2000);

  // Shown again after an outline of 2 points: both points, the fields "0".
  SetOutline({{5, 6}, {7, 8}});
  outline_->hide();
  outline_->show();
  EXPECT_EQ(outline_->OutlineList->rowCount(), 100);
  EXPECT_EQ(outline_->OutlineList->item(1, 1)->text(), "8");
  EXPECT_TRUE(outline_->OutlineList->item(2, 0)->text().isEmpty());
  EXPECT_EQ(outline_->XSize->text(), "0");
}

TEST_F(BoardEditTest, SequenceWindowMapsKeysAndPlacementControlShowsTheDescription) {
  EXPECT_TRUE(sequence_->SequenceStr->text().isEmpty()); // emptied at creation
  struct TCase {
    const char *typed;
    int end;
    const char *result;
    int beeps;
  } cases[] = {{"r1,r2-r3", Qt::Key_Return, "R1 R2 R3", 0},
               {"r1", Qt::Key_Escape, "", 1},
               {"   ", Qt::Key_Return, "", 1}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.typed);
    BoardBeepCount = 0;
    sequence_->SequenceStr->clear();
    QTimer::singleShot(0, [&c] {
      QTest::keyClicks(PlaceSequenceForm->SequenceStr, c.typed);
      QTest::keyClick(PlaceSequenceForm->SequenceStr, Qt::Key(c.end));
    });
    sequence_->exec();
    EXPECT_EQ(sequence_->SequenceStr->text(), c.result);
    EXPECT_EQ(BoardBeepCount, c.beeps);
  }
  EXPECT_TRUE(control_->DescSwap->isChecked());
  EXPECT_TRUE(view_->ShowDescription());
  control_->DescSwap->setChecked(false);
  EXPECT_FALSE(view_->ShowDescription());
}

// ---- Keys ------------------------------------------------------------------------

TEST_F(BoardEditTest, SequenceFromCtrlPEscCarriesAndDropsInTurn) {
  AddPart({.Ref = "R1", .Package = "CHIP", .X = 500, .Y = 500});
  AddPart({.Ref = "R10", .Package = "CHIP", .X = 1500, .Y = 500});
  AddPart({.Ref = "R11", .Package = "CHIP", .X = 2500, .Y = 500});
  Show();
  EnterSequence("r10,r1 r99");
  EXPECT_EQ(view_->SequenceList->text(), "R10 R1");
  EXPECT_EQ(BoardBeepCount, 1); // R99 is not in the job
  EXPECT_FALSE(PartCarried);

  Key(Qt::Key_Escape); // picks up the first
  ASSERT_TRUE(PartCarried);
  EXPECT_EQ(view_->CursorRefDes->text(), "R10");
  Click(1000, 2000); // dropped: the next follows
  EXPECT_FALSE(PartCarried);
  EXPECT_EQ(view_->SequenceList->text(), "R1");
  EXPECT_EQ(Field("R10", "Placed"), "T");
  Key(Qt::Key_Escape);
  ASSERT_TRUE(PartCarried);
  EXPECT_EQ(view_->CursorRefDes->text(), "R1");
  Key(Qt::Key_Escape); // put back without a drop
  EXPECT_FALSE(PartCarried);
  EXPECT_EQ(view_->SequenceList->text(), "");
  EXPECT_EQ(Int("R1", "XLocation"), 500);

  // Dropping R1 from "R10 R11" ends the sequence rather than leaving "0 R11".
  EnterSequence("R10 R11");
  Click(500, 500, Qt::ControlModifier);
  ASSERT_TRUE(PartCarried);
  EXPECT_EQ(view_->CursorRefDes->text(), "R1");
  Click(700, 700);
  EXPECT_EQ(view_->SequenceList->text(), "");
  EXPECT_EQ(sequence_->SequenceStr->text(), "");
}

// Ending another mode with Esc shows the sequence left to place again and
// picks nothing up; a sequence that was ended stays ended, a designator the
// job lacks stays out, and a part is only picked up with its label shown.
TEST_F(BoardEditTest, EscEndingAModeNeitherRevivesASequenceNorPicksUpAPart) {
  for (const char *ref : {"R2", "R3", "U1", "U3"})
    AddPart({.Ref = ref, .Package = "CHIP", .X = 500 + 700 * (ref[1] - '0'), .Y = 500});
  AddPart({.Ref = "C3", .Package = "CHIP", .X = 500, .Y = 1500});
  Show();
  const auto enter = [this](const char *typed) { EnterSequence(typed); };
  const auto carried = [this] {
    return PartCarried ? view_->CursorRefDes->text() : QString();
  };

  // A sequence ended by putting its part back stays ended.
  enter("QQ1 R3");
  EXPECT_EQ(view_->SequenceList->text(), "R3");
  Key(Qt::Key_Escape);
  ASSERT_EQ(carried(), "R3");
  Key(Qt::Key_Escape);
  EXPECT_EQ(carried(), "");
  EXPECT_EQ(view_->SequenceList->text(), "");
  for (const char mode : {'O', 'R', 'W', 'B'}) {
    SCOPED_TRACE(mode);
    Ctrl(mode);
    Key(Qt::Key_Escape);
    EXPECT_EQ(carried(), "");
    EXPECT_EQ(view_->SequenceList->text(), "");
    EXPECT_TRUE(view_->isVisible());
  }

  // A sequence under way shows again when a mode ends; only the next Esc
  // picks its first part up, with the part's labels shown.
  enter("R2 C3 U1 ZZ9");
  EXPECT_EQ(view_->SequenceList->text(), "R2 C3 U1");
  for (const char *ref : {"R2", "C3"}) {
    Key(Qt::Key_Escape);
    ASSERT_EQ(carried(), ref);
    Click(3000, 2500);
  }
  EXPECT_EQ(view_->SequenceList->text(), "U1");
  const int32_t u1X = Int("U1", "XLocation");
  for (const char mode : {'R', 'O', 'W', 'B'}) {
    SCOPED_TRACE(mode);
    Ctrl(mode);
    Key(Qt::Key_Escape);
    EXPECT_EQ(carried(), "");
    EXPECT_EQ(view_->SequenceList->text(), "U1");
    EXPECT_TRUE(view_->SequenceList->isVisible());
  }
  // The reference-point pick that follows takes U3, not U1.
  Ctrl('R');
  Key(Qt::Key_Escape);
  Key(Qt::Key_Escape);
  ASSERT_EQ(carried(), "U1");
  EXPECT_TRUE(view_->CursorRefDes->isVisible());
  Key(Qt::Key_Escape); // put back
  EXPECT_EQ(carried(), "");
  EXPECT_EQ(Int("U1", "XLocation"), u1X);

  // A part deleted from the job after the sequence was entered leaves it.
  enter("R2 R3");
  ASSERT_TRUE(LocateRefStr("R2"));
  data_.BOMTable->Delete();
  BoardBeepCount = 0;
  Key(Qt::Key_Escape);
  EXPECT_EQ(BoardBeepCount, 1);
  EXPECT_EQ(carried(), "R3");
  EXPECT_EQ(view_->SequenceList->text(), "R3");
}

// Esc ends what is under way first, one thing a press; with nothing left it
// closes the view as its close box does, also from a control with the
// focus, and the view opens again as it first did.
TEST_F(BoardEditTest, EscClosesTheViewOnlyWithNothingLeftToEnd) {
  for (const char *ref : {"R1", "R2"})
    AddPart({.Ref = ref, .Package = "CHIP", .X = 500 + 700 * (ref[1] - '0'), .Y = 500});
  Show();
  const auto escStays = [this] {
    QTest::keyClick(view_->windowHandle(), Qt::Key_Escape);
    return view_->isVisible();
  };
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    EXPECT_FALSE(ModeOn());
    EXPECT_FALSE(PartCarried);
    EXPECT_FALSE(view_->SequenceList->isVisible());
    for (const char mode : {'W', 'O', 'R', 'B'}) {
      SCOPED_TRACE(mode);
      Ctrl(mode);
      ASSERT_TRUE(ModeOn());
      EXPECT_TRUE(escStays()) << "Esc in a mode ends the mode only";
      EXPECT_FALSE(ModeOn());
    }
    Ctrl('W');
    Click(1000, 1000); // a first corner: one Esc drops it, the next ends the mode
    EXPECT_TRUE(escStays());
    EXPECT_TRUE(escStays());
    EXPECT_FALSE(MaskHoleMode);
    Click(1200, 505, Qt::ControlModifier); // a part held
    ASSERT_TRUE(SelectionHold);
    EXPECT_TRUE(escStays());
    EXPECT_FALSE(SelectionHold);
    EnterSequence("R2");
    ASSERT_EQ(view_->SequenceList->text(), "R2");
    EXPECT_TRUE(escStays()) << "Esc picks the sequence's part up";
    ASSERT_TRUE(PartCarried);
    EXPECT_TRUE(escStays()) << "Esc puts the part back";
    EXPECT_FALSE(PartCarried);
    // Nothing left: Esc closes, from the window and from a control with the focus.
    if (opening == 0) {
      QTest::mouseClick(view_->TopBtn, Qt::LeftButton);
      ASSERT_EQ(QApplication::focusWidget(), view_->TopBtn);
    }
    EXPECT_FALSE(escStays());
    EXPECT_FALSE(view_->SequenceList->isVisible());
    view_->show();
    Show();
  }
}

TEST_F(BoardEditTest, ZoomKeysHomeAndKeysBeforeAnyFit) {
  AddPart({.Ref = "R1", .Package = "CHIP", .X = 500, .Y = 500});
  main_->RefreshTree();
  BoardViewValid = false;
  ViewZoom = 0;
  Key(Qt::Key_PageUp); // no view yet: nothing
  Key(Qt::Key_PageDown);
  Key(Qt::Key_Insert);
  EXPECT_EQ(ViewZoom, 0.0);
  EXPECT_FALSE(BoardViewValid);

  Show();
  const struct {
    double from;
    int key;
    double to;
  } cases[] = {{1, Qt::Key_PageDown, 0.5}, {0.5, Qt::Key_PageDown, 0.5},
               {32, Qt::Key_PageUp, 64},   {64, Qt::Key_PageUp, 64},
               {2, Qt::Key_PageDown, 1}};
  for (const auto &c : cases) {
    PaintBoardView(0, 0, 1.0);
    if (c.from != 1)
      PaintBoardView(400, 300, c.from);
    ASSERT_DOUBLE_EQ(ViewZoom, c.from);
    Key(c.key);
    EXPECT_DOUBLE_EQ(ViewZoom, c.to) << c.from;
  }
  // Auto zoom: its factor stays within 0.3 to 5.
  AutoZoom = true;
  AutoZoomFactor = 1.0;
  for (int i = 0; i < 8; ++i)
    Key(Qt::Key_PageDown);
  EXPECT_GE(AutoZoomFactor, 0.3);
  EXPECT_LT(AutoZoomFactor, 0.31);
  for (int i = 0; i < 12; ++i)
    Key(Qt::Key_PageUp);
  EXPECT_LE(AutoZoomFactor, 5.0);
  EXPECT_GT(AutoZoomFactor, 4.9);

  // Home fits; Home, Home switches the fit; Home, another key, Home does
  // not. Auto zoom stays on (only a new window size switches it off).
  Key(Qt::Key_Home);
  EXPECT_TRUE(AutoZoom);
  EXPECT_EQ(AutoZoomFactor, 1.0);
  EXPECT_EQ(ViewZoom, 1.0);
  AutoZoom = false;
  const bool fit = FitToParts;
  Key(Qt::Key_Home);
  EXPECT_NE(FitToParts, fit);
  Key(Qt::Key_Home);
  Key(Qt::Key_X);
  Key(Qt::Key_X); // the typed key toggled mask-hole mode; the second ends it
  EXPECT_FALSE(MaskHoleMode);
  Key(Qt::Key_Home);
  EXPECT_NE(FitToParts, fit);
  FitToParts = false;
}

TEST_F(BoardEditTest, CtrlBCapturesAndStoresTheOutline) {
  Show();
  const std::vector<TPoint> saved{{0, 0}, {0, 3000}, {4000, 3000}, {4000, 0}};
  struct TCase {
    std::vector<TPoint> captured;
    int32_t count; // 0: the outline stays as it was
  };
  const TCase cases[] = {
      {{{100, 100}, {100, 900}}, 0},
      {{{100, 100}, {100, 900}, {100, 100}}, 3},
      {{{100, 100}, {100, 900}, {800, 900}}, 4},
      {{{100, 100}, {100, 900}, {800, 900}, {800, 100}}, 5},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.captured.size());
    SetOutline(saved);
    ComputeBoardExtents();
    RefreshBoardView();
    Ctrl('B');
    ASSERT_TRUE(OutlineCapture);
    EXPECT_EQ(view_->SequenceList->text(), "Board Outline Mode. ^B to End");
    for (const TPoint &p : c.captured)
      Click(p.X, p.Y, Qt::AltModifier); // Alt: the cursor point as it is
    ASSERT_EQ(CapturedOutline.size(), c.captured.size());
    JobModified = false;
    Ctrl('B');
    EXPECT_FALSE(OutlineCapture);
    EXPECT_TRUE(CapturedOutline.empty());
    EXPECT_TRUE(JobModified);
    if (c.count == 0) {
      EXPECT_EQ(OutlineCount, 4);
      EXPECT_EQ(outline_->XSize->text(), "0");
      continue;
    }
    EXPECT_EQ(OutlineCount, c.count);
    EXPECT_EQ(OutlineX[c.count], OutlineX[1]);
    EXPECT_EQ(OutlineY[c.count], OutlineY[1]);
    EXPECT_EQ(outline_->XOrigin->text().toInt(), OutlineMinX);
    EXPECT_EQ(outline_->YSize->text().toInt(), OutlineMaxY - OutlineMinY);
    // The fit follows the new outline (a line has no area to fit).
    if (c.count > 3) {
      EXPECT_EQ(BoardMaxY, OutlineMaxY);
    }
  }

  // Backspace drops the last point; Shift+Alt squares to the last one.
  Ctrl('B');
  Click(1000, 1000, Qt::AltModifier);
  Click(1400, 1100, Qt::AltModifier | Qt::ShiftModifier);
  ASSERT_EQ(CapturedOutline.size(), 2u);
  EXPECT_EQ(CapturedOutline[1].Y, CapturedOutline[0].Y);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(CapturedOutline.size(), 1u);

  // Bounded: the point that leaves no room for the closing one is refused.
  CapturedOutline.clear();
  for (int i = 0; i < 99; ++i)
    CapturedOutline.push_back({i * 10, (i % 2) * 500});
  Click(3000, 2000, Qt::AltModifier);
  EXPECT_EQ(CapturedOutline.size(), 99u);
  EXPECT_EQ(BoardBeepCount, 1);
  Ctrl('B');
  EXPECT_EQ(OutlineCount, 100);
  EXPECT_EQ(OutlineX[100], 0);
  EXPECT_EQ(OutlineMaxX, 980);
  EXPECT_EQ(BoardMaxX, 980); // the extents before the fit
}

TEST_F(BoardEditTest, ModesOfTypedKeysAndEsc) {
  AddPart({.Ref = "R1", .Package = "CHIP", .X = 500, .Y = 500});
  Show();
  Ctrl('W');
  EXPECT_TRUE(MaskHoleMode);
  EXPECT_EQ(view_->SequenceList->text(), "Mask Hole Mode");
  Click(1000, 1000); // first corner
  EXPECT_TRUE(MaskCornerPending);
  Key(Qt::Key_Escape); // drops the corner only
  EXPECT_TRUE(MaskHoleMode);
  EXPECT_FALSE(MaskCornerPending);
  Key(Qt::Key_Escape);
  EXPECT_FALSE(MaskHoleMode);
  Ctrl('W');
  Key(Qt::Key_Q); // any typed key ends it
  EXPECT_FALSE(MaskHoleMode);

  // ^O in mask-hole mode ends that mode and starts orientation marks.
  Ctrl('W');
  Ctrl('O');
  EXPECT_FALSE(MaskHoleMode);
  EXPECT_TRUE(OriMarkMode);
  EXPECT_EQ(view_->SequenceList->text(), "Orientation Mark Mode");
  // A click sets a mark, a click near it deletes it.
  Click(2000, 2000);
  ASSERT_EQ(OriMarks.size(), 1u);
  EXPECT_TRUE(OriMarks[0].Top);
  Click(2000, 2000);
  EXPECT_TRUE(OriMarks.empty());
  Ctrl('O');
  EXPECT_FALSE(OriMarkMode);

  Ctrl('R');
  EXPECT_TRUE(RefPointMode);
  EXPECT_EQ(view_->SequenceList->text(), "Reference Point Mode");
  Key(Qt::Key_Escape);
  EXPECT_FALSE(RefPointMode);

  Ctrl('Z');
  EXPECT_TRUE(AutoZoom);
  EXPECT_EQ(view_->AZoomLabel->text(), "AZoom");
  Ctrl('Z');
  EXPECT_FALSE(AutoZoom);
  Ctrl('C');
  EXPECT_FALSE(QApplication::clipboard()->image().isNull());
}

TEST_F(BoardEditTest, AltArrowsNudgeThePartOrTheReferencePoint) {
  AddPart({.Ref = "R1", .Package = "CHIP", .X = 500, .Y = 500});
  AddPart({.Ref = "R2", .PartNum = "PN-2", .Package = "CHIP", .Side = "B", .X = 900, .Y = 900});
  AddPart({.Ref = "R3", .PartNum = "PN-3", .Package = "CHIP", .X = 0, .Y = 700});
  Show();
  const struct {
    const char *ref;
    int key;
    Qt::KeyboardModifiers mods;
    int32_t dx, dy;
  } cases[] = {
      {"R1", Qt::Key_Right, Qt::AltModifier, 1, 0},
      {"R1", Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier, 0, 5},
      {"R2", Qt::Key_Right, Qt::AltModifier, -1, 0}, // the bottom is mirrored
      {"R2", Qt::Key_Down, Qt::AltModifier, 0, -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ref);
    ShowTreeNodeInView(main_->NodeOfHandle(BOMArray[c.ref == QString("R1") ? 0 : 1].TreeHandle));
    ASSERT_EQ(view_->CursorRefDes->text(), c.ref);
    const int32_t x = Int(c.ref, "XLocation"), y = Int(c.ref, "YLocation");
    Key(c.key, c.mods);
    EXPECT_EQ(Int(c.ref, "XLocation"), x + c.dx);
    EXPECT_EQ(Int(c.ref, "YLocation"), y + c.dy);
    EXPECT_EQ(Field(c.ref, "Placed"), "T");
  }
  EXPECT_TRUE(HasAlignment("R0603@CHIP"));

  // A part without imported position moves, but gives no alignment.
  data_.AlignTable->First();
  while (!data_.AlignTable->Eof())
    data_.AlignTable->Delete();
  ShowTreeNodeInView(main_->NodeOfHandle(BOMArray[2].TreeHandle));
  ASSERT_EQ(view_->CursorRefDes->text(), "R3");
  Key(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(Int("R3", "XLocation"), -1);
  EXPECT_FALSE(HasAlignment("R0603@CHIP"));

  // Picked with Ctrl: held, so Alt+arrow does nothing.
  Click(500, 505, Qt::ControlModifier);
  ASSERT_TRUE(SelectionHold);
  const int32_t held = Int("R1", "XLocation");
  Key(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(Int("R1", "XLocation"), held);
  Key(Qt::Key_Escape);

  // Reference-point mode: the side's reference point, the outline against it.
  struct TRef {
    bool top;
    int key;
    TPoint top_, bot, outline;
  };
  const TRef refs[] = {
      {true, Qt::Key_Down, {0, -1}, {0, 0}, {0, 1}},
      {true, Qt::Key_Up, {0, 1}, {0, 0}, {0, -1}},
      {true, Qt::Key_Left, {-1, 0}, {0, 0}, {1, 0}},
      {true, Qt::Key_Right, {1, 0}, {0, 0}, {-1, 0}},
      {false, Qt::Key_Down, {0, 0}, {0, -1}, {0, 0}},
      {false, Qt::Key_Up, {0, 0}, {0, 1}, {0, 0}},
      {false, Qt::Key_Left, {0, 0}, {1, 0}, {0, 0}},
      {false, Qt::Key_Right, {0, 0}, {-1, 0}, {0, 0}},
  };
  for (const TRef &r : refs) {
    SCOPED_TRACE(r.key);
    QTest::mouseClick(r.top ? static_cast<QWidget *>(view_->TopBtn) : view_->BotBtn,
                      Qt::LeftButton);
    Ctrl('R');
    TopCompRef = BotCompRef = TPoint{0, 0};
    SetOutline({{0, 0}, {0, 3000}, {4000, 3000}, {4000, 0}});
    Key(r.key, Qt::AltModifier);
    EXPECT_EQ(TopCompRef.X, r.top_.X);
    EXPECT_EQ(TopCompRef.Y, r.top_.Y);
    EXPECT_EQ(BotCompRef.X, r.bot.X);
    EXPECT_EQ(BotCompRef.Y, r.bot.Y);
    EXPECT_EQ(OutlineX[1], r.outline.X);
    EXPECT_EQ(OutlineY[1], r.outline.Y);
    EXPECT_TRUE(r.top ? TopCompRefSet : BotCompRefSet);
    Key(Qt::Key_Escape);
  }
}

TEST_F(BoardEditTest, FunctionKeysReachTheMainWindowOnlyWithACursorPart) {
  AddPart({.Ref = "R1", .Package = "CHIP", .X = 500, .Y = 500});
  Show();
  HideCursorPartLabels();
  const auto stuffed = [this] {
    return LocateRefStr("R1") && data_.BOMTable->FieldByName("Stuffed").AsBoolean();
  };
  Key(Qt::Key_F5); // swallowed: no cursor part
  EXPECT_TRUE(stuffed());
  if (!main_->isVisible())
    main_->show();
  UserInput::ClickNode(main_->NodeOfHandle(BOMArray[0].TreeHandle));
  ASSERT_TRUE(view_->CursorRefDes->isVisible());
  Key(Qt::Key_F5); // toggles "Stuffed" of the line item
  EXPECT_FALSE(stuffed());
}

// A cleared job leaves nothing of its parts in the view: no crosshair, cursor
// part or shown node that the next job would draw at the old places.
TEST_F(BoardEditTest, ClearingTheJobForgetsTheShownPartAndItsCrosshair) {
  AddPart({.Ref = "R1", .Package = "CHIP", .X = 500, .Y = 500});
  Show();
  main_->show();
  UserInput::ClickNode(main_->NodeOfHandle(BOMArray[0].TreeHandle));
  ASSERT_TRUE(CrossHairValid);
  ASSERT_EQ(CurRefStr, "R1");
  ASSERT_TRUE(ShownNode);
  ASSERT_EQ(view_->CursorRefDes->text(), "R1");
  ASSERT_EQ(view_->TopCount->text(), "1");
  ClearJob();
  EXPECT_FALSE(CrossHairValid);
  EXPECT_EQ(CurRefStr, "");
  EXPECT_EQ(CurIndex, -1);
  EXPECT_EQ(ShownNode, nullptr);
  // The next job (here one without parts) shows nothing of the old selection.
  main_->RefreshTree();
  ComputeBoardExtents();
  RefreshBoardView();
  for (QLabel *label : {view_->CursorRefDes, view_->CursorPartNum, view_->CursorDecal})
    EXPECT_TRUE(label->isHidden() || label->text().isEmpty()) << label->text().toStdString();
  EXPECT_EQ(view_->TopCount->text(), "");
  EXPECT_EQ(view_->BotCount->text(), "");
}

// ---- Mouse -----------------------------------------------------------------------

TEST_F(BoardEditTest, FirstClickActivatesThenPlainClickSelectsInTheTree) {
  AddPart({.Ref = "R1", .Package = "CHIP", .X = 500, .Y = 500});
  AddPart({.Ref = "R2", .PartNum = "PN-2", .Package = "CHIP", .X = 2000, .Y = 2000});
  Show();
  main_->show();
  main_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
  Click(2000, 2000, Qt::ControlModifier); // only activates
  EXPECT_FALSE(PartCarried);
  ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
  Click(2000, 2000);
  EXPECT_EQ(main_->MainTree->currentItem(), main_->NodeOfHandle(BOMArray[1].TreeHandle));
  EXPECT_EQ(view_->CursorRefDes->text(), "R2");
  EXPECT_TRUE(IsPartInSelectedNode("R2"));
  // Ctrl far from every part: a beep, nothing carried.
  Click(3900, 100, Qt::ControlModifier);
  EXPECT_EQ(BoardBeepCount, 1);
  EXPECT_FALSE(PartCarried);
}

TEST_F(BoardEditTest, DropStoresThePlacementAndTurnsTheSide) {
  AddPart({.Ref = "R1", .Package = "OFFS", .Placed = "P", .X = 500, .Y = 500, .Rot = 0});
  Show();
  Click(500, 500, Qt::ControlModifier);
  ASSERT_TRUE(PartCarried);
  Click(505, 505, Qt::ControlModifier, Qt::RightButton); // turned while carried
  EXPECT_EQ(CurRotation, 90);
  ASSERT_NE(CarryOffsetY, 0); // turned: the box lies off the origin in Y
  const QPoint to = PixelOf(1200, 800);
  const int32_t carryX = CarryOffsetX, carryY = CarryOffsetY;
  QTest::mouseClick(view_->BoardImage, Qt::LeftButton, Qt::NoModifier, to);
  EXPECT_FALSE(PartCarried);
  const TPoint at = BoardAt(to);
  EXPECT_EQ(Int("R1", "XLocation"), at.X + carryX);
  EXPECT_EQ(Int("R1", "YLocation"), at.Y + carryY);
  EXPECT_EQ(Int("R1", "Rotation"), 90);
  EXPECT_EQ(Field("R1", "Placed"), "T");
  EXPECT_EQ(BOMArray[0].XLocation, at.X + carryX);
  EXPECT_EQ(Int("R1", "InXLocation"), 500); // imported values stay
  EXPECT_TRUE(JobModified);

  // Carried to the bottom side: dropped there, X carried mirrored.
  Click(at.X + carryX, at.Y + carryY, Qt::ControlModifier);
  ASSERT_TRUE(PartCarried);
  Click(at.X, at.Y, Qt::ControlModifier, Qt::RightButton); // 180: the box off in X
  QTest::mouseClick(view_->BotBtn, Qt::LeftButton);
  ASSERT_FALSE(ShowTopSide);
  view_->activateWindow();
  const QPoint bottom = PixelOf(2000, 2000);
  const int32_t carryX2 = CarryOffsetX;
  ASSERT_NE(carryX2, 0);
  QTest::mouseClick(view_->BoardImage, Qt::LeftButton, Qt::NoModifier, bottom);
  EXPECT_EQ(Field("R1", "Side"), "B");
  EXPECT_EQ(BOMArray[0].Side, "B");
  EXPECT_EQ(Int("R1", "XLocation"), BoardAt(bottom).X - carryX2);
}

// After a drop the cursor labels show the placement as stored, at once.
TEST_F(BoardEditTest, AfterADropTheCursorLabelsShowTheStoredPlacement) {
  AddPart({.Ref = "R1", .Package = "OFFS", .Placed = "P", .X = 500, .Y = 500, .Rot = 0});
  Show();
  const struct {
    TPoint to;
    bool turn;
  } drops[] = {{{1200, 800}, false}, {{2500, 1500}, true}, {{900, 2200}, false}};
  TPoint from{500, 500};
  for (const auto &drop : drops) {
    Click(from.X, from.Y, Qt::ControlModifier);
    ASSERT_TRUE(PartCarried);
    if (drop.turn)
      Click(from.X + 5, from.Y + 5, Qt::ControlModifier, Qt::RightButton);
    Click(drop.to.X, drop.to.Y);
    ASSERT_FALSE(PartCarried);
    from = {Int("R1", "XLocation"), Int("R1", "YLocation")};
    EXPECT_NE(from, (TPoint{500, 500}));
    EXPECT_EQ(view_->CursorXLocation->text(), QString::number(from.X));
    EXPECT_EQ(view_->CursorYLocation->text(), QString::number(from.Y));
    EXPECT_EQ(view_->CursorRotate->text(), QString::number(Int("R1", "Rotation")));
    EXPECT_EQ(view_->CursorRefDes->text(), "R1");
    EXPECT_TRUE(view_->CursorXLocation->isVisible());
  }
}

// A bottom part whose package lies off its origin: the cached box is the box
// of its drawing at every rotation, so a click on the drawing selects it and
// the selection box, culling and zoom use where it is drawn.
TEST_F(BoardEditTest, BottomPartBoxIsTheBoxOfItsDrawing) {
  struct TCase {
    int32_t rotation;
    TID_Rect box; // about the part at (2000, 1500)
    TPoint onPin; // a point of a pin as drawn
  };
  // The package: X -50 to 250, Y -60 to 60; drawn turned, then mirrored.
  const TCase cases[] = {
      {0, {0, 1750, 1440, 2050, 1560}, {1930, 1500}},
      {90, {0, 1940, 1450, 2060, 1750}, {2000, 1570}},
      {180, {0, 1950, 1440, 2250, 1560}, {2070, 1500}},
      {270, {0, 1940, 1250, 2060, 1550}, {2000, 1430}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.rotation);
    TDataTable &bom = *data_.BOMTable;
    bom.EmptyTable();
    AddPart({.Ref = "U1", .Package = "OFFS", .Side = "B", .X = 2000, .Y = 1500, .Rot = c.rotation});
    // The same package on the top side mirrors nothing.
    AddPart({.Ref = "U2", .Package = "OFFS", .Side = "T", .X = 1000, .Y = 1000, .Rot = c.rotation});
    Show();
    ASSERT_EQ(BOMArray.size(), 2u);
    const TBOM_Rec &bottom = BOMArray[0].RefStr == "U1" ? BOMArray[0] : BOMArray[1];
    const TBOM_Rec &top = BOMArray[0].RefStr == "U1" ? BOMArray[1] : BOMArray[0];
    EXPECT_EQ(bottom.PartRect, c.box);
    EXPECT_EQ(top.PartRect.Left - 1000, -(c.box.Right - 2000));
    EXPECT_EQ(top.PartRect.Right - 1000, -(c.box.Left - 2000));

    QTest::mouseClick(view_->BotBtn, Qt::LeftButton);
    ASSERT_FALSE(ShowTopSide);
    Reactivate();
    Click(c.onPin.X, c.onPin.Y);
    EXPECT_EQ(view_->CursorRefDes->text(), "U1");
    EXPECT_TRUE(c.box.Left <= c.onPin.X && c.onPin.X <= c.box.Right && c.box.Bot <= c.onPin.Y &&
                c.onPin.Y <= c.box.Top);
    QTest::mouseClick(view_->TopBtn, Qt::LeftButton);
    Reactivate();
  }
}

TEST_F(BoardEditTest, GroupMoveByDecalAlignment) {
  // Same decal and package on both sides, one without imported position,
  // one of another package.
  AddPart({.Ref = "R1", .Package = "CHIP", .X = 500, .Y = 500});
  AddPart({.Ref = "R2", .Package = "CHIP", .Side = "B", .X = 1500, .Y = 500});
  AddPart({.Ref = "R3", .Package = "CHIP", .X = 0, .Y = 0});
  AddPart({.Ref = "R4", .PartNum = "PN-4", .Package = "R0603", .X = 2500, .Y = 500});
  Show();
  view_->EnableGroupPlacement->setChecked(true);
  Click(500, 500, Qt::ControlModifier);
  ASSERT_EQ(view_->CursorRefDes->text(), "R1");
  const QPoint to = PixelOf(600, 450);
  const int32_t carryX = CarryOffsetX, carryY = CarryOffsetY;
  QTest::mouseClick(view_->BoardImage, Qt::LeftButton, Qt::NoModifier, to);
  const TPoint at = BoardAt(to);
  const int32_t dx = at.X + carryX - 500, dy = at.Y + carryY - 500;
  EXPECT_TRUE(HasAlignment("R0603@CHIP"));
  EXPECT_EQ(Int("R1", "XLocation"), 500 + dx);
  EXPECT_EQ(Int("R1", "YLocation"), 500 + dy);
  EXPECT_EQ(Int("R2", "XLocation"), 1500 - dx); // bottom: X mirrored
  EXPECT_EQ(Int("R2", "YLocation"), 500 + dy);
  EXPECT_EQ(Int("R3", "XLocation"), 0); // no imported position: stays
  EXPECT_EQ(Int("R4", "XLocation"), 2500);

  // Ctrl+right with "Grp Move" on a part without imported position: turned
  // in place, no alignment.
  data_.AlignTable->First();
  while (!data_.AlignTable->Eof())
    data_.AlignTable->Delete();
  Click(0, 0, Qt::ControlModifier, Qt::RightButton);
  EXPECT_EQ(Int("R3", "Rotation"), 90);
  EXPECT_EQ(Int("R3", "XLocation"), 0);
  EXPECT_EQ(Int("R3", "YLocation"), 0);
  EXPECT_FALSE(HasAlignment("R0603@CHIP"));
  // Dropping it records nothing either: a single move.
  Click(0, 0, Qt::ControlModifier);
  ASSERT_EQ(view_->CursorRefDes->text(), "R3");
  Click(300, 300);
  EXPECT_FALSE(HasAlignment("R0603@CHIP"));
  EXPECT_EQ(Int("R1", "XLocation"), 500 + dx);
}

TEST_F(BoardEditTest, CtrlRightTurnsInStepsWithinAWholeTurn) {
  AddPart({.Ref = "R1", .Package = "CHIP", .X = 500, .Y = 500, .Rot = 355});
  Show();
  Click(500, 500, Qt::ControlModifier | Qt::ShiftModifier, Qt::RightButton);
  EXPECT_EQ(Int("R1", "Rotation"), 0);
  EXPECT_EQ(Field("R1", "Placed"), "U"); // a turn is not a placement
  Click(500, 500, Qt::ControlModifier, Qt::RightButton);
  EXPECT_EQ(Int("R1", "Rotation"), 90);
  EXPECT_EQ(BOMArray[0].Rotation, 90);
  EXPECT_EQ(view_->CursorRefDes->text(), "R1");
  // Carried: 270 + 90 is 0, never 360.
  Click(500, 500, Qt::ControlModifier);
  CurRotation = 270;
  Click(500, 500, Qt::ControlModifier, Qt::RightButton);
  EXPECT_EQ(CurRotation, 0);
}

TEST_F(BoardEditTest, ReferencePointMoveOnEachSide) {
  struct TCase {
    bool top;
    TModalResult answer;
    bool topMoves, botMoves;
    int gesture = -1; // >= 0: answered by that gesture on the box, as No
  };
  // The top side first: once shown, the bottom stays.
  const TCase cases[] = {{true, mrNo, true, false},      {true, mrYes, true, true},
                         {true, mrNone, true, false, 0}, {true, mrNone, true, false, 1},
                         {false, mrNo, false, true},     {false, mrYes, true, true},
                         {false, mrNone, false, true, 2}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << c.answer << c.gesture);
    data_.BOMTable->First();
    while (!data_.BOMTable->Eof())
      data_.BOMTable->Delete();
    AddPart({.Ref = "R1", .Package = "OFFS", .Side = c.top ? "T" : "B", .X = 500, .Y = 500});
    TopCompRef = BotCompRef = TPoint{0, 0};
    TopCompRefSet = BotCompRefSet = false;
    SetOutline({{0, 0}, {0, 3000}, {4000, 3000}, {4000, 0}});
    Show();
    if (!c.top) {
      QTest::mouseClick(view_->BotBtn, Qt::LeftButton);
      Reactivate();
    }
    ASSERT_EQ(ShowTopSide, c.top);
    Click(500, 500, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(PartCarried);
    ASSERT_TRUE(RefPointMovePending);
    ASSERT_EQ(CarryOffsetX, -100);
    const int32_t carryX = c.top ? CarryOffsetX : -CarryOffsetX, carryY = CarryOffsetY;
    const QPoint to = PixelOf(800, 700);
    messages_.Clear();
    if (c.gesture >= 0)
      messages_.SetAnswerer(QuestionGestures::Answering(QuestionGestures::AllGestures[c.gesture]));
    else
      messages_.QueueAnswer(c.answer);
    QTest::mouseClick(view_->BoardImage, Qt::LeftButton, Qt::NoModifier, to);
    messages_.SetAnswerer(nullptr);
    ASSERT_TRUE(messages_.Texts().contains("Change Reference Points on Both Sides?"));
    if (c.gesture >= 0) {
      EXPECT_TRUE(QuestionGestures::KeepsWork(messages_.Messages()[0]));
    }
    const TPoint at = BoardAt(to);
    const int32_t dx = at.X + carryX - 500, dy = at.Y + carryY - 500;
    EXPECT_EQ(TopCompRef.X, c.topMoves ? dx : 0);
    EXPECT_EQ(TopCompRef.Y, c.topMoves ? dy : 0);
    EXPECT_EQ(BotCompRef.X, c.botMoves ? dx : 0);
    EXPECT_EQ(BotCompRef.Y, c.botMoves ? dy : 0);
    EXPECT_EQ(TopCompRefSet, c.topMoves);
    EXPECT_EQ(BotCompRefSet, c.botMoves);
    EXPECT_EQ(OutlineX[3], c.topMoves ? 4000 - dx : 4000); // moved once
    EXPECT_EQ(Int("R1", "XLocation"), 500);                // the part stays
    EXPECT_FALSE(PartCarried);
    EXPECT_FALSE(RefPointMovePending);
  }
}

TEST_F(BoardEditTest, OutlineClicksSnapToCopperPasteAndSilk) {
  Show();
  TopCompRef = TPoint{100, 0}; // the layers are in the Gerber frame
  // Copper: a polyline with a vertex at (1100, 1000) and a segment to
  // (1100, 1400); paste: a circle at (1500, 1000); silk: a vertex at
  // (2100, 2000).
  AddPolyLine(TopCopperLayer, 5, 1100, 1000, {{0, 0}, {0, 400}});
  AddSolidCircle(TopPasteLayer, 1600, 1000, 20);
  AddPolyLine(TopSilkLayer, 5, 2100, 2000, {{0, 0}, {300, 0}});
  struct TCase {
    TPoint click, snapped;
  };
  const TCase cases[] = {
      {{1005, 1005}, {1000, 1000}}, // copper vertex
      {{995, 1190}, {1000, 1200}},  // copper midpoint
      {{1490, 990}, {1500, 1000}},  // paste circle's centre
      {{2160, 2050}, {2150, 2000}}, // silk midpoint
  };
  Ctrl('B');
  for (const TCase &c : cases) {
    CapturedOutline.clear();
    Click(c.click.X, c.click.Y);
    ASSERT_EQ(CapturedOutline.size(), 1u);
    EXPECT_EQ(CapturedOutline[0].X, c.snapped.X) << c.click.X;
    EXPECT_EQ(CapturedOutline[0].Y, c.snapped.Y) << c.click.X;
  }
  // Equal distances: the earlier layer wins.
  TPoint snapped;
  AddSolidCircle(TopSilkLayer, 1200, 1000, 20); // 50 mils right of the point
  ASSERT_TRUE(SnapToGerber(1050, 1000, snapped));
  EXPECT_EQ(snapped.X, 1000);
  // No shape on the bottom: nothing captured.
  QTest::mouseClick(view_->BotBtn, Qt::LeftButton);
  view_->activateWindow();
  CapturedOutline.clear();
  Click(1000, 1000);
  EXPECT_TRUE(CapturedOutline.empty());
  TopCompRef = TPoint{0, 0};
}

TEST_F(BoardEditTest, MaskHolesOverALineItemAndOnTheSideShownOnly) {
  AddPart({.Ref = "R1", .Package = "CHIP", .X = 1000, .Y = 1000, .Rot = 0});
  AddPart({.Ref = "R2", .Package = "CHIP", .X = 2000, .Y = 1000, .Rot = 90});
  Show();
  // The line item selected in the tree.
  QTreeWidgetItem *item = main_->NodeOfHandle(BOMArray[0].TreeHandle)->parent();
  ASSERT_EQ(TMainForm::NodeLevel(item), 2);
  main_->MainTree->setCurrentItem(item);
  Ctrl('W');
  const TPoint c1 = BoardAt(PixelOf(1050, 980)), c2 = BoardAt(PixelOf(950, 1030));
  Click(1050, 980);
  Click(950, 1030); // corners in any order
  ASSERT_EQ(TopMaskHoles.size(), 2u);
  const TID_Rect &a = TopMaskHoles[0], &b = TopMaskHoles[1];
  EXPECT_EQ(a.Left, std::min(c1.X, c2.X));
  EXPECT_EQ(a.Right, std::max(c1.X, c2.X));
  EXPECT_EQ(a.Bot, std::min(c1.Y, c2.Y));
  EXPECT_EQ(a.Top, std::max(c1.Y, c2.Y));
  // Copied to R2, turned a quarter with it about its position.
  EXPECT_EQ(b.Left, 2000 - (a.Top - 1000));
  EXPECT_EQ(b.Right, 2000 - (a.Bot - 1000));
  EXPECT_EQ(b.Bot, 1000 + (a.Left - 1000));
  EXPECT_EQ(b.Top, 1000 + (a.Right - 1000));

  // Not over a part of the line item: the rectangle as drawn.
  Click(3000, 2000);
  Click(3100, 2100);
  ASSERT_EQ(TopMaskHoles.size(), 3u);
  // A bottom hole under the point is not deleted from the top.
  BotMaskHoles.push_back(TID_Rect());
  BotMaskHoles.back().Left = 3000;
  BotMaskHoles.back().Right = 3100;
  BotMaskHoles.back().Bot = 2000;
  BotMaskHoles.back().Top = 2100;
  Click(3050, 2050);
  EXPECT_EQ(TopMaskHoles.size(), 2u);
  EXPECT_EQ(BotMaskHoles.size(), 1u);
  // With no top hole there, the click starts a new one instead.
  Click(3050, 2050);
  EXPECT_TRUE(MaskCornerPending);
  EXPECT_EQ(BotMaskHoles.size(), 1u);
}

// A hole drawn over one part of a line item with parts on both sides: each
// part gets it on its own side, placed as seen from that side.
TEST_F(BoardEditTest, AMaskHoleCopiedToALineItemGoesToEachPartsSide) {
  AddPart({.Ref = "R2", .Package = "CHIP", .X = 1000, .Y = 1000});
  AddPart({.Ref = "R3", .Package = "CHIP", .X = 2000, .Y = 1000});
  AddPart({.Ref = "R4", .Package = "CHIP", .Side = "B", .X = 3000, .Y = 2000});
  Show();
  main_->show();
  UserInput::ClickNode(main_->NodeOfHandle(BOMArray[0].TreeHandle)->parent());
  ASSERT_EQ(main_->LineItemEditBox->Memo1->toPlainText(), "R2 R3 R4");
  Reactivate();
  ASSERT_TRUE(ShowTopSide);
  Ctrl('W');
  // Corners left of and right of R2, more of the hole to its right.
  const TPoint c1 = BoardAt(PixelOf(980, 970)), c2 = BoardAt(PixelOf(1080, 1030));
  Click(980, 970);
  Click(1080, 1030);
  ASSERT_EQ(TopMaskHoles.size(), 2u);
  ASSERT_EQ(BotMaskHoles.size(), 1u);
  const TID_Rect &r2 = TopMaskHoles[0], &r3 = TopMaskHoles[1], &r4 = BotMaskHoles[0];
  EXPECT_EQ(r2.Left, std::min(c1.X, c2.X));
  EXPECT_EQ(r2.Right, std::max(c1.X, c2.X));
  EXPECT_EQ(r3.Left - 2000, r2.Left - 1000);
  EXPECT_EQ(r3.Right - 2000, r2.Right - 1000);
  // Seen from the bottom the hole lies to R4's right as it lies to R2's
  // right from the top: on the board, to R4's left.
  EXPECT_EQ(r4.Left - 3000, -(r2.Right - 1000));
  EXPECT_EQ(r4.Right - 3000, -(r2.Left - 1000));
  EXPECT_EQ(r4.Bot - 2000, r2.Bot - 1000);
  EXPECT_EQ(r4.Top - 2000, r2.Top - 1000);
}

TEST_F(BoardEditTest, OverlayIsDrawnByTheTickOverTheFinishedView) {
  AddPart({.Ref = "R1", .Package = "CHIP", .Desc = "RES 10K", .X = 2000, .Y = 1500});
  Show();
  CrossHairValid = false;
  const QPoint at = PixelOf(2000, 1500);
  QTest::mouseMove(view_->BoardImage, at);
  view_->BoardImageMouseMove(at.x(), at.y());
  ASSERT_TRUE(RefreshRequested);
  const QImage finished = ViewBitmap.copy(0, 0, view_->BoardImage->width(),
                                          view_->BoardImage->height());
  view_->RefreshTimerTimer();
  EXPECT_FALSE(RefreshRequested);
  // The hover label below the cursor, in the window's colour.
  const QImage withLabel = view_->BoardImage->Picture.copy();
  EXPECT_NE(withLabel, finished);
  EXPECT_EQ(withLabel.pixel(at.x(), at.y() + 21), view_->palette().color(QPalette::Window).rgb());
  EXPECT_EQ(view_->XLable->text().toInt(), BoardAt(at).X);
  // Leaving the window takes the label away: the finished view again.
  view_->FormDeactivate();
  EXPECT_EQ(view_->BoardImage->Picture, finished);

  // Outline capture: the captured points joined in magenta.
  Ctrl('B');
  Click(1000, 1000, Qt::AltModifier);
  Click(3000, 1000, Qt::AltModifier);
  MouseOverImage = true;
  RefreshRequested = true;
  view_->RefreshTimerTimer();
  EXPECT_EQ(view_->BoardImage->Picture.pixelColor(PixelOf(2000, 1000)), QColor(255, 0, 255));
}

} // namespace
