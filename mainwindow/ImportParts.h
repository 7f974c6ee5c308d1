#pragma once
// The parts-list import through a parts-list plug-in, and the rule that puts
// a part's type name at the front of its description. Plain functions over
// the job's tables, so the main window's commands and the job comparison
// share them and tests run them without windows.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class TDataTable;

// Calls from the imports into parts of the program that fill them at
// start-up; an empty entry is skipped (or answers "not found").
struct TImportHooks {
  // The package library: false when it has no such package.
  std::function<bool(const QString &package, bool &smtPart)> FindPackageSMT;
  // The main window's rebuild after an import, besides the tree and the
  // assembly view (FoundationHooks).
  std::function<void()> LoadLocalDecals;
  std::function<void()> ComputeBoardExtents;
};
extern TImportHooks ImportHooks;

// "UNASSIGNED", the value of a package or decal not yet known.
extern const QString Unassigned;

// The type name for a prefix: "DUMB_RefDes" for "!", else the value of the
// system options' reference-designator map, else "Other".
QString PartTypeName(const QString &refType);

// Puts the type name of refType at the front of desc and cuts the name from
// the rest where it stands as a whole word.
void PutPartTypeFirst(const QString &refType, QString &desc);

// One line of a parts-list plug-in, fields as taken.
struct TPartsListLine {
  QString RefDes;  // upper-cased
  QString Value;   // trimmed, case kept
  QString PartNum; // upper-cased
  QString Decal;   // upper-cased, "UNASSIGNED" when empty
  QString Stuff;   // upper-cased
  QString Desc;    // rest of the line, trimmed, type name first
};
TPartsListLine TakePartsListLine(const QString &text);
// The import log's echo of a line.
QString PartsListEchoLine(const TPartsListLine &line);

// A value too long for its table field, in the imports' logs:
// "<field> Longer than N Characters", and the note under the echo of a line
// left out for it. The echo shows the value cut to its column, so the note
// names it whole.
inline const QString RefDesField = QStringLiteral("Reference Designator");
inline const QString PartNumField = QStringLiteral("Part Number");
QString LongerThanText(const QString &field, int width);
QString LongerThanNote(const QString &field, int width, const QString &value);

// What an import works on; the caller binds it to the job.
struct TPartsListJob {
  TDataTable *Table = nullptr;        // BOMTable layout
  TDataTable *UserDecalMap = nullptr; // DecalName -> Package, may be null
  QString PluginFileName;             // the parts-list plug-in
  QString ColumnMap;                  // handed to the plug-in and read back
  bool JobModified = false;           // set when a line was applied
};

struct TPartsListResult {
  bool Bound = false;         // the library was loaded
  bool Loaded = false;        // and its exports found
  int Read = 0;               // lines the plug-in gave
  int Accepted = 0;           // valid lines applied
  int BadRefDes = 0;          // lines refused: no designator
  int DesignatorOnly = 0;     // lines refused: a designator and no value, part number or decal
  int Refused = 0;            // lines the plug-in refused, reported by their numbers
  int Repeated = 0;           // lines of a designator named earlier in the file
  bool MostlyRefused = false; // more than half the lines refused: nothing is deleted
  // More than half the lines refused or repeated: the file is no parts list
  // and nothing was added, changed or deleted.
  bool RefusedWhole = false;
  bool Foreign = false; // a file of another format, refused before it was read
  int NewParts = 0;
  int Missing = 0;        // parts that got no line
  int TooLong = 0;        // lines skipped: designator longer than the table's field
  int TooLongPartNum = 0; // lines skipped: part number longer than the table's field
  // Designators (upper-cased) the file names only on lines that were not
  // read: the file names those parts, so none is missing from it.
  QStringList NamedNotRead;
  // Parts whose line names another decal with the same value and part
  // number: the part keeps its decal, and the log says so.
  QStringList DecalsKept;
  bool Warnings = false;
  bool Failed = false; // the plug-in reported a read error
  // How the plug-in failed when it crashed or hung ("" when it did not):
  // nothing of the read was taken.
  QString PluginFault;
  // The plug-in did not report every line it refused: the parts of the job
  // it got no line for may be named on those lines, so none is missing.
  bool RefusalsIncomplete = false;
  QString LastText;    // the text that ended the read
  QString LogFileName;
  QString FileStamp; // input file name and time, when lines were accepted
};

// The parts-list import of a chosen file into the job's table, with its log,
// messages and the question about absent parts. The caller refreshes.
TPartsListResult ImportPartsList(const QString &fileName, TPartsListJob &job);

// Reads a parts list into another table (emptied first) by the new-part
// rule only: no fed bits, no absent parts, no question.
TPartsListResult LoadPartsList(const QString &fileName, TPartsListJob &job);

// Shared by the imports. The SMT flag of a package in the library, else the
// fallback; the package the user decal map gives for a decal, else
// "UNASSIGNED"; every row's Status (the fed bit) cleared.
bool PackageSMT(const QString &package, bool fallback);
QString UserDecalPackage(TDataTable *userDecalMap, const QString &decal);
void ClearFedBits(TDataTable &table);
// The fields of a row an import appends that do not come from its input: at
// the origin on top, unplaced, in every source, on no page and no line item.
void SetNewPartDefaults(TDataTable &table);

// The judgement of a whole file before it changes the job: more than half
// of its lines could not be taken, so it is not the kind of list the
// command reads.
bool MostLinesRefused(int refused, int lines);

// "Input File was Empty: <file>  Log File: <log>", when an import took no
// line and none was refused.
QString EmptyInputText(const QString &fileName, const QString &logFileName);

// The stamp of an import: file name (no folder), a blank, "mmm. d, yyyy hh:nn".
QString ImportFileStamp(const QString &fileName);
