#include "ImportParts.h"

#include "DataLayer.h"
#include "FileKind.h"
#include "JobFile.h"
#include "LineItems.h"
#include "Messages.h"
#include "OptionData.h"
#include "PluginHost.h"
#include "PluginProcess.h"
#include "UtilFiles.h"
#include "UtilRefDes.h"
#include "UtilText.h"

#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <vector>

TImportHooks ImportHooks;

const QString Unassigned = QStringLiteral("UNASSIGNED");

namespace {

const QString None = QStringLiteral("NONE");

bool IsWordChar(QChar c) {
  const ushort u = c.unicode();
  return (u >= 33 && u <= 43) || (u >= 48 && u <= 57) || (u >= 64 && u <= 122);
}

void SetStr(TDataTable &t, const char *field, const QString &value) {
  t.FieldByName(QLatin1String(field)).SetAsString(value);
}
void SetInt(TDataTable &t, const char *field, int64_t value) {
  t.FieldByName(QLatin1String(field)).SetAsInteger(value);
}
void SetBool(TDataTable &t, const char *field, bool value) {
  t.FieldByName(QLatin1String(field)).SetAsBoolean(value);
}
QString Str(TDataTable &t, const char *field) {
  return t.FieldByName(QLatin1String(field)).AsString();
}

// The new-part rule: one row for a line not yet in the table.
void InsertNewPart(TDataTable &t, TPartsListLine line, const QString &package) {
  QString pkg = package;
  if (line.PartNum.isEmpty())
    line.PartNum = Unassigned;
  if (line.Desc.isEmpty()) {
    line.Desc = line.Value + QLatin1Char(' ') + line.Decal;
    PutPartTypeFirst(RefDesPrefix(line.RefDes), line.Desc);
  }
  if (line.Value == None)
    line.Value = QStringLiteral("None");
  const bool smt = PackageSMT(pkg, false);
  if (line.Decal == None)
    pkg = line.Decal = Unassigned;
  if (line.PartNum == None)
    line.PartNum = Unassigned;

  t.Append();
  SetInt(t, "Status", 1);
  SetStr(t, "RefStr", line.RefDes);
  SetInt(t, "SortNum", RefDesSequence(line.RefDes));
  SetStr(t, "RefType", RefDesPrefix(line.RefDes));
  SetStr(t, "PartNum", line.PartNum);
  SetStr(t, "SCH_Value", line.Value);
  SetStr(t, "BOM_Value", line.Value);
  SetBool(t, "BOM_Part", true);
  SetBool(t, "SCH_Part", true);
  SetBool(t, "SMT_Part", smt);
  SetStr(t, "Package", pkg);
  SetStr(t, "PCBDecal", line.Decal);
  SetStr(t, "Desc", line.Desc);
  SetBool(t, "Stuffed", line.Stuff.isEmpty() || line.Stuff == None);
  SetNewPartDefaults(t);
  t.Post();
}

// A line for a part already in the table (the cursor is on it). Returns
// the decal the part keeps when the line names another decal but the same
// value and part number (a decal is taken only with a changed part), else "".
QString UpdatePart(TDataTable &t, TPartsListLine line, QString package) {
  // A job started from a netlist may hold the part type "value@decal": its
  // value is what the line's value is compared with.
  const QString storedValue = JobSchematicValue(Str(t, "SCH_Value"), Str(t, "BOM_Value"));
  const QString storedPartNum = Str(t, "PartNum");
  // The stored value may have been through a save and reopen, which turns
  // "~" into blanks: the line's value is compared in that form too.
  const bool changed = UpperCaseAscii(JobStoredText(storedValue)) !=
                           UpperCaseAscii(JobStoredText(line.Value)) ||
                       (!line.PartNum.isEmpty() && line.PartNum != Unassigned &&
                        UpperCaseAscii(line.PartNum) != UpperCaseAscii(storedPartNum));
  const bool smt = PackageSMT(package, t.FieldByName(QStringLiteral("SMT_Part")).AsBoolean());

  t.Edit();
  if (line.Decal == None) {
    SetStr(t, "Package", Unassigned);
    SetStr(t, "PCBDecal", Unassigned);
    package = line.Decal = Unassigned;
  }
  if (line.PartNum == None) {
    line.PartNum = Unassigned;
    SetStr(t, "PartNum", Unassigned);
  }
  if (line.Stuff == None)
    SetBool(t, "Stuffed", true);
  else if (!line.Stuff.isEmpty())
    SetBool(t, "Stuffed", false);
  if (package != Unassigned)
    SetStr(t, "Package", package);
  if (line.Value == None) {
    SetStr(t, "SCH_Value", QStringLiteral("None"));
    SetStr(t, "BOM_Value", QStringLiteral("None"));
  } else {
    SetStr(t, "SCH_Value", line.Value);
    if (changed)
      SetStr(t, "BOM_Value", line.Value);
  }
  if (changed) {
    SetStr(t, "PartNum", Unassigned);
    SetStr(t, "Package", Unassigned);
  }
  SetBool(t, "SMT_Part", smt);
  SetBool(t, "BOM_Part", true);
  SetBool(t, "SCH_Part", true);
  SetInt(t, "Status", t.FieldByName(QStringLiteral("Status")).AsInteger() | 1);
  if (changed && !line.PartNum.isEmpty() && line.PartNum != Unassigned)
    SetStr(t, "PartNum", line.PartNum);
  if (changed && !line.Decal.isEmpty() && line.Decal != Unassigned)
    SetStr(t, "PCBDecal", line.Decal);
  if (changed && !line.Desc.isEmpty())
    SetStr(t, "Desc", line.Desc);
  t.Post();
  const QString kept = Str(t, "PCBDecal");
  if (!changed && !line.Decal.isEmpty() && line.Decal != Unassigned &&
      UpperCaseAscii(kept) != line.Decal)
    return kept;
  return QString();
}

} // namespace

QString LongerThanText(const QString &field, int width) {
  return field + QStringLiteral(" Longer than %1 Characters").arg(width);
}

QString LongerThanNote(const QString &field, int width, const QString &value) {
  return QStringLiteral("Above Line Contained a ") + LongerThanText(field, width) +
         QStringLiteral(", Line Ignored: ") + value;
}

namespace {

// Rows that got no line of this read and came from the schematic side.
bool GotNoLine(TDataTable &t) {
  return t.FieldByName(QStringLiteral("Status")).AsInteger() == 0 &&
         t.FieldByName(QStringLiteral("InSCH")).AsBoolean();
}

// Of those, the rows the file does not name at all: a part named on a line
// that was not read is no part missing from the file.
bool IsAbsent(TDataTable &t, const QSet<QString> &namedNotRead) {
  return GotNoLine(t) &&
         !namedNotRead.contains(UpperCaseAscii(t.FieldByName(QStringLiteral("RefStr")).AsString()));
}

enum class TReadMode { Import, Load };

// True for the first line of a designator in this file (a-z compared
// without case, as every store of designators does).
bool FirstOfFile(QSet<QString> &seen, const QString &refDes) {
  const QString key = UpperCaseAscii(refDes);
  if (seen.contains(key))
    return false;
  seen.insert(key);
  return true;
}

// Adds a designator named on a line that was not read, once (named holds
// those added so far).
void NameNotRead(TPartsListResult &r, QSet<QString> &named, const QString &refDes) {
  const QString key = UpperCaseAscii(refDes);
  if (!key.isEmpty() && !named.contains(key)) {
    named.insert(key);
    r.NamedNotRead << key;
  }
}

// The lines the plug-in refused and reported by their numbers: every one
// counted, and the designators they name kept, however many the log lists.
void TakeRefusedLines(TPartsListResult &r, const TPluginReports &reports, QSet<QString> &named) {
  r.Refused = reports.Refused;
  r.RefusalsIncomplete = reports.Incomplete;
  for (const QString &refDes : reports.Named)
    NameNotRead(r, named, RefusedLinePart(refDes));
}

const QString NothingTakenText =
    QStringLiteral(" Nothing of the File was Taken: No Part was Added, Changed or Deleted.");

// Lines the host or the plug-in refused, every kind counted alike.
int RefusedLines(const TPartsListResult &r) {
  return r.BadRefDes + r.DesignatorOnly + r.Refused;
}

const QString DesignatorOnlyText =
    QStringLiteral("Designator Only, No Value, Part Number or Decal");
const QString DesignatorOnlyNote = QStringLiteral("Above Line Contained a ") + DesignatorOnlyText +
                                   QStringLiteral(", Line Ignored: ");

// A line that names a designator and nothing else a part is made of.
bool IsDesignatorOnly(const TPartsListLine &line) {
  return line.Value.isEmpty() && line.PartNum.isEmpty() &&
         (line.Decal.isEmpty() || line.Decal == Unassigned);
}

QString RefusedWholeText(const TPartsListResult &r) {
  return QStringLiteral("Most Lines of the File were Refused or Repeated (%1 of %2), "
                        "the File is No Parts List: No Part was Added, Changed or Deleted.")
      .arg(RefusedLines(r) + r.Repeated)
      .arg(r.Read + r.Refused);
}

// One judged line into the table: a new part, or the update of the part
// of its designator.
void ApplyLine(TDataTable &t, TPartsListJob &job, TPartsListLine line, TReadMode mode,
               TPartsListResult &r) {
  if (line.Value.isEmpty() || UpperCaseAscii(line.Value) == None)
    line.Value = None;
  const QString package = UserDecalPackage(job.UserDecalMap, line.Decal);
  const bool found = LocateRefDes(t, line.RefDes);
  if (mode == TReadMode::Import) {
    job.JobModified = true;
    if (found) {
      if (const QString kept = UpdatePart(t, line, package); !kept.isEmpty())
        r.DecalsKept << PadTo(line.RefDes, 7) + QStringLiteral("  kept ") + kept +
                            QStringLiteral(", the list names ") + line.Decal;
    } else {
      InsertNewPart(t, line, package);
      ++r.NewParts;
    }
  } else {
    InsertNewPart(t, line, package);
  }
  ++r.Accepted;
}

// The missing-parts block of an import's log: the parts that got no line,
// and apart from them those the file names only on lines not read (kept).
// A read stopped by an error does not know what the rest of the file names,
// and a file of which no line was read is no list of the job's parts: they
// list no part as missing.
void LogMissingParts(TImportLog &log, TDataTable &t, TPartsListResult &r) {
  log.Line();
  if (r.Failed || r.Accepted == 0 || r.RefusalsIncomplete) {
    log.Line((r.Failed               ? QStringLiteral("The Read Stopped Early")
              : r.RefusalsIncomplete ? QStringLiteral("Not Every Refused Line was Reported")
                                     : QStringLiteral("No Line of the File was Read")) +
             QStringLiteral(": No Part is Taken as Missing, None is Deleted."));
    return;
  }
  log.Line(QStringLiteral("Checking for existing parts that did not receive data."));
  log.Line();
  const QSet<QString> named(r.NamedNotRead.begin(), r.NamedNotRead.end());
  const auto partLine = [&t] {
    return PadTo(Str(t, "RefStr"), 7) + QStringLiteral("  ") + PadTo(Str(t, "SCH_Value"), 15) +
           QStringLiteral("  ") + PadTo(Str(t, "PartNum"), 20) + QStringLiteral("  ") +
           PadTo(Str(t, "PCBDecal"), 15) + QLatin1Char(' ') + Str(t, "Desc");
  };
  QStringList kept;
  for (t.First(); !t.Eof(); t.Next()) {
    if (!GotNoLine(t))
      continue;
    if (!IsAbsent(t, named)) {
      kept << partLine();
      continue;
    }
    ++r.Missing;
    log.Line(partLine());
  }
  log.Line(r.Missing == 0
               ? QStringLiteral("All Part received data.")
               : QString::number(r.Missing) + QStringLiteral(" Parts did not receive data"));
  if (!kept.isEmpty()) {
    log.Line();
    log.Line(QString::number(kept.size()) +
             QStringLiteral(" Parts Named Only on Lines Not Read (see above), Kept:"));
    for (const QString &line : kept)
      log.Line(line);
  }
  // A file mostly refused is no list of the job's parts: parts it did
  // not name are kept.
  r.MostlyRefused = MostLinesRefused(RefusedLines(r), r.Read + r.Refused);
  if (r.Missing > 0 && r.MostlyRefused)
    log.Line(QStringLiteral("Most Lines of the File were Refused, No Part is Deleted."));
}

// "No Part Read from <file>: <why> Review Log File: <log>".
QString NoPartReadText(const QString &fileName, const QString &why, const QString &logFileName) {
  return QStringLiteral("No Part Read from ") + fileName + QStringLiteral(": ") + why +
         QStringLiteral(" Review Log File: ") + logFileName;
}

// The read both commands share: binding, log, line loop, summary.
TPartsListResult ReadPartsList(const QString &fileName, TPartsListJob &job, TReadMode mode) {
  TPartsListResult r;
  TDataTable &t = *job.Table;
  // A file of another format is refused before anything is bound, logged
  // or changed: many lines of a Gerber layer look like list lines.
  if (const TFileKind kind = ForeignKind(fileName); kind != TFileKind::Text) {
    r.RefusedWhole = true;
    r.Foreign = true;
    ShowMessage(ForeignFileText(fileName, kind, QStringLiteral("Parts List")));
    return r;
  }
  TPluginProcess lib;
  if (!lib.Load(job.PluginFileName)) {
    ShowMessage(BadPluginMessage(PartsListPlugin, job.PluginFileName, lib.ErrorString()));
    return r;
  }
  r.Bound = true;
  DeletePluginErrorLog();
  TImportLog log(fileName, QStringLiteral("IPL_Log.txt"));
  r.LogFileName = log.FileName();
  log.Line(QStringLiteral(
      "RefDes   Value          PartNum               Decal             Stuff   Desc"));
  t.SetIndexName(QString());
  // A longer designator would be cut by the table and could take another
  // part's name.
  const int refWidth = t.FieldByName(QStringLiteral("RefStr")).Size();
  // A key field refuses a longer part number; the line is left out whole.
  const int partNumWidth = t.FieldByName(QStringLiteral("PartNum")).Size();

  TPluginReports reports;
  if (const QStringList missing = lib.Missing({TARNWICK_PLUGIN_SETFILE, TARNWICK_PLUGIN_GETSTR});
      !missing.isEmpty()) {
    ShowMessage(MissingExportsMessage(job.PluginFileName, missing));
  } else {
    r.Loaded = true;
    WriteCsvFieldCols(job.ColumnMap);
    lib.SetFile(fileName);
    // Every line is read and judged before any part is touched, so that a
    // file that is no parts list changes nothing.
    std::vector<TPartsListLine> taken;
    QSet<QString> seen, named;
    QString text;
    TPluginRead got;
    while ((got = lib.GetStr(text)) == TPluginRead::Line) {
      const TPartsListLine line = TakePartsListLine(text);
      ++r.Read;
      log.Line(PartsListEchoLine(line));
      // A name of designator characters too long for the field is said as
      // such; any other is judged by the designator rule below.
      if (refWidth > 0 && line.RefDes.size() > refWidth && !RefDesPrefix(line.RefDes).isEmpty()) {
        log.Line(LongerThanNote(RefDesField, refWidth, line.RefDes));
        log.Line();
        ++r.TooLong;
        r.Warnings = true;
        continue;
      }
      // No designator by the designator rule: a blank, a quote, a comma or
      // a "." (a value, a comma-separated line), no number or a leading
      // digit. A line refused for its designator still names it, so the
      // part it names is not taken as missing.
      if (const QString fault = RefDesFault(line.RefDes); !fault.isEmpty()) {
        log.Line(QStringLiteral("Above Line Contained Bad Reference Designator, Line Ignored: ") +
                 (line.RefDes.isEmpty() ? fault : line.RefDes + QStringLiteral(" (") + fault +
                                                      QLatin1Char(')')));
        log.Line();
        ++r.BadRefDes;
        r.Warnings = true;
        NameNotRead(r, named, RefusedLinePart(line.RefDes));
        continue;
      }
      // A designator and nothing the part is made of: no list of parts (a
      // positions file, a list of names) clears what the job holds.
      if (IsDesignatorOnly(line)) {
        log.Line(DesignatorOnlyNote + line.RefDes);
        log.Line();
        ++r.DesignatorOnly;
        r.Warnings = true;
        NameNotRead(r, named, line.RefDes);
        continue;
      }
      if (partNumWidth > 0 && line.PartNum.size() > partNumWidth) {
        log.Line(LongerThanNote(PartNumField, partNumWidth, line.PartNum));
        log.Line();
        ++r.TooLongPartNum;
        r.Warnings = true;
        NameNotRead(r, named, line.RefDes);
        continue;
      }
      const bool repeated = !FirstOfFile(seen, line.RefDes);
      if (repeated) {
        log.Line(QStringLiteral("Above Line Contains a Repeated Ref Des: ") + line.RefDes);
        if (mode == TReadMode::Import)
          log.Line();
        ++r.Repeated;
        r.Warnings = true;
        // A list is read into another table by the new-part rule: the
        // first line of a designator stands.
        if (mode == TReadMode::Load)
          continue;
      }
      taken.push_back(line);
    }
    r.LastText = text;
    r.Failed = got == TPluginRead::Failed;
    r.PluginFault = lib.Fault();
    if (r.Failed)
      r.Warnings = true;
    reports = ReadPluginReports();
    TakeRefusedLines(r, reports, named);
    // Most lines refused or repeated: the file is no parts list of this job.
    // A read cut short by a failure keeps what it read, as before.
    r.RefusedWhole = !r.Failed && !taken.empty() &&
                     MostLinesRefused(RefusedLines(r) + r.Repeated, r.Read + r.Refused);
    // A plug-in that crashed or hung may have handed over anything: the
    // job is left as it was.
    if (!r.RefusedWhole && r.PluginFault.isEmpty()) {
      if (mode == TReadMode::Import)
        ClearFedBits(t);
      for (const TPartsListLine &line : taken)
        ApplyLine(t, job, line, mode, r);
    }
  }
  job.ColumnMap = ReadCsvFieldCols();

  log.Line();
  if (mode == TReadMode::Import)
    log.Line(QStringLiteral("Input File Finished.  ") +
             (r.NewParts > 0 ? QString::number(r.NewParts) + QStringLiteral(" New Parts Detected.")
                             : QStringLiteral(" No New Parts Detected.")));
  else
    log.Line(QStringLiteral("Input File Finished.  "));
  log.Line();
  log.Line();
  if (r.BadRefDes > 0) {
    log.Line(QString::number(r.BadRefDes) +
             QStringLiteral(" Lines Ignored: Bad Reference Designator"));
    log.Line();
  }
  if (r.DesignatorOnly > 0) {
    log.Line(QString::number(r.DesignatorOnly) + QStringLiteral(" Lines Ignored: ") +
             DesignatorOnlyText);
    log.Line();
  }
  if (r.TooLong > 0) {
    log.Line(QString::number(r.TooLong) + QStringLiteral(" Lines Ignored: ") +
             LongerThanText(RefDesField, refWidth));
    log.Line();
  }
  if (r.TooLongPartNum > 0) {
    log.Line(QString::number(r.TooLongPartNum) + QStringLiteral(" Lines Ignored: ") +
             LongerThanText(PartNumField, partNumWidth));
    log.Line();
  }
  if (PluginErrorLogExists()) {
    if (!r.Loaded)
      reports = ReadPluginReports();
    if (r.Refused > 0) {
      log.Line(QString::number(r.Refused) +
               QStringLiteral(" Lines Ignored: Refused by the Input List Processor"));
      log.Line();
    }
    log.Line(QStringLiteral("Input File Warnings: Check following lines for invalid data."));
    log.Line();
    LogPluginReports(log, reports);
    r.Warnings = true;
  } else {
    log.Line(QStringLiteral("No Input File Warnings"));
  }
  if (r.Warnings) {
    log.Line();
    log.Line(QStringLiteral("Input Warnings Detected. Check Above File."));
  }

  if (!r.DecalsKept.isEmpty()) {
    // Same value and part number: the job's decal stands, and is said.
    log.Line();
    log.Line(QString::number(r.DecalsKept.size()) +
             QStringLiteral(" Parts Kept Their Decal (Same Value and Part Number, Another "
                            "Decal in the List):"));
    for (const QString &line : r.DecalsKept)
      log.Line(line);
    r.Warnings = true;
  }
  if (r.RefusedWhole) {
    log.Line();
    log.Line(RefusedWholeText(r));
  } else if (mode == TReadMode::Import) {
    LogMissingParts(log, t, r);
  }

  const QString failure = !r.PluginFault.isEmpty() ? lib.FaultText()
                          : r.Failed               ? PluginFailureReason()
                                                   : QString();
  if (!r.PluginFault.isEmpty())
    log.Line(failure + NothingTakenText);
  log.Close();
  lib.Unload();
  if (!r.PluginFault.isEmpty())
    ShowMessage(failure + NothingTakenText);
  else if (r.Failed)
    ShowMessage(QStringLiteral("Plug-in Read Error, Input Stopped: ") + failure);
  // Skipped lines are no empty input: the log says why they were skipped.
  const int tooLong = r.TooLong + r.TooLongPartNum;
  if (r.RefusedWhole) {
    ShowMessage(NoPartReadText(fileName, RefusedWholeText(r), r.LogFileName));
    ShellOpen(nullptr, QString(), r.LogFileName);
    DeletePluginErrorLog();
    return r;
  }
  if (r.Warnings && (r.Accepted > 0 || tooLong > 0))
    ShowMessage(QStringLiteral("Warnings or Errors Detected. Review Log File."));
  DeletePluginErrorLog();
  if (r.Accepted > 0) {
    r.FileStamp = ImportFileStamp(fileName);
    ShellOpen(nullptr, QString(), r.LogFileName);
  } else if (tooLong > 0) {
    ShellOpen(nullptr, QString(), r.LogFileName);
  } else if (RefusedLines(r) > 0) {
    const QString why = r.BadRefDes + r.Refused > 0
                            ? QStringLiteral("no line of the file is in the fixed-column layout.")
                            : QStringLiteral("every line names a designator only, with no value, "
                                             "part number or decal.");
    ShowMessage(NoPartReadText(fileName, why, r.LogFileName));
    ShellOpen(nullptr, QString(), r.LogFileName);
  } else if (r.Loaded && !r.Failed && !IsCancelText(r.LastText)) {
    // Only a file the plug-in read is said to be empty.
    ShowMessage(EmptyInputText(fileName, r.LogFileName));
  }
  return r;
}

} // namespace

QString EmptyInputText(const QString &fileName, const QString &logFileName) {
  return QStringLiteral("Input File was Empty: ") + fileName + QStringLiteral("  Log File: ") +
         logFileName;
}

bool MostLinesRefused(int refused, int lines) {
  return lines > 0 && 2 * refused > lines;
}

bool PackageSMT(const QString &package, bool fallback) {
  bool smt = fallback;
  if (package != Unassigned && ImportHooks.FindPackageSMT &&
      ImportHooks.FindPackageSMT(package, smt))
    return smt;
  return fallback;
}

QString UserDecalPackage(TDataTable *udm, const QString &decal) {
  if (!udm || !udm->Active() || !udm->Locate(QStringLiteral("DecalName"), {decal}))
    return Unassigned;
  return udm->FieldByName(QStringLiteral("Package")).AsString();
}

void ClearFedBits(TDataTable &t) {
  for (t.First(); !t.Eof(); t.Next()) {
    t.Edit();
    t.FieldByName(QStringLiteral("Status")).SetAsInteger(0);
    t.Post();
  }
}

void SetNewPartDefaults(TDataTable &t) {
  for (const char *f :
       {"XLocation", "YLocation", "Rotation", "InXLocation", "InYLocation", "InRotation"})
    SetInt(t, f, 0);
  SetStr(t, "Side", QStringLiteral("T"));
  for (const char *f : {"InBOM", "InPCB", "InSCH"})
    SetBool(t, f, true);
  SetStr(t, "Placed", QStringLiteral("U"));
  SetInt(t, "PageNum", 0);
  SetInt(t, "PageColor", 0);
  SetInt(t, "BOMPntr", -1);
}

QString PartTypeName(const QString &refType) {
  if (refType == QLatin1String("!"))
    return QStringLiteral("DUMB_RefDes");
  QString name;
  for (const auto &[letter, type] : SystemOptions.RefDesMap)
    if (letter.compare(refType, Qt::CaseInsensitive) == 0) {
      name = type;
      break;
    }
  return name.isEmpty() ? QStringLiteral("Other") : name;
}

void PutPartTypeFirst(const QString &refType, QString &desc) {
  const QString typeName = PartTypeName(refType);
  const QString upperName = UpperCaseAscii(typeName);
  const int len = upperName.size();
  QString rest = desc;
  int p = UpperCaseAscii(desc).indexOf(upperName);
  while (len > 0 && p >= 0) {
    desc[p] = QChar(desc[p].unicode() + 1);
    const bool startsWord = p == 0 || !IsWordChar(rest[p - 1]);
    const bool endsWord = p + len >= rest.size() || !IsWordChar(rest[p + len]);
    if (startsWord && endsWord) {
      rest.remove(p, len);
      desc.remove(p, len);
    }
    p = UpperCaseAscii(desc).indexOf(upperName);
  }
  if (!rest.isEmpty() && rest[0] != QLatin1Char(' ') && rest[0] != QLatin1Char(','))
    rest.prepend(QLatin1Char(' '));
  desc = typeName + rest;
}

TPartsListLine TakePartsListLine(const QString &text) {
  QString rest = text;
  TPartsListLine line;
  line.RefDes = UpperCaseAscii(NextField(rest));
  line.Value = TrimBlanks(NextField(rest));
  line.PartNum = UpperCaseAscii(NextField(rest));
  line.Decal = UpperCaseAscii(NextField(rest));
  if (line.Decal.isEmpty())
    line.Decal = Unassigned;
  line.Stuff = UpperCaseAscii(NextField(rest));
  line.Desc = TrimBlanks(rest);
  if (!line.Desc.isEmpty() && !line.Desc.startsWith(QLatin1Char('=')))
    PutPartTypeFirst(RefDesPrefix(line.RefDes), line.Desc);
  return line;
}

QString PartsListEchoLine(const TPartsListLine &line) {
  return PadTo(line.RefDes, 7) + QStringLiteral("  ") + PadTo(line.Value, 15) +
         QStringLiteral("  ") + PadTo(line.PartNum, 20) + QStringLiteral("  ") +
         PadTo(line.Decal, 15) + QLatin1Char(' ') + PadTo(line.Stuff, 5) + QStringLiteral("  ") +
         line.Desc;
}

QString ImportFileStamp(const QString &fileName) {
  return QFileInfo(fileName).fileName() + QLatin1Char(' ') +
         QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("MMM. d, yyyy hh:mm"));
}

TPartsListResult ImportPartsList(const QString &fileName, TPartsListJob &job) {
  TPartsListResult r = ReadPartsList(fileName, job, TReadMode::Import);
  if (r.Accepted > 0 && r.Missing > 0 && !r.MostlyRefused) {
    const QString n = QString::number(r.Missing);
    const QString question = QStringLiteral("No data for ") + n + QStringLiteral(" Parts.") +
                             QStringLiteral("  Delete all ") + n + QStringLiteral(" Parts?");
    if (MessageDlg(question, TMsgDlgType::mtWarning, mbYes | mbNo, mbNo) == mrYes) {
      TDataTable &t = *job.Table;
      const QSet<QString> named(r.NamedNotRead.begin(), r.NamedNotRead.end());
      t.First();
      while (!t.Eof()) {
        if (IsAbsent(t, named))
          t.Delete();
        else
          t.Next();
      }
    }
  }
  return r;
}

TPartsListResult LoadPartsList(const QString &fileName, TPartsListJob &job) {
  job.Table->EmptyTable();
  if (!QFileInfo::exists(fileName))
    return {};
  return ReadPartsList(fileName, job, TReadMode::Load);
}
