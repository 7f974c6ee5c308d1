#pragma once
// The program's start-up and shut-down: StartApplication, and the plain
// steps behind it that need no window (first start after an installation,
// the command line, the caption, the part-type map file, the questions
// before closing, the temporary files).

#include "StartUpLog.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// ---- Start-up -----------------------------------------------------------------

// The program's entry: starts up, runs the message loop until the main
// window closes and shuts down. Returns the process exit status: 0, or 1
// when start-up stopped or a "/CSV" batch run could not write the bill.
int StartApplication(int &argc, char **argv);

// The windows and data modules of one run: created in start-up's order,
// kept while this object lives, and destroyed in the reverse order.
class TStartUpWindows {
public:
  TStartUpWindows() = default;
  ~TStartUpWindows();
  TStartUpWindows(const TStartUpWindows &) = delete;
  TStartUpWindows &operator=(const TStartUpWindows &) = delete;

  // Creates every window and data module, with the start-up log's lines.
  void Create();
  // What the main window's first showing takes for granted: the job's
  // tables, the settings, the text indexes, the databases and the caption.
  void PrepareRun();

  template <class T> T *Make();
  // For a module whose global instance is not set by the module itself.
  template <class T> void MakeGlobal(T *&instance);

private:
  std::vector<std::shared_ptr<void>> objects_;
};

// StartUpLog and its file live in the foundation, for every layer.

// What the first start after an installation found.
enum class TFirstStart {
  Normal,       // a live ini and no distributed one
  FreshInstall, // the distributed ini has become the live one
  NoIni,        // neither: the program cannot start
};

// With Data/Tarnwick_Dist.ini in the base folder: the live ini becomes
// Data/Tarnwick_ini_old.txt, each distributed rule or list file ("_Dist_")
// moves into place where its live file is missing, the distributed ini
// becomes the live one. Files an earlier version kept in Data/ stay.
TFirstStart FirstStartShuffle(const QString &homeDir);

// The previous ini of a fresh installation, read over the new one.
QString OldIniPath(const QString &homeDir);

// Reads the settings ini; after a fresh installation the previous ini is
// read over it, so the user's values survive the new defaults.
void LoadStartUpSettings(const QString &homeDir, bool freshInstall);

// The warning a start gives when the base folder cannot take new files (the
// read log, the exports kept there), with the system's reason; empty when it
// can.
QString ReadOnlyBaseFolderWarning(const QString &homeDir);
// Shows that warning when there is one; from then on the program's own files
// in the base folder say nothing more when they cannot be written.
void WarnOfReadOnlyBaseFolder(const QString &homeDir);

// The switches of the command line (the program's arguments without its
// name). Only the second and later arguments are scanned, in any letter case.
struct TCommandLine {
  QString FileArg;       // the first argument, "" when none
  bool Csv = false;      // "/CSV": write the CSV bill and close
  bool Spn = false;      // "/SPN": select a part number after opening
  QString SpnPartNumber; // the word after the last "/SPN"
};
TCommandLine ScanCommandLine(const QStringList &arguments);

// The open request kept for the pending-command timer: the job file
// (quoted, so a path with blanks survives), then the remaining arguments
// joined by single blanks.
QString MakePendingCommand(const QString &fileName, const QStringList &rest);

// The open request taken apart: the file, and the part number to select
// when "/SPN" (exactly, upper case) follows the file.
struct TPendingCommand {
  QString FileName;
  QString SelectPN;
};
TPendingCommand SplitPendingCommand(const QString &command);

// The version as the caption shows it ("4.0.0" of "4.0.0.388") and the
// build number ("388").
QString CaptionVersion(const QString &fileVersion);
QString CaptionBuild(const QString &fileVersion);

// "Tarnwick Ver: 4.0.0 Build: 388 DB: Sample  " for the file version and
// the parts-database file ("None" when it has no name).
QString MakeCaptionPrefix(const QString &fileVersion, const QString &partsDatabaseFile);

// The part-type map file: the current setting when that file exists, else
// Data/Part_Type_List.txt; then the system copy when it exists; then
// RefDesMapping.txt beside the parts database when it exists. The last one
// found wins.
QString ResolvePartTypeMapFile(const QString &current, const QString &homeDir,
                               const QString &systemCopy, const QString &partsDatabaseFile);

// The system configuration copy of the part-type list.
QString SystemPartTypeListPath();

// The reminder to read the manual: due at the start count 1 or less, 5 and
// 11; "" when not due.
QString ReminderText(int startUpCount);
// With a base folder that cannot be written the start count is never stored
// and every start would count as the first: the reminder then counts as
// shown once it was shown, by a marker named after the base folder in the
// user's private runtime folder (kept until the user's session ends).
QString ReminderMarkerPath(const QString &runtimeFolder, const QString &homeDir);
QString ReminderMarkerPath(const QString &homeDir);
// False for a base folder that is there and cannot be written.
bool StartCountStored(const QString &homeDir);
bool ReminderDue(bool countStored, const QString &markerPath);
void NoteReminderShown(bool countStored, const QString &markerPath);

// True when the developer-only KiCad button shows (TARNWICK_DEV=1).
bool DeveloperMode();

// ---- Closing ------------------------------------------------------------------

// What closing needs from the windows that own the job's files.
struct TCloseQueryActions {
  std::function<QString()> OpenAttachments; // attached files open elsewhere, one a line
  std::function<void()> UserFileUpdate;     // attached files back into the job
  std::function<void()> Save;               // File > Save; clears JobModified when saved
  std::function<bool()> SaveAOTFile;        // false (or raising) when not written
  std::function<bool()> SavePartTypeList;   // the edited list; false when not written
};

// The questions asked before the main window closes, in their order, on
// the job state (JobModified, AOTModified, AOTEnabled, AutoAOT, AOTLoaded,
// RefDesMapEdited): the unsaved job (MayDropJob), the alignments, the edited
// part-type list. Every write the close relies on is made here, before the
// close is decided: one that fails keeps the program open with what it held,
// unless the user answers Yes to losing it. Returns CanClose.
bool CloseQuery(const QString &alignFileName, const TCloseQueryActions &actions);

// Deletes the working files this run wrote (attachment texts, the plug-ins'
// column file), each by the exact path it was written to; nothing else.
// Working copies that hold changes not taken back into a job stay and are
// named.
void DeleteTemporaryFiles();

// Removes what runs of this user that were killed left in the temporary
// folder (RemoveEndedRunFolders), naming the working copies kept there.
void RemoveEndedRuns();

// ---- Batch mode -----------------------------------------------------------------

// The exit status StartApplication returns; a batch run that could not
// write its bill sets it to 1.
void SetExitStatus(int status);
int ExitStatus();
