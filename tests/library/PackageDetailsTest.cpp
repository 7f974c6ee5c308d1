/*
 * Checks the lead and lead-group records and their helpers: the micron, millimetre and mil
 * conversions, the pin 1 search, what Clear restores and what InitPackage keeps. ChangedLead and
 * ChangedGroup set every field off its default, so that Clear and the package-text round trip each
 * have to handle all of them. ReadBack writes a package with PackageToText and reads it back with
 * TextToPackage into a package that InitPackage has reset. It then checks the global
 * PackageReadFailed flag that the reader sets.
 */
#include "PackageDetails.h"

#include "Messages.h"
#include "PackageIO.h"

#include <gtest/gtest.h>

TEST(PackageDetails, LengthConversions) {
  // The mm text is the micron value divided by 1000 with three decimals, so 1270 gives "1.270" and
  // -2500 keeps its sign as "-2.500".
  EXPECT_EQ(MicronsToMMText(0), "0.000");
  EXPECT_EQ(MicronsToMMText(1270), "1.270");
  EXPECT_EQ(MicronsToMMText(-2500), "-2.500");
  // One mil is 25.4 microns, so 1270 / 25.4 gives "50.0" and -127 gives "-5.0", with one decimal.
  EXPECT_EQ(MicronsToMilText(1270), "50.0");
  EXPECT_EQ(MicronsToMilText(-127), "-5.0");
  // Whole mil to microns: 5 × 25.4 = 127 and 80 × 25.4 = 2032.
  EXPECT_EQ(MilToMicron(5), 127);
  EXPECT_EQ(MilToMicron(80), 2032);
  EXPECT_EQ(MicronToMil(127), 5);
  // 12 microns is about 0.47 mil, which comes back as whole mil 0.
  EXPECT_EQ(MicronToMil(12), 0);
  EXPECT_EQ(MicronToMil(-1270), -50);
}

TEST(PackageDetails, FindPin1LeadTakesFirstOneOrA1) {
  TID_Package package;
  int32_t index = 99;
  // With no leads the search fails and overwrites the 99 it was given with -1.
  EXPECT_FALSE(FindPin1Lead(package, index));
  EXPECT_EQ(index, -1);

  // "a1" and "01" are not taken for pin 1, and the search returns index 3, the "A1" lead, although
  // a "1" follows at index 5.
  for (const char *name : {"B1", "a1", "01", "A1", "2", "1"}) {
    TLeadRec lead;
    lead.Name = QString::fromLatin1(name);
    package.Leads.push_back(lead);
  }
  EXPECT_TRUE(FindPin1Lead(package, index));
  EXPECT_EQ(index, 3);

  package.Leads[3].Name = "A2";
  package.Leads[5].Deleted = true; // deleted leads count too
  // With "A1" renamed, the search lands on the "1" at index 5, whose Deleted flag does not exclude
  // it.
  EXPECT_TRUE(FindPin1Lead(package, index));
  EXPECT_EQ(index, 5);
}

TEST(PackageDetails, ClearGivesDefaults) {
  TLeadRec lead;
  lead.XPosition = 5;
  lead.Name = "7";
  lead.LockedHole = true;
  lead.StackNum = 3;
  // Clear must bring the lead back to exactly a default-constructed record, as judged by the
  // record's equality.
  lead.Clear();
  EXPECT_EQ(lead, TLeadRec());
  // The values a package text falls back on where an older text has no line
  // for them, and the "none" marks the other records rely on.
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
  // Clear resets the group but keeps its LType, so the ltShield set above survives.
  group.Clear();
  EXPECT_EQ(group.LType, ltShield); // kept
  // The hole classes and rings a new group starts from, and their typed texts.
  EXPECT_EQ(group.PinCount, 0);
  // The hole defaults are whole mil held in microns: BigHole 80 mil = 2032, MedHole 20 mil = 508,
  // and rings of 25, 10 and 5 mil = 635, 254 and 127.
  EXPECT_EQ(group.BigHole, MilToMicron(80));
  EXPECT_EQ(group.BigHoleText, "80");
  EXPECT_EQ(group.MedHole, 508);
  EXPECT_EQ(group.BigHoleRing, 635);
  EXPECT_EQ(group.MedHoleRing, 254);
  EXPECT_EQ(group.SmallHoleRing, 127);
  EXPECT_EQ(group.PADRound, 127);
  // The texts hold the typed mil value, so the 127 micron PADRound shows as "5".
  EXPECT_EQ(group.PADRoundText, "5");
  EXPECT_EQ(group.PinLeadAlign, laCenter);
  EXPECT_EQ(group.PinShape, psRectangle);
  EXPECT_TRUE(group.LeadSMT);
  EXPECT_FALSE(group.Plated);
}

namespace {

// A lead with every field off its default. StackNum is scratch of the PADS
// export and not part of the package text, so it stays at its default.
TLeadRec ChangedLead() {
  TLeadRec l;
  l.XPosition = 1001;
  l.YPosition = -1002;
  l.XSize = 1003;
  l.YSize = 1004;
  l.XSizeText = "39.5";
  l.YSizeText = "39.6";
  l.TopLength = 1005;
  l.BotLength = 1006;
  l.TopLengthText = "40";
  l.BotLengthText = "41";
  l.GroupNumber = 1;
  l.GroupPinID = 7;
  l.ShapeID = 3;
  l.PinType = ptManual;
  l.Deleted = true;
  l.Name = "B7";
  l.Number = 8;
  l.PinShape = psRRectangle;
  l.PadShape = psPolygon;
  l.LeadStyle = lsTHT90;
  l.LeadSMT = true;
  l.OnTop = false;
  l.ConOffsetX = -11;
  l.ConOffsetY = 12;
  l.ToeSize = 13;
  l.HeelSize = 14;
  l.SideSize = 15;
  l.Drill = 900;
  l.PAD_XPos = 1016;
  l.PAD_YPos = -1017;
  l.AnnularRing = 200;
  l.PasteGasket = 18;
  l.PasteMinApp = 19;
  l.PasteMinSpace = 20;
  l.PADRound = 254;
  l.Slot = true;
  l.Toe = toepRight;
  l.AppShape = asRRect;
  // Every lock flag is set, so a lock that Clear or the package text dropped would show up as a
  // difference.
  l.LockedPos = l.LockedSize = l.LockedPAD = l.LockedPastePos = l.LockedPADPos = true;
  l.LockedPADToe = l.LockedPaste = l.LockedName = l.LockedHole = l.LockedAnnuRing = true;
  l.LockedPinType = true;
  l.LType = ltMount;
  l.Plated = false;
  return l;
}

// A lead group with every field off its default.
TLeadGroupRec ChangedGroup() {
  TLeadGroupRec g;
  g.Desc = "rows of pins";
  g.Shape = ptBGA;
  g.PinWizAppName = "wizard";
  g.PinCount = 24;
  g.RowCount = 4;
  g.RowCountText = "4";
  g.PinPitch = 1270;
  g.PinPitchText = "50";
  g.RowPitch = 2540;
  g.RowPitchText = "100";
  g.ColPitch = 1271;
  g.PinLeadAlign = laInside;
  g.RowLeadAlign = laOrigin;
  g.PinNameStyle = pnsNCol;
  g.PinNumOrder = pnoRtoL;
  g.PinColOrder = pcoBtoT;
  g.XSize = 600;
  g.XSizeText = "23.6";
  g.YSize = 601;
  g.YSizeText = "23.7";
  g.XOffset = -602;
  g.YOffset = 603;
  g.TopLength = 604;
  g.TopLengthText = "24";
  g.BotLength = 605;
  g.BotLengthText = "25";
  g.ConSides = cs1NBottom;
  g.ConTopX = 606;
  g.ConTopY = 607;
  g.ConBotX = 608;
  g.ConBotY = 609;
  g.ConTopXText = "a";
  g.ConTopYText = "b";
  g.ConBotXText = "c";
  g.ConBotYText = "d";
  g.PinShape = psPolygon;
  g.Slot = true;
  g.LeadStyle = lsJL;
  g.LeadSMT = false;
  g.LType = ltShield;
  g.DefaultToe = dtLeft;
  g.ToeSize = 610;
  g.ToeSizeText = "e";
  g.HeelSize = 611;
  g.HeelSizeText = "f";
  g.SideSize = 612;
  g.SideSizeText = "g";
  g.ToeSliderPos = 31;
  g.HeelSliderPos = 32;
  g.SideSliderPos = 33;
  g.DecalRuleName = "QFN";
  g.DecalMaterial = maMax;
  g.BigHole = 3000;
  g.BigHoleText = "118";
  g.MedHole = 1000;
  g.MedHoleText = "39";
  g.BigHoleRing = 700;
  g.BigHoleRingText = "27";
  g.MedHoleRing = 300;
  g.MedHoleRingText = "12";
  g.SmallHoleRing = 150;
  g.SmallHoleRingText = "6";
  g.PADRound = 254;
  g.PADRoundText = "10";
  g.DefTHTPadShape = dthtRRect;
  g.PasteGasket = 613;
  g.PasteGasketText = "h";
  g.PasteMinApp = 614;
  g.PasteMinAppText = "i";
  g.PasteMinSpace = 615;
  g.PasteMinSpaceText = "j";
  g.AppShape = asPoly;
  g.Pin1PosAEnabled = g.Pin1PosAVisible = g.Pin1PosAChecked = true;
  g.Pin1PosBEnabled = g.Pin1PosBVisible = g.Pin1PosBChecked = true;
  g.Pin1PosCEnabled = g.Pin1PosCVisible = g.Pin1PosCChecked = true;
  g.Pin1PosACaption = "Top";
  g.Pin1PosBCaption = "Left";
  g.Pin1PosCCaption = "Corner";
  g.Plated = true;
  return g;
}

// The view text is discarded. The read target is reset by InitPackage first, so every field read
// back comes either from the text or from the reader's own defaults.
TID_Package ReadBack(const TID_Package &package) {
  QString text, view, version;
  PackageToText(package, text, view);
  TID_Package read;
  InitPackage(read);
  TextToPackage(text, read, version);
  // PackageReadFailed is a global flag set by TextToPackage; after a failed read the comparisons
  // made by the callers would mean nothing.
  EXPECT_FALSE(PackageReadFailed);
  return read;
}

} // namespace

TEST(PackageDetails, ClearUndoesEveryChange) {
  TLeadRec lead = ChangedLead();
  TLeadGroupRec group = ChangedGroup();
  // Both builders must differ from the defaults, or equality after Clear would prove nothing.
  EXPECT_NE(lead, TLeadRec());
  EXPECT_NE(group, TLeadGroupRec());
  lead.Clear();
  EXPECT_EQ(lead, TLeadRec());
  group.Clear();
  // Because Clear keeps LType, the expected group is a default one with only LType changed.
  TLeadGroupRec shield;
  shield.LType = ltShield; // kept by Clear
  EXPECT_EQ(group, shield);
}

TEST(PackageDetails, ClearedAndChangedRecordsRoundTripThroughThePackageText) {
  // The recorder collects any message the reader raises, and the round trip must raise none.
  TMessageRecorder messages;
  TLeadRec clearedLead = ChangedLead();
  clearedLead.Clear();
  TLeadGroupRec clearedGroup = ChangedGroup();
  clearedGroup.Clear();

  TID_Package package;
  InitPackage(package);
  package.LeadGroups = {clearedGroup, ChangedGroup()};
  package.Leads = {clearedLead, ChangedLead()};

  // A cleared record and a fully changed one are written side by side, so a field the writer or
  // reader misses shows in one of the two.
  const TID_Package read = ReadBack(package);
  EXPECT_TRUE(messages.Texts().isEmpty());
  ASSERT_EQ(read.LeadGroups.size(), 2u);
  ASSERT_EQ(read.Leads.size(), 2u);
  EXPECT_EQ(read.LeadGroups[0], clearedGroup);
  EXPECT_EQ(read.LeadGroups[1], ChangedGroup());
  EXPECT_EQ(read.Leads[0], clearedLead);
  EXPECT_EQ(read.Leads[1], ChangedLead());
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

  // InitPackage cuts the groups down to one and resets that group while keeping its LType. It
  // leaves the leads and the pin drawing as they were.
  InitPackage(package);

  ASSERT_EQ(package.LeadGroups.size(), 1u);
  const TLeadGroupRec &g = package.LeadGroups[0];
  EXPECT_EQ(g.Desc, "");
  EXPECT_EQ(g.LType, ltMount);
  // Apart from the Clear defaults such as BigHole, the first group gets InitPackage's starting
  // values, e.g. RowCount 1 and pitches of 50.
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

  // The four leads and the one pin shape survive, while package-level fields such as the name and
  // OutlineLock go back to their defaults.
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
