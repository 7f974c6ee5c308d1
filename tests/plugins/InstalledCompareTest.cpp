// Job comparison on an installed base folder: comparing with another job
// file takes only that file's parts, whatever else it carries; a parts list
// is read through the installed parts-list plug-in.
#include "Compare.h"
#include "FileKind.h"
#include "HomeFiles.h"
#include "InstalledMainWindow.h"
#include "Messages.h"
#include "UtilRefDes.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QTest>

namespace {

class InstalledCompareTest : public TInstalledMainWindowTest {
protected:
  QStringList TestPlugins() const override { return {QStringLiteral("IPL_Test.so")}; }

  void SetUp() override {
    TInstalledMainWindowTest::SetUp();
    compare_ = std::make_unique<TCompareForm>();
  }
  void TearDown() override {
    compare_.reset();
    TInstalledMainWindowTest::TearDown();
  }

  void AddPart(const QString &ref, const QString &partNum, const QString &desc) {
    TDataTable &t = *TW_Data->BOMTable;
    t.Append();
    const auto set = [&t](const char *name, const QVariant &v) {
      t.FieldByName(QString::fromLatin1(name)).SetValue(v);
    };
    set("RefStr", ref);
    set("RefType", RefDesPrefix(ref));
    set("SortNum", RefDesSequence(ref));
    set("PartNum", partNum);
    set("SCH_Value", "10K");
    set("BOM_Value", "10K");
    set("BOM_Part", true);
    set("SCH_Part", false);
    set("SMT_Part", true);
    for (const char *f : {"XLocation", "YLocation", "Rotation", "InXLocation", "InYLocation",
                          "InRotation", "PageNum", "PageColor"})
      set(f, 0);
    set("Side", "T");
    for (const char *f : {"Stuffed", "InBOM", "InPCB", "InSCH"})
      set(f, true);
    set("Placed", "U");
    set("Desc", desc);
    set("Package", "R0603");
    set("PCBDecal", "R0603");
    t.Post();
  }

  // A job of its own options, plug-in, attachment, tray cell and mark,
  // saved under name.
  QString SaveJob(const QString &name, const QString &tag, const QString &plugin) {
    TW_Data->BOMTable->EmptyTable();
    AddPart("R1", "PN-1", "RES " + tag);
    AddPart(tag == "A" ? "R2" : "R3", "PN-" + tag, "RES " + tag);
    EditJobOptions([&](TJobOptions &o) {
      o.UserJobName = "Job " + tag;
      o.AlignFileName = home_.File(tag + ".aot");
    });
    EnterAndLeave(jobOptions_->InputProc, plugin);
    form_->AttachedList = QStringList{"\"notes" + tag + ".txt\"  \"notes of " + tag + "\""};
    WriteTextLines(AttachedFileTextPath(0), {"bm90ZXM" + tag});
    TrayLabelList = {{tag + "1", "PN-" + tag}};
    OriMarks = {{tag == "A" ? 10 : 20, 5, true}};
    const QString path = HomePath(THomeFile::BOMsDir) + name;
    jobAnswers_ << path;
    form_->SaveAsBtn->trigger();
    EXPECT_EQ(JobFileName, path);
    return path;
  }

  QStringList Lines(QListWidget *list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
      lines << list->item(i)->text();
    return lines;
  }

  // The open job compared with file, as the file button chooses it: the
  // reader the window picks for it (when given) checked, Merge ticked or
  // not, then Compare clicked.
  void CompareWith(const QString &file, bool merge, QAbstractButton *reader = nullptr) {
    compare_->CompareNowFile->setText(file);
    compare_->PrepareCompare();
    if (reader) {
      ASSERT_TRUE(reader->isChecked()) << reader->objectName().toStdString();
    }
    compare_->Merge->setChecked(merge);
    QTest::mouseClick(compare_->CompareButton, Qt::LeftButton);
  }

  // No line of the comparison lists a part as deleted.
  void ExpectNoPartDeleted() {
    const QString errors = Lines(compare_->ErrorList).join("|");
    EXPECT_FALSE(errors.contains("Deleted Part")) << errors.left(400).toStdString();
  }

  std::unique_ptr<TCompareForm> compare_;
};

} // namespace

TEST_F(InstalledCompareTest, ComparingWithAnotherJobLeavesTheOpenJobItsOwn) {
  TMessageRecorder messages;
  const QString jobA = SaveJob("a.QZV", "A", "IPL_Fenwold");
  const QString jobB = SaveJob("b.QZV", "B", "IPL_Test");
  const QByteArray bBytes = TestSupport::ReadAll(jobB);
  JobModified = false;
  form_->LoadJob(jobA);
  ASSERT_EQ(JobFileName, jobA);
  const TJobOptions options = JobOptions;
  const QStringList attached = form_->AttachedList;
  const QString plugin = IPL_FileName;
  const QStringList attachment = ReadTextLines(AttachedFileTextPath(0));
  const QString caption = form_->windowTitle();
  ASSERT_EQ(TrayLabelList.size(), 1u);
  ASSERT_EQ(OriMarks.size(), 1u);
  ASSERT_EQ(plugin, "IPL_Fenwold");

  CompareWith(jobB, true);
  // R3 new and R2 gone; R1's description changed.
  EXPECT_EQ(Lines(compare_->ErrorList), QStringList({"", "2  Error(s)"}));
  EXPECT_EQ(Lines(compare_->WarnList), QStringList({"", "1  Warning(s)"}));
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("|").toStdString();

  // The job is still the open one, with everything but its parts.
  EXPECT_EQ(JobFileName, jobA);
  EXPECT_EQ(form_->windowTitle(), caption);
  EXPECT_TRUE(JobOptions == options);
  EXPECT_EQ(JobOptions.UserJobName, "Job A");
  EXPECT_EQ(IPL_FileName, plugin);
  EXPECT_EQ(form_->AttachedList, attached);
  EXPECT_EQ(ReadTextLines(AttachedFileTextPath(0)), attachment);
  ASSERT_EQ(TrayLabelList.size(), 1u);
  EXPECT_EQ(TrayLabelList[0].CellCode, "A1");
  ASSERT_EQ(OriMarks.size(), 1u);
  EXPECT_EQ(OriMarks[0].X, 10);
  EXPECT_TRUE(JobModified);

  // Save writes the open job's file, with the merged parts; the input stays.
  form_->SaveBtn->trigger();
  EXPECT_FALSE(JobModified);
  EXPECT_EQ(TestSupport::ReadAll(jobB), bBytes);
  QStringList list;
  ASSERT_TRUE(ReadJobFile(jobA, *TW_Data->TempTable, list, TJobReadScope::PartsOnly));
  QStringList refs;
  TDataTable &t = *TW_Data->TempTable;
  for (t.First(); !t.Eof(); t.Next())
    refs << t.FieldByName("RefStr").AsString() + "=" + t.FieldByName("Desc").AsString();
  EXPECT_EQ(refs, QStringList({"R1=RES B", "R3=RES B"}));
}

TEST_F(InstalledCompareTest, APartsListIsReadThroughTheInstalledPlugin) {
  EnterAndLeave(jobOptions_->InputProc, "IPL_Fenwold");
  AddPart("R12", "UNASSIGNED", "RES");
  AddPart("C1", "UNASSIGNED", "CAP");
  AddPart("C2", "UNASSIGNED", "CAP");
  const QString list = HomePath(THomeFile::BOMsDir) + "board.txt";
  TestSupport::WriteAll(list, "R12        22K              0805_R12\r\n"
                              "C1         10K              0603\r\n"
                              "C5         1nF              0603\r\n");
  TMessageRecorder messages;
  ASSERT_NO_FATAL_FAILURE(CompareWith(list, false, compare_->ReadIPLBtn));
  EXPECT_TRUE(compare_->IgnoreXYRS->isChecked());
  const QStringList errors = Lines(compare_->ErrorList);
  ASSERT_EQ(errors.size(), 5) << errors.join("|").toStdString();
  // The input's lines in the order the list read them, then the open job's.
  EXPECT_EQ(QStringList(errors.mid(0, 2)).join("|").count("C5    New Part            1nF"), 1)
      << errors.join("|").toStdString();
  EXPECT_EQ(QStringList(errors.mid(0, 2)).join("|").count("R12   Changed SCH Value   Was: 10K   Now: 22K"), 1)
      << errors.join("|").toStdString();
  EXPECT_TRUE(errors[2].startsWith("C2    Deleted Part         was    C2")) << errors[2].toStdString();
  EXPECT_EQ(errors[4], "3  Error(s)");
  // The list names C1's decal, which the job's does not match.
  EXPECT_EQ(Lines(compare_->WarnList),
            QStringList({"C1    Changed PCB Decal   Was: R0603  Now: 0603", "", "1  Warning(s)"}));
  EXPECT_TRUE(IsExistingFile(HomePath(THomeFile::BOMsDir) + "Compare_Error.txt"));
}

// A job freshly imported from a parts list, saved, and compared with the
// file it was saved to: the file holds its texts as a job file does ("_"
// in a description read as a blank), which is no difference.
TEST_F(InstalledCompareTest, AnImportedJobAgainstItsSavedCopyHasNoDifferences) {
  EnterAndLeave(jobOptions_->InputProc, "IPL_Fenwold");
  const QString list = HomePath(THomeFile::BOMsDir) + "fresh.txt";
  TestSupport::WriteAll(list, "C1         100n             C_0805_2012Metric\r\n"
                              "C2         4.7\xC2\xB5" "F            C_0805_2012Metric\r\n"
                              "R1         10K~1%           R_0603_1608Metric\r\n"
                              "U1         LM358            SOIC-8_3.9x4.9mm_P1.27mm\r\n");
  TMessageRecorder messages;
  answers_ << list;
  Trigger("PartsList1");
  ASSERT_EQ(TW_Data->BOMTable->RecordCount(), 4);
  const QString saved = HomePath(THomeFile::BOMsDir) + "fresh.QZV";
  jobAnswers_ << saved;
  form_->SaveAsBtn->trigger();
  ASSERT_EQ(JobFileName, saved);
  messages.Clear();
  CompareWith(saved, false);
  EXPECT_EQ(Lines(compare_->ErrorList), QStringList({"", "No Errors"}));
  EXPECT_EQ(Lines(compare_->WarnList), QStringList({"", "No Warnings"}));
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join("|").toStdString();
}

// A Gerber layer chosen as the parts list to compare with: refused whole,
// naming the file, once; nothing compared, the job as it was.
TEST_F(InstalledCompareTest, AGerberLayerIsNoPartsListToCompare) {
  EnterAndLeave(jobOptions_->InputProc, "IPL_Fenwold");
  AddPart("R12", "UNASSIGNED", "RES");
  JobModified = false;
  const QString layer = HomePath(THomeFile::BOMsDir) + "top.txt";
  TestSupport::WriteAll(layer, "G04 top copper*\r\n%FSLAX26Y26*%\r\n%MOMM*%\r\n"
                               "X106814000Y-69487000D03*\r\nM02*\r\n");
  TMessageRecorder messages;
  ASSERT_NO_FATAL_FAILURE(CompareWith(layer, true, compare_->ReadIPLBtn));
  EXPECT_EQ(messages.Texts(),
            QStringList{ForeignFileText(layer, TFileKind::Gerber, "Parts List")});
  EXPECT_TRUE(Lines(compare_->ErrorList).isEmpty());
  EXPECT_EQ(TW_Data->BOMTable->RecordCount(), 1);
  EXPECT_FALSE(JobModified);
}

// A netlist line refused (its part number longer than the field) still
// names its part: the comparison keeps it, and Merge keeps its placement.
TEST_F(InstalledCompareTest, APartOnARefusedNetlistLineIsKeptByMerge) {
  AddPart("R12", "UNASSIGNED", "RES");
  AddPart("R13", "UNASSIGNED", "RES");
  TDataTable &t = *TW_Data->BOMTable;
  ASSERT_TRUE(t.Locate("RefStr", {"R13"}));
  t.Edit();
  t.FieldByName("XLocation").SetValue(1500);
  t.FieldByName("YLocation").SetValue(2500);
  t.Post();
  const QString net = HomePath(THomeFile::BOMsDir) + "board.net";
  TestSupport::WriteAll(net, "*PADS-PCB*\r\n*PART*\r\nR12 10K@R0603\r\nR13 10K@R0603|PN " +
                                 QByteArray(45, 'P') + "\r\n*NET*\r\n*END*\r\n");
  TMessageRecorder messages;
  ASSERT_NO_FATAL_FAILURE(CompareWith(net, true, compare_->ReadASCBtn));
  ExpectNoPartDeleted();
  // Said as a warning (Merge lists only the count).
  EXPECT_EQ(Lines(compare_->WarnList).last(), "1  Warning(s)");
  ASSERT_TRUE(t.Locate("RefStr", {"R13"}));
  EXPECT_EQ(t.FieldByName("XLocation").AsInteger(), 1500);
  EXPECT_EQ(t.FieldByName("YLocation").AsInteger(), 2500);
}

// A parts list whose line for R5 carries a tab after the designator (a
// comma-separated bill through a CSV plug-in) and whose line for R9 names
// the designator alone: with Merge, neither part is deleted or changed.
TEST_F(InstalledCompareTest, RefusedLinesWithBlanksOrADesignatorAloneKeepTheirPartsByMerge) {
  EnterAndLeave(jobOptions_->InputProc, "IPL_Test");
  for (const char *ref : {"R1", "R5", "R9", "C1"})
    AddPart(QString::fromLatin1(ref), "PN-" + QString::fromLatin1(ref), "RES");
  const QString file = HomePath(THomeFile::BOMsDir) + "bill.txt";
  TestSupport::WriteAll(file, "R1 10K PN-R1 R0603\r\n\"R5\t\",22K,PN2,R0603,\r\nR9\r\n"
                              "C1 10K PN-C1 R0603\r\n");
  TMessageRecorder messages;
  messages.QueueAnswer(mrYes);
  ASSERT_NO_FATAL_FAILURE(CompareWith(file, true, compare_->ReadIPLBtn));
  ExpectNoPartDeleted();
  TDataTable &t = *TW_Data->BOMTable;
  EXPECT_EQ(t.RecordCount(), 4);
  for (const char *ref : {"R5", "R9"}) {
    SCOPED_TRACE(ref);
    ASSERT_TRUE(t.Locate("RefStr", {QString::fromLatin1(ref)}));
    EXPECT_EQ(t.FieldByName("SCH_Value").AsString(), "10K");
    EXPECT_EQ(t.FieldByName("PartNum").AsString(), "PN-" + QString::fromLatin1(ref));
  }
}

// A 2,500-part job compared, with Merge, with a list whose first 1,200
// lines are refused, each naming its part: none of those parts is deleted.
TEST_F(InstalledCompareTest, ManyRefusedLinesDeleteNoPartByMerge) {
  EnterAndLeave(jobOptions_->InputProc, "IPL_Fenwold");
  QByteArray list;
  for (int i = 1; i <= 2500; ++i) {
    const QByteArray ref = "R" + QByteArray::number(i);
    AddPart(QString::fromLatin1(ref), "UNASSIGNED", "RES");
    list += i <= 1200 ? ref + "\t10K\t0805\r\n"
                      : ref.leftJustified(11, ' ') + QByteArray("10K").leftJustified(17, ' ') +
                            "R0603\r\n";
  }
  const QString file = HomePath(THomeFile::BOMsDir) + "tabs.txt";
  TestSupport::WriteAll(file, list);
  TMessageRecorder messages;
  messages.QueueAnswer(mrYes);
  ASSERT_NO_FATAL_FAILURE(CompareWith(file, true, compare_->ReadIPLBtn));
  ExpectNoPartDeleted();
  TDataTable &t = *TW_Data->BOMTable;
  EXPECT_EQ(t.RecordCount(), 2500);
  for (const char *ref : {"R1", "R1001", "R1200", "R2500"})
    EXPECT_TRUE(t.Locate("RefStr", {QString::fromLatin1(ref)})) << ref;
}

// A read that stopped or was cut never lets Merge delete a part: a
// parts-list plug-in that stops after its first line, a job file cut in its
// parts section and a netlist cut before "*NET*"/"*END*" each give what
// they read; Compare says the input is incomplete and lists the parts the
// input lacks as kept, and Merge deletes none of them.
TEST_F(InstalledCompareTest, AReadThatStoppedOrWasCutDeletesNoPart) {
  EnterAndLeave(jobOptions_->InputProc, "IPL_Test");
  const QString folder = HomePath(THomeFile::BOMsDir);
  // The cut job: the open job's three parts, cut after the first part line.
  AddPart("R1", "PN-1", "RES");
  AddPart("C1", "PN-2", "CAP");
  AddPart("R2", "PN-3", "RES");
  QStringList none;
  const QString whole = folder + "whole.QZV";
  WriteJobFile(whole, *TW_Data->BOMTable, none);
  const QByteArray bytes = TestSupport::ReadAll(whole);
  const qsizetype bom = bytes.indexOf("*BOM");
  ASSERT_GE(bom, 0);
  const qsizetype secondPart = bytes.indexOf('\n', bytes.indexOf('\n', bom) + 1) + 1;
  const QString cutJob = folder + "cut.QZV";
  TestSupport::WriteAll(cutJob, bytes.left(secondPart));
  const QString list = folder + "stops.txt";
  TestSupport::WriteAll(list, "R1 10K\r\n#FAIL cannot read line 2\r\nC1 1K\r\nR2 1K\r\n");
  const QString net = folder + "cut.net";
  TestSupport::WriteAll(net, "*PADS-PCB*\r\n*PART*\r\nR1 10K@R0603\r\n");

  const struct {
    const char *What;
    QString File;
    QString Why;
  } inputs[] = {
      {"a plug-in that stops", list, "the Plug-in's Read Stopped"},
      {"a cut job file", cutJob, "the File Ends Early in Section *BOM"},
      {"a cut netlist", net, "the Netlist Ends Early"},
  };
  for (const auto &in : inputs)
    for (const bool merge : {false, true}) {
      SCOPED_TRACE(std::string(in.What) + (merge ? ", merged" : ", compared"));
      TW_Data->BOMTable->EmptyTable();
      AddPart("R1", "PN-1", "RES");
      AddPart("C1", "PN-2", "CAP");
      AddPart("R2", "PN-3", "RES");
      TMessageRecorder messages;
      CompareWith(in.File, merge);
      const QStringList errors = Lines(compare_->ErrorList);
      ASSERT_FALSE(errors.isEmpty());
      EXPECT_EQ(errors.first(), IncompleteInputText(in.Why)) << errors.join("|").toStdString();
      ExpectNoPartDeleted();
      if (!merge) {
        const QString warnings = Lines(compare_->WarnList).join("|");
        EXPECT_TRUE(warnings.contains("R2    Not in Input Read   Kept: the Input is Incomplete"))
            << warnings.toStdString();
      }
      for (const char *ref : {"R1", "C1", "R2"})
        EXPECT_NE(Field(ref, "RefStr"), "<absent>") << ref;
      EXPECT_EQ(TW_Data->BOMTable->RecordCount(), 3);
      EXPECT_EQ(ReadTextLines(folder + "Compare_Error.txt").value(0), IncompleteInputText(in.Why));
    }
}
