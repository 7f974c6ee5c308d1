#include "DecalMap.h"

#include "FileChoice.h"
#include "Messages.h"
#include "Settings.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "QuestionGestures.h"
#include "UserInput.h"
#include "UtilFiles.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>

namespace {

class DecalMapTest : public ::testing::Test {
protected:
  void SetUp() override {
    data_ = std::make_unique<TTW_Data>();
    TW_Data = data_.get();
    CreateDecalNameMapTable(*TW_Data->DecalMapTable);
    CreateUserDecalMapTable(*TW_Data->UDMTable);
    form_ = std::make_unique<TDecalMapForm>();
    SetFileChoiceHook([this](const TFileChoice &c) {
      asked_.push_back(c);
      return answer_;
    });
  }
  void TearDown() override {
    SetFileChoiceHook(nullptr);
    form_.reset();
    TW_Data = nullptr;
    data_.reset();
  }

  TDataTable &Map() { return *TW_Data->DecalMapTable; }
  void Add(const QString &mine, const QString &theirs) {
    Map().Append();
    Map().FieldByName("MyDecalName").SetAsString(mine);
    Map().FieldByName("UsrDecalName").SetAsString(theirs);
    Map().Post();
  }
  QString File(const QString &name) const { return home_.File(name); }

  TestSupport::TempHome home_;
  TMessageRecorder messages_;
  std::unique_ptr<TTW_Data> data_;
  std::unique_ptr<TDecalMapForm> form_;
  std::vector<TFileChoice> asked_;
  QString answer_;
};

} // namespace

TEST(DecalMapFile, LinesPadNamesWithoutCuttingThemAndReadTildesAsBlanks) {
  const QString forty = QString(40, 'D');
  EXPECT_EQ(DecalMapLine({" R 12 ", "MY DECAL"}), QString("R~12").leftJustified(35) + " MY~DECAL");
  EXPECT_EQ(DecalMapLine({forty, "X"}), forty + " X");

  int longLines = 0;
  const std::vector<TDecalMapRow> rows =
      ParseDecalMapLines({forty + " X", "R~12                                MY~DECAL", "ONEFIELD",
                          "", QString(81, 'L') + " X", "Y " + QString(81, 'L')},
                         longLines);
  EXPECT_EQ(rows, std::vector<TDecalMapRow>({{forty, "X"}, {"R 12", "MY DECAL"}}));
  EXPECT_EQ(longLines, 2);
}

TEST_F(DecalMapTest, FileRoundTripInNameOrderWithoutRegardToCase) {
  Add("b-decal", "THEIRS B");
  Add("A-DECAL", "THEIRS A");
  Add(QString(40, 'c'), "THEIRS C");
  answer_ = File("map.dmf");
  form_->WriteDecalMap->click();
  const QStringList lines = ReadTextLines(File("map.dmf"));
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], QString("A-DECAL").leftJustified(35) + " THEIRS~A");
  EXPECT_TRUE(lines[1].startsWith("b-decal"));
  EXPECT_EQ(lines[2], QString(40, 'c') + " THEIRS~C");
  EXPECT_TRUE(TestSupport::ReadAll(File("map.dmf")).endsWith("THEIRS~C\r\n"));
  EXPECT_EQ(form_->DecalMapFileName->text(), File("map.dmf"));

  messages_.QueueAnswer(mrYes);
  form_->ResetMap->click();
  EXPECT_EQ(messages_.Texts(), QStringList{"Delete all 3 rows of the decal map?"});
  EXPECT_EQ(Map().RecordCount(), 0);
  messages_.Clear();
  form_->ReadDecalMap->click();
  EXPECT_EQ(DecalMapRows(Map()), std::vector<TDecalMapRow>({{"A-DECAL", "THEIRS A"},
                                                            {"b-decal", "THEIRS B"},
                                                            {QString(40, 'c'), "THEIRS C"}}));
  EXPECT_TRUE(messages_.Texts().isEmpty());

  // An empty table gives an empty file. No keeps the rows.
  form_->ResetMap->click();
  EXPECT_EQ(Map().RecordCount(), 3);
  messages_.QueueAnswer(mrYes);
  form_->ResetMap->click();
  messages_.Clear();
  messages_.QueueAnswer(mrYes); // the file written before is replaced
  form_->WriteDecalMap->click();
  EXPECT_EQ(messages_.Texts(),
            QStringList{File("map.dmf") + " already exists.\nDo you want to replace it?"});
  EXPECT_TRUE(TestSupport::ReadAll(File("map.dmf")).isEmpty());
}

TEST_F(DecalMapTest, ReadReplacesTheTableOnlyWhenTheWholeFileIsRead) {
  Add("KEEP", "ME");
  answer_ = File("missing.dmf");
  form_->ReadDecalMap->click();
  EXPECT_EQ(messages_.Texts().size(), 1); // the file error
  EXPECT_EQ(DecalMapRows(Map()), std::vector<TDecalMapRow>({{"KEEP", "ME"}}));
  messages_.Clear();

  // Windows-1252 bytes, an over-long name and a one-field line.
  TestSupport::WriteAll(File("old.dmf"), "R\xe9sistance   DECAL\r\nSOLO\r\n" + QByteArray(90, 'L') +
                                             " X\r\nC1 CAP\r\n");
  answer_ = File("old.dmf");
  form_->ReadDecalMap->click();
  EXPECT_EQ(DecalMapRows(Map()),
            std::vector<TDecalMapRow>({{"C1", "CAP"}, {"Résistance", "DECAL"}}));
  EXPECT_EQ(messages_.Texts(),
            QStringList{"Decal Map Lines Skipped (Name Longer Than 80 Characters): 1"});
}

TEST_F(DecalMapTest, DialogsOpenWhereTheSettingsFileLies) {
  QDir().mkpath(File("Data"));
  const QString ini = File("Data/Tarnwick.ini");
  TestSupport::WriteAll(ini, "[Defaults]\r\nDecalMapFile=C:\\Tarnwick\\Maps\\board.dmf\r\n");
  LoadSettings(ini);
  EXPECT_EQ(form_->DecalMapFileName->text(), home_.Path() + "/Maps/board.dmf");
  form_->ReadDecalMap->click();
  form_->WriteDecalMap->click();
  ASSERT_EQ(asked_.size(), 2u);
  for (const TFileChoice &c : asked_) {
    EXPECT_EQ(c.Folder, home_.Path() + "/Maps");
    EXPECT_EQ(c.FileName, "board.dmf");
  }
  EXPECT_FALSE(asked_[0].Save);
  EXPECT_EQ(asked_[0].Title, "Read Decal Map File");
  EXPECT_TRUE(asked_[1].Save);
  EXPECT_EQ(asked_[1].Title, "Select .dmf File for Decal Map Write");
}

TEST_F(DecalMapTest, GridShowsTheMapAndTheNavigatorWalksIt) {
  Add("U1", "SO8");
  Add("U2", "SO14");
  for (const char *decal : {"OTHER1", "OTHER2"}) {
    TW_Data->UDMTable->Append();
    TW_Data->UDMTable->FieldByName("DecalName").SetAsString(decal);
    TW_Data->UDMTable->FieldByName("Package").SetAsString("P");
    TW_Data->UDMTable->Post();
  }
  TW_Data->UDMTable->First();
  form_->show();
  QTableView *grid = form_->DecalMapGrid;
  ASSERT_EQ(grid->model()->rowCount(), 2);
  EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Local Decal / RefDes");
  EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), "Target Decal Name");
  EXPECT_TRUE(grid->isColumnHidden(0));

  form_->NavLast->click();
  EXPECT_EQ(grid->currentIndex().row(), 1);
  EXPECT_EQ(Map().FieldByName("MyDecalName").AsString(), "U2");
  EXPECT_EQ(TW_Data->UDMTable->RecNo(), 1); // the job's own decal map stays where it was
  form_->NavFirst->click();
  EXPECT_EQ(Map().FieldByName("MyDecalName").AsString(), "U1");
  EXPECT_EQ(TW_Data->UDMTable->RecNo(), 1);

  // A grid edit reaches the table.
  grid->model()->setData(grid->model()->index(0, 2), "SOIC8");
  EXPECT_EQ(DecalMapRows(Map())[0].UsrDecalName, "SOIC8");
  messages_.QueueAnswer(mrYes);
  form_->NavDelete->click();
  EXPECT_EQ(DecalMapRows(Map()), std::vector<TDecalMapRow>({{"U2", "SO14"}}));
}

namespace {

// The open cell editor of the grid (the closed ones are hidden until deleted).
QLineEdit *CellEditor(QTableView *grid) {
  for (QLineEdit *edit : grid->viewport()->findChildren<QLineEdit *>())
    if (edit->isVisible())
      return edit;
  return nullptr;
}

// The rows as "name=target", in the table's order.
QStringList Pairs(TDataTable &table) {
  QStringList pairs;
  for (const TDecalMapRow &r : DecalMapRows(table))
    pairs << r.MyDecalName + "=" + r.UsrDecalName;
  return pairs;
}

QStringList ViewWarnings;
void KeepWarnings(QtMsgType type, const QMessageLogContext &, const QString &text) {
  if (type == QtWarningMsg || type == QtCriticalMsg)
    ViewWarnings << text;
}

} // namespace

TEST_F(DecalMapTest, TypedNamesAndTargetsStayWithTheirRecordAcrossTheResort) {
  Add("ZZZ", "LAST");
  Add("AAA", "FIRST");
  form_->show();
  QTableView *grid = form_->DecalMapGrid;
  ViewWarnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler(KeepWarnings);

  // Two new rows, each named and given its target by keys: Tab goes from the
  // name to the target of the same record, although naming it re-sorts the rows.
  const struct {
    const char *Mine, *Theirs;
  } typed[] = {{"R0402", "RES_0402"}, {"MSOP-8T", "MSOP 8 PIN"}};
  for (const auto &t : typed) {
    SCOPED_TRACE(t.Mine);
    QTest::mouseClick(form_->NavInsert, Qt::LeftButton);
    QLineEdit *name = CellEditor(grid);
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, t.Mine);
    QTest::keyClick(name, Qt::Key_Tab);
    QLineEdit *target = CellEditor(grid);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(grid->model()->data(grid->currentIndex().siblingAtColumn(1)).toString(), t.Mine);
    QTest::keyClicks(target, t.Theirs);
    QTest::keyClick(target, Qt::Key_Return);
    QCoreApplication::processEvents(); // Enter commits once the editor has seen it
  }

  // A double click renames a record so that it moves; its target follows.
  const int aaa = 0;
  ASSERT_EQ(grid->model()->data(grid->model()->index(aaa, 1)).toString(), "AAA");
  const QPoint cell = grid->visualRect(grid->model()->index(aaa, 1)).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
  QLineEdit *rename = CellEditor(grid);
  ASSERT_NE(rename, nullptr);
  rename->selectAll();
  QTest::keyClicks(rename, "ZZZ1");
  QTest::keyClick(rename, Qt::Key_Tab);
  QLineEdit *retarget = CellEditor(grid);
  ASSERT_NE(retarget, nullptr);
  retarget->selectAll();
  QTest::keyClicks(retarget, "MOVED");
  QTest::keyClick(retarget, Qt::Key_Return);
  QCoreApplication::processEvents();
  qInstallMessageHandler(previous);

  EXPECT_EQ(Pairs(Map()),
            QStringList({"MSOP-8T=MSOP 8 PIN", "R0402=RES_0402", "ZZZ=LAST", "ZZZ1=MOVED"}));
  EXPECT_EQ(grid->model()->data(grid->currentIndex()).toString(), "MOVED");
  EXPECT_TRUE(ViewWarnings.isEmpty()) << ViewWarnings.join('|').toStdString();
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
}

TEST_F(DecalMapTest, NameColumnShowsItsWholeTitleAtEveryOpening) {
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    form_->show();
    const QHeaderView *header = form_->DecalMapGrid->horizontalHeader();
    EXPECT_GE(header->sectionSize(1), header->sectionSizeHint(1));
    EXPECT_GE(header->sectionSize(1),
              header->fontMetrics().horizontalAdvance("Local Decal / RefDes"));
    form_->hide();
  }
}

// ---- What each command acts on ---------------------------------------------------

namespace {

class DecalMapCommandsTest : public DecalMapTest {
protected:
  void Fill() {
    Map().EmptyTable();
    Add("A1", "X1");
    Add("B2", "X2");
    Add("C3", "X3");
  }
  QTableView *Grid() { return form_->DecalMapGrid; }
  QModelIndex Cell(int row) { return Grid()->model()->index(row, 1); }
  // A click on the row's name, as the window system delivers it.
  void ClickRow(int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, mods,
                      UserInput::RowPoint(Grid(), Cell(row)));
    QCoreApplication::processEvents();
  }
  static QString Shown(const QString &name) { return name.isEmpty() ? "()" : name; }
  QString Rows() {
    QStringList names;
    for (const TDecalMapRow &r : DecalMapRows(Map()))
      names << Shown(r.MyDecalName);
    return names.join(' ');
  }
  // The rows the user sees highlighted.
  QString Highlighted() {
    QStringList names;
    for (const QModelIndex &i : Grid()->selectionModel()->selectedRows(1))
      names << Shown(i.data().toString());
    return names.isEmpty() ? "-" : names.join(' ');
  }
  // The row whose cell editor is open.
  QString Editing() {
    QLineEdit *editor = CellEditor(Grid());
    if (!editor)
      return "-";
    return Shown(Grid()->indexAt(editor->geometry().center()).siblingAtColumn(1).data().toString());
  }
  QString Said() { return messages_.Texts().isEmpty() ? "-" : messages_.Texts().join('|'); }
  // What the user has before them: "said; rows; highlighted; editing".
  QString State() { return Said() + "; " + Rows() + "; " + Highlighted() + "; " + Editing(); }
  // Three rows, nothing highlighted, ZZZ being renamed: "AA" typed into its
  // name's cell and not stored yet.
  void RenameZZZToAAUnstored() {
    if (CellEditor(Grid()))
      QTest::keyClick(CellEditor(Grid()), Qt::Key_Escape);
    Map().EmptyTable();
    Add("A0603", "RES_0603");
    Add("K1", "KT");
    Add("ZZZ", "ZT");
    Grid()->clearSelection();
    UserInput::EditCell(Grid(), Cell(2), "AA");
  }
};

} // namespace

// Every command of the window (navigator buttons, the edit keys, a double
// click, Reset) from each state of the grid: a row highlighted by a click,
// none after a Ctrl+click took the highlight away, none after the map was
// read anew, a row clicked after that. A command finds its row only
// through the highlight: with none it says why and acts on nothing, and
// Delete asks, naming the row, No first.
TEST_F(DecalMapCommandsTest, EveryCommandFromEveryState) {
  answer_ = File("three.dmf");
  TestSupport::WriteAll(answer_, "A1 X1\r\nB2 X2\r\nC3 X3\r\n");
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  const QString none = "Select a row of the map first.";
  struct TState {
    const char *Name;
    std::function<void()> Enter;
  };
  const TState states[] = {
      {"B2 clicked", [&] { ClickRow(1); }},
      {"B2 Ctrl+clicked off",
       [&] {
         ClickRow(1);
         ClickRow(1, Qt::ControlModifier);
       }},
      {"B2 clicked, the map read anew",
       [&] {
         ClickRow(1);
         UserInput::Click(form_->ReadDecalMap);
         Grid()->setFocus(); // the grid makes its first row current, unhighlighted
       }},
      {"the map read anew, C3 clicked",
       [&] {
         UserInput::Click(form_->ReadDecalMap);
         ClickRow(2);
       }},
      {"B2 clicked, the window closed and opened again",
       [&] {
         ClickRow(1);
         form_->close();
         form_->show();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
       }},
  };
  struct TCommand {
    const char *Name;
    std::function<void()> Act;
  };
  const TCommand commands[] = {
      {"|<", [&] { UserInput::Click(form_->NavFirst); }},
      {"<", [&] { UserInput::Click(form_->NavPrior); }},
      {">", [&] { UserInput::Click(form_->NavNext); }},
      {">|", [&] { UserInput::Click(form_->NavLast); }},
      {"+", [&] { UserInput::Click(form_->NavInsert); }},
      {"- No",
       [&] {
         messages_.QueueAnswer(mrNo);
         UserInput::Click(form_->NavDelete);
       }},
      {"- Yes",
       [&] {
         messages_.QueueAnswer(mrYes);
         UserInput::Click(form_->NavDelete);
       }},
      {"F2", [&] { QTest::keyClick(Grid(), Qt::Key_F2); }},
      {"typed Z", [&] { QTest::keyClick(Grid(), Qt::Key_Z); }},
      {"double click A1", [&] { UserInput::DoubleClick(Grid()->viewport(), UserInput::RowPoint(Grid(), Cell(0))); }},
      {"ResetTable No",
       [&] {
         messages_.QueueAnswer(mrNo);
         UserInput::Click(form_->ResetMap);
       }},
  };
  // What each command did: "what was said; the rows; the highlight; the
  // row being edited".
  const QString asked2 = "Delete decal map row B2 -> X2?";
  const QString asked3 = "Delete decal map row C3 -> X3?";
  const QString reset = "Delete all 3 rows of the decal map?";
  const std::vector<QString> clickedB2 = {
      "-; A1 B2 C3; A1; -",           "-; A1 B2 C3; A1; -",
      "-; A1 B2 C3; C3; -",           "-; A1 B2 C3; C3; -",
      "-; () A1 B2 C3; (); ()",       asked2 + "; A1 B2 C3; B2; -",
      asked2 + "; A1 C3; C3; -",      "-; A1 B2 C3; B2; B2",
      "-; A1 B2 C3; B2; B2",          "-; A1 B2 C3; A1; A1",
      reset + "; A1 B2 C3; B2; -"};
  const std::vector<QString> noneHighlighted = {
      "-; A1 B2 C3; A1; -",       none + "; A1 B2 C3; -; -",
      none + "; A1 B2 C3; -; -",  "-; A1 B2 C3; C3; -",
      "-; () A1 B2 C3; (); ()",   none + "; A1 B2 C3; -; -",
      none + "; A1 B2 C3; -; -",  none + "; A1 B2 C3; -; -",
      none + "; A1 B2 C3; -; -",  "-; A1 B2 C3; A1; A1",
      reset + "; A1 B2 C3; -; -"};
  const std::vector<QString> clickedC3 = {
      "-; A1 B2 C3; A1; -",           "-; A1 B2 C3; B2; -",
      "-; A1 B2 C3; C3; -",           "-; A1 B2 C3; C3; -",
      "-; () A1 B2 C3; (); ()",       asked3 + "; A1 B2 C3; C3; -",
      asked3 + "; A1 B2; B2; -",      "-; A1 B2 C3; C3; C3",
      "-; A1 B2 C3; C3; C3",          "-; A1 B2 C3; A1; A1",
      reset + "; A1 B2 C3; C3; -"};
  const std::map<QString, std::vector<QString>> expected = {
      {"B2 clicked", clickedB2},
      {"B2 Ctrl+clicked off", noneHighlighted},
      {"B2 clicked, the map read anew", noneHighlighted},
      {"the map read anew, C3 clicked", clickedC3},
      {"B2 clicked, the window closed and opened again", noneHighlighted},
  };
  for (const TState &state : states)
    for (size_t c = 0; c < std::size(commands); ++c) {
      SCOPED_TRACE(std::string(state.Name) + ", " + commands[c].Name);
      if (CellEditor(Grid()))
        QTest::keyClick(CellEditor(Grid()), Qt::Key_Escape);
      Fill();
      Grid()->clearSelection();
      state.Enter();
      messages_.Clear();
      commands[c].Act();
      EXPECT_EQ(State(), expected.at(state.Name)[c]);
    }
}

// A command clicked while a cell's editor is open, the new name typed but
// not stored: the question box takes the focus, which would store the name
// and re-sort the rows under the command. Every command first ends the
// edit and acts on the row as it then stands; the question names it.
TEST_F(DecalMapCommandsTest, EveryCommandWithACellEditorOpen) {
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  struct TCommand {
    const char *Name;
    std::vector<TModalResult> Answers;
    std::function<void()> Act;
  };
  const TCommand commands[] = {
      {"|<", {}, [&] { UserInput::Click(form_->NavFirst); }},
      {"<", {}, [&] { UserInput::Click(form_->NavPrior); }},
      {">", {}, [&] { UserInput::Click(form_->NavNext); }},
      {">|", {}, [&] { UserInput::Click(form_->NavLast); }},
      {"+", {}, [&] { UserInput::Click(form_->NavInsert); }},
      {"- No", {mrNo}, [&] { UserInput::Click(form_->NavDelete); }},
      {"- Yes", {mrYes}, [&] { UserInput::Click(form_->NavDelete); }},
      {"Reset No", {mrNo}, [&] { UserInput::Click(form_->ResetMap); }},
      {"Reset Yes", {mrYes}, [&] { UserInput::Click(form_->ResetMap); }},
      {"Write Map File",
       {},
       [&] {
         answer_ = File("typed.dmf");
         UserInput::Click(form_->WriteDecalMap);
       }},
      {"F2 in the editor", {}, [&] { QTest::keyClick(CellEditor(Grid()), Qt::Key_F2); }},
  };
  const QString asked = "Delete decal map row AA -> ZT?";
  const QString reset = "Delete all 3 rows of the decal map?";
  // "what was said; the rows; the highlight; the row being edited"
  const QString expected[] = {
      "-; A0603 AA K1; A0603; -",        "-; A0603 AA K1; A0603; -",
      "-; A0603 AA K1; K1; -",           "-; A0603 AA K1; K1; -",
      "-; () A0603 AA K1; (); ()",       asked + "; A0603 AA K1; AA; -",
      asked + "; A0603 K1; K1; -",       reset + "; A0603 AA K1; AA; -",
      reset + "; ; -; -",                "-; A0603 AA K1; AA; -",
      "-; A0603 K1 ZZZ; ZZZ; ZZZ"};
  for (size_t c = 0; c < std::size(commands); ++c) {
    SCOPED_TRACE(commands[c].Name);
    RenameZZZToAAUnstored();
    ASSERT_EQ(Rows(), "A0603 K1 ZZZ"); // the name is not stored yet
    messages_.Clear();
    messages_.SetAnswerer(QuestionGestures::OnShownBox(commands[c].Answers));
    commands[c].Act();
    QCoreApplication::processEvents();
    messages_.SetAnswerer(nullptr);
    EXPECT_EQ(State(), expected[c]);
  }
  EXPECT_EQ(ReadTextLines(File("typed.dmf")).join('|').simplified(),
            "A0603 RES_0603|AA ZT|K1 KT");
}

// A click while a name is being typed: storing the name re-sorts the map,
// and another record slides under the pointer. The click, on a cell or on
// a row's header, lands on the record that showed there when it was made,
// and what is typed next goes into that record.
TEST_F(DecalMapCommandsTest, AClickDuringARenameLandsOnTheRecordThatWasUnderThePointer) {
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  const struct {
    const char *Where;
    bool Header;
  } clicks[] = {{"the target cell", false}, {"the row header", true}};
  for (const auto &click : clicks) {
    SCOPED_TRACE(click.Where);
    if (CellEditor(Grid()))
      QTest::keyClick(CellEditor(Grid()), Qt::Key_Escape);
    Map().EmptyTable();
    for (const char *name : {"AA", "DD", "EE", "FF"})
      Add(name, QString(name) + "T");
    Grid()->clearSelection();
    UserInput::EditCell(Grid(), Cell(1), "YY");
    const QModelIndex ee = Grid()->model()->index(2, 2);
    ASSERT_EQ(ee.siblingAtColumn(1).data().toString(), "EE");
    if (click.Header) {
      QHeaderView *rows = Grid()->verticalHeader();
      QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(rows->width() / 2,
                               rows->sectionViewportPosition(2) + rows->sectionSize(2) / 2));
      QTest::keyClick(Grid(), Qt::Key_Right);
    } else {
      QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                        Grid()->visualRect(ee).center());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(Highlighted(), "EE");
    for (const QChar c : QString("NEWTARGET")) // to the focused widget, as typed
      QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    ASSERT_NE(CellEditor(Grid()), nullptr);
    QTest::keyClick(CellEditor(Grid()), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Pairs(Map()), QStringList({"AA=AAT", "EE=NEWTARGET", "FF=FFT", "YY=DDT"}));
    EXPECT_EQ(Said(), "-");
  }
}

// A name longer than the map holds is not cut: Enter asks, No keeps it in
// its editor, Yes drops it and the row keeps its name.
TEST_F(DecalMapCommandsTest, ANameTooLongForTheMapIsAskedAboutNotCut) {
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  Fill();
  const QString longName = QString(DecalMapFieldLength + 1, 'L');
  UserInput::EditCell(Grid(), Cell(1), longName);
  messages_.QueueAnswer(mrNo);
  QTest::keyClick(CellEditor(Grid()), Qt::Key_Return);
  QCoreApplication::processEvents();
  ASSERT_EQ(messages_.Messages().size(), 1u) << Said().toStdString();
  EXPECT_TRUE(messages_.Texts()[0].startsWith("The text typed in the cell was not stored: " + longName));
  EXPECT_EQ(messages_.Messages()[0].DefaultButton, mbNo);
  ASSERT_NE(CellEditor(Grid()), nullptr);
  EXPECT_EQ(CellEditor(Grid())->text(), longName);
  EXPECT_EQ(Rows(), "A1 B2 C3");
  messages_.Clear();
  messages_.QueueAnswer(mrYes);
  QTest::keyClick(CellEditor(Grid()), Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(messages_.Messages().size(), 1u);
  EXPECT_EQ(CellEditor(Grid()), nullptr);
  EXPECT_EQ(Rows(), "A1 B2 C3");
}

// Each key pressed in a cell editor whose new name is not stored yet: the
// key acts on the row as it stands once the name is stored (Esc drops the
// name and stores nothing).
TEST_F(DecalMapCommandsTest, EveryKeyWithACellEditorOpen) {
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  const struct {
    const char *Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    const char *Expected; // "what was said; the rows; the highlight; the row being edited"
  } keys[] = {
      {"Enter", Qt::Key_Return, Qt::NoModifier, "-; A0603 AA K1; AA; -"},
      {"Tab", Qt::Key_Tab, Qt::NoModifier, "-; A0603 AA K1; AA; AA"},
      // Back from the first cell of AA, as it stands, to the last of the row above.
      {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "-; A0603 AA K1; A0603; A0603"},
      {"Esc", Qt::Key_Escape, Qt::NoModifier, "-; A0603 K1 ZZZ; ZZZ; -"},
      {"Down", Qt::Key_Down, Qt::NoModifier, "-; A0603 AA K1; K1; -"},
      {"Up", Qt::Key_Up, Qt::NoModifier, "-; A0603 AA K1; A0603; -"},
  };
  for (const auto &k : keys) {
    SCOPED_TRACE(k.Name);
    RenameZZZToAAUnstored();
    messages_.Clear();
    QTest::keyClick(QApplication::focusWidget(), k.Key, k.Mods);
    QCoreApplication::processEvents();
    EXPECT_EQ(State(), k.Expected);
  }
}

// "+" adds a row to type into, and a row the user leaves blank is not
// stored: Esc in its first edit, or Enter, Tab or a click with nothing
// typed, takes it away again. A row with one name is kept in the grid but
// not written to the map file, which the reader could not read back; the
// file gets no blank line, and the user is told.
TEST_F(DecalMapCommandsTest, ANewRowLeftBlankIsNotStoredNorWritten) {
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  Fill();
  const struct {
    const char *Name;
    std::function<void()> End;
  } endings[] = {
      {"Esc", [&] { QTest::keyClick(form_->windowHandle(), Qt::Key_Escape); }},
      {"Enter", [&] { QTest::keyClick(form_->windowHandle(), Qt::Key_Return); }},
      {"Tab, Esc",
       [&] {
         QTest::keyClick(form_->windowHandle(), Qt::Key_Tab);
         QTest::keyClick(form_->windowHandle(), Qt::Key_Escape);
       }},
      {"a click on A1", [&] { ClickRow(1); }},
      {"Write Map File",
       [&] {
         answer_ = File("blank.dmf");
         UserInput::Click(form_->WriteDecalMap);
       }},
  };
  for (const auto &ending : endings) {
    SCOPED_TRACE(ending.Name);
    messages_.Clear();
    UserInput::Click(form_->NavInsert);
    ASSERT_NE(CellEditor(Grid()), nullptr);
    ASSERT_EQ(Rows(), "() A1 B2 C3");
    ending.End();
    QCoreApplication::processEvents();
    EXPECT_EQ(Rows(), "A1 B2 C3");
    EXPECT_TRUE(form_->isVisible());
    EXPECT_EQ(Said(), "-");
  }
  EXPECT_EQ(ReadTextLines(File("blank.dmf")).join('|').simplified(), "A1 X1|B2 X2|C3 X3");

  // A new row given its name only, and one given its target only.
  for (const bool name : {true, false}) {
    UserInput::Click(form_->NavInsert);
    if (!name)
      QTest::keyClick(form_->windowHandle(), Qt::Key_Tab);
    QTest::keyClicks(CellEditor(Grid()), name ? "R9" : "T9");
    QTest::keyClick(form_->windowHandle(), Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(Rows(), "() A1 B2 C3 R9");
  messages_.Clear();
  answer_ = File("half.dmf");
  UserInput::Click(form_->WriteDecalMap);
  const QStringList lines = ReadTextLines(answer_);
  EXPECT_EQ(lines.join('|').simplified(), "A1 X1|B2 X2|C3 X3");
  EXPECT_EQ(Said(), "Decal Map Rows Not Written (Only One Name): 2");
}

// A map in any line end or encoding a user's editor leaves is read; a file
// of another kind, or no map at all, is refused by name and the rows and
// the file field stay.
TEST_F(DecalMapTest, ReadMapFileTakesMapsOnlyWhateverTheirEncoding) {
  const QByteArray line1 = QString("R0603").leftJustified(35).toLatin1() + " MY~R0603";
  const QByteArray line2 = QString("U1").leftJustified(35).toLatin1() + " SO8";
  const auto utf16 = [](const QByteArray &text) {
    const QString s = QString::fromLatin1(text);
    return QByteArray("\xFF\xFE", 2) +
           QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
  };
  const std::vector<TDecalMapRow> mapRows{{"R0603", "MY R0603"}, {"U1", "SO8"}};
  const struct {
    const char *What;
    QByteArray Bytes;
    bool Read;
  } cases[] = {
      {"CR LF", line1 + "\r\n" + line2 + "\r\n", true},
      {"LF", line1 + "\n" + line2 + "\n", true},
      {"CR", line1 + "\r" + line2 + "\r", true},
      {"UTF-8 mark", "\xEF\xBB\xBF" + line1 + "\r\n" + line2 + "\r\n", true},
      {"UTF-16 mark", utf16(line1 + "\r\n" + line2 + "\r\n"), true},
      {"cut in half", line1 + "\r\n" + line2 + "\r\n" + line2.left(10), true},
      {"hand-made, one blank", "R0603 MY~R0603\r\nU1 SO8\r\n", true},
      {"a PADS netlist", "*PADS-PCB*\r\n*PART*\r\nR1 10K@R0603\r\n*END*\r\n", false},
      {"a PNG", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), false},
      {"random bytes", QByteArray("\x01\x02\x03\xFF\xFE\x00\x10 x", 10), false},
      {"an empty file", "", false},
      {"a parts list", "R1         10K              0805\r\nC1         1nF              0603\r\n",
       false},
      {"a placement export",
       "RefDes    Decal                         X        Y     Rotation\r\n"
       "R1        R0603                          100     200       0\r\n",
       false},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    Map().EmptyTable();
    Add("KEEP", "ME");
    form_->DecalMapFileName->setText(File("kept.dmf"));
    messages_.Clear();
    answer_ = File(QStringLiteral("in%1.dmf").arg(++n));
    TestSupport::WriteAll(answer_, c.Bytes);
    form_->ReadDecalMap->click();
    if (c.Read) {
      EXPECT_EQ(DecalMapRows(Map()), mapRows);
      EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("|").toStdString();
      EXPECT_EQ(form_->DecalMapFileName->text(), answer_);
    } else {
      EXPECT_EQ(DecalMapRows(Map()), std::vector<TDecalMapRow>({{"KEEP", "ME"}}));
      ASSERT_EQ(messages_.Texts().size(), 1);
      EXPECT_TRUE(messages_.Texts()[0].startsWith(answer_ + " is "));
      EXPECT_TRUE(messages_.Texts()[0].endsWith("Nothing was Read or Changed."));
      EXPECT_EQ(form_->DecalMapFileName->text(), File("kept.dmf"));
    }
  }
}
