// The installed program on a full disk, as a user meets it: closed, it keeps
// its settings file whole and says why it could not write it; the batch bill
// ("JOB.QZV /CSV") exits 1 and leaves the old bill whole. The base folder is
// a small tmpfs filled to its last byte (root only, as CI runs).
#include "FullDisk.h"
#include "HomeFiles.h"
#include "Messages.h"
#include "PartIndex.h"
#include "Settings.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "WalkSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace WalkSupport;

// Room for the installation with the sample databases.
constexpr qint64 DiskSize = qint64(64) << 20;

QString NoSpace() {
  return QString::fromLocal8Bit(std::strerror(ENOSPC));
}

// The files of a folder, the filler left out.
QStringList Entries(const QString &folder) {
  QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  entries.removeAll(QStringLiteral(".filler"));
  return entries;
}

TEST(FullDiskWalk, ClosedOnAFullDiskTheProgramKeepsItsSettingsAndSaysWhy) {
  TMessageRecorder messages; // questions take their default button
  TWalkSession session;
  TestSupport::TFullDisk disk(session.Home(), DiskSize);
  SKIP_WITHOUT_FULL_DISK(disk);
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();

  const QString ini = SettingsIniPath();
  const QByteArray before = TestSupport::ReadAll(ini);
  ASSERT_TRUE(before.contains("[Defaults]")) << ini.toStdString();
  const QStringList data = Entries(HomePath(THomeFile::DataDir));
  ASSERT_TRUE(disk.Fill());
  MainForm->close();
  session.Stop();

  const QString told = QStringLiteral("Cannot write the settings file ") + ini +
                       QStringLiteral(": ") + NoSpace();
  EXPECT_TRUE(messages.Texts().contains(told)) << messages.Texts().join('|').toStdString();
  EXPECT_EQ(TestSupport::ReadAll(ini), before);
  // No half-written settings beside it.
  for (const QString &name : Entries(HomePath(THomeFile::DataDir)))
    EXPECT_TRUE(data.contains(name) || !name.startsWith(QStringLiteral("Tarnwick.ini")))
        << name.toStdString();
}

// The items a search index holds, read as another program would.
int IndexItems(const QString &file) {
  SQLite::Database db(QFile::encodeName(file).toStdString(), SQLite::OPEN_READONLY);
  return db.execAndGet("SELECT count(*) FROM items").getInt();
}

// Edit > Rebuild Srch Engines on a full disk: each index it cannot write is
// named with the reason, and keeps every item it held; nothing says the
// search engines must be restarted.
TEST(FullDiskWalk, RebuildSrchEnginesOnAFullDiskKeepsTheIndexesAndSaysWhy) {
  TMessageRecorder messages;
  TWalkSession session;
  TestSupport::TFullDisk disk(session.Home(), DiskSize);
  SKIP_WITHOUT_FULL_DISK(disk);
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  const QString packIndex = HomePath(THomeFile::PackSrchData) + QStringLiteral(".JFD");
  const QString partIndex = PartIndexBasePath() + QStringLiteral(".JFD");
  const int packs = IndexItems(packIndex);
  const int parts = IndexItems(partIndex);
  ASSERT_GT(packs, 0);
  ASSERT_GT(parts, 0);

  ASSERT_TRUE(disk.Fill());
  messages.Clear();
  messages.QueueAnswer(mrYes); // "Full Search Engine Rebuild ... Continue?"
  ASSERT_TRUE(Trigger("RebuildSrch"));
  const QString said = messages.Texts().join(QStringLiteral(" | "));
  for (const QString &index : {packIndex, partIndex})
    EXPECT_TRUE(said.contains(QStringLiteral("The search index could not be written (") + index +
                              QStringLiteral(": database or disk is full). It is kept as it was before")))
        << said.toStdString();
  EXPECT_FALSE(said.contains(QStringLiteral("Major Error"))) << said.toStdString();
  EXPECT_EQ(IndexItems(packIndex), packs);
  EXPECT_EQ(IndexItems(partIndex), parts);
  disk.Free();
  MainForm->close();
  session.Stop();
  EXPECT_EQ(IndexItems(packIndex), packs);
  EXPECT_EQ(IndexItems(partIndex), parts);
}

TEST(FullDiskWalk, ABatchBillOnAFullDiskExitsOneWithTheOldBillWhole) {
  TestSupport::TempHome home;
  TestSupport::TFullDisk disk(home.Path(), DiskSize);
  SKIP_WITHOUT_FULL_DISK(disk);
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
  const QString boms = home.File("BOMs");
  const QString job = boms + QStringLiteral("/BOARD.QZV");
  const QString bill = boms + QStringLiteral("/BOARD.csv");
  ASSERT_TRUE(QFile::copy(TestSupport::DataPath("jobfile/job_0.56.qzv"), job));

  const TBatchRun first = RunProgram(home.Path(), {job, QStringLiteral("/CSV")});
  ASSERT_EQ(first.ExitCode, 0) << first.Errors.toStdString();
  const QByteArray oldBill = TestSupport::ReadAll(bill);
  ASSERT_FALSE(oldBill.isEmpty());
  const QString ini = home.File("Data/Tarnwick.ini");
  const QByteArray oldIni = TestSupport::ReadAll(ini);
  ASSERT_FALSE(oldIni.isEmpty());
  const QStringList bomsBefore = Entries(boms);

  ASSERT_TRUE(disk.Fill());
  const TBatchRun full = RunProgram(home.Path(), {job, QStringLiteral("/CSV")});
  EXPECT_EQ(full.ExitCode, 1) << full.Errors.toStdString();
  EXPECT_EQ(TestSupport::ReadAll(bill), oldBill);
  EXPECT_EQ(Entries(boms), bomsBefore);
  EXPECT_TRUE(full.Errors.contains(bill) && full.Errors.contains(NoSpace()))
      << full.Errors.toStdString();
  // A batch run writes no settings: they are kept, with nothing to say.
  EXPECT_EQ(TestSupport::ReadAll(ini), oldIni);
  EXPECT_FALSE(full.Errors.contains(QStringLiteral("Cannot write the settings file ")))
      << full.Errors.toStdString();
}

} // namespace
