// A new user on the installed layout compares two revisions of a job and
// keeps a package map: a netlist saved as a job, a copy changed and saved,
// the two compared in the compare window (lists, report files opened by a
// double click), merged and saved; then the package map saved to an AOT
// file, its log read, and the file applied to the other job. Everything
// through the menus and the windows.
#include "Compare.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "JobFile.h"
#include "LineItemEditor.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "MainScrnImport.h"
#include "Messages.h"
#include "OptionData.h"
#include "PV_DMod.h"
#include "PackRec.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "WalkSupport.h"

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace WalkSupport;

// Types into an editor field and presses UpDate.
void EditPart(const QString &ref, QLineEdit *TLineItemEditor::*field, const QString &text) {
  ClickPart(ref);
  TLineItemEditor *ed = MainForm->LineItemEditBox;
  ASSERT_EQ(ed->Memo1->toPlainText(), ref);
  (ed->*field)->setText(text);
  QTest::mouseClick(ed->UpDateButton, Qt::LeftButton);
}

TEST(CompareAndPackageMapWalk, TwoRevisionsComparedMergedAndMapped) {
  TMessageRecorder messages; // questions take their default button unless queued
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  QStringList &fileAnswers = session.FileAnswers, &jobAnswers = session.JobAnswers;
  QStringList &opened = session.Opened;

  const QString boms = HomePath(THomeFile::BOMsDir);
  const QString netlist = boms + "board.net";
  ASSERT_TRUE(QFile::copy(TestSupport::DataPath("netlist/parts.net"), netlist));

  // File > Open PADs Netlist, then Save (which asks for a name).
  fileAnswers << netlist;
  MenuItem("LoadSch1")->trigger();
  ASSERT_NE(JobField("U1", "PCBDecal"), "<missing>");
  const QString rev1 = boms + "board.QZV";
  jobAnswers << rev1;
  MainForm->SaveBtn->trigger();
  ASSERT_EQ(JobFileName, rev1);
  ASSERT_TRUE(IsExistingFile(rev1));

  // A copy, changed: another part number for R5, C7 deleted.
  const QString rev2 = boms + "board_rev2.QZV";
  jobAnswers << rev2;
  MainForm->SaveAsBtn->trigger();
  ASSERT_EQ(JobFileName, rev2);
  EditPart("R5", &TLineItemEditor::Kelt_PNum, "99-999");
  ASSERT_EQ(JobField("R5", "PartNum"), "99-999");
  ClickPart("C7");
  messages.QueueAnswer(mrYes);
  UserInput::KeyIn(MainForm->MainTree, Qt::Key_Delete);
  ASSERT_EQ(JobField("C7", "PartNum"), "<missing>");
  MainForm->SaveBtn->trigger();
  EXPECT_FALSE(JobModified);
  const QByteArray rev2Bytes = TestSupport::ReadAll(rev2);

  // Back to the first revision: File > Open QZV.
  jobAnswers << rev1;
  MainForm->OpenBOM->trigger();
  ASSERT_EQ(JobFileName, rev1);
  ASSERT_EQ(JobField("R5", "PartNum"), "12-345");

  // File > Compare File: the window is modal; the user works in it, then closes it.
  QStringList errors, warnings, mergedErrors, errorReport;
  bool compared = false;
  opened.clear();
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(CompareForm && CompareForm->isVisible());
    if (!CompareForm)
      return;
    EXPECT_EQ(CompareForm->CompareNowFile->text(), "");
    fileAnswers << rev2;
    QTest::mouseClick(CompareForm->CompareNowFileBtn, Qt::LeftButton);
    EXPECT_TRUE(CompareForm->ReadQZVBtn->isChecked());
    EXPECT_EQ(CompareForm->CompareWasFile->text(), QDir::toNativeSeparators(rev1));
    EXPECT_EQ(ListLines(CompareForm->ErrorList), QStringList{"Hit Compare to Start"});
    QTest::mouseClick(CompareForm->CompareButton, Qt::LeftButton);
    errors = ListLines(CompareForm->ErrorList);
    warnings = ListLines(CompareForm->WarnList);
    // Double clicks open the two report files.
    for (QListWidget *list : {CompareForm->ErrorList, CompareForm->WarnList}) {
      QListWidgetItem *first = list->item(0);
      const QRect rect = list->visualItemRect(first);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    errorReport = ReadTextLines(boms + "Compare_Error.txt");
    // Merge the second revision into the first.
    QTest::mouseClick(CompareForm->Merge, Qt::LeftButton);
    QTest::mouseClick(CompareForm->CompareButton, Qt::LeftButton);
    mergedErrors = ListLines(CompareForm->ErrorList);
    compared = true;
    CompareForm->accept();
  });
  MenuItem("Compare1")->trigger();
  ASSERT_TRUE(compared);
  EXPECT_EQ(errors, QStringList({"R5    Bad Part Number     Was: 12-345  Now:99-999",
                                 "C7    Deleted Part         was    C7  100NF  Capacitor 100NF",
                                 "", "2  Error(s)"}))
      << errors.join("|").toStdString();
  EXPECT_EQ(warnings, QStringList({"", "No Warnings"}));
  EXPECT_EQ(opened, QStringList({boms + "Compare_Error.txt", boms + "Compare_Warn.txt"}));
  EXPECT_EQ(errorReport, errors.mid(0, 2));
  EXPECT_EQ(mergedErrors, QStringList({"", "2  Error(s)"}));
  EXPECT_EQ(JobFileName, rev1);
  EXPECT_EQ(JobField("R5", "PartNum"), "99-999");
  EXPECT_EQ(JobField("C7", "PartNum"), "<missing>");
  EXPECT_TRUE(JobModified);

  // File > Save writes the first revision; the second stays as it was.
  MainForm->SaveBtn->trigger();
  EXPECT_FALSE(JobModified);
  EXPECT_EQ(TestSupport::ReadAll(rev2), rev2Bytes);
  QStringList unused;
  ASSERT_TRUE(ReadJobFile(rev1, *TW_Data->TempTable, unused, TJobReadScope::PartsOnly));
  EXPECT_FALSE(TW_Data->TempTable->Locate("RefStr", {"C7"}));
  ASSERT_TRUE(TW_Data->TempTable->Locate("RefStr", {"R5"}));
  EXPECT_EQ(TW_Data->TempTable->FieldByName("PartNum").AsString(), "99-999");

  // U1 gets its package in the editor; Packages > Save Package Map to AOT.
  EditPart("U1", &TLineItemEditor::Package, "SOIC14");
  ASSERT_EQ(JobField("U1", "Package"), "SOIC14");
  const QString aot = HomePath(THomeFile::AOTFilesDir) + "board";
  opened.clear();
  messages.Clear();
  fileAnswers << aot;
  MenuItem("UpdateAOT")->trigger();
  const QString log = HomePath(THomeFile::SaveAOTLog);
  EXPECT_EQ(opened, QStringList{log});
  const QStringList logLines = ReadTextLines(log);
  ASSERT_EQ(logLines.size(), 4) << logLines.join("|").toStdString();
  EXPECT_EQ(logLines[3], "Adding    Decal Map For: SO14@SOIC14");
  EXPECT_TRUE(ReadTextLines(aot + ".aot").contains("\"SO14\"   \"SOIC14\""));
  EXPECT_EQ(JobOptions.AlignFileName, aot + ".aot");
  MainForm->SaveBtn->trigger();

  // The package is in the library (made in the package editor); the other
  // revision takes it from the map: Packages > Apply AOT File to QZV.
  TPackageRec package;
  package.Package = "SOIC14";
  package.SMTPart = true;
  package.Desc = "SOIC 14";
  ASSERT_TRUE(PackRecWrite(*PVData, package));
  jobAnswers << rev2;
  MenuItem("OpenBOM")->trigger();
  ASSERT_EQ(JobFileName, rev2);
  ASSERT_EQ(JobField("U1", "Package"), "UNASSIGNED");
  messages.Clear();
  fileAnswers << aot + ".aot";
  messages.QueueAnswer(mrYes); // the decal map
  messages.QueueAnswer(mrNo);  // no positions
  MenuItem("ApplyAOT")->trigger();
  EXPECT_EQ(messages.Texts(),
            QStringList({"Apply Decal/Package Map from:  " + aot + ".aot ?",
                         "Apply X/Y Rotations from:  " + aot + ".aot ?"}));
  EXPECT_EQ(JobField("U1", "Package"), "SOIC14");
  EXPECT_EQ(JobField("U1", "SMT_Part"), "True");
  EXPECT_EQ(JobOptions.AlignFileName, aot + ".aot");
  EXPECT_TRUE(JobModified);

  // The library windows open from the menus as they stand.
  MenuItem("DecalMap1")->trigger();
  MenuItem("EditPackages1")->trigger();

  messages.QueueAnswer(mrNo); // close without saving
  MainForm->close();
}

} // namespace
