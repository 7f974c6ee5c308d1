// A new user closes Tarnwick while another program has the installed parts
// database open. Inside a transaction the database is left alone with the
// "in use" message; idle, it is backed up and compacted at exit as always.
// Either way the other program goes on working with it.
#include "GlobalData.h"
#include "MainScrn.h"
#include "Messages.h"
#include "OtherSqliteProgram.h"
#include "PV_DMod.h"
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

} // namespace
