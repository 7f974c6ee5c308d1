// A new user opens a large saved job (written by bench_boardview
// --save-job) on the installed layout and looks at it in the assembly view:
// the board and its parts come up fitted; line items and parts picked in the
// tree, the side buttons, the display boxes and a resized window all show at
// once in the picture.

#include "../../bench/BenchJob.h"

#include "BoardView.h"
#include "GlobalData.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "MainScrnTree.h"
#include "Messages.h"
#include "Settings.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "BenchJobStart.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "UtilFiles.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Pixels of the picture in that colour.
int CountOf(const QImage &image, QRgb color) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      n += image.pixel(x, y) == color;
  return n;
}

// The rectangle of the pixels that are not the grey round the board.
QRect BoardArea(const QImage &image) {
  const QRgb around = qRgb(95, 95, 95);
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != around) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

using UserInput::ClickNode;

// The picture's pixel of a board point on the top side.
QPoint PixelOf(int32_t x, int32_t y) {
  const TID_ViewPort &vp = BoardViewPort;
  return QPoint(int(std::lround(double(int64_t(x) - vp.XMin) / vp.FS_X * vp.XMax)),
                int(std::lround(vp.YMax - double(int64_t(y) - vp.YMin) / vp.FS_Y * vp.YMax)));
}

QImage Picture() {
  return BoardForm->BoardImage->Picture.copy();
}

// The board fills the picture in one direction, with its margins, and lies
// whole inside it.
void ExpectFitted(const char *when) {
  SCOPED_TRACE(when);
  const QImage picture = Picture();
  ASSERT_EQ(picture.size(), BoardForm->BoardImage->size());
  EXPECT_EQ(ViewZoom, 1.0);
  const QRect board = BoardArea(picture);
  ASSERT_FALSE(board.isNull());
  const double wide = double(board.width()) / picture.width();
  const double high = double(board.height()) / picture.height();
  EXPECT_NEAR(std::max(wide, high), 0.92, 0.02) << wide << " x " << high;
  EXPECT_GT(board.left(), 0);
  EXPECT_GT(board.top(), 0);
  EXPECT_LT(board.right(), picture.width() - 1);
  EXPECT_LT(board.bottom(), picture.height() - 1);
}

TEST(AssemblyViewWalk, ASavedJobShowsFittedAndTheViewFollowsTheUser) {
  if (!QFileInfo(BenchProgram).isExecutable())
    GTEST_SKIP() << "bench_boardview is not built: " << BenchProgram.toStdString();
  TestSupport::TempHome home;
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
  HomeDir = BaseFolder();
  ResetSettingTargets();

  // The job, saved by the benchmark in its own scratch folder.
  const QString job = HomeDir + QStringLiteral("BOMs/Board.qzv");
  {
    QProcess save;
    save.start(BenchProgram,
               {QStringLiteral("--save-job"), job, QStringLiteral("--parts"),
                QStringLiteral("1500"), QStringLiteral("--shapes"), QStringLiteral("20000")});
    ASSERT_TRUE(save.waitForFinished(120000));
    ASSERT_EQ(save.exitCode(), 0) << save.readAllStandardError().toStdString();
  }
  ASSERT_TRUE(QFileInfo(job).isFile());

  TMessageRecorder messages;
  const TJobFileDialogHook previousDialog = SetJobFileDialogHook([&job](const TJobFileDialog &) {
    return job; // File > Open QZV: the user picks the job
  });
  std::unique_ptr<TStartUpWindows> windows;
  ASSERT_NO_FATAL_FAILURE(StartWithBenchPackages(windows));

  ASSERT_TRUE(MenuItem("ShowBoard"));
  MenuItem("ShowBoard")->trigger(); // Board > Assembly View
  QCoreApplication::processEvents();
  ASSERT_TRUE(BoardForm->isVisible());
  ASSERT_TRUE(MenuItem("OpenBOM"));
  MenuItem("OpenBOM")->trigger(); // File > Open QZV
  QCoreApplication::processEvents();
  ASSERT_EQ(TW_Data->BOMTable->RecordCount(), 1500);
  ASSERT_TRUE(BoardViewValid);

  ExpectFitted("opened");
  QImage picture = Picture();
  EXPECT_GT(CountOf(picture, qRgb(0, 128, 0)), picture.width() * picture.height() / 8)
      << "the green board";
  EXPECT_GT(CountOf(picture, qRgb(255, 0, 0)), 1000) << "top parts' pins";
  EXPECT_GT(CountOf(picture, qRgb(255, 255, 255)), 1000) << "their outlines";

  // A line item of several parts: counted, framed, the first part loaded.
  MainForm->MainTree->expandAll();
  QTreeWidgetItem *lineItem = nullptr, *bottomPart = nullptr;
  for (QTreeWidgetItemIterator it(MainForm->MainTree); *it; ++it) {
    const int level = TMainForm::NodeLevel(*it);
    if (level == 2 && (*it)->childCount() >= 3 && !lineItem)
      lineItem = *it;
    if (level == 3 && !bottomPart) {
      // A large bottom part, drawn with its pins at the fit.
      const TBOM_Rec &part = BOMArray[size_t(TMainTree::NodeData(*it))];
      if (part.Side == QLatin1String("B") && part.PartRect.Right - part.PartRect.Left > 400)
        bottomPart = *it;
    }
  }
  ASSERT_TRUE(lineItem && bottomPart);
  ClickNode(lineItem);
  const TLI_Rec &li = LineItems[size_t(TMainTree::NodeData(lineItem))];
  const TBOM_Rec &first = BOMArray[size_t(li.ItemIndex.front())];
  EXPECT_EQ(CurRefStr, first.RefStr);
  // The labels name every part of it: F4 to F8 act on them all.
  QStringList itemRefs;
  for (const int32_t index : li.ItemIndex)
    itemRefs << BOMArray[size_t(index)].RefStr;
  EXPECT_EQ(BoardForm->CursorRefDes->toolTip(), itemRefs.join(' '));
  EXPECT_TRUE(BoardForm->CursorRefDes->isVisible());
  EXPECT_EQ(ShowTopSide, first.Side == QLatin1String("T"));
  EXPECT_EQ((BoardForm->TopCount->text() + BoardForm->BotCount->text()).isEmpty(), false);
  picture = Picture();
  EXPECT_GT(CountOf(picture, qRgb(255, 0, 255)), 20) << "the magenta box at the fit";
  EXPECT_GT(CountOf(picture, qRgb(0, 0, 0)), picture.width()) << "the cross-hair";

  // A part on the bottom: the view turns to the bottom side.
  ClickNode(bottomPart);
  EXPECT_FALSE(ShowTopSide);
  EXPECT_TRUE(BoardForm->BotBtn->isChecked());
  EXPECT_EQ(BoardForm->CursorRefDes->text(),
            BOMArray[size_t(TMainTree::NodeData(bottomPart))].RefStr);
  EXPECT_GT(CountOf(Picture(), qRgb(0, 0, 255)), 0) << "its blue pins";

  // Side buttons.
  QTest::mouseClick(BoardForm->TopBtn, Qt::LeftButton);
  EXPECT_TRUE(ShowTopSide);
  const QImage top = Picture();
  QTest::mouseClick(BoardForm->BotBtn, Qt::LeftButton);
  EXPECT_FALSE(ShowTopSide);
  EXPECT_NE(Picture(), top);
  QTest::mouseClick(BoardForm->TopBtn, Qt::LeftButton);
  EXPECT_EQ(Picture(), top);

  // Display boxes: each shows at once, and back again.
  for (QCheckBox *box : {BoardForm->DM_Dim, BoardForm->DM_Paste, BoardForm->DM_Silk,
                         BoardForm->OutLineBox, BoardForm->NoStuffBox}) {
    SCOPED_TRACE(box->text().toStdString());
    QTest::mouseClick(box, Qt::LeftButton);
    if (box != BoardForm->NoStuffBox) { // every part of this job is stuffed
      EXPECT_NE(Picture(), top);
    }
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(Picture(), top);
  }

  // A part carried when the view is closed is put back: opened again from
  // the menu, a plain click selects a part and drops nothing.
  {
    BoardForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(BoardForm));
    const QPoint from = PixelOf(first.XLocation, first.YLocation);
    QTest::mouseClick(BoardForm->BoardImage, Qt::LeftButton, Qt::ControlModifier, from);
    ASSERT_TRUE(PartCarried);
    const QString carried = CurRefStr;
    const auto placeOf = [&carried] {
      if (!LocateRefStr(carried))
        return QString();
      const auto field = [](const char *name) {
        return TW_Data->BOMTable->FieldByName(QString::fromLatin1(name)).AsString();
      };
      return field("XLocation") + QLatin1Char(',') + field("YLocation");
    };
    const QString placeBefore = placeOf();
    ASSERT_FALSE(placeBefore.isEmpty());
    BoardForm->close();
    QCoreApplication::processEvents();
    MenuItem("ShowBoard")->trigger(); // Board > Assembly View
    QCoreApplication::processEvents();
    BoardForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(BoardForm));
    EXPECT_FALSE(PartCarried);
    QTest::mouseClick(BoardForm->BoardImage, Qt::LeftButton, Qt::NoModifier,
                      from + QPoint(BoardForm->BoardImage->width() / 4, 0));
    EXPECT_EQ(placeOf(), placeBefore);
    EXPECT_FALSE(PartCarried);
  }

  // Esc in the tree lets the selection go; a larger window: the picture
  // follows and fits again.
  UserInput::KeyIn(MainForm->MainTree, Qt::Key_Escape);
  BoardForm->resize(BoardForm->width() + 240, BoardForm->height() + 120);
  QCoreApplication::processEvents();
  ExpectFitted("resized");
  BoardForm->resize(BoardForm->minimumSize());
  QCoreApplication::processEvents();
  ExpectFitted("smallest");

  EXPECT_TRUE(messages.Texts().filter(QStringLiteral("rror")).isEmpty())
      << messages.Texts().join("; ").toStdString();
  windows.reset();
  SetJobFileDialogHook(previousDialog);
}

} // namespace
