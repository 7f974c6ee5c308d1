// A developer's first look at the KiCad viewer on the installed layout:
// the development copy shows the "KiCAD" button; a board is chosen and
// listed, then a symbol library is chosen from the viewer's own file-name
// edit and its symbols follow below.
#include "GlobalData.h"
#include "KiCAD_IO.h"
#include "KiCAD_Test.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "MainScrnImport.h"
#include "Messages.h"
#include "StartTimers.h"
#include "StartUp.h"
#include "TestSupport.h"
#include "UtilFiles.h"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The first line that begins with the text, or -1.
qsizetype LineStarting(const QStringList &lines, const QString &start) {
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (lines[i].startsWith(start))
      return i;
  return -1;
}

TEST(KiCadViewerWalk, BoardThenSymbolLibraryFromTheKiCadButton) {
  SKIP_WITHOUT_SHARED("kicad");
  const QDir samples(TestSupport::SharedTestData("kicad"));
  TestSupport::TempHome home;
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
  HomeDir = BaseFolder();
  const QByteArray previousDev = qgetenv("TARNWICK_DEV");
  qputenv("TARNWICK_DEV", "1");
  KiCadParts.clear();

  TMessageRecorder messages;
  const TJobFileDialogHook previousDialog =
      SetJobFileDialogHook([](const TJobFileDialog &) { return QString(); });
  QStringList answers;
  std::vector<TFileChoice> asked;
  SetFileChoiceHook([&](const TFileChoice &c) {
    asked.push_back(c);
    return answers.isEmpty() ? QString() : answers.takeFirst();
  });

  FreshInstall = FirstStartShuffle(HomeDir) == TFirstStart::FreshInstall;
  ASSERT_TRUE(FreshInstall);
  auto run = std::make_unique<TStartUpWindows>();
  run->Create();
  run->PrepareRun();
  MainForm->show();
  ASSERT_TRUE(TestSupport::RunStartTimers()); // the first start's reminder comes first
  QCoreApplication::processEvents();
  messages.Clear(); // what the first start said

  // The development copy shows the button; a press asks for a KiCad file.
  QPushButton *button = MainForm->KiCADBtn;
  ASSERT_TRUE(button->isVisible());
  EXPECT_EQ(button->text(), "KiCAD");
  answers << samples.filePath("zone-refill.kicad_pcb");
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].Filter.contains("*.kicad_sym"));
  ASSERT_TRUE(KiCADForm && KiCADForm->isVisible());
  EXPECT_EQ(KiCADForm->KiCADFileNameEdit->text(), samples.filePath("zone-refill.kicad_pcb"));

  QStringList lines = KiCADForm->Memo1->toPlainText().split(u'\n');
  ASSERT_GE(lines.size(), 12);
  EXPECT_EQ(lines.mid(0, 4), QStringList({"Application:  kicad_pcb", "Version    :  20241229",
                                          "Generator  :  pcbnew", ""}));
  const QStringList board = {"J2  Conn_01x02_Male  PinHeader_1x02_P2.54mm_Vertical",
                             "J1  Conn_01x02_Male  PinHeader_1x02_P2.54mm_Vertical",
                             "C1  C  C_0805_2012Metric", "R1  R  R_0805_2012Metric"};
  for (qsizetype i = 0; i < board.size(); ++i)
    EXPECT_TRUE(lines[4 + 2 * i].startsWith(board[i])) << lines[4 + 2 * i].toStdString();
  EXPECT_EQ(lines.size(), 12);

  // A symbol library next, from the viewer's own file-name edit.
  answers << samples.filePath("locallib.kicad_sym");
  QToolButton *dialogButton = nullptr;
  for (QToolButton *b : KiCADForm->KiCADFileNameEdit->findChildren<QToolButton *>())
    if (b->defaultAction() == KiCADForm->KiCADFileNameEditDialog)
      dialogButton = b;
  ASSERT_TRUE(dialogButton);
  QTest::mouseClick(dialogButton, Qt::LeftButton);
  ASSERT_EQ(asked.size(), 2u);
  lines = KiCADForm->Memo1->toPlainText().split(u'\n');
  const qsizetype second = LineStarting(lines.mid(12), "Application:  kicad_symbol_lib");
  ASSERT_EQ(second, 0) << lines.join("\n").toStdString();
  EXPECT_EQ(lines.size(), 12 + 4 + 10);
  EXPECT_EQ(lines[lines.size() - 2], "U  CH340N  ");
  EXPECT_EQ(lines.last(), "        Package_SO:SOP-8_3.9x4.9mm_P1.27mm");
  EXPECT_TRUE(messages.Messages().empty()) << messages.Texts().join("\n").toStdString();

  // Accept leaves the window open; the job is untouched.
  QTest::mouseClick(KiCADForm->AcceptBtn, Qt::LeftButton);
  EXPECT_TRUE(KiCADForm->isVisible());
  EXPECT_FALSE(JobModified);

  KiCADForm->close();
  MainForm->close();
  SetFileChoiceHook(nullptr);
  SetJobFileDialogHook(previousDialog);
  run.reset();
  KiCadParts.clear();
  if (previousDev.isNull())
    qunsetenv("TARNWICK_DEV");
  else
    qputenv("TARNWICK_DEV", previousDev);
}

} // namespace
