#pragma once
// The parts-database import window: the job's local copy of the parts
// database (TW_Data->MRPTable) and the part index built from it.
//
// The copy itself is plain functions over the data module and the job's
// table, so that it runs without the window.

#include "GlobalData.h"

#include <QModelIndex>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;
class QWidget;
class TDataTable;
class TPVData;

// A part was added or deleted in the window since the part index was last
// rebuilt.
extern bool MRPTableDirty;
// Raised by the window's timer: the held grid may repaint once.
extern bool GridRefreshDue;

// One row of the local copy.
struct TMRPRow {
  QString PartNum;
  QString SortCode;
  QString OldPartNum;
  QString Package;
  QString PCBDecal;
  QString Desc;
};

// A part number as the import keeps it: a to z upper-cased, without blanks
// and control characters at both ends.
QString NormalisePartNumber(const QString &partNum);

// The row of one part from its parts-database values (the part number
// already normalised or replaced by the vendor's). detailIsNull: PNDetail
// holds no value.
TMRPRow MakeMRPRow(const QString &partNum, const QString &user6, const QString &user9,
                   const QString &title, const QString &detail, bool detailIsNull,
                   const QString &user7);

// LNKVendorPN of the first link of the part, empty when it has none. Opens
// the link table when it is closed.
QString VendorPNOfPart(TPVData &Data, int32_t PartID);
QString VendorPNOfPart(int32_t PartID); // on PVData

struct TMRPCopyResult {
  int Rows = 0;       // rows copied
  int Duplicates = 0; // parts skipped: their number was already copied
  int TooLong = 0;    // parts skipped: their number is longer than the table's field
  QString FirstTooLong;
  int WriteBackFailures = 0;
  QString WriteBackError; // the first of them
  int WriteBackClashes = 0; // numbers left as stored: clean, another part has it
  QString FirstClash;       // the first of them, as stored
};

// Defines MRPTable anew and copies every "QV" part of the parts database
// into it; part numbers that normalising changes are written back to the
// parts database, unless another part already has the clean number (such a
// clash is counted and the part keeps its number). Progress(done, count) runs
// after each part walked. The parts are read whole first: an error reading
// them (a database another program holds locked) passes on and leaves
// MRPTable as it was; a part number that cannot be written back is counted,
// and copied clean. A part whose
// number is already in the table is skipped: the first one stays. A number
// longer than the table's PartNum field is skipped too (cut, it would stand
// for another part).
TMRPCopyResult CopyPartsToMRP(TPVData &Data, TDataTable &MRP, bool UseVendPNums,
                              const std::function<void(int done, int count)> &Progress = {});

// Appends a part typed in the window. Returns an empty text, or the message
// that refused it.
QString AddMRPPart(TDataTable &MRP, const QString &partNum, const QString &package,
                   const QString &decal, const QString &desc);

// The backup line of the current row of MRPTable.
QString MRPBackupLine(TDataTable &MRP);
// Writes every row to the file; returns the number of rows.
int WriteMRPBackup(TDataTable &MRP, const QString &path);
// "MRPData.txt" in the base folder.
QString MRPBackupFileName();

class TPV4_Form : public QWidget {
  Q_OBJECT
public:
  explicit TPV4_Form(QWidget *parent = nullptr);
  ~TPV4_Form() override;

  // Controls of the window's form, by their names there.
  QTableView *MRPGrid;
  QWidget *DBNavigator1;
  QToolButton *NavFirst, *NavPrior, *NavNext, *NavLast, *NavDelete, *NavEdit, *NavCancel;
  QLabel *CntLabel;
  QPushButton *Rebuild, *ForceSyncBtn, *BackupMRPBtn, *WriteBtn;
  QLineEdit *NewPartNum, *NewPackage, *NewPCBDecal, *NewDesc;
  QTimer *UpDateTimer; // 300 ms while an import runs

  // Rebuilds the local copy from the parts database, then the part index.
  // Without a connected parts database the user is told and the copy stays.
  void SynctoPV();

  void RebuildClick();
  void ForceSyncBtnClick();
  void BackupMRPBtnClick();
  void WriteBtnClick();
  void MRPGridCellClick(const QModelIndex &index);
  void DBNavigator1Click(QObject *button);
  // The highlighted row of the grid; invalid when none is.
  QModelIndex HighlightedRow() const;
  void UpDateTimerTimer();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void FormClose();
  void ShowCurrentRow();
  // The commands, grid and navigator, off while an import runs.
  void SetCommandsEnabled(bool enabled);
  // A loop over the window's table runs between these: its commands show
  // they cannot be used, and input aimed at them meanwhile is dropped.
  class TLoopHold;
  bool syncing_ = false;
  // The last "Part numbers longer than ..." told, "" when none was.
  QString tooLongShown_;
  // The last "not written back ... already has the number" told.
  QString clashShown_;
  THookBinder hooks_;
};

extern TPV4_Form *VA4_Form;
