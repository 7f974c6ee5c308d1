// Runs each shipped plug-in as the hosts do, in the plug-in runner, and
// drives its read loop.
#include "PluginAbi.h"
#include "PluginProcess.h"
#include "PluginTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A plug-in installed into the base folder's IntfTools/ and loaded there.
struct TLoaded {
  TPluginProcess lib;
  bool loaded = false;
  TLoaded(const TestSupport::TempHome &home, const QString &file) {
    PluginTest::Install(home, file);
    loaded =
        lib.Load(file) && lib.Missing({TARNWICK_PLUGIN_SETFILE, TARNWICK_PLUGIN_GETSTR}).isEmpty();
  }
  void Set(const QString &path) { lib.SetFile(path); }
  // The next text, "<null>" for the error return, or the runner's fault.
  QString Next() {
    QString text;
    if (lib.GetStr(text) != TPluginRead::Failed)
      return text;
    return lib.Fault().isEmpty() ? QStringLiteral("<null>")
                                 : QLatin1Char('<') + lib.Fault() + QLatin1Char('>');
  }
};

} // namespace

TEST(PluginLoad, FenwoldReadsAFileToTheEnd) {
  TestSupport::TempHome home;
  const QString input = home.File("parts.txt");
  TestSupport::WriteAll(input, "R12        10K              0805_R12\r\n"
                               "*** not a part line\r\n"
                               "C1         100nF            0603\n");
  TLoaded p(home, QStringLiteral("IPL_Fenwold.so"));
  ASSERT_TRUE(p.loaded) << p.lib.ErrorString().toStdString();
  EXPECT_EQ(p.Next(), QStringLiteral("USER CANCELED")); // nothing named yet
  p.Set(input);
  EXPECT_EQ(p.Next(), QStringLiteral("R12  \"10K\"  \"\"  0805  \"\"  10K 0805_R12"));
  EXPECT_EQ(p.Next(), QStringLiteral("C1  \"100nF\"  \"\"  0603  \"\"  100nF 0603"));
  EXPECT_EQ(p.Next(), QString());
  EXPECT_EQ(p.Next(), QStringLiteral("USER CANCELED"));
}

// A line ends at CR LF, LF or a CR alone, in UTF-8 as in UTF-16 of either
// byte order: the same four lines give the same four parts, and no line
// end is read as text after a package. A UTF-16 file is bounded by its
// lines, not by its size.
TEST(PluginLoad, FenwoldReadsEveryLineEndAndLargeUtf16Files) {
  const QStringList lines = {"R1         10K              0805", "R2         22K              0805",
                             "C1         100n             0603", "U1         LM358            SO8"};
  const QStringList expected = {
      "R1  \"10K\"  \"\"  0805  \"\"  10K 0805", "R2  \"22K\"  \"\"  0805  \"\"  22K 0805",
      "C1  \"100n\"  \"\"  0603  \"\"  100n 0603", "U1  \"LM358\"  \"\"  SO8  \"\"  LM358 SO8"};
  const auto utf16 = [](const QString &text, bool bigEndian) {
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (const QChar c : text) {
      const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
      bytes.append(bigEndian ? high : low);
      bytes.append(bigEndian ? low : high);
    }
    return bytes;
  };
  // Blank lines bring a UTF-16 file over 16 MB; each line is far below 8 MB.
  const QString padding = QString(4'500'000, u' ') + "\r\n" + QString(4'500'000, u' ') + "\r\n";
  const struct {
    const char *What;
    QByteArray Bytes;
  } rows[] = {
      {"CR LF", lines.join("\r\n").toUtf8() + "\r\n"},
      {"LF", lines.join("\n").toUtf8() + "\n"},
      {"CR alone", lines.join("\r").toUtf8() + "\r"},
      {"CR alone, no end after the last", lines.join("\r").toUtf8()},
      {"mixed, with an empty line",
       (lines[0] + "\r\r\n" + lines[1] + "\n\r" + lines[2] + "\r\n" + lines[3]).toUtf8()},
      {"UTF-16 CR alone", utf16(lines.join("\r"), false)},
      {"UTF-16 big-endian CR LF", utf16(lines.join("\r\n") + "\r\n", true)},
      {"UTF-16 over 16 MB", utf16(lines.join("\r\n") + "\r\n" + padding, false)},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.What);
    TestSupport::TempHome home;
    const QString input = home.File("parts.txt");
    TestSupport::WriteAll(input, row.Bytes);
    TLoaded p(home, QStringLiteral("IPL_Fenwold.so"));
    ASSERT_TRUE(p.loaded);
    p.Set(input);
    QStringList got;
    for (QString text = p.Next(); !text.isEmpty() && text != "<null>"; text = p.Next())
      got << text;
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(QFile::exists(home.File(TARNWICK_PLUGIN_ERROR_LOG)))
        << TestSupport::ReadAll(home.File(TARNWICK_PLUGIN_ERROR_LOG)).left(500).toStdString();
  }
}

TEST(PluginLoad, EveryPluginReportsAnUnreadableFile) {
  for (const char *file : {"IPL_Fenwold.so", "Marlune.so"}) {
    TestSupport::TempHome home;
    TLoaded p(home, QString::fromLatin1(file));
    ASSERT_TRUE(p.loaded) << file;
    p.Set(home.File("missing.txt"));
    EXPECT_EQ(p.Next(), QStringLiteral("<null>")) << file;
    const QByteArray log = TestSupport::ReadAll(home.File(TARNWICK_PLUGIN_ERROR_LOG));
    EXPECT_TRUE(log.contains("missing.txt")) << file;
  }
}

// The MRP plug-in reads a file it cannot open as an empty input.
TEST(PluginLoad, OstrelGivesTheEmptyTextForAMissingFile) {
  TestSupport::TempHome home;
  TLoaded p(home, QStringLiteral("Ostrel.so"));
  ASSERT_TRUE(p.loaded);
  p.Set(home.File("missing.txt"));
  EXPECT_EQ(p.Next(), QString());
  EXPECT_EQ(p.Next(), QString());
  EXPECT_FALSE(QFile::exists(home.File(TARNWICK_PLUGIN_ERROR_LOG)));
}

TEST(PluginLoad, MarluneAndOstrelEndWithEmptyText) {
  TestSupport::TempHome home;
  const QString apertures = home.File("apt.txt");
  TestSupport::WriteAll(apertures, "Aperture Table\r\nD10        ELLIPSE  10 10\r\n");
  TLoaded m(home, QStringLiteral("Marlune.so"));
  ASSERT_TRUE(m.loaded);
  EXPECT_EQ(m.Next(), QString());
  m.Set(apertures);
  EXPECT_EQ(m.Next(), QStringLiteral("D10  RND  254  254"));
  EXPECT_EQ(m.Next(), QString());
  EXPECT_EQ(m.Next(), QString());

  const QString mrp = home.File("mrp.txt");
  TestSupport::WriteAll(mrp, "\r\n   \r\n");
  TLoaded o(home, QStringLiteral("Ostrel.so"));
  ASSERT_TRUE(o.loaded);
  o.Set(mrp);
  EXPECT_EQ(o.Next(), QString());
}
