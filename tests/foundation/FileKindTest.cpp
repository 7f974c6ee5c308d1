// What a chosen input file is, judged by the marks of other formats.
#include "FileKind.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Files in the folder sorted by name, leaving out the .md notes kept beside them.
QStringList SampleFiles(const QString &folder) {
  QStringList files;
  for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name))
    if (!name.endsWith(QLatin1String(".md")))
      files << QDir(folder).filePath(name);
  return files;
}

// Prefixes the FF FE byte-order mark to the string's UTF-16 code units as they lie in memory.
QByteArray Utf16(const QString &text) {
  QByteArray bytes("\xFF\xFE", 2);
  bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
  return bytes;
}

} // namespace

// Every public Gerber layer is a Gerber layer, whatever its maker, and
// RS-274-D without its aperture list too.
TEST(FileKind, RealGerberLayersAreGerber) {
  // Skips the test when the shared sample folder is not available.
  SKIP_WITHOUT_SHARED("gerber");
  QStringList files = SampleFiles(TestSupport::SharedTestData("gerber"));
  ASSERT_FALSE(files.isEmpty());
  // The RS-274-D folder is optional; its .gap aperture lists are left out here because they are
  // expected to read as Text (see RealApertureListsAreText).
  if (!TestSupport::SharedTestData("gerber-d").isEmpty())
    for (const QString &file : SampleFiles(TestSupport::SharedTestData("gerber-d")))
      if (!file.endsWith(QLatin1String(".gap")))
        files << file;
  for (const QString &file : files) {
    SCOPED_TRACE(file.toStdString());
    EXPECT_EQ(SniffFileKind(file), TFileKind::Gerber);
  }
}

TEST(FileKind, RealNetlistsAndKiCadFilesAreKnown) {
  SKIP_WITHOUT_SHARED("pads-netlist");
  for (const QString &file : SampleFiles(TestSupport::SharedTestData("pads-netlist"))) {
    SCOPED_TRACE(file.toStdString());
    EXPECT_EQ(SniffFileKind(file), TFileKind::PadsNetlist);
  }
  // Placed after the netlist loop, so the netlist checks still run when no KiCad samples are
  // available.
  SKIP_WITHOUT_SHARED("kicad");
  for (const QString &file : SampleFiles(TestSupport::SharedTestData("kicad"))) {
    SCOPED_TRACE(file.toStdString());
    EXPECT_EQ(SniffFileKind(file), TFileKind::KiCad);
  }
}

// The lists the program reads are plain text, however they are laid out.
TEST(FileKind, RealListsAreText) {
  SKIP_WITHOUT_SHARED("xyrs");
  QStringList files = SampleFiles(TestSupport::SharedTestData("xyrs"));
  // The CSV bill samples are optional and are added only when present.
  if (!TestSupport::SharedTestData("bom-csv").isEmpty())
    files << SampleFiles(TestSupport::SharedTestData("bom-csv"));
  for (const QString &file : files) {
    SCOPED_TRACE(file.toStdString());
    EXPECT_EQ(SniffFileKind(file), TFileKind::Text);
  }
}

TEST(FileKind, MarksOfEachFormat) {
  // The table pairs bytes with the kind expected. A byte-order mark, UTF-8 or UTF-16, is looked
  // past, while NUL bytes without a mark make the data Binary. The last rows show that a first
  // line alone does not decide: the decal-map first line with an ordinary second line is Text.
  const struct {
    QByteArray Bytes;
    TFileKind Kind;
  } cases[] = {
      {"R1         10K              R0603\r\nC1         100NF            C0603\r\n",
       TFileKind::Text},
      {"R1 R5\r\nC1 C2\r\n", TFileKind::Text},
      {"WAS IS\r\nG04 R7\r\nM48 M49\r\n", TFileKind::Text},
      {"G04 a comment*\r\n", TFileKind::Gerber},
      {"%FSLAX26Y26*%\n", TFileKind::Gerber},
      // Draws and flashes alone, as an inner layer without a header holds them.
      {"X106814000Y-69487000D03*\nX1Y2D01*\n", TFileKind::Gerber},
      {"M48\nMETRIC,TZ\nT1C0.8\n%\nT1\nX10Y10\nX20Y20\nM30\n", TFileKind::Excellon},
      {"T01\nX012345Y023456\nX013345Y023456\nX014345Y023456\n", TFileKind::Excellon},
      {"C  made by hand\nP  JOB   BOARD\nP  UNITS CUST 0\n317GND   VIA  D0320PA00X 012345Y "
       "023456\n999\n",
       TFileKind::Ipc356},
      {"317GND            R1    -1     D0320PA00X+012345Y+023456X0400Y0400R000 S0\n"
       "317GND            R2    -2     D0320PA00X+022345Y+023456X0400Y0400R000 S0\n",
       TFileKind::Ipc356},
      {"*PADS-PCB*\n*PART*\nR1 10K@0805\n*END*\n", TFileKind::PadsNetlist},
      {"(kicad_pcb (version 20221018)\n", TFileKind::KiCad},
      {"(export (version \"E\")\n", TFileKind::KiCad},
      {QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), TFileKind::Binary},
      {QByteArray("R\0" "1\0 \0R\0" "2\0", 10), TFileKind::Binary},
      {Utf16(QStringLiteral("R1 R5\r\nC1 C2\r\n")), TFileKind::Text},
      {Utf16(QStringLiteral("G04 layer*\r\n%FSLAX26Y26*%\r\n")), TFileKind::Gerber},
      // The program's own files, as its writers lay them out.
      {"RefDes                     X           Y        Rotate       Side  (XY in Mils)\r\n"
       "R1                        1200        -300        90          T\r\n",
       TFileKind::XyrsExport},
      {"RefDes    Decal                         X        Y     Rotation\r\n"
       "R1        R0603                       1200    -300      90\r\n",
       TFileKind::PlacementList},
      {"\"Reference\"  \"PCB Footprint\" \r\n\"R1\"   \"R0603\"\r\n", TFileKind::BackAnnotation},
      {"\xEF\xBB\xBF\"Reference\"  \"PCB Footprint\" \r\n", TFileKind::BackAnnotation},
      {"\xEF\xBB\xBFG04 a comment*\r\n", TFileKind::Gerber},
      {"Find#,Count,Ref_Des,PartNum,Vendor, VendorPN,Manu,ManuPN,Value,PCB_Decal,Package,"
       "Description,SMT/THT,Hand/Mach,Stuffed\r\n\"1\",\"2\",\"R1 R2\",\"PN\",\"\"\r\n",
       TFileKind::CsvBill},
      {"R0603                               MY~R0603\r\n" + QByteArray(40, 'D') + " X\r\n",
       TFileKind::DecalMap},
      {"VERSION  1.0\r\n*ALIGN*\r\n*END*\r\n*UDM*\r\n\"R0603\"   \"R0603_PKG\"\r\n*END*\r\n",
       TFileKind::AotFile},
      // Alike, but not the program's: lists the readers take.
      {"RefDes X Y Rotation Side\r\nR1 10 20 90 T\r\n", TFileKind::Text},
      {"U1 SO8\r\nU2 SO14\r\n", TFileKind::Text},
      {"R0603                               MY~R0603\r\nR1 10K 0805\r\n", TFileKind::Text},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Bytes.toStdString());
    EXPECT_EQ(SniffBytesKind(c.Bytes), c.Kind);
  }
}

// Lists whose lines each look like a line of a layer or a netlist, but
// that hold none of what those files hold together, are lists.
TEST(FileKind, ListsWithLinesLikeOtherFormatsAreText) {
  // Twenty lines numbered 001 to 020, so lines such as 007 and 017 start like other formats' codes
  // while the whole is still a parts list.
  QByteArray numbered;
  for (int i = 1; i <= 20; ++i)
    numbered +=
        QStringLiteral("%1 R%2 10K R0603\r\n").arg(i, 3, 10, QLatin1Char('0')).arg(i).toLatin1();
  // Codes 300 to 320 with sizes built from code - 290: code 300 gives "300 C  0.010" and code 320
  // gives "320 C  0.030".
  QByteArray apertures;
  for (int code = 300; code <= 320; ++code)
    apertures += QStringLiteral("%1 C  0.0%2\r\n").arg(code).arg(code - 290).toLatin1();
  const struct {
    const char *What;
    QByteArray Bytes;
  } cases[] = {
      {"numbered parts list with lines 007 and 017", numbered},
      {"numbered list with tabs", QByteArray(numbered).replace(' ', '\t')},
      {"crystals and a transformer", "T1 XFMR\r\nT2\r\nX1\r\nY1\r\nX2 16MHZ\r\n"},
      {"designators only", "T2\nX1\nY1\nT3\nX3\nY3\n"},
      {"a lone INCH", "R1 10K R0603\r\nINCH\r\nC1 1UF C0603\r\n"},
      {"a lone ;TYPE= line", ";TYPE=PLATED\r\nR1,10K,R0603\r\n"},
      {"a lone M48", "M47\r\nM48\r\nM49\r\n"},
      {"aperture list from 307", apertures},
      {"aperture list with D codes", "D307 ROUND 0.010\r\nD317 SQUARE 0.020\r\nD327 ROUND 0.5\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(SniffBytesKind(c.Bytes), TFileKind::Text)
        << FileKindName(SniffBytesKind(c.Bytes)).toStdString();
  }
  // What the formats hold together still tells them.
  EXPECT_EQ(SniffBytesKind("M48\r\nINCH,TZ\r\n"), TFileKind::Excellon);
  EXPECT_EQ(SniffBytesKind("INCH\r\nT1C0.035\r\nT1\r\nX1000Y2000\r\n"), TFileKind::Excellon);
}

// Real aperture lists are no layer.
TEST(FileKind, RealApertureListsAreText) {
  SKIP_WITHOUT_SHARED("gerber-d");
  for (const QString &file : SampleFiles(TestSupport::SharedTestData("gerber-d")))
    if (file.endsWith(QLatin1String(".gap"))) {
      SCOPED_TRACE(file.toStdString());
      EXPECT_EQ(SniffFileKind(file), TFileKind::Text);
    }
}

// A huge file is judged by its first bytes only.
TEST(FileKind, OnlyTheHeadOfAFileIsRead) {
  QByteArray list;
  // Grows the list past SniffBytes, so a G04 line appended after it lies outside the part that is
  // judged.
  while (list.size() <= SniffBytes)
    list += "R1         10K              R0603\r\n";
  EXPECT_EQ(SniffBytesKind(list + "G04 late*\r\n"), TFileKind::Text);
  // The same G04 line at the start falls inside the head and makes the data Gerber.
  EXPECT_EQ(SniffBytesKind("G04 early*\r\n" + list), TFileKind::Gerber);
}

TEST(FileKind, MessageNamesTheFile) {
  // The message names the file, the kind found and the kind expected, and says nothing was read or
  // changed.
  EXPECT_EQ(ForeignFileText(QStringLiteral("/jobs/top.gbr"), TFileKind::Gerber,
                            QStringLiteral("Parts List")),
            QStringLiteral("/jobs/top.gbr is a Gerber Layer, No Parts List: Nothing was Read or "
                           "Changed."));
}
