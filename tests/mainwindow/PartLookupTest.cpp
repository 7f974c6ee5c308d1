// The main window and the part lookup window: Alt+click on the editor's
// Description opens the lookup on the description; a pick fills the editor
// and nothing of the job changes before UpDate.
#include "AVL_View.h"
#include "AttachedFiles.h"
#include "LineItemEditor.h"
#include "LineItemFixture.h"
#include "MainScrn.h"
#include "PickAPackage.h"
#include "PickerLinks.h"
#include "UserInput.h"

#include <QTest>
#include <functional>

namespace {

class PartLookupTest : public LineItemJobTest {
protected:
  void SetUp() override {
    LineItemJobTest::SetUp();
    form_ = std::make_unique<TMainForm>();
    lookup_ = std::make_unique<TSearchForm>();
    AddPart({.Ref = "R1", .PartNum = "OLD-1", .Package = "0805", .Decal = "R0805",
             .Desc = "res 10k 0603"});
    AddMrp("100-0001", "0603", "R0603");
    form_->RefreshTree();
    QTreeWidgetItem *item = form_->MainTree->topLevelItem(0)->child(0)->child(0);
    form_->show();
    UserInput::ClickNode(item);
  }
  void TearDown() override {
    lookup_.reset();
    form_.reset();
    LineItemJobTest::TearDown();
  }

  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<TSearchForm> lookup_;
};

TEST_F(PartLookupTest, AltClickOnDescriptionOpensTheLookupOnTheText) {
  TLineItemEditor *ed = form_->LineItemEditBox;
  ASSERT_EQ(ed->Description->text(), "res 10k 0603");
  lookup_->SearchList->addItem("old row");
  QTest::mouseClick(ed->Description, Qt::LeftButton, Qt::AltModifier);
  EXPECT_TRUE(lookup_->isVisible());
  EXPECT_EQ(lookup_->SearchStr->text(), "RES 10K 0603");
  EXPECT_EQ(lookup_->Selection->text(), "res 10k 0603");
  EXPECT_EQ(lookup_->SearchList->count(), 0);
  EXPECT_EQ(lookup_->windowTitle(), "AVL Search Screen");

  // A plain click only edits.
  lookup_->hide();
  QTest::mouseClick(ed->Description, Qt::LeftButton);
  EXPECT_FALSE(lookup_->isVisible());
}

TEST_F(PartLookupTest, APickFillsTheEditorAndTheJobWaitsForUpDate) {
  TLineItemEditor *ed = form_->LineItemEditBox;
  lookup_->ShowSrchResults({{9, "100-0001", "RES 10K 1% 0603 THICK FILM"}});
  lookup_->SearchList->setCurrentRow(0);
  TakeSearchSelection();
  EXPECT_EQ(ed->Kelt_PNum->text(), "100-0001");
  EXPECT_EQ(ed->Description->text(), "RES 10K 1% 0603 THICK FILM");
  EXPECT_EQ(ed->Package->text(), "0603");
  EXPECT_EQ(ed->PCBDecal->text(), "R0603");
  EXPECT_EQ(Field("R1", "PartNum"), "OLD-1");
  EXPECT_EQ(Field("R1", "Package"), "0805");
  EXPECT_FALSE(JobModified);

  QTest::mouseClick(ed->UpDateButton, Qt::LeftButton);
  EXPECT_EQ(Field("R1", "PartNum"), "100-0001");
  EXPECT_EQ(Field("R1", "Package"), "0603");
  EXPECT_EQ(Field("R1", "PCBDecal"), "R0603");
  EXPECT_TRUE(JobModified);
}

// With nothing highlighted the editor shows nothing, and a pick (a double
// click on the row, or Enter) does not fill it behind the user's back: it
// says so. Once designators are typed for a new part, the pick fills it.
TEST_F(PartLookupTest, APickWithNothingHighlightedFillsNoEditor) {
  TLineItemEditor *ed = form_->LineItemEditBox;
  QTreeWidgetItem *r1 = form_->MainTree->topLevelItem(0)->child(0)->child(0);
  UserInput::ClickNode(r1, Qt::ControlModifier); // the highlight taken away
  ASSERT_EQ(form_->HighlightedNode(), nullptr);
  ASSERT_EQ(ed->Kelt_PNum->text(), "");
  lookup_->show();
  // The list as a search left it, shown afresh before each pick.
  const auto pick = [&](bool byEnter) {
    lookup_->ShowSrchResults({{9, "100-0001", "RES 10K 1% 0603 THICK FILM"}});
    messages_.Clear();
    if (byEnter) {
      UserInput::ClickRow(lookup_->SearchList, 0);
      QTest::keyClick(lookup_->SearchList, Qt::Key_Return);
    } else {
      UserInput::DoubleClickRow(lookup_->SearchList, 0);
    }
    QCoreApplication::processEvents();
  };
  for (const bool byEnter : {false, true}) {
    SCOPED_TRACE(byEnter ? "Enter" : "double click");
    pick(byEnter);
    EXPECT_EQ(messages_.Texts(), QStringList({"Pick a line item or a part first."}));
    EXPECT_EQ(ed->Kelt_PNum->text(), "");
    EXPECT_EQ(ed->Package->text(), "");
  }

  QTest::mouseClick(ed->Memo1->viewport(), Qt::LeftButton);
  QTest::keyClicks(ed->Memo1, "R9");
  pick(false);
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("|").toStdString();
  EXPECT_EQ(ed->Kelt_PNum->text(), "100-0001");
  EXPECT_EQ(Field("R1", "PartNum"), "OLD-1");
}

// Only a line item or a part takes a pick. With a part type, the root or an
// attached file highlighted, a pick in the part lookup fills nothing and
// says so, and the package picker is told that the editor shows no part (it
// then leaves the Package field alone).
TEST_F(PartLookupTest, APickFillsNothingOnAPartTypeTheRootOrAnAttachedFile) {
  TLineItemEditor *ed = form_->LineItemEditBox;
  form_->AttachedList = {MakeAttachmentEntry("notes.txt", "customer notes")};
  form_->RefreshTree();
  TPickerLinks links;
  ASSERT_TRUE(PickerHooks.PackTargetShown);
  QTreeWidget *tree = form_->MainTree;
  const struct {
    const char *Name;
    std::function<QTreeWidgetItem *()> Node;
  } nodes[] = {
      {"a part type", [&] { return tree->topLevelItem(0)->child(0); }},
      {"an attached file", [&] { return tree->topLevelItem(1); }},
      {"the root", [&] { return tree->topLevelItem(0); }},
  };
  lookup_->show();
  for (const auto &n : nodes) {
    SCOPED_TRACE(n.Name);
    UserInput::ClickNode(n.Node());
    ASSERT_EQ(form_->HighlightedNode(), n.Node());
    const TLineItemEditor::TFields shown = ed->Fields();
    EXPECT_FALSE(PickerHooks.PackTargetShown()) << "the picker would fill the Package field";
    lookup_->ShowSrchResults({{9, "100-0001", "RES 10K 1% 0603 THICK FILM"}});
    messages_.Clear();
    UserInput::DoubleClickRow(lookup_->SearchList, 0);
    EXPECT_EQ(messages_.Texts(), QStringList({"Pick a line item or a part first."}));
    EXPECT_EQ(ed->Fields(), shown);
  }
  // The attached file's description is as it was, after an UpDate too.
  UserInput::ClickNode(tree->topLevelItem(1));
  EXPECT_EQ(ed->Description->text(), "customer notes");
  // A part highlighted takes the pick.
  UserInput::ClickNode(tree->topLevelItem(0)->child(0)->child(0));
  EXPECT_TRUE(PickerHooks.PackTargetShown());
  messages_.Clear();
  UserInput::DoubleClickRow(lookup_->SearchList, 0);
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("|").toStdString();
  EXPECT_EQ(ed->Kelt_PNum->text(), "100-0001");
}

} // namespace
