#pragma once
// The main window's File menu (New, Open, Save, Save As, Exit, the four most
// recent jobs), opening a job, and the menu items that only open another
// window. The plain rules (the recent-file list, which file a save goes to)
// are functions here; TMainForm keeps the handlers (MainScrn.h, block "Job
// file and commands").

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// One question of the job-file dialogs.
struct TJobFileDialog {
  bool Save = false; // the save dialog asks before overwriting
  QString Folder;
  QString FileName;
  QString Filter; // "BOM Files (*.qzv)"
  QString Title;
  // The extension a save gives a name typed without one ("qzv"; "" gives none).
  QString DefaultSuffix;
};

// Answers the job-file dialogs instead of showing them (tests); "" means
// cancelled. Returns the previous hook.
using TJobFileDialogHook = std::function<QString(const TJobFileDialog &)>;
TJobFileDialogHook SetJobFileDialogHook(TJobFileDialogHook hook);
// Runs the dialog (or the hook) through the file chooser (FileChoice.h);
// the chosen path, "" when cancelled. A save's is the final name, with the
// default suffix where the name typed had no extension, asked about when it
// exists.
QString RunJobFileDialog(QWidget *owner, const TJobFileDialog &dialog);

// True when a file opened as a job is a netlist, which starts a new job:
// its first line is a PADS netlist header ("*PADS", "!PADS"), or, when it
// is neither that nor a job file's version line, its extension is ".NET" or
// ".ASC". Anything else is read as a job file, whatever its extension.
bool OpensAsNetlist(const QString &fileName);

// ---- Recent-file list (four captions, newest first; exact comparison) ----

// Puts the file at the top; an entry already first stays; the fifth drops.
void AddRecentFile(QStringList &captions, const QString &fileName);
// Removes the last entry equal to the file; the ones below move up.
void RemoveRecentFile(QStringList &captions, const QString &fileName);

// ---- Saving ----------------------------------------------------------------

// True when Save may write to the job's file without asking: a ".QZV" name
// (any case) of an existing file, without "*", that the user chose (not a
// name the program made up for a new job or a netlist).
bool CanSaveWithoutDialog(const QString &fileName, bool madeUpName);

// The folder and name a file dialog starts from: the job file's when it
// exists (its folder, else the default folder), else the default folder and
// the pattern.
void PrimeJobFileDialog(TJobFileDialog &dialog, const QString &jobFileName,
                        const QString &defaultDir, const QString &pattern);

// ---- Calls into the modules that provide them -----------------------------

// Services of the assembly view, the netlist reader and the attached files
// that are not part of the main window; an empty entry is skipped.
struct TMainFileHooks {
  std::function<void()> ComputeBoardExtents;
  std::function<void()> ShowTreeNodeInView; // with no node
  // Reads a netlist into the job's table; false when it was refused (the
  // table kept its rows).
  std::function<bool(const QString &fileName)> ReadNetlist;
  // Judges a file to be opened as a netlist before anything of the shown
  // job is set aside: false, having said why, for a file that is no
  // netlist or holds no parts. Empty: every file is taken.
  std::function<bool(const QString &fileName)> JudgeNetlist;
  // Opens the job's assembly notes.
  std::function<void()> AutoAsmNote;
};
extern TMainFileHooks MainFileHooks;

// Connects the job file to the windows that hold the job's settings (job
// options, system options' map and Gerber format).
void BindJobFileToWindows();
