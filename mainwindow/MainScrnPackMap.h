#pragma once
// The package map commands: the Packages menu (Update Cache, Edit Packages,
// Report Packages, Save Package Map to AOT, Apply AOT File to QZV) and the
// Edit menu's "Reset XY && AOT Data", "Reset Decals && Packages" and
// "DecalMap". The work on the job's parts is done by the plain functions
// here; TMainForm keeps the handlers (MainScrn.h, block "Package map").
//
// A part's decal key is its decal, "@" and its package (AlignmentKey); the
// user decal map and the alignments live in TW_Data->UDMTable and
// TW_Data->AlignTable and in the job's AOT file.

#include <QString>
#include <QStringList>

class TDataTable;

// The first lines of the save log.
QStringList SaveAOTLogHeader(const QString &logPath);

// Stores what the parts of the table teach into the user decal map and the
// alignments (the AOT file they belong to is loaded), in designator order,
// so with several parts of one key the last one decides. Returns one log
// line per change.
QStringList StorePackageMap(TDataTable &bom);

// Gives an unassigned, not hand-placed, non-SMT part the package that the
// user decal map holds for its decal, when the library has that package
// (with the library's SMT flag). Returns the number of parts changed.
int ApplyUserDecalMap(TDataTable &bom);

// Puts every part with a decal or package at its imported position plus the
// stored alignment of its key; its placement code's first "P", or else its
// first "U", becomes "T".
void ApplyAlignmentsToParts(TDataTable &bom);

// Parts whose package the library holds with another SMT flag take the
// library's flag once the question is answered Yes (asked once, at the first
// such part). Returns the number of parts changed.
int UpdatePackageFlags(TDataTable &bom);

// Every part back at its imported position and rotation / with decal and
// package "UNASSIGNED", in the table and in its BOMArray entry.
void ResetPartPositions(TDataTable &bom);
void ResetPartDecals(TDataTable &bom);

// The name an AOT save answered (made final by the chooser), with blanks
// typed around the parts of a folder that is not there dropped.
QString AOTFileNameChosen(const QString &answer);
