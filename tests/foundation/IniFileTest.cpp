/*
 * Checks TIniFile on text given by SetText or read from a path. Sections and keys match without
 * regard to case, and values come back as written apart from trimmed outer blanks. Typed reads
 * fall back to their defaults on text they cannot convert. UpdateFile rewrites a file and keeps
 * unknown keys, their order and spelling, writing CRLF line ends.
 */
#include "IniFile.h"
#include "TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(IniFile, KeysMatchWithoutCaseAndValuesStayRaw) {
  // With an empty path the content comes from SetText alone.
  TIniFile ini(QString{});
  ini.SetText(QStringLiteral("; kept\n[Defaults]\nDefaultDir=C:\\Tarnwick\\BOMs\nList=a, b ,c\n"));
  EXPECT_EQ(ini.ReadString("defaults", "DEFAULTDIR", "x"), QStringLiteral("C:\\Tarnwick\\BOMs"));
  // The value is not split at commas, and the blanks inside it stay.
  EXPECT_EQ(ini.ReadString("Defaults", "List", "x"), QStringLiteral("a, b ,c"));
  EXPECT_EQ(ini.ReadString("Defaults", "Missing", "dflt"), QStringLiteral("dflt"));
  EXPECT_FALSE(ini.ValueExists("Forms", "Main_Top"));
}

TEST(IniFile, TypedReadsFallBackToDefaults) {
  TIniFile ini(QString{});
  ini.SetText(QStringLiteral("[D]\nB1=1\nB0=0\nB7=7\nBad=yes\nF=0.41\nFBad=1,5\nI=-12\n"));
  EXPECT_TRUE(ini.ReadBool("D", "B1", false));
  EXPECT_FALSE(ini.ReadBool("D", "B0", true));
  // Any nonzero integer reads as true, so 7 gives true as 1 does.
  EXPECT_TRUE(ini.ReadBool("D", "B7", false));
  EXPECT_TRUE(ini.ReadBool("D", "Bad", true));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("D", "F", 0), 0.41);
  // A comma as decimal separator is not read as a number, so 1,5 gives the default 2.5.
  EXPECT_DOUBLE_EQ(ini.ReadFloat("D", "FBad", 2.5), 2.5);
  EXPECT_EQ(ini.ReadInteger("D", "I", 0), -12);
  EXPECT_EQ(ini.ReadInteger("D", "Bad", 3), 3);
}

TEST(IniFile, RewriteKeepsUnknownKeysOrderAndCrLf) {
  TestSupport::TempHome home;
  const QString path = home.File("Data/Tarnwick.ini");
  TestSupport::WriteAll(path, "[Defaults]\nHandSet=keep me\nAutoAOT=0\n\n[Files]\nFile1=a.qzv\n");
  TIniFile ini(path);
  // Section and key match the existing AutoAOT line, which is rewritten in place with its own
  // spelling. The new key goes after the section's last key, ahead of the blank line, and the new
  // section goes at the end.
  ini.WriteBool("defaults", "autoaot", true);
  ini.WriteFloat("Defaults", "KitLableYOffset", 0.41);
  ini.WriteString("Forms", "Main_Top", "20");
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(TestSupport::ReadAll(path),
            QByteArray("[Defaults]\r\nHandSet=keep me\r\nAutoAOT=1\r\nKitLableYOffset=0.41\r\n\r\n"
                       "[Files]\r\nFile1=a.qzv\r\n[Forms]\r\nMain_Top=20\r\n"));
}

TEST(IniFile, WindowsAnsiFileIsRead) {
  TestSupport::TempHome home;
  const QString path = home.File("Data/old.ini");
  // A byte that is not valid UTF-8, with CRLF ends, as a single-byte Windows file holds it.
  TestSupport::WriteAll(path, QByteArray("[Defaults]\r\nUserName=J\xf6rg\r\n"));
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Defaults", "UserName", ""), QString::fromUtf8("J\xc3\xb6rg"));
}

// Hand-edited files put blanks around the "=": they belong to neither side.
TEST(IniFile, BlanksAroundKeysAndValuesAreTrimmed) {
  TIniFile ini(QString{});
  ini.SetText(QStringLiteral("[Files]\n  PV_File = C:\\Tarnwick\\Data\\Sample.db  \n"
                             "PK_File=\tC:\\Tarnwick\\Data\\PackData.db\t\n"
                             "Inner = a  b \n Count = 7 \nEmpty =   \n"));
  const struct {
    const char *key, *value;
  } rows[] = {{"PV_File", "C:\\Tarnwick\\Data\\Sample.db"},
              {"pk_file", "C:\\Tarnwick\\Data\\PackData.db"},
              {"Inner", "a  b"},
              {"Count", "7"},
              {"Empty", ""}};
  for (const auto &r : rows)
    EXPECT_EQ(ini.ReadString("Files", r.key, "missing"), QString::fromLatin1(r.value)) << r.key;
  EXPECT_EQ(ini.ReadInteger("Files", "Count", 0), 7);
  // Keys come in file order, trimmed and in the case written.
  EXPECT_EQ(ini.ReadSection("Files"),
            QStringList({"PV_File", "PK_File", "Inner", "Count", "Empty"}));
}
