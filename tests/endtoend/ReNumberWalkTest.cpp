// A new user renumbers the installed sample job with Edit > ReNumber and
// picks the wrong file: the job's own parts list, a netlist, random bytes,
// an empty file, the public sample netlists and bills. None of them is a
// WAS/IS list: the job stays as it was, and the message names the file
// and the error file. A WAS/IS list with a few bad lines works as always.
#include "GlobalData.h"
#include "HomeFiles.h"
#include "MainScrn.h"
#include "Messages.h"
#include "ReNumber.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UtilFiles.h"
#include "WalkSupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using namespace WalkSupport;

// Every part of the job with the fields a renumbering may touch.
QStringList JobDump() {
  QStringList rows;
  TDataTable &bom = *TW_Data->BOMTable;
  for (bom.First(); !bom.Eof(); bom.Next()) {
    QStringList fields;
    for (const char *name : {"RefStr", "SortNum", "RefType", "BOM_Part", "SCH_Value", "PartNum",
                             "PCBDecal", "Desc"})
      fields << bom.FieldByName(QString::fromLatin1(name)).AsString();
    rows << fields.join(QLatin1Char('|'));
  }
  rows.sort();
  return rows;
}

// Bytes as a file of no kind has them, the same at every run.
QByteArray RandomBytes(int size) {
  QByteArray bytes(size, '\0');
  quint32 state = 0x2545F491u;
  for (char &b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = char(state >> 24);
  }
  return bytes;
}

class ReNumberWalk : public ::testing::Test {
protected:
  void SetUp() override {
    QString why;
    ASSERT_TRUE(session_.Start(&why)) << why.toStdString();
    boms_ = HomePath(THomeFile::BOMsDir);
    // File > Import > Parts List: the installed sample list, then the job
    // saved, so that nothing is left to change.
    partsList_ = boms_ + "Sample_PartsList.txt";
    session_.FileAnswers << partsList_;
    ASSERT_TRUE(Trigger("PartsList1"));
    ASSERT_EQ(TW_Data->BOMTable->RecordCount(), 16);
    session_.JobAnswers << boms_ + "Sample.qzv";
    ASSERT_TRUE(Trigger("SaveBtn"));
    ASSERT_FALSE(JobModified);
    messages_.Clear();
  }

  // Edit > ReNumber with the file chosen in its dialog.
  void ReNumber(const QString &file) {
    messages_.Clear();
    opened_ = session_.Opened.size();
    session_.FileAnswers << file;
    ASSERT_TRUE(Trigger("ReNumber1"));
  }

  // The job as it was, no question asked, the refusal said once naming the
  // file and the error file, which is opened.
  void ExpectRefused(const QString &file, const QStringList &before) {
    EXPECT_EQ(JobDump(), before);
    EXPECT_FALSE(JobModified);
    ASSERT_EQ(messages_.Messages().size(), 1u) << messages_.Texts().join(" | ").toStdString();
    EXPECT_EQ(messages_.Messages()[0].Buttons, mbOK);
    const QString text = messages_.Texts()[0];
    EXPECT_TRUE(text.startsWith("No Part ReNumbered: ")) << text.toStdString();
    EXPECT_TRUE(text.contains(file)) << text.toStdString();
    EXPECT_TRUE(text.contains(ReNumberErrorFileName())) << text.toStdString();
    ASSERT_EQ(session_.Opened.size(), opened_ + 1);
    EXPECT_EQ(session_.Opened.last(), ReNumberErrorFileName());
    const QStringList errors = ReadTextLines(ReNumberErrorFileName());
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().startsWith("No Part ReNumbered: ")) << errors.last().toStdString();
  }

  TMessageRecorder messages_;
  TWalkSession session_;
  QString boms_, partsList_;
  qsizetype opened_ = 0;
};

TEST_F(ReNumberWalk, FilesThatAreNoWasIsListChangeNothing) {
  const QStringList before = JobDump();
  ASSERT_EQ(before.size(), 16);

  // The job's own parts list: most of its lines give a part its value as
  // a name, or a value no designator can be.
  ReNumber(partsList_);
  ExpectRefused(partsList_, before);
  EXPECT_TRUE(messages_.Texts().value(0).contains(" has More than Two Fields: the File is No "
                                                   "WAS/IS List.\nFile: " + partsList_))
      << messages_.Texts().value(0).toStdString();

  const struct {
    const char *name;
    QByteArray bytes;
  } others[] = {
      {"board.net", "*PADS-PCB*\r\n*PART*\r\nR1 10K@R0603\r\nC1 0.1UF@C0603\r\nU2 MCU64K@LQFP48\r\n"
                    "*NET*\r\n*SIGNAL* GND\r\nR1.1 C1.2 U2.8\r\n*END*\r\n"},
      {"noise.bin", RandomBytes(4096)},
      {"empty.txt", QByteArray()},
      // UTF-16 without its mark: no text the program can read.
      {"utf16.txt", QByteArray("R\0" "1\0 \0R\0" "1\0" "1\0\r\0\n\0", 16)},
      {"blank.txt", "\r\n   \r\n\r\n"},
  };
  for (const auto &other : others) {
    SCOPED_TRACE(other.name);
    const QString file = boms_ + QString::fromLatin1(other.name);
    TestSupport::WriteAll(file, other.bytes);
    ReNumber(file);
    ExpectRefused(file, before);
  }
  EXPECT_EQ(messages_.Texts().value(0), "No Part ReNumbered: the File holds no WAS/IS Pair.\nFile: " +
                                      boms_ + "blank.txt\nErrors: " + ReNumberErrorFileName());

  // The public sample netlists and bills, copied beside the job.
  int samples = 0;
  for (const char *sub : {"pads-netlist", "bom-csv"}) {
    const QString folder = TestSupport::SharedTestData(sub);
    if (folder.isEmpty()) {
      std::printf("[  NOTE    ] ../shared/testdata/%s not found: its samples not tried\n", sub);
      continue;
    }
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
      if (name.endsWith(".md"))
        continue;
      SCOPED_TRACE(name.toStdString());
      ++samples;
      const QString file = boms_ + name;
      TestSupport::WriteAll(file, TestSupport::ReadAll(QDir(folder).filePath(name)));
      ReNumber(file);
      ExpectRefused(file, before);
    }
  }
  if (samples == 0)
    std::printf("[  NOTE    ] no shared sample tried\n");
}

// A proper list with a bad line, whatever its line ends and with a UTF-8
// mark: the good pairs are applied, the bad one is reported, as before.
TEST_F(ReNumberWalk, AWasIsListWithAFewBadLinesStillWorks) {
  const QStringList before = JobDump();
  const QString r1 = JobField("R1", "SCH_Value") + JobField("R1", "PCBDecal");
  const QString c1 = JobField("C1", "SCH_Value") + JobField("C1", "PCBDecal");
  const QString list = boms_ + "wasis.txt";
  const QString back = boms_ + "back.txt";
  const struct {
    const char *what, *end, *mark;
  } forms[] = {
      {"CR LF", "\r\n", ""}, {"LF", "\n", ""}, {"CR", "\r", ""}, {"UTF-8 mark", "\r\n", "\xEF\xBB\xBF"}};
  for (const auto &form : forms) {
    SCOPED_TRACE(form.what);
    const auto lines = [&form](const QStringList &pairs) {
      return QByteArray(form.mark) + pairs.join(QString::fromLatin1(form.end)).toLatin1() + form.end;
    };
    TestSupport::WriteAll(list, lines({"R1 R11", "R2 R12", "C1 C21", "X9 X10"}));
    // The run says what it renames and asks, No first.
    messages_.QueueAnswer(mrYes);
    ReNumber(list);
    ASSERT_EQ(messages_.Texts().size(), 2) << messages_.Texts().join(" | ").toStdString();
    EXPECT_TRUE(messages_.Texts()[0].startsWith("ReNumber renames 3 Parts: "));
    EXPECT_TRUE(messages_.Texts()[0].contains("C1 to C21"));
    EXPECT_EQ(messages_.Messages()[0].DefaultButton, unsigned(mbNo));
    EXPECT_EQ(messages_.Texts()[1], "1 Errors Detected.");
    EXPECT_EQ(JobField("R1", "RefStr"), "<missing>");
    EXPECT_EQ(JobField("R11", "SCH_Value") + JobField("R11", "PCBDecal"), r1);
    EXPECT_EQ(JobField("C21", "SCH_Value") + JobField("C21", "PCBDecal"), c1);
    EXPECT_EQ(JobField("R12", "RefStr"), "R12");
    EXPECT_EQ(TW_Data->BOMTable->RecordCount(), 16);
    EXPECT_TRUE(JobModified);
    EXPECT_EQ(ReadTextLines(ReNumberErrorFileName()), QStringList{"X9   Not Found in BOM"});
    ASSERT_EQ(session_.Opened.size(), opened_ + 1);
    EXPECT_EQ(session_.Opened.last(), ReNumberErrorFileName());

    // And back, for the next form.
    TestSupport::WriteAll(back, lines({"R11 R1", "R12 R2", "C21 C1"}));
    messages_.QueueAnswer(mrYes);
    ReNumber(back);
    ASSERT_EQ(messages_.Texts().size(), 1) << messages_.Texts().join(" | ").toStdString();
    EXPECT_TRUE(messages_.Texts()[0].startsWith("ReNumber renames 3 Parts: "));
    EXPECT_EQ(JobDump(), before);
  }
}

} // namespace
