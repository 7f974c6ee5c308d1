// A job kept across save and reopen on the installed layout: a netlist with
// a lower-case designator, placed, saved, reopened, compared and merged with
// its own netlist; a parts list with values outside a to z and a "~"
// imported, packages and a part type assigned, saved, reopened and the same
// list imported again. Nothing the user entered may change or go; then a
// part dragged out of the tree takes the next hot key.
#include "Compare.h"
#include "FileChoice.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "JobFile.h"
#include "LineItemEditor.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "Messages.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "UtilText.h"
#include "WalkSupport.h"

#include <QAction>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace WalkSupport;

const char *const Columns[] = {"RefStr",  "PartNum",  "SCH_Value", "BOM_Value", "Package",
                               "PCBDecal", "Desc",    "PartType",  "Stuffed",   "Side",
                               "XLocation", "YLocation", "Rotation", "Placed"};

// Every part's fields, by designator as the job stores it.
std::map<QString, QStringList> Snapshot() {
  return PartFields({std::begin(Columns), std::end(Columns)}, true);
}

// Types the package into the editor and presses UpDate.
void AssignPackage(const QString &ref, const QString &package) {
  ClickPart(ref);
  TLineItemEditor *ed = MainForm->LineItemEditBox;
  ASSERT_EQ(UpperCaseAscii(ed->Memo1->toPlainText()), UpperCaseAscii(ref));
  ed->Package->setText(package);
  QTest::mouseClick(ed->UpDateButton, Qt::LeftButton);
}

TEST(JobReopenWalk, NothingEnteredChangesAcrossSaveAndReopen) {
  TMessageRecorder messages; // questions take their default button unless queued
  TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  QStringList &fileAnswers = session.FileAnswers, &jobAnswers = session.JobAnswers;

  const QString boms = HomePath(THomeFile::BOMsDir);
  const QString netlist = boms + "board.net";
  TestSupport::WriteAll(netlist, "*PADS-PCB*\r\n*PART*\r\n"
                                 "Rh1 10K@0805\r\nC1 X@0603\r\nC2 Y@0603\r\nC3 Z@0603\r\n"
                                 "*END*\r\n");
  fileAnswers << netlist;
  MenuItem("LoadSch1")->trigger();
  ASSERT_EQ(JobField("Rh1", "PCBDecal"), "0805");

  // Rh1 placed on the bottom (as an XYRS import leaves it), then saved.
  ASSERT_TRUE(LocateRefStr("Rh1"));
  TDataTable &bom = *TW_Data->BOMTable;
  bom.Edit();
  bom.FieldByName("XLocation").SetAsInteger(1300);
  bom.FieldByName("YLocation").SetAsInteger(1500);
  bom.FieldByName("Rotation").SetAsInteger(90);
  bom.FieldByName("Side").SetAsString("B");
  bom.FieldByName("Placed").SetAsString("P");
  bom.Post();
  JobModified = true;
  const QString job = boms + "board.QZV";
  jobAnswers << job;
  MainForm->SaveBtn->trigger();
  ASSERT_EQ(JobFileName, job);
  jobAnswers << job;
  MainForm->OpenBOM->trigger();
  ASSERT_EQ(JobField("RH1", "RefStr"), "RH1"); // the job stores designators upper-cased

  // Compared and merged with its own netlist: no difference, RH1 stays placed.
  QStringList errors, warnings, merged;
  bool compared = false;
  QTimer::singleShot(0, [&] {
    if (!CompareForm)
      return;
    fileAnswers << netlist;
    QTest::mouseClick(CompareForm->CompareNowFileBtn, Qt::LeftButton);
    QTest::mouseClick(CompareForm->CompareButton, Qt::LeftButton);
    errors = ListLines(CompareForm->ErrorList);
    warnings = ListLines(CompareForm->WarnList);
    QTest::mouseClick(CompareForm->Merge, Qt::LeftButton);
    QTest::mouseClick(CompareForm->CompareButton, Qt::LeftButton);
    merged = ListLines(CompareForm->ErrorList);
    compared = true;
    CompareForm->accept();
  });
  MenuItem("Compare1")->trigger();
  ASSERT_TRUE(compared);
  EXPECT_EQ(errors, QStringList({"", "No Errors"})) << errors.join("|").toStdString();
  EXPECT_EQ(warnings, QStringList({"", "No Warnings"})) << warnings.join("|").toStdString();
  EXPECT_EQ(merged, QStringList({"", "No Errors"})) << merged.join("|").toStdString();
  EXPECT_EQ(JobField("RH1", "XLocation"), "1300");
  EXPECT_EQ(JobField("RH1", "YLocation"), "1500");
  EXPECT_EQ(JobField("RH1", "Rotation"), "90");
  EXPECT_EQ(JobField("RH1", "Side"), "B");
  EXPECT_EQ(TW_Data->BOMTable->RecordCount(), 4);

  // A parts list (fixed columns) with values outside a to z and a "~".
  IPL_FileName = QStringLiteral("IPL_Fenwold");
  const QString list = boms + "parts.txt";
  TestSupport::WriteAll(list, QStringLiteral("Rh1        10K              0805\r\n"
                                             "C1         100µF            0603\r\n"
                                             "C2         ab-12ß           0603\r\n"
                                             "C3         2pF~6pF          0603\r\n")
                                  .toUtf8());
  messages.Clear();
  fileAnswers << list;
  MenuItem("PartsList1")->trigger();
  ASSERT_EQ(JobField("C1", "SCH_Value"), "100µF") << messages.Texts().join("|").toStdString();
  ASSERT_EQ(TW_Data->BOMTable->RecordCount(), 4);

  // Packages assigned in the editor, RH1 dragged onto another part type.
  for (const auto &[ref, package] :
       {std::pair{"RH1", "RES-PKG"}, std::pair{"C1", "CAP-A"}, std::pair{"C2", "CAP-B"},
        std::pair{"C3", "CAP-C"}})
    AssignPackage(ref, package);
  QTreeWidgetItem *capType = PartNode("C1");
  while (capType && TMainForm::NodeLevel(capType) > 1)
    capType = capType->parent();
  ASSERT_TRUE(capType);
  const QString capTypeName = capType->text(0);
  ASSERT_NE(JobField("RH1", "PartType"), capTypeName);
  QTest::mousePress(MainForm->MainTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                    NodePoint(PartNode("RH1")));
  MainForm->MainTree->OnDrop(capType);
  QTest::mouseRelease(MainForm->MainTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(-20, -20));
  ASSERT_EQ(JobField("RH1", "PartType"), capTypeName);

  MainForm->SaveBtn->trigger();
  EXPECT_FALSE(JobModified);
  jobAnswers << job;
  MainForm->OpenBOM->trigger();
  const std::map<QString, QStringList> reopened = Snapshot();
  EXPECT_EQ(JobField("C1", "SCH_Value"), "100µF");
  EXPECT_EQ(JobField("C2", "SCH_Value"), "AB-12ß");
  EXPECT_EQ(JobField("C3", "BOM_Value"), "2pF 6pF"); // "~" reads as a blank
  EXPECT_EQ(JobField("RH1", "PartType"), capTypeName);
  EXPECT_EQ(JobField("C3", "Package"), "CAP-C");

  // The same list again: every field as it was; the imported value only in
  // the form the job stores it.
  messages.Clear();
  fileAnswers << list;
  MenuItem("PartsList1")->trigger();
  const std::map<QString, QStringList> again = Snapshot();
  ASSERT_EQ(again.size(), reopened.size());
  for (const auto &[ref, fields] : reopened) {
    SCOPED_TRACE(ref.toStdString());
    const QStringList &now = again.at(ref);
    for (qsizetype c = 0; c < fields.size(); ++c) {
      if (QLatin1String(Columns[c]) == QLatin1String("SCH_Value"))
        EXPECT_EQ(UpperCaseAscii(JobStoredText(now[c])), fields[c]);
      else
        EXPECT_EQ(now[c], fields[c]) << Columns[c];
    }
  }

  // A part pressed and let go outside the tree, then F5: that part changes.
  ClickPart("C1");
  QTest::mousePress(MainForm->MainTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                    NodePoint(PartNode("C2")));
  QTest::mouseRelease(MainForm->MainTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(-20, -20));
  UserInput::KeyIn(MainForm->MainTree, Qt::Key_F5);
  EXPECT_EQ(JobField("C2", "Stuffed"), "False");
  EXPECT_EQ(JobField("C1", "Stuffed"), "True");

  messages.QueueAnswer(mrNo); // close without saving
  MainForm->close();
}

} // namespace
