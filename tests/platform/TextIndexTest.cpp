/*
 * Exercises the text index functions, which keep one open index between calls. The fixture creates
 * a fresh index at a base path in a temporary home. Fill opens it and inserts items between
 * Index_SyncStart and Index_SyncFinish. Search reopens it and runs Index_SearchData into an array
 * that already holds a stale entry. TearDown closes the index so that none stays open for the next
 * test. Other tests work on the master list written by Indexer_Create, on word splitting, and on
 * an index that two users of one group both write.
 */
#include "TextIndex.h"
#include "FullDisk.h"
#include "RunAsUser.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace {

class TextIndexTest : public ::testing::Test {
protected:
  void SetUp() override {
    base_ = home_.File(QStringLiteral("Data/Parts"));
    ASSERT_TRUE(Index_Create(QStringLiteral("Sorlex"), base_));
  }
  // Index_Close takes no name, so it closes whichever index is open.
  void TearDown() override { Index_Close(); }

  void Fill(const std::vector<std::pair<QString, QString>> &items) {
    // Inside a batch, what is inserted replaces everything: keys not inserted are gone after
    // Index_SyncFinish.
    ASSERT_TRUE(Index_Open(QStringLiteral("Sorlex"), base_));
    Index_SyncStart();
    for (const auto &[key, text] : items)
      ASSERT_TRUE(Index_Insert(QStringLiteral("Sorlex"), base_, key, text));
    Index_SyncFinish();
  }

  TSrchResultArray Search(const QString &text, int range = 1) {
    EXPECT_TRUE(Index_Open(QStringLiteral("Sorlex"), base_));
    // The stale entry with weight 7 shows that Index_SearchData replaces the array's contents
    // rather than appending to it.
    TSrchResultArray hits{{7, QStringLiteral("stale"), QString()}};
    Index_SearchData(text, range, hits);
    return hits;
  }

  static QStringList Keys(const TSrchResultArray &hits) {
    QStringList keys;
    for (const auto &h : hits)
      keys << h.PartNum;
    return keys;
  }

  TestSupport::TempHome home_;
  QString base_;
};

const std::vector<std::pair<QString, QString>> Parts{
    {"R-100", "RES 10K 1% 0603"},
    {"R-101", "RES 4.7K 5% 0805"},
    {"C-200", "CAP CERAMIC 0.1UF 50V X7R 0603"},
    {"C-201", "CAP TANTALUM 10UF 16V"},
    {"U-300", "IC REGULATOR LDO 3.3V SOT-23"},
    {"U-301", "IC MICROCONTROLLER 32-BIT QFP-64"},
};

TEST_F(TextIndexTest, FindsByWordsOfTheTextCaseBlind) {
  Fill(Parts);
  // All results are exact matches of equal weight, and they come in key order.
  EXPECT_EQ(Keys(Search("cap")), QStringList({"C-200", "C-201"}));
  // Every query word must match, in any order. C-200 also holds 0603 but not res, so only R-100 is
  // left.
  EXPECT_EQ(Keys(Search("0603 res")), QStringList({"R-100"}));
  // The % stays part of the word, and 10k too, so R-101 (4.7K, 5%) does not match.
  EXPECT_EQ(Keys(Search("10k 1%")), QStringList({"R-100"}));
  // A word prefix matches: regulat finds REGULATOR.
  EXPECT_EQ(Keys(Search("regulat")), QStringList({"U-300"}));
  const auto hit = Search("tantalum");
  ASSERT_EQ(hit.size(), 1u);
  EXPECT_EQ(hit[0].Desc, "CAP TANTALUM 10UF 16V");
  EXPECT_GT(hit[0].Weight, 0);
  // A query of only blanks has no words and finds nothing.
  EXPECT_TRUE(Search("   ").empty());
  EXPECT_TRUE(Search("inductor").empty());
}

TEST_F(TextIndexTest, InsertReplacesTextOfAKeyAndDeleteRemovesIt) {
  Fill(Parts);
  // Inserting an existing key outside a batch replaces its text, so its old words no longer find
  // it.
  ASSERT_TRUE(Index_Insert("Sorlex", base_, "R-100", "RES 22K 1% 0402"));
  EXPECT_TRUE(Search("10k").empty());
  EXPECT_EQ(Keys(Search("22k")), QStringList({"R-100"}));
  ASSERT_TRUE(Index_Open("Sorlex", base_));
  EXPECT_TRUE(Index_DeleteItem("R-100"));
  // Deleting a key that is not there still reports success.
  EXPECT_TRUE(Index_DeleteItem("no such key"));
  EXPECT_TRUE(Search("22k").empty());
  EXPECT_EQ(Keys(Search("res")), QStringList({"R-101"}));
}

TEST_F(TextIndexTest, BatchKeepsOnlyWhatItInserted) {
  Fill(Parts);
  // The second batch keeps R-101, adds L-400 and drops the other five items.
  Fill({{"R-101", "RES 4.7K 5% 0805"}, {"L-400", "INDUCTOR 10UH"}});
  EXPECT_EQ(Keys(Search("res")), QStringList({"R-101"}));
  EXPECT_EQ(Keys(Search("inductor")), QStringList({"L-400"}));
  EXPECT_TRUE(Search("cap").empty());

  // A forced resync: an empty batch empties the index, then it refills.
  Fill({});
  EXPECT_TRUE(Search("res").empty());
  // Even the widest range finds nothing in an emptied index.
  EXPECT_TRUE(Search("inductor", 25).empty());
  Fill(Parts);
  EXPECT_EQ(Search("cap").size(), 2u);
}

TEST_F(TextIndexTest, ItemsSurviveClosingAndReopening) {
  Fill(Parts);
  EXPECT_TRUE(Index_Close());
  // The index is stored in the base path with .JFD appended.
  EXPECT_TRUE(QFileInfo::exists(base_ + ".JFD"));
  EXPECT_EQ(Keys(Search("tantalum")), QStringList({"C-201"}));
  // Opening a base with no file fails.
  EXPECT_FALSE(Index_Open("Sorlex", home_.File("Data/Nothing")));
}

TEST_F(TextIndexTest, RangeWidensTheMatchAndExactBeatsATypo) {
  Fill({{"A", "CAPACITOR CERAMIC"}, {"B", "CAPACITER CERAMIC"}, {"C", "CAPACTR CERAMIC"},
        {"D", "RESISTOR"}});
  // Range 1 finds only the exact word.
  EXPECT_EQ(Keys(Search("capacitor", 1)), QStringList({"A"}));
  // At range 5, the one-letter change CAPACITER also matches, with a lower weight.
  const auto narrow = Search("capacitor", 5);
  EXPECT_EQ(Keys(narrow), QStringList({"A", "B"}));
  EXPECT_GT(narrow[0].Weight, narrow[1].Weight);
  // At range 25, with ceramic also matching, CAPACTR (two letters missing) is found too. It comes
  // last, with a weight still above zero.
  const auto wide = Search("capacitor ceramic", 25);
  EXPECT_EQ(Keys(wide), QStringList({"A", "B", "C"}));
  EXPECT_GT(wide[0].Weight, wide[1].Weight);
  EXPECT_GT(wide[1].Weight, wide[2].Weight);
  EXPECT_GT(wide[2].Weight, 0);
}

// Both sides fold case alike, and a word is long enough for the trigram
// index by its characters, not its UTF-16 units; at every range.
TEST_F(TextIndexTest, FoldsCaseAndCountsCharactersAlikeOnBothSides) {
  // A four-byte UTF-8 sequence: one character that takes two UTF-16 units. "x" plus it is two
  // characters but three units.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  Fill({{"T", QString::fromUtf8("\xC4\xB0STANBUL CABLE")}, {"E", "LED x" + emoji + "y GREEN"},
        {"O", "OTHER"}});
  for (const int range : {1, 5, 25}) {
    EXPECT_EQ(Keys(Search("istanbul", range)), QStringList({"T"})) << range;
    // The query with the same non-ASCII capital and the all-lowercase query must both find T, so
    // text and query are case-folded alike.
    EXPECT_EQ(Keys(Search(QString::fromUtf8("\xC4\xB0stanbul"), range)), QStringList({"T"})) << range;
    EXPECT_EQ(Keys(Search("x" + emoji, range)), QStringList({"E"})) << range;
  }
}

// A long query is answered from its first words and the first characters
// of each word: the work per query is bounded.
TEST_F(TextIndexTest, LongQueriesAreBounded) {
  Fill(Parts);
  // These are twelve words, 42 characters in all.
  const QString first = QStringList{"cap", "ceramic", "0.1uf", "50v", "x7r", "0603",
                                    "c", "a", "p", "e", "r", "v"}.join(' ');
  // A thirteenth word that matches nothing is dropped, so C-200 is still found.
  EXPECT_EQ(Keys(Search(first + " nothing-like-this", 5)), QStringList({"C-200"}));
  // Cut to 40 characters, the query has eleven words. The non-matching word becomes the twelfth,
  // is kept, and so nothing matches.
  EXPECT_TRUE(Search(first.left(40) + " nothing-like-this", 5).empty());
  // One word of 5007 characters: its kept start still runs past "ceramic", so nothing matches even
  // at range 25.
  EXPECT_TRUE(Search(QStringLiteral("ceramic") + QString(5000, QChar('q')), 25).empty());
}

TEST_F(TextIndexTest, EqualWeightsStandTogether) {
  Fill({{"P5", "CAP 10UG"}, {"P3", "CAP 10UF"}, {"P1", "CAP 10UF 0805"}, {"P2", "CAPX 10UF"},
        {"P4", "CAP 10UF"}});
  // P1 (extra word), P2 (prefix CAPX), P3 and P4 match fully and share the top weight, and ties
  // come in key order. P5 has a typo and comes last, although it was inserted first.
  const auto hits = Search("cap 10uf", 25);
  EXPECT_EQ(Keys(hits), QStringList({"P1", "P2", "P3", "P4", "P5"}));
  ASSERT_EQ(hits.size(), 5u);
  EXPECT_EQ(hits[0].Weight, hits[3].Weight);
  EXPECT_GT(hits[3].Weight, hits[4].Weight);
}

TEST_F(TextIndexTest, QuotesAndQueryOperatorsAreJustCharacters) {
  // The texts hold a quote, NOT, OR, a star and parentheses, which full-text query syntaxes treat
  // as operators; here they are only characters.
  Fill({{"K1", "CABLE 1/4\" JACK"}, {"K2", "SWITCH NOT LATCHING OR MOMENTARY"},
        {"K3", "LED RED* NEAR(X)"}, {"K4", "DIODE"}});
  const struct {
    const char *query;
    QStringList keys;
  } cases[] = {
      {"1/4\"", {"K1"}},          {"\"jack", {}},         {"NOT", {"K2"}},
      {"OR momentary", {"K2"}},  {"red*", {"K3"}},       {"near(x)", {"K3"}},
      {"diode OR", {}},          {"AND", {}},            {"\"\"\"", {}},
      {"-diode", {}},            {"^diode", {}},         {"dio:de", {}},
  };
  // Each query is taken literally. "OR momentary" finds K2, which holds both words, but "diode OR"
  // finds nothing because no item has both. Words beginning with - or ^, or holding a colon, match
  // nothing.
  for (const auto &c : cases)
    EXPECT_EQ(Keys(Search(c.query, 1)), c.keys) << c.query;
}

TEST_F(TextIndexTest, CreateReplacesAnExistingIndexAndForeignFilesFailToOpen) {
  Fill(Parts);
  // Create on an existing index leaves it empty.
  ASSERT_TRUE(Index_Create("Sorlex", base_));
  EXPECT_TRUE(Search("res").empty());
  Index_Close();
  TestSupport::WriteAll(home_.File("Data/Junk.JFD"), "not a database at all");
  // A file that is not an index fails to open, but Create replaces it.
  EXPECT_FALSE(Index_Open("Sorlex", home_.File("Data/Junk")));
  EXPECT_TRUE(Index_Create("Sorlex", home_.File("Data/Junk")));
}

// A rebuild makes the index anew in one batch: the old items stay, and are
// found, until the new ones are all written; a batch that is closed
// unfinished, or whose write fails on a full disk, leaves the index as it
// was and says which file and why.
TEST_F(TextIndexTest, ARebuildKeepsTheOldIndexUntilTheNewOneIsWhole) {
  Fill(Parts);
  // Renew starts a rebuild, but the old items stay searchable until the batch finishes.
  ASSERT_TRUE(Index_Renew("Sorlex", base_));
  EXPECT_EQ(Search("cap").size(), 2u); // not emptied by the renewal itself
  Index_SyncStart();
  ASSERT_TRUE(Index_Insert("Sorlex", base_, "L-400", "INDUCTOR 10UH"));
  // Closing before Index_SyncFinish throws away the unfinished batch.
  Index_Close(); // a rebuild broken off
  EXPECT_EQ(Search("cap").size(), 2u);
  EXPECT_TRUE(Search("inductor").empty());

  ASSERT_TRUE(Index_Renew("Sorlex", base_));
  Index_SyncStart();
  ASSERT_TRUE(Index_Insert("Sorlex", base_, "L-400", "INDUCTOR 10UH"));
  // Finishing the batch swaps in the new items: the old ones are gone.
  EXPECT_TRUE(Index_SyncFinish());
  EXPECT_EQ(Keys(Search("inductor")), QStringList({"L-400"}));
  EXPECT_TRUE(Search("cap").empty());
  Index_Close();

  // On a full disk.
  const QString folder = home_.File("Small");
  ASSERT_TRUE(QDir().mkpath(folder));
  TestSupport::TFullDisk disk(folder, qint64(4) << 20);
  if (!disk.Skipped().isEmpty())
    GTEST_SKIP() << disk.Skipped().toStdString();
  base_ = folder + "/PackSrchData";
  ASSERT_TRUE(Index_Create("Sorlex", base_));
  Fill(Parts);
  Index_Close();
  // The disk is filled after the index is written, so only the rebuild runs short of room.
  ASSERT_TRUE(disk.Fill());
  ASSERT_TRUE(Index_Renew("Sorlex", base_));
  Index_SyncStart();
  for (int i = 0; i < 200; ++i)
    Index_Insert("Sorlex", base_, QString("N-%1").arg(i), QString("NEW PART %1 ").arg(i).repeated(8));
  EXPECT_FALSE(Index_SyncFinish());
  // The error starts with the index file's path and a colon, then gives the reason.
  EXPECT_TRUE(Index_LastError().startsWith(base_ + ".JFD: ")) << Index_LastError().toStdString();
  EXPECT_TRUE(Index_LastError().contains("full")) << Index_LastError().toStdString();
  Index_Close();
  disk.Free();
  // After the disk is freed, the old items are found and none of the new ones.
  EXPECT_EQ(Keys(Search("cap")), QStringList({"C-200", "C-201"}));
  EXPECT_TRUE(Search("new part", 1).empty());
  Index_Close();
}

TEST(TextIndexMaster, IndexerCreateWritesMasterListAndConfig) {
  TestSupport::TempHome home;
  const QString master = home.File("Data/Sorlex_P1.MJF");
  // A master file that does not exist has version 0.
  EXPECT_EQ(IndexerMasterVersion(master), 0);
  // Create writes the master file, an .MJL list beside it, and a _CFG.txt config.
  ASSERT_TRUE(Indexer_Create("Sorlex_P1", master));
  EXPECT_TRUE(QFileInfo::exists(home.File("Data/Sorlex_P1.MJL")));
  EXPECT_EQ(IndexerMasterVersion(master), IndexSchemaVersion);
  const QString config = home.File("Data/Sorlex_P1_CFG.txt");
  ASSERT_TRUE(QFileInfo::exists(config));
  TestSupport::WriteAll(config, "edited by the user\r\n");
  // A second Create keeps the config the user edited, and leaves the master file no older than
  // that config.
  ASSERT_TRUE(Indexer_Create("Sorlex_P1", master));
  EXPECT_EQ(TestSupport::ReadAll(config), "edited by the user\r\n");
  EXPECT_GE(QFileInfo(master).lastModified(), QFileInfo(config).lastModified());
}

TEST(TextIndexFrags, WordsKeepPartValueSymbols) {
  // Words are lowercased and split at blanks, commas and parentheses. Dots, slashes, %, +, # and
  // hyphens stay inside words.
  EXPECT_EQ(Index_MakeFrags("CAP 0.1uF, 50V (X7R) 1/4W 5% +5V #4-40"),
            QStringList({"cap", "0.1uf", "50v", "x7r", "1/4w", "5%", "+5v", "#4-40"}));
  // Text made only of separators gives no words.
  EXPECT_TRUE(Index_MakeFrags(" ,; ").isEmpty());
}

} // namespace

// Two users of a base folder shared through their group (setgid, umask
// 002): an index one of them made the other adds to. One made for its
// user alone refuses the other's insert, and says which file and why.
TEST(TextIndexShared, AnIndexOneUserMadeTheOtherWrites) {
  // Switching between user ids needs root.
  if (::geteuid() != 0)
    GTEST_SKIP() << "acting as two users needs root";
  constexpr gid_t Users = 100;
  QTemporaryDir base;
  const QByteArray folder = QFile::encodeName(base.path());
  ASSERT_EQ(::chown(folder.constData(), 0, Users), 0);
  // Mode 02775 sets setgid on the folder, so new files take its group, and lets the group write to
  // it.
  ASSERT_EQ(::chmod(folder.constData(), 02775), 0);
  const QString index = base.filePath("PackSrchData");
  // Runs work as the given uid with the shared group among its groups, under umask 002, so files
  // it creates are group-writable. work returns 0 on success.
  const auto asUser = [](uid_t uid, const std::function<int()> &work) {
    return TestSupport::RunAsUser(uid, uid, {uid, Users}, [&] {
      ::umask(002);
      return work();
    });
  };
  ASSERT_EQ(asUser(1000, [&] {
              return Index_Create("Pkg", index) && Index_Insert("Pkg", index, "SOT23", "sot23 3 pins")
                         ? 0
                         : 1;
            }),
            0);
  const QFileInfo made(index + ".JFD");
  // The file belongs to user 1000, carries the folder's group through setgid, and is
  // group-writable through umask 002.
  EXPECT_EQ(made.ownerId(), 1000u);
  EXPECT_EQ(made.groupId(), Users);
  EXPECT_TRUE(made.permissions() & QFile::WriteGroup);
  EXPECT_EQ(asUser(1001, [&] {
              if (!Index_Open("Pkg", index) || !Index_Insert("Pkg", index, "SOT23TW3", "sot23 tw3"))
                return 1;
              TSrchResultArray hits;
              // The second user's own insert must be found at once.
              Index_SearchData("tw3", 0, hits);
              return hits.size() == 1 && hits[0].PartNum == "SOT23TW3" ? 0 : 2;
            }),
            0);

  // Closed to the group (as an earlier version made it): the insert fails
  // and the reason is there for the message.
  ASSERT_EQ(::chmod(QFile::encodeName(made.filePath()).constData(), 0644), 0);
  // After mode 0644 the group can no longer write. The insert must fail, with a message that
  // starts with the file path and says readonly.
  EXPECT_EQ(asUser(1001, [&] {
              if (!Index_Open("Pkg", index) || Index_Insert("Pkg", index, "QFN16", "qfn"))
                return 1;
              const QString why = Index_LastError();
              return why.startsWith(made.filePath() + ": ") && why.contains("readonly") ? 0 : 2;
            }),
            0);
}
