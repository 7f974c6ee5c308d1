// A new user works while another program has the installed databases open.
// Closing Tarnwick while the other program is inside a transaction leaves
// the database alone with the "in use" message; idle, it is backed up and
// compacted at exit as always. Either way the other program goes on working
// with it. A command that meets a database held by the other program names
// the file in its box and says what to do.
#include "GlobalData.h"
#include "MainScrn.h"
#include "Messages.h"
#include "OtherSqliteProgram.h"
#include "PV_DMod.h"
#include "PickAPackage.h"
#include "WalkSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(PartsDatabaseHeldWalk, ClosingLeavesAnotherProgramsDatabaseWorking) {
  if (TOtherSqliteProgram::Shell().isEmpty())
    GTEST_SKIP() << "the sqlite3 shell is not installed";
  for (const bool inTransaction : {true, false}) {
    SCOPED_TRACE(inTransaction ? "inside a transaction" : "idle");
    WalkSupport::TWalkSession session;
    QString why;
    ASSERT_TRUE(session.Start(&why)) << why.toStdString();
    ASSERT_TRUE(PVData && PVData->PV6Connection.Connected());
    const QString pv = PVData->PV_FilePathName;
    const QFileInfo info(pv);
    const QString backup =
        info.absolutePath() + "/Backup/" + info.completeBaseName() + "-001." + info.suffix();

    TOtherSqliteProgram other(pv);
    ASSERT_TRUE(other.Running());
    const QString parts =
        other.Run(inTransaction ? "BEGIN; SELECT count(*) FROM PN;" : "SELECT count(*) FROM PN;");
    EXPECT_GT(parts.toInt(), 0) << parts.toStdString();

    TMessageRecorder messages;
    MainForm->close();
    session.Stop();
    const QString inUse = "PV File in use, no backup made: \n\r" + pv;
    EXPECT_EQ(messages.Texts().contains(inUse), inTransaction)
        << messages.Texts().join('|').toStdString();
    EXPECT_EQ(QFileInfo::exists(backup), !inTransaction) << backup.toStdString();

    if (inTransaction) {
      EXPECT_EQ(other.Run("COMMIT;"), "");
    }
    EXPECT_EQ(other.Run("INSERT INTO UN (UNName) VALUES ('after exit'); "
                        "SELECT count(*) FROM UN WHERE UNName = 'after exit';"),
              "1");
    EXPECT_EQ(other.Run("PRAGMA integrity_check;"), "ok");
  }
}

TEST(PartsDatabaseHeldWalk, ADatabaseHeldDuringTheSessionIsNamedInTheBox) {
  if (TOtherSqliteProgram::Shell().isEmpty())
    GTEST_SKIP() << "the sqlite3 shell is not installed";
  TMessageRecorder messages;
  WalkSupport::TWalkSession session;
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  const QString library = PVData->PK_FilePathName;
  const QString parts = PVData->PV_FilePathName;
  const QString held =
      ": database is locked: another program is working on the file; try again when it has finished";
  const auto openPicker = [] {
    WalkSupport::MenuItem("EditPackages1")->trigger();
    QCoreApplication::processEvents();
    const QStringList lines = WalkSupport::ListLines(PickPackageForm->PackNameList);
    PickPackageForm->hide();
    return lines;
  };

  {
    TOtherSqliteProgram other(library);
    ASSERT_EQ(other.Run("BEGIN EXCLUSIVE;"), "");
    messages.Clear();
    openPicker();
    EXPECT_EQ(messages.Texts(), QStringList{library + held});
    ASSERT_EQ(other.Run("ROLLBACK;"), "");
  }
  // Free again, the same command lists the library.
  messages.Clear();
  EXPECT_FALSE(openPicker().isEmpty());
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();

  {
    TOtherSqliteProgram other(parts);
    ASSERT_EQ(other.Run("BEGIN EXCLUSIVE;"), "");
    messages.Clear();
    messages.QueueAnswer(mrYes); // "Full Search Engine Rebuild ... Continue?"
    WalkSupport::MenuItem("RebuildSrch")->trigger();
    QCoreApplication::processEvents();
    const QString said = messages.Texts().join(QStringLiteral(" | "));
    EXPECT_TRUE(said.contains("P&V Database not read, the local copy is kept: " + parts + held))
        << said.toStdString();
    ASSERT_EQ(other.Run("ROLLBACK;"), "");
  }
  MainForm->close();
  session.Stop();
}

} // namespace
