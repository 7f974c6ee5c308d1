// What a job's file sets beside its parts (the plug-ins its options name,
// the column maps, the options, the part-type map) is the job's: a job
// handed over that fails after its options were read leaves the job shown
// with its own, and the commands read through the shown job's plug-ins.
#include "AttachedFiles.h"
#include "InstalledMainWindow.h"
#include "Messages.h"
#include "UtilRefDes.h"

#include <QDir>

namespace {

class InstalledJobSettingsTest : public TInstalledMainWindowTest {
protected:
  QStringList TestPlugins() const override { return {QStringLiteral("IPL_Test.so")}; }

  void SetUp() override {
    TInstalledMainWindowTest::SetUp();
    AutoAsmNotes = true;
  }
  void TearDown() override {
    AutoAsmNotes = false;
    TInstalledMainWindowTest::TearDown();
  }

  void AddPart(const QString &ref) {
    TDataTable &t = *TW_Data->BOMTable;
    t.Append();
    t.FieldByName("RefStr").SetAsString(ref);
    t.FieldByName("RefType").SetAsString(RefDesPrefix(ref));
    t.FieldByName("SortNum").SetAsInteger(RefDesSequence(ref));
    t.Post();
  }

  // Everything a job's file sets, as the user sets it in the shown job.
  struct TSettings {
    QString Ipl, Xyrs, IplColumns, XyrsColumns, UserJobName, LastNetlist;
    TRefDesMapRows PartTypes;
    bool operator==(const TSettings &) const = default;
    friend void PrintTo(const TSettings &s, std::ostream *os) {
      *os << "{" << s.Ipl.toStdString() << " | " << s.Xyrs.toStdString() << " | "
          << s.IplColumns.toStdString() << " | " << s.XyrsColumns.toStdString() << " | "
          << s.UserJobName.toStdString() << " | " << s.LastNetlist.toStdString() << " | "
          << s.PartTypes.size() << " part types}";
    }
  };
  TSettings InUse() const {
    return {IPL_FileName,     XYRS_FileName,        IPLColumnMap,      XYRSColumnMap,
            JobOptions.UserJobName, LastNetlistFileName, SystemOptions.RefDesMap};
  }
  // Saves the shown job, one part, with settings of its own under name.
  QString SaveJob(const QString &name, const QString &tag, const QString &ipl,
                  const QString &xyrs, const QStringList &attached) {
    TW_Data->BOMTable->EmptyTable();
    AddPart(tag + "1");
    EnterAndLeave(jobOptions_->InputProc, ipl);
    EnterAndLeave(jobOptions_->XYRS_Proc, xyrs);
    EnterAndLeave(jobOptions_->UserJobName, "Job " + tag);
    IPLColumnMap = "ipl columns " + tag;
    XYRSColumnMap = "xyrs columns " + tag;
    SystemOptions.RefDesMap = {{tag, "Type " + tag}};
    form_->AttachedList = attached;
    for (int n = 0; n < attached.size(); ++n)
      WriteTextLines(AttachedFileTextPath(n), {"bm90ZXM="});
    const QString path = HomePath(THomeFile::BOMsDir) + name;
    jobAnswers_ << path;
    form_->SaveAsBtn->trigger();
    EXPECT_EQ(JobFileName, path);
    return path;
  }
};

} // namespace

// Job B names other plug-ins, column maps, options and part types, and its
// assembly note cannot be written (a folder stands in its place): handed
// over, it is refused after its options were read. Job A's settings are
// all back, and File > Import > Parts List reads through A's plug-in.
TEST_F(InstalledJobSettingsTest, AFailedHandOverLeavesTheShownJobsSettingsInUse) {
  const QString jobB = SaveJob("b.QZV", "B", "IPL_Test", "Ostrel", {"\"_asm.txt\"  \"note\""});
  const QString jobA = SaveJob("a.QZV", "A", "IPL_Fenwold", "Marlune", {});
  form_->LoadJob(jobA);
  ASSERT_EQ(JobFileName, jobA);
  LastNetlistFileName = HomePath(THomeFile::BOMsDir) + "a.net";
  JobModified = false;
  const TSettings before = InUse();
  ASSERT_EQ(before.Ipl, "IPL_Fenwold");
  ASSERT_EQ(before.IplColumns, "ipl columns A");
  ASSERT_EQ(before.UserJobName, "Job A");
  const QString title = form_->windowTitle();

  const QString blocker = AttachedFilesFolder() + "_asm.txt";
  ASSERT_TRUE(QDir().mkpath(blocker + "/in-the-way"));
  TMessageRecorder messages;
  form_->WMCopyData({jobB});
  form_->MsgTimerTimer();
  QDir(blocker).removeRecursively();

  EXPECT_TRUE(messages.Texts().join(" / ").contains(
      "Nothing was changed: the job shown is still " + QDir::toNativeSeparators(jobA)))
      << messages.Texts().join(" / ").toStdString();
  EXPECT_EQ(JobFileName, jobA);
  EXPECT_EQ(form_->windowTitle(), title);
  EXPECT_EQ(InUse(), before);
  EXPECT_EQ(jobOptions_->InputProc->text(), "IPL_Fenwold");

  // The import asks for its file naming the plug-in it will read through.
  asked_.clear();
  Trigger("PartsList1");
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].Title, "Parts List Read: IPL_Fenwold");
}
