// A change of pin count keeps what the user gave the pins: a renamed pin
// keeps its name, lock and place in the pin order, pin 1 stays where pin 1
// is, and pins a lower count took away come back when the count goes up.

#include "LeadCarry.h"
#include "PackEditTestSupport.h"

#include <gtest/gtest.h>

using namespace PackTest;

namespace {

struct TCountCase {
  const char *Name;
  TLeadArrayStype Shape;
  TPinColOrder ColOrder;
  int32_t Pins, Rows, MorePins;
};

class PinCountChange : public ::testing::TestWithParam<TCountCase> {
protected:
  void SetUp() override {
    const TCountCase &c = GetParam();
    ed_ = NewState();
    SetGroup(ed_.CurPackage.LeadGroups[0], c.Shape, c.Pins, c.Rows, 1270, 6000, 500, 1500);
    ed_.CurPackage.LeadGroups[0].PinColOrder = c.ColOrder;
    Regen(c.Pins);
  }
  void Regen(int32_t pins) {
    ed_.CurPackage.LeadGroups[0].PinCount = pins;
    RegeneratePackage(ed_);
  }
  TLeadRec *Named(const QString &name) {
    for (TLeadRec &l : ed_.CurPackage.Leads)
      if (l.Name == name)
        return &l;
    return nullptr;
  }
  // Where a fresh package of that count puts the pin of that generated name.
  TXY FreshPlace(int32_t pins, const QString &name) {
    TPackEditState fresh = NewState();
    fresh.CurPackage.LeadGroups[0] = ed_.CurPackage.LeadGroups[0];
    fresh.CurPackage.LeadGroups[0].PinCount = pins;
    RegeneratePackage(fresh);
    for (const TLeadRec &l : fresh.CurPackage.Leads)
      if (l.Name == name)
        return {l.XPosition, l.YPosition};
    ADD_FAILURE() << "no pin " << name.toStdString();
    return {};
  }
  TPackEditState ed_;
};

TEST_P(PinCountChange, RenamedPinsKeepNameLockAndPlaceAndPin1StaysPut) {
  const TCountCase &c = GetParam();
  TLeadRec *two = Named(QStringLiteral("2"));
  ASSERT_TRUE(two);
  two->Name = QStringLiteral("A");
  two->LockedName = true;
  TLeadRec *last = Named(QString::number(c.Pins));
  ASSERT_TRUE(last);
  last->Name = QStringLiteral("VCC");
  last->LockedName = true;
  RegeneratePackage(ed_);

  // Up, down past almost nothing (as typing "10" passes "1"), up, and back.
  for (int32_t pins : {c.MorePins, 1, c.MorePins, c.Pins}) {
    SCOPED_TRACE(pins);
    Regen(pins);
    ASSERT_EQ(int(ed_.CurPackage.Leads.size()), pins);
    TLeadRec *one = Named(QStringLiteral("1"));
    ASSERT_TRUE(one);
    EXPECT_EQ((TXY{one->XPosition, one->YPosition}), FreshPlace(pins, QStringLiteral("1")));
    if (pins == 1) {
      EXPECT_EQ(DroppedPinNames(ed_), QStringList({"A", "VCC"}));
      continue;
    }
    TLeadRec *a = Named(QStringLiteral("A"));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->LockedName);
    EXPECT_EQ((TXY{a->XPosition, a->YPosition}), FreshPlace(pins, QStringLiteral("2")));
    TLeadRec *vcc = Named(QStringLiteral("VCC"));
    ASSERT_TRUE(vcc);
    EXPECT_EQ((TXY{vcc->XPosition, vcc->YPosition}), FreshPlace(pins, QString::number(c.Pins)));
    EXPECT_TRUE(DroppedPinNames(ed_).isEmpty());
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Styles, PinCountChange,
    ::testing::Values(
        TCountCase{"GullWingBottomToTop", ptGW, pcoBtoT, 8, 2, 10},
        TCountCase{"GullWingTopToBottom", ptGW, pcoTtoB, 8, 2, 10},
        TCountCase{"Quad", ptQuad, pcoBtoT, 16, 4, 20}),
    [](const auto &info) { return std::string(info.param.Name); });
// clang-format on

TEST(PinCountChange, DroppedNamesAreSaidAndComeBackWithTheCount) {
  TPackEditState ed = NewState();
  SetGroup(ed.CurPackage.LeadGroups[0], ptGW, 8, 2, 1270, 6000, 500, 1500);
  RegeneratePackage(ed);
  for (TLeadRec &l : ed.CurPackage.Leads)
    if (l.Name == QLatin1String("7") || l.Name == QLatin1String("8")) {
      l.Name = l.Name == QLatin1String("7") ? QStringLiteral("EN") : QStringLiteral("GND");
      l.LockedName = true;
    }
  ed.CurPackage.LeadGroups[0].PinCount = 6;
  RegeneratePackage(ed);
  EXPECT_EQ(DroppedPinNamesText(ed), QStringLiteral("The pin count took away the pins named EN, GND"));
  ed.CurPackage.LeadGroups[0].PinCount = 7;
  RegeneratePackage(ed);
  EXPECT_EQ(DroppedPinNamesText(ed), QStringLiteral("The pin count took away the pin named GND"));
  ed.CurPackage.LeadGroups[0].PinCount = 8;
  RegeneratePackage(ed);
  EXPECT_TRUE(DroppedPinNamesText(ed).isEmpty());
  EXPECT_EQ(Names(ed.CurPackage), QStringList({"1", "2", "3", "4", "GND", "EN", "6", "5"}));

  // A package opened afresh carries nothing over.
  ed.CurPackage.LeadGroups[0].PinCount = 6;
  RegeneratePackage(ed);
  ForgetCarriedLeads(ed);
  EXPECT_TRUE(DroppedPinNames(ed).isEmpty());
}

} // namespace
