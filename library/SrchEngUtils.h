#pragma once
// The program's four text indexes in the Data folder: checking the indexers'
// master files, opening or creating the indexes, closing them, and the
// package search of the package picker.

#include "TextIndex.h"

#include <QString>
#include <vector>

// Opens (or creates) the parts, package, datasheet and component-type
// indexes in `indexDir`. The parts index is named after the parts database
// file (a full path or a bare name; only the name without extension counts).
// Rebuilds the master files when they are missing or out of date, and with
// `forceRebuild` (or after such a rebuild) deletes every index first;
// `rebuilt` tells whether either happened. False when any index could
// neither be opened nor created.
bool SrchEngOpen(const QString &indexDir, const QString &pvFile, bool forceRebuild, bool &rebuilt);

// Closes the index library; its result is of no interest here.
void SrchEngClose();
// Closes it and forgets the folder and names it was opened with, as before
// the first open.
void SrchEngForget();

// Nothing runs in the background, so there is nothing to stop.
void SrchEngStop();

// Searches the package index; an empty list before the first SrchEngOpen.
void SrchPackages(const QString &text, int32_t range, TSrchResultArray &results);

// The package index: its indexer, its base path (Data/PackSrchData of the
// base folder), and the text a package is found by: its description, or its
// name when the description is "NONE" in any case.
QString PackageIndexer();
QString PackageIndexPath();
QString PackageIndexText(const QString &name, const QString &description);

// One word of a text. A numeric word is a number with an optional
// multiplier (p n u µ m k K M G MEG, also in the decimal point's place:
// "4K7" is 4700) and unit letters; "4R7" is 4.7.
struct TFragRec {
  QString FStr;          // the word as written
  bool FNumeric = false;
  double FValueLow = 0;  // the value of a numeric word
};

// The words of the text, in order; no index needs to be open.
void SrchMakeFrags(const QString &text, std::vector<TFragRec> &frags);

// Module state set by SrchEngOpen: the index folder (with a trailing "/",
// empty before the first call) and the parts index's base name.
QString SrchEngIndexDir();
QString SrchEngPVIndexName();
