// The four exports of File > Export on an installed base folder, as a new
// user meets them: a job built from a sample netlist and a sample placement
// file, saved, then each export written through its menu item, and the CSV
// bill of the saved job made again by "tarnwick BOARD.QZV /CSV" as a process.
#include "DirSetup.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "ImportParts.h"
#include "InstalledMainWindow.h"
#include "JobFile.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "MainScrnImport.h"
#include "Messages.h"
#include "NetList.h"
#include "OptionJob.h"
#include "PluginTestSupport.h"
#include "Settings.h"
#include "StartUp.h"
#include "TW_Data.h"
#include "UtilFiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class InstalledExportsTest : public TInstalledMainWindowTest {
protected:
  // A processor for the sample's tab-separated lines, as a user adds one.
  QStringList TestPlugins() const override { return {QStringLiteral("XYRS_Test.so")}; }

  QString Jobs() const { return HomePath(THomeFile::BOMsDir); }
  // A sample copied into the job folder (imports write their logs beside
  // the file they read).
  QString Sample(const QString &sub, const QString &name) {
    const QString target = Jobs() + name;
    QFile::copy(TestSupport::SharedTestData(sub) + QLatin1Char('/') + name, target);
    return target;
  }
  QString Text(const QString &path) { return ReadTextFile(path); }
};

} // namespace

TEST_F(InstalledExportsTest, EachExportWritesItsFileAndTheBatchRunWritesTheBill) {
  SKIP_WITHOUT_SHARED("pads-netlist");
  SKIP_WITHOUT_SHARED("xyrs");
  TMessageRecorder messages;

  // A job from the netlist, placed from the placement file, saved.
  answers_ << Sample(QStringLiteral("pads-netlist"),
                     QStringLiteral("kicad_basic_test.netlist.pads"));
  Trigger("LoadSch1");
  ASSERT_EQ(TW_Data->BOMTable->RecordCount(), 9) << messages.Texts().join('|').toStdString();
  EnterAndLeave(jobOptions_->XYRS_Proc, QStringLiteral("XYRS_Test"));
  answers_ << Sample(QStringLiteral("xyrs"), QStringLiteral("kibot_light_control.XYRS"));
  Trigger("XYRotSide1");
  jobAnswers_ << Jobs() + QStringLiteral("BOARD.QZV");
  form_->SaveAsBtn->trigger();
  const QString job = Jobs() + QStringLiteral("BOARD.QZV");
  ASSERT_EQ(JobFileName, job);
  ASSERT_TRUE(QFileInfo::exists(job));
  messages.Clear();

  // OrCad .UPD File: named after the last file read (the placement file),
  // saved where the user says.
  asked_.clear();
  answers_ << Jobs() + QStringLiteral("BOARD.upd");
  Trigger("OrCadUPD1");
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].FileName, QStringLiteral("kibot_light_control.upd"));
  const QString upd = Text(Jobs() + QStringLiteral("BOARD.upd"));
  EXPECT_TRUE(upd.startsWith(QStringLiteral("\"Reference\"  \"PCB Footprint\" \r\n")));
  EXPECT_TRUE(upd.contains(QStringLiteral("\"U1\"   \"")));

  // Excel .CSV BOM: beside the job, no question for a new bill.
  asked_.clear();
  Trigger("BOMCSV1");
  EXPECT_TRUE(asked_.empty());
  const QString csv = Jobs() + QStringLiteral("BOARD.csv");
  const QStringList bill = ReadTextLines(csv);
  ASSERT_FALSE(bill.isEmpty());
  EXPECT_EQ(bill[0], QStringLiteral("Find#,Count,Ref_Des,PartNum,Vendor, VendorPN,Manu,ManuPN,"
                                    "Value,PCB_Decal,Package,Description,SMT/THT,Hand/Mach,"
                                    "Stuffed"));
  EXPECT_TRUE(bill.join('\n').contains(QStringLiteral("\"U1\"")));

  // Placement List: the job's name with "_PLACE.txt", placed values.
  asked_.clear();
  answers_ << Jobs() + QStringLiteral("BOARD_PLACE.txt");
  Trigger("X1");
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].FileName, QStringLiteral("BOARD_PLACE.txt"));
  const QStringList place = ReadTextLines(Jobs() + QStringLiteral("BOARD_PLACE.txt"));
  ASSERT_EQ(place.size(), 10);
  EXPECT_TRUE(place[0].startsWith(QStringLiteral("RefDes    Decal")));

  // XYRS Export: no question, beside the job.
  asked_.clear();
  Trigger("XYRSExport1");
  EXPECT_TRUE(asked_.empty());
  const QStringList xyrs = ReadTextLines(Jobs() + QStringLiteral("BOARD_XYRS.txt"));
  ASSERT_EQ(xyrs.size(), 10);
  EXPECT_TRUE(xyrs[1].startsWith(QStringLiteral("C1   ")));
  // C1 of the placement file: X 362.2047, Y 1265.7480 mils, 270 degrees, top.
  EXPECT_EQ(xyrs[1].simplified(), QStringLiteral("C1 362 1266 270 T"));
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
  EXPECT_EQ(opened_.mid(opened_.size() - 4),
            (QStringList{Jobs() + QStringLiteral("BOARD.upd"), csv,
                         Jobs() + QStringLiteral("BOARD_PLACE.txt"),
                         Jobs() + QStringLiteral("BOARD_XYRS.txt")}));

  // From a terminal: tarnwick BOARD.QZV /CSV in the job's folder.
  const QByteArray written = TestSupport::ReadAll(csv);
  ASSERT_TRUE(QFile::remove(csv));
  QTemporaryDir runtime;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TARNWICK_HOME"), home_.Path());
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess run;
  run.setProcessEnvironment(env);
  run.setWorkingDirectory(Jobs());
  run.start(QStringLiteral(TARNWICK_BUILD_DIR "/tarnwick"),
            {QStringLiteral("BOARD.QZV"), QStringLiteral("/CSV")});
  ASSERT_TRUE(run.waitForFinished(120000));
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  EXPECT_EQ(TestSupport::ReadAll(csv), written);
}
