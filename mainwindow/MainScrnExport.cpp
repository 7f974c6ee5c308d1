/*
 * Exports the open job's bill-of-materials data to four text formats: an OrCad back-annotation
 * file, a placement list, an XYRS list and a CSV bill. Each command first checks JobTablesReady,
 * then gets an output name, either asked for through AskOutputFile or derived from JobFileName. It
 * then builds the lines with a layout function over the BOM or report table, writes them with
 * WriteTextLines and opens the file. The layout functions walk their table from First to Eof, so
 * they leave its cursor at the end, and XYRSLines also switches the table's index for its duration
 * through TIndexScope. The CSV command rebuilds the line-item model and fills the report table
 * before laying it out, and it refreshes the tree when it leaves.
 */
#include "MainScrnExport.h"

#include "BuildInfo.h"
#include "Checked.h"
#include "FileChoice.h"
#include "GlobalData.h"
#include "LineItems.h"
#include "MainScrnImport.h"
#include "MenuActions.h"
#include "Messages.h"
#include "NetList.h"
#include "OptionData.h"
#include "PV_DMod.h"
#include "PartLookup.h"
#include "Reports.h"
#include "TW_Data.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QAction>
#include <QFileInfo>

namespace {

// Wraps a Latin-1 literal in a QString; used for all field and index names below.
QString S(const char *text) {
  return QString::fromLatin1(text);
}

// Reads an integer field and formats it in decimal, for example a stored 1250 becomes "1250".
QString Num(TDataTable &t, const char *field) {
  return QString::number(t.FieldByName(S(field)).AsInteger());
}

// A name the user confirmed that is still a pattern ("*.CSV") names no
// file; nothing is written under it.
bool IsFileNamePattern(const QString &path) {
  // Only the file-name part is tested, so "C:\out\*.CSV" counts as a pattern while wildcards in
  // the folder part are not checked.
  const QString name = ExtractFileName(path);
  return name.contains(u'*') || name.contains(u'?');
}

QString DefaultDir() {
  return RemoveBackslash(DefaultFolder(&TSystemOptions::DefaultDir));
}

// Asks for an output file of that extension; "" when cancelled or no file
// was named.
QString AskOutputFile(QWidget *owner, const QString &folder, const QString &name,
                      const QString &filter, const QString &title, const QString &suffix) {
  // An empty folder falls back to the default folder.
  TFileChoice choice{true, folder.isEmpty() ? DefaultDir() : folder, name, filter, title};
  choice.Suffix = suffix;
  const QString chosen = ChooseFile(owner, choice);
  if (chosen.isEmpty())
    return QString();
  // This catches a dialog accepted with its pattern default, such as "*.CSV", left unchanged; the
  // user is told and the caller gets "".
  if (IsFileNamePattern(chosen)) {
    ShowMessage(QStringLiteral("No file name given: ") + chosen);
    return QString();
  }
  return chosen;
}

// The table on another index for a while; the index it had is back at the end.
class TIndexScope {
public:
  // The current index is recorded before the switch so that the destructor can put it back, even
  // when the scope is left by an exception.
  TIndexScope(TDataTable &table, const QString &index)
      : table_(table), previous_(table.IndexName()) {
    table_.SetIndexName(index);
  }
  ~TIndexScope() {
    // Errors are swallowed here because a destructor that throws during unwinding would end the
    // program.
    try {
      table_.SetIndexName(previous_);
    } catch (...) {
    }
  }
  TIndexScope(const TIndexScope &) = delete;
  TIndexScope &operator=(const TIndexScope &) = delete;

private:
  TDataTable &table_;
  QString previous_;
};

// The line items are rebuilt for the bill; the tree follows at the end.
struct TRefreshTreeAtEnd {
  // Exceptions from the hook are shown rather than passed on, so the refresh cannot replace an
  // exception already in flight.
  ~TRefreshTreeAtEnd() {
    try {
      CallHook(FoundationHooks.RefreshTree);
    } catch (const std::exception &e) {
      ShowException(e);
    }
  }
};

bool PartsDatabaseLookup(const QString &partNumber, TPVPNRec &part) {
  // The record is cleared first so that a false return leaves it empty; without a live PV6
  // connection no lookup is tried.
  part.Clear();
  if (!PVData || !PVData->PV6Connection.Connected())
    return false;
  return FindPN(*PVData, partNumber, part);
}

} // namespace

// ---- Layouts ----------------------------------------------------------------

QStringList BackAnnotationLines(TDataTable &bom) {
  QStringList lines{QStringLiteral("\"Reference\"  \"PCB Footprint\" ")};
  // Each row is the quoted RefStr, three spaces, then the quoted PCBDecal.
  for (bom.First(); !bom.Eof(); bom.Next())
    lines << QuoteStr(bom.FieldByName(S("RefStr")).AsString()) + QStringLiteral("   ") +
                 QuoteStr(bom.FieldByName(S("PCBDecal")).AsString());
  return lines;
}

QStringList PlacementListLines(TDataTable &bom) {
  QStringList lines{
      QStringLiteral("RefDes    Decal                         X        Y     Rotation")};
  // Columns: RefStr padded to 10, Package to 24 plus a space, then X, Y and rotation
  // right-justified in 8 each, so 123 becomes five spaces and "123"; rightJustified does not
  // truncate, so longer numbers widen the row.
  for (bom.First(); !bom.Eof(); bom.Next())
    lines << PadTo(bom.FieldByName(S("RefStr")).AsString(), 10) +
                 PadTo(bom.FieldByName(S("Package")).AsString(), 24) + QLatin1Char(' ') +
                 Num(bom, "XLocation").rightJustified(8) + Num(bom, "YLocation").rightJustified(8) +
                 Num(bom, "Rotation").rightJustified(8);
  return lines;
}

QStringList XYRSLines(TDataTable &bom) {
  // Rows come out in RefDesIndx order; the table's own index returns when the function does.
  const TIndexScope byRefDes(bom, S("RefDesIndx"));
  QStringList lines{QStringLiteral(
      "RefDes                     X           Y        Rotate       Side  (XY in Mils)")};
  // Numbers are never cut: a wider one pushes the rest along.
  for (bom.First(); !bom.Eof(); bom.Next())
    lines << PadTo(bom.FieldByName(S("RefStr")).AsString(), 24) + QStringLiteral("  ") +
                 Num(bom, "XLocation").leftJustified(10) + QStringLiteral("  ") +
                 Num(bom, "YLocation").leftJustified(10) + QStringLiteral("  ") +
                 Num(bom, "Rotation").leftJustified(10) + QStringLiteral("  ") +
                 bom.FieldByName(S("Side")).AsString();
  return lines;
}

QStringList CsvBillLines(TDataTable &report, TDataTable *bom, int32_t boards,
                         const TPartSourceLookup &lookup) {
  QStringList lines{QStringLiteral("Find#,Count,Ref_Des,PartNum,Vendor, VendorPN,Manu,ManuPN,"
                                   "Value,PCB_Decal,Package,Description,SMT/THT,Hand/Mach,"
                                   "Stuffed")};
  // Field positions are looked up once rather than per row; they stay -1 only when bom is null,
  // and then they are never read.
  const int smtField = bom ? bom->FieldIndex(S("SMT_Part")) : -1;
  const int placedField = bom ? bom->FieldIndex(S("Placed")) : -1;
  for (report.First(); !report.Eof(); report.Next()) {
    const QString find = Num(report, "Find");
    const QString partNumber = report.FieldByName(S("Part_Number")).AsString();
    int32_t count = 0;
    try {
      // The per-board count is scaled by the number of boards, for example 4 × 25 = 100. An
      // overflow aborts the whole file with a message naming the Find# and part number.
      count = CheckedMul(report.FieldByName(S("Count")).AsInteger(), boards);
    } catch (const EIntOverflow &) {
      throw ECsvCountOverflow(
          QStringLiteral("CSV BOM not written: the count of Find# %1 (%2) times %3 boards is too "
                         "large.")
              .arg(find, partNumber)
              .arg(boards)
              .toStdString());
    }
    TPVPNRec part;
    part.Clear();
    TPVSourceRec source;
    // Only the first source of a found part is used; without a lookup, a match or any source, the
    // four vendor and manufacturer columns stay default.
    if (lookup && lookup(partNumber, part) && !part.Sources.empty())
      source = part.Sources.front();

    const QString refDes = report.FieldByName(S("Ref_Des")).AsString();
    // "Error" remains when there is no BOM table, the Ref_Des is empty or its first designator is
    // not found.
    QString smt = S("Error"), hand = S("Error");
    // Commas are turned into spaces before FirstRefDes picks the first designator from the list.
    const QString first = FirstRefDes(QString(refDes).replace(u',', u' '));
    if (bom && !first.isEmpty() && LocateRefDes(*bom, first)) {
      smt = bom->Field(smtField).AsBoolean() ? S("SMT") : S("THT");
      // Hand placement is recognised by an 'H' anywhere in the Placed text; anything else counts
      // as machine.
      hand = bom->Field(placedField).AsString().contains(u'H') ? S("Hand") : S("Mach");
    }
    // The fields must stay in the header's order: Find#, Count, Ref_Des and so on up to Stuffed,
    // which is empty or "DNI".
    const QStringList fields{find,
                             QString::number(count),
                             refDes,
                             partNumber,
                             source.VendorName,
                             source.VendorPNum,
                             source.ManufacName,
                             source.ManufacNum,
                             report.FieldByName(S("Value")).AsString(),
                             report.FieldByName(S("PCBDecal")).AsString(),
                             report.FieldByName(S("Package")).AsString(),
                             report.FieldByName(S("Description")).AsString(),
                             smt,
                             hand,
                             report.FieldByName(S("Stuffed")).AsBoolean() ? QString() : S("DNI")};
    QStringList quoted;
    // Every field is quoted, empty ones included, so each row has the same 15 columns.
    for (const QString &field : fields)
      quoted << QuoteStr(field);
    lines << quoted.join(QLatin1Char(','));
  }
  return lines;
}

// ---- Names ------------------------------------------------------------------

QString CsvBillFileName(const QString &jobFileName) {
  const QFileInfo job(jobFileName);
  // Only an existing file whose suffix is QZV in any case qualifies. "board.qzv" becomes
  // "board.csv" because the suffix is cut but its dot is kept.
  if (jobFileName.isEmpty() || !job.isFile() || job.suffix().toUpper() != QLatin1String("QZV"))
    return QString();
  return jobFileName.left(jobFileName.size() - job.suffix().size()) + QStringLiteral("csv");
}

QString PlacementListFolder(const QString &jobFileName, const QString &defaultFolder) {
  // Uses the job's folder when the job is an existing file, otherwise defaultFolder.
  const QString folder =
      QFileInfo(jobFileName).isFile() ? QFileInfo(jobFileName).absolutePath() : QString();
  return folder.isEmpty() ? defaultFolder : folder;
}

QString PlacementListName(const QString &jobFileName) {
  // Without a job file the name is the bare suffix. "amp.v2.qzv" gives "amp.v2_PLACE.txt" because
  // completeBaseName keeps every dot but the last.
  if (!QFileInfo(jobFileName).isFile())
    return QStringLiteral("_PLACE.txt");
  return QFileInfo(jobFileName).completeBaseName() + QStringLiteral("_PLACE.txt");
}

QString XYRSExportFileName(const QString &jobFileName, const QString &homeDir) {
  const QFileInfo job(jobFileName);
  const QString folder = job.isFile() ? AddBackslash(job.absolutePath()) : AddBackslash(homeDir);
  // A non-empty job name that is not an existing file still gives its base name, placed in
  // homeDir.
  if (jobFileName.isEmpty())
    return folder + QStringLiteral("XYRS_Export.txt");
  return folder + job.completeBaseName() + QStringLiteral("_XYRS.txt");
}

// ---- Commands -----------------------------------------------------------------

void OrCadUPD1Click(QWidget *owner) {
  try {
    if (!JobTablesReady())
      return;
    // The last netlist's folder and name seed the dialog.
    const QString last = LastNetlistFileName;
    const QString fileName = AskOutputFile(
        owner, RemoveBackslash(ExtractFilePath(last)), BackAnnotationDefaultName(last),
        // The file written is a .upd file: a filter of "*.exp" alone would hide it.
        QStringLiteral("Back-Annotation Files (*.upd);;Export Files (*.exp)"),
        QStringLiteral("Select .UPD File for Output"), QStringLiteral("upd"));
    if (fileName.isEmpty())
      return;
    WriteTextLines(fileName, BackAnnotationLines(*TW_Data->BOMTable));
    ShellOpen(owner, QString(), fileName);
  } catch (const std::exception &e) {
    ShowException(e);
  }
}

bool BOMCSV1Click(QWidget *owner) {
  try {
    if (!JobTablesReady())
      return false;
    // A name beside the job file skips the dialog; batch mode cannot ask, so a missing .QZV ends
    // it there.
    QString fileName = CsvBillFileName(JobFileName);
    if (fileName.isEmpty()) {
      if (CsvBatchMode) {
        ShowMessage(QStringLiteral("No .QZV job file to write the CSV BOM beside: ") + JobFileName);
        return false;
      }
      fileName = AskOutputFile(owner, DefaultDir(), QStringLiteral("*.CSV"),
                               QStringLiteral("CSV Files (*.csv)"),
                               QStringLiteral("Select .CSV File for Output"), QStringLiteral("csv"));
    } else if (QFileInfo::exists(fileName) && !CsvBatchMode) {
      // Interactively, an existing CSV prompts for confirmation or another name; batch mode
      // overwrites it without asking.
      fileName = AskOutputFile(owner, RemoveBackslash(ExtractFilePath(fileName)), fileName,
                               QStringLiteral("CSV Files (*.csv)"),
                               QStringLiteral("Select .CSV File for Output"), QStringLiteral("csv"));
    }
    if (fileName.isEmpty())
      return false;

    // Batch mode, or a missing build-info form, leaves one board.
    int32_t boards = 1;
    if (!CsvBatchMode && BuildInfoForm) {
      BuildInfoForm->hide();
      BuildInfoForm->exec(); // refuses to close on a count that is no integer
      boards = BuildInfoForm->Boards();
    }

    // The lock is checked only after both dialogs, just before writing.
    if (IsFileLocked(fileName)) {
      ShowMessage(QStringLiteral("Aborting Write: File In Use.  ") + fileName);
      return false;
    }

    // Declared before the rebuild so the tree is refreshed whether the rest succeeds or throws.
    const TRefreshTreeAtEnd refresh;
    BuildLineItemModel(1);
    int32_t counter = 0;
    TReportFilter filter;
    // Two fills share one counter: first every part on both sides, machine or hand, SMT or THT;
    // then, after the filter is reset, the parts not stuffed.
    ClearReportOptions(filter);
    filter.Top = filter.Bot = filter.Mach = filter.Hand = filter.SMT = filter.THT = true;
    FillReportTable(counter, filter, QStringLiteral("CSV Report"));
    ClearReportOptions(filter);
    filter.NotStuffed = true;
    FillReportTable(counter, filter, QStringLiteral("Parts Not Stuffed"));

    const QStringList lines =
        CsvBillLines(*TW_Data->ReportTable, TW_Data->BOMTable, boards, PartsDatabaseLookup);
    WriteTextLines(fileName, lines);
    if (!CsvBatchMode)
      ShellOpen(owner, QString(), fileName);
    // True only once the file is written; a cancel, a missing job, a lock or an exception gives
    // false.
    return true;
  } catch (const std::exception &e) {
    ShowException(e);
    return false;
  }
}

void X1Click(QWidget *owner) {
  try {
    if (!JobTablesReady())
      return;
    const QString fileName = AskOutputFile(
        owner, PlacementListFolder(JobFileName, DefaultDir()), PlacementListName(JobFileName),
        QStringLiteral("Text Files (*.txt)"), QStringLiteral("Output Placement File"),
        QStringLiteral("txt"));
    if (fileName.isEmpty())
      return;
    // Written beside the old file and renamed over it.
    WriteTextLines(fileName, PlacementListLines(*TW_Data->BOMTable));
    ShellOpen(owner, QString(), fileName);
  } catch (const std::exception &e) {
    ShowException(e);
  }
}

void XYRSExport1Click(QWidget *owner) {
  try {
    if (!JobTablesReady())
      return;
    // No dialog: the XYRS file is written straight to its derived name, over any existing file.
    const QString fileName = XYRSExportFileName(JobFileName, HomeDir);
    WriteTextLines(fileName, XYRSLines(*TW_Data->BOMTable));
    ShellOpen(owner, QString(), fileName);
  } catch (const std::exception &e) {
    ShowException(e);
  }
}

QList<QAction *> CreateExportActions(QWidget *owner) {
  // Each lambda captures the owner pointer, so the actions must not outlive it; BOMCSV1Click's
  // result is discarded here.
  return MakeMenuActions(
      owner, {
                 {"OrCadUPD1", "OrCad .UPD File", "", [owner] { OrCadUPD1Click(owner); }},
                 {"BOMCSV1", "Excel .CSV BOM", "", [owner] { BOMCSV1Click(owner); }},
                 {"X1", "Placement List", "", [owner] { X1Click(owner); }},
                 {"XYRSExport1", "XYRS Export", "", [owner] { XYRSExport1Click(owner); }},
             });
}
