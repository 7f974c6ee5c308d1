#include "FileKind.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

bool StartsWith(const QByteArray &b, const char *magic, int size) {
  return b.startsWith(QByteArrayView(magic, size));
}

// Pictures, documents, archives and programs, by their first bytes.
bool HasBinaryMagic(const QByteArray &b) {
  return StartsWith(b, "\x89PNG", 4) || StartsWith(b, "\xFF\xD8\xFF", 3) ||
         StartsWith(b, "GIF8", 4) || StartsWith(b, "%PDF", 4) || StartsWith(b, "PK\x03\x04", 4) ||
         StartsWith(b, "\x7F" "ELF", 4);
}

// The text of the leading bytes; false when they are no text: bytes of
// zero without a UTF-16 mark, or many control characters.
bool DecodeHead(const QByteArray &head, QString &text) {
  if (StartsWith(head, "\xFF\xFE", 2) || StartsWith(head, "\xFE\xFF", 2)) {
    QStringDecoder d(StartsWith(head, "\xFF\xFE", 2) ? QStringDecoder::Utf16LE
                                                     : QStringDecoder::Utf16BE);
    text = d.decode(head.mid(2));
    return true;
  }
  if (head.contains('\0') || HasBinaryMagic(head))
    return false;
  qsizetype controls = 0;
  for (char c : head) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\x1A')
      ++controls;
  }
  if (controls * 100 > head.size())
    return false;
  // only the ASCII marks matter; a UTF-8 mark is no part of the first line
  text = QString::fromLatin1(StartsWith(head, "\xEF\xBB\xBF", 3) ? head.mid(3) : head);
  return true;
}

bool Matches(const QRegularExpression &re, const QString &line) {
  return re.match(line).hasMatch();
}

// What the lines of a file hold that no single line decides: a kind is
// judged from several lines that belong together, so that a list whose
// lines happen to look like one line of a layer or netlist stays a list.
struct TLineCounts {
  int GerberCodes = 0;     // draws, flashes and codes ending in "*"
  bool DrillStart = false; // "M48"
  int DrillWords = 0;      // unit and format words of a drill header
  int ToolDefs = 0;        // "T1C0.8"
  int ToolSelects = 0;     // "T1"
  int DrillHits = 0;       // "X012345Y023456", a tool before it or not
  int IpcRecords = 0;      // test records with their access coordinates
  int Lines = 0;           // every line that is not blank
};

TFileKind LineKind(const QString &line, TLineCounts &n) {
  // Gerber: parameter blocks, comments and the codes of a draw or flash.
  static const QRegularExpression gerberParam(
      QStringLiteral("^%(FS|MO|AD|AM|TF|TA|TO|TD|LP|LM|LR|LS|SR|IN|IP|OF|SF|IJ|AS|IR|MI|KO)"));
  static const QRegularExpression gerberComment(QStringLiteral("^G0?4( .*)?\\*$"));
  static const QRegularExpression gerberCode(QStringLiteral(
      "^(G\\d{1,2})?([XYIJ][+-]?\\d+(\\.\\d*)?)*(D\\d{1,4})?\\*$|^[GM]\\d{1,2}\\*$"));
  // Excellon: the header words, a tool's definition, its choice and its hits
  // (both coordinates: a lone "X1" or "Y1" is a designator).
  static const QRegularExpression drillWord(
      QStringLiteral("^(;FILE_FORMAT.*|;TYPE=.*|METRIC(,.*)?|INCH(,.*)?|FMAT,\\d|%)$"));
  static const QRegularExpression toolDef(QStringLiteral("^T\\d+C[\\d.]+.*$"));
  static const QRegularExpression toolSelect(QStringLiteral("^T\\d+$"));
  static const QRegularExpression drillHit(QStringLiteral("^(T\\d+)?X[+-]?[\\d.]+Y[+-]?[\\d.]+$"));
  // IPC-356: the parameter records, and the test records, which give the
  // access point's coordinates ("317GND ... X+012345Y+023456").
  static const QRegularExpression ipcParam(
      QStringLiteral("^P  (JOB|UNITS|CODE|TITLE|NUM|REV|VER|IMAGE|ARRAY)"));
  static const QRegularExpression ipcRecord(
      QStringLiteral("^[03][0-9]7[^0-9,.;\t].*X[+ -]?\\d{4,6}Y[+ -]?\\d{4,6}"));
  // PADS: the section heads of a netlist or an ASCII board.
  static const QRegularExpression pads(
      QStringLiteral("^(\\*PADS|\\*PART\\*|\\*NET\\*|\\*SIGNAL\\*|\\*CONNECTION\\*|!PADS-)"));
  // KiCad: its s-expressions and the old file heads.
  static const QRegularExpression kicad(QStringLiteral(
      "^\\((kicad_|export \\(version|footprint |module |fp_lib_table|sym_lib_table)|"
      "^(EESchema|PCBNEW-|EESchema-LIBRARY)"));

  ++n.Lines;
  // The program's AOT file: its section heads, each alone on its line.
  if (line == QLatin1String("*ALIGN*") || line == QLatin1String("*UDM*"))
    return TFileKind::AotFile;
  if (Matches(gerberParam, line) || Matches(gerberComment, line))
    return TFileKind::Gerber;
  if (Matches(pads, line))
    return TFileKind::PadsNetlist;
  if (Matches(kicad, line))
    return TFileKind::KiCad;
  if (Matches(ipcParam, line))
    return TFileKind::Ipc356;
  if (line == QLatin1String("M48"))
    n.DrillStart = true;
  else if (Matches(drillWord, line))
    ++n.DrillWords;
  else if (Matches(toolDef, line))
    ++n.ToolDefs;
  else if (Matches(toolSelect, line))
    ++n.ToolSelects;
  else if (Matches(drillHit, line))
    ++n.DrillHits;
  else if (line.size() > 1 && Matches(gerberCode, line))
    ++n.GerberCodes;
  else if (Matches(ipcRecord, line))
    ++n.IpcRecords;
  return TFileKind::Text;
}

// The kind the lines make together.
TFileKind CountedKind(const TLineCounts &n) {
  if (n.GerberCodes >= 2)
    return TFileKind::Gerber;
  // A drill header: its start with a word of its own, or a tool defined
  // beside units or hits. Without a header: hits make most of the lines.
  if ((n.DrillStart && n.DrillWords + n.ToolDefs > 0) ||
      (n.ToolDefs > 0 && n.DrillWords + n.DrillHits > 0) ||
      (n.DrillHits >= 3 && 2 * (n.DrillHits + n.ToolSelects) > n.Lines))
    return TFileKind::Excellon;
  if (n.IpcRecords >= 2)
    return TFileKind::Ipc356;
  return TFileKind::Text;
}

// The program's exports, by the header line their writers put first.
TFileKind ExportKind(const QString &firstLine) {
  static const struct {
    QRegularExpression Header;
    TFileKind Kind;
  } exports[] = {
      {QRegularExpression(QStringLiteral(
           "^RefDes\\s+X\\s+Y\\s+Rotate\\s+Side\\s+\\(XY in Mils\\)$")),
       TFileKind::XyrsExport},
      {QRegularExpression(QStringLiteral("^RefDes\\s+Decal\\s+X\\s+Y\\s+Rotation$")),
       TFileKind::PlacementList},
      {QRegularExpression(QStringLiteral("^\"Reference\"\\s+\"PCB Footprint\"$")),
       TFileKind::BackAnnotation},
      {QRegularExpression(QStringLiteral("^Find#,Count,Ref_Des,PartNum,Vendor,\\s*VendorPN,Manu,"
                                         "ManuPN,Value,PCB_Decal,Package,Description,SMT/THT,"
                                         "Hand/Mach,Stuffed$")),
       TFileKind::CsvBill},
      {QRegularExpression(QStringLiteral("^\\*VERSION\\s*="),
                          QRegularExpression::CaseInsensitiveOption),
       TFileKind::JobFile},
  };
  for (const auto &e : exports)
    if (Matches(e.Header, firstLine))
      return e.Kind;
  return TFileKind::Text;
}

// A line as the decal map's writer makes it: two names, the second at
// column 37 (one blank after a longer first name).
bool IsDecalMapLine(const QString &line) {
  static const QRegularExpression twoNames(QStringLiteral("^(\\S+)( +)\\S+$"));
  const QRegularExpressionMatch m = twoNames.match(line);
  if (!m.hasMatch())
    return false;
  const qsizetype first = m.capturedLength(1), blanks = m.capturedLength(2);
  return first < 36 ? first + blanks == 36 : blanks == 1;
}

} // namespace

TFileKind SniffBytesKind(const QByteArray &bytes) {
  QString text;
  if (!DecodeHead(bytes.left(SniffBytes), text))
    return TFileKind::Binary;
  TLineCounts counts;
  const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]")));
  // The last line may have been cut by the limit.
  const qsizetype count = bytes.size() > SniffBytes ? lines.size() - 1 : lines.size();
  bool first = true;
  int mapLines = 0, otherLines = 0;
  for (qsizetype i = 0; i < count; ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty())
      continue;
    if (first) {
      first = false;
      if (const TFileKind kind = ExportKind(line); kind != TFileKind::Text)
        return kind;
    }
    const TFileKind kind = LineKind(line, counts);
    if (kind != TFileKind::Text)
      return kind;
    ++(IsDecalMapLine(lines[i]) ? mapLines : otherLines);
  }
  if (const TFileKind kind = CountedKind(counts); kind != TFileKind::Text)
    return kind;
  if (mapLines > 0 && otherLines == 0)
    return TFileKind::DecalMap;
  return TFileKind::Text;
}

TFileKind SniffFileKind(const QString &fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    return TFileKind::Text;
  return SniffBytesKind(f.read(SniffBytes + 1));
}

QString FileKindName(TFileKind kind) {
  switch (kind) {
  case TFileKind::Gerber:
    return QStringLiteral("a Gerber Layer");
  case TFileKind::Excellon:
    return QStringLiteral("an Excellon Drill File");
  case TFileKind::Ipc356:
    return QStringLiteral("an IPC-356 Netlist");
  case TFileKind::PadsNetlist:
    return QStringLiteral("a PADS Netlist");
  case TFileKind::KiCad:
    return QStringLiteral("a KiCad File");
  case TFileKind::Binary:
    return QStringLiteral("No Text File");
  case TFileKind::XyrsExport:
    return QStringLiteral("an XYRS Export");
  case TFileKind::PlacementList:
    return QStringLiteral("a Placement List Export");
  case TFileKind::BackAnnotation:
    return QStringLiteral("a .UPD Back-Annotation Export");
  case TFileKind::CsvBill:
    return QStringLiteral("a CSV Bill Export");
  case TFileKind::DecalMap:
    return QStringLiteral("a Decal Map File");
  case TFileKind::AotFile:
    return QStringLiteral("an AOT File");
  case TFileKind::JobFile:
    return QStringLiteral("a Job File");
  case TFileKind::Text:
    break;
  }
  return QStringLiteral("a Text File");
}

QString ForeignFileText(const QString &fileName, TFileKind kind, const QString &what) {
  return fileName + QStringLiteral(" is ") + FileKindName(kind) + QStringLiteral(", No ") + what +
         QStringLiteral(": Nothing was Read or Changed.");
}

TFileKind ForeignKind(const QString &fileName, TFileKind own) {
  const TFileKind kind = SniffFileKind(fileName);
  return kind == own ? TFileKind::Text : kind;
}
