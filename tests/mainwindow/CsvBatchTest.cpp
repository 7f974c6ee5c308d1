// "tarnwick JOB.QZV /CSV" as a process on a base folder of its own: the bill
// beside the job and exit status 0, or no bill, the reason logged and on
// stderr, and exit status 1.
#include "FileKind.h"
#include "OtherSqliteProgram.h"
#include "TestSupport.h"
#include "SharedFileLock.h"
#include "UtilFiles.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CsvBatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(base_.isValid() && runtime_.isValid() && jobs_.isValid() && temp_.isValid());
    for (const char *sub : {"Data", "IntfTools", "BOMs", "AOT_Files"})
      QDir().mkpath(base_.filePath(sub));
    QDirIterator it(QStringLiteral(TARNWICK_SOURCE_DIR "/dist/Data"), QDir::Files);
    while (it.hasNext()) {
      it.next();
      QFile::copy(it.filePath(), base_.filePath("Data/" + it.fileName()));
    }
    job_ = jobs_.filePath("BOARD.QZV");
    ASSERT_TRUE(QFile::copy(TestSupport::DataPath("jobfile/job_0.56.qzv"), job_));
  }

  // Runs the program to its end on the base folder (this test's own when
  // none is named); the exit code, -1 when it did not end.
  int Run(const QStringList &arguments, const QString &home = QString()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARNWICK_HOME", home.isEmpty() ? base_.path() : home);
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    // A temporary folder of its own: run folders other test programs left
    // in the shared one would be named at the start.
    env.insert("TMPDIR", temp_.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(jobs_.path());
    process.start(QStringLiteral(TARNWICK_BUILD_DIR "/tarnwick"), arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(120000)) {
      process.kill();
      process.waitForFinished(10000);
      return -1;
    }
    stderr_ = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  QString Log() const {
    return QString::fromUtf8(TestSupport::ReadAll(base_.filePath("Data/Log_StartUp.txt")));
  }

  // The "Tarnwick:" lines the run printed (its messages).
  QStringList Said() const {
    QStringList said;
    for (const QString &line : stderr_.split(QLatin1Char('\n')))
      if (line.startsWith(QStringLiteral("Tarnwick: ")))
        said << line;
    return said;
  }

  QTemporaryDir base_, runtime_, jobs_, temp_;
  QString job_;
  QString stderr_;
};

TEST_F(CsvBatchTest, BillBesideTheJobOrExitStatusOneWithTheReason) {
  const QString bill = jobs_.filePath("BOARD.csv");
  ASSERT_EQ(Run({QStringLiteral("BOARD.QZV"), QStringLiteral("/csv")}), 0) << stderr_.toStdString();
  const QStringList lines = ReadTextLines(bill);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Find#,Count,Ref_Des,PartNum,Vendor, VendorPN")));
  EXPECT_GT(lines.size(), 1);
  EXPECT_TRUE(Log().contains(QStringLiteral("Writing CSV File")));

  // The bill held open by another program: nothing written, the reason told.
  const QByteArray before = TestSupport::ReadAll(bill);
  {
    const TSharedFileLock inUse(bill);
    ASSERT_TRUE(inUse.IsLocked());
    EXPECT_EQ(Run({job_, QStringLiteral("/CSV")}), 1);
  }
  const QString reason = QStringLiteral("Aborting Write: File In Use.  ") + bill;
  EXPECT_TRUE(Log().contains(reason)) << Log().toStdString();
  EXPECT_TRUE(stderr_.contains(reason)) << stderr_.toStdString();
  EXPECT_EQ(TestSupport::ReadAll(bill), before);

  // No job to write beside.
  EXPECT_EQ(Run({jobs_.filePath("MISSING.QZV"), QStringLiteral("/CSV")}), 1);
  EXPECT_FALSE(QFile::exists(jobs_.filePath("MISSING.csv")));
}

// Batch runs are no starts: the count the reminders go by stays where the
// user's own starts left it.
TEST_F(CsvBatchTest, ABatchRunIsNoStart) {
  const QString ini = base_.filePath("Data/Tarnwick.ini");
  for (int run = 0; run < 3; ++run)
    ASSERT_EQ(Run({QStringLiteral("BOARD.QZV"), QStringLiteral("/CSV")}), 0) << stderr_.toStdString();
  const QStringList lines = ReadTextLines(ini);
  EXPECT_TRUE(lines.contains(QStringLiteral("StartUpCount=0"))) << lines.join('|').toStdString();
}

// On a base folder that scripts/install-home filled, as a user would run
// it: a comma-separated bill named .qzv is no job (one message, status 1,
// no bill); a job with parts marked absent gets its bill and says so once.
TEST_F(CsvBatchTest, InstalledLayoutSaysEachThingOnce) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.path(), &output)) << output.toStdString();
  const auto run = [&](const QString &job) {
    return Run({job, QStringLiteral("/CSV")}, home.path());
  };
  // The first start after the installation finishes it.
  ASSERT_EQ(run(QStringLiteral("BOARD.QZV")), 0) << stderr_.toStdString();

  const QString csv = jobs_.filePath("text.qzv");
  TestSupport::WriteAll(csv, "Item,Qty,Reference(s),Value,LibPart,Footprint\r\n"
                             "1,2,\"C1, C2\",0.1uF,Device:C_Small,Capacitor_SMD:C_0603\r\n"
                             "2,1,R1,10K,Device:R_Small,Resistor_SMD:R_0603_1608Metric\r\n");
  const QByteArray before = TestSupport::ReadAll(csv);
  EXPECT_EQ(run(QStringLiteral("text.qzv")), 1);
  EXPECT_EQ(Said(), QStringList{QStringLiteral("Tarnwick: Bad or Empty File Detected.")})
      << stderr_.toStdString();
  EXPECT_FALSE(QFile::exists(jobs_.filePath("text.csv")));
  EXPECT_EQ(TestSupport::ReadAll(csv), before);

  // The program's own XYRS export is no job, by its kind, whatever its lines.
  const QString xyrs = jobs_.filePath("ref_XYRS.txt");
  TestSupport::WriteAll(xyrs, "RefDes                     X           Y        Rotate       Side  "
                              "(XY in Mils)\r\nR1                        128         -2392       "
                              "180         T\r\n");
  EXPECT_EQ(run(QStringLiteral("ref_XYRS.txt")), 1);
  EXPECT_EQ(Said(), QStringList{"Tarnwick: " + ForeignFileText(xyrs, TFileKind::XyrsExport,
                                                               "Job File")})
      << stderr_.toStdString();
  EXPECT_FALSE(QFile::exists(jobs_.filePath("ref_XYRS.csv")));

  // C2 of this job is marked absent from the PCB.
  ASSERT_TRUE(QFile::copy(TestSupport::DataPath("jobfile/job_0.0.qzv"), jobs_.filePath("old.qzv")));
  EXPECT_EQ(run(QStringLiteral("old.qzv")), 0) << stderr_.toStdString();
  EXPECT_EQ(Said(), QStringList{QStringLiteral(
                        "Tarnwick: Warning: Parts Marked Absent from Schematic, PCB or BOM.")})
      << stderr_.toStdString();
  EXPECT_TRUE(QFile::exists(jobs_.filePath("old.csv")));
}

// A start removes by its name only the copy a stopped exit's backup was
// writing ("Data/Backup/<name>-00N.<ext>.XXXXXX.tarnwick-new", changed before
// the start). Everything else named like the temporary files of writes
// killed midway (a user's "budget.v2026a.tarnwick-new" is named so too)
// stays, and those changed before the start are named in the start-up log;
// so do names as earlier versions gave their temporary files.
TEST_F(CsvBatchTest, AStartKeepsWhatLooksLikeWritesKilledMidwayAndNamesIt) {
  const QDateTime now = QDateTime::currentDateTime();
  QDir().mkpath(base_.filePath("Data/Backup"));
  enum TFate { Kept, Named, Removed };
  const struct {
    const char *Name;
    TFate Fate; // Named: kept, and named as an unfinished write's in the start-up log
    qint64 Age; // seconds before now; below 0 after the start
  } planted[] = {
      {"Data/Tarnwick.ini.Zq12Ab.tarnwick-new", Named, 3600},
      {"Data/Backup/Sample-001.db.Xy34Cd.tarnwick-new", Removed, 3600},
      {"Data/Backup/PackData-004.db.a1B2c3.tarnwick-new", Removed, 60},
      {"Data/Backup/Sample-001.db.Xy34Ce.tarnwick-new", Kept, -3600},
      {"Data/Backup/Sample-007.db.Xy34Cd.tarnwick-new", Named, 3600},
      {"Data/Backup/Sample_005.db.Xy34Cd.tarnwick-new", Named, 3600},
      {"Data/Backup/notes-001.txt.v2.tarnwick-new", Kept, 3600},
      {"Data/Backup/Sample-001.db.tarnwick-new", Kept, 3600},
      {"Data/Sample-001.db.Xy34Cd.tarnwick-new", Named, 3600},
      {"Data/Backup/Sample-001.db.Xy34Cd", Kept, 3600},
      {"Data/Backup/Sample-001.db.Xy34Cd.tarnwick-old", Kept, 3600},
      {"Data/Backup/Sample-001.db.bak001", Kept, 3600},
      {"BOMs/job.qzv.Pp56Qr.tarnwick-new", Named, 3600},
      {"AOT_Files/Board.AOT.Qw12Er.tarnwick-new", Named, 60},
      {"OutTempBom.QZV.Mn34Bv.tarnwick-new", Named, 3600},
      {"Data/budget.v2026a.tarnwick-new", Named, 60},
      {"Data/Tarnwick.ini.Zq12Ab", Kept, 3600},
      {"BOMs/job.qzv.Pp56Qr", Kept, 3600},
      {"BOMs/notes.txt.abc", Kept, 3600},
      {"BOMs/job.qzv.backup", Kept, 3600},
      {"Data/Tarnwick.ini.Kk77Jj.tarnwick-new", Kept, -3600},
  };
  for (const auto &p : planted) {
    const QString path = base_.filePath(p.Name);
    TestSupport::WriteAll(path, "partial");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(now.addSecs(-p.Age), QFileDevice::FileModificationTime));
  }
  ASSERT_EQ(Run({QStringLiteral("BOARD.QZV"), QStringLiteral("/csv")}), 0) << stderr_.toStdString();
  const QStringList log = Log().split(QStringLiteral("\r\n"));
  for (const auto &p : planted) {
    const QString path = base_.filePath(p.Name);
    EXPECT_EQ(QFileInfo::exists(path), p.Fate != Removed) << p.Name;
    if (p.Fate != Removed) {
      EXPECT_EQ(TestSupport::ReadAll(path), "partial") << p.Name;
    }
    EXPECT_EQ(log.contains(QStringLiteral("Maybe left by an unfinished write, not removed: ") + path),
              p.Fate == Named)
        << p.Name;
    EXPECT_EQ(log.contains(QStringLiteral("Removed the unfinished copy of a stopped backup: ") + path),
              p.Fate == Removed)
        << p.Name;
  }
}

// A parts database in WAL mode stays so after a start and a /CSV run,
// whether nobody holds it or another program keeps it open; held, it gets
// no backup, which the start-up log says too, and the other program goes
// on working with it.
TEST_F(CsvBatchTest, AWalPartsDatabaseStaysAsItsOwnerSetIt) {
  if (TOtherSqliteProgram::Shell().isEmpty())
    GTEST_SKIP() << "the sqlite3 shell is not installed";
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.path(), &output)) << output.toStdString();
  const auto run = [&] { return Run({QStringLiteral("BOARD.QZV"), QStringLiteral("/CSV")}, home.path()); };
  ASSERT_EQ(run(), 0) << stderr_.toStdString(); // finishes the installation
  const QString pv = QDir(home.path()).filePath("Data/Sample.db");
  TestSupport::ExecSql(pv, "PRAGMA journal_mode = WAL");
  const auto isWal = [&] {
    const QByteArray head = TestSupport::ReadAll(pv).left(20);
    return head.size() == 20 && head[18] == 2 && head[19] == 2;
  };
  const auto log = [&] { return QString::fromUtf8(TestSupport::ReadAll(QDir(home.path()).filePath("Data/Log_StartUp.txt"))); };
  ASSERT_TRUE(isWal());

  ASSERT_EQ(run(), 0) << stderr_.toStdString();
  EXPECT_TRUE(isWal());
  EXPECT_FALSE(log().contains("Parts database not connected")) << log().toStdString();

  TOtherSqliteProgram other(pv);
  ASSERT_TRUE(other.Running());
  EXPECT_GT(other.Run("SELECT count(*) FROM PN;").toInt(), 0);
  ASSERT_EQ(run(), 0) << stderr_.toStdString();
  EXPECT_TRUE(isWal());
  EXPECT_FALSE(log().contains("Parts database not connected")) << log().toStdString();
  EXPECT_TRUE(log().contains("PV File in use, no backup made: ")) << log().toStdString();
  EXPECT_EQ(other.Run("INSERT INTO UN (UNName) VALUES ('after'); SELECT count(*) FROM UN WHERE UNName = 'after';"),
            "1");
  EXPECT_EQ(other.Run("PRAGMA journal_mode;"), "wal");
}

} // namespace
