#pragma once
// The job data module: the job's memory tables (one in-memory database), the
// views that windows bind to them, the print dialog of the print commands,
// and the 300 ms timer that lets long loops repaint their grids.

#include "DataLayer.h"
#include "DataTableModel.h"

#include <QObject>
#include <memory>

class QPrintDialog;
class QPrinter;
class QTimer;

class TTW_Data : public QObject {
  Q_OBJECT
public:
  explicit TTW_Data(QObject *parent = nullptr);
  ~TTW_Data() override;

  TDataConnection Connection; // in memory

  // Created with the module, without fields until they are defined.
  TDataTable *MRPTable;
  TDataTable *BOMTable;
  TDataTable *TempTable;
  TDataTable *ReportTable;
  TDataTable *LocalDecals;
  TDataTable *DecalMapTable;
  TDataTable *UDMTable;
  TDataTable *AlignTable;

  TDataTableModel *MRPSrc;        // MRPTable
  TDataTableModel *ReportDSource; // ReportTable
  TDataTableModel *UserDecMapSrc; // UDMTable

  QTimer *UpdateTimer; // 300 ms, always running
  void UpdateTimerTimer();

  // Made when first asked for.
  QPrintDialog *PrinterDialog();

private:
  std::unique_ptr<QPrinter> printer_;
  QPrintDialog *printerDialog_ = nullptr;
};

// The one instance, created by the start-up and kept until exit.
extern TTW_Data *TW_Data;

// Table definers: each closes the table, replaces its fields and indexes,
// creates it empty and opens it.
void CreateBOMTable(TDataTable &table); // BOMTable and TempTable; selects RefDesIndx
void CreateMRPTable(TDataTable &table);
void CreateReportTable(TDataTable &table); // selects no index
void CreatePackageTable(TDataTable &table); // LocalDecals
void CreateUserDecalMapTable(TDataTable &table);
void CreateAlignTable(TDataTable &table);
