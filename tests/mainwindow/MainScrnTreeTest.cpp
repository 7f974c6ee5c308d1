#include "LineItemFixture.h"

#include "Compare.h"
#include "FileChoice.h"
#include "JobFile.h"
#include "LIErrors.h"
#include "LineItemEditor.h"
#include "MainScrn.h"
#include "UserInput.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include "Settings.h"

#include <QDir>
#include <functional>
#include <QGroupBox>
#include <QListWidget>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>

namespace {

class MainTreeTest : public LineItemJobTest {
protected:
  void SetUp() override {
    LineItemJobTest::SetUp();
    form_ = std::make_unique<TMainForm>(); // becomes MainForm until destroyed
    ed_ = form_->LineItemEditBox;
  }
  void TearDown() override {
    form_.reset();
    LineItemJobTest::TearDown();
  }

  void StandardJob() {
    AddPart({.Ref = "R1", .PartNum = "PN-1", .Desc = "RES 10K"});
    AddPart({.Ref = "R2", .PartNum = "PN-1", .Desc = "RES 10K"});
    AddPart({.Ref = "C1", .PartNum = "PN-2", .Value = "1U", .Desc = "CAP 1U"});
    form_->RefreshTree();
  }

  QTreeWidgetItem *Root() { return form_->MainTree->topLevelItem(0); }
  QTreeWidgetItem *Type(const QString &name) {
    for (int i = 0; i < Root()->childCount(); ++i)
      if (Root()->child(i)->text(0) == name)
        return Root()->child(i);
    return nullptr;
  }
  // The node the row of the designator points to.
  QTreeWidgetItem *NodeOf(const QString &ref) {
    if (!LocateRefStr(ref))
      return nullptr;
    return form_->NodeOfHandle(data_.BOMTable->FieldByName("NodePntr").AsInteger());
  }
  // A click on the node in the shown window, as the user makes it.
  void Click(QTreeWidgetItem *node) {
    if (!form_->isVisible())
      form_->show();
    UserInput::ClickNode(node);
  }
  // The Edit menu's item of that caption, picked by the user.
  void Menu(const char *caption) { ASSERT_TRUE(UserInput::Trigger(form_.get(), caption)) << caption; }
  QString Selected() {
    QTreeWidgetItem *node = form_->MainTree->currentItem();
    if (!node || !node->isSelected())
      return QString();
    return QString::number(TMainForm::NodeLevel(node)) + ":" + form_->NodeRefDes(node);
  }

  std::unique_ptr<TMainForm> form_;
  TLineItemEditor *ed_ = nullptr;
};

TEST_F(MainTreeTest, TreeHasLevelsNodeDataAndHandles) {
  form_->AttachedList << "\"spec.pdf\"  \"Board notes\"";
  AddPart({.Ref = "R3", .PartNum = "PN-1", .Package = "UNASSIGNED", .Desc = "RES 10K"}); // red
  StandardJob();

  QTreeWidget *tree = form_->MainTree;
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(Root()->text(0), "BOM Data");
  EXPECT_EQ(TMainTree::NodeData(Root()), -1);
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "spec.pdf  Board notes");
  EXPECT_EQ(TMainTree::NodeData(tree->topLevelItem(1)), 0);
  ASSERT_EQ(Root()->childCount(), 2);
  EXPECT_TRUE(Root()->isExpanded());

  QTreeWidgetItem *res = Type("RES");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->childCount(), 1);
  QTreeWidgetItem *item = res->child(0);
  EXPECT_TRUE(item->text(0).startsWith("(3)"));
  EXPECT_EQ(item->childCount(), 3);
  QTreeWidgetItem *cap = Type("CAP");
  EXPECT_EQ(cap->child(0)->childCount(), 0);
  EXPECT_TRUE(cap->child(0)->text(0).startsWith("C1 "));

  // Rows know their node and their BOMArray place.
  for (const char *ref : {"R1", "R2", "R3"}) {
    QTreeWidgetItem *node = NodeOf(ref);
    ASSERT_TRUE(node) << ref;
    EXPECT_EQ(TMainForm::NodeLevel(node), 3);
    const int32_t index = data_.BOMTable->FieldByName("BOMPntr").AsInteger();
    EXPECT_EQ(TMainTree::NodeData(node), index);
    EXPECT_EQ(BOMArray.at(size_t(index)).RefStr, ref);
  }
  EXPECT_EQ(NodeOf("C1"), cap->child(0));

  // Icons climb: the red part colours its line item, type and root.
  const auto status = [](QTreeWidgetItem *n) { return n->data(0, Qt::UserRole + 2).toInt(); };
  EXPECT_EQ(status(NodeOf("R3")), scl_Red);
  EXPECT_EQ(status(item), scl_Red);
  EXPECT_EQ(status(res), scl_Red);
  EXPECT_EQ(status(Root()), scl_Red);
  EXPECT_LT(status(cap), scl_Red);
}

TEST_F(MainTreeTest, SelectionSurvivesRebuild) {
  StandardJob();
  Click(NodeOf("R2"));
  form_->RefreshTree();
  EXPECT_EQ(Selected(), "3:R2");

  // A line item found again after it moved in the tree.
  Click(NodeOf("C1"));
  AddPart({.Ref = "C0", .PartNum = "PN-0", .Desc = "CAP"});
  form_->RefreshTree();
  EXPECT_EQ(Selected(), "2:C1");
  EXPECT_EQ(Type("CAP")->indexOfChild(form_->MainTree->currentItem()), 1);

  // The selected part is gone: nothing is selected.
  Click(NodeOf("R2"));
  ASSERT_TRUE(LocateRefStr("R2"));
  data_.BOMTable->Delete();
  form_->RefreshTree();
  EXPECT_EQ(Selected(), "");

  // Nothing selected stays so.
  form_->MainTree->setCurrentItem(nullptr);
  form_->RefreshTree();
  EXPECT_EQ(Selected(), "");
}

TEST_F(MainTreeTest, ClickLoadsEditorAndUpdateWritesLineItem) {
  AddPart({.Ref = "R4", .PartNum = "PN-1", .Side = "B", .Placed = "HT", .Desc = "RES 10K"});
  StandardJob();
  Click(NodeOf("R1")->parent());
  EXPECT_EQ(ed_->Memo1->toPlainText(), "R1 R2 R4");
  EXPECT_EQ(ed_->Kelt_PNum->text(), "PN-1");
  EXPECT_EQ(ed_->Package->text(), "R0603");
  EXPECT_TRUE(ed_->Stuffed->isChecked());
  EXPECT_TRUE(ed_->Toppart->isChecked());
  EXPECT_TRUE(ed_->MachPart->isChecked());
  EXPECT_FALSE(form_->SideChanged);
  EXPECT_EQ(SelectedRefDes, "R1");

  // A whole line item.
  ed_->BOMValue->setText("22K");
  ed_->UpDateButton->click();
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("|").toStdString();
  for (const char *ref : {"R1", "R2", "R4"})
    EXPECT_EQ(Field(ref, "BOM_Value"), "22K") << ref;
  EXPECT_EQ(Field("R4", "Side"), "B");
  EXPECT_EQ(Field("R4", "Placed"), "P"); // "Mach" checked: the hand mark goes, T became P
  EXPECT_EQ(Selected(), "2:R1");

  // One part: a new part number takes it out of the line item.
  Click(NodeOf("R2"));
  EXPECT_EQ(ed_->Memo1->toPlainText(), "R2");
  ed_->Kelt_PNum->setText("pn-9");
  ed_->UpDateButton->click();
  EXPECT_EQ(Field("R2", "PartNum"), "PN-9");
  EXPECT_EQ(Field("R1", "PartNum"), "PN-1");
  EXPECT_EQ(TMainForm::NodeLevel(NodeOf("R2")), 2);
  EXPECT_EQ(NodeOf("R1")->parent()->childCount(), 2);
}

TEST_F(MainTreeTest, AttachedFileNodeEditsItsDescription) {
  form_->AttachedList << "\"spec.pdf\"  \"Board notes\"";
  StandardJob();
  Click(form_->MainTree->topLevelItem(1));
  EXPECT_EQ(form_->SelectedAttachment, 0);
  EXPECT_EQ(ed_->Description->text(), "Board notes");
  ed_->Description->setText("Rev B notes");
  ed_->UpDateButton->click();
  EXPECT_EQ(form_->AttachedList.front(), "\"spec.pdf\"  \"Rev B notes\"");
  EXPECT_EQ(form_->MainTree->topLevelItem(1)->text(0), "spec.pdf  Rev B notes");
}

TEST_F(MainTreeTest, HotKeys) {
  bool zoomShown = false;
  MainTreeHooks.ShowAutoZoom = [&](bool on) { zoomShown = on; };
  StandardJob();
  Click(NodeOf("C1"));

  UserInput::KeyIn(form_->MainTree, Qt::Key_F5); // not stuffed
  EXPECT_EQ(Field("C1", "Stuffed"), "False");
  EXPECT_EQ(Field("C1", "PartType"), "_No Stuff");
  EXPECT_EQ(Selected(), "2:C1");

  UserInput::KeyIn(form_->MainTree, Qt::Key_F5); // stuffed again
  EXPECT_EQ(Field("C1", "PartType"), "CAP");
  Click(NodeOf("C1"));

  UserInput::KeyIn(form_->MainTree, Qt::Key_F8);
  EXPECT_EQ(Field("C1", "Placed"), "HU");
  EXPECT_EQ(Field("C1", "SMT_Part"), "False");
  UserInput::KeyIn(form_->MainTree, Qt::Key_F6);
  EXPECT_EQ(Field("C1", "Placed"), "U");
  EXPECT_EQ(Field("C1", "SMT_Part"), "True");
  QTest::keyClick(ed_->BOMValue, Qt::Key_F7); // from an editor control too
  EXPECT_EQ(Field("C1", "Placed"), "HU");
  EXPECT_EQ(Field("C1", "SMT_Part"), "True");

  // F12 rebuilds from the table.
  AddPart({.Ref = "L1", .PartNum = "PN-5"});
  UserInput::KeyIn(form_->MainTree, Qt::Key_F12);
  EXPECT_TRUE(NodeOf("L1"));

  AutoZoom = false;
  UserInput::KeyIn(form_->MainTree, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(AutoZoom);
  EXPECT_TRUE(zoomShown);
  UserInput::KeyIn(form_->MainTree, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(AutoZoom);

  Click(NodeOf("C1"));
  UserInput::KeyIn(form_->MainTree, Qt::Key_Escape);
  EXPECT_EQ(ed_->Memo1->toPlainText(), "");
  EXPECT_EQ(ed_->Kelt_PNum->text(), "");
  EXPECT_FALSE(ed_->Stuffed->isChecked());
  EXPECT_FALSE(ed_->HandPart->isChecked());
  EXPECT_TRUE(ed_->Toppart->isChecked());
  EXPECT_FALSE(ed_->SMTPart->isEnabled());

  // Memo1 takes capitals as typed.
  QTest::keyClicks(ed_->Memo1, "r5");
  EXPECT_EQ(ed_->Memo1->toPlainText(), "R5");
}

TEST_F(MainTreeTest, DropMovesLineItemToAnotherPartType) {
  StandardJob();
  QTreeWidgetItem *resItem = NodeOf("R1")->parent();
  Click(resItem);

  // Refusals.
  form_->MainTreeDragDrop(nullptr);
  form_->MainTreeDragDrop(resItem); // a line item is no branch
  Click(NodeOf("R1"));
  form_->MainTreeDragDrop(Type("CAP"));
  EXPECT_EQ(messages_.Texts(),
            (QStringList{"Can not Drop on Null Item.", "Must Drop Item on Part Type Branch.",
                         "Drag and Drop of Complete Line Items Only"}));
  EXPECT_FALSE(JobModified);

  Click(NodeOf("R1")->parent());
  form_->MainTreeDragDrop(Type("CAP"));
  EXPECT_TRUE(JobModified);
  EXPECT_EQ(Field("R1", "PartType"), "CAP");
  EXPECT_EQ(Field("R2", "Desc"), "CAP 10K");
  EXPECT_EQ(Type("RES"), nullptr);
  EXPECT_EQ(Type("CAP")->childCount(), 2);
}

TEST_F(MainTreeTest, DeletePartSelectsItsNeighbour) {
  StandardJob();
  Click(NodeOf("R1"));
  messages_.QueueAnswer(mrYes);
  Menu("Delete Part");
  EXPECT_EQ(messages_.Texts(), QStringList{"Are you sure you want to delete:\r\nR1"});
  EXPECT_FALSE(LocateRefStr("R1"));
  EXPECT_TRUE(JobModified);
  // R2 is now a line item of one part.
  EXPECT_EQ(Selected(), "2:R2");

  messages_.Clear();
  messages_.QueueAnswer(mrNo);
  Menu("Delete Part");
  EXPECT_TRUE(LocateRefStr("R2"));
}

TEST_F(MainTreeTest, ErrorsWindowFollowsTheCheck) {
  AddPart({.Ref = "R1", .PartNum = "PN-1", .Value = "10K"});
  AddPart({.Ref = "R2", .PartNum = "PN-1", .Value = "22K"});
  form_->RefreshTree();
  EXPECT_EQ(messages_.Texts(), QStringList{"Total of 1 Line Item Errors Detected."});
  ASSERT_TRUE(LIErrorsForm);
  EXPECT_TRUE(LIErrorsForm->isVisible());
  EXPECT_EQ(LIErrorsForm->windowTitle(), "Line Item Errors");
  EXPECT_EQ(LIErrorsForm->Lines().size(), 3);

  // Still open, or closed by the user with the same errors: rebuilds of
  // the tree say nothing.
  messages_.Clear();
  form_->RefreshTree();
  EXPECT_TRUE(messages_.Texts().isEmpty());
  LIErrorsForm->close();
  for (int rebuild = 0; rebuild < 2; ++rebuild)
    form_->RefreshTree();
  EXPECT_TRUE(messages_.Texts().isEmpty());
  EXPECT_FALSE(LIErrorsForm->isVisible());
  // Another error: the count changed, it is told.
  AddPart({.Ref = "R3", .PartNum = "PN-9", .Value = "1K"});
  AddPart({.Ref = "R4", .PartNum = "PN-9", .Value = "2K"});
  form_->RefreshTree();
  EXPECT_EQ(messages_.Texts(), QStringList{"Total of 2 Line Item Errors Detected."});
  EXPECT_TRUE(LIErrorsForm->isVisible());
  for (const char *ref : {"R3", "R4"}) {
    ASSERT_TRUE(LocateRefStr(ref));
    data_.BOMTable->Delete();
  }
  LIErrorsForm->close();
  messages_.Clear();
  form_->RefreshTree();
  EXPECT_EQ(messages_.Texts(), QStringList{"Total of 1 Line Item Errors Detected."});
  messages_.Clear();

  // A line leads to its part.
  UserInput::ClickRow(LIErrorsForm->LIErrorsList, 1);
  EXPECT_EQ(Selected(), "3:R2");

  // "Edit" writes the list beside the job, else into the base folder, and opens it.
  QStringList opened;
  const TShellOpenHook previous =
      SetShellOpenHook([&opened](const QString &, const QString &document) { opened << document; });
  LIErrorsForm->EditBtn->click();
  SetShellOpenHook(previous);
  const QString written = QDir(BaseFolder()).filePath("LineItem_Errors.txt");
  EXPECT_EQ(opened, QStringList{written});
  EXPECT_EQ(ReadTextLines(written), LIErrorsForm->Lines());

  LIErrorsForm->IgnorBtn->click();
  EXPECT_FALSE(LIErrorsForm->isVisible());
  EXPECT_TRUE(LIErrorsIgnored);
  form_->RefreshTree();
  EXPECT_TRUE(messages_.Texts().isEmpty());
  EXPECT_FALSE(LIErrorsForm->isVisible());

  // Without errors the check says so.
  LocateRefStr("R2");
  data_.BOMTable->Edit();
  data_.BOMTable->FieldByName("BOM_Value").SetAsString("10K");
  data_.BOMTable->Post();
  Menu("Check Line Items");
  EXPECT_EQ(messages_.Texts(), QStringList{"No Errors Detected"});
}

// Edit > Check Line Items always answers with the window restored and its
// list, whatever became of the window: closed, minimised, left open behind
// another, or after Ignore All.
TEST_F(MainTreeTest, CheckLineItemsAlwaysAnswersWithTheWindow) {
  AddPart({.Ref = "R1", .PartNum = "PN-1", .Value = "10K"});
  AddPart({.Ref = "R2", .PartNum = "PN-1", .Value = "22K"});
  form_->show();
  form_->RefreshTree();
  ASSERT_TRUE(LIErrorsForm && LIErrorsForm->isVisible());
  const QStringList lines = LIErrorsForm->Lines();
  ASSERT_EQ(lines.size(), 3);
  const QString told = QStringLiteral("Total of 1 Line Item Errors Detected.");
  struct {
    const char *state;
    std::function<void()> leave;
    QStringList messages;
  } const cases[]{
      {"closed", [] { UserInput::Click(LIErrorsForm->CloseBtn); }, {told}},
      {"minimised",
       [] { LIErrorsForm->setWindowState(LIErrorsForm->windowState() | Qt::WindowMinimized); },
       {told}},
      {"left open", [] {}, {}},
      {"list cleared", [] { UserInput::Click(LIErrorsForm->ClearBtn); }, {}},
      {"Ignore All", [] { UserInput::Click(LIErrorsForm->IgnorBtn); }, {told}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.state);
    LIErrorsForm->show();
    c.leave();
    messages_.Clear();
    Menu("Check Line Items");
    EXPECT_EQ(messages_.Texts(), c.messages);
    EXPECT_TRUE(LIErrorsForm->isVisible());
    EXPECT_FALSE(LIErrorsForm->isMinimized());
    EXPECT_EQ(LIErrorsForm->Lines(), lines);
  }
  // Ignore All still silences the rebuilds of the tree.
  UserInput::Click(LIErrorsForm->IgnorBtn);
  messages_.Clear();
  form_->RefreshTree();
  EXPECT_TRUE(messages_.Texts().isEmpty());
  EXPECT_FALSE(LIErrorsForm->isVisible());
  LIErrorsForm->hide();
}

TEST_F(MainTreeTest, CountersFollowTheBuildAndTheClearedJob) {
  AddPart({.Ref = "R1", .PartNum = "UNASSIGNED"});           // red
  AddPart({.Ref = "R2", .PartNum = "PN-1", .Placed = "HU"}); // grey
  form_->RefreshTree();
  EXPECT_EQ(ed_->GreenCnt->text(), "1");
  EXPECT_EQ(ed_->RedCnt->text(), "1");
  EXPECT_EQ(ed_->CompleteBar->value(), 50);
  EXPECT_EQ(ed_->TotalCnt->text(), "Part Cnt = 2");
  ClearJob();
  EXPECT_EQ(ed_->GreenCnt->text(), "0");
  EXPECT_EQ(ed_->CompleteBar->value(), 0);
  EXPECT_EQ(ed_->TotalCnt->text(), "Part Cnt = 0");
}

TEST_F(MainTreeTest, EditMenuCommands) {
  StandardJob();
  OriMarks.push_back({});
  TopMaskHoles.push_back({});
  messages_.QueueAnswer(mrNo);
  Menu("Delete ALL Parts");
  EXPECT_EQ(data_.BOMTable->RecordCount(), 3);
  messages_.QueueAnswer(mrYes);
  Menu("Delete Orientation Marks");
  EXPECT_TRUE(OriMarks.empty());
  Menu("Delete All Holes");
  EXPECT_TRUE(TopMaskHoles.empty());
  messages_.QueueAnswer(mrYes);
  Menu("Delete ALL Parts");
  EXPECT_EQ(data_.BOMTable->RecordCount(), 0);
  EXPECT_EQ(Root()->childCount(), 0);
}

// ---- Faults of the window itself -------------------------------------------

TEST_F(MainTreeTest, DestructiveQuestionsDefaultToNo) {
  StandardJob();
  OriMarks.push_back({});
  // Nobody answers: the default button (Enter) answers each question.
  Click(NodeOf("R1"));
  Menu("Delete Part");
  Menu("Delete ALL Parts");
  Menu("Delete Orientation Marks");
  Menu("Delete ALL Gerbers");
  ASSERT_EQ(messages_.Messages().size(), 4u);
  for (const TRecordedMessage &m : messages_.Messages())
    EXPECT_EQ(m.Answer, mrNo) << m.Text.toStdString();
  EXPECT_EQ(data_.BOMTable->RecordCount(), 3);
  EXPECT_EQ(OriMarks.size(), 1u);
  EXPECT_FALSE(JobModified);
  OriMarks.clear();
}

TEST_F(MainTreeTest, NewPartNumberAndHandInOneUpdateKeepBoth) {
  StandardJob();
  Click(NodeOf("C1"));
  EXPECT_TRUE(ed_->MachPart->isChecked());
  ed_->Kelt_PNum->setText("PN-7");
  ed_->HandPart->click();
  ed_->UpDateButton->click();
  EXPECT_EQ(Field("C1", "PartNum"), "PN-7");
  EXPECT_EQ(Field("C1", "Placed"), "HU");
  EXPECT_TRUE(ed_->HandPart->isChecked()); // reloaded from the row

  // An untouched placement moves with the part as it is.
  ed_->Kelt_PNum->setText("PN-8");
  ed_->UpDateButton->click();
  EXPECT_EQ(Field("C1", "Placed"), "HU");
  ed_->Kelt_PNum->setText("PN-9");
  ed_->MachPart->click();
  ed_->UpDateButton->click();
  EXPECT_EQ(Field("C1", "PartNum"), "PN-9");
  EXPECT_EQ(Field("C1", "Placed"), "U");
}

TEST_F(MainTreeTest, AttachmentLeavesOnlyItsDescriptionEditable) {
  form_->AttachedList << "\"spec.pdf\"  \"Board notes\"";
  StandardJob();
  const QList<QWidget *> partFields{ed_->Memo1,     ed_->Kelt_PNum,      ed_->BOMValue,
                                    ed_->PCBDecal,  ed_->Package,        ed_->Stuffed,
                                    ed_->Toppart,   ed_->HandPart,       ed_->SMTPart,
                                    ed_->SideGroup, ed_->PlacementGroup, ed_->PartTypeGroup};
  Click(form_->MainTree->topLevelItem(1));
  for (QWidget *w : partFields)
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_TRUE(ed_->Description->isEnabled());
  EXPECT_TRUE(ed_->UpDateButton->isEnabled());

  Click(NodeOf("C1"));
  for (QWidget *w : partFields)
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
}

TEST_F(MainTreeTest, TabInTheDesignatorBoxMovesOn) {
  StandardJob();
  form_->show();
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  Click(NodeOf("C1"));
  ed_->Memo1->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), ed_->Memo1);
  // As the keyboard sends it: through the window to the focused control.
  QTest::keyClick(form_->windowHandle(), Qt::Key_Tab);
  EXPECT_EQ(ed_->Memo1->toPlainText(), "C1");
  EXPECT_NE(QApplication::focusWidget(), ed_->Memo1);
}

TEST_F(MainTreeTest, DropLeavesTheMovedLineItemSelectedAndLoaded) {
  form_->AttachedList << "\"spec.pdf\"  \"Board notes\"";
  AddPart({.Ref = "C2", .PartNum = "PN-3", .Value = "2U", .Desc = "CAP 2U"});
  StandardJob();
  // The attachment first, then the line item to drag: nothing of the
  // attachment may linger in the editor after the drop, nor the neighbour
  // be taken for the moved line item.
  Click(form_->MainTree->topLevelItem(1));
  Click(NodeOf("C1"));
  form_->MainTreeDragDrop(Type("RES"));
  EXPECT_EQ(Field("C1", "PartType"), "RES");
  EXPECT_EQ(Selected(), "2:C1");
  EXPECT_EQ(form_->MainTree->currentItem()->parent(), Type("RES"));
  EXPECT_EQ(ed_->Memo1->toPlainText(), "C1");
  ASSERT_TRUE(LocateRefStr("C1"));
  EXPECT_EQ(ed_->Description->text(), data_.BOMTable->FieldByName("Desc").AsString());
  EXPECT_EQ(form_->SelectedAttachment, -1);
  EXPECT_FALSE(form_->SkipNextTreeClick);

  // A line item alone in its branch: its branch goes, the line item stays
  // selected under the new one.
  Click(NodeOf("C2"));
  form_->MainTreeDragDrop(Type("RES"));
  EXPECT_EQ(Type("CAP"), nullptr);
  EXPECT_EQ(Selected(), "2:C2");
  EXPECT_EQ(ed_->Memo1->toPlainText(), "C2");
}

// A bill or an export builds its own line items while the tree stands; the
// tree's rebuild afterwards selects what was selected and shown, whatever
// the bill's line items are.
TEST_F(MainTreeTest, TheSelectionSurvivesTheLineItemsOfABill) {
  AddPart({.Ref = "A1", .PartNum = "PN-0", .Desc = "ZZZ PART"});
  StandardJob();
  for (const char *ref : {"R2", "C1", "A1"}) {
    SCOPED_TRACE(ref);
    Click(NodeOf(ref));
    const QString before = Selected();
    ASSERT_FALSE(before.isEmpty());
    const QString shown = ed_->Memo1->toPlainText();
    // An export: the model replaced under the tree, the tree rebuilt at the end.
    BuildLineItemModel(1);
    form_->RefreshTree();
    EXPECT_EQ(Selected(), before);
    EXPECT_EQ(ed_->Memo1->toPlainText(), shown);
    // A bill: the tree's selection put aside while it runs.
    form_->BuildLineItems(2);
    form_->RefreshTree();
    EXPECT_EQ(Selected(), before);
    EXPECT_EQ(ed_->Memo1->toPlainText(), shown);
  }
}

TEST_F(MainTreeTest, ResetPartTypeListMarksTheJobChanged) {
  StandardJob();
  JobModified = false;
  Menu("Reset Part Type List");
  EXPECT_TRUE(JobModified);
}

TEST_F(MainTreeTest, SplitterBetweenTreeAndEditorKeepsItsPlace) {
  StandardJob();
  ASSERT_TRUE(form_->MainSplitter);
  EXPECT_EQ(form_->centralWidget(), form_->MainSplitter);
  EXPECT_EQ(form_->MainSplitter->widget(0), form_->MainTree);
  EXPECT_EQ(form_->MainSplitter->widget(1), form_->LineItemEditBox);
  EXPECT_EQ(ed_->GreenCntLabel->text(), "Good:");
  EXPECT_EQ(ed_->RedCntLabel->text(), "Red:");

  SetSettingValue(SettingTargets::MainSplit, 240);
  form_->resize(900, 900);
  form_->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(form_->MainSplitter->sizes().value(0), 240);
  // The user moves it; the settings take the new place.
  const int total = form_->MainSplitter->sizes().value(0) + form_->MainSplitter->sizes().value(1);
  form_->MainSplitter->setSizes({230, total - 230});
  EXPECT_EQ(SettingValue(SettingTargets::MainSplit).toInt(), 230);
  // Extra height goes to the tree; the editor keeps what it has.
  const int editor = ed_->height();
  const int tree = form_->MainTree->height();
  form_->resize(form_->width(), form_->height() + 300);
  QCoreApplication::processEvents();
  EXPECT_GE(form_->MainTree->height() - tree, 250);
  EXPECT_LE(ed_->height() - editor, 50);
}

TEST_F(MainTreeTest, FirstStartSizeKeepsEveryGroupReadable) {
  // The settings of a first start hold no size (0 by 0).
  SetSettingValue("Forms.Main_Width", 0);
  SetSettingValue("Forms.Main_Height", 0);
  StandardJob();
  form_->show();
  QCoreApplication::processEvents();
  for (QGroupBox *group :
       {ed_->SideGroup, ed_->PlacementGroup, ed_->PartTypeGroup, ed_->DesignModeGroup}) {
    SCOPED_TRACE(group->objectName().toStdString());
    EXPECT_GE(group->height(), group->minimumSizeHint().height());
    for (QRadioButton *b : group->findChildren<QRadioButton *>()) {
      EXPECT_GE(b->height(), b->sizeHint().height());
      EXPECT_TRUE(group->rect().contains(b->geometry()));
    }
  }
  EXPECT_GE(form_->MainTree->height(), 200);
  for (QWidget *field : std::initializer_list<QWidget *>{ed_->Kelt_PNum, ed_->Description,
                                                         ed_->UpDateButton, ed_->CompleteBar})
    EXPECT_GE(field->height(), field->minimumSizeHint().height())
        << field->objectName().toStdString();
}

TEST_F(MainTreeTest, ErrorsWindowOpensOnScreenAndClosesWithEsc) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // A place saved on a larger screen.
  SetSettingValue("Forms.LIErrors_Left", area.right() - 40);
  SetSettingValue("Forms.LIErrors_Top", area.bottom() - 40);
  form_->show();
  AddPart({.Ref = "R1", .PartNum = "PN-1", .Value = "10K"});
  AddPart({.Ref = "R2", .PartNum = "PN-1", .Value = "22K"});
  form_->RefreshTree();
  ASSERT_TRUE(LIErrorsForm && LIErrorsForm->isVisible());
  EXPECT_TRUE(area.contains(QRect(LIErrorsForm->pos(), LIErrorsForm->size())))
      << LIErrorsForm->x() << "," << LIErrorsForm->y();
  QTest::keyClick(LIErrorsForm->LIErrorsList, Qt::Key_Escape);
  EXPECT_FALSE(LIErrorsForm->isVisible());

  // A place that fits is kept.
  LIErrorsForm->move(area.left() + 30, area.top() + 20);
  LIErrorsForm->show();
  EXPECT_EQ(LIErrorsForm->pos(), QPoint(area.left() + 30, area.top() + 20));
  EXPECT_EQ(SettingValue("Forms.LIErrors_Left").toInt(), area.left() + 30);
  LIErrorsForm->hide();
}

TEST_F(MainTreeTest, FailedHandOverToTheDesktopIsReported) {
  AddPart({.Ref = "R1", .PartNum = "PN-1", .Value = "10K"});
  AddPart({.Ref = "R2", .PartNum = "PN-1", .Value = "22K"});
  form_->RefreshTree();
  ASSERT_TRUE(LIErrorsForm);
  messages_.Clear();
  const TShellLaunchHook previous =
      SetShellLaunchHook([](const QString &, const QString &) { return false; });
  LIErrorsForm->EditBtn->click();
  SetShellLaunchHook(previous);
  const QString written = QDir(BaseFolder()).filePath("LineItem_Errors.txt");
  ASSERT_EQ(messages_.Texts().size(), 1);
  EXPECT_TRUE(messages_.Texts().front().contains(QDir::toNativeSeparators(written)))
      << messages_.Texts().front().toStdString();
  EXPECT_EQ(messages_.Messages().front().Type, TMsgDlgType::mtError);
  LIErrorsForm->hide();
}

TEST_F(MainTreeTest, EditMenuShowsTheSearchHotKey) {
  bool shown = false;
  MainTreeHooks.ShowPartSearch = [&shown] { shown = true; };
  ASSERT_TRUE(form_->Search1);
  EXPECT_EQ(form_->Search1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
  bool inEditMenu = false;
  for (QAction *menu : form_->menuBar()->actions())
    if (menu->menu() && menu->text().remove('&') == "Edit")
      inEditMenu = menu->menu()->actions().contains(form_->Search1);
  EXPECT_TRUE(inEditMenu);
  form_->Search1->trigger();
  EXPECT_TRUE(shown);
}

} // namespace

namespace {

class MainTreeInputTest : public MainTreeTest {
protected:
  void ShowJob() {
    StandardJob();
    form_->show();
    form_->MainTree->expandAll();
    QCoreApplication::processEvents();
  }
  QPoint At(QTreeWidgetItem *node) {
    form_->MainTree->scrollToItem(node);
    return form_->MainTree->visualItemRect(node).center();
  }
  QWidget *Viewport() { return form_->MainTree->viewport(); }
  void ClickAt(QTreeWidgetItem *node, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(Viewport(), button, Qt::NoModifier, At(node));
  }
  // The part shown in the editor is the one highlighted.
  void ExpectEditorShowsCurrent(const char *when) {
    SCOPED_TRACE(when);
    QTreeWidgetItem *node = form_->MainTree->currentItem();
    ASSERT_TRUE(node);
    const QString ref = TMainForm::NodeLevel(node) >= 2 ? form_->NodeRefDes(node) : QString();
    EXPECT_EQ(FirstRefDes(ed_->Memo1->toPlainText()), ref);
  }
};

// A press let go elsewhere (a drag out of the tree), a refused drop, a
// right-click and keys other than the arrows all move the highlight: the
// editor follows, so F5 and Delete act on the highlighted part.
TEST_F(MainTreeInputTest, WhateverMovesTheHighlightLoadsTheEditor) {
  ShowJob();
  // R1 pressed and dropped on a branch that refuses it: the highlight and
  // the editor are on R1.
  ClickAt(NodeOf("C1"));
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, At(NodeOf("R1")));
  form_->MainTree->OnDrop(Type("CAP"));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
  EXPECT_EQ(messages_.Texts(), QStringList{"Drag and Drop of Complete Line Items Only"});
  EXPECT_EQ(Selected(), "3:R1");
  ExpectEditorShowsCurrent("refused drop");

  // Pressed on R1, let go outside the tree.
  ClickAt(NodeOf("R2"));
  EXPECT_EQ(ed_->Memo1->toPlainText(), "R2");
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, At(NodeOf("R1")));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
  EXPECT_EQ(Selected(), "3:R1");
  ExpectEditorShowsCurrent("press let go outside");
  UserInput::KeyIn(form_->MainTree, Qt::Key_F5);
  EXPECT_EQ(Field("R1", "Stuffed"), "False");
  EXPECT_EQ(Field("R2", "Stuffed"), "True");

  // A right-click, then Delete.
  ClickAt(NodeOf("R2"));
  ClickAt(NodeOf("C1"), Qt::RightButton);
  ExpectEditorShowsCurrent("right-click");
  messages_.Clear();
  messages_.QueueAnswer(mrNo);
  UserInput::KeyIn(form_->MainTree, Qt::Key_Delete);
  EXPECT_EQ(messages_.Texts(), QStringList{"Are you sure you want to delete:\r\nC1"});

  // End, Home and a typed letter.
  ClickAt(NodeOf("R2"));
  for (const auto &[key, when] : {std::pair{Qt::Key_End, "End"}, std::pair{Qt::Key_Home, "Home"},
                                  std::pair{Qt::Key_End, "End again"}}) {
    UserInput::KeyIn(form_->MainTree, key);
    ExpectEditorShowsCurrent(when);
  }
  QTest::keyClicks(form_->MainTree, "R");
  EXPECT_NE(form_->MainTree->currentItem(), NodeOf("C1"));
  ExpectEditorShowsCurrent("typed letter");
}

// A line item dragged onto another part type with the mouse, then Delete:
// the moved line item stays highlighted and loaded, and Delete asks about it,
// not about the neighbour left behind.
TEST_F(MainTreeInputTest, ADraggedLineItemStaysPickedForDelete) {
  AddPart({.Ref = "C2", .PartNum = "PN-3", .Value = "2U", .Desc = "CAP 2U"});
  ShowJob();
  for (const char *ref : {"C1", "C2"}) {
    SCOPED_TRACE(ref);
    QTreeWidgetItem *dragged = NodeOf(ref);
    ASSERT_TRUE(dragged);
    // Pressed and dragged away (the drag takes the release), dropped on
    // the branch.
    const QPoint from = At(dragged);
    QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(Viewport(), from + QPoint(0, 4));
    form_->MainTree->OnDrop(Type("RES"));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    QCoreApplication::processEvents();
    EXPECT_EQ(Field(ref, "PartType"), "RES");
    EXPECT_EQ(Selected(), QStringLiteral("2:") + ref);
    ExpectEditorShowsCurrent("after the drop");
    messages_.Clear();
    messages_.QueueAnswer(mrNo);
    UserInput::KeyIn(form_->MainTree, Qt::Key_Delete);
    EXPECT_EQ(messages_.Texts(),
              QStringList{QStringLiteral("Are you sure you want to delete:\r\n") + ref});
  }
}

// The arrow keys move through the error lines as clicks do: the tree and
// the editor follow each line that names a part.
TEST_F(MainTreeInputTest, ArrowKeysThroughTheErrorLinesLoadEachPart) {
  AddPart({.Ref = "R1", .PartNum = "PN-1", .Value = "10K"});
  AddPart({.Ref = "R2", .PartNum = "PN-1", .Value = "22K"});
  AddPart({.Ref = "R3", .PartNum = "PN-1", .Value = "33K"});
  form_->show();
  form_->RefreshTree();
  ASSERT_TRUE(LIErrorsForm && LIErrorsForm->isVisible());
  QListWidget *list = LIErrorsForm->LIErrorsList;
  QStringList named; // the lines that name a part, in order
  for (int row = 0; row < list->count(); ++row) {
    QString line = list->item(row)->text();
    const QString ref = NextField(line);
    if (LocateRefStr(ref))
      named << QString::number(row) + u' ' + ref;
  }
  ASSERT_GE(named.size(), 2) << LIErrorsForm->Lines().join(u'|').toStdString();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                    list->visualItemRect(list->item(0)).center());
  int moves = 0;
  for (int row = 0; row < list->count(); ++row) {
    if (row > 0) {
      QTest::keyClick(list, Qt::Key_Down);
      ++moves;
    }
    ASSERT_EQ(list->currentRow(), row);
    QString line = list->item(row)->text();
    const QString ref = NextField(line);
    if (!named.contains(QString::number(row) + u' ' + ref))
      continue;
    SCOPED_TRACE(line.toStdString());
    EXPECT_EQ(Selected(), "3:" + ref);
    EXPECT_EQ(ed_->Memo1->toPlainText(), ref);
  }
  EXPECT_GT(moves, 0);
  LIErrorsForm->hide();
}

// The tree taking the keyboard focus picks nothing: Tab into a tree with no
// current node, or a click elsewhere and back, leaves the editor as it was;
// the next key the user presses in the tree loads what it moves to.
// A value of 100 characters typed into the editor and UpDate clicked: it is
// refused naming the limit, and the part keeps its value, not a cut one.
TEST_F(MainTreeInputTest, ATypedValueLongerThanItsFieldIsRefusedNamingTheLimit) {
  ShowJob();
  ClickAt(NodeOf("C1"));
  ASSERT_EQ(ed_->Memo1->toPlainText(), "C1");
  const QString typed(100, u'v');
  QTest::mouseClick(ed_->BOMValue, Qt::LeftButton);
  QTest::keyClick(ed_->BOMValue, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(ed_->BOMValue, typed);
  ASSERT_EQ(ed_->BOMValue->text(), typed);
  messages_.Clear();
  QTest::mouseClick(ed_->UpDateButton, Qt::LeftButton);
  EXPECT_EQ(messages_.Texts(), QStringList{"Value Longer than 80 Characters: " + typed});
  EXPECT_EQ(Field("C1", "BOM_Value"), "1U");
  EXPECT_EQ(ed_->BOMValue->text(), typed); // still there to be shortened
}

TEST_F(MainTreeInputTest, TheFocusAloneLeavesTheEditorAlone) {
  ShowJob();
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  const auto editor = [this] {
    return QStringList{ed_->Memo1->toPlainText(), ed_->SCHValue->text(), ed_->Kelt_PNum->text()};
  };
  const auto tabIntoTree = [this] {
    for (int i = 0; i < 40 && QApplication::focusWidget() != form_->MainTree; ++i)
      QTest::keyClick(form_->windowHandle(), Qt::Key_Tab);
    return QApplication::focusWidget() == form_->MainTree;
  };

  // The tree built anew leaves no node current; typed into the editor with
  // nothing picked, then Tab on into the tree.
  QTest::mouseClick(ed_->RefreshBtn, Qt::LeftButton);
  ASSERT_FALSE(form_->MainTree->currentItem());
  QTest::mouseClick(ed_->Kelt_PNum, Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), ed_->Kelt_PNum);
  QTest::keyClicks(ed_->Kelt_PNum, "PN-7");
  const QStringList typed = editor();
  ASSERT_TRUE(tabIntoTree());
  EXPECT_EQ(editor(), typed);
  EXPECT_EQ(Selected(), QString());
  UserInput::KeyIn(form_->MainTree, Qt::Key_Down);
  ExpectEditorShowsCurrent("down after the focus came");

  // A part picked, a click elsewhere, then below the last node: the click
  // takes the highlight away, and the editor shows nothing with it.
  ClickAt(NodeOf("R2"));
  ASSERT_EQ(ed_->Memo1->toPlainText(), "R2");
  const QStringList picked = editor();
  for (int round = 0; round < 2; ++round) {
    QTest::mouseClick(ed_->Kelt_PNum, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), ed_->Kelt_PNum);
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(5, Viewport()->height() - 3)); // below the last node
    EXPECT_EQ(QApplication::focusWidget(), form_->MainTree);
    EXPECT_EQ(Selected(), QString());
    EXPECT_EQ(editor(), QStringList({"", "", ""}));
  }
  // Picked again, then Tab away and back.
  ClickAt(NodeOf("R2"));
  ASSERT_EQ(editor(), picked);
  QTest::mouseClick(ed_->Kelt_PNum, Qt::LeftButton);
  ASSERT_TRUE(tabIntoTree());
  EXPECT_EQ(editor(), picked);
  EXPECT_EQ(form_->MainTree->currentItem(), NodeOf("R2"));
}

} // namespace

namespace {

// Stepping with the arrow keys while the assembly view is shown: the line
// item "(6)" opened, "(4)" below it clicked, then Up. The step moves from
// the last part of "(6)" on to the line item itself; the highlight, the
// current row and the editor all end on it, and F5 and Delete act on it.
class MainTreeStepTest : public MainTreeInputTest {
protected:
  void SixAndFourJob() {
    for (int i = 1; i <= 6; ++i)
      AddPart({.Ref = QStringLiteral("C%1").arg(i), .PartNum = "PN-1", .Desc = "CAP 0.1U"});
    for (int i = 7; i <= 10; ++i)
      AddPart({.Ref = QStringLiteral("C%1").arg(i), .PartNum = "PN-2", .Desc = "CAP 1U"});
    MainTreeHooks.BoardViewVisible = [] { return true; };
    form_->RefreshTree();
    form_->show();
    QCoreApplication::processEvents();
  }
  // The one highlighted row, "" when none, "?" when more than one.
  QString Highlighted() {
    const QList<QTreeWidgetItem *> rows = form_->MainTree->selectedItems();
    if (rows.size() > 1)
      return QStringLiteral("?");
    return rows.isEmpty() ? QString()
                          : QString::number(TMainForm::NodeLevel(rows[0])) + ":" +
                                form_->NodeRefDes(rows[0]);
  }
};

TEST_F(MainTreeStepTest, UpFromALineItemEndsOnTheLineItemAbove) {
  SixAndFourJob();
  QTreeWidgetItem *six = NodeOf("C1")->parent();
  QTreeWidgetItem *four = NodeOf("C7")->parent();
  ASSERT_EQ(TMainForm::NodeLevel(six), 2);
  six->setExpanded(true);
  four->setExpanded(false);
  QCoreApplication::processEvents();
  ClickAt(four);
  ASSERT_EQ(Selected(), "2:C7");
  form_->MainTree->setFocus();
  UserInput::KeyIn(form_->MainTree, Qt::Key_Up);
  QCoreApplication::processEvents();

  EXPECT_EQ(Highlighted(), "2:C1");
  EXPECT_EQ(Selected(), "2:C1");
  EXPECT_EQ(ed_->Memo1->toPlainText(), "C1 C2 C3 C4 C5 C6");

  // Delete asks about what is highlighted.
  messages_.QueueAnswer(mrNo);
  UserInput::KeyIn(form_->MainTree, Qt::Key_Delete);
  EXPECT_EQ(messages_.Texts(),
            QStringList{"Are you sure you want to delete:\r\nC1 C2 C3 C4 C5 C6"});

  // F5 moves the highlighted line item, and only it.
  UserInput::KeyIn(form_->MainTree, Qt::Key_F5);
  EXPECT_EQ(Field("C6", "PartType"), "_No Stuff");
  EXPECT_EQ(Field("C7", "PartType"), "CAP");
  EXPECT_EQ(Highlighted(), Selected());
}

// Every arrow key from every row leaves one row highlighted, current and
// loaded.
TEST_F(MainTreeStepTest, EveryStepLeavesOneRowHighlightedCurrentAndLoaded) {
  SixAndFourJob();
  AddPart({.Ref = "R1", .PartNum = "PN-9"});
  AddPart({.Ref = "R2", .PartNum = "PN-9"});
  form_->RefreshTree();
  QTreeWidget *tree = form_->MainTree;
  for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right}) {
    QList<QTreeWidgetItem *> rows;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      rows << *it;
    for (QTreeWidgetItem *from : rows) {
      tree->collapseAll();
      for (QTreeWidgetItem *up = from->parent(); up; up = up->parent())
        up->setExpanded(true);
      QCoreApplication::processEvents();
      ClickAt(from);
      UserInput::KeyIn(tree, key);
      QCoreApplication::processEvents();
      SCOPED_TRACE(QStringLiteral("%1 from %2").arg(key).arg(from->text(0)).toStdString());
      ASSERT_TRUE(tree->currentItem());
      EXPECT_TRUE(tree->currentItem()->isSelected());
      EXPECT_EQ(tree->selectedItems().size(), 1);
      ExpectEditorShowsCurrent("after the key");
    }
  }
}

// Delete with nothing it can delete says why.
TEST_F(MainTreeStepTest, DeleteWithNoPartPickedSaysWhy) {
  SixAndFourJob();
  ClickAt(Type("CAP"));
  UserInput::KeyIn(form_->MainTree, Qt::Key_Delete);
  ASSERT_EQ(messages_.Texts().size(), 1);
  EXPECT_EQ(messages_.Texts()[0], "Pick a line item or a part to delete.");
  EXPECT_TRUE(LocateRefStr("C1"));
}

} // namespace

namespace {

// A compare that merges a new description into the highlighted part: the
// editor and the assembly view show the part as it now is.
TEST_F(MainTreeInputTest, AMergeShowsTheHighlightedPartAsItNowIs) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  CreateBOMTable(*data_.TempTable);
  StandardJob();
  // The input: the same job with C1 described anew.
  TDataTable &bom = *data_.BOMTable;
  const auto describe = [&bom](const char *desc) {
    ASSERT_TRUE(LocateRefStr("C1"));
    bom.Edit();
    bom.FieldByName("Desc").SetValue(QString::fromLatin1(desc));
    bom.Post();
  };
  describe("CAP 2U");
  const QString input = folder.filePath("other.qzv");
  WriteJobFile(input, bom, {});
  describe("CAP 1U");
  form_->RefreshTree();
  form_->show();
  form_->MainTree->expandAll();
  QTreeWidgetItem *shown = nullptr;
  MainTreeHooks.ShowTreeNodeInView = [&shown](QTreeWidgetItem *node) { shown = node; };
  ClickAt(NodeOf("C1"));
  ASSERT_EQ(ed_->Description->text(), "CAP 1U");

  TCompareForm compare;
  compare.show();
  compare.CompareNowFile->setText(input);
  compare.PrepareCompare();
  compare.Merge->setChecked(true);
  UserInput::Click(compare.CompareButton);
  ASSERT_EQ(Field("C1", "Desc"), "CAP 2U");
  EXPECT_EQ(Selected(), "2:C1");
  EXPECT_EQ(ed_->Memo1->toPlainText(), "C1");
  EXPECT_EQ(ed_->Description->text(), "CAP 2U");
  EXPECT_EQ(shown, form_->MainTree->currentItem());
}

} // namespace

namespace {

// ReNumber that deletes a part: the count below the tree follows at once.
TEST_F(MainTreeTest, ReNumberThatDeletesPartsShowsTheNewPartCount) {
  TestSupport::TempHome home;
  ASSERT_TRUE(QDir().mkpath(home.File("BOMs")));
  for (const char *ref : {"R1", "R2", "R5"})
    AddPart({.Ref = ref, .PartNum = QStringLiteral("PN-") + ref, .Placed = "HU"}); // counted
  form_->RefreshTree();
  ASSERT_EQ(ed_->TotalCnt->text(), "Part Cnt = 3");
  const QString list = home.File("wasis.txt");
  TestSupport::WriteAll(list, "R1 R5\r\n"); // R1 takes R5's name, the old R5 goes
  SetFileChoiceHook([list](const TFileChoice &) { return list; });
  SetShellOpenHook([](const QString &, const QString &) {});
  messages_.QueueAnswer(mrYes);
  Menu("ReNumber1");
  SetFileChoiceHook(nullptr);
  SetShellOpenHook(nullptr);
  ASSERT_FALSE(LocateRefStr("R1")) << messages_.Texts().join(u'|').toStdString();
  EXPECT_EQ(ed_->TotalCnt->text(), "Part Cnt = 2");
}

} // namespace

namespace {

// F4 to F8 from each state of the tree, with real clicks and keys: they act
// on the highlighted line item or part and on nothing else; with no line item
// or part highlighted they say why and change nothing, and the editor shows
// nothing once the highlight has gone.
TEST_F(MainTreeInputTest, HotKeysActOnlyOnTheHighlightedLineItemOrPart) {
  int pickerShown = 0;
  MainTreeHooks.ShowPackagePicker = [&pickerShown] { ++pickerShown; };
  // Each key finds the parts in the state it changes.
  const struct {
    Qt::Key Key;
    const char *Placed;
  } keys[] = {{Qt::Key_F4, "U"}, {Qt::Key_F5, "U"}, {Qt::Key_F6, "HU"}, {Qt::Key_F7, "U"},
              {Qt::Key_F8, "U"}};
  const auto blankBelowRows = [this] {
    QTreeWidget *tree = form_->MainTree;
    QTreeWidgetItem *last = tree->topLevelItem(0);
    while (last->childCount() > 0 && last->isExpanded())
      last = last->child(last->childCount() - 1);
    const QPoint below(10, tree->visualItemRect(last).bottom() + 12);
    EXPECT_LT(below.y(), Viewport()->height()) << "no blank area below the rows";
    return below;
  };
  const auto typeIntoDesignators = [this](const QString &text) {
    QTest::mouseClick(ed_->Memo1->viewport(), Qt::LeftButton);
    QTest::keyClick(ed_->Memo1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(ed_->Memo1, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClicks(ed_->Memo1, text);
  };
  const struct {
    const char *State;
    std::function<void()> Make;
    QStringList ActsOn; // empty: on nothing
  } states[] = {
      {"a part", [&] { ClickAt(NodeOf("R2")); }, {"R2"}},
      {"a line item", [&] { ClickAt(NodeOf("R1")->parent()); }, {"R1", "R2"}},
      {"a part, another designator typed into the editor",
       [&] {
         ClickAt(NodeOf("R2"));
         typeIntoDesignators("c1");
       },
       {"R2"}},
      {"a part, then the tree rebuilt (F12)",
       [&] {
         ClickAt(NodeOf("R2"));
         UserInput::KeyIn(form_->MainTree, Qt::Key_F12);
         form_->MainTree->expandAll();
       },
       {"R2"}},
      {"a click below the rows",
       [&] {
         ClickAt(NodeOf("C1"));
         QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, blankBelowRows());
       },
       {}},
      {"Ctrl+click on the highlighted row",
       [&] {
         ClickAt(NodeOf("C1"));
         QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, At(NodeOf("C1")));
       },
       {}},
      {"the root", [&] { ClickAt(Root()); }, {}},
      {"a part-type branch", [&] { ClickAt(Type("RES")); }, {}},
  };
  const QStringList refs = {"R1", "R2", "C1"};
  const auto snapshot = [&] {
    QStringList rows;
    for (const QString &ref : refs)
      rows << Field(ref, "Stuffed") + " " + Field(ref, "Placed") + " " + Field(ref, "SMT_Part");
    return rows;
  };
  for (const auto &key : keys)
    for (const auto &state : states) {
      SCOPED_TRACE(QTest::toString(QKeySequence(key.Key)) + std::string(" with ") + state.State);
      data_.BOMTable->EmptyTable();
      for (const QString &ref : refs)
        AddPart({.Ref = ref, .PartNum = ref.startsWith('R') ? "PN-1" : "PN-2", .Placed = key.Placed,
                 .Desc = ref.startsWith('R') ? "RES 10K" : "CAP 1U"});
      form_->RefreshTree();
      form_->show();
      form_->MainTree->expandAll();
      QCoreApplication::processEvents();
      state.Make();
      if (state.ActsOn.isEmpty()) {
        EXPECT_TRUE(form_->MainTree->selectedItems().isEmpty() ||
                    TMainForm::NodeLevel(form_->MainTree->selectedItems()[0]) < 2);
        if (form_->MainTree->selectedItems().isEmpty()) {
          EXPECT_EQ(ed_->Memo1->toPlainText(), "") << "the editor outlived the highlight";
        }
      }
      const QStringList before = snapshot();
      const int shownBefore = pickerShown;
      messages_.Clear();
      UserInput::KeyIn(form_->MainTree, key.Key);
      QCoreApplication::processEvents();
      const QStringList after = snapshot();
      QStringList changed;
      for (int i = 0; i < refs.size(); ++i)
        if (before[i] != after[i])
          changed << refs[i];
      if (state.ActsOn.isEmpty()) {
        EXPECT_EQ(messages_.Texts(), QStringList{"Pick a line item or a part first."});
        EXPECT_TRUE(changed.isEmpty()) << changed.join(' ').toStdString();
        EXPECT_EQ(pickerShown, shownBefore);
        EXPECT_TRUE(Root()->isExpanded()) << "the tree collapsed";
      } else if (key.Key == Qt::Key_F4) {
        EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
        EXPECT_EQ(pickerShown, shownBefore + 1);
        EXPECT_EQ(ed_->Memo1->toPlainText().split(' '), state.ActsOn);
      } else {
        EXPECT_EQ(changed, state.ActsOn);
      }
    }
}

} // namespace
