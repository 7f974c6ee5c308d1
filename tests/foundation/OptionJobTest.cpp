/*
 * Drives TJobOptionForm, the job options window, with clicks, keys and focus changes and checks
 * what reaches the job. A user click on a clockwise box reverses the rotations of one side's parts
 * after a Yes, while changes made by the program turn no part. Plug-in name fields are checked
 * when left, on Return or on closing the window. The Gerber offsets must be whole numbers and
 * reach JobOptions only when their field is left. The fixture builds the job tables in its own
 * TTW_Data, replaces the file dialog with a recorder that returns answer, and logs the view
 * refresh hooks into calls.
 */
#include "OptionJob.h"

#include "AOT.h"
#include "GlobalData.h"
#include "Messages.h"
#include "Settings.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "UserInput.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using TestSupport::TempHome;

namespace {

class OptionJobTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetSettingTargets();
    // The code under test reaches the job through TW_Data, so it must point at this fixture's data
    // before the tables are built and the form is made.
    TW_Data = &data;
    CreateBOMTable(*data.BOMTable);
    CreateAlignTable(*data.AlignTable);
    CreateUserDecalMapTable(*data.UDMTable);
    AOTEnabled = false;
    AutoAOT = true;
    DefaultAOT = home.File("AOT_Files/Default.AOT");
    JobModified = false;
    JobFileName.clear();
    IPL_FileName = "previous";
    form = std::make_unique<TJobOptionForm>();
    // Each dialog setup is kept in dialogs and answered with answer, which stays empty unless a
    // test sets it.
    form->RunFileDialog = [this](const TFileDialogSetup &s) {
      dialogs.push_back(s);
      return answer;
    };
    // The hooks record their names, so a test can check which view refreshes ran and in what
    // order.
    FoundationHooks.RefreshTree = [this] { calls << "RefreshTree"; };
    FoundationHooks.ResetBoardView = [this] { calls << "ResetBoardView"; };
    FoundationHooks.RefreshBoardView = [this] { calls << "RefreshBoardView"; };
  }
  void TearDown() override {
    // The form goes first, while TW_Data and the hooks still point at live objects.
    form.reset();
    FoundationHooks = TFoundationHooks();
    TW_Data = nullptr;
    ResetSettingTargets();
  }

  void AddPart(const QString &ref, const QString &side, int rotation) {
    TDataTable &bom = *data.BOMTable;
    bom.Append();
    bom.FieldByName("RefStr").SetAsString(ref);
    bom.FieldByName("Side").SetAsString(side);
    bom.FieldByName("InRotation").SetAsInteger(rotation);
    bom.Post();
  }
  // Maps each part's reference to its InRotation, over the whole BOM table.
  std::map<QString, int> Rotations() {
    std::map<QString, int> r;
    TDataTable &bom = *data.BOMTable;
    for (bom.First(); !bom.Eof(); bom.Next())
      r[bom.FieldByName("RefStr").AsString()] = bom.FieldByName("InRotation").AsInteger();
    return r;
  }
  // A click on the box itself (its text may end well before its right edge).
  static void ClickBox(QCheckBox *box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
  }
  // A double click in a file name field, as the window system delivers it.
  static void DoubleClickField(QLineEdit *field) {
    UserInput::DoubleClick(field, field->rect().center());
    QCoreApplication::processEvents();
  }

  // The focus tests need the window active, not just shown.
  void ShowActive() {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }

  TempHome home;
  TTW_Data data;
  std::unique_ptr<TJobOptionForm> form;
  std::vector<TFileDialogSetup> dialogs;
  QString answer;
  QStringList calls;
};

TEST_F(OptionJobTest, ClockwiseBoxReversesOneSideOnUserClick) {
  // Sides T and TOP count as top, while C2 with no side and C4 on the bottom must stay as they
  // are.
  AddPart("C1", "T", 90);
  AddPart("C2", "", 0);
  AddPart("C3", "TOP", 45);
  AddPart("C4", "B", 90);
  ShowActive();
  TMessageRecorder recorder;

  recorder.QueueAnswer(mrYes);
  ClickBox(form->ForceCWTop);
  EXPECT_EQ(recorder.Texts(), QStringList{"Reverse Spin of all Top Components?"});
  // Reversal takes each top angle to 360 minus it: 90 becomes 270 and 45 becomes 315.
  EXPECT_EQ(Rotations(), (std::map<QString, int>{{"C1", 270}, {"C2", 0}, {"C3", 315}, {"C4", 90}}));
  EXPECT_TRUE(form->ForceCWTop->isChecked());
  EXPECT_TRUE(JobModified);
  // One Yes refreshes the tree, then resets and refreshes the board view, in that order.
  EXPECT_EQ(calls, (QStringList{"RefreshTree", "ResetBoardView", "RefreshBoardView"}));

  // "No" leaves the rotations and puts the box back as it was.
  recorder.QueueAnswer(mrNo);
  ClickBox(form->ForceCWTop);
  EXPECT_TRUE(form->ForceCWTop->isChecked());
  EXPECT_EQ(Rotations()["C1"], 270);

  // A second "Yes" restores the rotations.
  recorder.QueueAnswer(mrYes);
  ClickBox(form->ForceCWTop);
  EXPECT_FALSE(form->ForceCWTop->isChecked());
  EXPECT_EQ(Rotations(), (std::map<QString, int>{{"C1", 90}, {"C2", 0}, {"C3", 45}, {"C4", 90}}));

  recorder.QueueAnswer(mrYes);
  // The bottom box asks its own question and reverses only the side B part.
  ClickBox(form->ForceCWBot);
  EXPECT_EQ(recorder.Texts().last(), "Reverse Spin of all Bottom Components?");
  EXPECT_EQ(Rotations()["C4"], 270);
  EXPECT_EQ(Rotations()["C1"], 90);
}

TEST_F(OptionJobTest, ProgramChangesOfTheClockwiseBoxesTouchNoRotation) {
  AddPart("C1", "T", 90);
  SystemOptions.ForceCWTop = true;
  SystemOptions.RS274D_Mode = "%FSLAX24Y24*MOIN*%";
  TMessageRecorder recorder;
  form->TopCopperFileName->setText("top.gbr");
  form->GerberXOffset->setText("12");
  form->GerberOffsetsValid->setChecked(true);
  form->UserJobName->setText("Job");
  form->PartNumAttributes->setText("PN");

  // The Gerber format and the top clockwise switch come from SystemOptions. File names and the
  // valid flag are cleared and the X offset reads 0, but the part number attributes field keeps
  // its text.
  form->ResetJobOptions(); // as ClearJob does
  EXPECT_TRUE(form->ForceCWTop->isChecked());
  EXPECT_EQ(form->RS274D_Mode->text(), "%FSLAX24Y24*MOIN*%");
  EXPECT_EQ(form->TopCopperFileName->text(), "");
  EXPECT_EQ(form->GerberXOffset->text(), "0");
  EXPECT_FALSE(form->GerberOffsetsValid->isChecked());
  EXPECT_EQ(form->UserJobName->text(), "");
  EXPECT_EQ(form->PartNumAttributes->text(), "PN");

  form->InputProc->setText("ipl");
  ShowActive();
  // The button empties the switch and the Gerber format but keeps the input processor. It asks
  // nothing, turns no part and leaves the job unmodified.
  UserInput::Click(form->ClearJobOptionsBtn);
  EXPECT_FALSE(form->ForceCWTop->isChecked());
  EXPECT_EQ(form->RS274D_Mode->text(), "");
  EXPECT_EQ(form->InputProc->text(), "ipl");
  EXPECT_EQ(Rotations()["C1"], 90);
  EXPECT_TRUE(recorder.Texts().isEmpty());
  EXPECT_FALSE(JobModified);
}

TEST_F(OptionJobTest, PlugInFieldsCheckTheTypedName) {
  // The plug-in must exist on disk in IntfTools for its name to be taken.
  const QString plugin = home.File("IntfTools/IPL_Test.so");
  QDir().mkpath(home.File("IntfTools"));
  TestSupport::WriteAll(plugin, "x");
  ShowActive();
  TMessageRecorder recorder;

  UserInput::Type(form->InputProc, plugin);
  // Moving the focus away is what makes the field check and take the name.
  form->UserJobName->setFocus(Qt::TabFocusReason); // leaving the field
  EXPECT_EQ(IPL_FileName, plugin);
  EXPECT_TRUE(JobModified);

  // Passing through the fields, typing nothing, changes nothing and says nothing.
  JobModified = false;
  for (QLineEdit *field : {form->InputProc, form->XYRS_Proc, form->UserJobName})
    QTest::mouseClick(field, Qt::LeftButton);
  EXPECT_TRUE(recorder.Texts().isEmpty()) << recorder.Texts().join(u'|').toStdString();
  EXPECT_FALSE(JobModified);
  // The name in use typed again is no change either.
  UserInput::Type(form->InputProc, plugin);
  form->UserJobName->setFocus(Qt::TabFocusReason);
  EXPECT_FALSE(JobModified);

  // Each field left after its edit, as the window system moves the focus.
  UserInput::Type(form->InputProc, "");
  form->UserJobName->setFocus(Qt::TabFocusReason);
  UserInput::Type(form->XYRS_Proc, home.File("none.so"));
  form->UserJobName->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(recorder.Texts(),
            (QStringList{"Bad Input Processor Filename.", "Bad XYRS Processor Filename."}));
  EXPECT_EQ(IPL_FileName, plugin);
  EXPECT_FALSE(JobModified);

  answer = plugin;
  // A double click opens the file dialog in IntfTools, showing only existing XYRS_ plug-ins with
  // hidden files included. The chosen name goes into the field and the global at once.
  QTest::mouseDClick(form->XYRS_Proc, Qt::LeftButton);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].Folder, home.File("IntfTools"));
  EXPECT_EQ(dialogs[0].FileName, "XYRS_*.so");
  EXPECT_TRUE(dialogs[0].ExistingOnly && dialogs[0].ShowHidden);
  EXPECT_EQ(XYRS_FileName, plugin);
  EXPECT_EQ(form->XYRS_Proc->text(), plugin);
  EXPECT_TRUE(JobModified);
  // ONL_Proc is disabled, so a double click on it opens no dialog.
  QTest::mouseDClick(form->ONL_Proc, Qt::LeftButton); // disabled field
  EXPECT_EQ(dialogs.size(), 1u);
}

// A plug-in name typed and then Return pressed, or the window closed by its
// title bar's X or Esc with the focus still in the field, is checked and
// taken as leaving the field by Tab is.
TEST_F(OptionJobTest, ATypedPlugInNameIsTakenByReturnAndByClosingTheWindow) {
  const QString plugin = home.File("IntfTools/XYRS_Test.so");
  QDir().mkpath(home.File("IntfTools"));
  TestSupport::WriteAll(plugin, "x");
  enum class TEnd { Return, TitleBarX, Escape };
  for (const TEnd end : {TEnd::Return, TEnd::TitleBarX, TEnd::Escape}) {
    SCOPED_TRACE(int(end));
    TMessageRecorder recorder;
    XYRS_FileName.clear();
    JobModified = false;
    ShowActive();
    // First a name that does not exist, then the real plug-in: each way of ending must refuse the
    // first and take the second.
    for (const QString &typed : {home.File("none.so"), plugin}) {
      // Tabbed into, its text replaced by typing.
      form->XYRS_Proc->setFocus(Qt::TabFocusReason);
      // Ctrl+A selects the whole text, so the typing replaces it.
      QTest::keyClick(form->XYRS_Proc, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(form->XYRS_Proc, typed);
      ASSERT_EQ(form->XYRS_Proc->text(), typed);
      switch (end) {
      case TEnd::Return:
        QTest::keyClick(form->XYRS_Proc, Qt::Key_Return);
        break;
      case TEnd::TitleBarX:
        // Closing the window handle acts as the title bar's X.
        form->windowHandle()->close();
        break;
      case TEnd::Escape:
        QTest::keyClick(form->XYRS_Proc, Qt::Key_Escape);
        break;
      }
      QCoreApplication::processEvents();
      // Esc and the X both hide the window, and it is shown again for the next name.
      if (end != TEnd::Return) {
        EXPECT_FALSE(form->isVisible());
        ShowActive();
      }
    }
    // Only the bad name gave a message; the good one was taken and marked the job modified.
    EXPECT_EQ(recorder.Texts(), QStringList{"Bad XYRS Processor Filename."});
    EXPECT_EQ(XYRS_FileName, plugin);
    EXPECT_TRUE(JobModified);
    form->hide();
  }
}

TEST_F(OptionJobTest, GerberOffsetMustBeAnInteger) {
  ShowActive();
  form->GerberXOffset->setFocus(Qt::TabFocusReason);
  form->GerberXOffset->setText("1.5");
  form->UserJobName->setFocus(Qt::TabFocusReason);
  // After 1.5 is refused, the focus returns to the offset field, and the wait allows up to 60
  // seconds for that.
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->GerberXOffset->hasFocus(); }, 60000));
  // A negative whole number is accepted, and the focus stays where it was sent.
  form->GerberXOffset->setText("-15");
  form->UserJobName->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
  EXPECT_TRUE(form->UserJobName->hasFocus());
}

// An offset reaches the job when its field is left with a whole number;
// what is typed meanwhile never does, and Esc puts back the value from
// before the edit, also when a part of the typed text reads as a number.
TEST_F(OptionJobTest, AnOffsetReachesTheJobWhenItsFieldIsLeft) {
  EditJobOptions([](TJobOptions &o) {
    o.GerberXOffset = "7";
    o.GerberYOffset = "8";
  });
  const struct {
    const char *Typed;
    bool Leave; // Tab, else Esc
    const char *Stored;
  } cases[] = {
      {"12", true, "12"},  {"1,5", false, "12"}, {"99999999999Z", false, "12"},
      {"-3", false, "12"}, {"-3", true, "-3"},
  };
  // Worked through for X, which starts at 7: 12 with Tab stores 12. Then 1,5, 99999999999Z and
  // even the valid -3, each left by Esc, all keep 12. Finally -3 with Tab stores -3.
  for (QLineEdit *field : {form->GerberXOffset, form->GerberYOffset}) {
    const bool x = field == form->GerberXOffset;
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(x ? "X " : "Y ") + c.Typed);
      const QString before = x ? JobOptions.GerberXOffset : JobOptions.GerberYOffset;
      ShowActive();
      field->setFocus(Qt::TabFocusReason);
      field->selectAll();
      QTest::keyClicks(field, c.Typed);
      EXPECT_EQ(field->text(), c.Typed);
      // Typing alone never reaches the job.
      EXPECT_EQ(x ? JobOptions.GerberXOffset : JobOptions.GerberYOffset, before);
      if (c.Leave) {
        ASSERT_TRUE(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_FALSE(field->hasFocus());
      } else {
        QTest::keyClick(field, Qt::Key_Escape);
        // Esc closes the window and puts the field back to the stored value.
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(field->text(), before);
      }
      const QString stored = x ? JobOptions.GerberXOffset : JobOptions.GerberYOffset;
      const QString other = x ? JobOptions.GerberYOffset : JobOptions.GerberXOffset;
      EXPECT_EQ(stored, c.Stored);
      // While X runs, Y keeps its starting 8; by the time Y runs, X has ended at -3 from its last
      // case.
      EXPECT_EQ(other, x ? "8" : "-3");
    }
  }
}

TEST_F(OptionJobTest, KeysInJobFieldsMarkTheJobModified) {
  // Keys in the job name and input processor fields do not mark the job modified, while a key in
  // an offset field and a click on the valid box do.
  QTest::keyClick(form->UserJobName, Qt::Key_A);
  QTest::keyClick(form->InputProc, Qt::Key_A);
  EXPECT_FALSE(JobModified);
  QTest::keyClick(form->GerberYOffset, Qt::Key_1);
  EXPECT_TRUE(JobModified);
  JobModified = false;
  QTest::mouseClick(form->GerberOffsetsValid, Qt::LeftButton);
  EXPECT_TRUE(JobModified);
}

TEST_F(OptionJobTest, FileDialogsStartWhereTheyShould) {
  SystemOptions.DefInNetListDir = home.File("nets");
  SystemOptions.DefaultDir = home.File("BOMs");
  form->InputNetlistFileName->setText("none");
  ShowActive();
  // With the field reading none, the dialog starts in the default input netlist folder with no
  // file name, and the empty answer leaves the field as it was.
  DoubleClickField(form->InputNetlistFileName);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].Folder, home.File("nets"));
  EXPECT_EQ(dialogs[0].FileName, "");
  EXPECT_EQ(dialogs[0].Title, "Select Input PADs ASCII File");
  EXPECT_EQ(form->InputNetlistFileName->text(), "none");

  form->TopCopperFileName->setText("NONE");
  // NONE starts the dialog in the default job folder with *.* and the previous dialog's filter,
  // and the empty answer clears the field.
  DoubleClickField(form->TopCopperFileName);
  EXPECT_EQ(dialogs[1].Folder, home.File("BOMs"));
  EXPECT_EQ(dialogs[1].FileName, "*.*");
  EXPECT_EQ(dialogs[1].Title, "Open Netlist/ASCII/Gerber File");
  EXPECT_EQ(dialogs[1].Filter, dialogs[0].Filter); // kept from the previous use
  EXPECT_EQ(form->TopCopperFileName->text(), "");

  const QString gerber = home.File("top.gbr");
  TestSupport::WriteAll(gerber, "G04*");
  form->TopCopperFileName->setText(gerber);
  answer = home.File("other.gbr");
  // An existing file starts the dialog in its own folder with its name, and the answer replaces
  // the text and marks the job modified.
  DoubleClickField(form->TopCopperFileName);
  EXPECT_EQ(dialogs[2].Folder, home.Path());
  EXPECT_EQ(dialogs[2].FileName, "top.gbr");
  EXPECT_EQ(form->TopCopperFileName->text(), answer);
  EXPECT_TRUE(JobModified);
}

TEST_F(OptionJobTest, ClosingCreatesAMissingAlignmentFile) {
  const QString name = home.File("new.aot");
  form->AlignFileName->setText(name);
  // Alignment is off, so closing creates no file.
  form->close();
  EXPECT_FALSE(QFile::exists(name)); // alignment not in use

  AOTEnabled = true;
  AutoAOT = false;
  {
    TMessageRecorder recorder;
    recorder.QueueAnswer(mrNo);
    // With AutoAOT off, closing asks before creating the file, and No leaves it missing.
    form->close();
    EXPECT_EQ(recorder.Texts(), QStringList{"Create New .AOT File : " + name});
    EXPECT_FALSE(QFile::exists(name));
  }
  AutoAOT = true;
  // With AutoAOT on, the file is created without a question and holds only a CRLF.
  form->close();
  EXPECT_EQ(TestSupport::ReadAll(name), "\r\n");
}

TEST_F(OptionJobTest, AlignmentChangesAreNeverDropped) {
  AOTEnabled = true;
  const QString first = home.File("first.aot");
  form->AlignFileName->setText(first);
  TMessageRecorder recorder;
  SetDecalAlignment("A@B", 1, 2, 0, 0, "T"); // missing file: told once
  SetDecalAlignment("A@B", 1, 2, 0, 0, "T");
  ASSERT_TRUE(AOTModified);

  // Typing another name saves them under the name they belong to.
  form->AlignFileName->setText(home.File("second.aot"));
  EXPECT_FALSE(AOTModified);
  // The saved copy goes into AOT_Files under the name's base with an upper case extension.
  ASSERT_TRUE(QFile::exists(home.File("AOT_Files/first.AOT")));

  // ClearJob saves them too when no file was loaded.
  SetDecalAlignment("C@D", 3, 4, 0, 0, "T");
  SetDecalAlignment("C@D", 3, 4, 0, 0, "T");
  ClearJob();
  EXPECT_FALSE(AOTModified);
  EXPECT_TRUE(QFile::exists(home.File("AOT_Files/second.AOT")));
  // ClearJob also puts the default alignment file name back in the field.
  EXPECT_EQ(form->AlignFileName->text(), DefaultAOT);

  // Choosing another file saves the loaded one first.
  const QString third = home.File("third.aot");
  TestSupport::WriteAll(third, "");
  // An existing file is loaded when it is named, so AOTLoaded becomes set.
  form->AlignFileName->setText(third);
  SetDecalAlignment("E@F", 5, 6, 0, 0, "T");
  ASSERT_TRUE(AOTLoaded && AOTModified);
  answer = home.File("fourth.aot");
  // The dialog starts in AOT_Files with *.aot. Choosing the fourth file saves the change into the
  // third before the switch and leaves nothing loaded or modified.
  DoubleClickField(form->AlignFileName);
  EXPECT_EQ(dialogs.back().FileName, "*.aot");
  EXPECT_EQ(dialogs.back().Folder, home.File("AOT_Files"));
  EXPECT_EQ(form->AlignFileName->text(), answer);
  EXPECT_FALSE(AOTLoaded || AOTModified);
  EXPECT_TRUE(ReadTextFile(third).contains("E@F"));
  EXPECT_TRUE(JobModified);
}

} // namespace
