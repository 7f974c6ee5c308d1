#pragma once
// Job comparison without widgets: the open job's parts (WAS) against the
// parts of a second input (NOW) read into a table of the same layout. For
// each part the first difference is an error or a warning line; with merge
// the same walk copies the differences into the open job instead.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TDataTable;

// The kind of the second input.
enum class TCompareInput { JobFile, Netlist, PartsList };

// The input kind a file name suggests: ".QZV" a job file, ".ASC" or ".NET"
// a netlist, anything else a parts list (extension in any case).
TCompareInput CompareInputOf(const QString &fileName);

// True when the file reads as a PADS netlist: its first line of two or more
// characters begins with "*PART", "*PADS" or "!", and a later line begins
// with "*PART*". Raises EFOpenError when the file cannot be read.
bool IsCompareNetlist(const QString &fileName);

struct TCompareOptions {
  bool Merge = false;           // copy the differences into the open job
  bool Verify = false;          // check part numbers against the parts database
  bool ForceUnassigned = true;  // merged new parts get no part number nor package
  bool IgnoreSCH = false;       // schematic and BOM values
  bool IgnoreXYRS = false;      // positions, rotations and side
  bool IgnorePackDecal = false; // part numbers, packages and decals
  bool IgnoreMiscData = false;  // stuffing, presence, kind, plot page, placement
  bool IgnoreDesc = false;
  // A netlist or a parts list: only the schematic value, the decal where
  // both sides name one, new parts and missing parts are compared.
  bool DesignInput = false;
  // Designators (upper-cased) the input names only on lines it could not
  // read: such a part is no deleted part; it is kept, with a warning.
  QStringList NamedNotRead;
  // Why the input was not read whole (a read that stopped, a file cut
  // short), "" when it was: the parts it lacks may be in the part not read,
  // so none is deleted or marked, each is kept with a warning.
  QString Incomplete;
};

struct TCompareResult {
  QStringList Errors, Warnings; // report lines; none while merging
  int ErrorCount = 0, WarningCount = 0;
  // What a merge changed in the open job.
  int Inserted = 0, Updated = 0, Deleted = 0;
  QStringList DeletedRefs;
  bool JobChanged = false; // the open job was changed (merge, BOM-only parts)
};

// One entry of the table of checks run on a part found in both.
struct TCompareCheckInfo {
  const char *Title;
  bool Error; // else a warning
};
// The checks in the order they run.
std::vector<TCompareCheckInfo> CompareChecks();

// A report line: the designator padded or cut to 6 characters, the title
// padded or cut to 20, then the detail.
QString CompareLine(const QString &refDes, const QString &title, const QString &detail);
// The note heading a comparison with an input not read whole: "Input
// Incomplete (<why>): No Part was Deleted or Marked Missing."
QString IncompleteInputText(const QString &why);
// The summary lines under the lists.
QString ErrorSummary(int count);
QString WarningSummary(int count);

// Compares (and with Merge, merges) the input's parts into the stored ones.
// Both tables have the bill-of-materials layout; mrp is the parts-database
// copy for Verify (may be null). The stored table's BOM_Part afterwards
// marks the rows the input held (or that design input left as BOM-only
// parts). A merge is one change: when it fails, the stored table is left
// as it was.
TCompareResult CompareParts(TDataTable &stored, TDataTable &input, TDataTable *mrp,
                            const TCompareOptions &options);
