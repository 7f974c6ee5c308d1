// A user clicks the parts-database import window while it counts: at the
// start of the installed program, and again after Edit > Rebuild Srch
// Engines. The window's commands are greyed meanwhile; the clicks do
// nothing, neither then nor once the count has ended. The same clicks on
// the window shown after the count act at once; after Edit > Rebuild Srch
// Engines the window stays open with every command live until it is closed.
#include "AVL_View.h"
#include "Messages.h"
#include "PartIndex.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "VA4_Import.h"
#include "WalkSupport.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

const QString BackupDone = QStringLiteral(" Records Written");
const QString AddRefused = QStringLiteral("All New Part Fields Must Contain Data.");

// The centre of one of the import window's buttons, in the window.
QPoint WindowPoint(QWidget *button) {
  return button->mapTo(VA4_Form, button->rect().center());
}

// Clicks "Backup MRP Data" and "Add New Part" once from inside the import's
// loop, when the window shows and counts: a click of the test's mouse, and
// one queued the way the window system delivers it.
class TClicksWhileCounting {
public:
  TClicksWhileCounting() {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  bool Clicked = false;
  bool CommandsEnabled = false; // when clicked

private:
  void Poll() {
    if (!VA4_Form || !VA4_Form->isVisible() || !VA4_Form->UpDateTimer->isActive())
      return;
    timer_.stop();
    Clicked = true;
    QWindow *window = VA4_Form->windowHandle();
    for (QPushButton *button : {VA4_Form->BackupMRPBtn, VA4_Form->WriteBtn}) {
      CommandsEnabled = CommandsEnabled || button->isEnabled();
      QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
      if (window)
        TestSupport::QueueUserClick(window, WindowPoint(button));
    }
  }

  QTimer timer_;
};

bool Contains(const QStringList &texts, const QString &part) {
  for (const QString &text : texts)
    if (text.contains(part))
      return true;
  return false;
}

// Lets whatever input is still queued run, as the program's loop would.
void LetQueuedInputRun() {
  TestSupport::DeliverQueuedInput();
  QTest::qWait(50);
}

TEST(PartsImportClicksWalk, ClicksWhileTheImportCountsAreRefusedAndNeverRunLater) {
  TMessageRecorder messages;
  WalkSupport::TWalkSession session;
  auto clicks = std::make_unique<TClicksWhileCounting>();
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  ASSERT_TRUE(VA4_Form);
  const QString backup = MRPBackupFileName();

  // The start's import, then the rebuild from the menu: each opening of the
  // window counts, refuses the clicks and ends as the first.
  for (const char *way : {"start", "Edit > Rebuild Srch Engines"}) {
    SCOPED_TRACE(way);
    if (!clicks) {
      messages.Clear();
      QFile::remove(backup);
      clicks = std::make_unique<TClicksWhileCounting>();
      messages.QueueAnswer(mrYes); // "Full Search Engine Rebuild ... Continue?"
      ASSERT_TRUE(WalkSupport::Trigger("RebuildSrch"));
    }
    EXPECT_TRUE(clicks->Clicked) << "the window never showed counting";
    EXPECT_FALSE(clicks->CommandsEnabled);
    // Each import hides the window again when it has counted.
    EXPECT_FALSE(VA4_Form->isVisible());
    LetQueuedInputRun();
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_FALSE(Contains(messages.Texts(), BackupDone))
        << messages.Texts().join('|').toStdString();
    EXPECT_FALSE(Contains(messages.Texts(), AddRefused))
        << messages.Texts().join('|').toStdString();
    clicks.reset();
  }

  // The window shown, its "Rebuild from P&&V" clicked: clicks that arrive
  // while it indexes the last part, its commands still greyed, are dropped
  // too, not run once the commands are back.
  VA4_Form->show();
  QCoreApplication::processEvents();
  messages.Clear();
  QWindow *window = VA4_Form->windowHandle();
  ASSERT_TRUE(window);
  const int parts = TW_Data->MRPTable->RecordCount();
  const QString lastCount = QStringLiteral("%1 of %1").arg(parts);
  bool greyedAtLastCount = false;
  const auto showCount = PartIndexHooks.ShowCount;
  PartIndexHooks.ShowCount = [&](const QString &text) {
    showCount(text);
    if (text != lastCount || VA4_Form->UpDateTimer->isActive())
      return; // not yet the index's last part
    greyedAtLastCount = !VA4_Form->BackupMRPBtn->isEnabled() && !VA4_Form->WriteBtn->isEnabled();
    TestSupport::QueueUserClick(window, WindowPoint(VA4_Form->BackupMRPBtn));
    TestSupport::QueueUserClick(window, WindowPoint(VA4_Form->WriteBtn));
  };
  QTest::mouseClick(VA4_Form->Rebuild, Qt::LeftButton, Qt::NoModifier,
                    VA4_Form->Rebuild->rect().center());
  PartIndexHooks.ShowCount = showCount;
  EXPECT_TRUE(greyedAtLastCount);
  EXPECT_EQ(VA4_Form->CntLabel->text(), lastCount);
  LetQueuedInputRun();
  EXPECT_FALSE(QFileInfo::exists(backup));
  EXPECT_EQ(messages.Texts(), QStringList()) << messages.Texts().join('|').toStdString();

  // After the count, the window does what is clicked, at once.
  ASSERT_TRUE(VA4_Form->BackupMRPBtn->isEnabled());
  TestSupport::QueueUserClick(window, WindowPoint(VA4_Form->BackupMRPBtn));
  TestSupport::DeliverQueuedInput();
  EXPECT_TRUE(QFileInfo::exists(backup));
  EXPECT_TRUE(
      messages.Texts().contains(QString::number(TW_Data->MRPTable->RecordCount()) + BackupDone))
      << messages.Texts().join('|').toStdString();
  QTest::mouseClick(VA4_Form->WriteBtn, Qt::LeftButton, Qt::NoModifier,
                    VA4_Form->WriteBtn->rect().center());
  EXPECT_EQ(messages.Texts().last(), AddRefused);
  VA4_Form->hide();
}

// Edit > Rebuild Srch Engines, then a click on each of the import window's
// commands as a user makes it: each acts, and closing the window rebuilds
// the part index with the part added.
TEST(PartsImportClicksWalk, AfterRebuildSrchEnginesEveryCommandOfTheWindowActs) {
  TMessageRecorder messages;
  WalkSupport::TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  ASSERT_TRUE(VA4_Form);
  EXPECT_FALSE(VA4_Form->isVisible());
  messages.QueueAnswer(mrYes); // "Full Search Engine Rebuild ... Continue?"
  ASSERT_TRUE(WalkSupport::Trigger("RebuildSrch"));
  // The rebuild hides the window when it has counted; shown again, it
  // offers its commands on what the rebuild read.
  EXPECT_FALSE(VA4_Form->isVisible());
  VA4_Form->show();
  QCoreApplication::processEvents();
  TDataTable &mrp = *TW_Data->MRPTable;
  const int parts = mrp.RecordCount();
  ASSERT_GT(parts, 3);
  const QString lastCount = QStringLiteral("%1 of %1").arg(parts);
  EXPECT_EQ(VA4_Form->CntLabel->text(), lastCount);
  const auto click = [](QWidget *control) {
    ASSERT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
    QCoreApplication::processEvents();
  };

  // The grid: a click on a row fills the new-part fields with it.
  QTableView *grid = VA4_Form->MRPGrid;
  ASSERT_TRUE(grid->isEnabled());
  const QModelIndex second = grid->model()->index(1, 0);
  grid->scrollTo(second);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    grid->visualRect(second).center());
  mrp.GotoRow(1);
  EXPECT_EQ(VA4_Form->NewPartNum->text(), mrp.FieldByName("PartNum").AsString());
  // The navigator: Next and Last move the grid's current row.
  click(VA4_Form->NavNext);
  EXPECT_EQ(grid->currentIndex().row(), 2);
  click(VA4_Form->NavLast);
  EXPECT_EQ(grid->currentIndex().row(), parts - 1);
  click(VA4_Form->NavFirst);
  EXPECT_EQ(grid->currentIndex().row(), 0);

  // Backup MRP Data writes every row.
  const QString backup = MRPBackupFileName();
  QFile::remove(backup);
  click(VA4_Form->BackupMRPBtn);
  EXPECT_TRUE(QFileInfo::exists(backup));
  EXPECT_TRUE(messages.Texts().contains(QString::number(parts) + BackupDone))
      << messages.Texts().join('|').toStdString();

  // Add New Part takes the typed part.
  VA4_Form->NewPartNum->setText(QString());
  QTest::mouseClick(VA4_Form->NewPartNum, Qt::LeftButton);
  QTest::keyClicks(VA4_Form->NewPartNum, "ZZ-WALK-1");
  for (QLineEdit *field : {VA4_Form->NewPackage, VA4_Form->NewPCBDecal, VA4_Form->NewDesc}) {
    field->clear();
    QTest::keyClicks(field, "WALKPART");
  }
  click(VA4_Form->WriteBtn);
  EXPECT_TRUE(mrp.Locate("PartNum", {"ZZ-WALK-1"}));
  EXPECT_EQ(mrp.RecordCount(), parts + 1);

  // Force Index Resync counts the rows again, the part added among them.
  click(VA4_Form->ForceSyncBtn);
  EXPECT_EQ(VA4_Form->CntLabel->text(), QStringLiteral("%1 of %1").arg(parts + 1));
  EXPECT_TRUE(VA4_Form->ForceSyncBtn->isEnabled());

  // Rebuild from P&&V copies the parts database again: the typed part goes.
  click(VA4_Form->Rebuild);
  EXPECT_EQ(VA4_Form->CntLabel->text(), lastCount);
  EXPECT_FALSE(mrp.Locate("PartNum", {"ZZ-WALK-1"}));
  EXPECT_TRUE(VA4_Form->isVisible());

  // A part added, then the window closed: the part index finds it.
  VA4_Form->NewPartNum->setText(QStringLiteral("ZZ-WALK-2"));
  VA4_Form->NewDesc->setText(QStringLiteral("QUIXOTIC WALKPART"));
  click(VA4_Form->WriteBtn);
  ASSERT_TRUE(mrp.Locate("PartNum", {"ZZ-WALK-2"}));
  EXPECT_TRUE(SearchPartIndex("quixotic walkpart", 1).empty());
  VA4_Form->close();
  EXPECT_FALSE(VA4_Form->isVisible());
  bool found = false;
  for (const TSrchResultRec &hit : SearchPartIndex("quixotic walkpart", 1))
    found = found || hit.PartNum == "ZZ-WALK-2";
  EXPECT_TRUE(found);
}

} // namespace
