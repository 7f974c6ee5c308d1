#include "UtilFiles.h"
#include "Messages.h"
#include "SharedFileLock.h"
#include "TestSupport.h"
#include "FullDisk.h"
#include "RunAsUser.h"

#include "TarnwickVersion.h"
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>
#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <functional>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

using TestSupport::ReadAll;
using TestSupport::TempHome;
using TestSupport::WriteAll;

namespace {
std::string S(const QString &s) {
  return s.toStdString();
}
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
  struct Row {
    QString in, out;
  } rows[] = {{"c:\\Tarnwick\\Data\\Parts.db", base + "Data/Parts.db"},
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
  struct Row {
    QString in, added, removed;
  } rows[] = {{"C:\\Data", "C:\\Data/", "C:\\Data"},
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
  struct Row {
    QString stem;
    int number;
  } rows[] = {{"IPL_LOG_007", 7}, {"IPL_LOG2021", 21}, {"A001", 1},
              {"001", -1},        {"LOG_X", -1},       {"LOG_0A1", -1}};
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
  EXPECT_EQ(ReadTextLines(path), QStringList({QString::fromUtf8("café € “x”"), "line2", "line3"}));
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
  EXPECT_TRUE(
      QRegularExpression("^\\d\\d:\\d\\d:\\d\\d : zweite Zeile ä$").match(lines[1]).hasMatch())
      << S(lines[1]);
  EXPECT_TRUE(ReadAll(log).endsWith("\r\n"));
  EXPECT_THROW(AppendToLog(home.File("no/folder/Log.txt"), "x"), EInOutError);
}

namespace {
void Touch(const QString &path, const QByteArray &bytes = "x") {
  WriteAll(path, bytes);
}

void SetFileDate(const QString &path, const QDateTime &when) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}
} // namespace

TEST(UtilFiles, NextRevisionFileName) {
  TempHome home;
  const QString dir = home.Path() + "/";
  EXPECT_EQ(NextRevisionFileName(dir + "IPL_Log.txt"), dir + "IPL_Log_001.txt");
  EXPECT_EQ(NextRevisionFileName(""), "");

  Touch(dir + "IPL_Log_001.txt");
  Touch(dir + "IPL_Log_007.txt");
  Touch(dir + "IPL_Log_009.csv");   // other extension
  Touch(dir + "Other_Log_050.txt"); // other stem
  EXPECT_EQ(NextRevisionFileName(dir + "IPL_Log.txt"), dir + "IPL_Log_008.txt");
  // A stem ending in "_" gets no second one.
  EXPECT_EQ(NextRevisionFileName(dir + "IPL_.txt"), dir + "IPL_008.txt");

  TempHome other;
  const QString d2 = other.Path() + "/";
  Touch(d2 + "IPL_LOG_002.TXT");
  Touch(d2 + "IPL_Log_x.txt");
  EXPECT_EQ(NextRevisionFileName(d2 + "IPL_Log.txt"), d2 + "IPL_Log_003.txt");
  Touch(d2 + "IPL_Log2021.txt");
  EXPECT_EQ(NextRevisionFileName(d2 + "IPL_Log.txt"), d2 + "IPL_Log_022.txt");
  Touch(d2 + "IPL_Log_999.txt");
  EXPECT_EQ(NextRevisionFileName(d2 + "IPL_Log.txt"), d2 + "IPL_Log_999.txt");
}

TEST(UtilFiles, MakeBackupRotatesGenerations) {
  TempHome home;
  const QString file = home.File("Parts.db");
  const QString backup = home.File("Backup/");
  auto gen = [&](int g) { return backup + QString("Parts-%1.db").arg(g, 3, 10, QChar('0')); };
  const QDateTime now = QDateTime::currentDateTime();

  MakeBackup(home.File("missing.db"));
  EXPECT_FALSE(QFileInfo::exists(backup));

  // First backup: generation 1 is a copy carrying the file's date.
  Touch(file, "v1");
  SetFileDate(file, now.addDays(-40));
  MakeBackup(file);
  EXPECT_EQ(ReadAll(gen(1)), "v1");
  EXPECT_EQ(ReadAll(file), "v1");
  EXPECT_EQ(QFileInfo(gen(1)).lastModified(), QFileInfo(file).lastModified());

  // Each step: the file's new content and age in days, then generations 1-4.
  struct Step {
    QByteArray content;
    int days;
    QList<QByteArray> generations;
  } steps[] = {
      // A missing generation is filled at once.
      {"v2", -39, {"v2", "v1", "", ""}},
      // Generation 1 is less than 2 days newer than 2: it is replaced.
      {"v3", -29, {"v3", "v1", "", ""}},
      // A file older than its generation 1 (an older copy put back) is
      // backed up all the same; generation 1 is kept aside (below).
      {"old", -35, {"old", "v1", "", ""}},
      {"v4", 0, {"v4", "old", "v1", ""}},
      // Generation 2 is only 5 days newer than 3: it is replaced by 1.
      {"v5", 40, {"v5", "v4", "v1", ""}},
      // Generation 3 is only 11 days newer than 4: it is replaced by 2.
      {"v6", 45, {"v6", "v5", "v4", "v1"}},
  };
  for (const Step &step : steps) {
    Touch(file, step.content);
    SetFileDate(file, now.addDays(step.days));
    MakeBackup(file);
    EXPECT_EQ(ReadAll(file), step.content);
    for (int g = 1; g <= 4; ++g)
      EXPECT_EQ(ReadAll(gen(g)), step.generations[g - 1])
          << step.content.constData() << " gen " << g;
  }
  EXPECT_FALSE(QFileInfo::exists(gen(5)));
  // The generation 1 the older file would have replaced, under the next
  // free revision name, outside the rotation.
  EXPECT_EQ(ReadAll(backup + "Parts_003.db"), "v3");
}

// A generation 1 newer than the file and of other bytes is moved aside, never
// over a file that is there: with the revision names used up the backup
// raises and every file stays.
TEST(UtilFiles, MakeBackupKeepsANewerGenerationAside) {
  TempHome home;
  const QString file = home.File("Parts.db");
  const QString backup = home.File("Backup/");
  const QDateTime now = QDateTime::currentDateTime();
  Touch(file, "newer");
  SetFileDate(file, now.addDays(-1));
  ASSERT_TRUE(MakeBackup(file));
  Touch(backup + "Parts_999.db", "the user's");
  Touch(file, "older");
  SetFileDate(file, now.addDays(-3));
  EXPECT_THROW(MakeBackup(file), EInOutError);
  EXPECT_EQ(ReadAll(backup + "Parts-001.db"), "newer");
  EXPECT_EQ(ReadAll(backup + "Parts_999.db"), "the user's");

  QFile::remove(backup + "Parts_999.db");
  Touch(backup + "Parts_041.db", "the user's");
  QString kept;
  EXPECT_TRUE(MakeBackup(file, QString(), &kept));
  EXPECT_EQ(kept, backup + "Parts_042.db");
  EXPECT_EQ(ReadAll(kept), "newer");
  EXPECT_EQ(ReadAll(backup + "Parts-001.db"), "older");
  EXPECT_EQ(ReadAll(backup + "Parts_041.db"), "the user's");
  EXPECT_EQ(QFileInfo(kept).lastModified(), now.addDays(-1));
}

TEST(UtilFiles, MakeBackupIntoFolderAndMissingFolder) {
  TempHome home;
  const QString file = home.File("Pack.db");
  Touch(file, "data");
  QDir().mkpath(home.File("Store"));
  MakeBackup(file, home.File("Store"));
  EXPECT_EQ(ReadAll(home.File("Store/Backup/Pack-001.db")), "data");

  TMessageRecorder recorder;
  MakeBackup(file, home.File("Nowhere"));
  EXPECT_EQ(recorder.Texts(), QStringList{"Backup Directory Not Found: " + home.File("Nowhere")});
  EXPECT_FALSE(QFileInfo::exists(home.File("Nowhere")));
}

// A copy that cannot be made raises: no caller may go on as if the file were
// backed up.
TEST(UtilFiles, MakeBackupRaisesWhenTheCopyFails) {
  TempHome home;
  const QString file = home.File("Parts.db");
  Touch(file, "v1");
  EXPECT_TRUE(MakeBackup(file));
  Touch(file, "v2");
  EXPECT_TRUE(MakeBackup(file));
  EXPECT_EQ(ReadAll(home.File("Backup/Parts-001.db")), "v2");
  EXPECT_FALSE(MakeBackup(home.File("missing.db")));

  // Generations 1 and 2 are folders: generation 1 stays (too young to move)
  // and the copy cannot replace it.
  TempHome blocked;
  const QString other = blocked.File("Parts.db");
  Touch(other, "data");
  QDir().mkpath(blocked.File("Backup/Parts-001.db"));
  QDir().mkpath(blocked.File("Backup/Parts-002.db"));
  SetFileDate(other, QDateTime::currentDateTime().addSecs(3600)); // newer than both
  EXPECT_THROW(MakeBackup(other), EFCreateError);
  EXPECT_EQ(ReadAll(other), "data");
}

// The day count's fraction is the time on the clock: on the days summer time
// starts or ends, adding elapsed time to midnight would be an hour off, and a
// date saved and read back at every start would drift.
TEST(UtilFiles, DayCountsKeepTheClockTimeAcrossSummerTime) {
  const QByteArray oldTz = qgetenv("TZ");
  const bool hadTz = qEnvironmentVariableIsSet("TZ");
  qputenv("TZ", "Europe/Berlin");
  tzset();
  const QDateTime cases[] = {
      QDateTime(QDate(2024, 3, 31), QTime(12, 0)),      // summer time starts at 02:00
      QDateTime(QDate(2024, 3, 31), QTime(23, 59, 30)), //
      QDateTime(QDate(2024, 10, 27), QTime(1, 30)),     // before the change back
      QDateTime(QDate(2024, 10, 27), QTime(18, 45)),    // summer time ends at 03:00
      QDateTime(QDate(2024, 7, 1), QTime(0, 0)),
      QDateTime(QDate(2024, 1, 15), QTime(9, 30, 15)),
  };
  for (const QDateTime &when : cases) {
    const double days = DateTimeToDays(when);
    QDateTime back = DaysToDateTime(days);
    EXPECT_EQ(back, when) << when.toString(Qt::ISODate).toStdString();
    for (int i = 0; i < 3; ++i) // saved and read again at each start
      back = DaysToDateTime(DateTimeToDays(back));
    EXPECT_EQ(back, when) << when.toString(Qt::ISODate).toStdString();
  }
  EXPECT_EQ(DaysToDateTime(45382.5), QDateTime(QDate(2024, 3, 31), QTime(12, 0)));
  if (hadTz)
    qputenv("TZ", oldTz);
  else
    qunsetenv("TZ");
  tzset();
}

// Where summer time ends the clock repeats an hour: a file written at
// 02:10 after the change is 40 minutes newer than one written at 02:30
// before it, though its clock reading is earlier.
TEST(UtilFiles, IsNewerFileDateComparesInstantsAcrossTheRepeatedHour) {
  const QByteArray oldTz = qgetenv("TZ");
  const bool hadTz = qEnvironmentVariableIsSet("TZ");
  qputenv("TZ", "Europe/Berlin");
  tzset();
  const QDateTime before = QDateTime(QDate(2024, 10, 27), QTime(0, 30), Qt::UTC); // 02:30 CEST
  const QDateTime after = QDateTime(QDate(2024, 10, 27), QTime(1, 10), Qt::UTC);  // 02:10 CET
  EXPECT_TRUE(IsNewerFileDate(after.toLocalTime(), before.toLocalTime()));
  EXPECT_FALSE(IsNewerFileDate(before.toLocalTime(), after.toLocalTime()));
  EXPECT_TRUE(IsNewerFileDate(after, before.toLocalTime()));
  if (hadTz)
    qputenv("TZ", oldTz);
  else
    qunsetenv("TZ");
  tzset();
}

TEST(UtilFiles, IsNewerFileDate) {
  const QDateTime ref(QDate(2024, 5, 1), QTime(12, 0, 0));
  EXPECT_FALSE(IsNewerFileDate(ref.addSecs(2), ref));
  EXPECT_TRUE(IsNewerFileDate(ref.addSecs(4), ref));
  EXPECT_FALSE(IsNewerFileDate(ref.addSecs(-10), ref));
  EXPECT_FALSE(IsNewerFileDate(QDateTime(), ref));
  EXPECT_FALSE(IsNewerFileDate(0.0, -100.0));
  EXPECT_TRUE(IsNewerFileDate(45000.0, 44999.0));
  EXPECT_DOUBLE_EQ(DateTimeToDays(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
  EXPECT_EQ(DaysToDateTime(2.75), QDateTime(QDate(1900, 1, 1), QTime(18, 0)));
}

TEST(UtilFiles, CompressionRoundTripsEveryCharacter) {
  const QString texts[] = {QString(), "plain ascii", QString::fromUtf8("€ “quotes” µ ß"),
                           QString::fromUtf8("outside 1252: 中文 Ω \U0001F600"),
                           QString(3000, QChar('A')) + "tail"};
  for (const QString &text : texts) {
    const QString packed = CompressString(text);
    // One character per byte of a zlib stream: 0x78 0x9C at the default level.
    ASSERT_GE(packed.size(), 2);
    EXPECT_EQ(packed.at(0), QChar(0x78));
    EXPECT_EQ(packed.at(1), QChar(0x0153)); // 0x9C through Windows-1252
    EXPECT_EQ(DecompressString(packed), text) << S(text);
  }
  // Older texts: the deflated bytes of Windows-1252 text; their bytes
  // 0x80-0x9F may also come as Latin-1 characters.
  const QByteArray legacy("caf\xE9 \x80 \x93q\x94");
  uLongf size = compressBound(uLong(legacy.size()));
  QByteArray raw(qsizetype(size), '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(raw.data()), &size,
                      reinterpret_cast<const Bytef *>(legacy.data()), uLong(legacy.size()), 6),
            Z_OK);
  raw.truncate(qsizetype(size));
  const QString expected = QString::fromUtf8("café € “q”");
  EXPECT_EQ(DecompressString(DecodeWindows1252(raw)), expected);
  EXPECT_EQ(DecompressString(QString::fromLatin1(raw)), expected);

  EXPECT_THROW(DecompressString("not zlib"), EDecompressionError);
  EXPECT_THROW(DecompressString(QString(QChar(0x4E2D))), EDecompressionError);
  EXPECT_EQ(DecompressString(""), "");
}

// A small field must not inflate into gigabytes: past the limit the text is
// refused as damaged.
TEST(UtilFiles, DecompressionStopsAtItsLimit) {
  const struct {
    qsizetype size, limit;
    bool fits;
  } rows[] = {{1000, 1000, true}, {1001, 1000, false}, {100000, 16384, false}, {0, 1, true}};
  for (const auto &r : rows) {
    const QString packed = CompressString(QString(r.size, QChar('A')));
    if (r.fits)
      EXPECT_EQ(DecompressString(packed, r.limit).size(), r.size) << r.size;
    else
      EXPECT_THROW(DecompressString(packed, r.limit), EDecompressionError) << r.size;
  }
  // About 17 kB of zlib stream for just over the default limit of zeros.
  const QByteArray zeros(DecompressedTextLimit + 1, '\0');
  uLongf size = compressBound(uLong(zeros.size()));
  QByteArray raw(qsizetype(size), '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(raw.data()), &size,
                      reinterpret_cast<const Bytef *>(zeros.data()), uLong(zeros.size()), 9),
            Z_OK);
  raw.truncate(qsizetype(size));
  ASSERT_LT(raw.size(), 64 * 1024);
  EXPECT_THROW(DecompressString(DecodeWindows1252(raw)), EDecompressionError);
}

TEST(UtilFiles, Base64DecodeByStoredRule) {
  struct Row {
    QString in;
    QByteArray out;
  } rows[] = {
      {"QUJD", "ABC"},
      {"QUI", "AB"},
      {"QUI=", "AB"},
      {"QQ==", "A"},
      {"QQ", "A"},
      {"", ""},
      {"QUJDREVG", "ABCDEF"},
      // Outside the alphabet counts as 63, padding inside the text too.
      {"Q!==", QByteArray("\x43", 1)},
      {"////", QByteArray("\xFF\xFF\xFF", 3)},
      {"**==", QByteArray("\xFF", 1)},
      {"QQ==QUJD", QByteArray("A\x0F\xFF"
                              "ABC",
                              6)},
  };
  for (const Row &r : rows)
    EXPECT_EQ(Base64Decode(r.in), r.out) << S(r.in);
}

TEST(UtilFiles, ReadBlobValues) {
  QByteArray bytes("\x01\x02\x03\x04", 4);
  const double d = -1234.5;
  bytes.append(reinterpret_cast<const char *>(&d), 8);
  bytes.append("\xFF\xFF\xFF", 3);
  int cursor = 1;
  EXPECT_EQ(ReadBlobInt(bytes, cursor), 0x04030201);
  EXPECT_EQ(cursor, 5);
  EXPECT_DOUBLE_EQ(ReadBlobDouble(bytes, cursor), d);
  EXPECT_EQ(cursor, 13);
  // Too few bytes left: 0 and the cursor stays.
  EXPECT_EQ(ReadBlobInt(bytes, cursor), 0);
  EXPECT_EQ(ReadBlobDouble(bytes, cursor), 0.0);
  EXPECT_EQ(cursor, 13);
  cursor = 12;
  // The last four bytes: the double's top byte 0xC0 and three 0xFF.
  EXPECT_EQ(ReadBlobInt(bytes, cursor), int32_t(0xFFFFFFC0));
  EXPECT_EQ(cursor, 16);
  cursor = 0;
  EXPECT_EQ(ReadBlobInt(bytes, cursor), 0);
  EXPECT_EQ(cursor, 0);
}

TEST(UtilFiles, ScramblerRoundTripsThroughUtf8) {
  QRandomGenerator rng(4711);
  for (int i = 0; i < 500; ++i) {
    const int length = int(rng.bounded(0, 120));
    QString text;
    for (int j = 0; j < length; ++j) {
      const uint32_t pick = rng.bounded(0, 10);
      char32_t cp = pick < 6   ? char32_t(rng.bounded(32, 127))
                    : pick < 8 ? char32_t(rng.bounded(0xA0, 0xD7FF))
                    : pick < 9 ? char32_t(rng.bounded(0xE000, 0xFFFE))
                               : char32_t(rng.bounded(0x10000, 0x10FFFF));
      text += QString::fromUcs4(&cp, 1);
    }
    const int64_t key = int64_t(rng.generate64());
    const QString scrambled = ScrambleString(text, key);
    EXPECT_EQ(scrambled.size(), text.size());
    for (QChar c : scrambled)
      ASSERT_GE(c.unicode(), 32);
    // Written to and read from a UTF-8 file, nothing is lost.
    const QString back = QString::fromUtf8(scrambled.toUtf8());
    ASSERT_EQ(back, scrambled);
    ASSERT_EQ(UnscrambleString(back, key), text);
    // Only the low 16 bits of the key take part.
    ASSERT_EQ(ScrambleString(text, key & 0xFFFF), scrambled);
  }
  EXPECT_EQ(ScrambleString("", JobLineKeyStart), "");
  EXPECT_NE(ScrambleString("R1 10K 0805", JobLineKeyStart), "R1 10K 0805");
}

TEST(UtilFiles, FileInUseByLock) {
  TempHome home;
  const QString path = home.File("Parts.db");
  EXPECT_FALSE(IsFileInUse(path));
  Touch(path);
  EXPECT_FALSE(IsFileInUse(path));
  {
    TSharedFileLock lock(path);
    ASSERT_TRUE(lock.IsLocked());
    EXPECT_TRUE(IsFileInUse(path));
    EXPECT_TRUE(IsFileLocked(path));
  }
  EXPECT_FALSE(IsFileInUse(path));
  EXPECT_FALSE(IsFileInUse(home.Path()));
}

// A record lock (fcntl) another program holds, as office suites hold one on
// the document they edit, on the whole file or on one byte of it: the file
// is in use as long as the lock is held.
TEST(UtilFiles, FileInUseByARecordLockOfAnotherProgram) {
  TempHome home;
  const QString path = home.File("notes.odt");
  Touch(path, "a document");
  const struct {
    const char *Name;
    short Type;
    off_t Start, Length;
  } cases[] = {{"write lock on the whole file", F_WRLCK, 0, 0},
               {"read lock on the whole file", F_RDLCK, 0, 0},
               {"write lock on one byte past the end", F_WRLCK, 1 << 30, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    std::fflush(nullptr);
    const pid_t holder = ::fork();
    if (holder == 0) {
      const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
      struct flock lock {};
      lock.l_type = c.Type;
      lock.l_whence = SEEK_SET;
      lock.l_start = c.Start;
      lock.l_len = c.Length;
      const char byte = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 1 : 0;
      [[maybe_unused]] const auto w = ::write(ready[1], &byte, 1);
      ::close(release[1]);
      char end;
      [[maybe_unused]] const auto r = ::read(release[0], &end, 1); // until the parent says
      ::_exit(0);
    }
    ASSERT_GT(holder, 0);
    ::close(release[0]);
    char locked = 0;
    ASSERT_EQ(::read(ready[0], &locked, 1), 1);
    ASSERT_EQ(locked, 1);
    EXPECT_TRUE(IsFileInUse(path));
    EXPECT_TRUE(IsFileLocked(path));
    ::close(release[1]);
    int status = 0;
    ::waitpid(holder, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_FALSE(IsFileInUse(path)); // the lock went with its program
  }
}

// Another user's file the user may only read is not "in use": the write
// names the real cause. A lock held by another program is.
TEST(UtilFiles, AFileTheUserMayNotWriteIsNotInUse) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "another user's file needs root (setuid in a child process)";
  TempHome home;
  ASSERT_EQ(::chmod(QFile::encodeName(home.Path()).constData(), 0755), 0);
  const QString path = home.File("bill.csv");
  WriteAll(path, "their bill");
  ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 1001, 1001), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
  const auto inUseForUser = [&] {
    return TestSupport::RunAsUser(1000, 1000, {1000}, [&] { return IsFileInUse(path) ? 1 : 0; });
  };
  EXPECT_EQ(inUseForUser(), 0);
  {
    TSharedFileLock lock(path);
    ASSERT_TRUE(lock.IsLocked());
    EXPECT_EQ(inUseForUser(), 1);
  }
  // Not readable either: nothing tells that the file is free, so it may be
  // in use (a guard that asks loses nothing; one that goes on may).
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
  EXPECT_EQ(inUseForUser(), 1);
}

TEST(UtilFiles, ListAndCopy) {
  TempHome home;
  const QString dir = home.Path() + "/";
  Touch(dir + "a.txt", "a");
  Touch(dir + "B.TXT", "b");
  Touch(dir + ".hidden.txt", "h");
  Touch(dir + "c.csv", "c");
  QDir().mkpath(dir + "folder.txt");

  QStringList found = ListFiles(dir + "*.txt");
  found.sort();
  EXPECT_EQ(found, QStringList({dir + ".hidden.txt", dir + "B.TXT", dir + "a.txt"}));
  EXPECT_EQ(ListFiles(dir + "*.*").size(), 4);

  CopyFileStream(dir + "a.txt", dir + "copy.csv");
  EXPECT_EQ(ReadAll(dir + "copy.csv"), "a");
  CopyFileStream(dir + "B.TXT", dir + "copy.csv");
  EXPECT_EQ(ReadAll(dir + "copy.csv"), "b");
  EXPECT_THROW(CopyFileStream(dir + "none", dir + "x"), EFOpenError);
  EXPECT_THROW(CopyFileStream(dir + "a.txt", dir + "no/where/x"), EFCreateError);

}

// A copy the disk cannot hold says why, in the system's words, and leaves
// the old file. A file-size limit stands in for a full disk: the write of
// the last bytes fails as it would there.
TEST(UtilFiles, ACopyThatCannotBeWrittenGivesTheSystemsReason) {
  TempHome home;
  const QString dir = home.Path() + "/";
  Touch(dir + "job.qzv", QByteArray(3000, 'j'));
  Touch(dir + "old.qzv", "old");
  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  QString reason;
  try {
    CopyFileStream(dir + "job.qzv", dir + "old.qzv");
  } catch (const EFCreateError &e) {
    reason = QString::fromUtf8(e.what());
  }
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_TRUE(reason.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << reason.toStdString();
  EXPECT_FALSE(reason.contains("Unknown error")) << reason.toStdString();
  EXPECT_EQ(ReadAll(dir + "old.qzv"), "old");
}

// Every file writer of the program on a full disk: EFCreateError with the
// system's reason, the old file byte for byte and nothing left beside it.
TEST(UtilFiles, WritersOnAFullDiskKeepTheOldFileAndSayWhy) {
  TempHome home;
  const QString folder = home.File("disk");
  QDir().mkpath(folder);
  TestSupport::TFullDisk disk(folder, 1 << 20);
  SKIP_WITHOUT_FULL_DISK(disk);
  const QString target = folder + "/out.txt";
  const QByteArray old(804, 'a');
  WriteAll(target, old);
  const QString source = home.File("source.txt"); // on the roomy disk
  WriteAll(source, QByteArray(20000, 's'));
  ASSERT_TRUE(disk.Fill());
  const struct {
    const char *Name;
    std::function<void()> Write;
  } writers[] = {
      {"WriteTextLines", [&] { WriteTextLines(target, {"one", "two"}); }},
      {"WriteTextFile", [&] { WriteTextFile(target, "text\n"); }},
      {"WriteBytesAtomically", [&] { WriteBytesAtomically(target, QByteArray(100000, 'b')); }},
      {"CopyFileStream", [&] { CopyFileStream(source, target); }},
  };
  const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
  for (const auto &w : writers) {
    SCOPED_TRACE(w.Name);
    QString message;
    try {
      w.Write();
    } catch (const EFCreateError &e) {
      message = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(message.contains(target) && message.contains(reason)) << S(message);
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList({".filler", "out.txt"}));
  }
}

// Pipes and broken links are listed, as a file list of the folder names them.
TEST(UtilFiles, ListFilesNamesSystemEntries) {
  TempHome home;
  const QString dir = home.Path() + "/";
  Touch(dir + "a.tmp");
  ASSERT_EQ(mkfifo(QFile::encodeName(dir + "pipe.tmp").constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(dir + "gone", dir + "broken.tmp"));
  EXPECT_EQ(ListFiles(dir + "*.tmp").size(), 3);
}

TEST(UtilFiles, SystemHelpers) {
  EXPECT_EQ(GetFileVersionStr(), QString(TARNWICK_VERSION) + ".0");
  EXPECT_FALSE(GetWindowsUserName().isEmpty());
  EXPECT_EQ(MilsToMicrons(10), 254);
  EXPECT_EQ(MilsToMicrons(-3), -76);

  QStringList opened;
  const TShellOpenHook previous = SetShellOpenHook(
      [&](const QString &program, const QString &document) { opened << program << document; });
  ShellOpen(nullptr, "", "/tmp/a b.pdf");
  ShellOpen(nullptr, "viewer", "x.txt");
  SetShellOpenHook(previous);
  EXPECT_EQ(opened, QStringList({"", "/tmp/a b.pdf", "viewer", "x.txt"}));

  CopyFileToClipboard("/tmp/some file.txt");
  const QMimeData *data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->urls().size(), 1);
  EXPECT_EQ(data->urls().first().toLocalFile(), "/tmp/some file.txt");
}

TEST(UtilFiles, ShellOpenSaysWhatItCouldNotOpen) {
  TestSupport::TempHome home;
  const QString file = home.File("notes.txt");
  TestSupport::WriteAll(file, "x");
  struct Case {
    QString program, document;
    bool launched;
    QString message; // "" when none is expected
  } cases[] = {
      {"", file, true, ""},
      {"", file, false,
       "Cannot open the file " + file + ": no program on this desktop is set up to open it."},
      {"", home.Path(), false,
       "Cannot open the folder " + home.Path() +
           ": no program on this desktop is set up to open it."},
      {"", home.File("gone.pdf"), true,
       "Cannot open the file " + home.File("gone.pdf") + ": it does not exist."},
      {"viewer", file, false, "Cannot start viewer for " + file + "."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.document.toStdString());
    TMessageRecorder recorder;
    QStringList started;
    const TShellLaunchHook previous =
        SetShellLaunchHook([&](const QString &program, const QString &document) {
          started << program + "|" + document;
          return c.launched;
        });
    ShellOpen(nullptr, c.program, c.document);
    SetShellLaunchHook(previous);
    EXPECT_EQ(recorder.Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    if (!c.message.isEmpty() && !recorder.Messages().empty()) {
      EXPECT_EQ(recorder.Messages().front().Type, TMsgDlgType::mtError);
    }
  }
}
