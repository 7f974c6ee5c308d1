#include "Messages.h"
#include "TestSupport.h"
#include "UtilFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

using TestSupport::ReadAll;
using TestSupport::TempHome;
using TestSupport::WriteAll;

namespace {
std::string S(const QString &s) { return s.toStdString(); }
} // namespace

TEST(UtilFiles, BaseFolderFollowsEnvironment) {
  TempHome home;
  EXPECT_EQ(BaseFolder(), QDir::cleanPath(home.Path()) + "/");
  qunsetenv("TARNWICK_HOME");
  EXPECT_EQ(BaseFolder(), QDir::homePath() + "/.local/share/Tarnwick/");
}

TEST(UtilFiles, MapStoredPath) {
  TempHome home;
  const QString base = BaseFolder();
  struct Row { QString in, out; } rows[] = {
      {"c:\\Tarnwick\\Data\\Parts.db", base + "Data/Parts.db"},
      {"C:\\TARNWICK\\AOT_Files\\a.aot", base + "AOT_Files/a.aot"},
      {"c:\\tarnwick", base.left(base.size() - 1)},
      {"c:\\TarnwickOld\\x.txt", "c:/TarnwickOld/x.txt"},
      {"d:\\Jobs\\A.qzv", "d:/Jobs/A.qzv"},
      {"/home/u/job.qzv", "/home/u/job.qzv"},
      {"", ""}};
  for (const Row &r : rows)
    EXPECT_EQ(MapStoredPath(r.in), r.out) << S(r.in);
}

TEST(UtilFiles, AddAndRemoveBackslash) {
  struct Row { QString in, added, removed; } rows[] = {
      {"C:\\Data", "C:\\Data/", "C:\\Data"},
      {"C:\\Data\\", "C:\\Data\\", "C:\\Data"},
      {"/tmp/data", "/tmp/data/", "/tmp/data"},
      {"/tmp/data/  ", "/tmp/data/  ", "/tmp/data"},
      {"/tmp/data \t", "/tmp/data/", "/tmp/data \t"},
      {"C", "C", "C"},
      {"\\", "\\", "\\"},
      {"/", "/", "/"},
      {"", "", ""}};
  for (const Row &r : rows) {
    EXPECT_EQ(AddBackslash(r.in), r.added) << S(r.in);
    EXPECT_EQ(RemoveBackslash(r.in), r.removed) << S(r.in);
  }
}

TEST(UtilFiles, SafeNamesAndRevisionParts) {
  EXPECT_EQ(MakeSafeFileName("a\"b%c*d/e:f<g>h?i\\j|k\tl m"), "a_b_c_d_e_f_g_h_i_j_k_l m");
  EXPECT_EQ(RevisionBaseName("IPL_Log.txt"), "IPL_Log");
  EXPECT_EQ(RevisionBaseName("a.b.txt"), "a.b");
  EXPECT_EQ(RevisionBaseName("NoExt"), "NoExt");
  struct Row { QString stem; int number; } rows[] = {
      {"IPL_LOG_007", 7}, {"IPL_LOG2021", 21}, {"A001", 1}, {"001", -1}, {"LOG_X", -1}, {"LOG_0A1", -1}};
  for (const Row &r : rows)
    EXPECT_EQ(RevisionNumber(r.stem), r.number) << S(r.stem);
}

TEST(UtilFiles, TextFilesRoundTripAndLegacyEncoding) {
  TempHome home;
  const QString path = home.File("t.txt");
  const QString text = QString::fromUtf8("Größe µm € 中文 \U0001F600");
  WriteTextLines(path, {text, "second"});
  EXPECT_EQ(ReadAll(path), (text + "\r\nsecond\r\n").toUtf8());
  EXPECT_EQ(ReadTextLines(path), QStringList({text, "second"}));

  WriteTextFile(path, "a\nb\r\nc");
  EXPECT_EQ(ReadAll(path), QByteArray("a\r\nb\r\nc"));

  // Not UTF-8: read as Windows-1252.
  WriteAll(path, QByteArray("caf\xE9 \x80 \x93x\x94\nline2\rline3\r\n"));
  EXPECT_EQ(ReadTextLines(path),
            QStringList({QString::fromUtf8("café € “x”"), "line2", "line3"}));
  // A byte-order mark is not part of the text.
  WriteAll(path, QByteArray("\xEF\xBB\xBFok"));
  EXPECT_EQ(ReadTextFile(path), "ok");
  EXPECT_THROW(ReadTextFile(home.File("missing.txt")), EFOpenError);
  EXPECT_THROW(WriteTextFile(home.File("no/such/folder/x.txt"), "x"), EFCreateError);
}

TEST(UtilFiles, AppendToLogAddsCompleteLines) {
  TempHome home;
  const QString log = home.File("Log.txt");
  AppendToLog(log, "first", false);
  AppendToLog(log, QString::fromUtf8("zweite Zeile ä"), true);
  const QStringList lines = ReadTextLines(log);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], "first");
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d : zweite Zeile ä$").match(lines[1]).hasMatch())
      << S(lines[1]);
  EXPECT_TRUE(ReadAll(log).endsWith("\r\n"));
  EXPECT_THROW(AppendToLog(home.File("no/folder/Log.txt"), "x"), EInOutError);
}
