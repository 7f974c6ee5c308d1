/*
 * Builds a job for the line-item tests. SetUp points the global TW_Data at the fixture's own data,
 * creates its BOM, MRP, package, user decal map and align tables, resets the system options to a
 * map of only R to RES and C to CAP, and sets each global flag the tests read to a fixed value.
 * Tests then add BOM rows with AddPart and parts-database rows with AddMrp, may open a package
 * library under the temporary home with OpenPackLibrary, and read results back with Field.
 * TearDown clears the global pointers, arrays and hooks, so no test sees another's job.
 */
#pragma once
// A job with its memory tables defined, the system options' part-type list,
// and optionally a package library, for the line-item model and the tree.

#include "GlobalData.h"
#include "LineItems.h"
#include "Messages.h"
#include "OptionData.h"
#include "PV_DMod.h"
#include "PackRec.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UtilRefDes.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

// Rows are written with designated initializers that name only what a test
// cares about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct TPartRow {
  // Ref is the only field with no default; the others describe a stuffed, top-side, unplaced ("U")
  // 10K resistor with part number PN-1 at the origin, in the BOM and on the PCB.
  QString Ref;
  QString PartNum = QStringLiteral("PN-1");
  QString Value = QStringLiteral("10K");
  QString Package = QStringLiteral("R0603");
  QString Decal = QStringLiteral("R0603");
  bool Stuffed = true;
  QString Side = QStringLiteral("T");
  QString Placed = QStringLiteral("U");
  QString Desc = QStringLiteral("RES 10K");
  int32_t X = 0, Y = 0, Rot = 0;
  QString PartType; // empty: the build assigns it
  bool InBOM = true;
  bool InPCB = true;
};

class LineItemJobTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Set first: the table creation and every function the tests call work on the global job.
    TW_Data = &data_;
    CreateBOMTable(*data_.BOMTable);
    CreateMRPTable(*data_.MRPTable);
    CreatePackageTable(*data_.LocalDecals);
    CreateUserDecalMapTable(*data_.UDMTable);
    CreateAlignTable(*data_.AlignTable);
    // Starting from default options means only the R and C letters are mapped.
    SystemOptions = TSystemOptions();
    SystemOptions.RefDesMap = {{QStringLiteral("R"), QStringLiteral("RES")},
                               {QStringLiteral("C"), QStringLiteral("CAP")}};
    // Fixed values, so a test's results never depend on flags left behind by another test.
    PCBDesignMode = false;
    CountByLI = false;
    AdvDesignMode = false;
    NoSiblingNotify = true;
    LIErrorsIgnored = false;
    IgnoreAbsentParts = true;
    AOTEnabled = false;
    JobModified = false;
    LastSaveTime = QDateTime::currentDateTime();
    TrayLabelList.clear();
  }

  void TearDown() override {
    SystemOptions = TSystemOptions();
    // Both global pointers are cleared here, before data_ and pv_ are destroyed along with the
    // fixture.
    TW_Data = nullptr;
    PVData = nullptr;
    BOMArray.clear();
    LineItems.clear();
    MainTreeHooks = {};
  }

  void AddPart(const TPartRow &p) {
    TDataTable &t = *data_.BOMTable;
    // One row per call: Append, set each field by name, then Post. RefType and SortNum come from
    // the designator; the schematic and BOM values are the same, and the input position equals the
    // current one.
    t.Append();
    const auto set = [&t](const char *name, const QVariant &v) {
      t.FieldByName(QString::fromLatin1(name)).SetValue(v);
    };
    set("RefStr", p.Ref);
    set("RefType", RefDesPrefix(p.Ref));
    set("SortNum", RefDesSequence(p.Ref));
    set("PartNum", p.PartNum);
    set("SCH_Value", p.Value);
    set("BOM_Value", p.Value);
    set("BOM_Part", true);
    set("SCH_Part", true);
    set("SMT_Part", true);
    set("XLocation", p.X);
    set("YLocation", p.Y);
    set("Rotation", p.Rot);
    set("InXLocation", p.X);
    set("InYLocation", p.Y);
    set("InRotation", p.Rot);
    set("Side", p.Side);
    set("Stuffed", p.Stuffed);
    set("InBOM", p.InBOM);
    set("InPCB", p.InPCB);
    set("InSCH", true);
    set("Placed", p.Placed);
    set("Desc", p.Desc);
    set("Package", p.Package);
    set("PCBDecal", p.Decal);
    set("PartType", p.PartType);
    set("PageNum", 0);
    set("PageColor", 0);
    t.Post();
  }

  // The sort code defaults to empty and the description is always "part".
  void AddMrp(const QString &partNum, const QString &package, const QString &decal,
              const QString &sortCode = {}) {
    TDataTable &t = *data_.MRPTable;
    t.Append();
    t.FieldByName(QStringLiteral("PartNum")).SetValue(partNum);
    t.FieldByName(QStringLiteral("Package")).SetValue(package);
    t.FieldByName(QStringLiteral("PCBDecal")).SetValue(decal);
    t.FieldByName(QStringLiteral("SortCode")).SetValue(sortCode);
    t.FieldByName(QStringLiteral("Desc")).SetValue(QStringLiteral("part"));
    t.Post();
  }

  // A package library in the test's base folder holding these packages.
  void OpenPackLibrary(const QStringList &packages, bool smt = true) {
    // The library file is Data/PackData.db under the temporary home; VACUUM is run on it before
    // the connection is opened.
    QDir().mkpath(home_.File("Data"));
    const QString pk = home_.File("Data/PackData.db");
    TestSupport::ExecSql(pk, "VACUUM");
    pv_ = std::make_unique<TPVData>();
    pv_->PK_FileNameSet(pk);
    ASSERT_TRUE(pv_->PK_Connect());
    // PVData points at pv_ only once the connection has succeeded.
    PVData = pv_.get();
    for (const QString &name : packages) {
      TPackageRec r;
      r.Package = name;
      // Every package gets the extent -30..40 in X and -10..20 in Y, plus pins, outline and
      // description built from its name, so a test can tell which package was read.
      r.MinX = -30;
      r.MaxX = 40;
      r.MinY = -10;
      r.MaxY = 20;
      r.Pins = QStringLiteral("pins of ") + name;
      r.OutLine = QStringLiteral("outline of ") + name;
      r.Desc = name + QStringLiteral(" package");
      r.SMTPart = smt;
      ASSERT_TRUE(PackRecWrite(*pv_, r));
    }
  }

  // Field of the row of a designator ("" when there is no row).
  QString Field(const QString &ref, const char *name) {
    // LocateRefStr moves the table to the matching row, and FieldByName then reads from that row.
    if (!LocateRefStr(ref))
      return QString();
    return data_.BOMTable->FieldByName(QString::fromLatin1(name)).AsString();
  }

  TestSupport::TempHome home_;
  TTW_Data data_;
  std::unique_ptr<TPVData> pv_;
  TMessageRecorder messages_;
};
