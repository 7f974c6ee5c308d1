// A new user looks a part up: a job opened on the installed layout with its
// sample parts database, Alt+click on a line item's Description, "res 10k"
// typed, the part double-clicked in the lookup window and UpDate pressed.
#include "AVL_View.h"
#include "GlobalData.h"
#include "LineItemEditor.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "MainScrnImport.h"
#include "Messages.h"
#include "StartTimers.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "UtilFiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString Field(const QString &ref, const char *name) {
  if (!LocateRefStr(ref))
    return QStringLiteral("<missing>");
  return TW_Data->BOMTable->FieldByName(QString::fromLatin1(name)).AsString();
}

QTreeWidgetItem *NodeOf(const QString &ref) {
  if (!LocateRefStr(ref))
    return nullptr;
  return MainForm->NodeOfHandle(TW_Data->BOMTable->FieldByName("NodePntr").AsInteger());
}

using UserInput::ClickNode;
using UserInput::DoubleClick;

void Trigger(const char *action) { ASSERT_TRUE(UserInput::Trigger(MainForm, action)) << action; }

int RowOf(QListWidget *list, const QString &partNum) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text().startsWith(partNum + QLatin1Char(' ')))
      return i;
  return -1;
}

TEST(PartLookupWalk, ANewUserLooksUpAResistorAndTakesIt) {
  TestSupport::TempHome home;
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
  HomeDir = BaseFolder();

  TMessageRecorder messages;
  QStringList jobAnswers;
  const TJobFileDialogHook previousDialog = SetJobFileDialogHook(
      [&jobAnswers](const TJobFileDialog &) { return jobAnswers.isEmpty() ? QString() : jobAnswers.takeFirst(); });
  QStringList fileAnswers;
  SetFileChoiceHook([&fileAnswers](const TFileChoice &) {
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
  });

  FreshInstall = FirstStartShuffle(HomeDir) == TFirstStart::FreshInstall;
  ASSERT_TRUE(FreshInstall);
  auto run = std::make_unique<TStartUpWindows>();
  run->Create();
  run->PrepareRun();
  MainForm->show();
  ASSERT_TRUE(TestSupport::RunStartTimers()); // the first start's reminder comes first
  QCoreApplication::processEvents();
  ASSERT_GT(TW_Data->MRPTable->RecordCount(), 30) << messages.Texts().join('|').toStdString();

  // The job: a board from its netlist, saved and opened again.
  const QString net = home.File("BOMs/Board.net");
  TestSupport::WriteAll(net, "*PADS-PCB*\r\n*PART*\r\nR1 10K@R0805\r\nR2 10K@R0805\r\n*END*\r\n");
  fileAnswers << net;
  Trigger("LoadSch1");
  ASSERT_EQ(TW_Data->BOMTable->RecordCount(), 2) << messages.Texts().join('|').toStdString();
  const QString job = home.File("BOMs/BOARD.QZV");
  jobAnswers << job;
  MainForm->SaveAsBtn->trigger();
  ASSERT_TRUE(QFileInfo::exists(job));
  jobAnswers << job;
  Trigger("OpenBOM");
  ASSERT_EQ(JobFileName, job);
  ASSERT_EQ(TW_Data->BOMTable->RecordCount(), 2);

  // Alt+click on the Description of R1's line item.
  MainForm->MainTree->expandAll();
  QTreeWidgetItem *r1 = NodeOf("R1");
  ASSERT_TRUE(r1);
  ClickNode(r1->parent());
  TLineItemEditor *ed = MainForm->LineItemEditBox;
  ASSERT_TRUE(ed->Memo1->toPlainText().contains("R1"));
  const QString partBefore = Field("R1", "PartNum");
  QTest::mouseClick(ed->Description, Qt::LeftButton, Qt::AltModifier);
  ASSERT_TRUE(SearchForm);
  ASSERT_TRUE(SearchForm->isVisible());

  // "res 10k" typed over the search text; the hits follow by themselves.
  QLineEdit *text = SearchForm->SearchStr;
  text->setFocus();
  text->selectAll();
  QTest::keyClicks(text, "res 10k");
  EXPECT_EQ(text->text(), "res 10k");
  QListWidget *list = SearchForm->SearchList;
  ASSERT_TRUE(QTest::qWaitFor([&] { return RowOf(list, "100-0001") >= 0; }, 10000))
      << messages.Texts().join('|').toStdString();

  // Double-click the part: the editor takes it, the job waits for UpDate.
  const int row = RowOf(list, "100-0001");
  list->scrollToItem(list->item(row));
  DoubleClick(list->viewport(), list->visualItemRect(list->item(row)).center());
  EXPECT_EQ(ed->Kelt_PNum->text(), "100-0001");
  EXPECT_EQ(ed->Package->text(), "0603");
  EXPECT_EQ(ed->PCBDecal->text(), "R0603");
  EXPECT_EQ(Field("R1", "PartNum"), partBefore);
  EXPECT_TRUE(SearchForm->isVisible());

  QTest::mouseClick(ed->UpDateButton, Qt::LeftButton);
  for (const QString ref : {"R1", "R2"}) {
    SCOPED_TRACE(ref.toStdString());
    EXPECT_EQ(Field(ref, "PartNum"), "100-0001");
    EXPECT_EQ(Field(ref, "Package"), "0603");
    EXPECT_EQ(Field(ref, "PCBDecal"), "R0603");
  }
  // The line item shows it too.
  QTreeWidgetItem *shown = NodeOf("R1");
  ASSERT_TRUE(shown);
  ClickNode(shown->parent());
  EXPECT_EQ(ed->Kelt_PNum->text(), "100-0001");
  EXPECT_EQ(ed->Package->text(), "0603");
  EXPECT_EQ(ed->PCBDecal->text(), "R0603");
  EXPECT_TRUE(JobModified);

  SearchForm->close();
  messages.QueueAnswer(mrNo); // closing: do not save
  MainForm->close();
  SetFileChoiceHook(nullptr);
  SetJobFileDialogHook(previousDialog);
  run.reset();
}

} // namespace
