// What each key and click of the assembly view acts on, from each state the
// view can be in: a part or a line item shown, nothing, the tree's root or a
// branch highlighted, a part carried, each mode, and after the view was
// closed and opened again. Input as the user gives it: tree clicks, keys and
// clicks on the activated view.

#include "BoardEditFixture.h"

#include "LineItemEditor.h"
#include "MainScrnFile.h"
#include "MainScrnTree.h"
#include "PrintDialogs.h"
#include "PrintOptions.h"
#include "UserInput.h"

#include <QGuiApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <iterator>
#include <map>
#include <tuple>

namespace {

class BoardActsOnTest : public BoardEditTest {
protected:
  // R1 to R3 one line item, R4 another, with the placement flags given.
  void BuildJob(const QString &placed = QStringLiteral("U")) {
    data_.BOMTable->EmptyTable();
    OriMarks.clear();
    TopMaskHoles.clear();
    BotMaskHoles.clear();
    ResetBoardView();
    // Nothing highlighted in the tree: the rebuild selects nothing again.
    main_->MainTree->setCurrentItem(nullptr);
    main_->MainTree->clearSelection();
    for (const auto &[ref, x, y] : {std::tuple{"R1", 500, 500}, std::tuple{"R2", 1500, 500},
                                    std::tuple{"R3", 2500, 500}})
      AddPart({.Ref = ref, .Package = "CHIP", .Placed = placed, .X = x, .Y = y});
    AddPart({.Ref = "R4", .PartNum = "PN-4", .Package = "CHIP", .Placed = placed, .X = 1500,
             .Y = 1800});
    Show();
    if (!main_->isVisible())
      main_->show();
  }

  QTreeWidgetItem *PartNode(const QString &ref) {
    for (const TBOM_Rec &p : BOMArray)
      if (p.RefStr == ref)
        return main_->NodeOfHandle(p.TreeHandle);
    return nullptr;
  }
  QTreeWidgetItem *RootNode() { return main_->MainTree->topLevelItem(0); }

  // A click in the main tree, then the mouse back on the view.
  void Highlight(QTreeWidgetItem *node) {
    main_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    UserInput::ClickNode(node);
    Reactivate();
  }


  void CloseAndReopen() {
    view_->close();
    QApplication::processEvents();
    view_->show();
    Reactivate();
  }

  // The designators of the tree's highlighted node.
  QString TreeRefs() {
    QTreeWidgetItem *node = main_->MainTree->currentItem();
    if (!node || !node->isSelected())
      return QStringLiteral("-");
    QStringList refs;
    for (const TBOM_Rec &p : BOMArray)
      if (const QTreeWidgetItem *at = main_->NodeOfHandle(p.TreeHandle);
          at && (at == node || at->parent() == node))
        refs << p.RefStr;
    return refs.isEmpty() ? QStringLiteral("-") : refs.join(' ');
  }

  // What the labels along the top name.
  QString LabelsName() {
    return view_->CursorRefDes->isVisible() ? view_->CursorRefDes->text() : QStringLiteral("-");
  }
  // The bottom-left label as the user sees it.
  QString ModeLabel() {
    return view_->SequenceList->isVisible() ? view_->SequenceList->text() : QString();
  }

  std::map<QString, QString> Rows() {
    std::map<QString, QString> rows;
    QStringList refs;
    for (const TBOM_Rec &p : BOMArray)
      refs << p.RefStr;
    for (const QString &ref : refs) {
      QStringList values;
      for (const char *f : {"XLocation", "YLocation", "Rotation", "Side", "Stuffed", "SMT_Part",
                            "Placed"})
        values << Field(ref, f);
      rows[ref] = values.join(',');
    }
    return rows;
  }

  struct TSnapshot {
    std::map<QString, QString> rows;
    size_t marks = 0;
    bool corner = false;
    size_t points = 0;
    QString tree;
  };
  TSnapshot Snap() {
    return {Rows(), OriMarks.size(), MaskCornerPending, CapturedOutline.size(), TreeRefs()};
  }
  // What an action did since the snapshot: the designators whose rows
  // changed, a mark, a first corner, an outline point, the tree's new
  // highlight; "-" for nothing.
  QString ActedOn(const TSnapshot &before) {
    QStringList acts;
    const auto rows = Rows();
    QStringList changed;
    for (const auto &[ref, row] : rows)
      if (!before.rows.count(ref) || before.rows.at(ref) != row)
        changed << ref;
    if (!changed.isEmpty())
      acts << changed.join(' ');
    if (OriMarks.size() != before.marks)
      acts << QStringLiteral("+mark");
    if (MaskCornerPending && !before.corner)
      acts << QStringLiteral("+corner");
    if (CapturedOutline.size() != before.points)
      acts << QStringLiteral("+point");
    if (TreeRefs() != before.tree)
      acts << QStringLiteral("tree ") + TreeRefs();
    return acts.isEmpty() ? QStringLiteral("-") : acts.join(' ');
  }
  QString Carried() { return PartCarried ? CurRefStr : QStringLiteral("-"); }

  // Report > Board Image printed to a PDF file: the print dialog and the
  // print options confirmed as the user confirms them.
  void PrintBoardImage() {
    if (!printOptions_)
      printOptions_ = std::make_unique<TPrintOptionForm>();
    QPrinter *printer = TW_Data->PrinterDialog()->printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(out_.filePath(QStringLiteral("image.pdf")));
    QFile::remove(printer->outputFileName());
    ASSERT_EQ(TestSupport::RunConfirmingPrint(
                  [this] { ASSERT_TRUE(UserInput::Trigger(main_.get(), "PringPartPages1")); }),
              2);
    ASSERT_TRUE(QFileInfo(printer->outputFileName()).size() > 0) << "nothing printed";
    ActivateAfterPrint();
  }
  // Report > Smart .PDF saved under a name given in the file dialog.
  void SmartPdf() {
    const QString file = out_.filePath(QStringLiteral("smart.pdf"));
    QFile::remove(file);
    const TJobFileDialogHook previous =
        SetJobFileDialogHook([&file](const TJobFileDialog &) { return file; });
    const bool found = UserInput::Trigger(main_.get(), "eDocPrint");
    SetJobFileDialogHook(previous);
    ASSERT_TRUE(found);
    ASSERT_TRUE(QFileInfo(file).size() > 0) << "no Smart PDF written";
    ActivateAfterPrint();
  }

  // The user goes from the main window's menu back to the view. (The test
  // platform may keep the view's window focused, though hidden meanwhile,
  // and then tell the widgets of no activation: the main window takes the
  // focus first.)
  void ActivateAfterPrint() {
    main_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    Reactivate();
    ASSERT_TRUE(view_->isActiveWindow());
  }

  // What the user sees of the view and what the next click acts with.
  QString ViewState() {
    QStringList modes;
    for (const auto &[on, name] : {std::pair{MaskHoleMode, "mask holes"},
                                   std::pair{OriMarkMode, "marks"},
                                   std::pair{RefPointMode, "reference points"},
                                   std::pair{OutlineCapture, "outline"}})
      if (on)
        modes << name;
    return QStringLiteral("mode %1, corner %2, points %3; label \"%4\"; sequence \"%5\"; "
                          "zoom %6 at %7,%8, auto %9 x%10; carried %11; side %12")
        .arg(modes.isEmpty() ? QStringLiteral("none") : modes.join('+'))
        .arg(MaskCornerPending)
        .arg(CapturedOutline.size())
        .arg(ModeLabel(), sequence_->SequenceStr->text())
        .arg(ViewZoom)
        .arg(ViewOffsetX)
        .arg(ViewOffsetY)
        .arg(AutoZoom)
        .arg(AutoZoomFactor)
        .arg(Carried())
        .arg(ShowTopSide ? "top" : "bottom");
  }

  std::unique_ptr<TPrintOptionForm> printOptions_;
  QTemporaryDir out_;
};

// ---- The faults one by one ---------------------------------------------------------

// Home fits the board and leaves the mode on, with its label: the next Esc
// ends the mode (and does not close the view); auto zoom stays on.
TEST_F(BoardActsOnTest, HomeFitsTheBoardAndLeavesTheModeAndAutoZoom) {
  BuildJob();
  EnterSequence("R1 R3");
  ASSERT_EQ(ModeLabel(), "R1 R3");
  for (const char key : {'W', 'O', 'R', 'B'}) {
    SCOPED_TRACE(key);
    Ctrl(key);
    const QString label = ModeLabel();
    ASSERT_NE(label, "R1 R3");
    Key(Qt::Key_PageUp);
    Key(Qt::Key_Home);
    EXPECT_EQ(ViewZoom, 1.0);
    EXPECT_EQ(ModeLabel(), label);
    Key(Qt::Key_Escape);
    EXPECT_TRUE(view_->isVisible());
    EXPECT_EQ(ModeLabel(), "R1 R3");
    EXPECT_EQ(Carried(), "-");
  }
  Highlight(PartNode("R2"));
  Ctrl('Z');
  ASSERT_TRUE(AutoZoom);
  Key(Qt::Key_Home);
  EXPECT_TRUE(AutoZoom);
  EXPECT_EQ(ViewZoom, 1.0);
  view_->RefreshTimerTimer();
  EXPECT_EQ(view_->AZoomLabel->text(), "AZoom");
}

// Closing the view puts a carried part back and ends the sequence: the view
// opens again as it first did, and a plain click selects.
TEST_F(BoardActsOnTest, ClosingPutsTheCarriedPartBackAndEndsTheSequence) {
  BuildJob();
  const QString firstLabel = ModeLabel();
  EnterSequence("R3 R1");
  Click(1500, 500, Qt::ControlModifier);
  ASSERT_EQ(Carried(), "R2");
  Ctrl('W'); // a mode on as well
  const auto before = Rows();
  CloseAndReopen();
  EXPECT_EQ(Carried(), "-");
  EXPECT_FALSE(SelectionHold);
  EXPECT_FALSE(MaskHoleMode || OriMarkMode || RefPointMode || OutlineCapture);
  EXPECT_EQ(ModeLabel(), firstLabel);
  EXPECT_EQ(sequence_->SequenceStr->text(), "");
  Click(1500, 1800); // R4
  EXPECT_EQ(Rows(), before); // nothing dropped
  EXPECT_EQ(TreeRefs(), "R4");
  EXPECT_EQ(LabelsName(), "R4");
  Key(Qt::Key_Escape);
  Key(Qt::Key_Escape); // the ended sequence picks nothing up
  EXPECT_EQ(Carried(), "-");
}

// With the tree's root or a branch highlighted the view shows nothing: no
// labels, cross-hair, counts or highlight, and F4 to F8 act on nothing.
TEST_F(BoardActsOnTest, RootOrBranchHighlightedShowsNothing) {
  BuildJob();
  for (const bool root : {true, false}) {
    SCOPED_TRACE(root ? "root" : "branch");
    Highlight(PartNode("R2"));
    ASSERT_EQ(LabelsName(), "R2");
    ASSERT_TRUE(CrossHairValid);
    Highlight(root ? RootNode() : PartNode("R2")->parent()->parent());
    EXPECT_EQ(LabelsName(), "-");
    EXPECT_FALSE(CrossHairValid);
    EXPECT_FALSE(IsPartInSelectedNode("R2"));
    EXPECT_EQ(view_->TopCount->text(), "");
    const TSnapshot before = Snap();
    Key(Qt::Key_F7);
    EXPECT_EQ(ActedOn(before), "-");
  }
}

// F5 twice on one part of a line item: whatever the tree highlights after
// each key, the labels name just that, and the next key acts on what they
// name.
TEST_F(BoardActsOnTest, LabelsNameWhatTheFunctionKeysActOn) {
  BuildJob();
  for (const char *ref : {"R5", "R6", "R7"})
    AddPart({.Ref = ref, .Package = "CHIP", .X = 3000, .Y = 500 + 300 * (ref[1] - '4')});
  Show();
  Highlight(PartNode("R3"));
  ASSERT_EQ(LabelsName(), "R3");
  for (const int key : {Qt::Key_F5, Qt::Key_F5, Qt::Key_F8}) {
    SCOPED_TRACE(key);
    const TSnapshot before = Snap();
    const QString named = LabelsName();
    Key(key);
    EXPECT_EQ(ActedOn(before).section(QStringLiteral(" tree"), 0, 0), named);
    EXPECT_EQ(LabelsName(), TreeRefs());
  }
}

// Report > Board Image and Report > Smart .PDF hide the view while it draws
// on the page and show it again: the view comes back as it was, in every
// mode (outline capture with points taken, mask holes with a first corner
// pending, orientation marks, reference points), with a placement sequence
// typed, auto zoom on at a zoom of its own and a part carried; and the next
// click does what it did before the print.
TEST_F(BoardActsOnTest, APrintLeavesTheModeTheLabelTheSequenceTheZoomAndTheCarriedPart) {
  struct TMode {
    const char *Name;
    std::function<void()> Enter;
  };
  const TMode modes[] = {
      {"outline capture", [this] {
         Ctrl('B');
         Click(0, 0, Qt::AltModifier); // a point taken where the user says
         Click(4000, 0, Qt::AltModifier);
       }},
      {"mask holes, first corner pending", [this] {
         Ctrl('W');
         Click(200, 2800);
       }},
      {"orientation marks", [this] { Ctrl('O'); }},
      {"reference points", [this] { Ctrl('R'); }},
      {"placement sequence", [] {}},
      {"auto zoom, zoomed in", [this] {
         Highlight(PartNode("R2"));
         Ctrl('Z');
         Key(Qt::Key_PageUp);
       }},
      {"zoomed in", [this] {
         Key(Qt::Key_PageUp);
         Key(Qt::Key_PageUp);
       }},
      {"a part carried", [this] { Click(2500, 500, Qt::ControlModifier); }},
      {"bottom side", [this] { QTest::mouseClick(view_->BotBtn, Qt::LeftButton); }},
  };
  const auto enter = [this](const TMode &m) {
    BuildJob();
    AutoZoom = false;
    view_->AZoomLabel->clear();
    EnterSequence("R1 R3");
    m.Enter();
  };
  const auto nextClick = [this] {
    const TSnapshot before = Snap();
    Click(1500, 500); // R2
    return ActedOn(before) + "; " + Carried() + "; " + ModeLabel() + "; holes " +
           QString::number(TopMaskHoles.size());
  };
  for (const TMode &m : modes)
    for (const bool smart : {false, true}) {
      SCOPED_TRACE(std::string(m.Name) + (smart ? ", Smart PDF" : ", Board Image"));
      enter(m);
      const QString untouched = nextClick();
      enter(m);
      const QString before = ViewState();
      if (smart)
        SmartPdf();
      else
        PrintBoardImage();
      EXPECT_EQ(ViewState(), before);
      EXPECT_TRUE(view_->RefreshTimer->isActive());
      EXPECT_EQ(nextClick(), untouched);
    }
}

// ---- What the view shows -------------------------------------------------------------

namespace {

// The mark's base line is cyan in the picture the user sees.
bool MarkDrawn(const QImage &picture, const QPoint &base) {
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy) {
      const QPoint at = base + QPoint(dx, dy);
      if (picture.rect().contains(at) && picture.pixel(at) == qRgb(0, 255, 255))
        return true;
    }
  return false;
}

} // namespace

// Every mark the job holds is drawn whenever the view is: after a click on a
// part, a click beside the parts, a tree click, a mode started and ended,
// Home, Esc, a print and a Smart PDF, and after the next tick of the overlay,
// which erases what it drew by copying the finished view back.
TEST_F(BoardActsOnTest, MarksAreDrawnAfterEveryClickPrintAndModeChange) {
  const struct {
    const char *Action;
    std::function<void()> Do;
  } actions[] = {
      {"a click on a part", [this] { Click(1500, 1800); }},
      {"a click on a line item's part", [this] { Click(500, 500); }},
      {"a click beside the parts", [this] { Click(3000, 2900); }},
      {"a tree click", [this] { Highlight(PartNode("R3")); }},
      {"a tree click on a line item", [this] { Highlight(PartNode("R1")->parent()); }},
      {"Ctrl+O on and off", [this] {
         Click(1500, 1800);
         Ctrl('O');
         Ctrl('O');
       }},
      {"Ctrl+W then Esc", [this] {
         Click(1500, 1800);
         Ctrl('W');
         Key(Qt::Key_Escape);
       }},
      {"a part carried and put back", [this] {
         Click(2500, 500, Qt::ControlModifier);
         Key(Qt::Key_Escape);
       }},
      {"Home", [this] {
         Click(1500, 1800);
         Key(Qt::Key_Home);
       }},
      {"Board Image printed", [this] {
         Click(1500, 1800);
         PrintBoardImage();
       }},
      {"Smart PDF", [this] {
         Click(500, 500);
         SmartPdf();
       }},
  };
  const TOriMark marks[] = {{3500, 2500, true}, {3500, 1200, true}, {200, 2600, true}};
  for (const auto &action : actions) {
    SCOPED_TRACE(action.Action);
    BuildJob();
    OriMarks.assign(std::begin(marks), std::end(marks));
    RefreshBoardView();
    action.Do();
    for (int tick = 0; tick < 2; ++tick) {
      for (const TOriMark &m : marks)
        EXPECT_TRUE(MarkDrawn(view_->BoardImage->Picture, PixelOf(m.X, m.Y - 23)))
            << "mark at " << m.X << "," << m.Y << (tick ? ", after a tick" : "");
      view_->RefreshTimerTimer();
    }
    EXPECT_EQ(OriMarks.size(), std::size(marks));
  }
}

// In orientation-mark mode a click deletes only a mark the view draws: one
// that lies just outside the picture is kept, and the click sets a mark.
TEST_F(BoardActsOnTest, AClickDeletesOnlyAShownMark) {
  BuildJob();
  const int32_t y = 2500;
  OriMarks = {{ViewMaxX + 10, y, true}};
  RefreshBoardView();
  Reactivate(); // the main window was shown last
  Ctrl('O');
  const QPoint pixel = PixelOf(ViewMaxX - 20, y);
  ASSERT_TRUE(view_->BoardImage->rect().contains(pixel));
  const TPoint at = BoardAt(pixel);
  ASSERT_LT(std::abs(at.X - (ViewMaxX + 10)), 44) << "the click is not within a mark's reach";
  QTest::mouseClick(view_->BoardImage, Qt::LeftButton, Qt::NoModifier, pixel);
  ASSERT_EQ(OriMarks.size(), 2u) << "the hidden mark was deleted";
  EXPECT_EQ(OriMarks[0].X, ViewMaxX + 10);
  // A click on the shown mark deletes it.
  QTest::mouseClick(view_->BoardImage, Qt::LeftButton, Qt::NoModifier, pixel);
  ASSERT_EQ(OriMarks.size(), 1u);
  EXPECT_EQ(OriMarks[0].X, ViewMaxX + 10);
}

// With the main window in front, the mouse passing over the view and a click
// on it only bring the view forward: the tree keeps its line item, a mask
// hole's pending corner stays pending. The next click acts.
TEST_F(BoardActsOnTest, TheFirstClickOnAnInactiveViewOnlyActivatesIt) {
  const struct {
    const char *State;
    std::function<void()> Enter;
    std::function<QString()> Acted;
    const char *Untouched, *Acts;
  } states[] = {
      {"a line item highlighted in the tree",
       [this] {
         main_->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
         UserInput::ClickNode(PartNode("R1")->parent());
       },
       [this] { return TreeRefs(); }, "R1 R2 R3", "R4"},
      {"mask-hole mode, a corner pending, after a Smart PDF",
       [this] {
         Ctrl('W');
         Click(1000, 1000);
         ASSERT_TRUE(MaskCornerPending);
         SmartPdf();
         main_->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
       },
       [] { return QString::number(TopMaskHoles.size()); }, "0", "1"},
  };
  for (const auto &state : states) {
    SCOPED_TRACE(state.State);
    BuildJob();
    state.Enter();
    ASSERT_FALSE(view_->isActiveWindow());
    const QPoint r4 = PixelOf(1500, 1800);
    // The mouse passes over the view as the window system reports it.
    for (const QPoint &over : {r4 + QPoint(40, 30), r4 + QPoint(5, 5), r4})
      QTest::mouseMove(view_->windowHandle(), view_->BoardImage->mapTo(view_.get(), over));
    QApplication::processEvents();
    EXPECT_FALSE(view_->isActiveWindow()) << "passing over the view brought it forward";
    QTest::mouseClick(view_->BoardImage, Qt::LeftButton, Qt::NoModifier, r4);
    QApplication::processEvents();
    EXPECT_EQ(state.Acted(), state.Untouched) << "the first click acted";
    ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
    QTest::mouseClick(view_->BoardImage, Qt::LeftButton, Qt::NoModifier, r4);
    EXPECT_EQ(state.Acted(), state.Acts) << "the second click did not act";
  }
}

// On a display with a window manager (started by
// WindowManagerDisplay.AssemblyViewFirstClickOnlyActivates below), which
// makes the view active as it hands the click over: the first click still
// only brings the view forward, the second acts.
TEST_F(BoardActsOnTest, TheFirstClickOnlyActivatesTheViewOnARealDisplay) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X display with a window manager";
  if (!TestSupport::HasDisplayInput())
    GTEST_SKIP() << "xdotool is missing";
  BuildJob();
  // Side by side: the main window on the left, the view on the right.
  main_->resize(900, 700);
  main_->move(0, 0);
  view_->move(1000, 0);
  ASSERT_TRUE(TestSupport::WaitForFramed(main_.get()));
  ASSERT_TRUE(TestSupport::WaitForFramed(view_.get()));
  ASSERT_TRUE(TestSupport::WaitForFrameAt(view_.get(), QPoint(1000, 0)));
  ASSERT_TRUE(TestSupport::WaitForWindowManager());
  int released = 0;
  struct TReleases : QObject {
    int *count;
    explicit TReleases(int *c) : count(c) {}
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::MouseButtonRelease)
        ++*count;
      return false;
    }
  } releases(&released);
  view_->BoardImage->installEventFilter(&releases);
  const auto clickView = [&](const QPoint &at) {
    const int before = released;
    ASSERT_TRUE(TestSupport::ClickOnDisplay(view_->BoardImage, at));
    ASSERT_TRUE(QTest::qWaitFor([&] { return released > before; }, 60000)) << "no click came";
  };

  QTreeWidgetItem *item = PartNode("R1")->parent();
  ASSERT_TRUE(TestSupport::ClickOnDisplay(main_->MainTree->viewport(), UserInput::NodePoint(item)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return TreeRefs() == "R1 R2 R3"; }, 60000)) << TreeRefs().toStdString();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main_.get()));
  ASSERT_FALSE(view_->isActiveWindow());

  const QPoint r4 = PixelOf(1500, 1800);
  clickView(r4);
  EXPECT_TRUE(QTest::qWaitForWindowActive(view_.get()));
  EXPECT_EQ(TreeRefs(), "R1 R2 R3") << "the first click acted";
  clickView(r4);
  EXPECT_EQ(TreeRefs(), "R4") << "the second click did not act";
}

TEST(WindowManagerDisplay, AssemblyViewFirstClickOnlyActivates) {
  const TestSupport::TRealDisplayRun run = TestSupport::RunUnderWindowManager(
      QStringLiteral("BoardActsOnTest.TheFirstClickOnlyActivatesTheViewOnARealDisplay"),
      QStringLiteral("2000x900"));
  if (!run.Skipped.isEmpty())
    GTEST_SKIP() << run.Skipped.toStdString();
  EXPECT_TRUE(run.PassedOne()) << run.Output.toStdString();
}

// ---- Every key and click from every state ---------------------------------------------

TEST_F(BoardActsOnTest, EveryKeyAndClickFromEveryState) {
  struct TState {
    const char *name;
    std::function<void()> enter;
  };
  const auto partShown = [this] { Highlight(PartNode("R2")); };
  const auto inMode = [this, partShown](char key) {
    return [this, partShown, key] {
      partShown();
      Ctrl(key);
    };
  };
  const TState states[] = {
      {"part shown", partShown},
      {"line item shown", [this] { Highlight(PartNode("R1")->parent()); }},
      {"nothing", [] {}},
      {"root", [this, partShown] {
         partShown();
         Highlight(RootNode());
       }},
      {"branch", [this, partShown] {
         partShown();
         Highlight(PartNode("R2")->parent()->parent());
       }},
      {"carried", [this, partShown] {
         partShown();
         Click(1500, 500, Qt::ControlModifier);
       }},
      {"mask holes", inMode('W')},
      {"orientation marks", inMode('O')},
      {"reference points", inMode('R')},
      {"outline", inMode('B')},
      {"reopened", [this] {
         Highlight(PartNode("R2"));
         Click(1500, 1800, Qt::ControlModifier); // R4 carried
         Ctrl('W');
         CloseAndReopen();
       }},
      // A print or a Smart PDF changes nothing of what the keys and clicks do.
      {"mask holes, printed", [this, inMode] {
         inMode('W')();
         PrintBoardImage();
       }},
      {"orientation marks, Smart PDF", [this, inMode] {
         inMode('O')();
         SmartPdf();
       }},
      {"reference points, printed", [this, inMode] {
         inMode('R')();
         PrintBoardImage();
       }},
      {"carried, Smart PDF", [this, partShown] {
         partShown();
         Click(1500, 500, Qt::ControlModifier);
         SmartPdf();
       }},
  };
  struct TAction {
    const char *name;
    std::function<void()> act;
  };
  // Named here, as a local class may not use the array's own size.
  constexpr size_t ActionCount = 9;
  const TAction actions[ActionCount] = {
      {"Esc", [this] { Key(Qt::Key_Escape); }},
      {"Home", [this] { Key(Qt::Key_Home); }},
      {"^W", [this] { Ctrl('W'); }},
      {"^O", [this] { Ctrl('O'); }},
      {"^R", [this] { Ctrl('R'); }},
      {"^B", [this] { Ctrl('B'); }},
      {"^P R3", [this] { EnterSequence("R3"); }},
      {"Ctrl+click R3", [this] { Click(2500, 500, Qt::ControlModifier); }},
      {"click R3", [this] { Click(2500, 500); }},
  };
  // Each state starts with the placement sequence "R1 R3" entered. F4 to
  // F8 act on the designators given (F4 opens the package picker for
  // them); every other action leaves "what it did; the part carried; the
  // bottom-left label".
  struct TExpected {
    const char *fkeys;
    const char *outcome[ActionCount];
  };
  std::map<QString, TExpected> expected = {
      {"part shown",
       {"R2",
        {"-; R1; R1 R3", "-; -; R1 R3", "-; -; Mask Hole Mode", "-; -; Orientation Mark Mode",
         "-; -; Reference Point Mode", "-; -; Board Outline Mode. ^B to End", "-; -; R3",
         "tree R3; R3; R1 R3", "tree R3; -; R1 R3"}}},
      {"line item shown",
       {"R1 R2 R3",
        {"-; R1; R1 R3", "-; -; R1 R3", "-; -; Mask Hole Mode", "-; -; Orientation Mark Mode",
         "-; -; Reference Point Mode", "-; -; Board Outline Mode. ^B to End", "-; -; R3",
         "tree R3; R3; R1 R3", "tree R3; -; R1 R3"}}},
      {"nothing",
       {"-",
        {"-; R1; R1 R3", "-; -; R1 R3", "-; -; Mask Hole Mode", "-; -; Orientation Mark Mode",
         "-; -; Reference Point Mode", "-; -; Board Outline Mode. ^B to End", "-; -; R3",
         "tree R3; R3; R1 R3", "tree R3; -; R1 R3"}}},
      {"root",
       {"-",
        {"-; R1; R1 R3", "-; -; R1 R3", "-; -; Mask Hole Mode", "-; -; Orientation Mark Mode",
         "-; -; Reference Point Mode", "-; -; Board Outline Mode. ^B to End", "-; -; R3",
         "tree R3; R3; R1 R3", "tree R3; -; R1 R3"}}},
      {"branch",
       {"-",
        {"-; R1; R1 R3", "-; -; R1 R3", "-; -; Mask Hole Mode", "-; -; Orientation Mark Mode",
         "-; -; Reference Point Mode", "-; -; Board Outline Mode. ^B to End", "-; -; R3",
         "tree R3; R3; R1 R3", "tree R3; -; R1 R3"}}},
      {"carried",
       {"R2",
        {"-; -; ", "-; R2; R1 R3", "-; -; Mask Hole Mode", "-; -; Orientation Mark Mode",
         "-; -; Reference Point Mode", "-; R2; R1 R3", "-; R3; R3", "R2; -; ", "R2; -; "}}},
      {"mask holes",
       {"-",
        {"-; -; R1 R3", "-; -; Mask Hole Mode", "-; -; R1 R3", "-; -; Orientation Mark Mode",
         "-; -; Reference Point Mode", "-; -; Board Outline Mode. ^B to End", "-; -; R3",
         "+corner; -; Mask Hole Mode", "+corner; -; Mask Hole Mode"}}},
      {"orientation marks",
       {"-",
        {"-; -; R1 R3", "-; -; Orientation Mark Mode", "-; -; Mask Hole Mode", "-; -; R1 R3",
         "-; -; Reference Point Mode", "-; -; Board Outline Mode. ^B to End", "-; -; R3",
         "+mark; -; Orientation Mark Mode", "+mark; -; Orientation Mark Mode"}}},
      {"reference points",
       {"-",
        {"-; -; R1 R3", "-; -; Reference Point Mode", "-; -; Mask Hole Mode",
         "-; -; Orientation Mark Mode", "-; -; Reference Point Mode",
         "-; -; Board Outline Mode. ^B to End", "-; -; R3",
         "-; -; Reference Point Mode", "-; -; Reference Point Mode"}}},
      {"outline",
       {"-",
        {"-; -; R1 R3", "-; -; Board Outline Mode. ^B to End", "-; -; Mask Hole Mode",
         "-; -; Orientation Mark Mode", "-; -; Reference Point Mode", "-; -; R1 R3", "-; -; R3",
         "-; -; Board Outline Mode. ^B to End", "-; -; Board Outline Mode. ^B to End"}}},
      {"reopened",
       {"R4",
        {"-; -; ", "-; -; ", "-; -; Mask Hole Mode", "-; -; Orientation Mark Mode",
         "-; -; Reference Point Mode", "-; -; Board Outline Mode. ^B to End", "-; -; R3",
         "tree R3; R3; ", "tree R3; -; "}}},
  };
  for (const auto &[printed, as] : {std::pair{"mask holes, printed", "mask holes"},
                                     std::pair{"orientation marks, Smart PDF", "orientation marks"},
                                     std::pair{"reference points, printed", "reference points"},
                                     std::pair{"carried, Smart PDF", "carried"}})
    expected[printed] = expected.at(as);
  QString picked;
  const auto start = [&](const TState &s, const QString &placed = QStringLiteral("U")) {
    BuildJob(placed);
    EnterSequence("R1 R3");
    s.enter();
    picked.clear();
    MainTreeHooks.ShowPackagePicker = [&picked, this] {
      picked = main_->LineItemEditBox->Memo1->toPlainText();
    };
  };
  for (const TState &s : states) {
    SCOPED_TRACE(s.name);
    const TExpected &e = expected.at(s.name);
    // F6 makes hand parts machine parts; the others change machine parts.
    for (const int key : {Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8}) {
      SCOPED_TRACE(key);
      start(s, key == Qt::Key_F6 ? QStringLiteral("HU") : QStringLiteral("U"));
      const TSnapshot before = Snap();
      Key(key);
      const QString acted = key == Qt::Key_F4 ? (picked.isEmpty() ? QStringLiteral("-") : picked)
                                              : ActedOn(before).section(" tree", 0, 0);
      EXPECT_EQ(acted, QString(e.fkeys));
    }
    for (size_t a = 0; a < std::size(actions); ++a) {
      SCOPED_TRACE(actions[a].name);
      start(s);
      const TSnapshot before = Snap();
      actions[a].act();
      EXPECT_EQ(ActedOn(before) + "; " + Carried() + "; " + ModeLabel(), QString(e.outcome[a]));
      // Esc with nothing left to end (a reopened view) closes the view.
      const bool closed = !view_->isVisible();
      EXPECT_EQ(closed, a == 0 && QLatin1String(s.name) == QLatin1String("reopened"));
      if (closed)
        view_->show();
    }
  }
}

} // namespace

namespace {

// While a mode's label shows, each edit gesture does that mode's work or
// nothing: no part is picked up, dropped, selected, turned, nudged or
// flagged. A part carried when the mode's key is pressed goes back where it
// was, and the next click drops nothing.
TEST_F(BoardActsOnTest, InAModeEveryGestureDoesTheModesWorkOrNothing) {
  struct TMode {
    const char *Name;
    char Key;
    const char *Label;
  };
  const TMode modes[] = {{"mask holes", 'W', "Mask Hole Mode"},
                         {"marks", 'O', "Orientation Mark Mode"},
                         {"reference points", 'R', "Reference Point Mode"},
                         {"outline", 'B', "Board Outline Mode. ^B to End"}};
  struct TGesture {
    const char *Name;
    std::function<void()> Act;
  };
  const TGesture gestures[] = {
      {"click R3", [this] { Click(2500, 500); }},
      {"Ctrl+click R3", [this] { Click(2500, 500, Qt::ControlModifier); }},
      {"Ctrl+Alt+click R3", [this] { Click(2500, 500, Qt::ControlModifier | Qt::AltModifier); }},
      {"Ctrl+right-click R3", [this] { Click(2500, 500, Qt::ControlModifier, Qt::RightButton); }},
      {"Alt+Right", [this] { Key(Qt::Key_Right, Qt::AltModifier); }},
      {"F6", [this] { Key(Qt::Key_F6); }},
  };
  // What each gesture did in each mode: a click is the mode's own work (a
  // first corner, a mark, an outline point where Alt puts it; the job has
  // no Gerber drawing to snap to), nothing else moves.
  const std::map<QString, std::vector<QString>> expected = {
      {"mask holes", {"+corner", "+corner", "+corner", "-", "-", "-"}},
      {"marks", {"+mark", "+mark", "+mark", "-", "-", "-"}},
      {"reference points", {"-", "-", "-", "-", "-", "-"}},
      {"outline", {"-", "-", "+point", "-", "-", "-"}},
  };
  for (const TMode &mode : modes)
    for (size_t g = 0; g < std::size(gestures); ++g) {
      SCOPED_TRACE(std::string(mode.Name) + ", " + gestures[g].Name);
      BuildJob();
      Highlight(PartNode("R3")); // a part shown, as the labels name it
      Ctrl(mode.Key);
      ASSERT_EQ(ModeLabel(), mode.Label);
      const TSnapshot before = Snap();
      const TPoint ref = TopCompRef;
      gestures[g].Act();
      EXPECT_EQ(ActedOn(before), expected.at(mode.Name)[g]);
      EXPECT_EQ(Carried(), "-");
      EXPECT_EQ(ModeLabel(), mode.Label);
      if (mode.Key != 'R') {
        EXPECT_EQ(TopCompRef, ref);
      }
      Key(Qt::Key_Escape);
      if (MaskHoleMode || OutlineCapture)
        Key(Qt::Key_Escape);
    }
  // The reference point mode's own key work: Alt+arrow moves the point.
  BuildJob();
  Ctrl('R');
  const TPoint ref = TopCompRef;
  Key(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(TopCompRef.X, ref.X + 1);

  // A part carried when a mode starts goes back; the next click drops nothing.
  for (const TMode &mode : modes) {
    if (mode.Key == 'B')
      continue; // ^B refuses to start with a part carried
    SCOPED_TRACE(std::string("carried, then ") + mode.Name);
    BuildJob();
    Click(2500, 500, Qt::ControlModifier);
    ASSERT_EQ(Carried(), "R3");
    const auto rows = Rows();
    Ctrl(mode.Key);
    EXPECT_EQ(Carried(), "-");
    Click(3500, 2500);
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Carried(), "-");
    Key(Qt::Key_Escape);
    if (MaskHoleMode)
      Key(Qt::Key_Escape);
  }
}

} // namespace

namespace {

// Every key of the view, pressed in each mode: a mode ends only by Esc, its
// own key, another mode's key, or (mask holes) any typed key; every other
// key does the mode's work or nothing and leaves the mode and its label on.
// Whenever the key leaves no mode on, the view shows the part the tree
// highlights, and F7 then acts on it.
TEST_F(BoardActsOnTest, EveryViewKeyInEveryModeEndsItOnlyAsTheManualSays) {
  struct TMode {
    const char *Name;
    std::function<void()> Enter;
  };
  const TMode modes[] = {
      {"none", [] {}},
      {"mask", [this] { Ctrl('W'); }},
      {"mask, corner", [this] {
         Ctrl('W');
         Click(200, 2800);
       }},
      {"marks", [this] { Ctrl('O'); }},
      {"ref", [this] { Ctrl('R'); }},
      {"outline", [this] {
         Ctrl('B');
         Click(0, 0, Qt::AltModifier);
       }},
  };
  struct TKey {
    const char *Name;
    int Key;
    Qt::KeyboardModifiers Mods = Qt::NoModifier;
  };
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  const TKey keys[] = {
      {"Esc", Qt::Key_Escape},        {"Home", Qt::Key_Home},
      {"Page Up", Qt::Key_PageUp},    {"Page Down", Qt::Key_PageDown},
      {"Insert", Qt::Key_Insert},     {"F4", Qt::Key_F4},
      {"F5", Qt::Key_F5},             {"F6", Qt::Key_F6},
      {"F7", Qt::Key_F7},             {"F8", Qt::Key_F8},
      {"Alt+Left", Qt::Key_Left, Qt::AltModifier},
      {"Alt+Shift+Up", Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier},
      {"Left", Qt::Key_Left},         {"Return", Qt::Key_Return},
      {"Delete", Qt::Key_Delete},     {"Backspace", Qt::Key_Backspace},
      {"^Z", Qt::Key_Z, ctrl},        {"^C", Qt::Key_C, ctrl},
      {"^W", Qt::Key_W, ctrl},        {"^O", Qt::Key_O, ctrl},
      {"^R", Qt::Key_R, ctrl},        {"^B", Qt::Key_B, ctrl},
      {"a", Qt::Key_A},
  };
  // The mode on after each key, in the order of the keys above ("closed":
  // Esc with nothing to end closes the view).
  const std::map<QString, QStringList> expected = {
      {"none", QString("closed none none none none none none none none none none none none none "
                       "none none none none mask marks ref outline none")
                   .split(' ')},
      {"mask", QString("none mask mask mask mask mask mask mask mask mask mask mask mask mask "
                       "mask none none none none marks ref outline none")
                   .split(' ')},
      {"mask, corner",
       QString("mask mask mask mask mask mask mask mask mask mask mask mask mask mask mask none "
               "none none none marks ref outline none")
           .split(' ')},
      {"marks", QString("none marks marks marks marks marks marks marks marks marks marks marks "
                        "marks marks marks marks marks marks mask none ref outline marks")
                    .split(' ')},
      {"ref", QString("none ref ref ref ref ref ref ref ref ref ref ref ref ref ref ref ref ref "
                      "mask marks ref outline ref")
                  .split(' ')},
      {"outline", QString("none outline outline outline outline outline outline outline outline "
                          "outline outline outline outline outline outline outline outline "
                          "outline mask marks ref none outline")
                      .split(' ')},
  };
  const std::map<QString, QString> labels = {{"mask", "Mask Hole Mode"},
                                             {"marks", "Orientation Mark Mode"},
                                             {"ref", "Reference Point Mode"},
                                             {"outline", "Board Outline Mode. ^B to End"}};
  const auto modeOn = [] {
    if (MaskHoleMode)
      return QStringLiteral("mask");
    if (OriMarkMode)
      return QStringLiteral("marks");
    if (RefPointMode)
      return QStringLiteral("ref");
    if (OutlineCapture)
      return QStringLiteral("outline");
    return QStringLiteral("none");
  };
  for (const TMode &mode : modes) {
    ASSERT_EQ(expected.at(mode.Name).size(), qsizetype(std::size(keys))) << mode.Name;
    for (size_t k = 0; k < std::size(keys); ++k) {
      SCOPED_TRACE(std::string(mode.Name) + ", " + keys[k].Name);
      BuildJob();
      AutoZoom = false; // ^Z switched it on
      MainTreeHooks.ShowPackagePicker = [] {};
      Highlight(PartNode("R2"));
      mode.Enter();
      QTest::keyClick(view_->windowHandle(), Qt::Key(keys[k].Key), keys[k].Mods);
      const QString want = expected.at(mode.Name)[qsizetype(k)];
      if (want == QLatin1String("closed")) {
        EXPECT_FALSE(view_->isVisible());
        view_->show();
        continue;
      }
      ASSERT_TRUE(view_->isVisible()) << "the key closed the view";
      EXPECT_EQ(modeOn(), want);
      if (want != QLatin1String("none")) {
        EXPECT_EQ(ModeLabel(), labels.at(want));
        continue;
      }
      // No mode on: the labels name what the tree highlights, and the
      // function keys act on it.
      EXPECT_EQ(ModeLabel(), "");
      ASSERT_NE(TreeRefs(), "-");
      EXPECT_EQ(LabelsName(), TreeRefs());
      EXPECT_TRUE(CrossHairValid);
      const QString named = LabelsName();
      const TSnapshot before = Snap();
      Key(keys[k].Key == Qt::Key_F7 ? Qt::Key_F8 : Qt::Key_F7); // F7 twice changes nothing
      EXPECT_EQ(ActedOn(before).section(QStringLiteral(" tree"), 0, 0), named);
    }
  }
}

// The view shows the tree's part again when a mode ends, when a carried
// part is put back and after a reference point moved by a drop, on the side
// shown; an Esc that only drops a mask hole's corner keeps what mask-hole
// mode shows.
TEST_F(BoardActsOnTest, TheViewShowsTheTreesPartAgainAfterAMode) {
  const struct {
    const char *Name;
    std::function<void()> Do;
  } ways[] = {
      {"^O, ^O", [this] {
         Ctrl('O');
         Ctrl('O');
       }},
      {"^O, Esc", [this] {
         Ctrl('O');
         Key(Qt::Key_Escape);
       }},
      {"^R, Esc", [this] {
         Ctrl('R');
         Key(Qt::Key_Escape);
       }},
      {"^B, Esc", [this] {
         Ctrl('B');
         Key(Qt::Key_Escape);
       }},
      {"^B, three points, ^B", [this] {
         Ctrl('B');
         for (const auto &[x, y] : {std::pair{0, 0}, std::pair{4000, 0}, std::pair{4000, 3000}})
           Click(x, y, Qt::AltModifier);
         Ctrl('B');
       }},
      {"^W, a", [this] {
         Ctrl('W');
         Key(Qt::Key_A);
       }},
      {"^W, corner, Esc, Esc", [this] {
         Ctrl('W');
         Click(200, 2800);
         Key(Qt::Key_Escape);
         EXPECT_TRUE(MaskHoleMode);
         EXPECT_EQ(LabelsName(), "R2") << "the corner's Esc blanked the view";
         Key(Qt::Key_Escape);
       }},
      {"^O, bottom side, Esc", [this] {
         Ctrl('O');
         QTest::mouseClick(view_->BotBtn, Qt::LeftButton);
         Reactivate();
         Key(Qt::Key_Escape);
         EXPECT_FALSE(ShowTopSide) << "ending the mode turned the board over";
         QTest::mouseClick(view_->TopBtn, Qt::LeftButton);
         Reactivate();
       }},
      {"Ctrl+click R2, Esc", [this] {
         Click(1500, 500, Qt::ControlModifier);
         ASSERT_EQ(Carried(), "R2");
         Key(Qt::Key_Escape);
       }},
  };
  for (const auto &way : ways) {
    SCOPED_TRACE(way.Name);
    BuildJob();
    Highlight(PartNode("R2"));
    ASSERT_EQ(LabelsName(), "R2");
    way.Do();
    EXPECT_FALSE(ModeOn());
    EXPECT_EQ(Carried(), "-");
    EXPECT_EQ(TreeRefs(), "R2");
    EXPECT_EQ(LabelsName(), "R2");
    EXPECT_TRUE(CrossHairValid);
    EXPECT_TRUE(IsPartInSelectedNode("R2"));
    const TSnapshot before = Snap();
    Key(Qt::Key_F7);
    EXPECT_EQ(ActedOn(before).section(QStringLiteral(" tree"), 0, 0), "R2");
  }
}

} // namespace

namespace {

// Ctrl+right click turns the part in place and Alt+arrow nudges it: the
// magenta box around the shown part takes its new outline and place at
// once, not only when the part is picked again.
TEST_F(BoardActsOnTest, TheBoxFollowsATurnAndANudgeAtOnce) {
  BuildJob();
  Highlight(PartNode("R2"));
  const auto box = [] { return QSize(NodeBoxMaxX - NodeBoxMinX, NodeBoxMaxY - NodeBoxMinY); };
  const QSize before = box();
  ASSERT_GT(before.width(), before.height());
  Click(1500, 500, Qt::ControlModifier, Qt::RightButton);
  ASSERT_EQ(Field("R2", "Rotation"), "90");
  EXPECT_EQ(box(), before.transposed());
  EXPECT_EQ(LabelsName(), "R2");
  const int32_t left = NodeBoxMinX;
  Key(Qt::Key_Right, Qt::AltModifier);
  ASSERT_EQ(Field("R2", "XLocation"), "1501");
  EXPECT_EQ(NodeBoxMinX, left + 1);
  EXPECT_EQ(view_->CursorXLocation->text(), "1501");
}

} // namespace
