#pragma once
// The package editor's files: the exchange files with the package picker
// (in the run's scratch folder) and single packages as ".pkg" files.

#include "PackageDetails.h"
#include "RunScratch.h"

#include <QString>

inline constexpr const char *AutoPackErrorFile = "AutoPackError.txt";

// Reads a package text file into the package and hands back its version.
// False, with the package as it was, when the text is refused (the reader
// has said why); a file that cannot be opened raises its file error.
bool ReadPackageTextFile(const QString &path, TID_Package &package, QString &version);

// Writes "PackageEditorOut.txt" and "PackageView.txt" into the folder.
// Either both are written or neither: a failure removes the first again and
// raises the file error.
void WriteExchangeFiles(const QString &dataDir, const TID_Package &package);

// Writes the package text (no view text) as one ".pkg" file.
void WritePackageFile(const QString &path, const TID_Package &package);
