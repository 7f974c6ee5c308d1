// One designator rule for every reader: the same designators through the
// parts list (the shipped fixed-column plug-in and the host), the netlist,
// the placement import and ReNumber give the same verdict, and each reader
// names a refused line.
#include "FileKind.h"
#include "HomeFiles.h"
#include "ImportParts.h"
#include "Messages.h"
#include "NetList.h"
#include "PluginHost.h"
#include "PluginTestSupport.h"
#include "ReNumber.h"
#include "UtilFiles.h"
#include "UtilRefDes.h"
#include "XYRSImport.h"

#include <QDir>
#include <gtest/gtest.h>

using PluginTest::Install;

namespace {

// One designator and the verdict every reader must give for it.
struct TDesignatorCase {
  const char *RefDes;
  bool Accepted;
  const char *Fault; // RefDesFault's reason ("" for a designator)
};

// "R123456789012" is one past the designator field (12 characters).
const TDesignatorCase Cases[] = {
    {"1R", false, "Begins with a Digit"},
    {"R", false, "No Number"},
    {"R1234567890", true, ""},
    {"R123456789012", false, ""},
    {"R\u00B51", false, "\"\u00B5\" Not Allowed"},
    {"U1.2", false, "\".\" Not Allowed"},
    {"R 7", false, "\" \" Not Allowed"},
    {"U1A", true, ""},
    {"C1_9", true, ""},
    {"R0", true, ""},
    {"_18", true, ""},
};

// Each test gets its own temporary home with both plug-ins installed and a jobs folder, plus the
// shared part and decal tables the readers write into.
class DesignatorRuleTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The hook does nothing, so the log files the readers open are never shown.
    SetShellOpenHook([](const QString &, const QString &) {});
    Install(home_, QStringLiteral("IPL_Fenwold.so"));
    Install(home_, QStringLiteral("IPL_Test.so"));
    // Input writes under jobs/, so the folder must exist before the first write.
    QDir().mkpath(home_.File(QStringLiteral("jobs")));
  }
  // The hook is global and is cleared so later tests do not inherit the no-op.
  void TearDown() override { SetShellOpenHook(nullptr); }

  QString Input(const QString &name, const QString &text) {
    const QString path = home_.File(QStringLiteral("jobs/") + name);
    TestSupport::WriteAll(path, text.toUtf8());
    return path;
  }
  // Each reader starts from one known part. X1 is also the old name that ReNumber renames.
  void Fresh() {
    tables_.Bom->EmptyTable();
    tables_.AddPart(QStringLiteral("X1"), QStringLiteral("1K"), QStringLiteral("PN"),
                    QStringLiteral("R0603"));
  }
  // Field gives "<absent>" when no row holds that RefStr.
  bool Has(const QString &refDes) {
    return tables_.Field(refDes, QStringLiteral("RefStr")) != QLatin1String("<absent>");
  }

  TestSupport::TempHome home_;
  PluginTest::TJobTables tables_;
};

} // namespace

// The over-long "R123456789012" gets an empty reason here although every reader refuses it, so
// length is judged by the readers' fields, not by RefDesFault.
TEST(DesignatorRule, OneFunctionSaysWhy) {
  for (const TDesignatorCase &c : Cases) {
    const QString refDes = QString::fromUtf8(c.RefDes);
    SCOPED_TRACE(c.RefDes);
    EXPECT_EQ(RefDesFault(refDes), QString::fromUtf8(c.Fault));
  }
}

TEST_F(DesignatorRuleTest, EveryReaderGivesTheSameVerdict) {
  TMessageRecorder messages;
  for (const TDesignatorCase &c : Cases) {
    const QString refDes = QString::fromUtf8(c.RefDes);
    // The parts list and ReNumber are checked under the upper-cased form, while the netlist and
    // placement checks look the designator up as given.
    const QString upper = refDes.toUpper();
    SCOPED_TRACE(c.RefDes);

    // The parts list, through the shipped plug-in: value at column 13.
    {
      Fresh();
      // The designator is padded to 11 characters and followed by " 10K", so the value begins at
      // column 13. The line is then padded to 28 characters, so R0603 begins at column 29. A
      // longer designator shifts every later field.
      const QString line =
          (refDes.leftJustified(11) + QStringLiteral(" 10K")).leftJustified(28) +
          QStringLiteral("R0603");
      TPartsListJob job;
      job.Table = tables_.Bom.get();
      job.UserDecalMap = tables_.Udm.get();
      job.PluginFileName = PluginFolder() + QStringLiteral("IPL_Fenwold.so");
      const TPartsListResult r = ImportPartsList(Input(QStringLiteral("parts.txt"), line), job);
      // Accepted must be exactly 1 and the row must be present, so a line read but not stored
      // still counts as refused.
      EXPECT_EQ(r.Accepted == 1 && Has(upper), c.Accepted) << "parts list";
      if (!c.Accepted) {
        const QString log = ReadTextFile(r.LogFileName);
        EXPECT_TRUE(log.contains(QStringLiteral("Line 1 Refused")) && log.contains(refDes))
            << "parts list\n" << log.toStdString();
      }
    }

    // The netlist.
    {
      Fresh();
      const QString net = Input(QStringLiteral("board.net"),
                                QStringLiteral("*PADS-PCB*\r\n*PART*\r\n") + refDes +
                                    QStringLiteral(" 10K@R0603\r\n*END*\r\n"));
      ReadNetlist(net, *tables_.Bom);
      EXPECT_EQ(Has(refDes), c.Accepted) << "netlist";
      if (!c.Accepted) {
        const QString log = ReadTextFile(HomePath(THomeFile::NetInLog));
        EXPECT_TRUE(log.contains(QStringLiteral("Line 3: ")) && log.contains(refDes))
            << "netlist\n" << log.toStdString();
      }
    }

    // The placement import, of a part the job holds under that name where
    // the table can hold it.
    {
      Fresh();
      // The table cannot hold more than 12 characters, so a longer designator is not added, and
      // the placement has no part to place.
      if (refDes.size() <= 12)
        tables_.AddPart(refDes, QStringLiteral("1K"), QStringLiteral("PN"),
                        QStringLiteral("R0603"));
      TXYRSJob job;
      job.Table = tables_.Bom.get();
      job.UserDecalMap = tables_.Udm.get();
      job.PluginFileName = PluginFolder() + QStringLiteral("IPL_Test.so");
      const TXYRSResult r =
          ImportXYRS(Input(QStringLiteral("place.txt"), refDes + QStringLiteral(" 100 200 0 TOP")),
                     job);
      EXPECT_EQ(tables_.Field(refDes, QStringLiteral("XLocation")) == QLatin1String("100"),
                c.Accepted)
          << "placement";
      if (!c.Accepted) {
        const QString log = ReadTextFile(r.LogFileName);
        // The echo of the line, and the reason under it.
        EXPECT_TRUE(log.contains(QStringLiteral("Line Ignored: ")) &&
                    log.contains(refDes.left(refDes.indexOf(QLatin1Char(' ')))))
            << "placement\n" << log.toStdString();
      }
    }

    // ReNumber, giving the designator as a new name.
    {
      Fresh();
      // The line renames X1 to the designator under test.
      const QString list = QStringLiteral("X1 ") + refDes;
      const TReNumberResult r =
          ReNumberFromList(Input(QStringLiteral("wasis.txt"), list + QStringLiteral("\r\n")),
                           home_.File(QStringLiteral("ErrFile.TXT")), *tables_.Bom);
      // Taken means the new name is present and X1 is gone, so a rename that kept both would fail.
      EXPECT_EQ(Has(upper) && !Has(QStringLiteral("X1")), c.Accepted) << "ReNumber";
      if (!c.Accepted) {
        EXPECT_TRUE(r.Refused);
        // The refused list line must appear whole among the error lines, joined with "|".
        EXPECT_TRUE(r.ErrorLines.join(u'|').contains(list)) << r.ErrorLines.join(u'|').toStdString();
      }
    }
  }
}
