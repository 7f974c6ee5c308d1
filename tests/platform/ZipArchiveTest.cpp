// Taking the expected text out of a package-data archive.
#include "ZipArchive.h"

#include "TestArchives.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TestSupport::TZipEntry;

// Of three entries, only the top-level one with the exact name is taken and written under the
// destination name. The nested entry with the same file name and the other file stay in the
// archive, and no ".part" file is left behind.
TEST(ZipArchive, TakesOnlyTheExpectedEntry) {
  QTemporaryDir dir;
  const QString zip = dir.filePath("WebPackData.zip");
  ASSERT_TRUE(TestSupport::WriteZip(zip, {{"WebPackData.txt", "packages"},
                                          {"readme.txt", "other"},
                                          {"docs/WebPackData.txt", "nested"}}));
  // No limit argument is given, so the default size limit applies.
  ExtractZipEntry(zip, "WebPackData.txt", dir.filePath("WebPackData.txt"));
  EXPECT_EQ(TestSupport::ReadAll(dir.filePath("WebPackData.txt")), "packages");
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("readme.txt")));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("WebPackData.txt.part")));
}

// Whatever is wrong with the archive, the last text file stays as it was.
TEST(ZipArchive, RefusesBadArchivesAndKeepsTheOldText) {
  // Each row gives the archive's entries, a size limit and a fragment the EArchiveError text must
  // contain. In the escape rows a good WebPackData.txt is present too, yet the whole archive is
  // refused.
  const struct {
    const char *what;
    std::vector<TZipEntry> entries;
    qint64 limit;
    const char *message;
  } cases[] = {
      {"escape", {{"WebPackData.txt", "new"}, {"../WebPackData.txt", "evil"}}, 1000, "Unsafe"},
      {"escape by backslash", {{"a\\..\\..\\x.txt", "evil"}, {"WebPackData.txt", "new"}}, 1000,
       "Unsafe"},
      {"absolute", {{"/tmp/WebPackData.txt", "evil"}, {"WebPackData.txt", "new"}}, 1000,
       "Unsafe"},
      {"drive", {{"c:/WebPackData.txt", "evil"}, {"WebPackData.txt", "new"}}, 1000, "Unsafe"},
      {"symlink", {{"WebPackData.txt", "/etc/passwd", true}}, 1000, "Unsafe"},
      {"oversize", {{"WebPackData.txt", QByteArray(5000, 'x')}}, 4096, "Larger Than"},
      {"missing entry", {{"Other.txt", "new"}}, 1000, "Holds No WebPackData.txt"},
      {"no archive", {}, 1000, "Damaged"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString zip = dir.filePath("WebPackData.zip");
    const QString text = dir.filePath("WebPackData.txt");
    TestSupport::WriteAll(text, "old packages");
    // An empty entry list means the file is plain text, not an archive at all.
    if (c.entries.empty())
      TestSupport::WriteAll(zip, "this is no archive");
    else
      ASSERT_TRUE(TestSupport::WriteZip(zip, c.entries));
    try {
      ExtractZipEntry(zip, "WebPackData.txt", text, c.limit);
      ADD_FAILURE() << "not refused";
    } catch (const EArchiveError &e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.message)) << e.what();
    }
    // The old text and the absent ".part" file are checked whether the call threw or not, so a
    // refused extraction leaves the previous file in place.
    EXPECT_EQ(TestSupport::ReadAll(text), "old packages");
    EXPECT_FALSE(QFileInfo::exists(text + ".part"));
  }
}

// A ".." inside a name part passes. Empty names, a leading slash or backslash, ".." as a whole
// part with either separator, a drive colon and a tab are refused.
TEST(ZipArchive, SafeEntryNames) {
  for (const char *good : {"WebPackData.txt", "a/b.txt", "a..b.txt"})
    EXPECT_TRUE(IsSafeArchiveEntryName(good)) << good;
  for (const char *bad : {"", "/x", "\\x", "..", "a/../b", "..\\b", "c:x", "a\tb"})
    EXPECT_FALSE(IsSafeArchiveEntryName(bad)) << bad;
}

} // namespace
