#include "PackageDetails.h"

#include <gtest/gtest.h>

TEST(PackageDetails, LengthConversions) {
  EXPECT_EQ(MicronsToMMText(0), "0.000");
  EXPECT_EQ(MicronsToMMText(1270), "1.270");
  EXPECT_EQ(MicronsToMMText(-2500), "-2.500");
  EXPECT_EQ(MicronsToMilText(1270), "50.0");
  EXPECT_EQ(MicronsToMilText(-127), "-5.0");
  EXPECT_EQ(MilToMicron(5), 127);
  EXPECT_EQ(MilToMicron(80), 2032);
  EXPECT_EQ(MicronToMil(127), 5);
  EXPECT_EQ(MicronToMil(12), 0);
  EXPECT_EQ(MicronToMil(-1270), -50);
}

TEST(PackageDetails, FindPin1LeadTakesFirstOneOrA1) {
  TID_Package package;
  int32_t index = 99;
  EXPECT_FALSE(FindPin1Lead(package, index));
  EXPECT_EQ(index, -1);

  for (const char *name : {"B1", "a1", "01", "A1", "2", "1"}) {
    TLeadRec lead;
    lead.Name = QString::fromLatin1(name);
    package.Leads.push_back(lead);
  }
  EXPECT_TRUE(FindPin1Lead(package, index));
  EXPECT_EQ(index, 3);

  package.Leads[3].Name = "A2";
  package.Leads[5].Deleted = true; // deleted leads count too
  EXPECT_TRUE(FindPin1Lead(package, index));
  EXPECT_EQ(index, 5);
}

TEST(PackageDetails, ClearGivesDefaults) {
  TLeadRec lead;
  lead.XPosition = 5;
  lead.Name = "7";
  lead.LockedHole = true;
  lead.StackNum = 3;
  lead.Clear();
  EXPECT_EQ(lead, TLeadRec());
  EXPECT_EQ(lead.GroupNumber, -1);
  EXPECT_EQ(lead.ShapeID, -1);
  EXPECT_EQ(lead.TopLengthText, "0");
  EXPECT_EQ(lead.AnnularRing, 127);
  EXPECT_EQ(lead.AppShape, asAuto);
  EXPECT_TRUE(lead.OnTop);
  EXPECT_TRUE(lead.Plated);

  TLeadGroupRec group;
  group.LType = ltShield;
  group.PinCount = 12;
  group.BigHoleText = "x";
  group.Clear();
  EXPECT_EQ(group.LType, ltShield); // kept
  EXPECT_EQ(group.PinCount, 0);
  EXPECT_EQ(group.BigHole, MilToMicron(80));
  EXPECT_EQ(group.BigHoleText, "80");
  EXPECT_EQ(group.MedHole, 508);
  EXPECT_EQ(group.BigHoleRing, 635);
  EXPECT_EQ(group.MedHoleRing, 254);
  EXPECT_EQ(group.SmallHoleRing, 127);
  EXPECT_EQ(group.PADRound, 127);
  EXPECT_EQ(group.PADRoundText, "5");
  EXPECT_EQ(group.PinLeadAlign, laCenter);
  EXPECT_EQ(group.PinShape, psRectangle);
  EXPECT_TRUE(group.LeadSMT);
  EXPECT_FALSE(group.Plated);
}

TEST(PackageDetails, InitPackageKeepsLeadsAndDrawings) {
  TID_Package package;
  package.LeadGroups.resize(3);
  package.LeadGroups[0].LType = ltMount;
  package.LeadGroups[0].Desc = "old";
  package.Leads.resize(4);
  InitDrawFile(package.Pins);
  AddSolidCircle(package.Pins, 0, 0, 100);
  package.PackageName = "X";
  package.OutlineLock = true;

  InitPackage(package);

  ASSERT_EQ(package.LeadGroups.size(), 1u);
  const TLeadGroupRec &g = package.LeadGroups[0];
  EXPECT_EQ(g.Desc, "");
  EXPECT_EQ(g.LType, ltMount);
  EXPECT_EQ(g.RowCount, 1);
  EXPECT_EQ(g.RowCountText, "1");
  EXPECT_EQ(g.PinPitch, 50);
  EXPECT_EQ(g.ColPitch, 50);
  EXPECT_EQ(g.PinLeadAlign, laOutside);
  EXPECT_EQ(g.PinNameStyle, pnsNRow);
  EXPECT_EQ(g.PinColOrder, pcoBtoT);
  EXPECT_EQ(g.DefaultToe, dtNone);
  EXPECT_EQ(g.ConBotYText, "50");
  EXPECT_EQ(g.PasteMinSpace, 50);
  EXPECT_EQ(g.AppShape, asNone);
  EXPECT_EQ(g.DecalMaterial, maMin);
  EXPECT_EQ(g.BigHole, 2032); // from the group defaults

  EXPECT_EQ(package.Leads.size(), 4u);
  EXPECT_EQ(package.Pins.ShapeCount, 1);
  EXPECT_EQ(package.PackageName, "");
  EXPECT_EQ(package.Desc, "None");
  EXPECT_EQ(package.Units, "I");
  EXPECT_EQ(package.P1DotPos, p1None);
  EXPECT_EQ(package.OLWidthText, "50");
  EXPECT_TRUE(package.BodyRect);
  EXPECT_FALSE(package.OutlineLock);
  EXPECT_EQ(package.UserGridDot, 100);
  EXPECT_EQ(package.UserGridX, 10);
  EXPECT_EQ(package.UserGridUnits, "I");
  EXPECT_EQ(package.CourtYMin, 50);
  EXPECT_EQ(package.CenterHeightText, "50");
}
