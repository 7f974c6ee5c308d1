// A new user on the installed layout reads the sample parts list, clicks a
// part, empties the editor in each way there is while the part stays in
// view, and presses the hot keys and UpDate: nothing is written that the
// editor did not show for the highlighted part.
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
                     "Placed", "SMT_Part", "PartType", "XLocation", "YLocation"});
}

TEST(EditorHighlightWalk, AnEmptiedEditorWritesNothingIntoTheHighlightedPart) {
  TMessageRecorder messages;
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  TLineItemEditor *ed = MainForm->LineItemEditBox;
  const QString boms = HomePath(THomeFile::BOMsDir);
  session.FileAnswers << boms + "Sample_PartsList.txt";
  ASSERT_TRUE(Trigger("PartsList1"));
  ASSERT_EQ(JobField("R1", "BOM_Value"), "10K");
  ASSERT_EQ(JobField("R1", "Stuffed"), "True");

  // R1 clicked, then Esc: nothing is highlighted, the editor is empty, and
  // F4 to F8 and UpDate say so and write nothing.
  MainForm->MainTree->expandAll();
  ClickPart("R1");
  ASSERT_EQ(ed->Memo1->toPlainText(), "R1");
  Press(Qt::Key_Escape);
  EXPECT_TRUE(MainForm->MainTree->selectedItems().isEmpty());
  EXPECT_EQ(ed->Memo1->toPlainText(), "");
  const auto job = Snapshot();
  for (const Qt::Key key : {Qt::Key_F6, Qt::Key_F5, Qt::Key_F7, Qt::Key_F8, Qt::Key_F4}) {
    messages.Clear();
    Press(key);
    EXPECT_EQ(Snapshot(), job) << key;
    EXPECT_EQ(messages.Texts(), QStringList{"Pick a line item or a part first."}) << key;
  }
  messages.Clear();
  QTest::mouseClick(ed->UpDateButton, Qt::LeftButton);
  EXPECT_EQ(Snapshot(), job);
  EXPECT_EQ(messages.Texts().size(), 1);
  EXPECT_TRUE(messages.Texts().value(0).startsWith("Nothing to write"))
      << messages.Texts().join('|').toStdString();
  EXPECT_EQ(ed->Kelt_PNum->text(), "") << "UpDate filled the empty editor";

  // Ctrl+click takes the highlight away, Space puts it back: R1 is loaded,
  // and F8 changes only its placement and part kind.
  ClickPart("R1");
  ClickNode(PartNode("R1"), Qt::ControlModifier);
  EXPECT_EQ(ed->Memo1->toPlainText(), "");
  Press(Qt::Key_Space);
  EXPECT_EQ(ed->Memo1->toPlainText(), "R1");
  EXPECT_EQ(ed->BOMValue->text(), "10K");
  Press(Qt::Key_F8);
  auto expected = job;
  expected["R1"][7] = "HU";   // Placed
  expected["R1"][8] = "False"; // SMT_Part
  EXPECT_EQ(Snapshot(), expected);

  // A parts list refused whole while R1 is highlighted: the editor still
  // shows R1 as stored, and UpDate writes nothing new.
  TestSupport::WriteAll(boms + "notalist.txt", "this is no parts list\r\n");
  session.FileAnswers << boms + "notalist.txt";
  messages.Clear();
  ASSERT_TRUE(Trigger("PartsList1"));
  EXPECT_TRUE(messages.Texts().join('|').contains("No Part Read")) << messages.Texts().join('|').toStdString();
  ASSERT_EQ(ed->Memo1->toPlainText(), "R1");
  EXPECT_EQ(ed->BOMValue->text(), "10K");
  EXPECT_EQ(ed->PCBDecal->text(), "R0603");
  EXPECT_TRUE(ed->HandPart->isChecked());
  messages.Clear();
  QTest::mouseClick(ed->UpDateButton, Qt::LeftButton);
  EXPECT_EQ(Snapshot(), expected);

  messages.QueueAnswer(mrNo); // close without saving
  MainForm->close();
}

} // namespace
