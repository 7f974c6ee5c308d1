// The KiCad reader: its lexical rules, the parts it collects from each kind
// of file, hostile files, and the outside samples.
#include "KiCAD_IO.h"
#include "Messages.h"
#include "TestSupport.h"
#include "UtilFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Every list header the lexer reads, as "level:name|atom|atom".
QStringList Lex(const QByteArray &bytes, TKcLexError *error = nullptr, int *line = nullptr) {
  // KcNextList moves to each next opening parenthesis in turn, and Level, Name and KiCadAtoms then
  // describe only that list's header, so a nested list comes out as a later entry one level
  // deeper: "(a (b (c)))" gives "1:a", "2:b", "3:c".
  TKcLexer lex(bytes);
  QStringList lists;
  while (lex.KcNextList()) {
    // Name is a byte view read here as Latin-1. Per the cases below, a name stops at the first
    // byte outside a-z, 0-9 and _, so "(fp-text y)" gives name "fp" and atom "-text", and "(Net
    // x)" gives an empty name with "Net" as its first atom.
    QString text = QString::number(lex.Level()) + u':' +
                   QString::fromLatin1(lex.Name().data(), qsizetype(lex.Name().size()));
    for (const QString &atom : lex.KiCadAtoms())
      text += u'|' + atom;
    lists << text;
  }
  // Error and line are read only after the loop has ended, so they tell why the read stopped, or
  // None after a clean end. Both pointers are optional for callers that want only the lists.
  if (error)
    *error = lex.Error();
  if (line)
    *line = lex.ErrorLine();
  return lists;
}

TEST(KiCadLexer, ReadsListHeadersByItsRules) {
  // Each row holds the bytes, the headers expected in order and, only for a read that stops badly,
  // the error and the line it names. A clean row leaves error at None and line at 0.
  const struct {
    const char *what;
    QByteArray text;
    QStringList lists;
    TKcLexError error = TKcLexError::None;
    int line = 0;
  } cases[] = {
      {"quoted atoms hold blanks and doubled quotes",
       "(property \"Ref\" \"a b\" \"say \"\"hi\"\"\" \"\" x)",
       {"1:property|Ref|a b|say \"hi\"||x"}},
      {"a quote inside a quoted atom that ends nothing is kept", "(v \"5\"x\")", {"1:v|5\"x"}},
      {"backslashes are kept as they are",
       "(p \"C:\\dir\\\" \"a\\\"b\" \\n)",
       {"1:p|C:\\dir\\|a\\\"b|\\n"}},
      {"a ( inside a quoted atom drops it and ends the atom list",
       "(descr \"x (y) z\" \"k\")",
       {"1:descr", "2:y"}},
      {"a ) inside a quoted atom drops it", "(a \"x)y\" (b c)", {"1:a", "1:b|c"}},
      {"a ( inside an unquoted atom drops it", "(at 1 2x(3 4))", {"1:at|1", "2:3|4"}},
      {"an unquoted atom ends at a )", "(at 1 2)(b)", {"1:at|1|2", "1:b"}},
      {"control bytes and bytes above z are blanks between atoms",
       "(a\tb\x01"
       "c{d~e\xC3\xA9"
       "f\r\ng)",
       {"1:a|b|c|d|e|f|g"}},
      {"quoted atoms are UTF-8", "(v \"\xCE\xA9 \xC3\xA9\")", {"1:v|\u03A9 \u00E9"}},
      {"a file that is not UTF-8 reads as Windows-1252",
       "(v \"caf\xE9 \x80\")",
       {"1:v|caf\u00E9 \u20AC"}},
      {"list names are a-z, 0-9 and _; levels count the depth",
       "(kicad_pcb (version 20241229)\n (0 \"F.Cu\" signal) (Net x) (fp-text y) (a (b (c))))",
       {"1:kicad_pcb", "2:version|20241229", "2:0|F.Cu|signal", "2:|Net|x", "2:fp|-text|y", "2:a",
        "3:b", "4:c"}},
      {"an unquoted atom cut by the end of the file is dropped",
       "(a b c",
       {"1:a|b"},
       TKcLexError::OpenLists,
       1},
      {"a quoted atom closed at the end of the file is kept",
       "(a \"b\"",
       {"1:a|b"},
       TKcLexError::OpenLists,
       1},
      {"a quoted atom cut by the end of the file ends the read",
       "(a b)\n(c\n \"open\nmore",
       {"1:a|b"},
       TKcLexError::OpenQuote,
       3},
      {"lists still open at the end name the last line",
       "(a\n(b)\n",
       {"1:a", "2:b"},
       TKcLexError::OpenLists,
       2},
      {"text outside lists is skipped", "junk \"x\" (a) tail", {"1:a"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TKcLexError error;
    int line;
    EXPECT_EQ(Lex(c.text, &error, &line), c.lists);
    EXPECT_EQ(error, c.error);
    // The line is checked only when an error is expected, because a clean row's 0 is just the
    // field's default.
    if (c.error != TKcLexError::None) {
      EXPECT_EQ(line, c.line);
    }
  }
}

TEST(KiCadLexer, NestingDeeperThanTheLimitStops) {
  TKcLexError error;
  int line;
  const QStringList lists = Lex("\n" + QByteArray(100000, '('), &error, &line);
  EXPECT_EQ(lists.size(), KcMaxDepth);
  EXPECT_EQ(error, TKcLexError::TooDeep);
  EXPECT_EQ(line, 2);
  // Exactly the limit is fine.
  EXPECT_EQ(Lex(QByteArray(KcMaxDepth, '(') + QByteArray(KcMaxDepth, ')'), &error).size(),
            KcMaxDepth);
  EXPECT_EQ(error, TKcLexError::None);
}

// KiCadParts is a global list the reader appends to, so it is emptied on both sides of every test.
// messages_ collects what the reader reports while the test runs.
class KiCadReadTest : public ::testing::Test {
protected:
  void SetUp() override { KiCadParts.clear(); }
  void TearDown() override { KiCadParts.clear(); }

  // Read hands bytes straight to the reader under the name "test", with no file on disk. Write
  // puts bytes into the temporary folder for tests that go through ReadKiCadFile.
  bool Read(const QByteArray &text) { return ReadKiCadBytes(text, QStringLiteral("test")); }
  QString Write(const QString &name, const QByteArray &text) {
    const QString path = dir_.filePath(name);
    TestSupport::WriteAll(path, text);
    return path;
  }

  QTemporaryDir dir_;
  TMessageRecorder messages_;
};

// Two top-level symbols. R holds a nested unit symbol whose Reference "X9" must not become a third
// part, and C sets in_bom no and dnp yes so that every flag is seen both ways.
const QByteArray SymbolLibrary =
    R"((kicad_symbol_lib (version 20220914) (generator kicad_symbol_editor)
  (symbol "R" (in_bom yes) (on_board yes)
    (property "Reference" "R" (at 2 0 90))
    (property "Value" "R" (at 0 0 90))
    (property "Footprint" "Resistor_SMD:R_0603" (id 2))
    (property "ki_keywords" "R res resistor")
    (property "ki_description" "Resistor")
    (symbol "R_0_1" (property "Reference" "X9"))
  )
  (symbol "C" (in_bom no) (on_board yes) (dnp yes)
    (property "Reference" "C")
    (property "Value" "C")
  )
)
)";

TEST_F(KiCadReadTest, SymbolsOneAfterTheOtherAreTwoParts) {
  ASSERT_TRUE(Read(SymbolLibrary));
  ASSERT_EQ(KiCadParts.size(), 2);
  EXPECT_EQ(KiCadApplication, "kicad_symbol_lib");
  EXPECT_EQ(KiCadVersion, "20220914");
  EXPECT_EQ(KiCadGenerator, "kicad_symbol_editor");
  const TKC_Part &r = KiCadParts[0], &c = KiCadParts[1];
  EXPECT_EQ(r.RefDes, "R"); // the nested unit symbol is passed over
  EXPECT_EQ(r.Value, "R");
  EXPECT_EQ(r.Decal, "Resistor_SMD:R_0603");
  // Desc joins ki_keywords and ki_description with one blank: "R res resistor" + " " + "Resistor".
  EXPECT_EQ(r.Desc, "R res resistor Resistor");
  EXPECT_TRUE(r.InBOM);
  EXPECT_TRUE(r.OnBoard);
  EXPECT_FALSE(r.DNP);
  EXPECT_EQ(c.RefDes, "C");
  EXPECT_FALSE(c.InBOM);
  EXPECT_TRUE(c.OnBoard);
  EXPECT_TRUE(c.DNP);
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_F(KiCadReadTest, BoardFootprintsTakeFpTextAndProperties) {
  const QByteArray board = R"((kicad_pcb (version 20241229) (generator "pcbnew")
  (footprint "Resistor_SMD:R_0603" (layer "B.Cu") (at 10.5 -3 90)
    (tags "resistor") (attr smd)
    (property "Reference" "R7" (at 0 1 0) (layer "B.SilkS"))
    (property "Value" "10k" (at 0 1 0))
    (pad "1" smd rect (at 1 2) (layer "F.Cu"))
  )
  (footprint "Conn:PinHeader" (layer "F.Cu") (at 1 2)
    (fp_text reference "J1" (at 0 0)) (fp_text value "HDR" (at 0 0)) (fp_text user "x y")
    (attr through_hole)
  )
  (footprint "NoLibraryName" (layer "F.Cu") (at 1e5 x 7))
  (footprint (layer "F.Cu") (fp_text reference "SKIPPED" (at 0 0)))
  (footprint ":" (at 1 2 3 4) (layer "In1.Cu"))
  (gr_line (start 0 0) (end 1 1))
)
)";
  ASSERT_TRUE(Read(board));
  EXPECT_EQ(KiCadApplication, "kicad_pcb");
  EXPECT_EQ(KiCadGenerator, "pcbnew");
  // Four parts. The footprint with no quoted name yields none, and gr_line is no footprint, so the
  // indices are R7, J1, "NoLibraryName" and ":".
  ASSERT_EQ(KiCadParts.size(), 4);
  const TKC_Part &r = KiCadParts[0];
  EXPECT_EQ(r.RefDes, "R7");
  EXPECT_EQ(r.Value, "10k");
  EXPECT_TRUE(r.Desc.startsWith("R_0603"));
  // Built here from the name after ":", the tags, "SMT" for attr smd, and the value: "R_0603",
  // "resistor", "SMT", "10k". J1 has no tags, so it gets "PinHeader HDR THT".
  EXPECT_EQ(r.Desc, "R_0603 resistor SMT 10k");
  // TopSide is false for layer "B.Cu" here and for "In1.Cu" at index 3, and true for "F.Cu".
  EXPECT_FALSE(r.TopSide);
  EXPECT_EQ(r.X, 10.5);
  EXPECT_EQ(r.Y, -3);
  EXPECT_EQ(r.Rot, 90);
  const TKC_Part &j = KiCadParts[1];
  EXPECT_EQ(j.RefDes, "J1");
  EXPECT_EQ(j.Value, "HDR");
  EXPECT_EQ(j.Desc, "PinHeader HDR THT");
  EXPECT_TRUE(j.TopSide);
  EXPECT_EQ(j.Rot, 0);
  const TKC_Part &n = KiCadParts[2];
  EXPECT_EQ(n.Desc, ""); // no library name, nothing after a ":"
  EXPECT_EQ(n.X, 0);     // not a plain decimal number
  EXPECT_EQ(n.Y, 0);
  EXPECT_EQ(n.Rot, 7);
  // "(at 1 2 3 4)" has one atom too many, yet X still takes the first one.
  EXPECT_EQ(KiCadParts[3].X, 1);
  EXPECT_FALSE(KiCadParts[3].TopSide);
}

TEST_F(KiCadReadTest, PositionOfHundredsOfDigitsLeavesZero) {
  const QByteArray digits(400, '9');
  // X and rotation hold 400 digits each and both come out 0, while the Y of 2.5 between them is
  // still read.
  ASSERT_TRUE(Read("(kicad_pcb (footprint \"L:F\" (at " + digits + " 2.5 -" + digits + ")))"));
  ASSERT_EQ(KiCadParts.size(), 1);
  EXPECT_EQ(KiCadParts[0].X, 0);
  EXPECT_EQ(KiCadParts[0].Y, 2.5);
  EXPECT_EQ(KiCadParts[0].Rot, 0);
}

TEST_F(KiCadReadTest, FootprintFileShowsTheDecalApplication) {
  ASSERT_TRUE(Read(R"((footprint "SOT143B" (version 20221018) (generator pcbnew)
  (layer "F.Cu")
  (descr "SOT, 4 Pin") (tags "SOT TO_SOT_SMD")
  (attr smd)
  (fp_text reference "REF**" (at 0 2.45) (layer "F.SilkS"))
  (property "Value" "SOT143B")
  (at 5 5)
)
)"));
  ASSERT_EQ(KiCadParts.size(), 1);
  // The application is reported as "DECAL", not as the top list's name "footprint". The fp_text
  // reference "REF**" is kept as it stands.
  EXPECT_EQ(KiCadApplication, "DECAL");
  EXPECT_EQ(KiCadVersion, "20221018");
  EXPECT_EQ(KiCadGenerator, "pcbnew");
  const TKC_Part &p = KiCadParts[0];
  EXPECT_EQ(p.RefDes, "REF**");
  EXPECT_EQ(p.Value, "SOT143B");
  EXPECT_EQ(p.Desc, "SOT143B SOT SOT TO_SOT_SMD SMT SOT143B");
  EXPECT_TRUE(p.TopSide);
  EXPECT_EQ(p.X, 0); // a footprint file has no position
}

// Only the placed symbol is a part. The definition under lib_symbols and the reference under
// instances add none, and Desc comes from lib_id.
TEST_F(KiCadReadTest, SchematicReadsPlacedSymbolsOnly) {
  ASSERT_TRUE(Read(R"((kicad_sch (version 20250114) (generator "eeschema")
  (lib_symbols (symbol "Device:R" (property "Reference" "LIB")))
  (symbol (lib_id "Device:R") (at 1 2 0) (in_bom yes) (on_board yes) (dnp no)
    (property "Reference" "R1") (property "Value" "1k") (property "Footprint" "R:R_0805")
    (instances (project "p" (path "/x" (reference "R1"))))
  )
)
)"));
  ASSERT_EQ(KiCadParts.size(), 1);
  const TKC_Part &p = KiCadParts[0];
  EXPECT_EQ(p.RefDes, "R1");
  EXPECT_EQ(p.Desc, "Device:R");
  EXPECT_EQ(p.Decal, "R:R_0805");
  EXPECT_TRUE(p.InBOM);
  EXPECT_FALSE(p.DNP);
}

// ReadKiCadFile does not empty KiCadParts, so the second read appends R and C again at indices 2
// and 3.
TEST_F(KiCadReadTest, ReadingTwiceAppendsEveryPartAgain) {
  const QString path = Write("lib.kicad_sym", SymbolLibrary);
  ASSERT_TRUE(ReadKiCadFile(path));
  ASSERT_TRUE(ReadKiCadFile(path));
  ASSERT_EQ(KiCadParts.size(), 4);
  EXPECT_EQ(KiCadParts[2].RefDes, "R");
  EXPECT_EQ(KiCadParts[3].RefDes, "C");
}

TEST_F(KiCadReadTest, HostileFilesEndWithOneMessageAndKeepWhatWasRead) {
  const struct {
    const char *what;
    QByteArray text;
    qsizetype parts;
    QString said;
  } cases[] = {
      {"100,000 ( in a row", "(kicad_symbol_lib (symbol \"A\")\n" + QByteArray(100000, '('), 1,
       "line 2: lists nested deeper than 1000"},
      {"an unterminated quote",
       "(kicad_symbol_lib (symbol \"A\")\n(symbol \"B\" (property \"Value\" \"x", 2,
       "line 2: a quoted text begins here and is never closed"},
      {"lists still open", "(kicad_symbol_lib\n(symbol \"A\")\n(symbol \"B\"\n", 2,
       "ends on line 3 with 2 lists still open"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, since each row counts only its own parts.
    KiCadParts.clear();
    messages_.Clear();
    const QString path = Write("bad.kicad_sym", c.text);
    EXPECT_FALSE(ReadKiCadFile(path));
    EXPECT_EQ(KiCadParts.size(), c.parts);
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_TRUE(messages_.Texts()[0].contains(path)) << messages_.Texts()[0].toStdString();
    EXPECT_TRUE(messages_.Texts()[0].contains(c.said)) << messages_.Texts()[0].toStdString();
  }
}

// The library fills KiCadParts with 2 parts first. The missing file, the folder and the oversized
// file all throw rather than report a message, and the count stays 2 throughout.
TEST_F(KiCadReadTest, MissingOrOversizedFileAppendsNothing) {
  ASSERT_TRUE(Read(SymbolLibrary));
  EXPECT_THROW(ReadKiCadFile(dir_.filePath("none.kicad_pcb")), EFOpenError);
  EXPECT_THROW(ReadKiCadFile(dir_.path()), EFOpenError);
  EXPECT_TRUE(KiCadApplication.isEmpty()); // emptied before the file is opened

  // A sparse file: large on paper, nothing on the disk.
  const QString big = dir_.filePath("big.kicad_pcb");
  QFile file(big);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("(kicad_pcb (footprint \"L:F\"))");
  // One byte past KcMaxFileSize is enough to trip the size check without writing that much data.
  ASSERT_TRUE(file.resize(KcMaxFileSize + 1));
  file.close();
  try {
    ReadKiCadFile(big);
    FAIL() << "an oversized file was read";
  } catch (const EInOutError &e) {
    EXPECT_TRUE(QString::fromStdString(e.what()).contains("larger than 256 MB")) << e.what();
  }
  EXPECT_EQ(KiCadParts.size(), 2);
  EXPECT_TRUE(messages_.Messages().empty());
}

// The outside samples: each reads without a message.
TEST_F(KiCadReadTest, OutsideSamplesReadWithoutAMessage) {
  // Skipped where the shared KiCad sample folder is absent.
  SKIP_WITHOUT_SHARED("kicad");
  const QDir dir(TestSupport::SharedTestData("kicad"));
  const struct {
    const char *file;
    qsizetype parts;
    QString application;
  } cases[] = {
      {"4Rs.kicad_pcb", 6, "kicad_pcb"},
      {"zone-refill.kicad_pcb", 4, "kicad_pcb"},
      {"SOIC-8-1EP_3.9x4.9mm_P1.27mm_EP2.29x3mm.kicad_mod", 1, "DECAL"},
      {"SOT143B.kicad_mod", 1, "DECAL"},
      {"Syms.kicad_sym", 3, "kicad_symbol_lib"},
      {"locallib.kicad_sym", 1, "kicad_symbol_lib"},
      {"comp_bottom.kicad_sch", 1, "kicad_sch"},
      {"lcsc_field_known.kicad_sch", 3, "kicad_sch"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    KiCadParts.clear();
    // Messages are gathered over every sample and checked once, after the loop.
    EXPECT_TRUE(ReadKiCadFile(dir.filePath(c.file)));
    EXPECT_EQ(KiCadParts.size(), c.parts);
    EXPECT_EQ(KiCadApplication, c.application);
    EXPECT_FALSE(KiCadVersion.isEmpty());
  }
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("\n").toStdString();
}

// Board designators and sides, in the order of the file.
TEST_F(KiCadReadTest, OutsideBoardsListDesignatorsAndSides) {
  SKIP_WITHOUT_SHARED("kicad");
  const QDir dir(TestSupport::SharedTestData("kicad"));
  const struct {
    const char *file;
    QStringList refs;
    QStringList bottom;
  } cases[] = {
      {"4Rs.kicad_pcb", {"R1", "R3", "REF**", "R5", "R4", "R2"}, {"R2"}},
      {"zone-refill.kicad_pcb", {"J2", "J1", "C1", "R1"}, {"C1", "R1"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    KiCadParts.clear();
    ASSERT_TRUE(ReadKiCadFile(dir.filePath(c.file)));
    QStringList refs, bottom;
    // Every board part needs a Value and a Desc, including the "REF**" footprint in 4Rs. bottom
    // keeps, in file order, the references whose TopSide is false.
    for (const TKC_Part &p : KiCadParts) {
      refs << p.RefDes;
      if (!p.TopSide)
        bottom << p.RefDes;
      EXPECT_FALSE(p.Value.isEmpty()) << p.RefDes.toStdString();
      EXPECT_FALSE(p.Desc.isEmpty()) << p.RefDes.toStdString();
    }
    EXPECT_EQ(refs, c.refs);
    EXPECT_EQ(bottom, c.bottom);
  }
}

} // namespace
