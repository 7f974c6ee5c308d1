#pragma once
// File > Export: the back-annotation file, the CSV bill of materials, the
// placement list and the XYRS table, written from the job's parts. The
// layouts are plain functions over the tables, so tests and the "/CSV"
// batch run share them with the menu commands.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <stdexcept>

class QAction;
class QWidget;
class TDataTable;
struct TPVPNRec;

// ---- Layouts ----------------------------------------------------------------

// Back-annotation file: a header and one line per part in the table's order.
QStringList BackAnnotationLines(TDataTable &bom);

// Placement list: designator (10) and package (24, one blank), X, Y and
// rotation right-aligned in 8 (a longer number whole); table order.
QStringList PlacementListLines(TDataTable &bom);

// XYRS table in designator order; the table's index is back afterwards,
// also when writing fails.
QStringList XYRSLines(TDataTable &bom);

// The vendor and manufacturer of a part number (the first source), false
// when the parts database has none.
using TPartSourceLookup = std::function<bool(const QString &partNumber, TPVPNRec &part)>;

// CSV bill: a header and one row per row of the report table in its order,
// counts times boards. A count too large for 32 bits raises
// ECsvCountOverflow before any line is made.
QStringList CsvBillLines(TDataTable &report, TDataTable *bom, int32_t boards,
                         const TPartSourceLookup &lookup);

class ECsvCountOverflow : public std::overflow_error {
public:
  using std::overflow_error::overflow_error;
};

// ---- Names ------------------------------------------------------------------

// The CSV bill beside a job file "X.QZV" (any case): "X.csv"; "" when the
// job is no such existing file.
QString CsvBillFileName(const QString &jobFileName);
// The placement list's folder and name: beside the job file as
// "<name>_PLACE.txt", else "_PLACE.txt" in the default folder.
QString PlacementListFolder(const QString &jobFileName, const QString &defaultFolder);
QString PlacementListName(const QString &jobFileName);
// The XYRS table: "<name>_XYRS.txt" beside the job file, in the base folder
// while the job file does not exist; "XYRS_Export.txt" there without a job
// name.
QString XYRSExportFileName(const QString &jobFileName, const QString &homeDir);

// ---- Commands -----------------------------------------------------------------

void OrCadUPD1Click(QWidget *owner);
// The CSV bill; in batch mode (CsvBatchMode) without any question. True
// when the file was written; anything else is told (logged in batch mode).
bool BOMCSV1Click(QWidget *owner);
void X1Click(QWidget *owner);
void XYRSExport1Click(QWidget *owner);

// The menu items of these commands, owned by owner: OrCadUPD1, BOMCSV1,
// X1, XYRSExport1.
QList<QAction *> CreateExportActions(QWidget *owner);
