#pragma once
// The scratch files of one run (the attachments' texts and working copies,
// the exchange files between the package picker and the package editor)
// live in a folder of the run's own: made at first use under a name no
// other folder had, open to this user alone, and removed by that recorded
// name when the run ends. Another copy of the program (another user's, or
// one started beside this one) can neither read, replace nor remove what is
// in it.
//
// The folder holds a record ("Run.txt"): the run's process (its number and
// start time) and a digest of each working copy the run wrote. A run that
// was killed leaves its folder; the same user's next start removes it once
// that process is provably gone. A working copy whose bytes are not what
// the run wrote (changes not taken back into a job), at the end of a run or
// in a killed run's folder, is kept where it is and named, never dropped.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The exchange files between the package picker and the package editor.
inline constexpr const char *PackageEditorInFile = "PackageEditorIn.txt";
inline constexpr const char *PackageEditorOutFile = "PackageEditorOut.txt";
inline constexpr const char *PackageViewFile = "PackageView.txt";

// The folder of the working copies in the run's folder.
inline constexpr const char *RunCopiesFolder = "AttachedFiles/";

// The run's scratch folder, with a trailing "/"; made in the system's
// temporary folder at the first call. Raises EInOutError, saying why, when
// it cannot be made.
QString RunScratchFolder();

// A file of that name in the run's scratch folder.
QString RunScratchPath(const QString &name);

// Notes what the run wrote to a working copy in its folder (a digest of the
// bytes, SHA-256) in the folder's record. Nothing for a path outside it.
void NoteRunCopy(const QString &path, const QByteArray &digest);

// Removes the run's scratch folder, by the name it was made under, with
// everything in it but the working copies that hold changes (unless
// keepChangedCopies is false): those stay, with the folder and its record,
// and are answered. The next call of RunScratchFolder makes a new folder.
QStringList RemoveRunScratchFolder(bool keepChangedCopies = true);

// Removes the user's run folders in the temporary folder (and in the
// folder given, for a test) whose run has ended without removing them: the
// folders the program made, with its record, whose process is gone. Their
// working copies that hold changes stay and are answered.
QStringList RemoveEndedRunFolders(const QString &tempFolder = QString());
