// A new user has worked with Tarnwick for weeks and puts back an older
// copy of the parts database from the program's own backups, keeping its
// file time (cp -p). At the next exit the database is backed up and
// compacted as at every exit; the backup that was newer than the copy put
// back is kept beside the others, and no other backup or file of the
// user's is lost.
#include "GlobalData.h"
#include "MainScrn.h"
#include "Messages.h"
#include "Options.h"
#include "Settings.h"
#include "WalkSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <gtest/gtest.h>

namespace {

void SetFileTime(const QString &path, const QDateTime &time) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
  ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// cp -p: the bytes and the file time.
void CopyKeepingTime(const QString &from, const QString &to) {
  TestSupport::WriteAll(to, TestSupport::ReadAll(from));
  SetFileTime(to, QFileInfo(from).lastModified());
}

// One start of the program on the installed base folder and its exit.
void StartAndExit() {
  auto windows = WalkSupport::Start();
  MainForm->close();
  windows.reset();
  ResetOptionRecords();
  ResetSettingTargets();
}

TEST(PartsDatabaseRestoreWalk, AnOlderCopyPutBackIsBackedUpAtTheNextExit) {
  TestSupport::TempHome home;
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
  HomeDir = BaseFolder();
  ResetSettingTargets();
  TMessageRecorder messages;
  const WalkSupport::TAnsweredDialogs dialogs; // every dialog cancelled

  const QString db = home.File("Data/Sample.db");
  const auto generation = [&](int g) {
    return home.File(QStringLiteral("Data/Backup/Sample-%1.db").arg(g, 3, 10, QLatin1Char('0')));
  };
  const QDateTime now = QDateTime::currentDateTime();

  // A month of use: the first exit backs up the database as installed;
  // ten days later the next exit moves that copy on and backs up the
  // database as the program left it.
  StartAndExit();
  ASSERT_TRUE(QFileInfo::exists(generation(1)));
  SetFileTime(generation(1), now.addDays(-30));
  SetFileTime(db, now.addDays(-20));
  StartAndExit();
  ASSERT_TRUE(QFileInfo::exists(generation(2)));
  SetFileTime(generation(2), now.addDays(-30));
  SetFileTime(generation(1), now.addDays(-20));
  SetFileTime(db, now.addDays(-10));
  StartAndExit();
  ASSERT_TRUE(QFileInfo::exists(generation(3)));
  EXPECT_EQ(QFileInfo(generation(1)).lastModified(), now.addDays(-10));
  EXPECT_EQ(QFileInfo(generation(2)).lastModified(), now.addDays(-20));

  // Files of the user's beside the backups.
  const QString beside = home.File("Data/Sample.db.bak001");
  TestSupport::WriteAll(beside, "beside the database");
  const QString mine = home.File("Data/Backup/Sample.db.bak001");
  const QString saved = home.File("Data/Backup/Sample-001.db.Saved1");
  TestSupport::WriteAll(mine, "the user's own copy");
  TestSupport::WriteAll(saved, "another copy of the user's");

  // The copy of twenty days ago put back, its time kept.
  CopyKeepingTime(generation(2), db);
  const QByteArray restored = TestSupport::ReadAll(db);
  QMap<int, QByteArray> backups;
  for (int g = 1; g <= 3; ++g)
    backups[g] = TestSupport::ReadAll(generation(g));
  ASSERT_NE(backups[1], restored);

  messages.Clear();
  StartAndExit();
  for (const QString &text : messages.Texts())
    EXPECT_FALSE(text.contains("backup", Qt::CaseInsensitive)) << text.toStdString();
  const QString log = QString::fromUtf8(TestSupport::ReadAll(home.File("Data/Log_StartUp.txt")));
  EXPECT_FALSE(log.contains("No backup made")) << log.toStdString();
  // Backed up, then compacted.
  EXPECT_EQ(TestSupport::ReadAll(generation(1)), restored);
  EXPECT_NE(TestSupport::ReadAll(db), restored);
  // The backup newer than the copy put back is kept under the next free
  // revision name; the older ones stay as they were.
  const QString kept = home.File("Data/Backup/Sample_004.db");
  EXPECT_EQ(TestSupport::ReadAll(kept), backups[1]);
  EXPECT_TRUE(log.contains("kept as " + kept)) << log.toStdString();
  EXPECT_EQ(TestSupport::ReadAll(generation(2)), backups[2]);
  EXPECT_EQ(TestSupport::ReadAll(generation(3)), backups[3]);
  EXPECT_EQ(TestSupport::ReadAll(mine), "the user's own copy");
  EXPECT_EQ(TestSupport::ReadAll(saved), "another copy of the user's");
  EXPECT_EQ(TestSupport::ReadAll(beside), "beside the database");

  // And at every exit after it.
  const QByteArray compacted = TestSupport::ReadAll(db);
  StartAndExit();
  EXPECT_EQ(TestSupport::ReadAll(generation(1)), compacted);
  EXPECT_EQ(TestSupport::ReadAll(kept), backups[1]);
  EXPECT_EQ(TestSupport::ReadAll(mine), "the user's own copy");
}

} // namespace
