#pragma once
// The XYRS import (placement per reference designator through an XYRS
// plug-in) and the output netlist (decals handed to an output-netlist
// plug-in). Plain functions over the job's tables; the main window's
// commands add the dialogs and the refresh.

#include <QString>
#include <cstdint>

class TDataTable;

// One line of an XYRS plug-in, fields as taken.
struct TXYRSLine {
  QString RefDes; // upper-cased
  QString X, Y, Rotation;
  QString Side;  // upper-cased; "TOP" or "BOTTOM" for a side of two or more letters
  QString Decal; // upper-cased, "UNASSIGNED" when empty
};
TXYRSLine TakeXYRSLine(const QString &text);

// The largest coordinate or rotation an XYRS line may give, either sign:
// the job reads a number of ten or more characters back as 0, and no board
// is 2.5 km wide. A line with a larger one is left out and logged.
constexpr int32_t XYRSValueLimit = 99999999;

// A rotation in whole degrees brought into 0 to 359.
int32_t NormalizeRotation(int32_t degrees);

// Placement letters after an XYRS import: the first "T", else "P", else "U"
// becomes "P"; without any, "P" is appended.
QString MarkPlacedFromXYRS(const QString &placed);

// The decal name the board design uses for a part: the decal map's entry for
// the designator, else for prefix "*" decal, else for the decal; else decal.
QString GetUserDecalName(TDataTable *decalMap, const QString &refDes, const QString &refType,
                         const QString &decal);

// What an XYRS import works on; the caller binds it to the job.
struct TXYRSJob {
  TDataTable *Table = nullptr;        // BOMTable layout
  TDataTable *UserDecalMap = nullptr; // DecalName -> Package, may be null
  QString PluginFileName;
  QString ColumnMap;       // handed to the plug-in and read back
  bool ForceCWTop = false; // job options; a GetVersion reply may change them
  bool ForceCWBot = false;
  bool AlignmentOn = false;
  bool JobModified = false; // set when a line was applied
};

struct TXYRSResult {
  bool Bound = false;  // the library was loaded
  bool Loaded = false; // and its exports found
  int Accepted = 0;
  int Missing = 0;
  int TooLong = 0;      // lines skipped: designator longer than the table's field
  int OutOfRange = 0;   // lines skipped: a value beyond XYRSValueLimit
  int BadRefDes = 0;    // lines skipped: no designator by the designator rule
  int NoRefDes = 0;     // lines skipped: an empty designator field
  int NoSide = 0;       // lines skipped: a designator but no side
  bool Foreign = false; // a file of another format: nothing read or changed
  bool UnknownRefDes = false;
  bool MultipleAssignments = false;
  bool BadInput = false;
  bool Failed = false;
  QString LastText;
  QString LogFileName;
  QString FileStamp; // when lines were accepted
};

// Reads the file through the XYRS plug-in into the table, with its log and
// messages. The caller refreshes.
TXYRSResult ImportXYRS(const QString &fileName, TXYRSJob &job);

// Hands every placed part's decal to the output-netlist plug-in, which
// writes the output netlist. False when the plug-in could not be bound, or
// the input is a file of another kind (FileKind), refused by name.
bool WriteOutputNetlist(const QString &pluginFileName, const QString &inputNetlist,
                        const QString &outputNetlist, TDataTable &bom, TDataTable *decalMap);
