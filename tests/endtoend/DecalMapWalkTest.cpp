// A new user on the installed layout keeps a decal map: Edit > DecalMap,
// a map file read, a row clicked and the highlight taken away again with
// Ctrl+click, then "-": nothing is deleted and the window says why. A row
// clicked and "-": the question names it and No keeps it; Yes deletes only
// that row, and the next "-" asks again for the row now highlighted.
// Written back, the file holds what the grid shows. A click while a name
// is typed lands on the row that showed under the pointer.
#include "DecalMap.h"
#include "HomeFiles.h"
#include "Messages.h"
#include "QuestionGestures.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "WalkSupport.h"

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace WalkSupport;

QStringList Names(QTableView *grid) {
  QStringList names;
  for (int row = 0; row < grid->model()->rowCount(); ++row)
    names << grid->model()->index(row, 1).data().toString();
  return names;
}

void ClickRow(QTableView *grid, int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods,
                    UserInput::RowPoint(grid, grid->model()->index(row, 1)));
  QCoreApplication::processEvents();
}

TEST(DecalMapWalk, MinusDeletesOnlyTheHighlightedRowAndAsksFirst) {
  TMessageRecorder messages; // questions take their default (No) unless queued
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  const QString map = HomePath(THomeFile::BOMsDir) + "board.dmf";
  TestSupport::WriteAll(map, "R0402  RES_0402\r\nSOT23  SOT-23-3\r\nU1  SOIC-8\r\n");

  ASSERT_TRUE(Trigger("DecalMap1")); // Edit > DecalMap
  ASSERT_TRUE(DecalMapForm && DecalMapForm->isVisible());
  QTableView *grid = DecalMapForm->DecalMapGrid;
  session.FileAnswers << map;
  UserInput::Click(DecalMapForm->ReadDecalMap);
  ASSERT_EQ(Names(grid), QStringList({"R0402", "SOT23", "U1"}));

  // Read anew, nothing is highlighted: "-" says why.
  messages.Clear();
  UserInput::Click(DecalMapForm->NavDelete);
  EXPECT_EQ(messages.Texts(), QStringList{"Select a row of the map first."});
  // SOT23 clicked, then Ctrl+clicked: no row highlighted, "-" twice.
  ClickRow(grid, 1);
  ClickRow(grid, 1, Qt::ControlModifier);
  messages.Clear();
  UserInput::Click(DecalMapForm->NavDelete);
  UserInput::Click(DecalMapForm->NavDelete);
  EXPECT_EQ(messages.Texts(), QStringList({"Select a row of the map first.",
                                           "Select a row of the map first."}));
  EXPECT_EQ(Names(grid), QStringList({"R0402", "SOT23", "U1"}));

  // SOT23 clicked: "-" asks, naming it; No (the default) keeps it.
  ClickRow(grid, 1);
  messages.Clear();
  UserInput::Click(DecalMapForm->NavDelete);
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_EQ(messages.Texts(), QStringList{"Delete decal map row SOT23 -> SOT-23-3?"});
  EXPECT_EQ(messages.Messages()[0].DefaultButton, unsigned(mbNo));
  EXPECT_EQ(Names(grid), QStringList({"R0402", "SOT23", "U1"}));
  // Yes deletes that row alone; the next "-" asks for the row highlighted now.
  messages.Clear();
  messages.QueueAnswer(mrYes);
  UserInput::Click(DecalMapForm->NavDelete);
  EXPECT_EQ(Names(grid), QStringList({"R0402", "U1"}));
  UserInput::Click(DecalMapForm->NavDelete);
  EXPECT_EQ(messages.Texts(), QStringList({"Delete decal map row SOT23 -> SOT-23-3?",
                                           "Delete decal map row U1 -> SOIC-8?"}));
  EXPECT_EQ(Names(grid), QStringList({"R0402", "U1"}));

  // Written back over the file it was read from, once the user says Yes:
  // the file holds the two rows left.
  session.FileAnswers << map;
  messages.Clear();
  messages.QueueAnswer(mrYes);
  UserInput::Click(DecalMapForm->WriteDecalMap);
  EXPECT_EQ(messages.Texts(), QStringList{map + " already exists.\nDo you want to replace it?"});
  const QStringList lines = ReadTextLines(map);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith("R0402"));
  EXPECT_TRUE(lines[1].startsWith("U1"));
  DecalMapForm->close();
}

// A row renamed in its cell and not yet stored when "-" is clicked: the
// question box takes the focus, which stores the name and re-sorts the map.
// The question names the row as it stands (AA -> ZT) and Yes deletes that
// row only; the file written holds the other two.
TEST(DecalMapWalk, MinusDuringACellEditNamesAndDeletesTheRowAsTyped) {
  TMessageRecorder messages;
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  const QString map = HomePath(THomeFile::BOMsDir) + "typed.dmf";
  TestSupport::WriteAll(map, "A0603  RES_0603\r\nK1  KT\r\nZZZ  ZT\r\n");
  ASSERT_TRUE(Trigger("DecalMap1")); // Edit > DecalMap
  ASSERT_TRUE(DecalMapForm && DecalMapForm->isVisible());
  QTableView *grid = DecalMapForm->DecalMapGrid;
  session.FileAnswers << map;
  UserInput::Click(DecalMapForm->ReadDecalMap);
  ASSERT_EQ(Names(grid), QStringList({"A0603", "K1", "ZZZ"}));

  UserInput::EditCell(grid, grid->model()->index(2, 1), "AA");
  ASSERT_EQ(Names(grid), QStringList({"A0603", "K1", "ZZZ"})); // not stored yet
  messages.Clear(); // what the start said
  messages.SetAnswerer(QuestionGestures::OnShownBox({mrYes}));
  UserInput::Click(DecalMapForm->NavDelete);
  messages.SetAnswerer(nullptr);
  EXPECT_EQ(messages.Texts(), QStringList{"Delete decal map row AA -> ZT?"});
  EXPECT_EQ(Names(grid), QStringList({"A0603", "K1"}));

  session.FileAnswers << map;
  messages.Clear();
  messages.QueueAnswer(mrYes); // the chooser's replace question
  UserInput::Click(DecalMapForm->WriteDecalMap);
  EXPECT_EQ(messages.Texts(), QStringList{map + " already exists.\nDo you want to replace it?"});
  const QStringList lines = ReadTextLines(map);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith("A0603"));
  EXPECT_TRUE(lines[1].startsWith("K1"));
  DecalMapForm->close();
}

// The map read from a file, DD renamed YY in its cell and, before Enter, a
// click on the target of the row showing EE: storing the name re-sorts the
// map and FF slides under the pointer. The click lands on EE, NEWTARGET
// typed and Enter go into EE's target, and the file written holds it.
TEST(DecalMapWalk, AClickDuringARenameLandsOnTheRowThatShowedThere) {
  TMessageRecorder messages;
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  const QString map = HomePath(THomeFile::BOMsDir) + "rename.dmf";
  TestSupport::WriteAll(map, "AA  AAT\r\nDD  DDT\r\nEE  EET\r\nFF  FFT\r\n");
  ASSERT_TRUE(Trigger("DecalMap1")); // Edit > DecalMap
  ASSERT_TRUE(DecalMapForm && DecalMapForm->isVisible());
  QTableView *grid = DecalMapForm->DecalMapGrid;
  session.FileAnswers << map;
  UserInput::Click(DecalMapForm->ReadDecalMap);
  ASSERT_EQ(Names(grid), QStringList({"AA", "DD", "EE", "FF"}));

  UserInput::EditCell(grid, grid->model()->index(1, 1), "YY");
  const QModelIndex eeTarget = grid->model()->index(2, 2);
  ASSERT_EQ(eeTarget.data().toString(), "EET");
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                    grid->visualRect(eeTarget).center());
  QCoreApplication::processEvents();
  ASSERT_EQ(Names(grid), QStringList({"AA", "EE", "FF", "YY"}));
  for (const QChar c : QStringLiteral("NEWTARGET")) // to the focused widget, as typed
    QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  QTest::keyClick(DecalMapForm->windowHandle(), Qt::Key_Return);
  QCoreApplication::processEvents();

  session.FileAnswers << map;
  messages.Clear();
  messages.QueueAnswer(mrYes); // the chooser's replace question
  UserInput::Click(DecalMapForm->WriteDecalMap);
  const QStringList lines = ReadTextLines(map);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[1].simplified(), "EE NEWTARGET");
  EXPECT_EQ(lines[2].simplified(), "FF FFT");
  EXPECT_EQ(lines[3].simplified(), "YY DDT");
  DecalMapForm->close();
}

} // namespace
