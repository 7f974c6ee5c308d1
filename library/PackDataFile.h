#pragma once
// Package-data files: text files of "*PACKAGEINFO*" records through which
// the maker's package service delivers packages and through which deleted
// packages are recorded. Records of versions 1.0 to 1.5 are read; later
// versions are skipped with one message.

#include "PackRec.h"

#include <QString>

class QIODevice;
class TPVData;

// Name of the log written beside every package-data file read.
extern const QString PackReadInLogName;

// The largest extent coordinate a package may have, in mils either way
// (1000 inches): a record beyond it is refused, naming the package.
constexpr int32_t PackExtentLimit = 1000000;
bool PackExtentInRange(const TPackageRec &rec);

// The largest record a package-data file may hold, line ends counted as two
// bytes: a larger one is refused, naming the package. The file is read
// record by record, so reading it takes memory for the largest record, not
// for the file.
constexpr qsizetype PackRecordLimit = qsizetype(8) << 20;

// Merges the file into the package library (one transaction; rows already
// merged stay when an error is passed on). New and newer packages are
// written, unchanged ones are marked, delete records remove packages. After
// a file read to its end, packages the file did not hold are deleted: all of
// them, or with KeepOld only the package service's own; a file with a record
// over PackRecordLimit deletes nothing. Returns the number
// of packages written; DelCntr the number deleted. Note shows progress.
int PackReadAllDecals(TPVData &Data, const QString &FileName, bool KeepOld, int &DelCntr,
                      bool DeepSync, const TPackNote &Note = {});

// When the file exists: with ForceResync empties the library first; when
// forced or LastDate (days) is before the file's date, merges the file
// without keeping old packages and sets LastDate just past the file's date.
void PackSyncUp(TPVData &Data, const QString &InFileName, double &LastDate, bool ForceResync);

// Appends the whole record (version 1.5) to an open file.
void PackRecExport(const TPackageRec &Rec, QIODevice &File);

// Appends the delete record of the package to an open file, with the
// current time as the time of deletion.
void WritePackageInfo(const TPackageRec &Rec, QIODevice &File);

// A date as the files hold it: days, 5 decimals, at least 8 characters.
QString PackDateText(double days);
