#include "PackRec.h"

#include "Messages.h"
#include "PV_DMod.h"
#include "TestSupport.h"
#include "TextIndex.h"
#include "UtilFiles.h"

#include <QDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

class PackRecTest : public ::testing::Test {
protected:
  void SetUp() override {
    QDir().mkpath(home_.File("Data"));
    pk_ = home_.File("Data/PackData.db");
    SQLite::Database(pk_.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE).exec("VACUUM");
    data_.PK_FileNameSet(pk_);
    ASSERT_TRUE(data_.PK_Connect());
  }

  QVariant Value(const QString &sql, const QVariantList &params = {}) {
    return data_.PKDataConnection.QueryValue(sql, params);
  }

  static TPackageRec Sample(const QString &name) {
    TPackageRec r;
    r.Package = name;
    r.MinX = -40;
    r.MaxX = 41;
    r.MinY = -20;
    r.MaxY = 21;
    r.PinCount = 8;
    r.PinPitch = 1270;
    r.PitchType = "Centers";
    r.Pin1X = -75;
    r.Pin1Y = 95;
    r.OutLine = "L -40 -20 41 21";
    r.BodyLine = "R \"body\" 1 2";
    r.Pads = "P 1 2 3";
    r.Pins = "C 0 0 5";
    r.PinXY = "-75 95 -25 95 ";
    r.Desc = "SOIC 8 pins, 3.9mm body";
    r.UserName = "Halvern";
    r.PinNameStr = "1 2 3 4 5 6 7 8";
    r.SMTPart = true;
    r.CreateDate = 45123.25;
    r.Status = 2;
    r.PackPDF = "SOIC8.pdf";
    r.PackData = "VER 0.52\r\n\r\nPINS \"8\" Ω µm\r\n";
    return r;
  }

  TestSupport::TempHome home_;
  QString pk_;
  TPVData data_;
};

void ExpectSame(const TPackageRec &a, const TPackageRec &b) {
  EXPECT_EQ(a.Package, b.Package);
  EXPECT_EQ(a.MinX, b.MinX);
  EXPECT_EQ(a.MaxX, b.MaxX);
  EXPECT_EQ(a.MinY, b.MinY);
  EXPECT_EQ(a.MaxY, b.MaxY);
  EXPECT_EQ(a.PinCount, b.PinCount);
  EXPECT_EQ(a.PinPitch, b.PinPitch);
  EXPECT_EQ(a.PitchType, b.PitchType);
  EXPECT_EQ(a.Pin1X, b.Pin1X);
  EXPECT_EQ(a.Pin1Y, b.Pin1Y);
  EXPECT_EQ(a.OutLine, b.OutLine);
  EXPECT_EQ(a.BodyLine, b.BodyLine);
  EXPECT_EQ(a.Pads, b.Pads);
  EXPECT_EQ(a.Pins, b.Pins);
  EXPECT_EQ(a.PinXY, b.PinXY);
  EXPECT_EQ(a.Desc, b.Desc);
  EXPECT_EQ(a.UserName, b.UserName);
  EXPECT_EQ(a.PinNameStr, b.PinNameStr);
  EXPECT_EQ(a.SMTPart, b.SMTPart);
  EXPECT_DOUBLE_EQ(a.CreateDate, b.CreateDate);
  EXPECT_EQ(a.Status, b.Status);
  EXPECT_EQ(a.PackPDF, b.PackPDF);
  EXPECT_EQ(a.PackData, b.PackData);
}

TEST(PackStringTest, JoinsSevenQuotedFieldsAndTakesThemBack) {
  TPackString empty;
  EXPECT_EQ(empty.PackStrGet(), QString(R"("" "" "" "" "" "" "" )"));

  TPackString s;
  s.Outline = "a \"quoted\" word";
  s.PackData = "line 1\r\nline 2";
  TPackString back;
  back.PackStrDecode(s.PackStrGet());
  EXPECT_EQ(back.Outline, s.Outline);
  EXPECT_EQ(back.PackData, s.PackData);
  EXPECT_EQ(back.Pads, "");

  // A shorter memo leaves the missing fields empty.
  back.PackStrDecode(R"("out" "body")");
  EXPECT_EQ(back.BodyLine, "body");
  EXPECT_EQ(back.Pins, "");
  EXPECT_EQ(back.PackData, "");
}

TEST_F(PackRecTest, RecordRoundTripsThroughTheCompressedMemo) {
  const TPackageRec written = Sample("SOIC-8");
  ASSERT_TRUE(PackRecWrite(data_, written));
  EXPECT_TRUE(data_.PackDataChanged);

  // The memo is a blob holding the compressed joined fields.
  EXPECT_EQ(Value("SELECT typeof(PackInfo) FROM Pack").toString(), "blob");
  const QByteArray blob = Value("SELECT PackInfo FROM Pack").toByteArray();
  EXPECT_EQ(blob.left(1), QByteArray("\x78", 1)); // a zlib stream
  TPackString memo;
  memo.PackStrDecode(DecompressString(DecodeWindows1252(blob)));
  EXPECT_EQ(memo.Pads, written.Pads);
  EXPECT_EQ(memo.PackData, written.PackData);

  TPackageRec read;
  read.Package = "left over";
  PackFind(data_, "SOIC-8", read);
  ExpectSame(read, written);

  // An unknown name leaves the record empty.
  PackFind(data_, "NO-SUCH", read);
  EXPECT_EQ(read.Package, "");
  EXPECT_EQ(read.PackData, "");
  EXPECT_EQ(read.MinX, 0);
}

TEST_F(PackRecTest, EmptyTextsAreStoredAsNoValueAndAnEmptyDescriptionAsNone) {
  TPackageRec r = Sample("BARE");
  r.PitchType.clear();
  r.UserName.clear();
  r.PackPDF.clear();
  r.Desc.clear();
  ASSERT_TRUE(PackRecWrite(data_, r));
  EXPECT_TRUE(Value("SELECT PitchType FROM Pack").isNull());
  EXPECT_TRUE(Value("SELECT UserName FROM Pack").isNull());
  EXPECT_TRUE(Value("SELECT PackPDF FROM Pack").isNull());
  EXPECT_EQ(Value("SELECT Description FROM Pack").toString(), "None");

  // Writing the name again edits the row.
  r.MinX = -99;
  ASSERT_TRUE(PackRecWrite(data_, r));
  EXPECT_EQ(Value("SELECT count(*) FROM Pack").toInt(), 1);
  EXPECT_EQ(Value("SELECT MinX FROM Pack").toInt(), -99);
}

TEST_F(PackRecTest, NameLengthDecidesWhetherTheRecordIsWritten) {
  TMessageRecorder recorder;
  EXPECT_FALSE(PackRecWrite(data_, Sample("")));
  EXPECT_TRUE(recorder.Texts().isEmpty());
  EXPECT_TRUE(PackRecWrite(data_, Sample(QString(79, 'N'))));
  EXPECT_FALSE(PackRecWrite(data_, Sample(QString(80, 'L'))));
  ASSERT_EQ(recorder.Texts().size(), 1);
  EXPECT_TRUE(recorder.Texts().at(0).contains(QString(80, 'L')));
  EXPECT_EQ(Value("SELECT count(*) FROM Pack").toInt(), 1);
}

TEST_F(PackRecTest, ReportListsPackagesNewestFirst) {
  QStringList opened;
  SetShellOpenHook([&](const QString &, const QString &doc) { opened << doc; });
  const QString report = home_.File("PackReport.txt");

  ReportPackagesByDate(data_, report);
  EXPECT_EQ(TestSupport::ReadAll(report), QByteArray());
  EXPECT_EQ(opened, QStringList({report}));

  const struct {
    const char *name;
    double date;
  } packages[] = {{"OLD", 44000}, {"NEW", 46000}, {"MID_A", 45000}, {"MID_B", 45000}};
  for (const auto &p : packages) {
    TPackageRec r = Sample(p.name);
    r.CreateDate = p.date;
    r.Desc = QString("desc of ") + p.name;
    ASSERT_TRUE(PackRecWrite(data_, r));
  }
  ReportPackagesByDate(data_, report);
  const QStringList lines = ReadTextLines(report);
  ASSERT_EQ(lines.size(), 12);
  QStringList names;
  for (int i = 0; i < lines.size(); i += 3)
    names << lines.at(i).left(40).trimmed();
  EXPECT_EQ(names, QStringList({"NEW", "MID_A", "MID_B", "OLD"}));
  EXPECT_EQ(lines.at(0).mid(37, 7), QString(7, ' ')); // name padded to 40, then four blanks
  EXPECT_NE(lines.at(0).at(44), ' ');
  EXPECT_EQ(lines.at(1), "     desc of NEW");
  EXPECT_EQ(lines.at(2), "");

  // A missing folder does nothing.
  ReportPackagesByDate(data_, home_.File("missing/PackReport.txt"));
  EXPECT_EQ(opened.size(), 2);
  SetShellOpenHook(nullptr);
}

TEST_F(PackRecTest, IndexResyncPutsEveryPackageUnderItsDescriptionOrName) {
  for (const auto &[name, desc] : {std::pair{"QFN-32", "quad flat no-lead thirtytwo"}, std::pair{"TO-92", "none"}}) {
    TPackageRec r = Sample(name);
    r.Desc = desc;
    ASSERT_TRUE(PackRecWrite(data_, r));
  }
  QStringList counter;
  ResyncPackageIndex(data_, [&](const QString &text) { counter << text; });
  EXPECT_EQ(counter, QStringList({"2 of 2"}));

  const QString base = home_.File("Data/PackSrchData");
  ASSERT_TRUE(Index_Open("Sorlex_P1", base));
  TSrchResultArray hits;
  Index_SearchData("thirtytwo", 1, hits);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].PartNum, "QFN-32");
  Index_SearchData("TO-92", 1, hits);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0].PartNum, "TO-92");
  EXPECT_EQ(hits[0].Desc, "TO-92");
  Index_Close();

  const QStringList log = ReadTextLines(home_.File("Data/Log_StartUp.txt"));
  EXPECT_EQ(log, QStringList({"Start PackageData ReSync", "PackageData: ReSync All ", "Do Finish-Sync of PackageData",
                              "Completed Resync of PackageData"}));
}

} // namespace
