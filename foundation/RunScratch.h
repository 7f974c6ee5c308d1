#pragma once
// The scratch files of one run (the attachments' texts, the exchange files
// between the package picker and the package editor) live in a folder of
// the run's own: made at first use under a name no other folder had, open
// to this user alone, and removed by that recorded name when the run ends.
// Another copy of the program (another user's, or one started beside this
// one) can neither read, replace nor remove what is in it.

#include <QString>

// The exchange files between the package picker and the package editor.
inline constexpr const char *PackageEditorInFile = "PackageEditorIn.txt";
inline constexpr const char *PackageEditorOutFile = "PackageEditorOut.txt";
inline constexpr const char *PackageViewFile = "PackageView.txt";

// The run's scratch folder, with a trailing "/"; made in the system's
// temporary folder at the first call. Raises EInOutError, saying why, when
// it cannot be made.
QString RunScratchFolder();

// A file of that name in the run's scratch folder.
QString RunScratchPath(const QString &name);

// Removes the run's scratch folder, by the name it was made under, with
// everything in it; the next call of RunScratchFolder makes a new one.
void RemoveRunScratchFolder();
