/*
 * Tests ReadEditFields, which reads the text fields of a TPackEditState's Form into its current
 * lead group and package, sets PackageValid and, on failure, fills a TEditFieldFailure with the
 * tab and control of the field at fault. Filled gives a form in which every field reads, so each
 * test changes one or two texts and checks the parsed value, the kept text and the reported
 * failure. In these cases a plain number reads as mils (15 → 381) and one with a decimal point as
 * millimetres (0.35 → 350).
 */
#include "PackEditFields.h"
#include "PackEditTestSupport.h"

#include <gtest/gtest.h>

using namespace PackTest;

namespace {

// Every edit holding a sound value.
TPackEditState Filled() {
  // Starts from NewState, then overwrites only the Form texts; the group and package values stay
  // as NewState left them until ReadEditFields runs.
  TPackEditState ed = NewState();
  TPackEditSettings &f = ed.Form;
  f.PinCount = "16";
  f.RowCount = "2";
  f.PinPitch = "50";
  f.RowPitch = "240";
  f.XSize = "15";
  f.YSize = "20";
  // Every length edit gets "10", i.e. 10 mils or 254, a value each of them accepts.
  for (QString *length :
       {&f.OLWidth,     &f.OLHeight,      &f.LineWidth,   &f.P1DotDia,    &f.PasteGasket,
        &f.PasteMinApp, &f.PasteMinSpace, &f.CourtX,      &f.CourtY,      &f.OutlineRound,
        &f.BigHole,     &f.MedHole,       &f.BigHoleRing, &f.MedHoleRing, &f.SmallHoleRing,
        &f.PADRound,    &f.ConTopSideX,   &f.ConTopSideY, &f.ConBotSideX, &f.ConBotSideY,
        &f.CenterWidth, &f.CenterHeight,  &f.ToeSize,     &f.HeelSize,    &f.SideSize,
        &f.PartHeight,  &f.TopLenEdit,    &f.BotLenEdit})
    *length = "10";
  return ed;
}

TEST(PackEditFields, SoundFormIsReadWithItsTexts) {
  TPackEditState ed = Filled();
  // Changes one field away from "10", so the test can see that a millimetre text is read as such
  // and its text kept.
  ed.Form.CourtY = "0.35";
  TEditFieldFailure failure;
  ASSERT_TRUE(ReadEditFields(ed, failure));
  EXPECT_TRUE(ed.PackageValid);
  const TLeadGroupRec &g = ed.Group();
  EXPECT_EQ(g.PinCount, 16);
  EXPECT_EQ(g.PinPitch, 1270);
  // RowPitch "240" is one value, so it serves both pitches: 240 × 25.4 = 6096.
  EXPECT_EQ(g.RowPitch, 6096);
  EXPECT_EQ(g.ColPitch, 6096);
  EXPECT_EQ(g.XSize, 381);
  EXPECT_EQ(g.XSizeText, "15");
  EXPECT_EQ(ed.CurPackage.CourtY, 350);
  EXPECT_EQ(ed.CurPackage.CourtYText, "0.35");
  // The default lead style is not through-hole, so the length text is stored but TopLength keeps
  // 0; WizardGroupsAndThroughHoleLengths checks the other case.
  EXPECT_EQ(g.TopLengthText, "10"); // kept for every style
  EXPECT_EQ(g.TopLength, 0);        // parsed only for through-hole leads
}

// Each row puts one text into one edit via a pointer to member and reads the result from either
// the group or the package, whichever member pointer is non-null. A failing row shows the value
// left behind: PinPitch, XSize and P1DotDia end at 5, PinCount at 0, CourtX at 50. LineWidth
// accepts "0" while P1DotDia refuses it, and SideSize accepts a negative value.
TEST(PackEditFields, TestsFallbacksAndTheFailingField) {
  struct TCase {
    QString TPackEditSettings::*Edit;
    const char *Text;
    bool Ok;
    const char *Tab;
    int32_t TLeadGroupRec::*GroupValue;
    int32_t TID_Package::*PackageValue;
    int32_t Expected;
  };
  const TCase cases[] = {
      {&TPackEditSettings::PinPitch, "1.27", true, "", &TLeadGroupRec::PinPitch, nullptr, 1270},
      {&TPackEditSettings::PinPitch, "0", false, "Package", &TLeadGroupRec::PinPitch, nullptr, 5},
      {&TPackEditSettings::PinPitch, "-1", false, "Package", &TLeadGroupRec::PinPitch, nullptr, 5},
      {&TPackEditSettings::PinCount, "2*8", true, "", &TLeadGroupRec::PinCount, nullptr, 16},
      {&TPackEditSettings::PinCount, "x", false, "Package", &TLeadGroupRec::PinCount, nullptr, 0},
      {&TPackEditSettings::XSize, "5", true, "", &TLeadGroupRec::XSize, nullptr, 127},
      {&TPackEditSettings::XSize, "0.005", false, "Package", &TLeadGroupRec::XSize, nullptr, 5},
      {&TPackEditSettings::LineWidth, "0", true, "", nullptr, &TID_Package::LineWidth, 0},
      {&TPackEditSettings::P1DotDia, "0", false, "OutLine", nullptr, &TID_Package::P1DotDia, 5},
      {&TPackEditSettings::CourtX, "abc", false, "PCB Pads", nullptr, &TID_Package::CourtX, 50},
      {&TPackEditSettings::SideSize, "-0.04", true, "", &TLeadGroupRec::SideSize, nullptr, -40},
  };
  for (const TCase &c : cases) {
    TPackEditState ed = Filled();
    ed.Form.*c.Edit = c.Text;
    // "7" mils reads as 178 (7 × 25.4 = 177.8, rounded). A failed read leaves PartHeight at 50,
    // which shows no field after the failing one was read.
    ed.Form.PartHeight = "7"; // read after every field of the table
    TEditFieldFailure failure;
    EXPECT_EQ(ReadEditFields(ed, failure), c.Ok) << c.Text;
    EXPECT_EQ(ed.PackageValid, c.Ok) << c.Text;
    EXPECT_EQ(failure.Tab, c.Tab) << c.Text;
    const int32_t value = c.GroupValue ? ed.Group().*c.GroupValue : ed.CurPackage.*c.PackageValue;
    EXPECT_EQ(value, c.Expected) << c.Text;
    // The read stops at the failing field.
    EXPECT_EQ(ed.CurPackage.PartHeight, c.Ok ? 178 : 50) << c.Text;
  }
}

// A backslash splits the text into row and column pitch; without one, the single value sets both.
// When the row half fails ("0\15.0") the column keeps 50 instead of 15000, so the column half is
// not read. Either failing half is reported under the control "RowPitch".
TEST(PackEditFields, RowAndColumnPitch) {
  struct TCase {
    const char *Text;
    bool Ok;
    int32_t Row, Column;
  };
  for (const TCase &c : {TCase{"12.45\\15.00", true, 12450, 15000}, TCase{"240", true, 6096, 6096},
                         TCase{"12.45\\0", false, 12450, 0}, TCase{"0\\15.0", false, 0, 50}}) {
    TPackEditState ed = Filled();
    ed.Form.RowPitch = c.Text;
    TEditFieldFailure failure;
    EXPECT_EQ(ReadEditFields(ed, failure), c.Ok) << c.Text;
    EXPECT_EQ(ed.Group().RowPitch, c.Row) << c.Text;
    EXPECT_EQ(ed.Group().ColPitch, c.Column) << c.Text;
    EXPECT_EQ(failure.Control, c.Ok ? "" : "RowPitch") << c.Text;
  }
}

// With the Shape set to ptOther, PinCount and YSize texts that are not numbers still let the read
// succeed, and the YSize text is kept as typed.
TEST(PackEditFields, WizardGroupsAndThroughHoleLengths) {
  TPackEditState ed = Filled();
  ed.Group().Shape = ptOther;
  ed.Form.PinCount = "not read";
  ed.Form.YSize = "typed";
  TEditFieldFailure failure;
  EXPECT_TRUE(ReadEditFields(ed, failure));
  EXPECT_EQ(ed.Group().YSizeText, "typed");

  // Filled resets the form; the same failure record is reused. For a lsTHTStr group both lengths
  // are parsed: "10" gives 254 and "100" gives 2540.
  ed = Filled();
  ed.Group().LeadStyle = lsTHTStr;
  ed.Form.BotLenEdit = "100";
  EXPECT_TRUE(ReadEditFields(ed, failure));
  EXPECT_EQ(ed.Group().TopLength, 254);
  EXPECT_EQ(ed.Group().BotLength, 2540);
  EXPECT_EQ(ed.Group().BotLengthText, "100");
}

} // namespace
