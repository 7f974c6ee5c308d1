/*
 * A test fixture that gives each test a temporary home with a Data folder and a PackData.db file,
 * and a TPVData connected to that file. VACUUM is run on the path first so an empty database file
 * exists before the name is set and the connection is opened. Value reads one value from the
 * connection. SamplePackage builds a record for writing, and ExpectSamePackRec compares two
 * records field by field.
 */
#pragma once
// A package library in a fresh base folder, connected, and a full package
// record to write into it.

#include "PV_DMod.h"
#include "PackRec.h"
#include "SoundPackage.h"
#include "TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

// Field by field, so a failure names the field.
inline void ExpectSamePackRec(const TPackageRec &a, const TPackageRec &b) {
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
  // CreateDate is a double, so it is compared within a few units in the last place rather than
  // exactly.
  EXPECT_DOUBLE_EQ(a.CreateDate, b.CreateDate);
  EXPECT_EQ(a.Status, b.Status);
  EXPECT_EQ(a.PackPDF, b.PackPDF);
  EXPECT_EQ(a.PackData, b.PackData);
}

class PackLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The Data folder must exist before the database file can be made inside it.
    QDir().mkpath(home_.File("Data"));
    pk_ = home_.File("Data/PackData.db");
    TestSupport::ExecSql(pk_, "VACUUM");
    data_.PK_FileNameSet(pk_);
    // If connecting fails, the test stops here instead of running against no database.
    ASSERT_TRUE(data_.PK_Connect());
  }

  QVariant Value(const QString &sql) { return data_.PKDataConnection.QueryValue(sql); }

  // Every field set, texts with quotes, line breaks and characters beyond
  // one code page.
  static TPackageRec SamplePackage(const QString &name) {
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
    // A fractional value, so a date column that kept only whole numbers would fail the comparison.
    r.CreateDate = 45123.25;
    r.Status = 2;
    r.PackPDF = "SOIC8.pdf";
    // A package text the store can read back; PackRecWrite refuses texts it cannot read, as the
    // refusal tests show.
    r.PackData = TestSupport::SoundPackageText(name, "PINS \"8\" Ω µm");
    return r;
  }

  TestSupport::TempHome home_;
  QString pk_;
  TPVData data_;
};
