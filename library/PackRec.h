#pragma once
// Package library records: one row of the package library's table Pack as
// the program handles it, the packing of its seven drawing and text fields
// into the compressed memo PackInfo, the report of all packages and the
// rebuild of the package search index from the table.

#include <QString>
#include <cstdint>
#include <functional>

class TPVData;
class QVariant;

// Shows one line of progress (the wait note, a window's counter label).
using TPackNote = std::function<void(const QString &)>;

// One package. Lengths are in mils except PinPitch (micrometres);
// CreateDate counts days since 1899-12-30 with the time as the fraction.
struct TPackageRec {
  QString Package;
  int32_t MinX = 0;
  int32_t MaxX = 0;
  int32_t MinY = 0;
  int32_t MaxY = 0;
  int32_t PinCount = 0;
  int32_t PinPitch = 0;
  QString PitchType;
  int32_t Pin1X = 0;
  int32_t Pin1Y = 0;
  QString OutLine;
  QString BodyLine;
  QString Pads;
  QString Pins;
  QString PinXY;
  QString Desc;
  QString UserName; // "Quorvel" for packages of the package service
  QString PinNameStr;
  bool SMTPart = false;
  double CreateDate = 0;
  int32_t Status = 0; // 0 not seen in the last package-data read, 1 seen and kept, 2 written
  QString PackPDF;
  QString PackData; // the package text

  void Clear();
};

// The user name of packages that come from the maker's package service.
extern const QString PackServiceUserName;
// The user name of the sample packages a fresh installation ships.
extern const QString SamplePackUserName;
// A package the user made: neither the package service's nor one of the
// shipped samples. The package download never changes or deletes one.
bool PackMadeByUser(const QString &userName);

// Longest package name the table takes, in characters.
constexpr int MaxPackageNameLength = 79;

// Why a package name is refused: longer than MaxPackageNameLength, or
// holding "/" or ".." (the name becomes a file name in exports and
// decals); empty when the name is fine.
QString PackageNameFault(const QString &name);

// The seven fields that travel in the memo PackInfo.
struct TPackString {
  QString Outline;
  QString BodyLine;
  QString Pads;
  QString Pins;
  QString PinXY;
  QString PinNameStr;
  QString PackData;

  // Each field quoted (inner quotes doubled) and followed by one blank.
  QString PackStrGet() const;
  // The fields back in the same order; missing ones stay empty.
  void PackStrDecode(const QString &text);
};

// The memo as stored: the joined fields compressed, as bytes.
QByteArray PackInfoToBlob(const TPackageRec &rec);
// The memo read back into the record's seven fields (bytes, or the older
// text form); a memo without a value leaves them empty.
void PackInfoFromValue(const QVariant &value, TPackageRec &rec);

// Empties the record; when PackTable has a row of this name, reads it (the
// table then stands on that row).
void PackFind(TPVData &Data, const QString &MyPackName, TPackageRec &MyPackage);
// The current row of PackTable into the record.
void PackRecRead(TPVData &Data, TPackageRec &myRec);
// What the record's package text says against storing it, from one reading
// of the text. Unreadable: why the text does not read as a package (the
// reader's reason, on one line), empty when it reads; an empty text is a
// locked package's (the package service withholds its text, and the record
// carries only the drawings) and reads. Unbuildable: what keeps the package
// off a board (UnbuildablePackageText), empty when nothing does or the text
// holds no package.
struct TPackTextFaults {
  QString Unreadable;
  QString Unbuildable;
};
TPackTextFaults PackRecTextFaults(const TPackageRec &rec);

// The one store of packages: writes the record as the row of its name
// (edited or inserted) and sets PackDataChanged. A record without a name is
// not written; a name longer than MaxPackageNameLength, a text
// PackRecTextFaults finds fault with, a text longer than its column (named),
// or a row that does not read back as the record in every column, is
// refused naming the package (the row as it was stays): into *refused when
// given, else in a message. True when written.
bool PackRecWrite(TPVData &Data, const TPackageRec &myRec, QString *refused = nullptr);

// One entry of the package report.
struct PackRec {
  QString Name;
  double Date = 0;
  QString Desc;
};

// Every package, newest first, into the file (rewritten), which is then
// opened. Nothing happens without a file name, with a missing folder or with
// the package table closed.
void ReportPackagesByDate(TPVData &Data, const QString &FileName);

// Re-inserts every package into the package search index Data/PackSrchData
// in one batch (packages no longer in the table leave the index). Counter
// receives "n of total" every 10 packages and at the end.
void ResyncPackageIndex(TPVData &Data, const TPackNote &Counter = {});
