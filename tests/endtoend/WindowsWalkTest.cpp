// A new user's first session on the installed layout: a netlist loaded, a
// part edited and dragged, the questions that guard the job answered the
// way a hurried user would (Esc, Enter, Yes then Cancel), and the main
// window resized; nothing may be lost, collapse or leave the screen.
#include "GlobalData.h"
#include "LIErrors.h"
#include "LineItemEditor.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "Messages.h"
#include "StartTimers.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "UtilFiles.h"

#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Puts the distribution into the base folder as an installer does.
bool InstallInto(const QString &home) {
  QProcess install;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TARNWICK_HOME", home);
  env.insert("TARNWICK_BUILD", TARNWICK_BUILD_DIR);
  install.setProcessEnvironment(env);
  install.start("bash", {QStringLiteral(TARNWICK_SOURCE_DIR) + "/scripts/install-home"});
  return install.waitForFinished(120000) && install.exitStatus() == QProcess::NormalExit &&
         install.exitCode() == 0;
}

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

// Every radio group and field of the editor shows whole.
void ExpectEditorReadable(const char *when) {
  SCOPED_TRACE(when);
  TLineItemEditor *ed = MainForm->LineItemEditBox;
  for (QGroupBox *group :
       {ed->SideGroup, ed->PlacementGroup, ed->PartTypeGroup, ed->DesignModeGroup}) {
    EXPECT_GE(group->height(), group->minimumSizeHint().height())
        << group->objectName().toStdString();
    for (QRadioButton *b : group->findChildren<QRadioButton *>())
      EXPECT_TRUE(group->rect().contains(b->geometry())) << b->objectName().toStdString();
  }
  EXPECT_GE(MainForm->MainTree->height(), 100);
}

TEST(WindowsWalk, NewUserSessionLosesNothing) {
  SKIP_WITHOUT_SHARED("pads-netlist");
  TestSupport::TempHome home;
  ASSERT_TRUE(InstallInto(home.Path()));
  HomeDir = BaseFolder();

  TMessageRecorder messages; // unanswered questions take their default button
  const TJobFileDialogHook previousDialog =
      SetJobFileDialogHook([](const TJobFileDialog &) { return QString(); }); // Cancel
  QStringList opened;
  const TShellOpenHook previousShell =
      SetShellOpenHook([&opened](const QString &, const QString &doc) { opened << doc; });

  FreshInstall = FirstStartShuffle(HomeDir) == TFirstStart::FreshInstall;
  ASSERT_TRUE(FreshInstall);
  auto run = std::make_unique<TStartUpWindows>();
  run->Create();
  run->PrepareRun();
  MainForm->show();
  ASSERT_TRUE(TestSupport::RunStartTimers()); // the first start's reminder comes first
  QCoreApplication::processEvents();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(screen.contains(MainForm->geometry()));
  ExpectEditorReadable("first start");

  // A netlist, as from File > Open.
  const QString net = QDir(TestSupport::SharedTestData("pads-netlist"))
                          .filePath("freepcb_SimpleTimer2.fpc.net");
  MainFormHooks.LoadJob(net);
  ASSERT_GT(TW_Data->BOMTable->RecordCount(), 10);
  MainForm->MainTree->expandAll();
  TLineItemEditor *ed = MainForm->LineItemEditBox;

  // R3: a new part number and Hand in one UpDate.
  QTreeWidgetItem *r3 = NodeOf("R3");
  ASSERT_TRUE(r3);
  ClickNode(r3);
  EXPECT_EQ(ed->Memo1->toPlainText(), "R3");
  ed->Kelt_PNum->setText("RES-2K2");
  QTest::mouseClick(ed->HandPart, Qt::LeftButton);
  QTest::mouseClick(ed->UpDateButton, Qt::LeftButton);
  EXPECT_EQ(Field("R3", "PartNum"), "RES-2K2");
  EXPECT_TRUE(Field("R3", "Placed").startsWith("H")) << Field("R3", "Placed").toStdString();
  EXPECT_TRUE(ed->HandPart->isChecked());
  EXPECT_TRUE(JobModified);

  // C1 dragged onto another part type: the editor shows what is selected.
  QTreeWidgetItem *c1 = NodeOf("C1");
  ASSERT_TRUE(c1);
  const QString from = c1->parent()->text(0);
  QTreeWidgetItem *target = nullptr;
  QTreeWidgetItem *root = MainForm->MainTree->topLevelItem(0);
  for (int i = 0; i < root->childCount(); ++i)
    if (root->child(i)->text(0) != from)
      target = root->child(i);
  ASSERT_TRUE(target);
  const QString toType = target->text(0);
  ClickNode(c1);
  MainForm->MainTreeDragDrop(target);
  EXPECT_EQ(Field("C1", "PartType"), toType);
  QTreeWidgetItem *shown = MainForm->MainTree->currentItem();
  if (shown && shown->isSelected()) {
    EXPECT_EQ(FirstRefDes(ed->Memo1->toPlainText()), MainForm->NodeRefDes(shown));
  } else {
    EXPECT_EQ(ed->Memo1->toPlainText(), "");
  }

  const int parts = TW_Data->BOMTable->RecordCount();
  // File > New, answered with Esc (the box's Cancel).
  messages.Clear();
  MainForm->New1->trigger();
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_EQ(messages.Messages()[0].Answer, mrCancel);
  EXPECT_EQ(TW_Data->BOMTable->RecordCount(), parts);
  EXPECT_EQ(Field("R3", "PartNum"), "RES-2K2");
  EXPECT_TRUE(JobModified);

  // File > New, Yes, then Cancel in the save dialog.
  messages.QueueAnswer(mrYes);
  MainForm->New1->trigger();
  EXPECT_EQ(TW_Data->BOMTable->RecordCount(), parts);
  EXPECT_TRUE(JobModified);

  // Delete Part with Enter: the default answer keeps the part.
  QTreeWidgetItem *r1 = NodeOf("R1");
  ASSERT_TRUE(r1);
  ClickNode(r1);
  messages.Clear();
  UserInput::KeyIn(MainForm->MainTree, Qt::Key_Delete);
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_EQ(messages.Messages()[0].Answer, mrNo);
  EXPECT_NE(Field("R1", "PartNum"), "<missing>");

  // Large and small: the tree takes the extra height, the editor stays whole.
  MainForm->resize(1600, 1000);
  QCoreApplication::processEvents();
  ExpectEditorReadable("large");
  // The editor takes what it asks for, the tree all the rest (bar the menu,
  // the status bar and the splitter's handle).
  EXPECT_LE(ed->height(), ed->sizeHint().height());
  EXPECT_GE(MainForm->MainTree->height(), MainForm->height() - ed->height() - 120);
  MainForm->resize(100, 100); // held up by the minimum size
  QCoreApplication::processEvents();
  ExpectEditorReadable("small");
  EXPECT_GE(MainForm->width(), MainForm->LineItemEditBox->minimumSizeHint().width());

  // Windows that open stay on the screen.
  if (LIErrorsForm && LIErrorsForm->isVisible()) {
    EXPECT_TRUE(screen.contains(QRect(LIErrorsForm->pos(), LIErrorsForm->size())));
  }

  // Closing asks about the changes; No closes without saving.
  messages.QueueAnswer(mrNo);
  MainForm->close();
  SetShellOpenHook(previousShell);
  SetJobFileDialogHook(previousDialog);
  run.reset();
}

} // namespace
