// A new user on the installed layout reads the sample parts list and works
// the tree as it shows: closes the branch of the highlighted part and
// presses the hot keys, Delete and UpDate; updates a part, opens a menu
// and presses Esc; picks values into the editor and rebuilds the tree.
// Nothing hidden is written, Esc clears, and the editor keeps what was
// typed.
#include "GlobalData.h"
#include "HomeFiles.h"
#include "LineItemEditor.h"
#include "MainScrn.h"
#include "Messages.h"
#include "TW_Data.h"
#include "WalkSupport.h"

#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace WalkSupport;

std::map<QString, QStringList> Snapshot() {
  return PartFields({"PartNum", "BOM_Value", "Package", "PCBDecal", "Desc", "Stuffed", "Side",
                     "Placed", "SMT_Part", "PartType"});
}

// A click on the branch's arrow closes it.
void CloseByArrow(QTreeWidgetItem *branch) {
  ASSERT_TRUE(branch);
  QTreeWidget *tree = MainForm->MainTree;
  tree->scrollToItem(branch);
  const QRect row = tree->visualItemRect(branch);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(row.left() - tree->indentation() / 2, row.center().y()));
  QCoreApplication::processEvents();
  ASSERT_FALSE(branch->isExpanded());
}

TEST(HiddenRowWalk, KeysActOnlyOnWhatTheTreeShows) {
  TMessageRecorder messages;
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  TLineItemEditor *ed = MainForm->LineItemEditBox;
  const QString boms = HomePath(THomeFile::BOMsDir);
  session.FileAnswers << boms + "Sample_PartsList.txt";
  ASSERT_TRUE(Trigger("PartsList1"));
  ASSERT_EQ(JobField("R1", "Stuffed"), "True");

  // R1 clicked, its part type closed by the arrow: the branch is
  // highlighted, the editor empty, and every key acts on nothing.
  MainForm->MainTree->expandAll();
  ClickPart("R1");
  ASSERT_EQ(ed->Memo1->toPlainText().split(' ').value(0), "R1");
  QTreeWidgetItem *type = PartNode("R1");
  while (type && TMainForm::NodeLevel(type) > 1)
    type = type->parent();
  CloseByArrow(type);
  EXPECT_EQ(MainForm->MainTree->selectedItems(), QList<QTreeWidgetItem *>{type});
  EXPECT_EQ(ed->Memo1->toPlainText(), "");
  const auto job = Snapshot();
  for (const Qt::Key key : {Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_Delete}) {
    messages.QueueAnswer(mrYes); // a delete question, were one asked
    Press(key);
    EXPECT_EQ(Snapshot(), job) << key;
  }
  QTest::mouseClick(ed->UpDateButton, Qt::LeftButton);
  EXPECT_EQ(Snapshot(), job);
  EXPECT_EQ(JobField("R1", "Stuffed"), "True");

  // UpDate on R1, then File > Export > XYRS Export with its chooser
  // cancelled: Esc in the tree now takes the highlight away.
  ClickPart("R1");
  QTest::mouseClick(ed->UpDateButton, Qt::LeftButton);
  QCoreApplication::processEvents();
  UserInput::PickMenuItem(MenuItem("XYRSExport1"));
  MainForm->activateWindow();
  MainForm->MainTree->setFocus();
  Press(Qt::Key_Escape);
  EXPECT_TRUE(MainForm->MainTree->selectedItems().isEmpty());
  EXPECT_EQ(ed->Memo1->toPlainText(), "");

  // A package typed into R1's editor outlives F12 and is written by UpDate.
  ClickPart("R1");
  UserInput::Type(ed->Package, "SOIC8");
  Press(Qt::Key_F12);
  EXPECT_EQ(ed->Package->text(), "SOIC8");
  QTest::mouseClick(ed->UpDateButton, Qt::LeftButton);
  EXPECT_EQ(JobField("R1", "Package"), "SOIC8");

  messages.QueueAnswer(mrNo); // close without saving
  MainForm->close();
}

} // namespace
