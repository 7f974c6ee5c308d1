/*
 * Holds the job data module and the functions that give its in-memory tables their layout. Each
 * Create*Table function builds field and index lists with the small helpers and passes them to
 * Define, which closes, redefines, creates and reopens the table. The constructor opens the
 * in-memory connection before making the eight tables on it, then the three models over them, and
 * starts a timer that only raises UpdateTick. The destructor closes every table before the
 * connection, and the print dialog is made on first request.
 */
#include "TW_Data.h"

#include "GlobalData.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

// Stays null until the start-up assigns the module; code reading it earlier sees nullptr.
TTW_Data *TW_Data = nullptr;

namespace {

using F = TDataFieldType;
// Written as the last argument of Str and Fld so the field lists read as "required".
constexpr bool req = true;

// A text field of size characters; it is optional unless required is passed.
TDataFieldDef Str(const char *name, int size, bool required = false) {
  return {QString::fromLatin1(name), F::String, size, required};
}
// A field whose type carries its own width, so its size is given as 0.
TDataFieldDef Fld(const char *name, F type, bool required = false) {
  return {QString::fromLatin1(name), type, 0, required};
}

// The options are bits that can be combined: ixPrimary | ixUnique is 3, which Idx turns into
// primary true, unique true and case-insensitive false.
enum IndexOption { ixNone = 0, ixPrimary = 1, ixUnique = 2, ixCaseInsensitive = 4 };
// fields is kept as the semicolon-separated list it was written as, for example
// "XLocation;YLocation".
TDataIndexDef Idx(const char *name, const char *fields, int options) {
  return {QString::fromLatin1(name), QString::fromLatin1(fields), (options & ixPrimary) != 0,
          (options & ixUnique) != 0, (options & ixCaseInsensitive) != 0};
}

// The table is closed first because its definitions are replaced while it is shut; the lists are
// taken by value and moved in.
void Define(TDataTable &table, QList<TDataFieldDef> fields, QList<TDataIndexDef> indexes) {
  table.Close();
  table.FieldDefs = std::move(fields);
  table.IndexDefs = std::move(indexes);
  table.CreateTable();
  table.Open();
}

} // namespace

void CreateBOMTable(TDataTable &table) {
  Define(table,
         {Fld("KeyField", F::AutoInc, req), Str("RefStr", 12, req), Str("RefType", 30, req),
          Fld("SortNum", F::Integer, req), Str("PartNum", 40, req), Str("SCH_Value", 80, req),
          Str("BOM_Value", 80, req), Fld("BOM_Part", F::Boolean, req), Fld("SCH_Part", F::Boolean, req),
          Fld("SMT_Part", F::Boolean, req), Fld("XLocation", F::Integer, req),
          Fld("InXLocation", F::Integer, req), Fld("YLocation", F::Integer, req),
          Fld("InYLocation", F::Integer, req), Fld("Rotation", F::Integer, req),
          Fld("InRotation", F::Integer, req), Str("Side", 24, req), Fld("Stuffed", F::Boolean, req),
          Fld("InBOM", F::Boolean, req), Fld("InPCB", F::Boolean, req), Fld("InSCH", F::Boolean, req),
          Str("Placed", DataDefaultStringSize, req), Str("Desc", 132, req), Str("Package", 80, req),
          Str("PCBDecal", 80, req), Str("PartType", 35), Fld("Status", F::Integer),
          Fld("NodePntr", F::Integer), Fld("BOMPntr", F::Integer), Fld("PageNum", F::Integer, req),
          Fld("PageColor", F::Integer, req)},
         {Idx("Primary", "KeyField", ixPrimary),
          Idx("PartNumIndx", "PartNum;Status;RefType;SortNum;RefStr", ixUnique),
          Idx("RefDesIndx", "RefStr;", ixUnique),
          Idx("RefDesNumIndx", "Status;RefType;SortNum;RefStr", ixUnique),
          Idx("PositionIndx", "XLocation;YLocation", ixNone),
          Idx("TreeIndx", "PartType;PartNum;SortNum;RefStr", ixUnique)});
  // This runs after Define has reopened the table, so the choice of index applies to the open
  // table.
  table.SetIndexName(QStringLiteral("RefDesIndx"));
}

void CreateMRPTable(TDataTable &table) {
  Define(table,
         {Str("PartNum", 40, req), Str("SortCode", 40, req), Str("OldPartNum", 40), Str("Package", 40, req),
          Str("PCBDecal", 40, req), Str("Desc", 80, req)},
         {Idx("Primary", "PartNum", ixPrimary), Idx("IndxSortCode", "SortCode", ixCaseInsensitive)});
}

// Each text is as wide as the job field it is copied from (Part_Number may
// hold a value, SortCode a part number), so no output gets a cut copy.
void CreateReportTable(TDataTable &table) {
  // Ref_Des is a memo and so has no fixed width, unlike the text fields next to it.
  Define(table,
         {Fld("KeyField", F::AutoInc, req), Fld("Find", F::Integer, req), Fld("Count", F::Integer, req),
          Str("Description", 132, req), Fld("Ref_Des", F::Memo, req), Str("Type", 80, req),
          Fld("PartOK", F::Boolean, req), Str("BarCode", 25, req), Str("MarkChar", 5, req),
          Str("Value", 80, req), Str("Package", 80, req), Str("PCBDecal", 80, req),
          Str("Part_Number", 80, req), Fld("Stuffed", F::Boolean, req), Str("SortCode", 80, req)},
         {Idx("Primary", "KeyField", ixPrimary), Idx("FindIndx", "Find;KeyField", ixUnique),
          Idx("PartNumIndx", "Part_Number;KeyField", ixCaseInsensitive),
          Idx("PurPartNumIndx", "Type;Part_Number;KeyField", ixCaseInsensitive)});
  table.SetIndexName(QString());
}

void CreatePackageTable(TDataTable &table) {
  // Outline, pads, pins and pin names are memos, so their size has no fixed limit; Primary keys
  // each package by its name.
  Define(table,
         {Str("PackageName", 80, req), Fld("MinX", F::Integer, req), Fld("MaxX", F::Integer, req),
          Fld("MinY", F::Integer, req), Fld("MaxY", F::Integer, req), Fld("PinCount", F::Integer, req),
          Fld("PinPitch", F::Integer, req), Str("PitchType", 12, req), Fld("Pin1X", F::Integer, req),
          Fld("Pin1Y", F::Integer, req), Fld("Outline", F::Memo), Fld("Bodyline", F::Memo),
          Fld("Pads", F::Memo), Fld("Pins", F::Memo), Fld("PinXY", F::Memo), Str("Desc", 132, req),
          Str("UserName", 24), Fld("PinNameStr", F::Memo), Fld("TimeStamp", F::DateTime, req),
          Fld("SMTPart", F::Boolean, req), Fld("PackData", F::Memo), Fld("Status", F::Integer)},
         {Idx("Primary", "PackageName", ixPrimary)});
}

void CreateUserDecalMapTable(TDataTable &table) {
  Define(table, {Str("DecalName", 80, req), Str("Package", 80, req)},
         {Idx("Primary", "DecalName", ixPrimary), Idx("PackageIndx", "Package", ixCaseInsensitive)});
}

void CreateAlignTable(TDataTable &table) {
  Define(table,
         {Str("DecalName", 120, req), Fld("XOffset", F::Integer, req), Fld("YOffset", F::Integer, req),
          Fld("Rotation", F::Integer, req)},
         {Idx("Primary", "DecalName", ixPrimary)});
}

TTW_Data::TTW_Data(QObject *parent) : QObject(parent) {
  // Opened before any table exists, since every table is made on this connection.
  Connection.OpenMemory();
  // Each table is parented to the module, so Qt deletes it after the destructor body has closed
  // it.
  auto table = [this](const char *name) { return new TDataTable(&Connection, QString::fromLatin1(name), this); };
  MRPTable = table("MRPTable");
  BOMTable = table("BOMTable");
  TempTable = table("TempTable");
  ReportTable = table("ReportTable");
  LocalDecals = table("LocalDecals");
  DecalMapTable = table("DecalMapTable");
  UDMTable = table("UDMTable");
  AlignTable = table("AlignTable");
  // Only these three tables have a model for views; the other five have none here.
  MRPSrc = new TDataTableModel(MRPTable, this);
  ReportDSource = new TDataTableModel(ReportTable, this);
  UserDecMapSrc = new TDataTableModel(UDMTable, this);

  // The timer is parented to the module, so it stops and is deleted with it.
  UpdateTimer = new QTimer(this);
  UpdateTimer->setInterval(300);
  connect(UpdateTimer, &QTimer::timeout, this, &TTW_Data::UpdateTimerTimer);
  UpdateTimer->start();
}

TTW_Data::~TTW_Data() {
  // The dialog has no parent and is deleted here; printer_ is freed after this body, so the dialog
  // goes before the printer it uses.
  delete printerDialog_;
  // Tables go before the database they work on.
  for (TDataTable *t : {MRPTable, BOMTable, TempTable, ReportTable, LocalDecals, DecalMapTable, UDMTable, AlignTable})
    t->Close();
  // Closed last, after no table still works on it.
  Connection.Close();
}

// Only sets the flag; nothing here clears it, so whoever reads UpdateTick decides when to reset
// it.
void TTW_Data::UpdateTimerTimer() { UpdateTick = true; }

QPrintDialog *TTW_Data::PrinterDialog() {
  // The first call makes a high-resolution printer and a dialog bound to it; later calls return
  // that same dialog, so its printer is kept between print commands.
  if (!printerDialog_) {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printerDialog_ = new QPrintDialog(printer_.get());
  }
  return printerDialog_;
}
