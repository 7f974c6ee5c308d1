#pragma once
// The job file (".QZV"): the writer and the reader of every format version.
//
// Both work on the global job state (GlobalData.h, TW_Data.h) and on the
// plain record TJobFileOptions for the settings of the job that the windows
// hold; the windows connect themselves through JobFileHooks. Nothing here
// needs a window, so the format is tested headless.

#include "OptionData.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class TDataTable;
struct TID_DrawFileFormat;

// The format version written, and the newest one read.
extern const QString JobFileVersion; // "0.56"

// The settings of the job that the job file keeps: the job options record
// and the part search's "Ignore Status Errors".
struct TJobFileOptions : TJobOptions {
  bool IgnoreStatusErrors = false;

  friend bool operator==(const TJobFileOptions &, const TJobFileOptions &) = default;
};

// What the job file needs of the windows, filled by them when they are
// created. An empty entry falls back to the behaviour noted.
struct TJobFileHooks {
  // The job options as the windows hold them (else the last ones set).
  std::function<TJobFileOptions()> GetOptions;
  // Puts read options into the windows (always also kept for GetOptions'
  // fallback).
  std::function<void(const TJobFileOptions &)> SetOptions;
  // The system options' Gerber format, the default of a job ("" when none).
  std::function<QString()> SystemRS274DMode;
  // The assembly view's "Grp Move" box is unchecked.
  std::function<void()> ClearGroupPlacement;
  // The system options' reference-designator map file.
  std::function<QString()> RefDesMapFileName;
  // Writes an edited map list to its file (called while RefDesMapEdited).
  std::function<void()> SaveRefDesMap;
  // Makes the map carried in a job the map in use, without writing the
  // configured map file ("letter=type" lines).
  std::function<void(const QStringList &lines)> ApplyRefDesMap;
  // The map in use as "letter=type" lines (the options window's list, with
  // the edits made since it was loaded); false when no window holds one,
  // and the configured map file is written instead.
  std::function<bool(QStringList &lines)> RefDesMapInUse;
  // The package-rename service; may replace the name.
  std::function<void(QString &packageName)> PackRenameBOM;
};
extern TJobFileHooks JobFileHooks;

// ---- Writer -------------------------------------------------------------

// Writes the job to the target through the checked writer (beside it, then
// renamed over it: a failed save leaves the old file byte for byte and
// nothing beside it, and raises EFCreateError naming the target and the
// system's reason). Sets LastSaveTime and clears JobModified.
void WriteJobFile(const QString &target, TDataTable &bom, const QStringList &attachedList);

// The plain *BOM line of the table's current row.
QString FormatBomLine(TDataTable &bom);
// A *BOM line as stored: scrambled under the key, with a leading "*" of the
// scrambled text doubled so that it can never pass for a section line.
QString EncodeBomLine(const QString &plain, uint16_t key);
// The inverse of EncodeBomLine.
QString DecodeBomLine(const QString &stored, uint16_t key);

// "|", the quoted XYRSColumnMap, two blanks, the quoted IPLColumnMap.
QString FormatCsvColumnsLine();
void ParseCsvColumnsLine(const QString &line);

// ---- Reader -------------------------------------------------------------

// A value, package or decal as a job holds it after a save and a reopen:
// trimmed, with "~" read as a blank. Imports compare their values in this
// form, so that re-reading an unchanged file finds nothing changed.
QString JobStoredText(const QString &text);
// The value of a part's schematic value. A job started from a netlist
// before the netlist's part type was split holds "value@decal" (with
// attributes after "|"), whose value stands alone as the BOM value: that
// value. Any other schematic value (a value such as "100uF@25V" included)
// as it is.
QString JobSchematicValue(const QString &schValue, const QString &bomValue);
// A description as a job holds it after a save and a reopen: the signs a
// job file does not keep ("_", "@", ...) read as blanks, never empty.
QString JobStoredDesc(const QString &desc);

// Ordinal text comparison of versions ("0.10" < "0.2", "0.5" < "0.50").
int CompareJobVersion(const QString &a, const QString &b);

// The version of a job file's lines: the text after "=" of the first
// "*VERSION" line, "0.0" when a line longer than 20 characters comes first,
// "" when there is neither.
QString ReadJobVersion(const QStringList &lines);

// What a job file read takes: the whole job, or only its parts (a job read
// for comparison, which must leave the open job as it is).
enum class TJobReadScope { WholeJob, PartsOnly };

// Reads a job file into the table (emptied first) and the job state; sets
// JobFileName. Shows its own messages. False when the file was refused (bad,
// empty or newer than this program); the table is then empty. File errors
// pass to the caller.
// PartsOnly reads the parts alone, each with its part type: the job's file
// name, options, plug-in paths, drawings, local decals, attachments (the
// list is left as it is), marks, tray cells and designator map stay as the
// open job has them.
bool ReadJobFile(const QString &path, TDataTable &table, QStringList &attachedList,
                 TJobReadScope scope = TJobReadScope::WholeJob);

// What the last read (or refusal) of a job file found.
struct TJobReadResult {
  bool Refused = false;  // "Bad or Empty File Detected.": nothing was read
  int DroppedParts = 0;  // part lines left out (bad or over-long designators)
  bool PartsCut = false; // the file ends inside its parts section
  // The section a file cut short ends in ("" when it ends as written): what
  // was read is not the whole job.
  QString CutSection;
};
extern TJobReadResult LastJobRead;
// The read log's failure once said this run (a read-only base folder would
// repeat it at every read).
extern QString ReadLogFailureShown;

// Refuses a file that cannot be a job (NUL bytes, no parts section, empty)
// with "Bad or Empty File Detected." and true, before anything of the open
// job is cleared. File errors pass to the caller.
bool RefuseBadJobFile(const QString &path);
// A whole job's layers are read on a second thread while its parts go into
// the tables; false reads them in order after the other sections (tests
// compare the two).
extern bool JobLayersReadAhead;

// The read log (InBomLog.txt in the base folder).
QString InBomLogPath();
// The text file of attachment n, AttFile_<n>.txt in the run's scratch folder.
QString AttachedFileTextPath(int n);
