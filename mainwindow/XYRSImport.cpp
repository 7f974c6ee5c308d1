#include "XYRSImport.h"

#include "AOT.h"
#include "Checked.h"
#include "CutDecals.h"
#include "DataLayer.h"
#include "FileKind.h"
#include "ImportParts.h"
#include "LineItems.h"
#include "Messages.h"
#include "PluginHost.h"
#include "PluginProcess.h"
#include "UtilFiles.h"
#include "UtilRefDes.h"
#include "UtilText.h"

#include <QSet>
#include <cmath>
#include <utility>

namespace {

QString Str(TDataTable &t, const char *field) {
  return t.FieldByName(QLatin1String(field)).AsString();
}
void Set(TDataTable &t, const char *field, const QVariant &value) {
  t.FieldByName(QLatin1String(field)).SetValue(value);
}

// "CW" sets, "CCW" clears, anything else keeps the switch.
void TakeRotationSense(const QString &sense, bool &forceCW) {
  const QString s = UpperCaseAscii(sense);
  if (s == QLatin1String("CW"))
    forceCW = true;
  else if (s == QLatin1String("CCW"))
    forceCW = false;
}

// One coordinate or rotation of a line: its value when it is a number.
struct TNumber {
  bool Valid = false;
  int32_t Value = 0;
  QString Shown;
};
TNumber TakeNumber(const QString &text) {
  TNumber n;
  n.Valid = IsFloatStr(text);
  n.Shown = n.Valid ? text : QStringLiteral("Invalid");
  return n;
}

bool OutOfRange(double value) {
  return std::abs(value) > double(XYRSValueLimit);
}

// "X 99999999999, Rotation -400000000" for the numbers of a line beyond the
// limit; empty when all are within.
QString OutOfRangeValues(const TNumber &x, const TNumber &y, const TNumber &rot) {
  QStringList found;
  const std::pair<const char *, const TNumber *> numbers[] = {{"X", &x}, {"Y", &y}, {"Rotation", &rot}};
  for (const auto &[name, n] : numbers)
    if (n->Valid && OutOfRange(n->Shown.toDouble()))
      found << QLatin1String(name) + QLatin1Char(' ') + n->Shown;
  return found.join(QStringLiteral(", "));
}

QString OutOfRangeNote(const QString &values) {
  return QStringLiteral("Above Line Contains a Value Out of Range (more than %1), Line Ignored: ")
             .arg(XYRSValueLimit) +
         values;
}

// Gives the table back its index on every path out of the read.
class TIndexKeep {
public:
  explicit TIndexKeep(TDataTable &t) : t_(t), index_(t.IndexName()) {}
  ~TIndexKeep() {
    try {
      t_.SetIndexName(index_);
    } catch (const std::exception &) {
      // Leaving by an error already: that error is the one to report.
    }
  }
  TIndexKeep(const TIndexKeep &) = delete;
  TIndexKeep &operator=(const TIndexKeep &) = delete;

private:
  TDataTable &t_;
  QString index_;
};

} // namespace

TXYRSLine TakeXYRSLine(const QString &text) {
  QString rest = text;
  TXYRSLine line;
  line.RefDes = UpperCaseAscii(NextField(rest));
  line.X = NextField(rest);
  line.Y = NextField(rest);
  line.Rotation = NextField(rest);
  line.Side = UpperCaseAscii(NextField(rest));
  line.Decal = UpperCaseAscii(NextField(rest));
  if (line.Decal.isEmpty())
    line.Decal = Unassigned;
  if (line.Side.size() >= 2) {
    if (line.Side.startsWith(QLatin1Char('B')))
      line.Side = QStringLiteral("BOTTOM");
    else if (line.Side.startsWith(QLatin1Char('T')))
      line.Side = QStringLiteral("TOP");
  }
  return line;
}

int32_t NormalizeRotation(int32_t degrees) {
  const int32_t r = degrees % 360;
  return r < 0 ? r + 360 : r;
}

QString MarkPlacedFromXYRS(const QString &placed) {
  QString result = placed;
  for (QChar letter : {QLatin1Char('T'), QLatin1Char('P'), QLatin1Char('U')}) {
    const int at = result.indexOf(letter);
    if (at >= 0) {
      result[at] = QLatin1Char('P');
      return result;
    }
  }
  return result + QLatin1Char('P');
}

QString GetUserDecalName(TDataTable *decalMap, const QString &refDes, const QString &refType,
                         const QString &decal) {
  if (!decalMap || !decalMap->Active())
    return decal;
  for (const QString &key : {refDes, refType + QLatin1Char('*') + decal, decal})
    if (decalMap->Locate(QStringLiteral("MyDecalName"), {key}))
      return decalMap->FieldByName(QStringLiteral("UsrDecalName")).AsString();
  return decal;
}

TXYRSResult ImportXYRS(const QString &fileName, TXYRSJob &job) {
  TXYRSResult r;
  TDataTable &t = *job.Table;
  // A file of another format changes nothing, the alignments included. The
  // program's own XYRS export holds placements as a placement file does.
  if (const TFileKind kind = ForeignKind(fileName, TFileKind::XyrsExport);
      kind != TFileKind::Text) {
    r.Foreign = true;
    ShowMessage(ForeignFileText(fileName, kind, QStringLiteral("XYRS List")));
    return r;
  }
  const TIndexKeep keepIndex(t);
  TImportLog log(fileName, QStringLiteral("XYRS_Log.txt"));
  r.LogFileName = log.FileName();
  TPluginProcess lib;
  if (!lib.Load(job.PluginFileName)) {
    const QString message = BadPluginMessage(XYRSPlugin, job.PluginFileName, lib.ErrorString());
    log.Line(message);
    log.Close();
    ShowMessage(message);
    return r;
  }
  r.Bound = true;
  DeletePluginErrorLog();
  if (lib.Has(TARNWICK_PLUGIN_GETVERSION)) {
    QString reply = lib.GetVersion(QStringLiteral("0.1"));
    NextField(reply); // the plug-in's version
    TakeRotationSense(NextField(reply), job.ForceCWTop);
    TakeRotationSense(NextField(reply), job.ForceCWBot);
  }
  const QStringList missing = lib.Missing({TARNWICK_PLUGIN_SETFILE, TARNWICK_PLUGIN_GETSTR});
  QString failure;
  // Designators named on lines not read: such a part is not said to be
  // missing from the file without that note.
  QSet<QString> namedNotRead;
  if (!lib.Fault().isEmpty()) {
    failure = lib.FaultText();
    r.Failed = true;
  } else if (!missing.isEmpty()) {
    const QString message = MissingExportsMessage(job.PluginFileName, missing);
    log.Line(message);
    ShowMessage(message);
  } else {
    r.Loaded = true;
    // With alignment off the read takes no package from the user decal map,
    // which is dropped with the alignments once the read has succeeded.
    TDataTable *const decalMap = job.AlignmentOn ? job.UserDecalMap : nullptr;
    WriteCsvFieldCols(job.ColumnMap);
    // Stored order, so clearing the fed bits cannot reorder the walk.
    t.SetIndexName(QString());
    ClearFedBits(t);
    // A longer designator would be cut by the table: it names no part here.
    const int refWidth = t.FieldByName(QStringLiteral("RefStr")).Size();
    const int decalWidth = t.FieldByName(QStringLiteral("PCBDecal")).Size();
    lib.SetFile(fileName);
    log.Line(
        QStringLiteral("RefDes        X       Y         Rot   Side    Decal             Package"));
    bool decalAsked = false, acceptDecals = false;
    QString text;
    TPluginRead got;
    while ((got = lib.GetStr(text, IsXYRSEndOfRead)) == TPluginRead::Line) {
      const TXYRSLine line = TakeXYRSLine(text);
      if (line.Decal != Unassigned && !decalAsked) {
        decalAsked = true;
        acceptDecals = MessageDlg(QStringLiteral("Accept PCB Decals From XYRS Data?"),
                                  TMsgDlgType::mtWarning, mbYesNo, mbNo) == mrYes;
      }
      QString package = UserDecalPackage(decalMap, line.Decal);
      const bool top = line.Side == QLatin1String("TOP");
      const bool sided = top || line.Side == QLatin1String("BOTTOM");
      TNumber x = TakeNumber(line.X), y = TakeNumber(line.Y), rot = TakeNumber(line.Rotation);
      const QString echo = PadTo(line.RefDes, 12) + PadTo(x.Shown, 9) + PadTo(y.Shown, 9) +
                           PadTo(rot.Shown, 9) + PadTo(line.Side, 4) + QStringLiteral("   ") +
                           PadTo(line.Decal, 15) + QStringLiteral("   ") + PadTo(package, 20);
      if (sided && refWidth > 0 && line.RefDes.size() > refWidth &&
          !RefDesPrefix(line.RefDes).isEmpty()) {
        log.Line(echo);
        log.Line(LongerThanNote(RefDesField, refWidth, line.RefDes));
        log.Line();
        ++r.TooLong;
        continue;
      }
      // The designator rule every reader shares: a line it refuses is said
      // (a blank in the designator leaves no side where the side should be).
      if (const QString fault = RefDesFault(line.RefDes);
          !fault.isEmpty() && !line.RefDes.isEmpty()) {
        log.Line(echo);
        log.Line(QStringLiteral("Above Line Contained Bad Reference Designator, Line Ignored: ") +
                 line.RefDes + QStringLiteral(" (") + fault + QLatin1Char(')'));
        log.Line();
        // A title line (no side) is said, but is no bad input.
        if (sided)
          ++r.BadRefDes;
        namedNotRead.insert(RefusedLinePart(line.RefDes));
        continue;
      }
      // Every other line left out is said too: nothing is dropped unseen.
      if (line.RefDes.isEmpty() || !sided) {
        log.Line(echo);
        log.Line(line.RefDes.isEmpty()
                     ? QStringLiteral("Above Line Has No Reference Designator, Line Ignored")
                     : QStringLiteral("Above Line Has No Side (TOP or BOTTOM), Line Ignored: ") +
                           line.RefDes);
        log.Line();
        ++(line.RefDes.isEmpty() ? r.NoRefDes : r.NoSide);
        if (!line.RefDes.isEmpty())
          namedNotRead.insert(line.RefDes);
        continue;
      }
      // The job could not hold it (nor read it back): the line is left out
      // before anything is taken from it.
      if (const QString values = OutOfRangeValues(x, y, rot); !values.isEmpty()) {
        log.Line(echo);
        log.Line(OutOfRangeNote(values));
        log.Line();
        ++r.OutOfRange;
        continue;
      }
      ++r.Accepted;
      log.Write(echo);
      if (!LocateRefDes(t, line.RefDes)) {
        log.Line(QStringLiteral("  UnKnown RefDes"));
        r.UnknownRefDes = true;
        continue;
      }
      log.Line();
      job.JobModified = true;
      for (TNumber *n : {&x, &y, &rot})
        if (n->Valid)
          n->Value = RoundToInt(n->Shown.toDouble());
      if (top ? job.ForceCWTop : job.ForceCWBot)
        rot.Value = CheckedSub(0, rot.Value);
      if (rot.Valid)
        rot.Value = NormalizeRotation(rot.Value);
      const QString side = top ? QStringLiteral("T") : QStringLiteral("B");

      const int32_t inX = x.Value, inY = y.Value, inRot = rot.Value;
      if (package == Unassigned)
        package = Str(t, "Package");
      bool aligned = true;
      if (job.AlignmentOn && !package.isEmpty() && UpperCaseAscii(package) != Unassigned) {
        try {
          ApplyDecalAlignment(line.Decal + QLatin1Char('@') + package, x.Value, y.Value,
                              rot.Value, side);
        } catch (const EIntOverflow &) {
          aligned = false;
        }
      }
      if (!aligned || OutOfRange(x.Value) || OutOfRange(y.Value)) {
        log.Line(OutOfRangeNote(QStringLiteral("X %1, Y %2 after the decal alignment")
                                    .arg(x.Value)
                                    .arg(y.Value)));
        log.Line();
        --r.Accepted;
        ++r.OutOfRange;
        continue;
      }
      // A decal the table cannot hold whole is cut to fit, said under its
      // line, and remembered: a cut name is never mapped or aligned.
      QString decal = line.Decal;
      if (decal != Unassigned && acceptDecals && decalWidth > 0 && decal.size() > decalWidth) {
        decal.truncate(decalWidth);
        NoteCutDecal(decal, line.Decal);
        log.Line(QStringLiteral("Above Line Contained a ") +
                 LongerThanText(QStringLiteral("PCB Decal"), decalWidth) +
                 QStringLiteral(", Cut to: ") + decal);
        log.Line();
      }
      const QString placed = MarkPlacedFromXYRS(Str(t, "Placed"));
      const bool smt = PackageSMT(package, t.FieldByName(QStringLiteral("SMT_Part")).AsBoolean());
      if (t.FieldByName(QStringLiteral("Status")).AsInteger() != 0) {
        log.Line(QStringLiteral("Above Line Contains a Repeated Ref Des: ") + line.RefDes);
        log.Line();
        r.MultipleAssignments = true;
      }

      t.Edit();
      Set(t, "Status", 1);
      if (x.Valid) {
        Set(t, "XLocation", x.Value);
        Set(t, "InXLocation", inX);
      }
      if (y.Valid) {
        Set(t, "YLocation", y.Value);
        Set(t, "InYLocation", inY);
      }
      if (rot.Valid) {
        Set(t, "Rotation", rot.Value);
        Set(t, "InRotation", inRot);
      }
      Set(t, "SMT_Part", smt);
      Set(t, "Side", side);
      Set(t, "Placed", placed);
      if (decal != Unassigned && acceptDecals)
        Set(t, "PCBDecal", decal);
      if (package != Unassigned)
        Set(t, "Package", package);
      t.Post();
    }
    r.LastText = text;
    r.Failed = got == TPluginRead::Failed;
    if (r.Failed)
      failure = lib.Fault().isEmpty() ? PluginFailureReason() : lib.FaultText();
    // A read that failed or gave nothing leaves the alignments as they were.
    else if (!job.AlignmentOn && r.Accepted > 0)
      ClearAOT();
  }
  lib.Unload();
  job.ColumnMap = ReadCsvFieldCols();

  log.Line(QStringLiteral("Input File Finished"));
  log.Line();
  log.Line(QStringLiteral("Input File Errors"));
  const std::pair<int, QString> ignored[] = {
      {r.TooLong, QStringLiteral("Reference Designator Too Long")},
      {r.BadRefDes, QStringLiteral("Bad Reference Designator")},
      {r.NoRefDes, QStringLiteral("No Reference Designator")},
      {r.NoSide, QStringLiteral("No Side")},
      {r.OutOfRange, QStringLiteral("Value Out of Range (more than %1)").arg(XYRSValueLimit)},
  };
  for (const auto &[count, reason] : ignored)
    if (count > 0) {
      log.Line(QStringLiteral("   %1 Lines Ignored: ").arg(count) + reason);
      r.BadInput = true;
    }
  if (PluginErrorLogExists()) {
    // A plug-in reports every line it refuses; the log lists a bounded few.
    const TPluginReports reports = ReadPluginReports();
    LogPluginReports(log, reports);
    for (const QString &refDes : reports.Named)
      namedNotRead.insert(RefusedLinePart(refDes));
    r.BadInput = true;
  } else if (!r.BadInput) {
    log.Line(QStringLiteral("   No Input File Errors"));
  }
  DeletePluginErrorLog();
  for (t.First(); !t.Eof(); t.Next()) {
    if (t.FieldByName(QStringLiteral("Status")).AsInteger() != 0)
      continue;
    if (r.Missing++ == 0) {
      log.Line();
      log.Line(QStringLiteral("Components Missing from XYRS File"));
    }
    log.Line(PadTo(Str(t, "RefStr"), 8) + QStringLiteral("  No XYRS Data Found") +
             (namedNotRead.contains(UpperCaseAscii(Str(t, "RefStr")))
                  ? QStringLiteral(" (Named on a Line Not Read, see above)")
                  : QString()));
  }
  if (r.Missing == 0) {
    log.Line();
    // A line left out may have been meant for a part that has its data.
    log.Line(r.BadInput ? QStringLiteral("Every Component Got XYRS Data, but Lines of the File "
                                         "were Not Taken (see above)")
                        : QStringLiteral("All Components Have XYRS Data"));
  }
  if (r.MultipleAssignments) {
    log.Line();
    log.Line(QStringLiteral("Some Reference Designators received Multiple XYRS Assignments"));
  }
  log.Close();

  if (r.Failed)
    ShowMessage(QStringLiteral("Plug-in Read Error, Input Stopped: ") + failure);
  if (r.Accepted > 0 || r.TooLong > 0 || r.OutOfRange > 0) {
    if (r.MultipleAssignments)
      ShowMessage(QStringLiteral("Some Reference Designators received Multiple XYRS Assignments."));
    if (r.UnknownRefDes)
      ShowMessage(QStringLiteral("Unknown Reference Designators Detected."));
    if (r.Missing > 0)
      ShowMessage(QStringLiteral("Components Missing from XYRS Data."));
    if (r.BadInput)
      ShowMessage(QStringLiteral("Bad Input Data Detected"));
    if (r.Accepted > 0)
      r.FileStamp = ImportFileStamp(fileName);
    ShellOpen(nullptr, QString(), r.LogFileName);
  } else if (r.BadInput && !r.Failed) {
    // Lines were read and none taken: no empty file.
    ShowMessage(QStringLiteral("No Line Taken from ") + fileName +
                QStringLiteral(": Bad Input Data Detected. Review Log File: ") + r.LogFileName);
    ShellOpen(nullptr, QString(), r.LogFileName);
  } else if (r.Loaded && !r.Failed &&
             UpperCaseAscii(r.LastText) != QLatin1String("USER CANCELED")) {
    // Only a file the plug-in read is said to be empty.
    ShowMessage(EmptyInputText(fileName, r.LogFileName));
  }
  return r;
}

bool WriteOutputNetlist(const QString &pluginFileName, const QString &inputNetlist,
                        const QString &outputNetlist, TDataTable &bom, TDataTable *decalMap) {
  // The plug-in merges the decals into a PADS netlist: a file of another
  // kind is refused before the plug-in sees it or writes anything.
  if (const TFileKind kind = ForeignKind(inputNetlist, TFileKind::PadsNetlist);
      kind != TFileKind::Text) {
    ShowMessage(ForeignFileText(inputNetlist, kind, QStringLiteral("PADS Netlist")));
    return false;
  }
  TPluginProcess lib;
  if (!lib.Load(pluginFileName)) {
    ShowMessage(BadPluginMessage(NetlistPlugin, pluginFileName, lib.ErrorString()));
    return false;
  }
  if (const QStringList missing =
          lib.Missing({TARNWICK_PLUGIN_SETFILE, TARNWICK_PLUGIN_PUTPART, TARNWICK_PLUGIN_DOIT});
      !missing.isEmpty()) {
    ShowMessage(MissingExportsMessage(pluginFileName, missing));
    return true;
  }
  lib.SetFiles(inputNetlist, outputNetlist);
  const QString index = bom.IndexName();
  bom.SetIndexName(QString());
  for (bom.First(); !bom.Eof(); bom.Next()) {
    const QString decal = UpperCaseAscii(TrimBlanks(Str(bom, "PCBDecal")));
    if (decal.isEmpty() || decal == Unassigned ||
        !bom.FieldByName(QStringLiteral("InPCB")).AsBoolean())
      continue;
    const QString refDes = Str(bom, "RefStr");
    const QString userDecal = GetUserDecalName(decalMap, refDes, Str(bom, "RefType"), decal);
    if (!lib.PutPart(refDes, userDecal))
      break;
  }
  bom.SetIndexName(index);
  if (lib.Fault().isEmpty())
    lib.Doit();
  if (!lib.Fault().isEmpty()) {
    ShowMessage(lib.FaultText() + QStringLiteral(" The output netlist ") + outputNetlist +
                QStringLiteral(" may be incomplete."));
    return false;
  }
  return true;
}
