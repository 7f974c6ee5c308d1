/*
 * Tests how package records in a text file are merged into the library's Pack table by
 * PackReadAllDecals and PackSyncUp, and how PackRecExport and WritePackageInfo write records that
 * read back. Record and DeleteRecord build file text, Add stores local rows through PackRecWrite,
 * and each test reads a file and then checks row names, fields, deleted counts, the read-in log
 * and the messages a TMessageRecorder catches. The cases cover every file version, the keep,
 * replace and sweep rules with and without KeepOld and DeepSync, the user's own packages, and
 * records that are cut short, oversized, unreadable, out of range or unbuildable. The memory test
 * re-runs this executable as a child process.
 */
#include "PackDataFile.h"

#include "ChildMemory.h"
#include "OverlappingPackage.h"
#include "Messages.h"
#include "PackLibraryFixture.h"
#include "PackageDetails.h"
#include "PackageChecks.h"
#include "PackageIO.h"
#include "SoundPackage.h"
#include "UtilFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sys/resource.h>

namespace {

// A line holding only this character closes a record; a record that lacks it reads as cut short.
const QString Esc(QChar(27));

// One record of version 1.5 as the package service writes it; nameLine
// replaces the plain name line (dated records), packageText the sound text.
QString Record(const QString &name, const QString &date, const QString &user,
               const QString &kind = "SMT", const QString &nameLine = QString(),
               const QString &packageText = QString()) {
  // Split on CRLF, entries 3 to 6 are the extents MinX, MinY, MaxX and MaxY, which the extent test
  // replaces by index. The package text follows the date. The final empty entry makes the joined
  // text end in CRLF, so concatenated records each start on a fresh line.
  return QStringList{"*PACKAGEINFO*",
                     "VER  1.5",
                     nameLine.isEmpty() ? name : nameLine,
                     "-10",
                     "-11",
                     "12",
                     "13",
                     "4",
                     "500",
                     "OutSide",
                     "-5",
                     "6",
                     "OUT",
                     "BODY",
                     "PADS",
                     "PINS",
                     "-5 6 ",
                     "file copy of " + name,
                     user,
                     "",
                     "1 2 3 4",
                     kind,
                     date,
                     packageText.isEmpty() ? TestSupport::SoundPackageText(name, "file")
                                           : packageText,
                     Esc,
                     ""}
      .join("\r\n");
}

QString DeleteRecord(const QString &name, const QString &date) {
  // A version 1.4 delete record, with name, the word Delete and the date on one line; the last
  // number is the same in every call.
  return "*PACKAGEINFO*\r\nVER  1.4\r\n" + name + "  Delete  " + date + "  46100.00000\r\n";
}

// Adds helpers that seed local rows and read back the table and the read-in log of the fixture's
// home folder.
class PackDataFileTest : public PackLibraryTest {
protected:
  void SetUp() override {
    PackLibraryTest::SetUp();
    // The file every test writes and reads, unless it names another path.
    file_ = home_.File("Data/WebPackData.txt");
  }

  // Local rows get "local copy of" descriptions and "local" package text, so the checks can tell
  // them apart from the file's "file copy of" rows.
  void Add(const QString &name, double date, const QString &user) {
    TPackageRec r;
    r.Package = name;
    r.CreateDate = date;
    r.UserName = user;
    r.Desc = "local copy of " + name;
    r.PackData = TestSupport::SoundPackageText(name, "local");
    // ASSERT inside a void helper ends only this helper on failure, not the calling test.
    ASSERT_TRUE(PackRecWrite(data_, r));
  }

  void WriteFile(const QString &text) { TestSupport::WriteAll(file_, text.toUtf8()); }

  // Walks the whole table and sorts the names, so the checks do not depend on row order.
  QStringList Names() {
    QStringList names;
    TDataTable *t = data_.PackTable;
    for (t->First(); !t->Eof(); t->Next())
      names << t->FieldByName("PackageName").AsString();
    names.sort();
    return names;
  }

  TPackageRec Find(const QString &name) {
    TPackageRec r;
    // The tests read an empty Package in the result as "not in the library".
    PackFind(data_, name, r);
    return r;
  }

  // The log of reads from Data/; reads from another folder log beside that file (see the In/ check
  // below).
  QStringList Log() const { return ReadTextLines(home_.File("Data/") + PackReadInLogName); }

  QString file_;
};

TEST_F(PackDataFileTest, EveryVersionFromOneZeroToOneFiveIsRead) {
  const struct {
    const char *version;
    const char *name;
    int pitch;
    const char *pitchType;
    const char *user;
    const char *pdf;
    bool smt;
  } cases[] = {
      {"1.0", "R0603_V10", 0, "Other", "USER", "", true},
      {"1.1", "R0603_V11", 0, "Other", "USER", "", true},
      {"1.2", "R0603_V12", 0, "Other", "USER", "", false},
      {"1.3", "R0603_V13", 0, "Other", "Halvern", "", false},
      {"1.4", "R0603_V14", 1600, "Centers", "Halvern", "", false},
      {"1.5", "R0603_V15", 1600, "Centers", "Halvern", "R0603.pdf", false},
  };
  // Each sample version file is copied into In/ and read with KeepOld, giving one written row and
  // nothing deleted.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.version);
    const QString copy = home_.File(QString("In/version_%1.txt").arg(c.version));
    QDir().mkpath(home_.File("In"));
    ASSERT_TRUE(QFile::copy(
        TestSupport::DataPath(QString("packdata/version_%1.txt").arg(c.version)), copy));
    int deleted = -1;
    EXPECT_EQ(PackReadAllDecals(data_, copy, true, deleted, false), 1);
    EXPECT_EQ(deleted, 0);

    const TPackageRec r = Find(c.name);
    ASSERT_EQ(r.Package, c.name);
    EXPECT_EQ(r.MinX, -30);
    EXPECT_EQ(r.MinY, -20);
    EXPECT_EQ(r.MaxX, 30);
    EXPECT_EQ(r.MaxY, 20);
    EXPECT_EQ(r.PinCount, 2);
    // Pin pitch is read only from 1.4 on, the PDF name only in 1.5, the SMT flag is true only in
    // 1.0 and 1.1, and the user name is USER before 1.3.
    EXPECT_EQ(r.PinPitch, c.pitch);
    EXPECT_EQ(r.PitchType, c.pitchType);
    EXPECT_EQ(r.Pin1X, -25);
    EXPECT_EQ(r.Pin1Y, 0);
    EXPECT_EQ(r.OutLine, "L -30 -20 30 -20");
    EXPECT_EQ(r.PinXY, "-25 0 25 0 ");
    EXPECT_EQ(r.Desc, "Resistor 0603 \"thin\" film");
    EXPECT_EQ(r.UserName, c.user);
    EXPECT_EQ(r.PackPDF, c.pdf);
    EXPECT_EQ(r.PinNameStr, "1 2");
    EXPECT_EQ(r.SMTPart, c.smt);
    EXPECT_DOUBLE_EQ(r.CreateDate, 45000.5);
    // Rows taken from a file read back with Status 2, and rows that were kept local with Status 1.
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.PackData, ReadTextFile(TestSupport::DataPath("package/package_0.52.txt")));
    EXPECT_TRUE(ReadTextLines(home_.File("In/") + PackReadInLogName)
                    .contains(QString("New Package: ") + c.name));
  }
  // The first name line of a 1.0 record gives way to its second.
  EXPECT_EQ(Find("R0603_FIRST").Package, "");
}

TEST_F(PackDataFileTest, MergeKeepsReplacesAndDeletesByTheRules) {
  // The same file is merged with KeepOld on and off, starting each time from an empty table and an
  // empty log.
  for (const bool keepOld : {true, false}) {
    SCOPED_TRACE(keepOld ? "KeepOld" : "not KeepOld");
    data_.PackTable->EmptyTable();
    QFile::remove(home_.File("Data/") + PackReadInLogName);
    Add("SVC_SAME", 45000, "Quorvel");
    Add("SVC_OLD", 44000, "Quorvel");
    Add("SVC_GONE", 44000, "Quorvel");
    Add("USER_ONLY", 44000, "Halvern");
    Add("USER_NEWER", 46000, "Halvern");
    Add("SVC_NEWER", 46000, "Quorvel");
    Add("DEL_ME", 44000, "Halvern");
    Add("DEL_KEEP", 46000, "Halvern");
    // Cleared so that the merge is seen to set it.
    data_.PackDataChanged = false;

    // The plan: SVC_SAME has an equal date, SVC_OLD is newer in the file, NEW_ONE is absent
    // locally, and the two dated records are older than the local rows. BAD_SMT has the lowercase
    // kind "smt". The delete records meet a local row that is older (DEL_ME) and one that is newer
    // (DEL_KEEP).
    WriteFile("leading text\r\n" + Record("SVC_SAME", "45000.00000", "Quorvel") +
              Record("SVC_OLD", "45000.00000", "Quorvel") +
              Record("NEW_ONE", "45000.00000", "Quorvel") +
              Record("USER_NEWER", "45000.00000", "Quorvel", "SMT", "USER_NEWER 45000.00000") +
              Record("SVC_NEWER", "45000.00000", "Quorvel", "SMT", "SVC_NEWER 45000.00000") +
              Record("BAD_SMT", "45000.00000", "Quorvel", "smt") +
              DeleteRecord("DEL_ME", "45000.00000") + DeleteRecord("DEL_KEEP", "45000.00000"));
    QStringList notes;
    int deleted = -1;
    const int written = PackReadAllDecals(data_, file_, keepOld, deleted, false,
                                          [&](const QString &note) { notes << note; });
    // Only SVC_OLD and NEW_ONE are written; SVC_SAME is logged as an update but keeps its local
    // row.
    EXPECT_EQ(written, 2);
    // Without KeepOld every package the file did not hold goes, also one
    // that a delete record left in place. With KeepOld a delete record does
    // not delete the user's own package.
    EXPECT_EQ(deleted, keepOld ? 1 : 4);
    EXPECT_TRUE(data_.PackDataChanged);

    QStringList expected{"NEW_ONE", "SVC_NEWER", "SVC_OLD", "SVC_SAME", "USER_NEWER"};
    if (keepOld)
      expected << "USER_ONLY"
               << "DEL_KEEP"
               << "DEL_ME";
    expected.sort();
    EXPECT_EQ(Names(), expected);

    const struct {
      const char *name;
      int status;
      double date;
      const char *user;
      const char *desc;
    } rows[] = {
        {"SVC_SAME", 1, 45000, "Quorvel", "local copy of SVC_SAME"},
        {"SVC_OLD", 2, 45000, "Quorvel", "file copy of SVC_OLD"},
        {"NEW_ONE", 2, 45000, "Quorvel", "file copy of NEW_ONE"},
        {"USER_NEWER", 1, 46000, "Halvern", "local copy of USER_NEWER"},
        {"SVC_NEWER", 1, 46000, "Quorvel", "local copy of SVC_NEWER"},
    };
    for (const auto &row : rows) {
      const TPackageRec r = Find(row.name);
      EXPECT_EQ(r.Status, row.status) << row.name;
      EXPECT_DOUBLE_EQ(r.CreateDate, row.date) << row.name;
      EXPECT_EQ(r.UserName, row.user) << row.name;
      EXPECT_EQ(r.Desc, row.desc) << row.name;
    }

    const QStringList log = Log();
    for (const char *line : {"Update Package: SVC_SAME", "New Package: SVC_OLD",
                             "New Package: NEW_ONE", "Delete of Package: SVC_GONE"})
      EXPECT_TRUE(log.contains(line)) << line;
    EXPECT_EQ(log.contains("Deleted Package: DEL_ME"), !keepOld);
    EXPECT_EQ(log.contains("Delete of Package: USER_ONLY"), !keepOld);
    if (keepOld) {
      EXPECT_EQ(Find("DEL_KEEP").CreateDate, 46000);
    }
    // A record whose kind is not exactly "SMT" is dropped without any log line.
    EXPECT_FALSE(log.join("\n").contains("BAD_SMT"));
    // The notes callback gets the name of each dated record that was not read, with 2, matching
    // the two rows written before it.
    EXPECT_TRUE(notes.contains("SVC_NEWER   New = 2"));
    EXPECT_TRUE(notes.contains("USER_NEWER   New = 2"));
  }
}

// DeepSync rewrites every package of the service the file holds; the
// user's own stay as they are.
TEST_F(PackDataFileTest, DeepSyncRewritesEveryServicePackageOfTheFile) {
  Add("SVC_SAME", 45000, "Quorvel");
  Add("SVC_NEWER", 46000, "Quorvel");
  Add("USER_NEWER", 46000, "Halvern");
  WriteFile(Record("SVC_SAME", "45000.00000", "Quorvel") +
            Record("SVC_NEWER", "45000.00000", "Quorvel", "SMT", "SVC_NEWER 45000.00000") +
            Record("USER_NEWER", "45000.00000", "Quorvel", "SMT", "USER_NEWER 45000.00000"));
  int deleted = -1;
  // DeepSync rewrites both service rows, even SVC_NEWER, whose local date is later; the
  // Halvern-owned USER_NEWER is not touched.
  EXPECT_EQ(PackReadAllDecals(data_, file_, true, deleted, true), 2);
  for (const char *name : {"SVC_SAME", "SVC_NEWER"}) {
    const TPackageRec r = Find(name);
    EXPECT_EQ(r.Status, 2) << name;
    EXPECT_EQ(r.Desc, QString("file copy of ") + name);
  }
  const TPackageRec own = Find("USER_NEWER");
  EXPECT_EQ(own.Status, 1);
  EXPECT_EQ(own.Desc, "local copy of USER_NEWER");
}

TEST_F(PackDataFileTest, NewerVersionsAreSkippedWithOneMessageAndDeleteNothing) {
  Add("SVC_GONE", 44000, "Quorvel");
  QString newer = Record("FUTURE_A", "45000.00000", "Quorvel");
  // Only the version line changes, so FUTURE_A and FUTURE_B differ from TODAY by version alone.
  newer.replace("VER  1.5", "VER  1.6");
  WriteFile(newer + Record("TODAY", "45000.00000", "Quorvel") +
            QString(newer).replace("FUTURE_A", "FUTURE_B"));
  TMessageRecorder recorder;
  int deleted = -1;
  // With KeepOld, SVC_GONE would be swept as a service package, but any skipped newer-version
  // record stops the sweep; two skipped records raise one message.
  EXPECT_EQ(PackReadAllDecals(data_, file_, true, deleted, false), 1);
  EXPECT_EQ(
      recorder.Texts(),
      QStringList({"New Package Data Version. Can Not Read\n\rUpdated Application Required."}));
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(Names(), QStringList({"SVC_GONE", "TODAY"}));
}

TEST_F(PackDataFileTest, EmptyOrCutOffFilesDeleteNothing) {
  Add("SVC_GONE", 44000, "Quorvel");
  Add("USER_ONLY", 44000, "Halvern");
  QString cut = Record("CUT", "45000.00000", "Quorvel");
  // Dropping four characters cuts the Esc line and the line break before it.
  cut.chop(4); // the closing escape line is missing
  // An empty file, a file with no header, and a whole record followed by a cut one each leave
  // deleted at 0 without KeepOld.
  for (const QString &text : {QString(), QString("no records here\r\n"),
                              Record("WHOLE", "45000.00000", "Quorvel") + cut}) {
    WriteFile(text);
    int deleted = -1;
    PackReadAllDecals(data_, file_, false, deleted, false);
    EXPECT_EQ(deleted, 0);
  }
  // WHOLE was still stored by the third text, before the cut record.
  EXPECT_EQ(Names(), QStringList({"SVC_GONE", "USER_ONLY", "WHOLE"}));

  // The same records read to the end do sweep.
  WriteFile(Record("WHOLE", "45000.00000", "Quorvel"));
  int deleted = -1;
  PackReadAllDecals(data_, file_, false, deleted, false);
  // Read to the end, the same WHOLE record sweeps both SVC_GONE and USER_ONLY.
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(Names(), QStringList({"WHOLE"}));
}

TEST_F(PackDataFileTest, OverlongNamesAreLoggedNotCountedAsWritten) {
  const QString longName(80, 'L');
  // The name limit lies between these: 80 characters is refused, 79 is stored.
  WriteFile(Record(longName, "45000.00000", "Quorvel") +
            Record(QString(79, 'S'), "45000.00000", "Quorvel"));
  TMessageRecorder recorder;
  int deleted = -1;
  EXPECT_EQ(PackReadAllDecals(data_, file_, true, deleted, false), 1);
  EXPECT_EQ(recorder.Texts(),
            QStringList{"Package Names Refused, Not Read (see Log_PackReadIn.txt): " + longName});
  EXPECT_EQ(Names(), QStringList({QString(79, 'S')}));
  EXPECT_TRUE(Log().contains("Package Name Too Long, Not Read: " + longName));

  // Nor is a name that would reach into other folders as a file name; a
  // package of that name that the library holds from before is seen, not
  // swept away.
  data_.PKDataConnection.Execute(
      "INSERT INTO Pack (PackageName, MinX, UserName, Status) VALUES ('HDR..OFF', 0, 'Quorvel', 0)");
  data_.PackTable->Close();
  data_.PackTable->Open();
  WriteFile(Record("../HDR/OFF", "45000.00000", "Quorvel") +
            Record("HDR..OFF", "45000.00000", "Quorvel") +
            Record(QString(79, 'S'), "45000.00000", "Quorvel"));
  recorder.Clear();
  // The 79-character row already holds this date, so nothing is written; a refused name stops the
  // sweep that KeepOld would make, so nothing is deleted.
  EXPECT_EQ(PackReadAllDecals(data_, file_, true, deleted, false), 0);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(Names(), QStringList({"HDR..OFF", QString(79, 'S')}));
  EXPECT_EQ(recorder.Texts(),
            QStringList{"Package Names Refused, Not Read (see Log_PackReadIn.txt): ../HDR/OFF, HDR..OFF"});
  EXPECT_TRUE(Log().contains("Package Name May Not Hold \"/\" or \"..\", Not Read: ../HDR/OFF"));
}

// The user's own packages (neither the package service's nor a shipped
// sample) are never relabelled, replaced or deleted by a download: a
// record of the same name, undated older, undated newer, dated, or a delete
// record, is not read and is named; the user's rows stay as they were
// through a second download that no longer holds the records, with and
// without DeepSync.
TEST_F(PackDataFileTest, TheUsersOwnPackagesSurviveDownloadsOfTheSameName) {
  // Own packages belong to "root", and SAMPLE belongs to the shipped sample user name; each case
  // starts from an empty table and log.
  for (const bool deepSync : {false, true}) {
    SCOPED_TRACE(deepSync ? "DeepSync" : "no DeepSync");
    data_.PackTable->EmptyTable();
    QFile::remove(home_.File("Data/") + PackReadInLogName);
    const QStringList own{"MYPKG", "MYPKG2", "MYPKG3", "MYDEL"};
    for (const QString &name : own)
      Add(name, 45000, "root");
    Add("SAMPLE", 44000, SamplePackUserName);
    std::map<QString, TPackageRec> before;
    for (const QString &name : own)
      before[name] = Find(name);

    // The first download meets each own package in a different way (older, newer, dated, delete)
    // and also brings SAMPLE and SVC; the second holds only SAMPLE and SVC.
    const QString first = Record("MYPKG", "44000.00000", "Quorvel") +
                          Record("MYPKG2", "46000.00000", "Quorvel") +
                          Record("MYPKG3", "46000.00000", "Quorvel", "SMT", "MYPKG3 46000.00000") +
                          DeleteRecord("MYDEL", "46000.00000") +
                          Record("SAMPLE", "46000.00000", "Quorvel") +
                          Record("SVC", "45000.00000", "Quorvel");
    const QString second =
        Record("SAMPLE", "46000.00000", "Quorvel") + Record("SVC", "45000.00000", "Quorvel");
    for (const bool firstRead : {true, false}) {
      WriteFile(firstRead ? first : second);
      TMessageRecorder recorder;
      int deleted = -1;
      const int written = PackReadAllDecals(data_, file_, true, deleted, deepSync);
      EXPECT_EQ(deleted, 0);
      if (firstRead) {
        EXPECT_EQ(written, 2); // the sample brought up to date, and SVC
        EXPECT_EQ(recorder.Texts(),
                  QStringList{"Your Own Packages Kept, the Download's Packages of the Same Name "
                              "Not Read (see Log_PackReadIn.txt): MYPKG, MYPKG2, MYPKG3, MYDEL"});
      } else {
        // Without DeepSync, SAMPLE and SVC already hold these dates, so nothing is written;
        // DeepSync rewrites both.
        EXPECT_EQ(written, deepSync ? 2 : 0);
        EXPECT_TRUE(recorder.Texts().isEmpty()) << recorder.Texts().join('|').toStdString();
      }
      for (const QString &name : own) {
        SCOPED_TRACE(name.toStdString());
        TPackageRec after = Find(name);
        // Status is copied across so that the comparison covers every other field.
        after.Status = before[name].Status;
        ExpectSamePackRec(after, before[name]);
      }
    }
    // The sample row now carries the service's user name, so it is no longer treated as a sample.
    EXPECT_EQ(Find("SAMPLE").UserName, "Quorvel");
    EXPECT_EQ(Names(), QStringList({"MYDEL", "MYPKG", "MYPKG2", "MYPKG3", "SAMPLE", "SVC"}));
    const QStringList log = Log();
    for (const QString &name : own)
      EXPECT_EQ(log.count("Your Own Package Kept, the Download's Package Not Read: " + name), 1)
          << name.toStdString();
    for (const char *word : {"New Package: MY", "Update Package: MY", "Delete"})
      EXPECT_FALSE(log.join('\n').contains(word)) << word;
  }
}

// A record that does not read whole never takes another package with it:
// it ends where the next record's header begins, its own package keeps the
// library's copy and is not swept, and it is named. When its name was not
// read, nothing is swept at all.
TEST_F(PackDataFileTest, ARecordCutShortTakesNoOtherPackageWithIt) {
  // Keeps the record text up to, but not including, the first occurrence of `before`.
  auto cut = [](const QString &record, const QString &before) {
    return record.left(record.indexOf(before));
  };
  // SRV-A in the file is newer than its library row, so only the cut stops it from replacing that
  // row.
  const QString srvA = Record("SRV-A", "46000.00000", "Quorvel");
  const QString srvB = Record("SRV-B", "45000.00000", "Quorvel");
  const struct {
    const char *Name;
    QString Text;
    QString Named;
    int Deleted;
  } cases[] = {
      {"text cut", cut(srvA, Esc) + srvB, "SRV-A", 1},
      {"cut in the drawings", cut(srvA, "PADS\r\n") + srvB, "SRV-A", 1},
      {"cut before its name", "*PACKAGEINFO*\r\nVER  1.5\r\n" + srvB, "(record 1)", 0},
      {"cut at the file's end", srvB + cut(srvA, Esc), "SRV-A", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    data_.PackTable->EmptyTable();
    QFile::remove(home_.File("Data/") + PackReadInLogName);
    Add("SRV-A", 45000, "Quorvel");
    Add("SRV-B", 45000, "Quorvel");
    Add("SVC_GONE", 44000, "Quorvel");
    const TPackageRec a = Find("SRV-A");
    WriteFile(c.Text);
    TMessageRecorder recorder;
    int deleted = -1;
    PackReadAllDecals(data_, file_, true, deleted, false);
    EXPECT_EQ(deleted, c.Deleted);
    QStringList expected{"SRV-A", "SRV-B"};
    if (c.Deleted == 0)
      expected << "SVC_GONE";
    EXPECT_EQ(Names(), expected);
    TPackageRec keptA = Find("SRV-A");
    // Status is copied across so that the comparison covers every other field.
    keptA.Status = a.Status;
    ExpectSamePackRec(keptA, a);
    EXPECT_EQ(recorder.Texts(), QStringList{"Package Records Cut Short, Library Copies Kept (see "
                                            "Log_PackReadIn.txt): " + c.Named});
    EXPECT_TRUE(Log().contains("Package Record Cut Short, Not Read: " + c.Named));
    // In every case SRV-B's record, whether after or before the cut one, still reads and updates.
    EXPECT_TRUE(Log().contains("Update Package: SRV-B"));
    EXPECT_FALSE(Log().join('\n').contains("Delete of Package: SRV"));
  }
}

TEST_F(PackDataFileTest, RowsMergedBeforeAnErrorStay) {
  // The log cannot be written: the first logged line raises an error.
  QDir().mkpath(home_.File("Data/") + PackReadInLogName);
  WriteFile(Record("FIRST", "45000.00000", "Quorvel") + Record("SECOND", "45000.00000", "Quorvel"));
  int deleted = -1;
  EXPECT_THROW(PackReadAllDecals(data_, file_, true, deleted, false), EInOutError);
  // FIRST was stored before the error, and SECOND never was.
  EXPECT_EQ(Names(), QStringList({"FIRST"}));
  // No transaction is left open.
  Add("AFTER", 45000, "Halvern");
  TDataConnection other;
  other.Open(pk_);
  // A second connection sees FIRST and AFTER, so both are committed.
  EXPECT_EQ(other.QueryValue("SELECT count(*) FROM Pack").toInt(), 2);
}

TEST_F(PackDataFileTest, MissingFileRaises) {
  int deleted = -1;
  EXPECT_THROW(PackReadAllDecals(data_, home_.File("Data/None.txt"), true, deleted, false),
               EFOpenError);
}

TEST_F(PackDataFileTest, ExportedAndDeleteRecordsReadBack) {
  // The name holds a comma and double quotes, so it exercises the quoting in both writers and the
  // reader.
  TPackageRec r = SamplePackage("SOT 23, \"5\"");
  r.SMTPart = false;
  // The read sets Status to 2, so the expected record is changed to match before comparing.
  r.UserName = PackServiceUserName; // a delete record deletes only the service's own
  QFile out(file_);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  PackRecExport(r, out);
  out.close();

  int deleted = -1;
  ASSERT_EQ(PackReadAllDecals(data_, file_, true, deleted, false), 1);
  TPackageRec back = Find(r.Package);
  r.Status = 2;
  ExpectSamePackRec(back, r);

  // Two deletions append two records of three lines each.
  QBuffer deltas;
  deltas.open(QIODevice::WriteOnly);
  WritePackageInfo(r, deltas);
  TPackageRec other;
  other.Package = "OTHER";
  other.CreateDate = 5;
  WritePackageInfo(other, deltas);
  const QStringList lines = SplitTextLines(QString::fromUtf8(deltas.data()));
  ASSERT_GE(lines.size(), 6);
  EXPECT_EQ(lines.at(0), "*PACKAGEINFO*");
  EXPECT_EQ(lines.at(1), "VER  1.4");
  // The name is written inside double quotes with each inner quote doubled, and the date with five
  // decimals.
  EXPECT_TRUE(lines.at(2).startsWith(R"("SOT 23, ""5"""  Delete  45123.25000  )"))
      << lines.at(2).toStdString();
  EXPECT_TRUE(lines.at(5).startsWith("OTHER  Delete   5.00000  ")) << lines.at(5).toStdString();

  TestSupport::WriteAll(file_, deltas.data());
  // Reading only delete records writes nothing and removes the one package that exists; OTHER is
  // not in the library.
  ASSERT_EQ(PackReadAllDecals(data_, file_, true, deleted, false), 0);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(Find(r.Package).Package, "");
}

TEST_F(PackDataFileTest, SyncUpReadsAFileOnceUnlessForced) {
  Add("USER_ONLY", 44000, "Halvern");
  WriteFile(Record("SVC", "45000.00000", "Quorvel"));
  double lastDate = 0;
  // lastDate starts at 0, so the file is read; afterwards lastDate holds the file's modified time
  // in days plus 0.00001.
  PackSyncUp(data_, file_, lastDate, false);
  const double fileDate = DateTimeToDays(QFileInfo(file_).lastModified());
  EXPECT_NEAR(lastDate, fileDate + 0.00001, 1e-9);
  EXPECT_EQ(Names(), QStringList({"SVC"})); // not keeping old packages

  Add("LATER", 44000, "Halvern");
  // The file is unchanged since lastDate, so it is not read again and LATER survives; the forced
  // call reads it and sweeps LATER.
  PackSyncUp(data_, file_, lastDate, false);
  EXPECT_EQ(Names(), QStringList({"LATER", "SVC"}));
  PackSyncUp(data_, file_, lastDate, true);
  EXPECT_EQ(Names(), QStringList({"SVC"}));

  double untouched = 7;
  // A missing file raises nothing here and leaves the date and the table as they were.
  PackSyncUp(data_, home_.File("Data/None.txt"), untouched, true);
  EXPECT_EQ(untouched, 7);
  EXPECT_EQ(Names(), QStringList({"SVC"}));
}

// Set only by the parent test; its value is the path of the file the child reads.
const char *const ChildFileVariable = "TARNWICK_PACKDATA_CHILD";

// The reader of HostileFilesAreReadInLittleMemory, run in a process of its
// own so that its peak memory is the read's alone.
TEST_F(PackDataFileTest, HostileFileChildProcess) {
  const QString file = qEnvironmentVariable(ChildFileVariable);
  if (file.isEmpty())
    GTEST_SKIP() << "runs as the child process of HostileFilesAreReadInLittleMemory";
  // Caps the child at 512 MB (512 << 20 bytes) and returns the starting peak-memory reading,
  // against which the growth below is measured.
  const qint64 start = TestSupport::StartMeasuredRead(rlim_t(512) << 20);
  TMessageRecorder messages;
  int deleted = -1;
  const int written = PackReadAllDecals(data_, file, true, deleted, false);
  // Prints key=value lines for the parent to parse; stdout is flushed so that the parent's read
  // after exit sees them.
  std::printf("written=%d\ngrowth-kb=%lld\nmessages=%s\n", written, TestSupport::StatusKb("VmHWM") - start,
              messages.Texts().join('|').toUtf8().constData());
  std::fflush(stdout);
}

// Archives that unpack to a small file's worth of hostile text: a record of
// 20 MB of empty lines, a 30 MB line of zero bytes inside a record, 20 MB
// of empty lines between records. Each is read in memory for the largest
// record, not the file; an oversized record is refused by name, and the
// good record after it is read.
TEST_F(PackDataFileTest, HostileFilesAreReadInLittleMemory) {
  const QString good = Record("GOOD", "45000.00000", "Quorvel");
  const QString dated = Record("EMPTY_LINES", "45000.00000", "Quorvel");
  const QString zeros = Record("ZEROS", "45000.00000", "Quorvel");
  const struct {
    const char *Name;
    QString Before, After; // the text around the padding
    char Pad;
    qint64 PadSize;
    QString Refused;
  } cases[] = {
      {"empty lines in a record", dated.left(dated.indexOf("\r\n0.52\r\n") + 2),
       dated.mid(dated.indexOf("\r\n0.52\r\n") + 2), '\n', 20 << 20, "EMPTY_LINES"},
      {"zeros in a record", zeros.left(zeros.indexOf("OUT\r\n")),
       zeros.mid(zeros.indexOf("OUT\r\n") + 3), '\0', 30 << 20, "ZEROS"},
      {"empty lines between records", QString(), QString(), '\n', 20 << 20, QString()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    {
      QFile out(file_);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      out.write(c.Before.toUtf8());
      // Written in 1 MB chunks, so 20 or 30 writes, and the parent never holds the whole padding.
      const QByteArray chunk(1 << 20, c.Pad);
      for (qint64 n = 0; n < c.PadSize; n += chunk.size())
        out.write(chunk);
      out.write(c.After.toUtf8());
      out.write(good.toUtf8());
      ASSERT_TRUE(out.flush());
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(ChildFileVariable, file_);
    TestSupport::MeasuredChildEnvironment(env);
    child.setProcessEnvironment(env);
    // Runs this same executable, filtered to the child test, so the measured peak comes from one
    // read alone.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=PackDataFileTest.HostileFileChildProcess"});
    // Five minutes (300000 ms) allows for reading up to 30 MB of padding.
    ASSERT_TRUE(child.waitForFinished(300000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Returns the text after "key=" on the first matching line, or "(none)" when the child printed
    // no such line.
    auto value = [&](const QString &key) {
      for (const QString &line : output.split('\n'))
        if (line.startsWith(key + "="))
          return line.mid(key.size() + 1);
      return QString("(none)");
    };
    EXPECT_EQ(value("written"), "1") << output.toStdString();
    const qint64 growth = value("growth-kb").toLongLong();
    ASSERT_NE(value("growth-kb"), "(none)") << output.toStdString();
    // 64 * 1024 kB is 64 MB, well under the 20 or 30 MB of padding plus any whole-file copy.
    EXPECT_LT(growth, 64 * 1024) << "peak memory grew by " << growth << " kB";
    // The padded record is refused by name above 8 MB, while padding between records refuses
    // nothing.
    EXPECT_EQ(value("messages"), c.Refused.isEmpty()
                                     ? QString()
                                     : "Package Records Larger Than 8 MB Not Read: " + c.Refused);
  }
}

} // namespace

TEST_F(PackDataFileTest, ExtentsBeyondTheBoundAreRefusedNamingThePackage) {
  Add("WIDE_OLD", 44000, "Quorvel");
  // Each record with one extent line replaced (MinX, MinY, MaxX, MaxY).
  const struct {
    const char *Name;
    int Line;
    const char *Value;
    bool Read;
  } cases[] = {
      {"AT_BOUND", 3, "-1000000", true},   {"PAST_MINX", 3, "-1000001", false},
      {"PAST_MINY", 4, "-4000000", false}, {"PAST_MAXX", 5, "1000001", false},
      {"WIDE_OLD", 6, "20000000", false},
  };
  QString text;
  // Each record has one extent line replaced, so a refusal comes from that line alone.
  for (const auto &c : cases) {
    QStringList lines = Record(c.Name, "45000.00000", "Quorvel").split("\r\n");
    lines[c.Line] = c.Value;
    text += lines.join("\r\n");
  }
  WriteFile(text);
  TMessageRecorder recorder;
  int deleted = -1;
  // Only AT_BOUND is written: exactly -1000000 passes, and one step past the bound on either side
  // is refused.
  EXPECT_EQ(PackReadAllDecals(data_, file_, false, deleted, false), 1);
  EXPECT_EQ(recorder.Texts(),
            QStringList{"Package Extent Beyond +/-1000000 mil. Not Read: PAST_MINX, PAST_MINY, "
                        "PAST_MAXX, WIDE_OLD"});
  // The library's own copy of a refused package stays as it was.
  EXPECT_EQ(Names(), QStringList({"AT_BOUND", "WIDE_OLD"}));
  EXPECT_EQ(Find("WIDE_OLD").Desc, "local copy of WIDE_OLD");
  EXPECT_EQ(deleted, 0);
  EXPECT_TRUE(Log().contains("Package Extent Out of Range, Not Read: PAST_MINX"));
}

// A download whose records are dated after the library's copies but whose
// texts do not read (junk, a newer text version, a text cut short) replaces
// nothing: the copies stay, are not swept, are named once with the reason
// and are not counted as new.
TEST_F(PackDataFileTest, DownloadedTextsThatDoNotReadKeepTheLibraryCopies) {
  for (const char *name : {"0402", "0805", "1206"})
    Add(name, 44000, "Quorvel");
  const QStringList lines = TestSupport::SoundPackageText("1206").split("\r\n");
  // The three records are dated after the local rows but carry text that is junk, marked as a
  // newer text version, or only half of the lines; SOT-23 is sound.
  WriteFile(Record("0402", "46000.00000", "Quorvel", "SMT", QString(), "junk\r\nmore junk") +
            Record("0805", "46000.00000", "Quorvel", "SMT", QString(), "9.99\r\nFUTURE") +
            Record("1206", "46000.00000", "Quorvel", "SMT", QString(),
                   lines.mid(0, lines.size() / 2).join("\r\n")) +
            Record("SOT-23", "46000.00000", "Quorvel"));
  TMessageRecorder recorder;
  QStringList notes;
  int deleted = -1;
  // Only SOT-23 is written, and the refused names stop the sweep, so deleted stays 0.
  EXPECT_EQ(PackReadAllDecals(data_, file_, false, deleted, false,
                              [&](const QString &note) { notes << note; }),
            1);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(recorder.Texts(),
            QStringList{"Package Data Unreadable, Library Copies Kept (see Log_PackReadIn.txt): "
                        "0402 (Package Data Unreadable: its first line is no version. Can Not "
                        "Read), 0805 (New Package Data Version. Can Not Read Updated Application "
                        "Required.), 1206 (Package Data Incomplete. Can Not Read)"});
  EXPECT_EQ(Names(), QStringList({"0402", "0805", "1206", "SOT-23"}));
  for (const char *name : {"0402", "0805", "1206"}) {
    const TPackageRec r = Find(name);
    EXPECT_EQ(r.Desc, QString("local copy of ") + name);
    EXPECT_EQ(r.PackData, TestSupport::SoundPackageText(name, "local"));
    // Each log line gives the same reason that the message shows in brackets after that name.
    EXPECT_TRUE(Log().contains(QString("Package Data Unreadable, Not Read: ") + name + ": " +
                               recorder.Texts().value(0).section(QString(name) + " (", 1).section(')', 0, 0)))
        << name;
    EXPECT_FALSE(Log().contains(QString("New Package: ") + name)) << name;
  }
  EXPECT_EQ(notes.last(), "SOT-23   New = 1");
}

// Files put an empty line between the date and the package text; the
// record's package text starts after it and opens.
TEST_F(PackDataFileTest, AnEmptyLineAfterTheDateIsNotPartOfThePackageText) {
  TID_Package made;
  InitPackage(made);
  QString packageText, viewText;
  PackageToText(made, packageText, viewText);
  // Prefixing CRLF puts an empty line between the date and the package text, as downloaded files
  // do.
  const QString record =
      Record("EMPTY_LINE", "45000.50000", "Quorvel", "SMT", QString(), "\r\n" + packageText);
  WriteFile(record);
  int deleted = -1;
  ASSERT_EQ(PackReadAllDecals(data_, file_, true, deleted, false), 1);

  const TPackageRec r = Find("EMPTY_LINE");
  // The stored text starts at the package text, without the empty line.
  EXPECT_EQ(r.PackData, packageText);
  TMessageRecorder messages;
  TID_Package opened;
  QString version;
  TextToPackage(r.PackData, opened, version);
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
  EXPECT_FALSE(PackageReadFailed);
  EXPECT_EQ(version, "0.52");
}

namespace {

using TestSupport::OverlappingPackageText;

// A downloaded package no board can take is not stored, a copy already in
// the library stays, and the log and the message name it.
TEST_F(PackDataFileTest, APackageThatCanNotBeBuiltIsNotStoredAndIsNamedInTheLog) {
  const QString text = OverlappingPackageText();
  {
    TID_Package read;
    QString version, why;
    // The overlapping text reads as a package, so only the buildability check refuses it.
    ASSERT_TRUE(ReadPackageText(text, read, version, why)) << why.toStdString();
    ASSERT_EQ(UnbuildablePackageText(read), "The pads of pins 1 and 2 touch or overlap");
  }
  Add("OVERLAP_OLD", 44000, "Quorvel");
  QString file;
  for (const char *name : {"OVERLAP_NEW", "OVERLAP_OLD", "SOUND"}) {
    // Both OVERLAP records get the overlapping text, while SOUND gets the default sound text.
    file += Record(name, "45000.00000", "Quorvel", "SMT", QString(),
                   qstrcmp(name, "SOUND") != 0 ? text : QString());
  }
  WriteFile(file);
  TMessageRecorder recorder;
  int deleted = -1;
  // Only SOUND is written; OVERLAP_OLD keeps its local copy and, though KeepOld is off, is not
  // swept.
  EXPECT_EQ(PackReadAllDecals(data_, file_, false, deleted, false), 1);
  EXPECT_EQ(recorder.Texts(), QStringList{"Packages That Can Not Be Built Not Read (see "
                                          "Log_PackReadIn.txt): OVERLAP_NEW, OVERLAP_OLD"});
  EXPECT_EQ(Names(), QStringList({"OVERLAP_OLD", "SOUND"}));
  EXPECT_EQ(Find("OVERLAP_OLD").Desc, "local copy of OVERLAP_OLD");
  EXPECT_EQ(deleted, 0);
  const QString said = "Package Can Not Be Built, Not Read: OVERLAP_NEW: "
                       "The pads of pins 1 and 2 touch or overlap";
  EXPECT_TRUE(Log().contains(said)) << Log().join('|').toStdString();

  // The store itself refuses it, whoever hands it over.
  TPackageRec rec = Find("SOUND");
  rec.Package = "HANDED";
  rec.PackData = text;
  QString refused;
  // With an out-parameter, the refusal reason is returned there and false is returned.
  EXPECT_FALSE(PackRecWrite(data_, rec, &refused));
  EXPECT_EQ(refused, "Package Can Not Be Built, Not Saved: HANDED: "
                     "The pads of pins 1 and 2 touch or overlap");
  recorder.Clear();
  // Without the out-parameter, the same reason goes out as a message instead.
  EXPECT_FALSE(PackRecWrite(data_, rec));
  EXPECT_EQ(recorder.Texts(), QStringList{refused});
  EXPECT_EQ(Names(), QStringList({"OVERLAP_OLD", "SOUND"}));
}

} // namespace
