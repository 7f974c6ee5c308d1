// The editor as the picker opens it: modal, more than once in one run, with
// the pin and pad window beside it, and errors inside its modal loop.

// Clicks go through the window system, where a modal window blocks the others.
#define QTEST_QPA_MOUSE_HANDLING

#include "FormPlace.h"
#include "PackModeless.h"
#include "PackWindowPlace.h"
#include "PackageEditorWindowSupport.h"
#include "PinPad.h"
#include "Settings.h"
#include "SliderScale.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

using namespace PackTest;

namespace {

std::string Text(const QRect &r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Every control state a user sees, by object name.
QStringList ControlStates(const QWidget &w) {
  QStringList states;
  // The window's own controls, not those of the windows it holds.
  for (const QAbstractButton *b : w.findChildren<QAbstractButton *>())
    if (b->isCheckable() && b->window() == &w)
      states << b->objectName() + QStringLiteral("=") + (b->isChecked() ? "on" : "off");
  for (const QSlider *s : w.findChildren<QSlider *>())
    states << s->objectName() + QStringLiteral("=") + QString::number(s->value());
  for (const QLineEdit *e : w.findChildren<QLineEdit *>())
    if (!e->objectName().isEmpty() && e->window() == &w)
      states << e->objectName() + QStringLiteral("=") + e->text();
  states.sort();
  return states;
}

class EditorOpeningTest : public EditorWindowTest {
protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    // On a real display the window manager takes the shown window and lets
    // it go once hidden. A busy machine may leave it at either while the
    // test opens the editor again, which then stands there without a frame.
    const bool realDisplay = QGuiApplication::platformName() == QLatin1String("xcb");
    if (realDisplay) {
      ASSERT_TRUE(TestSupport::WaitForFramed(&F()));
    }
    F().hide();
    if (realDisplay) {
      ASSERT_TRUE(TestSupport::WaitForUnmanaged(&F()));
    }
    F().PinPadDetailsShow = true;
  }
  void TearDown() override {
    pinPad_.reset();
    EditorWindowTest::TearDown();
  }
  // Opens the editor as the picker does; `work` runs inside its modal loop,
  // and Cancel ends it when `work` has not closed the window.
  void OpenModal(const std::function<void()> &work) {
    QTimer::singleShot(0, &F(), [this, work] {
      work();
      if (F().isVisible())
        QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
    });
    F().ShowModal();
  }
  void MakePinPad() { pinPad_ = std::make_unique<TPinPadForm>(); }
  std::unique_ptr<TPinPadForm> pinPad_;
};

TEST_F(EditorOpeningTest, ASecondOpeningStartsAsAFreshProgramsFirst) {
  // A package edited with other pad rules, then cancelled.
  OpenModal([this] {
    QTest::mouseClick(F().lsTHTStrBtn, Qt::LeftButton);
    QTest::mouseClick(F().DefThTRect, Qt::LeftButton);
    F().EditorTabCtrl->setCurrentWidget(F().DecalPage);
    // From 30, one step a key.
    for (auto [bar, steps] : {std::pair{F().ToeBar, 10}, {F().HeelBar, 20}, {F().SideBar, 30}}) {
      bar->setFocus();
      for (int i = 0; i < steps; ++i)
        QTest::keyClick(bar, Qt::Key_Right);
    }
    EXPECT_EQ(F().ToeBar->value(), 40);
    EXPECT_EQ(F().SideBar->value(), 60);
    QTest::mouseClick(F().Pin1Square, Qt::LeftButton);
  });
  ASSERT_FALSE(F().isVisible());
  // The wide through-hole pads of the first package touch: named, and no more.
  EXPECT_EQ(messages_.Texts().filter(QRegularExpression(QStringLiteral("touch or overlap$"))),
            messages_.Texts());
  messages_.Clear();
  QStringList second;
  TID_Package secondPackage;
  OpenModal([&] {
    second = ControlStates(F());
    F().FormToPackage();
    secondPackage = Pkg();
  });

  // A fresh program's first opening.
  form_ = std::make_unique<TPackageEditForm>();
  form_->PackDataDir = dir_.path();
  form_->ExchangeDir = dir_.path();
  form_->resize(1200, 800);
  QStringList fresh;
  TID_Package freshPackage;
  OpenModal([&] {
    fresh = ControlStates(F());
    F().FormToPackage();
    freshPackage = Pkg();
  });
  EXPECT_EQ(second, fresh);
  EXPECT_EQ(F().ToeBar->value(), 30);
  ASSERT_EQ(secondPackage.Leads.size(), freshPackage.Leads.size());
  for (size_t i = 0; i < freshPackage.Leads.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(secondPackage.Leads[i].ToeSize, freshPackage.Leads[i].ToeSize);
    EXPECT_EQ(secondPackage.Leads[i].HeelSize, freshPackage.Leads[i].HeelSize);
    EXPECT_EQ(secondPackage.Leads[i].SideSize, freshPackage.Leads[i].SideSize);
    EXPECT_EQ(secondPackage.Leads[i].PadShape, freshPackage.Leads[i].PadShape);
  }
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
}

TEST_F(EditorOpeningTest, ThePinAndPadWindowTakesClicksAndKeysWhileTheEditorIsModal) {
  MakePinPad();
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    OpenModal([this] {
      ASSERT_TRUE(PinPadForm->isVisible()) << "each opening shows it while the box is checked";
      EXPECT_TRUE(F().PinShapeDetails->isChecked());
      ASSERT_TRUE(QTest::qWaitForWindowExposed(PinPadForm));
      // Ctrl+click pin 3 in the view, then type a new X position and save.
      const TLeadRec &l = Pkg().Leads[2];
      const QPoint at = Pixel(l.XPosition, l.YPosition);
      QTest::mouseMove(F().PackageImage, at);
      QTest::mouseClick(F().PackageImage, Qt::LeftButton, Qt::ControlModifier, at);
      ASSERT_EQ(PinPadForm->CurrentLead, 2);
      QLineEdit *x = PinPadForm->PinXPosEdit;
      QTest::mouseClick(x, Qt::LeftButton);
      ASSERT_EQ(PinPadForm->focusWidget(), x) << "the click did not reach the pin and pad window";
      QWindow *window = PinPadForm->windowHandle();
      QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
      // "m" goes into the field, not to the editor's command window.
      for (const char c : std::string("1.5mm"))
        QTest::keyClick(window, c);
      EXPECT_EQ(x->text(), "1.5mm");
      EXPECT_FALSE(PackModelessForm && PackModelessForm->isVisible());
      ASSERT_TRUE(PinPadForm->SaveBtn->isEnabled());
      QTest::mouseClick(PinPadForm->SaveBtn, Qt::LeftButton);
      EXPECT_EQ(Pkg().Leads[2].XPosition, 1500);
      EXPECT_TRUE(Pkg().Leads[2].LockedPos);
    });
    EXPECT_FALSE(PinPadForm->isVisible()) << "the editor's close hides it";
  }
  // Closing the window unchecks the box, and the next opening keeps it closed.
  OpenModal([this] {
    PinPadForm->close();
    EXPECT_FALSE(F().PinShapeDetails->isChecked());
  });
  OpenModal([] { EXPECT_FALSE(PinPadForm->isVisible()); });
}

// Every control of a window at least as wide as it needs to read.
void ExpectReadable(const QWidget &w) {
  for (const QAbstractButton *b : w.findChildren<QAbstractButton *>()) {
    if (b->isVisibleTo(&w) && !b->text().isEmpty()) {
      EXPECT_GE(b->width(), b->minimumSizeHint().width())
          << w.objectName().toStdString() << " " << b->objectName().toStdString();
    }
  }
}

TEST_F(EditorOpeningTest, BothWindowsAtTheSizeTheyAskAreReadableAndStandSideBySide) {
  MakePinPad();
  form_ = std::make_unique<TPackageEditForm>(); // a fresh install: the stored size is 0 by 0
  form_->PackDataDir = dir_.path();
  form_->ExchangeDir = dir_.path();
  form_->resize(0, 0);
  OpenModal([this] {
    // On this screen (smaller than the editor needs) both start at its top left
    // and grow to the right and down, never above or left of it.
    const QRect screen = F().screen()->availableGeometry();
    EXPECT_GE(F().frameGeometry().left(), screen.left());
    EXPECT_GE(F().frameGeometry().top(), screen.top());
    EXPECT_GE(PinPadForm->frameGeometry().left(), screen.left());
    EXPECT_GE(PinPadForm->frameGeometry().top(), screen.top());
    // At the size they ask every control reads.
    F().resize(F().sizeHint());
    PinPadForm->resize(PinPadForm->sizeHint());
    QApplication::processEvents();
    EXPECT_GE(F().PackageImage->width(), 398);
    EXPECT_GE(F().PackageImage->height(), 442);
    ExpectReadable(F());
    ExpectReadable(*PinPadForm);
    // And they stand side by side on a 1600 by 1000 screen, frames included.
    const QRect small(0, 0, 1600, 1000);
    const QSize frame(12, 40);
    const TEditorPlaces places =
        PlaceEditorWindows(QRect(QPoint(40, 40), QSize(0, 0)), F().sizeHint() + frame,
                           F().layout()->totalMinimumSize() + frame,
                           QRect(QPoint(40, 40), PinPadForm->sizeHint() + frame), small);
    EXPECT_TRUE(small.contains(places.Editor)) << Text(places.Editor);
    EXPECT_TRUE(small.contains(places.PinPad)) << Text(places.PinPad);
    EXPECT_FALSE(places.PinPad.intersects(places.Editor))
        << Text(places.PinPad) << " over " << Text(places.Editor);
  });
}

// On a display with a window manager (started by
// WindowManagerDisplay.EditorWindowsOpenWhereTheyStood below; skipped
// elsewhere): the editor opens with its frame where it was placed, and
// both windows stand at every later opening (ten in all) where they stood at
// the first.
TEST_F(EditorOpeningTest, BothWindowsOpenWhereTheyStoodOnARealDisplay) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X display with a window manager";
  MakePinPad();
  MoveFrameTo(&F(), QPoint(0, 50));
  QRect editorFirst, pinPadFirst;
  for (int opening = 0; opening < 10; ++opening) {
    SCOPED_TRACE(opening);
    OpenModal([&] {
      // Waits for what the window manager does, with generous limits: the
      // machine may be busy.
      if (opening == 0) {
        EXPECT_TRUE(TestSupport::WaitForFrameAt(&F(), QPoint(0, 50)));
        ASSERT_TRUE(TestSupport::WaitForFramed(PinPadForm));
        ASSERT_TRUE(TestSupport::KnowsFrame(&F())) << "no frame";
        EXPECT_EQ(TestSupport::FrameOf(&F()).topLeft(), QPoint(0, 50));
        editorFirst = TestSupport::FrameOf(&F());
        pinPadFirst = TestSupport::FrameOf(PinPadForm);
      } else {
        EXPECT_TRUE(TestSupport::WaitForFrameRect(&F(), editorFirst));
        EXPECT_TRUE(TestSupport::WaitForFrameRect(PinPadForm, pinPadFirst));
        ASSERT_TRUE(TestSupport::KnowsFrame(&F())) << "no frame";
        EXPECT_EQ(TestSupport::FrameOf(&F()), editorFirst) << Text(TestSupport::FrameOf(&F()));
        EXPECT_EQ(TestSupport::FrameOf(PinPadForm), pinPadFirst)
            << Text(TestSupport::FrameOf(PinPadForm));
      }
      // Frames and all, both stand within the screen (1000 pixels high).
      const QRect area = F().screen()->availableGeometry();
      EXPECT_TRUE(area.contains(TestSupport::FrameOf(&F()))) << Text(TestSupport::FrameOf(&F()));
      EXPECT_TRUE(area.contains(TestSupport::FrameOf(PinPadForm)))
          << Text(TestSupport::FrameOf(PinPadForm)) << " in " << Text(area);
    });
    // The window manager lets both windows go before the next opening.
    EXPECT_TRUE(TestSupport::WaitForUnmanaged(&F()));
    EXPECT_TRUE(TestSupport::WaitForUnmanaged(PinPadForm));
  }
}

TEST(WindowManagerDisplay, EditorWindowsOpenWhereTheyStood) {
  const TestSupport::TRealDisplayRun run = TestSupport::RunUnderWindowManager(
      QStringLiteral("EditorOpeningTest.BothWindowsOpenWhereTheyStoodOnARealDisplay"),
      QStringLiteral("1600x1000"));
  if (!run.Skipped.isEmpty())
    GTEST_SKIP() << run.Skipped.toStdString();
  EXPECT_TRUE(run.PassedOne()) << run.Output.toStdString();
}

// On a real display (started by WindowManagerDisplay.EditorStandsStillAfterQuickCloses
// below): openings closed at every stage of the window manager's framing
// (before the window is mapped, as soon as it is shown, once framed), by Esc and by
// the window's own close. A place read while Qt does not know the frame yet
// may be the client's corner, a title bar lower, or where the window stood
// before the window manager took it; the editor keeps the place its frame
// stood at and stands there at every framed opening.
TEST_F(EditorOpeningTest, QuickClosesLeaveTheEditorWhereItStoodOnARealDisplay) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X display with a window manager";
  const QPoint place(42, 80);
  MoveFrameTo(&F(), place);
  QRect first;
  enum TClose { Framed, AtOnce, Exposed };
  for (int opening = 0; opening < 15; ++opening) {
    SCOPED_TRACE(opening);
    const TClose close = TClose(opening % 3);
    OpenModal([&] {
      if (close == Framed) {
        ASSERT_TRUE(TestSupport::WaitForFramed(&F()));
        if (opening == 0)
          first = TestSupport::FrameOf(&F());
        ASSERT_EQ(TestSupport::FrameOf(&F()).topLeft(), place)
            << Text(TestSupport::FrameOf(&F()));
        ASSERT_EQ(TestSupport::FrameOf(&F()), first) << Text(TestSupport::FrameOf(&F()));
      } else if (close == Exposed) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&F()));
      }
      if (opening % 2 == 1)
        QTest::keyClick(&F(), Qt::Key_Escape);
      else
        F().close();
    });
    ASSERT_FALSE(F().isVisible());
    // The place the settings keep.
    ASSERT_EQ(KeptFramePlace(F()), place);
    // A window shown again before the window manager has let it go may get
    // no frame at all; one closed at once may still be on its way to it.
    ASSERT_TRUE(TestSupport::WaitForWindowManager());
    ASSERT_TRUE(TestSupport::WaitForUnmanaged(&F()));
  }
  OpenModal([&] {
    ASSERT_TRUE(TestSupport::WaitForFramed(&F()));
    EXPECT_EQ(TestSupport::FrameOf(&F()), first) << Text(TestSupport::FrameOf(&F()));
  });
}

TEST(WindowManagerDisplay, EditorStandsStillAfterQuickCloses) {
  const TestSupport::TRealDisplayRun run = TestSupport::RunUnderWindowManager(
      QStringLiteral("EditorOpeningTest.QuickClosesLeaveTheEditorWhereItStoodOnARealDisplay"),
      QStringLiteral("1600x1000"));
  if (!run.Skipped.isEmpty())
    GTEST_SKIP() << run.Skipped.toStdString();
  EXPECT_TRUE(run.PassedOne()) << run.Output.toStdString();
}

TEST_F(EditorOpeningTest, BothWindowsStandWholeAndReadableSideBySideOnSmallAndLargeScreens) {
  MakePinPad();
  form_ = std::make_unique<TPackageEditForm>();
  form_->PackDataDir = dir_.path();
  form_->ExchangeDir = dir_.path();
  form_->resize(0, 0);
  OpenModal([this] {
    const QSize frame(12, 40); // about what a desktop's window frame adds
    for (const QRect screen : {QRect(0, 0, 1280, 800), QRect(0, 0, 1920, 1080)}) {
      SCOPED_TRACE(Text(screen));
      const TEditorPlaces places =
          PlaceEditorWindows(QRect(QPoint(40, 40), QSize(0, 0)), F().sizeHint() + frame,
                           F().layout()->totalMinimumSize() + frame,
                             QRect(QPoint(40, 40), PinPadForm->sizeHint() + frame), screen);
      EXPECT_TRUE(screen.contains(places.Editor)) << Text(places.Editor);
      EXPECT_TRUE(screen.contains(places.PinPad)) << Text(places.PinPad);
      EXPECT_FALSE(places.PinPad.intersects(places.Editor))
          << Text(places.PinPad) << " over " << Text(places.Editor) << " least "
          << F().layout()->totalMinimumSize().width();
      // At those places every control reads; the pin and pad window scrolls
      // what its height leaves out, never sideways.
      F().resize(places.Editor.size() - frame);
      PinPadForm->resize(places.PinPad.size() - frame);
      PinPadForm->show();
      QApplication::processEvents();
      EXPECT_GE(F().PackageImage->width(), 398);
      EXPECT_GE(F().PackageImage->height(), 442);
      ExpectReadable(F());
      ExpectReadable(*PinPadForm);
      const auto *scroll = PinPadForm->findChild<QScrollArea *>();
      ASSERT_TRUE(scroll);
      EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
      EXPECT_GE(scroll->widget()->width(), scroll->widget()->minimumSizeHint().width());
    }
  });
}

// The PCB Pads page's slider scale: each text under its tick, the last at the
// slider's right end, none over the next.
TEST_F(EditorOpeningTest, TheSliderScaleTextsStandUnderTheirTicks) {
  form_ = std::make_unique<TPackageEditForm>();
  form_->PackDataDir = dir_.path();
  form_->ExchangeDir = dir_.path();
  form_->resize(0, 0);
  OpenModal([this] {
    for (const int width : {0, 400}) { // at its opening size, then widened by the user
      SCOPED_TRACE(width);
      F().resize(F().width() + width, F().height());
      F().EditorTabCtrl->setCurrentWidget(F().DecalPage);
      QApplication::processEvents();
      const TSliderScale *scale = F().SliderScaleLab;
      const QSlider *bar = F().ToeBar;
      const QList<int> centres = scale->TickCentres();
      ASSERT_EQ(centres.size(), 7);
      EXPECT_EQ(scale->Texts().first(), ".1");
      EXPECT_EQ(scale->Texts().last(), "10");
      const int left = scale->mapFrom(&F(), bar->mapTo(&F(), QPoint(0, 0))).x();
      const int handle = bar->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, bar);
      EXPECT_NEAR(centres.first(), left + handle / 2, 2);
      EXPECT_NEAR(centres.last(), left + bar->width() - handle / 2, 2);
      const QFontMetrics fm = scale->fontMetrics();
      for (int i = 1; i < centres.size(); ++i) {
        EXPECT_NEAR(centres[i] - centres[i - 1], (centres.last() - centres.first()) / 6.0, 1.5);
        EXPECT_LT(centres[i - 1] + fm.horizontalAdvance(scale->Texts()[i - 1]) / 2,
                  centres[i] - fm.horizontalAdvance(scale->Texts()[i]) / 2)
            << "texts " << i - 1 << " and " << i << " overlap";
      }
      EXPECT_GE(centres.first() - fm.horizontalAdvance(".1") / 2, 0);
      EXPECT_LE(centres.last() + fm.horizontalAdvance("10") / 2, scale->width());
    }
  });
}

TEST(EditorPlaces, TheEditorFitsItsControlsAndThePinWindowStandsBeside) {
  const QSize editorWant(900, 690), editorLeast(800, 600);
  struct TCase {
    const char *Name;
    QRect Area, Editor, PinPad;
    QRect WantEditor, WantPinPad;
  } cases[] = {
      // A fresh install: both at 40,40 with no size; the editor grows, the pin window goes right.
      {"fresh, large screen", {0, 0, 1600, 1000}, {40, 40, 0, 0}, {40, 40, 340, 600},
       {40, 40, 900, 690}, {940, 40, 340, 600}},
      {"fresh, 1280 by 800", {0, 0, 1280, 800}, {40, 40, 0, 0}, {40, 40, 340, 600},
       {40, 40, 900, 690}, {940, 40, 340, 600}},
      // Where the user put the pin window, away from the editor, it stays.
      {"kept", {0, 0, 1600, 1000}, {40, 40, 900, 690}, {1200, 300, 340, 600},
       {40, 40, 900, 690}, {1200, 300, 340, 600}},
      // An editor at the right edge: the pin window goes to its left.
      {"left of it", {0, 0, 1600, 1000}, {650, 40, 900, 690}, {700, 40, 340, 600},
       {650, 40, 900, 690}, {310, 40, 340, 600}},
      // An editor the user made wider than the screen leaves room.
      {"wide editor", {0, 0, 1280, 800}, {0, 0, 1270, 700}, {40, 40, 340, 600},
       {0, 0, 940, 700}, {940, 0, 340, 600}},
      // Too little room for both at the editor's size: it narrows towards its least.
      {"narrowed editor", {0, 0, 1280, 800}, {40, 40, 0, 0}, {40, 40, 420, 600},
       {0, 40, 860, 690}, {860, 40, 420, 600}},
      // Not even then: the pin window at the screen's edge.
      {"no room", {0, 0, 1280, 800}, {40, 40, 0, 0}, {40, 40, 500, 600},
       {40, 40, 900, 690}, {780, 40, 500, 600}},
      // Taller than the screen: cut to it (its controls scroll).
      {"tall pin window", {0, 0, 1280, 800}, {40, 40, 0, 0}, {40, 40, 340, 900},
       {40, 40, 900, 690}, {940, 0, 340, 800}},
      // Off the screen: moved onto it.
      {"off screen", {0, 0, 1280, 800}, {2000, 900, 900, 690}, {2500, 40, 340, 600},
       {380, 110, 900, 690}, {40, 110, 340, 600}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    const TEditorPlaces p = PlaceEditorWindows(c.Editor, editorWant, editorLeast, c.PinPad, c.Area);
    EXPECT_EQ(Text(p.Editor), Text(c.WantEditor));
    EXPECT_EQ(Text(p.PinPad), Text(c.WantPinPad));
    EXPECT_TRUE(c.Area.contains(p.Editor) && c.Area.contains(p.PinPad));
  }
}

TEST_F(EditorOpeningTest, AnErrorInTheRefreshTickShowsOnceAndTheModalLoopGoesOn) {
  bool ticking = false;
  OpenModal([&] {
    // Pads further apart than the geometry counts (as an unchecked move left them).
    TID_DrawFileFormat &pads = Pkg().Pads;
    for (int i = 0; i < pads.UsedShapes(); ++i)
      pads.Shapes[size_t(i)].X = i == 0 ? 2'000'000'000 : -2'000'000'000;
    F().ViewRefreshPending = true;
    EXPECT_TRUE(QTest::qWaitFor([this] { return !messages_.Texts().isEmpty(); }, 60000));
    ticking = F().RefreshTimer->isActive();
    // Back in range: the view is drawn again at the next tick.
    F().FormToPackage();
    F().ReGenPackage();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !F().ViewRefreshPending; }, 60000));
  });
  EXPECT_TRUE(ticking);
  EXPECT_FALSE(F().isVisible());
  ASSERT_EQ(messages_.Texts().size(), 1) << messages_.Texts().join('|').toStdString();
  // The editor opens and closes again.
  OpenModal([] {});
  EXPECT_FALSE(F().isVisible());
  EXPECT_EQ(messages_.Texts().size(), 1);
}

} // namespace

