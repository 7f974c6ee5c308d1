/*
 * Binds the system options window's controls to SystemOptions through binding_ and shows the
 * reference-designator map as a two-column table of letter and type that mirrors
 * SystemOptions.RefDesMap. Every accepted cell change and every row insert or delete copies the
 * whole table back into the record. LoadFromRecord rebuilds the table only when the record differs
 * from what is shown. An event filter on the table and its viewport marks the map edited on any
 * key or mouse press and adds or deletes rows on Insert, Down on the last row and Ctrl+Delete. The
 * list buttons first end an open cell edit, then reload, save or reset part types.
 */
#include "Options.h"

#include "CellEdit.h"
#include "DataLayer.h"
#include "FileChoice.h"
#include "GlobalData.h"
#include "Messages.h"
#include "Settings.h"
#include "TW_Data.h"
#include "UtilFiles.h"

#include <QApplication>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>

// Cleared by the destructor only while it still points to that window.
TOptionForm *OptionForm = nullptr;

namespace {
const QString LetterWithEquals = QStringLiteral("A Part Type Letter Cannot Contain \"=\".");
}

void ResetPartTypes(TDataTable &bom) {
  // Walk in designator order, which the changed field cannot disturb.
  const QString previous = bom.IndexName();
  // After the walk, the caller's index is put back.
  bom.SetIndexName(QStringLiteral("RefDesIndx"));
  for (bom.First(); !bom.Eof(); bom.Next()) {
    bom.Edit();
    bom.FieldByName(QStringLiteral("PartType")).Clear();
    bom.Post();
  }
  bom.SetIndexName(previous);
}

TOptionForm::TOptionForm(QWidget *parent) : QWidget(parent) {
  setupUi(this);
  OptionForm = this;
  RefDesMapList->horizontalHeader()->setStretchLastSection(true);
  RefDesMapList->installEventFilter(this);
  // Mouse presses on a table reach its viewport, not the table itself, so both are watched.
  RefDesMapList->viewport()->installEventFilter(this);
  // The list file keeps "letter=type": a letter with "=" would come back
  // as another letter. A cell edit that ends refuses it (and asks); a
  // letter set otherwise gets its stored letter back.
  SetCellCheck(*RefDesMapList, [](const QModelIndex &cell, const QVariant &typed) {
    // A non-empty text refuses the edit and is the message shown; only column 0 is checked.
    return cell.column() == 0 && typed.toString().contains(u'=') ? LetterWithEquals : QString();
  });
  connect(RefDesMapList, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
    // This catches letters set without a cell edit. The row gets back its stored letter, or an
    // empty one when the record has fewer rows, for example row 5 of a 3-row record.
    if (item && item->column() == 0 && item->text().contains(u'=')) {
      const int row = item->row();
      const TRefDesMapRows &stored = SystemOptions.RefDesMap;
      {
        // Blocked so that restoring the letter does not re-enter this handler.
        const QSignalBlocker block(RefDesMapList);
        item->setText(row < int(stored.size()) ? stored[size_t(row)].first : QString());
      }
      QApplication::beep();
      ShowMessage(LetterWithEquals);
      return;
    }
    RefDesMapEdited = true;
    // Each accepted change replaces the whole record map with the table's rows.
    StoreRefDesMapRows();
  });
  // The list's commands first end the cell edit that is open.
  connect(LoadDefPartListFileBtn, &QPushButton::clicked, this,
          [this] { AfterCellEdit(*RefDesMapList, [this] { LoadDefPartListFileBtnClick(); }); });
  connect(SavePTBtn, &QPushButton::clicked, this,
          [this] { AfterCellEdit(*RefDesMapList, [this] { SavePTBtnClick(); }); });
  connect(ResetPTBtn, &QPushButton::clicked, this,
          [this] { AfterCellEdit(*RefDesMapList, [this] { ResetPTBtnClick(); }); });
  connect(RefDesMapFileBtn, &QToolButton::clicked, this, [this] {
    ChooseFile(RefDesMapFileEdit, QStringLiteral("Select Comppnet Type File"),
               QStringLiteral("*.txt"));
  });
  connect(PVFileBtn, &QToolButton::clicked, this, [this] {
    ChooseFile(PVFile_Edit, QStringLiteral("Location and Name of VA4 Database"), QString());
  });
  connect(PackDataFileBtn, &QToolButton::clicked, this, [this] {
    ChooseFile(PackDataFile_Edit, QStringLiteral("Location and Name of Package Database"),
               QString());
  });

  binding_.Bind(DispCoPNBox, &TSystemOptions::DispCoPN);
  binding_.Bind(UseVendPNums, &TSystemOptions::UseVendPNums);
  binding_.Bind(UpdateAOTEn, &TSystemOptions::UpdateAOTEn);
  binding_.Bind(PrintImageRefDes, &TSystemOptions::PrintImageRefDes);
  binding_.Bind(ForceCWTop, &TSystemOptions::ForceCWTop);
  binding_.Bind(ForceCWBot, &TSystemOptions::ForceCWBot);
  binding_.Bind(PrintEmptyPages, &TSystemOptions::PrintEmptyPages);
  binding_.Bind(ColorPrinter, &TSystemOptions::ColorPrinter);
  binding_.Bind(PolyHatch, &TSystemOptions::PolyHatch);
  binding_.Bind(DecalVersion, &TSystemOptions::DecalVersion);
  binding_.Bind(RefDesMapFileEdit, &TSystemOptions::RefDesMapFile);
  binding_.Bind(PVFile_Edit, &TSystemOptions::PVFile);
  binding_.Bind(PackDataFile_Edit, &TSystemOptions::PackDataFile);
  binding_.Bind(UserEmailEdit, &TSystemOptions::UserEmail);
  binding_.Bind(RS274D_Mode, &TSystemOptions::RS274D_Mode);
  // Fills the controls and the table once; showEvent and the change signal reload them later.
  LoadFromRecord();
  connect(&OptionsNotifier(), &TOptionsNotifier::SystemOptionsChanged, this,
          &TOptionForm::LoadFromRecord);
  RegisterFormSettings(QStringLiteral("Option"), this);
  CloseOnEscape(this);

  hooks_.Bind(FoundationHooks.SaveRefDesMap, [] { ::SaveRefDesMap(); });
  hooks_.Bind(FoundationHooks.ReloadRefDesMap, [] { ::ReloadRefDesMap(); });
}

TOptionForm::~TOptionForm() {
  RefDesMapList->removeEventFilter(this);
  RefDesMapList->viewport()->removeEventFilter(this);
  if (OptionForm == this)
    OptionForm = nullptr;
}

// A cell without an item reads as empty, so a freshly inserted row comes back as a pair of empty
// strings.
TRefDesMapRows TOptionForm::RefDesMapRows() const {
  TRefDesMapRows rows;
  for (int r = 0; r < RefDesMapList->rowCount(); ++r) {
    const QTableWidgetItem *letter = RefDesMapList->item(r, 0);
    const QTableWidgetItem *type = RefDesMapList->item(r, 1);
    rows.emplace_back(letter ? letter->text() : QString(), type ? type->text() : QString());
  }
  return rows;
}

void TOptionForm::SetRefDesMapRows(const TRefDesMapRows &rows) {
  // The reload rebuilds the table only when these rows differ from it.
  SystemOptions.RefDesMap = rows;
  LoadFromRecord();
}

void TOptionForm::StoreRefDesMapRows() {
  SystemOptions.RefDesMap = RefDesMapRows();
}

void TOptionForm::LoadFromRecord() {
  binding_.Load();
  // The list file label is changed only when the record holds a value.
  if (SystemOptions.RefDesMapListFile)
    ListFile->setText(*SystemOptions.RefDesMapListFile);
  if (RefDesMapRows() == SystemOptions.RefDesMap)
    return; // the list keeps its current cell
  const TRefDesMapRows &rows = SystemOptions.RefDesMap;
  // Blocked so the rebuild does not fire itemChanged, which would mark the map edited and store it
  // back.
  const QSignalBlocker block(RefDesMapList);
  // Extends or truncates the table to the record's size; every cell then gets a new item.
  RefDesMapList->setRowCount(int(rows.size()));
  for (int r = 0; r < int(rows.size()); ++r) {
    RefDesMapList->setItem(r, 0, new QTableWidgetItem(rows[r].first));
    RefDesMapList->setItem(r, 1, new QTableWidgetItem(rows[r].second));
  }
}

void TOptionForm::LoadRefDesMap() {
  ::LoadRefDesMap();
}

void TOptionForm::SaveRefDesMap() {
  ::SaveRefDesMap();
}

void TOptionForm::ReloadRefDesMap() {
  ::ReloadRefDesMap();
}

void TOptionForm::LoadDefPartListFileBtnClick() {
  ShowingErrors([this] { ReloadRefDesMap(); });
}

void TOptionForm::SavePTBtnClick() {
  ShowingErrors([] {
    WriteRefDesMapFile(SystemOptions.RefDesMapFile, SystemOptions.RefDesMap);
    // If the write throws, this line is skipped and the map stays marked as edited.
    RefDesMapEdited = false; // stored: nothing left for Exit to write
  });
}

void TOptionForm::ResetPTBtnClick() {
  ShowingErrors([] {
    if (TW_Data)
      ResetPartTypes(*TW_Data->BOMTable);
    // Marks the job modified and refreshes the tree even when no data is loaded.
    JobModified = true;
    CallHook(FoundationHooks.RefreshTree);
  });
}

void TOptionForm::ChooseFile(QLineEdit *field, const QString &title, const QString &filter) {
  const QString current = field->text();
  // The dialog starts in the folder of the current path and presets it; an empty field gives no
  // folder. A cancel leaves the field as it was.
  const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
  const QString chosen = ::ChooseFile(this, {false, folder, current, filter, title});
  if (!chosen.isEmpty())
    field->setText(chosen);
}

bool TOptionForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == RefDesMapList->viewport() && event->type() == QEvent::MouseButtonPress)
    RefDesMapEdited = true;
  // Any key press on the table marks the map edited, arrow keys included.
  if (watched == RefDesMapList && event->type() == QEvent::KeyPress) {
    RefDesMapEdited = true;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Down is checked here only so it ends an open cell edit; a refused edit consumes the key.
    const bool insert = key->key() == Qt::Key_Insert || key->key() == Qt::Key_Down;
    const bool remove = key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier);
    // A key the editor passed on ends its edit before it acts on a row.
    if ((insert || remove) && !EndCellEdit(*RefDesMapList))
      return true;
    const int row = HighlightedRefDesRow();
    // Insert, or Down on the highlighted last row, adds a row below the
    // highlighted one (at the end when none is highlighted).
    if (key->key() == Qt::Key_Insert ||
        (key->key() == Qt::Key_Down && row >= 0 && row == RefDesMapList->rowCount() - 1)) {
      // With 3 rows and row 1 highlighted, the new row goes at 2; with none highlighted, at 3.
      // Down on a non-last row falls through to normal navigation.
      const int at = row >= 0 ? row + 1 : RefDesMapList->rowCount();
      RefDesMapList->insertRow(at);
      RefDesMapList->setCurrentCell(at, 0);
      // The new blank row enters the record as a pair of empty strings.
      StoreRefDesMapRows();
      return true;
    }
    if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
      DeleteHighlightedRefDesRow();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The one place that says which row of the part type list Insert and
// Ctrl+Delete act on: the highlighted one; -1 when none is highlighted.
int TOptionForm::HighlightedRefDesRow() const {
  const QModelIndex current = RefDesMapList->currentIndex();
  const QItemSelectionModel *selection = RefDesMapList->selectionModel();
  // A current cell that is not selected does not count, so clearing the selection gives -1.
  return current.isValid() && selection && selection->isSelected(current) ? current.row() : -1;
}

void TOptionForm::DeleteHighlightedRefDesRow() {
  const int row = HighlightedRefDesRow();
  if (row < 0) {
    ShowMessage(QStringLiteral("Select a row of the part type list first."));
    return;
  }
  const auto cell = [this, row](int column) {
    const QTableWidgetItem *item = RefDesMapList->item(row, column);
    // Empty or missing cells read as "(blank)" in the question.
    return item && !item->text().isEmpty() ? item->text() : QStringLiteral("(blank)");
  };
  // The row itself, not its number: the list may change while the question is open.
  const QPersistentModelIndex asked = RefDesMapList->model()->index(row, 0);
  // If the row is removed while the question is open, the invalid index stops the delete.
  if (MessageDlg(QStringLiteral("Delete part type %1 = %2?").arg(cell(0), cell(1)),
                 TMsgDlgType::mtConfirmation, mbYesNo, mbNo) != mrYes ||
      !asked.isValid())
    return;
  // Uses the index's current row, since other rows may have shifted it.
  RefDesMapList->removeRow(asked.row());
  StoreRefDesMapRows();
}

void TOptionForm::showEvent(QShowEvent *event) {
  // Reloads so the window shows record changes made while it was hidden.
  LoadFromRecord();
  QWidget::showEvent(event);
}
