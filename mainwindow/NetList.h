#pragma once
// PADS ASCII netlists (".net", ".asc") as the start of a job, and the
// menu command that opens one. The reader is a plain function over a table
// of the job's layout, so the job loader and the job comparison share it and
// tests run it without windows.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QWidget;
class TDataTable;
class THookBinder;
class TMainForm;

// Calls into the main window's file commands, filled by them at start-up.
// Without a LoadJob no netlist is opened; an empty SaveJob is skipped.
struct TNetListHooks {
  // Job loader (netlists too); false when the job shown was kept.
  std::function<bool(const QString &fileName)> LoadJob;
  std::function<void()> SaveJob;                        // File > Save
  // Attached files whose working copy another program holds open ("" none).
  std::function<QString()> OpenAttachments;
  std::function<void()> TakeBackEdits; // changed working copies back into the job
};
extern TNetListHooks NetListHooks;

// Connects the netlist commands and the job loader's netlist branch to the
// main window (called once it exists), for the life of the window's binder.
void BindNetListToMainForm(TMainForm *form, THookBinder &hooks);

// Appends the value of the first entry with that key (compared upper-cased)
// of an attribute text ("|PN 12-345|VN Maker") to value, after one blank when
// value is not empty. True when that entry has a non-empty value.
bool GetAttributeValue(const QString &attributes, const QString &key, QString &value);

// What a netlist read gave.
struct TNetlistRead {
  bool Read = false; // the table holds the netlist's parts (else it kept its rows)
  // The part section runs to the end of the file (no "*NET*" or "*END*"
  // after it): the file was cut, and the parts read may not be all.
  bool Cut = false;
  // Designators (upper-cased) named only on skipped lines: the netlist
  // names those parts although it gives them no row.
  QStringList NamedNotRead;
};

// Judges every line of the netlist's *PART* section, then empties the table
// and fills it with one row per part taken. A file without part lines, or
// whose every part line is refused, is reported by name and leaves the
// table as it was. Lines with an unusable designator are skipped and
// counted; the count is reported and the skipped lines are written to
// NetIn_Log.txt in the base folder. A cut file is said. Ends with the tree
// rebuild. A file that cannot be read raises EFOpenError with the table
// untouched; a file of another format (FileKind) is refused by name with
// the table untouched.
TNetlistRead ReadNetlist(const QString &fileName, TDataTable &table);
// "No Readable Part in Netlist (N Part Line(s) Refused), Nothing was Read: <file>"
QString NoReadablePartText(const QString &fileName, int refused);
// The note on a netlist whose part section runs to the end of the file.
QString NetlistCutText(const QString &fileName);

// The number of part lines in the *PART* section (0 without one).
int NetlistPartCount(const QStringList &lines);
// The message for a file whose *PART* section is missing or empty.
QString NoNetlistPartsMessage(const QString &fileName);
// True when the file has part lines; otherwise says so, naming the file.
// Raises EFOpenError when the file cannot be read.
bool NetlistHasParts(const QString &fileName);

// Judges a file to be opened as a netlist job before anything of the job
// is touched: a file of another kind (FileKind) is named by its kind, one
// without part lines is reported by name; false then. Raises EFOpenError
// when the file cannot be read.
bool JudgeNetlistFile(const QString &fileName);

// True for a path whose extension is ".NET" or ".ASC" in any letter case.
bool IsNetlistFileName(const QString &fileName);
// The job file of a netlist: the same path with the extension ".QZV".
QString NetlistJobFileName(const QString &fileName);
// The file last chosen by File > Open PADs Netlist or by the open dialog of
// the parts-list or XYRS import ("" before any).
extern QString LastNetlistFileName;
// The default name (no folder) of the back-annotation file for the netlist
// last read (or the last file an import's open dialog chose): its extension
// becomes "upd", a name without one gets ".upd", a name shorter than five
// characters gives "*.upd". Never the file's own name.
QString BackAnnotationDefaultName(const QString &netlistFileName);

// File > Open PADs Netlist: a new job from a netlist.
void PADSNetlist1Click(QWidget *owner);

// The menu items of the netlist and renumbering commands, owned by owner:
// LoadSch1 (File) and ReNumber1 (Edit).
QList<QAction *> CreateNetListActions(QWidget *owner);
