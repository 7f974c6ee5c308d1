// The line-item editor and the tree's highlight always agree, whatever the
// user did before: a click, Esc, Ctrl+click then Space, an import (read or
// refused whole), each command that rebuilds the tree. From each of these
// states every key of the editor (F4 to F8, UpDate, Delete) is pressed as
// the user presses it, and the job afterwards holds only what the key
// names, on the highlighted row: no part brought back, no value written
// that the editor did not show for that row.
#include "MainFormJobFixture.h"

#include "AVL_View.h"
#include "Compare.h"
#include "JobFile.h"
#include "LineItemEditor.h"
#include "MainScrnImport.h"
#include "QuestionGestures.h"
#include "UserInput.h"
#include "UtilText.h"

#include <QFile>
#include <QInputMethodEvent>
#include <QTest>
#include <functional>
#include <map>

namespace {

// The parts of the job of every case: one line item of five, one of a
// single part with other data, a line item of two capacitors and an IC.
const TPartRow Parts[] = {
    {.Ref = "R1", .X = 100},
    {.Ref = "R2", .Side = "B", .X = 200},
    {.Ref = "R3", .X = 300},
    {.Ref = "R4", .X = 400},
    {.Ref = "R9", .X = 900},
    {.Ref = "R5", .PartNum = "PN-5", .Value = "22K", .Package = "R0805", .Decal = "R0805",
     .Placed = "HU", .Desc = "RES 22K", .X = 500},
    {.Ref = "C1", .PartNum = "PN-2", .Value = "1U", .Package = "C0603", .Decal = "C0603",
     .Desc = "CAP 1U"},
    {.Ref = "C2", .PartNum = "PN-2", .Value = "1U", .Package = "C0603", .Decal = "C0603",
     .Desc = "CAP 1U"},
    {.Ref = "U1", .PartNum = "PN-3", .Value = "MCU", .Package = "LQFP48", .Decal = "LQFP48",
     .Desc = "IC MCU"},
};

const char *const Columns[] = {"PartNum",  "BOM_Value", "Package",   "PCBDecal",
                               "Desc",     "Stuffed",   "Side",      "Placed",
                               "SMT_Part", "PartType",  "XLocation", "YLocation"};

// Every part of the job with the fields the editor and the keys write.
using TJob = std::map<QString, std::map<QString, QString>>;

enum class TKey { F4, F5, F6, F7, F8, UpDate, Delete };

class EditorFollowsHighlightTest : public MainFormJobTest {
protected:
  void SetUp() override {
    MainFormJobTest::SetUp();
    QDir().mkpath(home_.File("BOMs"));
    QDir().mkpath(home_.File("in"));
    CreateBOMTable(*data_.TempTable);
    MainTreeHooks.ShowPackagePicker = [this] { ++pickerShown_; };
  }
  void TearDown() override {
    IPL_FileName.clear();
    IPLColumnMap.clear();
    XYRS_FileName.clear();
    XYRSColumnMap.clear();
    MainFormJobTest::TearDown();
  }

  // A new job in a newly opened main window.
  void OpenJob() {
    form_.reset();
    data_.BOMTable->EmptyTable();
    for (const TPartRow &p : Parts)
      AddPart(p);
    form_ = std::make_unique<TMainForm>();
    ed_ = form_->LineItemEditBox;
    form_->RefreshTree();
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    form_->MainTree->expandAll();
    QCoreApplication::processEvents();
    JobModified = false;
  }

  TJob Job() {
    TJob job;
    TDataTable &t = *data_.BOMTable;
    for (t.First(); !t.Eof(); t.Next())
      for (const char *c : Columns)
        job[t.FieldByName("RefStr").AsString()][c] = t.FieldByName(c).AsString();
    return job;
  }

  QTreeWidgetItem *NodeOf(const QString &ref) {
    if (!LocateRefStr(ref))
      return nullptr;
    return form_->NodeOfHandle(data_.BOMTable->FieldByName("NodePntr").AsInteger());
  }
  QWidget *Viewport() { return form_->MainTree->viewport(); }
  QPoint At(QTreeWidgetItem *node) {
    form_->MainTree->scrollToItem(node);
    return form_->MainTree->visualItemRect(node).center();
  }
  void ClickAt(QTreeWidgetItem *node, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    ASSERT_TRUE(node);
    QTest::mouseClick(Viewport(), Qt::LeftButton, modifiers, At(node));
    QCoreApplication::processEvents();
  }
  // A key as the window system delivers it: to the main window (Qt's
  // ShortcutOverride first), which hands it to the control with the focus.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(form_->windowHandle(), key, modifiers);
    QCoreApplication::processEvents();
  }
  // The same from the tree, the focus put there as Tab puts it.
  void TreeKey(Qt::Key key) {
    form_->MainTree->setFocus(Qt::TabFocusReason);
    Key(key);
  }
  void Menu(const char *item) { ASSERT_TRUE(UserInput::Trigger(form_.get(), item)) << item; }

  // Closes the branch with a click on its arrow, as the user does.
  void CloseByArrow(QTreeWidgetItem *branch) {
    ASSERT_TRUE(branch);
    ASSERT_TRUE(branch->isExpanded());
    QTreeWidget *tree = form_->MainTree;
    tree->scrollToItem(branch);
    const QRect row = tree->visualItemRect(branch);
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(row.left() - tree->indentation() / 2, row.center().y()));
    QCoreApplication::processEvents();
    ASSERT_FALSE(branch->isExpanded()) << "the arrow did not close the branch";
  }

  void PickMenuItem(const char *name) { UserInput::PickMenuItem(UserInput::MenuItem(form_.get(), name)); }

  // The designators of the highlighted line item or part, "" when none is.
  QString HighlightedRefs() {
    const QList<QTreeWidgetItem *> rows = form_->MainTree->selectedItems();
    if (rows.size() != 1 || TMainForm::NodeLevel(rows[0]) < 2)
      return QString();
    QTreeWidgetItem *node = rows[0];
    if (node->childCount() == 0)
      return form_->NodeRefDes(node);
    QStringList refs;
    for (int i = 0; i < node->childCount(); ++i)
      refs << form_->NodeRefDes(node->child(i));
    return refs.join(u' ');
  }

  // The editor shows exactly the highlighted row as the job stores it.
  void ExpectEditorShows(const QString &refs) {
    EXPECT_EQ(HighlightedRefs(), refs) << "highlighted";
    EXPECT_EQ(ed_->Memo1->toPlainText(), refs) << "editor";
    if (refs.isEmpty())
      return;
    const QString first = FirstRefDes(refs);
    const std::pair<QLineEdit *, const char *> edits[] = {
        {ed_->Kelt_PNum, "PartNum"}, {ed_->BOMValue, "BOM_Value"}, {ed_->Package, "Package"},
        {ed_->PCBDecal, "PCBDecal"}, {ed_->Description, "Desc"}};
    for (const auto &[edit, field] : edits)
      EXPECT_EQ(edit->text(), Field(first, field)) << field;
    EXPECT_EQ(ed_->Stuffed->isChecked(), Field(first, "Stuffed") == "True");
    EXPECT_EQ(ed_->SMTPart->isChecked(), Field(first, "SMT_Part") == "True");
    EXPECT_EQ(ed_->HandPart->isChecked(), Field(first, "Placed").contains('H'));
    EXPECT_EQ(ed_->BotPart->isChecked(), Field(first, "Side") == "B");
  }

  // File > Import > Parts List of a file with these lines, as the user
  // chooses it.
  void ImportPartsList(const QByteArray &lines) {
    Install("IPL_Fenwold.so");
    IPL_FileName = QStringLiteral("C:\\Tarnwick\\IntfTools\\IPL_Fenwold.dll");
    const QString file = home_.File("in/parts.txt");
    TestSupport::WriteAll(file, lines);
    answers_ << file;
    Menu("PartsList1");
  }
  // File > Import > X/Y Rot Side of a file with these lines.
  void ImportPlacement(const QByteArray &lines) {
    Install("XYRS_Test.so", "/TestPlugins/");
    XYRS_FileName = QStringLiteral("XYRS_Test.so");
    const QString file = home_.File("in/place.xy");
    TestSupport::WriteAll(file, lines);
    answers_ << file;
    Menu("XYRotSide1");
  }
  void Install(const QString &plugin, const char *builtIn = "/IntfTools/") {
    QDir().mkpath(home_.File("IntfTools"));
    const QString target = home_.File("IntfTools/" + plugin);
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARNWICK_BUILD_DIR) + builtIn + plugin, target))
        << plugin.toStdString() << " is not built";
  }

  // Edit > ReNumber with a WAS/IS list of these lines.
  void ReNumber(const QByteArray &lines, TModalResult deleteAnswer = mrYes) {
    const QString list = home_.File("in/wasis.txt");
    TestSupport::WriteAll(list, lines);
    answers_ << list;
    messages_.QueueAnswer(deleteAnswer);
    Menu("ReNumber1");
  }

  // Job > Compare with Merge against this job without the capacitors.
  void CompareAndMergeWithoutCapacitors(const std::function<void()> &afterClick = {}) {
    TDataTable &bom = *data_.BOMTable;
    for (const char *ref : {"C1", "C2"})
      if (LocateRefStr(ref))
        bom.Delete();
    const QString input = home_.File("in/other.qzv");
    WriteJobFile(input, bom, {});
    for (const TPartRow &p : Parts)
      if (p.Ref.startsWith('C'))
        AddPart(p);
    form_->RefreshTree();
    form_->MainTree->expandAll();
    ClickAt(NodeOf("C1")->parent());
    ASSERT_EQ(ed_->Memo1->toPlainText(), "C1 C2");
    if (afterClick)
      afterClick();
    TCompareForm compare;
    compare.show();
    compare.CompareNowFile->setText(input);
    compare.PrepareCompare();
    UserInput::Click(compare.Merge);
    UserInput::Click(compare.CompareButton);
    ASSERT_FALSE(LocateRefStr("C1")) << "the merge kept C1";
  }

  // Presses the key from the tree, or the button with the mouse.
  void Press(TKey key) {
    switch (key) {
    case TKey::F4: return TreeKey(Qt::Key_F4);
    case TKey::F5: return TreeKey(Qt::Key_F5);
    case TKey::F6: return TreeKey(Qt::Key_F6);
    case TKey::F7: return TreeKey(Qt::Key_F7);
    case TKey::F8: return TreeKey(Qt::Key_F8);
    case TKey::UpDate:
      QTest::mouseClick(ed_->UpDateButton, Qt::LeftButton);
      QCoreApplication::processEvents();
      return;
    case TKey::Delete:
      messages_.QueueAnswer(mrYes);
      return TreeKey(Qt::Key_Delete);
    }
  }

  // What the key leaves in the job when it acts on these parts.
  static TJob Expected(TJob job, TKey key, const QStringList &refs) {
    if (refs.isEmpty() || key == TKey::F4)
      return job;
    const bool wasStuffed = job[refs.first()]["Stuffed"] == "True";
    // The parts are placed "U" or by hand "HU".
    const auto byHand = [](const QString &placed, bool hand) {
      const QString machine = placed.startsWith('H') ? placed.mid(1) : placed;
      return hand ? "H" + machine : machine;
    };
    for (const QString &ref : refs) {
      auto &part = job[ref];
      const QString placed = part["Placed"];
      switch (key) {
      case TKey::F5:
        part["Stuffed"] = wasStuffed ? "False" : "True";
        part["PartType"] = wasStuffed ? "_No Stuff" : "RES";
        break;
      case TKey::F6:
        part["Placed"] = byHand(placed, false);
        part["SMT_Part"] = "True";
        break;
      case TKey::F7:
        part["Placed"] = byHand(placed, true);
        part["SMT_Part"] = "True";
        break;
      case TKey::F8:
        part["Placed"] = byHand(placed, true);
        part["SMT_Part"] = "False";
        break;
      case TKey::Delete:
        job.erase(ref);
        break;
      default: // UpDate writes back what the editor showed: nothing changes
        break;
      }
    }
    return job;
  }

  TLineItemEditor *ed_ = nullptr;
  int pickerShown_ = 0;
};

TEST_F(EditorFollowsHighlightTest, EveryKeyFromEveryStateWritesOnlyTheHighlightedRow) {
  const QString lineItem = "R1 R2 R3 R4 R9";
  const struct {
    const char *State;
    std::function<void()> Make;
    QString Shows; // the highlighted row's designators; "" when none is
  } states[] = {
      {"a part clicked", [&] { ClickAt(NodeOf("R2")); }, "R2"},
      {"a line item clicked", [&] { ClickAt(NodeOf("R1")->parent()); }, lineItem},
      {"after Esc",
       [&] {
         ClickAt(NodeOf("R1"));
         Key(Qt::Key_Escape);
       },
       ""},
      {"after Ctrl+click then Space",
       [&] {
         ClickAt(NodeOf("R2"));
         ClickAt(NodeOf("R2"), Qt::ControlModifier);
         Key(Qt::Key_Space);
       },
       "R2"},
      {"after Ctrl+click", [&] {
         ClickAt(NodeOf("R2"));
         ClickAt(NodeOf("R2"), Qt::ControlModifier);
       },
       ""},
      {"after a parts-list import that reads",
       [&] {
         ClickAt(NodeOf("R1")->parent());
         QByteArray lines;
         for (const TPartRow &p : Parts)
           lines += (p.Ref.leftJustified(11) + p.Value.leftJustified(17) + p.Decal + "\r\n")
                        .toLatin1();
         ImportPartsList(lines);
       },
       lineItem},
      {"after a parts-list import refused whole",
       [&] {
         ClickAt(NodeOf("R1")->parent());
         ImportPartsList("this is no parts list\r\n");
         ASSERT_TRUE(messages_.Texts().join('|').contains("No Part Read"))
             << messages_.Texts().join('|').toStdString();
       },
       lineItem},
      {"after an X/Y Rot Side import",
       [&] {
         ClickAt(NodeOf("R1")->parent());
         ImportPlacement("R1 150 250 90 BOTTOM\r\nR2 20 30 0 TOP\r\n");
         ASSERT_EQ(Field("R1", "Side"), "B") << messages_.Texts().join('|').toStdString();
       },
       lineItem},
      {"after ReNumber R4 R8",
       [&] {
         ClickAt(NodeOf("R1")->parent());
         ReNumber("R4 R8\r\n");
       },
       "R1 R2 R3 R8 R9"},
      {"after ReNumber R1 R9, the old R9 deleted",
       [&] {
         ClickAt(NodeOf("R1")->parent());
         ReNumber("R1 R9\r\n");
         ASSERT_FALSE(LocateRefStr("R1"));
       },
       ""},
      {"after ReNumber swapping R1 and R5",
       [&] {
         ClickAt(NodeOf("R1"));
         ReNumber("R1 R5\r\nR5 R1\r\n");
         ASSERT_EQ(Field("R1", "PartNum"), "PN-5");
       },
       "R1"},
      {"after Compare with Merge deleting C1 and C2", [&] { CompareAndMergeWithoutCapacitors(); },
       ""},
      {"after Reset Decals & Packages",
       [&] {
         ClickAt(NodeOf("R2"));
         Menu("ResetDecals");
       },
       "R2"},
      {"after Delete ALL Parts",
       [&] {
         ClickAt(NodeOf("R2"));
         messages_.QueueAnswer(mrYes);
         Menu("Delete ALL Parts");
       },
       ""},
      {"after Refresh Tree (F12)",
       [&] {
         ClickAt(NodeOf("R2"));
         Key(Qt::Key_F12);
       },
       "R2"},
      {"nothing highlighted, a package typed into the editor",
       [&] { UserInput::Type(ed_->Package, "SOIC8"); }, ""},
      // A branch closed by its arrow over the highlighted row highlights
      // the branch: the keys act on it, never on the row it hides.
      {"a part's line item closed by its arrow",
       [&] {
         ClickAt(NodeOf("R2"));
         CloseByArrow(NodeOf("R2")->parent());
       },
       lineItem},
      {"a line item's part type closed by its arrow",
       [&] {
         ClickAt(NodeOf("U1"));
         CloseByArrow(NodeOf("U1")->parent());
       },
       ""},
      {"the root closed by its arrow",
       [&] {
         ClickAt(NodeOf("R2"));
         CloseByArrow(form_->MainTree->topLevelItem(0));
       },
       ""},
  };
  const std::pair<TKey, const char *> keys[] = {
      {TKey::F4, "F4"}, {TKey::F5, "F5"},         {TKey::F6, "F6"},        {TKey::F7, "F7"},
      {TKey::F8, "F8"}, {TKey::UpDate, "UpDate"}, {TKey::Delete, "Delete"}};
  for (const auto &state : states)
    for (const auto &[key, keyName] : keys) {
      SCOPED_TRACE(std::string(keyName) + " " + state.State);
      OpenJob();
      state.Make();
      ExpectEditorShows(state.Shows);
      const TJob before = Job();
      const QString typedPackage = ed_->Package->text();
      const int shown = pickerShown_;
      messages_.Clear();
      Press(key);
      const QStringList refs =
          state.Shows.isEmpty() ? QStringList() : state.Shows.split(u' ');
      EXPECT_EQ(Job(), Expected(before, key, refs));
      if (refs.isEmpty()) {
        // Nothing is highlighted: the key says why and writes nothing.
        EXPECT_EQ(messages_.Texts().size(), 1) << messages_.Texts().join('|').toStdString();
        EXPECT_EQ(pickerShown_, shown);
        EXPECT_EQ(ed_->Package->text(), typedPackage) << "the editor was filled in";
        EXPECT_EQ(ed_->Kelt_PNum->text(), "");
      } else if (key == TKey::F4) {
        EXPECT_EQ(pickerShown_, shown + 1);
      }
      // Whatever the key did, the editor and the highlight still agree.
      ExpectEditorShows(HighlightedRefs());
    }
}

// Designators typed into an empty editor with nothing highlighted are new
// parts: UpDate adds them, and only them.
TEST_F(EditorFollowsHighlightTest, UpDateAddsTheDesignatorsTypedWithNothingHighlighted) {
  OpenJob();
  QTest::mouseClick(ed_->Memo1->viewport(), Qt::LeftButton);
  QTest::keyClicks(ed_->Memo1, "r20");
  UserInput::Type(ed_->Kelt_PNum, "PN-20");
  UserInput::Type(ed_->BOMValue, "47K");
  TJob expected = Job();
  messages_.Clear();
  QTest::mouseClick(ed_->UpDateButton, Qt::LeftButton);
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
  EXPECT_EQ(Field("R20", "PartNum"), "PN-20");
  EXPECT_EQ(Field("R20", "BOM_Value"), "47K");
  TJob after = Job();
  after.erase("R20");
  EXPECT_EQ(after, expected);
}

// Designators typed with nothing highlighted that name parts the job holds
// (R1, R5 of a range) would take the editor's values, defaults where it is
// empty: UpDate asks first, naming them, No first. No, Enter, Esc and the
// close box write nothing; Yes writes the values typed.
TEST_F(EditorFollowsHighlightTest, UpDateAsksBeforeWritingOverPartsItDidNotLoad) {
  const struct {
    const char *Name;
    TMessageRecorder::TAnswerer Answer;
    bool Writes;
  } answers[] = {
      {"No", [](const TRecordedMessage &) { return mrNo; }, false},
      {"Enter", QuestionGestures::Answering(QuestionGestures::TGesture::Enter), false},
      {"Esc", QuestionGestures::Answering(QuestionGestures::TGesture::Escape), false},
      {"close box", QuestionGestures::Answering(QuestionGestures::TGesture::CloseBox), false},
      {"Yes", [](const TRecordedMessage &) { return mrYes; }, true},
  };
  for (const auto &answer : answers) {
    SCOPED_TRACE(answer.Name);
    OpenJob();
    const TJob before = Job();
    QTest::mouseClick(ed_->Memo1->viewport(), Qt::LeftButton);
    QTest::keyClicks(ed_->Memo1, "r20 R1 r5");
    UserInput::Type(ed_->Kelt_PNum, "PN-20");
    messages_.Clear();
    messages_.SetAnswerer(answer.Answer);
    QTest::mouseClick(ed_->UpDateButton, Qt::LeftButton);
    messages_.SetAnswerer(nullptr);
    ASSERT_EQ(messages_.Texts(),
              QStringList{"UpDate would write over parts the editor did not load: R1, R5\n"
                          "Write the editor's values over them?"});
    EXPECT_TRUE(answer.Writes || QuestionGestures::KeepsWork(messages_.Messages()[0]));
    if (!answer.Writes) {
      EXPECT_EQ(Job(), before);
      continue;
    }
    EXPECT_EQ(Field("R1", "PartNum"), "PN-20");
    EXPECT_EQ(Field("R5", "PartNum"), "PN-20");
    EXPECT_EQ(Field("R20", "PartNum"), "PN-20");
  }
  // A line item loaded by a click and written with its own designators asks nothing.
  OpenJob();
  ClickAt(NodeOf("C1"));
  messages_.Clear();
  QTest::mouseClick(ed_->UpDateButton, Qt::LeftButton);
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
}

// Esc right after UpDate, F5 to F8 or Delete goes to the row next to the
// one written and loads it; a second Esc takes the highlight away.
TEST_F(EditorFollowsHighlightTest, EscAfterACommandStepsToTheNeighbourAndBack) {
  const std::pair<TKey, const char *> commands[] = {
      {TKey::UpDate, "UpDate"}, {TKey::F5, "F5"}, {TKey::F6, "F6"},
      {TKey::F7, "F7"},         {TKey::F8, "F8"}, {TKey::Delete, "Delete"}};
  for (const auto &[command, name] : commands) {
    SCOPED_TRACE(name);
    OpenJob();
    ClickAt(NodeOf("R2"));
    Press(command);
    Key(Qt::Key_Escape);
    ExpectEditorShows("R3");
    Key(Qt::Key_Escape);
    ExpectEditorShows("");
  }
}

// The same with the display server's own mouse and keyboard (started by
// WindowManagerDisplay.EscStepsToTheNeighbour below).
TEST_F(EditorFollowsHighlightTest, EscStepsToTheNeighbourOnARealDisplay) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X display with a window manager";
  if (!TestSupport::HasDisplayInput())
    GTEST_SKIP() << "xdotool is missing";
  struct TReleases : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::KeyRelease || e->type() == QEvent::MouseButtonRelease)
        ++count;
      return false;
    }
  } releases;
  QCoreApplication::instance()->installEventFilter(&releases);
  const char *const commands[] = {"UpDate", "F5", "F6", "F7", "F8", "Delete"};
  for (const char *command : commands) {
    SCOPED_TRACE(command);
    OpenJob();
    form_->resize(900, 700);
    form_->move(0, 0);
    ASSERT_TRUE(TestSupport::WaitForFramed(form_.get()));
    ASSERT_TRUE(TestSupport::WaitForWindowManager());
    const auto waitFor = [&](const QString &refs) {
      return QTest::qWaitFor([&] { return HighlightedRefs() == refs; }, 60000);
    };
    ASSERT_TRUE(TestSupport::ClickOnDisplay(Viewport(), At(NodeOf("R2"))));
    ASSERT_TRUE(waitFor("R2")) << HighlightedRefs().toStdString();
    // Input is handled once its release has come: the press came before it.
    const auto handled = [&](const std::function<bool()> &give) {
      const int before = releases.count;
      ASSERT_TRUE(give());
      ASSERT_TRUE(QTest::qWaitFor([&] { return releases.count > before; }, 60000)) << "no input came";
    };
    if (QLatin1String(command) == QLatin1String("UpDate")) {
      handled([&] { return TestSupport::ClickOnDisplay(ed_->UpDateButton, ed_->UpDateButton->rect().center()); });
    } else {
      if (QLatin1String(command) == QLatin1String("Delete"))
        messages_.QueueAnswer(mrYes);
      handled([&] { return TestSupport::KeysOnDisplay(QString::fromLatin1(command)); });
    }
    QCoreApplication::processEvents();
    handled([] { return TestSupport::KeysOnDisplay(QStringLiteral("Escape")); });
    EXPECT_TRUE(waitFor("R3")) << HighlightedRefs().toStdString();
    ExpectEditorShows("R3");
    handled([] { return TestSupport::KeysOnDisplay(QStringLiteral("Escape")); });
    EXPECT_TRUE(waitFor("")) << HighlightedRefs().toStdString();
    ExpectEditorShows("");
  }
}

TEST(WindowManagerDisplay, EscStepsToTheNeighbour) {
  const TestSupport::TRealDisplayRun run = TestSupport::RunUnderWindowManager(
      QStringLiteral("EditorFollowsHighlightTest.EscStepsToTheNeighbourOnARealDisplay"));
  if (!run.Skipped.isEmpty())
    GTEST_SKIP() << run.Skipped.toStdString();
  EXPECT_TRUE(run.PassedOne()) << run.Output.toStdString();
}

// The neighbour step comes only right after the command: after F7 and a
// click on another row, Esc takes the highlight away, and so does every
// further Esc.
TEST_F(EditorFollowsHighlightTest, EscAfterACommandAndAClickTakesTheHighlightAway) {
  OpenJob();
  ClickAt(NodeOf("R2"));
  Key(Qt::Key_F7);
  ClickAt(NodeOf("U1"));
  ExpectEditorShows("U1");
  Key(Qt::Key_Escape);
  ExpectEditorShows("");
  Key(Qt::Key_Escape);
  ExpectEditorShows("");
  // Right after the command it still steps once.
  ClickAt(NodeOf("C1"));
  Key(Qt::Key_F7);
  Key(Qt::Key_Escape);
  EXPECT_FALSE(HighlightedRefs().isEmpty());
  ExpectEditorShows(HighlightedRefs());
  Key(Qt::Key_Escape);
  ExpectEditorShows("");
}

// Values typed or picked into the editor and not yet written survive every
// rebuild of the tree (F12, Refresh Tree, a command that rebuilds): the row
// is loaded again with the user's changes over it, and UpDate writes them.
TEST_F(EditorFollowsHighlightTest, ARebuildKeepsWhatWasTypedOrPickedIntoTheEditor) {
  const struct {
    const char *Rebuild;
    std::function<void()> Run;
  } rebuilds[] = {
      {"F12", [&] { Key(Qt::Key_F12); }},
      {"Refresh Tree", [&] { UserInput::Click(ed_->RefreshBtn); }},
      {"Reset Part Type List", [&] { Menu("Reset Part Type List"); }},
      {"an X/Y Rot Side import",
       [&] { ImportPlacement("R5 150 250 90 BOTTOM\r\n"); }},
  };
  for (const auto &rebuild : rebuilds) {
    SCOPED_TRACE(rebuild.Rebuild);
    OpenJob();
    ClickAt(NodeOf("R5"));
    UserInput::Type(ed_->Package, "SOIC8");
    // A part picked in the part lookup fills these.
    ASSERT_TRUE(PartLookupHooks.SetLineItemEdits);
    PartLookupHooks.SetLineItemEdits(
        {.PartNum = "PN-77", .Description = "PICKED", .PCBDecal = "D77", .Package = "SOIC8"});
    messages_.Clear();
    rebuild.Run();
    EXPECT_EQ(HighlightedRefs(), "R5");
    EXPECT_EQ(ed_->Memo1->toPlainText(), "R5");
    EXPECT_EQ(ed_->Package->text(), "SOIC8");
    EXPECT_EQ(ed_->Kelt_PNum->text(), "PN-77");
    EXPECT_EQ(ed_->Description->text(), "PICKED");
    EXPECT_EQ(ed_->BOMValue->text(), Field("R5", "BOM_Value")) << "a field not changed";
    EXPECT_EQ(ed_->BotPart->isChecked(), Field("R5", "Side") == "B") << "as the row now stands";
    QTest::mouseClick(ed_->UpDateButton, Qt::LeftButton);
    EXPECT_EQ(Field("R5", "Package"), "SOIC8");
    EXPECT_EQ(Field("R5", "PartNum"), "PN-77");
  }
}

// When the row with the editor's changes is gone after a rebuild (renamed
// by ReNumber), the user is asked before they are dropped: No (the default,
// also Enter, Esc and the close box) keeps them with nothing highlighted.
TEST_F(EditorFollowsHighlightTest, ARebuildAsksBeforeDroppingChangesOfARowThatIsGone) {
  const struct {
    const char *Name;
    TModalResult Answer;
    bool Keeps;
  } answers[] = {{"No", mrNo, true}, {"Yes", mrYes, false}};
  for (const auto &answer : answers) {
    SCOPED_TRACE(answer.Name);
    OpenJob();
    ClickAt(NodeOf("R5"));
    UserInput::Type(ed_->Package, "SOIC8");
    messages_.Clear();
    const QString list = home_.File("in/wasis.txt");
    TestSupport::WriteAll(list, "R5 R7\r\n");
    answers_ << list;
    messages_.QueueAnswer(mrYes); // ReNumber's own question
    messages_.QueueAnswer(answer.Answer);
    Menu("ReNumber1");
    ASSERT_FALSE(LocateRefStr("R5"));
    const QString question = "The line item in the editor (R5) is no longer in the tree. "
                             "Drop the changes typed into the editor?";
    ASSERT_TRUE(messages_.Texts().contains(question)) << messages_.Texts().join('|').toStdString();
    for (const TRecordedMessage &m : messages_.Messages()) {
      if (m.Text == question) {
        EXPECT_EQ(m.DefaultButton, unsigned(mbNo));
        EXPECT_TRUE(QuestionGestures::EscAndCloseKeepWork(m));
      }
    }
    EXPECT_EQ(HighlightedRefs(), "");
    EXPECT_EQ(ed_->Package->text(), answer.Keeps ? "SOIC8" : "");
    // Kept, they are values without a part: no designator is shown.
    EXPECT_EQ(ed_->Memo1->toPlainText(), "");
    EXPECT_EQ(ed_->title().contains("values without a part (typed for R5)"), answer.Keeps)
        << ed_->title().toStdString();
  }
}

// The neighbour step belongs to the moment right after the command: any
// other input anywhere in the program (a menu command, a chooser cancelled,
// a click or a key in another window) ends it, and Esc then clears.
TEST_F(EditorFollowsHighlightTest, EscAfterAnyOtherInputAnywhereClears) {
  QWidget other; // another window of the program
  auto *field = new QLineEdit(&other);
  other.resize(200, 60);
  const struct {
    const char *Input;
    std::function<void()> Give;
  } inputs[] = {
      {"File > Export > XYRS Export, its chooser cancelled", [&] { PickMenuItem("XYRSExport1"); }},
      {"File > Export > Placement List, its chooser cancelled", [&] { PickMenuItem("X1"); }},
      {"Edit > Check Line Items", [&] { PickMenuItem("Check Line Items"); }},
      {"a click in another window",
       [&] {
         other.show();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
         QTest::mouseClick(field, Qt::LeftButton);
       }},
      {"Esc in another window",
       [&] {
         other.show();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
         field->setFocus();
         QTest::keyClick(other.windowHandle(), Qt::Key_Escape);
       }},
      // As the platform's input context hands composed text to the field.
      {"text from an input method in another window",
       [&] {
         other.show();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
         field->setFocus();
         QInputMethodEvent composed;
         composed.setCommitString(QStringLiteral("\u00e9"));
         QCoreApplication::sendEvent(field, &composed);
       }},
  };
  for (const auto &input : inputs) {
    SCOPED_TRACE(input.Input);
    OpenJob();
    ClickAt(NodeOf("R2"));
    QTest::mouseClick(ed_->UpDateButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(HighlightedRefs(), "R2");
    messages_.Clear();
    input.Give();
    other.hide();
    form_->activateWindow();
    form_->MainTree->setFocus();
    Key(Qt::Key_Escape);
    ExpectEditorShows("");
  }
}

// Changes typed for a row that a command then removes (ReNumber, Compare
// with Merge, a parts list read with its missing parts deleted) or that a
// closed branch hides are kept when the user says No: they are values
// without a part. UpDate then makes no part and changes none; the next line
// item or part highlighted takes them, and UpDate writes them there.
TEST_F(EditorFollowsHighlightTest, TypedValuesWhoseRowIsGoneNeverBringItBack) {
  const auto typeInto = [&] {
    UserInput::Type(ed_->Description, "TYPED BEFORE");
    UserInput::Type(ed_->PCBDecal, "D-TYPED");
  };
  const struct {
    const char *Command;
    std::function<void()> Run; // with the typing done on the row
    const char *Typed;         // the designators of that row
    const char *Question;
  } cases[] = {
      {"ReNumber R5 R7",
       [&] {
         ClickAt(NodeOf("R5"));
         typeInto();
         ReNumber("R5 R7\r\n");
         ASSERT_FALSE(LocateRefStr("R5"));
       },
       "R5", "is no longer in the tree"},
      {"Compare with Merge deleting C1 and C2",
       [&] { CompareAndMergeWithoutCapacitors(typeInto); }, "C1 C2",
       "is no longer in the tree"},
      {"a parts list without R5, its missing part deleted",
       [&] {
         ClickAt(NodeOf("R5"));
         typeInto();
         QByteArray lines;
         for (const TPartRow &p : Parts)
           if (p.Ref != "R5")
             lines += (p.Ref.leftJustified(11) + p.Value.leftJustified(17) + p.Decal + "\r\n")
                          .toLatin1();
         ImportPartsList(lines);
         ASSERT_FALSE(LocateRefStr("R5")) << messages_.Texts().join('|').toStdString();
       },
       "R5", "is no longer in the tree"},
      {"the line item closed over its part",
       [&] {
         ClickAt(NodeOf("C1"));
         typeInto();
         CloseByArrow(NodeOf("C1")->parent());
       },
       "C1", "is hidden in the closed branch"},
      {"the part type closed over its line item",
       [&] {
         ClickAt(NodeOf("U1"));
         typeInto();
         CloseByArrow(NodeOf("U1")->parent());
       },
       "U1", "is hidden in the closed branch"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Command);
    OpenJob();
    messages_.Clear();
    const QString question = QString("The line item in the editor (%1) %2. Drop the changes "
                                     "typed into the editor?")
                                 .arg(c.Typed, c.Question);
    messages_.SetAnswerer([&](const TRecordedMessage &m) {
      return m.Text == question ? TModalResult(mrNo) : TModalResult(mrYes);
    });
    c.Run();
    messages_.SetAnswerer(nullptr);
    ASSERT_TRUE(messages_.Texts().contains(question)) << messages_.Texts().join('|').toStdString();
    // Shown as what they are: no designator, no highlight, the title says so.
    EXPECT_EQ(HighlightedRefs(), "");
    EXPECT_EQ(ed_->Memo1->toPlainText(), "");
    EXPECT_EQ(ed_->Description->text(), "TYPED BEFORE");
    EXPECT_EQ(ed_->PCBDecal->text(), "D-TYPED");
    EXPECT_TRUE(ed_->title().contains(QString("values without a part (typed for %1)").arg(c.Typed)))
        << ed_->title().toStdString();

    // UpDate makes no part of them and changes none, and says why.
    const TJob before = Job();
    messages_.Clear();
    Press(TKey::UpDate);
    EXPECT_EQ(Job(), before);
    ASSERT_EQ(messages_.Texts().size(), 1) << messages_.Texts().join('|').toStdString();
    EXPECT_TRUE(messages_.Texts()[0].startsWith(
        QString("The editor holds values without a part (typed for %1): UpDate makes no part")
            .arg(c.Typed)))
        << messages_.Texts()[0].toStdString();
    // Nor does a designator typed over them.
    QTest::mouseClick(ed_->Memo1->viewport(), Qt::LeftButton);
    QTest::keyClicks(ed_->Memo1, "r77");
    Press(TKey::UpDate);
    EXPECT_EQ(Job(), before);
    ed_->Memo1->clear();

    // Highlighted, a part takes them over its own values; UpDate writes them
    // there and nowhere else.
    ClickAt(NodeOf("R9"));
    EXPECT_EQ(HighlightedRefs(), "R9");
    EXPECT_EQ(ed_->Memo1->toPlainText(), "R9");
    EXPECT_EQ(ed_->Description->text(), "TYPED BEFORE");
    EXPECT_EQ(ed_->PCBDecal->text(), "D-TYPED");
    EXPECT_EQ(ed_->BOMValue->text(), Field("R9", "BOM_Value")) << "a field not typed";
    EXPECT_EQ(ed_->title(), "Line Item Editor");
    TJob expected = before;
    expected["R9"]["Desc"] = "TYPED BEFORE";
    expected["R9"]["PCBDecal"] = "D-TYPED";
    messages_.Clear();
    messages_.SetAnswerer([](const TRecordedMessage &) { return TModalResult(mrNo); });
    Press(TKey::UpDate);
    messages_.SetAnswerer(nullptr);
    EXPECT_EQ(Job(), expected) << messages_.Texts().join('|').toStdString();
  }
}

// Left on a part, or on a line item of one part, goes to its parent at the
// first press, whatever highlighted it: a click, a rebuild, a command.
TEST_F(EditorFollowsHighlightTest, LeftOnANodeWithoutChildrenGoesToItsParentAtOnce) {
  const struct {
    const char *State;
    std::function<void()> Make;
    const char *Ref;
    int ParentLevel; // 2: the part's line item, 1: the line item's part type
  } states[] = {
      {"a part clicked", [&] { ClickAt(NodeOf("R2")); }, "R2", 2},
      {"a part clicked twice", [&] { ClickAt(NodeOf("R2")); ClickAt(NodeOf("R2")); }, "R2", 2},
      {"a one-part line item clicked", [&] { ClickAt(NodeOf("R5")); }, "R5", 1},
      {"a part after F12", [&] { ClickAt(NodeOf("R2")); Key(Qt::Key_F12); }, "R2", 2},
      {"a one-part line item after F12", [&] { ClickAt(NodeOf("U1")); Key(Qt::Key_F12); }, "U1", 1},
      {"a part after UpDate", [&] { ClickAt(NodeOf("R3")); Press(TKey::UpDate); }, "R3", 2},
  };
  for (const auto &state : states) {
    SCOPED_TRACE(state.State);
    OpenJob();
    state.Make();
    QTreeWidgetItem *node = form_->HighlightedNode();
    ASSERT_TRUE(node);
    ASSERT_EQ(form_->NodeRefDes(node), state.Ref);
    QTreeWidgetItem *parent = node->parent();
    ASSERT_EQ(TMainForm::NodeLevel(parent), state.ParentLevel);
    TreeKey(Qt::Key_Left);
    EXPECT_EQ(form_->HighlightedNode(), parent) << "the first Left stayed";
  }
}

// A text field of the editor keeps its own editing keys: Ctrl+Z undoes the
// typing and Ctrl+E goes to the end of the line, where the main window
// would otherwise switch auto zoom or open the file manager. From the tree
// they are the main window's.
TEST_F(EditorFollowsHighlightTest, AFieldKeepsItsOwnEditingKeys) {
  int zoomShown = 0, explorer = 0;
  OpenJob();
  MainTreeHooks.ShowAutoZoom = [&](bool) { ++zoomShown; };
  MainTreeHooks.ExplorerCommand = [&] { ++explorer; };
  ClickAt(NodeOf("R5"));
  const bool zoom = AutoZoom;
  const bool fieldTakesCtrlE = QKeySequence::keyBindings(QKeySequence::MoveToEndOfLine)
                                   .contains(QKeySequence(Qt::CTRL | Qt::Key_E));
  for (QLineEdit *field : {ed_->Description, ed_->Kelt_PNum, ed_->Package}) {
    SCOPED_TRACE(field->objectName().toStdString());
    const QString stored = field->text();
    QTest::mouseClick(field, Qt::LeftButton);
    Key(Qt::Key_End);
    for (const char c : {'X', 'Y'})
      QTest::keyClick(form_->windowHandle(), c);
    ASSERT_EQ(field->text(), stored + "XY");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(field->text(), stored + "XY") << "Ctrl+Z did not undo";
    EXPECT_EQ(AutoZoom, zoom);
    // Ctrl+E is the field's where the platform's key bindings give it one
    // (X11: the end of the line); elsewhere it stays the main window's.
    Key(Qt::Key_Home);
    Key(Qt::Key_E, Qt::ControlModifier);
    if (fieldTakesCtrlE) {
      EXPECT_EQ(field->cursorPosition(), field->text().size()) << "Ctrl+E did not go to the end";
    }
    field->setText(stored);
  }
  EXPECT_EQ(zoomShown, 0);
  EXPECT_EQ(explorer, fieldTakesCtrlE ? 0 : 3);
  explorer = 0;
  TreeKey(Qt::Key_Z);
  EXPECT_EQ(AutoZoom, zoom);
  form_->MainTree->setFocus(Qt::TabFocusReason);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NE(AutoZoom, zoom) << "Ctrl+Z from the tree";
  Key(Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(explorer, 1) << "Ctrl+E from the tree";
  AutoZoom = zoom;
}

// A part type, the root or an attached file highlighted after a part shows
// nothing of the part before it: the buttons stand as in an emptied editor.
TEST_F(EditorFollowsHighlightTest, APartTypeShowsNothingOfThePartBefore) {
  OpenJob();
  ClickAt(NodeOf("R9"));
  TreeKey(Qt::Key_Escape);
  const TLineItemEditor::TFields empty = ed_->Fields();
  for (const char *ref : {"U1", "R2"}) {
    SCOPED_TRACE(ref);
    ClickAt(NodeOf(ref));
    TreeKey(Qt::Key_F8); // hand THT: the other button of each pair
    ClickAt(NodeOf(ref));
    ASSERT_TRUE(ed_->THTPart->isChecked());
    QTreeWidgetItem *type = NodeOf(ref);
    while (TMainForm::NodeLevel(type) > 1)
      type = type->parent();
    ClickAt(type);
    ASSERT_EQ(form_->HighlightedNode(), type);
    EXPECT_EQ(ed_->Fields(), empty);
    EXPECT_FALSE(ed_->THTPart->isChecked());
  }
}

// While the "Total of N Line Item Errors" message of a rebuild stands, the
// tree behind it shows the job and its highlight, not only "BOM Data".
TEST_F(EditorFollowsHighlightTest, TheLineItemErrorsMessageStandsOverTheWholeTree) {
  OpenJob();
  ClickAt(NodeOf("R2"));
  ASSERT_TRUE(LocateRefStr("R3"));
  data_.BOMTable->Edit();
  data_.BOMTable->FieldByName("Desc").SetAsString("ANOTHER DESCRIPTION");
  data_.BOMTable->Post();
  bool told = false;
  messages_.SetAnswerer([&](const TRecordedMessage &m) {
    if (m.Text.startsWith("Total of ")) {
      told = true;
      QTreeWidgetItem *root = form_->MainTree->topLevelItem(0);
      EXPECT_TRUE(root && root->isExpanded()) << "only the root shows";
      EXPECT_EQ(HighlightedRefs(), "R2") << "the highlight is not back";
    }
    return TModalResult(mrOk);
  });
  TreeKey(Qt::Key_F12);
  messages_.SetAnswerer(nullptr);
  EXPECT_TRUE(told) << messages_.Texts().join('|').toStdString();
}

// A netlist opened in place of the job takes what was typed for the job
// before with it, without asking (its parts, R1 among them, are gone with
// that job): the new job shows an empty editor, and UpDate writes nothing.
TEST_F(EditorFollowsHighlightTest, ANetlistOpenedTakesTheTypedValuesWithTheJobBefore) {
  for (const char *ref : {"R1", "U1"}) { // U1 is in the netlist too
    SCOPED_TRACE(ref);
    OpenJob();
    ClickAt(NodeOf(ref));
    UserInput::Type(ed_->Description, "TYPED BEFORE");
    messages_.Clear();
    answers_ << TestSupport::DataPath("netlist/parts.net");
    Menu("LoadSch1");
    ASSERT_TRUE(LocateRefStr("C7")) << "the netlist was not read: "
                                    << messages_.Texts().join('|').toStdString();
    for (const QString &text : messages_.Texts())
      EXPECT_FALSE(text.contains("Drop the changes")) << text.toStdString();
    EXPECT_EQ(HighlightedRefs(), "");
    EXPECT_EQ(ed_->Description->text(), "");
    EXPECT_EQ(ed_->title(), "Line Item Editor");
    const TJob before = Job();
    Press(TKey::UpDate);
    EXPECT_EQ(Job(), before);
  }
}

} // namespace
