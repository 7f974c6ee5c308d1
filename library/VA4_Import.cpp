#include "VA4_Import.h"

#include "CellEdit.h"
#include "DataTableModel.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "LoopEvents.h"
#include "Messages.h"
#include "OptionData.h"
#include "PV_Batch.h"
#include "PV_DMod.h"
#include "PartIndex.h"
#include "StartUpWindows.h"
#include "TW_Data.h"
#include "UtilFiles.h"
#include "UtilRefDes.h"
#include "UtilText.h"
#include "ui_VA4_Import.h"

#include <QApplication>
#include <QSet>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTimer>
#include <QToolButton>

TPV4_Form *VA4_Form = nullptr;
bool MRPTableDirty = false;
bool GridRefreshDue = false;

namespace {

const QString Unassigned = QStringLiteral("UNASSIGNED");

QString Text(TDataTable &table, const char *field) {
  return table.FieldByName(QLatin1String(field)).AsString();
}

void SetText(TDataTable &table, const char *field, const QString &value) {
  table.FieldByName(QLatin1String(field)).SetAsString(value);
}

} // namespace

QString NormalisePartNumber(const QString &partNum) {
  return UpperCaseAscii(TrimBlanks(partNum));
}

TMRPRow MakeMRPRow(const QString &partNum, const QString &user6, const QString &user9,
                   const QString &title, const QString &detail, bool detailIsNull,
                   const QString &user7) {
  TMRPRow row;
  row.PartNum = TrimBlanks(partNum);
  row.SortCode = FixSortCodeSeparators(user6);
  if (row.SortCode.isEmpty())
    row.SortCode = QStringLiteral(" None");
  row.OldPartNum = user9;
  QString desc = title + QLatin1Char(' ');
  if (!detailIsNull)
    desc += detail;
  row.Desc = TrimBlanks(desc);
  if (row.Desc.size() < 3)
    row.Desc = QStringLiteral("None");
  QString fields = user7;
  row.PCBDecal = UpperCaseAscii(NextField(fields));
  row.Package = UpperCaseAscii(NextField(fields));
  if (row.Package.isEmpty())
    row.Package = row.PCBDecal;
  if (row.Package.isEmpty())
    row.Package = Unassigned;
  if (row.PCBDecal.isEmpty())
    row.PCBDecal = Unassigned;
  return row;
}

QString VendorPNOfPart(TPVData &Data, int32_t PartID) {
  TDataTable &lnk = *Data.LNKTable;
  if (!lnk.Active())
    lnk.Open();
  if (lnk.Locate(QStringLiteral("LNKPNID"), {PartID}))
    return Text(lnk, "LNKVendorPN");
  return QString();
}

QString VendorPNOfPart(int32_t PartID) {
  if (!PVData)
    return QString();
  PVData->RequirePV();
  return VendorPNOfPart(*PVData, PartID);
}

TMRPCopyResult CopyPartsToMRP(TPVData &Data, TDataTable &MRP, bool UseVendPNums,
                              const std::function<void(int done, int count)> &Progress) {
  TMRPCopyResult result;
  TDataTable &pn = *Data.PNTable;
  const QString keptIndex = pn.IndexName();
  pn.Close();
  // Walked in key order, so that a part number written back moves no row.
  pn.SetIndexName(QString());
  struct TRestore {
    TDataTable &pn;
    QString index;
    ~TRestore() {
      pn.Close();
      pn.ClearFilter();
      pn.SetIndexName(index); // resolved at the next open
    }
  } restore{pn, keptIndex};
  // The parts are read whole before the table is defined anew: a parts
  // database that cannot be read (another program holds it locked) leaves
  // the copy as it was.
  std::vector<TMRPRow> rows;
  int writtenBack = 0;
  {
    // One savepoint for the whole walk: a statement outside one locks and
    // checks the file anew each time. What was written is kept, also when
    // the walk stops on an error.
    TPVBatch batch(Data, TPVBatch::CommitOnError);
    pn.Open();
    // Every number as stored, so that no number is written back over one
    // that another part already has ("dup-0001" beside "DUP-0001").
    QSet<QString> taken;
    for (pn.First(); !pn.Eof(); pn.Next())
      taken.insert(Text(pn, "PNPartNumber"));
    pn.SetFilter({QStringLiteral("PNType")}, {QStringLiteral("QV")});
    pn.First();
    const int count = pn.RecordCount();
    rows.reserve(size_t(count));
    int done = 0;
    for (pn.First(); !pn.Eof(); pn.Next()) {
      const QString stored = Text(pn, "PNPartNumber");
      QString partNum = NormalisePartNumber(stored);
      if (partNum != stored && taken.contains(partNum)) {
        // Left as it was, and said; the copy meets the number once only.
        if (result.WriteBackClashes++ == 0)
          result.FirstClash = stored;
      } else if (partNum != stored) {
        try {
          pn.Edit();
          SetText(pn, "PNPartNumber", partNum);
          pn.Post();
          ++writtenBack;
          taken.insert(partNum);
        } catch (const EDataError &error) {
          // The copy still takes the clean number; the caller reports the
          // rest, and the next import tries again.
          pn.Cancel();
          if (result.WriteBackFailures++ == 0)
            result.WriteBackError = error.Message();
        }
      }
      if (UseVendPNums)
        partNum = VendorPNOfPart(Data, pn.FieldByName(QStringLiteral("PNID")).AsInteger());
      const TDataField detail = pn.FieldByName(QStringLiteral("PNDetail"));
      TMRPRow row =
          MakeMRPRow(partNum, Text(pn, "PNUser6"), Text(pn, "PNUser9"), Text(pn, "PNTitle"),
                     detail.AsString(), detail.IsNull(), Text(pn, "PNUser7"));
      if (!row.PartNum.isEmpty())
        rows.push_back(std::move(row));
      ++done;
      if (Progress)
        Progress(done, count);
    }
    try {
      batch.Commit();
    } catch (const EDataError &error) {
      // Every part number written back in the walk is lost with it.
      if (result.WriteBackFailures == 0)
        result.WriteBackError = error.Message();
      result.WriteBackFailures += writtenBack;
    }
  }

  CreateMRPTable(MRP);
  TControlsHold hold(MRP);
  const int partNumWidth = MRP.FieldByName(QStringLiteral("PartNum")).Size();
  for (const TMRPRow &row : rows) {
    if (partNumWidth > 0 && row.PartNum.size() > partNumWidth) {
      if (result.TooLong++ == 0)
        result.FirstTooLong = row.PartNum;
      continue;
    }
    MRP.Append();
    SetText(MRP, "PartNum", row.PartNum);
    SetText(MRP, "SortCode", row.SortCode);
    SetText(MRP, "Package", row.Package);
    SetText(MRP, "PCBDecal", row.PCBDecal);
    SetText(MRP, "OldPartNum", row.OldPartNum);
    SetText(MRP, "Desc", row.Desc);
    try {
      MRP.Post();
      ++result.Rows;
    } catch (const EDataError &error) {
      MRP.Cancel();
      if (!error.IsKeyViolation())
        throw;
      ++result.Duplicates; // the first part of that number stays
    }
  }
  hold.Commit();
  return result;
}

QString AddMRPPart(TDataTable &MRP, const QString &partNum, const QString &package,
                   const QString &decal, const QString &desc) {
  if (partNum.isEmpty() || package.isEmpty() || decal.isEmpty() || desc.isEmpty())
    return QStringLiteral("All New Part Fields Must Contain Data.");
  const QString exists =
      QStringLiteral("New Part Number : ") + partNum + QStringLiteral(" Already Exists.");
  const QString upper = UpperCaseAscii(partNum);
  // A longer text is refused, not cut (the part number, a key, could not be
  // stored at all).
  const struct {
    const QString &Text;
    const char *Field;
    const char *Label;
  } fields[] = {{upper, "PartNum", "Part Number"},
                {package, "Package", "Package"},
                {decal, "PCBDecal", "PCB Decal"},
                {desc, "Desc", "Description"}};
  for (const auto &f : fields) {
    const int width = MRP.FieldByName(QLatin1String(f.Field)).Size();
    if (width > 0 && f.Text.size() > width)
      return QStringLiteral("New %1 Longer than %2 Characters: ")
                 .arg(QLatin1String(f.Label))
                 .arg(width) +
             (&f.Text == &upper ? partNum : f.Text);
  }
  const QString key = QStringLiteral("PartNum");
  if (MRP.Locate(key, {partNum}) || MRP.Locate(key, {upper}))
    return exists;
  MRP.Append();
  SetText(MRP, "PartNum", upper);
  SetText(MRP, "Package", package);
  SetText(MRP, "PCBDecal", decal);
  SetText(MRP, "Desc", desc);
  try {
    MRP.Post();
  } catch (const EDataError &error) {
    MRP.Cancel();
    if (error.IsKeyViolation()) // another row already holds the number
      return exists;
    throw;
  }
  MRPTableDirty = true;
  return QString();
}

QString MRPBackupLine(TDataTable &MRP) {
  QString line;
  for (const char *field : {"PartNum", "Package", "PCBDecal", "SortCode", "OldPartNum"})
    line += QuoteStr(Text(MRP, field)) + QStringLiteral("  ");
  return line + Text(MRP, "Desc");
}

int WriteMRPBackup(TDataTable &MRP, const QString &path) {
  QStringList lines;
  for (MRP.First(); !MRP.Eof(); MRP.Next())
    lines << MRPBackupLine(MRP);
  WriteTextLines(path, lines);
  MRP.First();
  return int(lines.size());
}

QString MRPBackupFileName() {
  return HomePath(THomeFile::MRPData);
}

namespace {

// The grid's view of MRPTable: the decal column under its caption.
class TMRPGridModel : public QIdentityProxyModel {
public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    const QVariant value = QIdentityProxyModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole &&
        value.toString() == QLatin1String("PCBDecal"))
      return QStringLiteral("PCB Decal");
    return value;
  }
};

void LayOutGrid(QTableView *grid) {
  QAbstractItemModel *model = grid->model();
  if (!model)
    return;
  static const std::pair<const char *, int> widths[] = {
      {"PartNum", 96}, {"SortCode", 84}, {"Package", 114}, {"PCB Decal", 121}, {"Desc", 362}};
  for (int c = 0; c < model->columnCount(); ++c) {
    const QString name = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    int width = -1;
    for (const auto &[field, w] : widths)
      if (name == QLatin1String(field))
        width = w;
    grid->setColumnHidden(c, width < 0);
    if (width > 0)
      grid->setColumnWidth(c, width);
  }
}

} // namespace

TPV4_Form::TPV4_Form(QWidget *parent) : QWidget(parent, Qt::Window) {
  Ui::TPV4_Form ui;
  ui.setupUi(this);
  MRPGrid = ui.MRPGrid;
  DBNavigator1 = ui.DBNavigator1;
  NavFirst = ui.NavFirst;
  NavPrior = ui.NavPrior;
  NavNext = ui.NavNext;
  NavLast = ui.NavLast;
  NavDelete = ui.NavDelete;
  NavEdit = ui.NavEdit;
  NavCancel = ui.NavCancel;
  CntLabel = ui.CntLabel;
  Rebuild = ui.Rebuild;
  ForceSyncBtn = ui.ForceSyncBtn;
  BackupMRPBtn = ui.BackupMRPBtn;
  WriteBtn = ui.WriteBtn;
  NewPartNum = ui.NewPartNum;
  NewPackage = ui.NewPackage;
  NewPCBDecal = ui.NewPCBDecal;
  NewDesc = ui.NewDesc;
  SetUpStartUpWindow(this, "VA4_Form", QStringLiteral("Part & Vendors Import"), "VA4");
  EscapeClosesWindow(this);
  UpDateTimer = new QTimer(this);
  UpDateTimer->setObjectName(QStringLiteral("UpDateTimer"));
  UpDateTimer->setInterval(300);
  connect(UpDateTimer, &QTimer::timeout, this, &TPV4_Form::UpDateTimerTimer);

  if (TW_Data) {
    auto *view = new TMRPGridModel(this);
    view->setSourceModel(TW_Data->MRPSrc);
    MRPGrid->setModel(view);
    connect(view, &QAbstractItemModel::modelReset, this, [this] { LayOutGrid(MRPGrid); });
    LayOutGrid(MRPGrid);
    // A value edited in the grid changes what the part index holds.
    connect(view, &QAbstractItemModel::dataChanged, this, [] { MRPTableDirty = true; });
    // A value the copy refuses (a part number another part has) is named
    // in the question where the edit ends.
  }
  TrackCellEdits(*MRPGrid);
  // The press already: a press that ends a refused edit (answered Yes)
  // reaches the grid after the question, and its release may not make a
  // click, but the row it lands on is highlighted all the same.
  for (auto signal : {&QTableView::pressed, &QTableView::clicked})
    connect(MRPGrid, signal, this,
            [this](const QModelIndex &index) { ShowingErrors([&] { MRPGridCellClick(index); }); });
  // Every command first ends the cell edit that is open, then reads its
  // row; Cancel drops the edit instead.
  for (QToolButton *button : {NavFirst, NavPrior, NavNext, NavLast, NavDelete, NavEdit})
    connect(button, &QToolButton::clicked, this,
            [this, button] { AfterCellEdit(*MRPGrid, [&] { DBNavigator1Click(button); }); });
  connect(NavCancel, &QToolButton::clicked, this, [this] {
    DropCellEdit(*MRPGrid);
    ShowingErrors([&] { DBNavigator1Click(NavCancel); });
  });
  connect(Rebuild, &QPushButton::clicked, this, [this] { AfterCellEdit(*MRPGrid, [&] { RebuildClick(); }); });
  connect(ForceSyncBtn, &QPushButton::clicked, this,
          [this] { AfterCellEdit(*MRPGrid, [&] { ForceSyncBtnClick(); }); });
  connect(BackupMRPBtn, &QPushButton::clicked, this,
          [this] { AfterCellEdit(*MRPGrid, [&] { BackupMRPBtnClick(); }); });
  connect(WriteBtn, &QPushButton::clicked, this, [this] { AfterCellEdit(*MRPGrid, [&] { WriteBtnClick(); }); });

  hooks_.Bind(PartIndexHooks.ShowCount, [this](const QString &text) { CntLabel->setText(text); });
  VA4_Form = this;
}

TPV4_Form::~TPV4_Form() {
  if (VA4_Form == this)
    VA4_Form = nullptr;
}

// The window's commands act on the table a loop fills: they show they
// cannot be used until it ends, and clicks meanwhile are dropped.
class TPV4_Form::TLoopHold {
public:
  explicit TLoopHold(TPV4_Form &form) : form_(form) {
    form_.syncing_ = true;
    form_.SetCommandsEnabled(false);
  }
  ~TLoopHold() {
    form_.UpDateTimer->stop();
    // Input that came after the loop's last round was still aimed at the
    // greyed commands: dropped too, not run once they are back.
    ProcessEventsDroppingInput();
    form_.syncing_ = false;
    form_.SetCommandsEnabled(true);
  }
  TLoopHold(const TLoopHold &) = delete;
  TLoopHold &operator=(const TLoopHold &) = delete;

private:
  TPV4_Form &form_;
};

void TPV4_Form::SynctoPV() {
  if (PVData && !PVData->PV6Connection.Connected() && PVData->PV_Locked()) {
    // There, but held by another program: it is not missing.
    ShowMessage(QStringLiteral("P&V Database locked by another program: ") + PVData->PV_FilePathName);
    return;
  }
  if (!PVData || !PVData->PV6Connection.Connected()) {
    // The file set in the system options; the data module keeps only a
    // file that exists.
    QString file = PartsDatabaseSetting();
    if (file.isEmpty() && PVData)
      file = PVData->PV_FilePathName;
    if (!PVData || !QFileInfo(file).isFile()) {
      ShowMessage(QStringLiteral("P&V Database not Found: ") + file);
      return;
    }
    // There, but no database this program can use: the reason, not "not
    // found". A file chosen since the start is opened at the next one.
    const QString reason = file == PVData->PV_FilePathName
                               ? PVData->PV_Reason()
                               : QStringLiteral("not connected yet: Tarnwick opens it at its next start");
    ShowMessage(QStringLiteral("P&V Database could not be opened: ") + file + QLatin1Char('\n') + reason);
    return;
  }
  // Its own message loop could start it again from the window's button.
  if (syncing_ || !TW_Data)
    return;
  const TLoopHold hold(*this);

  TDataTable &mrp = *TW_Data->MRPTable;
  GridRefreshDue = false;
  UpDateTimer->start();
  TMRPCopyResult result;
  bool copied = false;
  ShowingErrors([&] {
    const bool useVendPNums = SystemOptions.UseVendPNums;
    const QString total = QStringLiteral(" of ");
    try {
      result = CopyPartsToMRP(*PVData, mrp, useVendPNums, [&](int rows, int count) {
        // Repaint only: a click here could start another command in the
        // copy. The grid keeps showing the old copy until the walk is over.
        ProcessEventsDroppingInput();
        CntLabel->setText(QString::number(rows) + total + QString::number(count));
      });
    } catch (const EDataError &error) {
      throw EDataError(QStringLiteral("P&V Database not read, the local copy is kept: ") +
                           error.Message(),
                       error.Code);
    }
    copied = true;
  });
  UpDateTimer->stop();
  // A parts database that could not be read (the error was shown) leaves
  // the copy and the part index as they were; the next import tries again.
  if (!copied) {
    MRPGrid->viewport()->update();
    return;
  }
  // A little ahead, so that the sync time stays later than the rows it saw.
  MRPDataDate = QDateTime::currentDateTime().addMSecs(4320);
  ShowingErrors([&] {
    RebuildPartIndex();
    if (mrp.Active())
      mrp.First();
  });
  MRPGrid->viewport()->update();
  // Said once for the same parts, not at every import (each activation of
  // the part lookup imports).
  const QString tooLong =
      result.TooLong > 0
          ? QStringLiteral("Part numbers longer than %1 characters not copied: ")
                    .arg(mrp.Active() ? mrp.FieldByName(QStringLiteral("PartNum")).Size() : 0) +
                QString::number(result.TooLong) + QStringLiteral("\n") + result.FirstTooLong
          : QString();
  ShowMessageOnce(tooLong, tooLongShown_);
  const QString clash =
      result.WriteBackClashes > 0
          ? QStringLiteral("Part numbers not written back to the P&V Database, another part "
                           "already has the number: ") +
                QString::number(result.WriteBackClashes) + QStringLiteral("\n") +
                result.FirstClash + QStringLiteral(" (") + NormalisePartNumber(result.FirstClash) +
                QStringLiteral(")")
          : QString();
  ShowMessageOnce(clash, clashShown_);
  if (result.WriteBackFailures > 0)
    ShowMessage(QStringLiteral("Part numbers not written back to the P&V Database: ") +
                QString::number(result.WriteBackFailures) + QStringLiteral("\n") +
                result.WriteBackError);
}

void TPV4_Form::SetCommandsEnabled(bool enabled) {
  for (QWidget *control : std::initializer_list<QWidget *>{
           MRPGrid, DBNavigator1, Rebuild, ForceSyncBtn, BackupMRPBtn, WriteBtn, NewPartNum,
           NewPackage, NewPCBDecal, NewDesc})
    control->setEnabled(enabled);
}

void TPV4_Form::RebuildClick() {
  SynctoPV();
}

void TPV4_Form::ForceSyncBtnClick() {
  if (syncing_)
    return;
  const TLoopHold hold(*this);
  ResyncPartIndex();
  MRPTableDirty = false;
}

void TPV4_Form::BackupMRPBtnClick() {
  const QString path = MRPBackupFileName();
  if (QFileInfo::exists(path) && MessageDlg(QStringLiteral("Over Write Existing MRPData.txt ?"),
                                            TMsgDlgType::mtConfirmation, mbYesNo, mbNo) != mrYes)
    return;
  const int count = WriteMRPBackup(*TW_Data->MRPTable, path);
  ShowMessage(QString::number(count) + QStringLiteral(" Records Written"));
  MRPDataDate = QDateTime::currentDateTime().addMSecs(864);
}

void TPV4_Form::WriteBtnClick() {
  const QString refused = AddMRPPart(*TW_Data->MRPTable, NewPartNum->text(), NewPackage->text(),
                                     NewPCBDecal->text(), NewDesc->text());
  if (!refused.isEmpty()) {
    QApplication::beep();
    ShowMessage(refused);
  }
}

void TPV4_Form::ShowCurrentRow() {
  TDataTable &mrp = *TW_Data->MRPTable;
  const int row = mrp.RecNo() - 1;
  if (row >= 0 && MRPGrid->model())
    MRPGrid->setCurrentIndex(MRPGrid->model()->index(row, 0));
}

void TPV4_Form::MRPGridCellClick(const QModelIndex &index) {
  TDataTable &mrp = *TW_Data->MRPTable;
  if (!index.isValid() || !mrp.Active())
    return;
  mrp.GotoRow(index.row());
  NewPartNum->setText(Text(mrp, "PartNum"));
  NewPackage->setText(Text(mrp, "Package"));
  NewPCBDecal->setText(Text(mrp, "PCBDecal"));
  NewDesc->setText(Text(mrp, "Desc"));
}

// The one place that says which row the navigator's Delete and Edit act on:
// the highlighted one; invalid when no row is highlighted.
QModelIndex TPV4_Form::HighlightedRow() const {
  const QModelIndex current = MRPGrid->currentIndex();
  QItemSelectionModel *selection = MRPGrid->selectionModel();
  if (!current.isValid() || !selection || !selection->isSelected(current))
    return {};
  return current;
}

void TPV4_Form::DBNavigator1Click(QObject *button) {
  TDataTable &mrp = *TW_Data->MRPTable;
  if (!mrp.Active())
    return;
  const QModelIndex current = HighlightedRow();
  if (current.isValid() && button != NavFirst && button != NavLast)
    mrp.GotoRow(current.row());
  if (button == NavFirst)
    mrp.First();
  else if (button == NavPrior)
    mrp.Prior();
  else if (button == NavNext)
    mrp.Next();
  else if (button == NavLast)
    mrp.Last();
  else if (button == NavDelete) {
    // Only the highlighted row is deleted, and the question names it.
    if (!current.isValid()) {
      ShowMessage(QStringLiteral("Select a part in the list first."));
      return;
    }
    // The record, not its row number: the rows may move while the question is open.
    const int64_t record = mrp.RowIdAt(current.row());
    if (MessageDlg(QStringLiteral("Delete record ") + Text(mrp, "PartNum") + QStringLiteral("?"),
                   TMsgDlgType::mtConfirmation, mbOKCancel, mbCancel) != mrOk)
      return;
    const int row = mrp.RowOf(record);
    if (row < 0)
      return;
    mrp.GotoRow(row);
    mrp.Delete();
    MRPTableDirty = true;
    // The count shows the copy's rows, as the import left it.
    const QString rows = QString::number(mrp.RecordCount());
    CntLabel->setText(rows + QStringLiteral(" of ") + rows);
  } else if (button == NavEdit) {
    if (!current.isValid()) {
      ShowMessage(QStringLiteral("Select a part in the list first."));
      return;
    }
    TW_Data->MRPSrc->SetReadOnly(false);
    MRPGrid->edit(current);
    return;
  } else if (button == NavCancel) {
    mrp.Cancel();
    TW_Data->MRPSrc->SetReadOnly(true);
    return;
  }
  ShowCurrentRow();
}

void TPV4_Form::UpDateTimerTimer() {
  GridRefreshDue = true;
}

void TPV4_Form::FormClose() {
  TW_Data->MRPSrc->SetReadOnly(true);
  if (MRPTableDirty)
    RebuildPartIndex();
  MRPTableDirty = false;
}

void TPV4_Form::closeEvent(QCloseEvent *event) {
  ShowingErrors([&] { FormClose(); });
  QWidget::closeEvent(event);
}
