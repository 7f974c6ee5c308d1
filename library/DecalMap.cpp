#include "DecalMap.h"

#include "CellEdit.h"
#include "DataLayer.h"
#include "DataTableModel.h"
#include "FileChoice.h"
#include "FileKind.h"
#include "FormEvents.h"
#include "Messages.h"
#include "OptionData.h"
#include "Settings.h"
#include "StartUpWindows.h"
#include "TW_Data.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QEvent>
#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <utility>

TDecalMapForm *DecalMapForm = nullptr;

namespace {

constexpr int DecalMapNameColumn = 35;

// The grid's column titles in place of the field names.
class TDecalMapModel : public TDataTableModel {
public:
  using TDataTableModel::TDataTableModel;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && Table() &&
        section < Table()->FieldCount()) {
      const QString field = Table()->Column(section).Name;
      if (field == QLatin1String("MyDecalName"))
        return QStringLiteral("Local Decal / RefDes");
      if (field == QLatin1String("UsrDecalName"))
        return QStringLiteral("Target Decal Name");
    }
    return TDataTableModel::headerData(section, orientation, role);
  }
};

const QString SelectMapRowFirst = QStringLiteral("Select a row of the map first.");

// Keys a table view takes to open the current cell's editor.
bool OpensEditor(const QKeyEvent &key) {
  if (key.key() == Qt::Key_F2)
    return true;
  const QString text = key.text();
  return !text.isEmpty() && text.at(0).isPrint() &&
         !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

QString FileField(const QString &name) {
  return SpacesToTilde(TrimBlanks(name));
}

} // namespace

void CreateDecalNameMapTable(TDataTable &table) {
  using F = TDataFieldType;
  table.Close();
  table.FieldDefs = {{QStringLiteral("KeyField"), F::AutoInc, 0, true},
                     {QStringLiteral("MyDecalName"), F::String, DecalMapFieldLength, false},
                     {QStringLiteral("UsrDecalName"), F::String, DecalMapFieldLength, false}};
  table.IndexDefs = {
      {QStringLiteral("Primary"), QStringLiteral("KeyField"), true, false, false},
      {QStringLiteral("MyDecalNameIndex"), QStringLiteral("MyDecalName"), false, false, true}};
  table.CreateTable();
  table.Open();
  table.SetIndexName(QStringLiteral("MyDecalNameIndex"));
}

QString DecalMapLine(const TDecalMapRow &row) {
  return FileField(row.MyDecalName).leftJustified(DecalMapNameColumn, QLatin1Char(' ')) +
         QLatin1Char(' ') + FileField(row.UsrDecalName);
}

std::vector<TDecalMapRow> ParseDecalMapLines(const QStringList &lines, int &longLines,
                                             int *moreFields) {
  std::vector<TDecalMapRow> rows;
  longLines = 0;
  if (moreFields)
    *moreFields = 0;
  for (QString line : lines) {
    const QString mine = TildesToSpaces(NextField(line));
    const QString theirs = TildesToSpaces(NextField(line));
    if (mine.isEmpty() || theirs.isEmpty())
      continue;
    if (!NextField(line).isEmpty()) {
      if (moreFields)
        ++*moreFields;
      continue;
    }
    if (mine.size() > DecalMapFieldLength || theirs.size() > DecalMapFieldLength) {
      ++longLines;
      continue;
    }
    rows.push_back({mine, theirs});
  }
  return rows;
}

std::vector<TDecalMapRow> DecalMapRows(TDataTable &table) {
  std::vector<TDecalMapRow> rows;
  const int fMine = table.FieldIndex(QStringLiteral("MyDecalName"));
  const int fTheirs = table.FieldIndex(QStringLiteral("UsrDecalName"));
  for (table.First(); !table.Eof(); table.Next())
    rows.push_back({table.Field(fMine).AsString(), table.Field(fTheirs).AsString()});
  return rows;
}

bool ReadDecalMapFile(const QString &fileName, TDataTable &table) {
  // Judged whole before the table is touched: a layer or a list is no map.
  if (const TFileKind kind = ForeignKind(fileName, TFileKind::DecalMap); kind != TFileKind::Text) {
    ShowMessage(ForeignFileText(fileName, kind, QStringLiteral("Decal Map File")));
    return false;
  }
  const QStringList lines = ReadTextLines(fileName);
  int longLines = 0, moreFields = 0;
  const std::vector<TDecalMapRow> rows = ParseDecalMapLines(lines, longLines, &moreFields);
  const int skipped = longLines + moreFields;
  // No map line, or more lines skipped than read: the file is no map.
  if (rows.empty() || skipped > qsizetype(rows.size())) {
    ShowMessage(fileName + QStringLiteral(" is No Decal Map File (%1 of its %2 Lines are Two "
                                          "Names): Nothing was Read or Changed.")
                               .arg(rows.size())
                               .arg(std::count_if(lines.begin(), lines.end(), [](const QString &l) {
                                 return !TrimBlanks(l).isEmpty();
                               })));
    return false;
  }
  {
    TControlsHold hold(table);
    table.EmptyTable();
    for (const TDecalMapRow &row : rows) {
      table.Append();
      table.FieldByName(QStringLiteral("MyDecalName")).SetAsString(row.MyDecalName);
      table.FieldByName(QStringLiteral("UsrDecalName")).SetAsString(row.UsrDecalName);
      table.Post();
    }
    hold.Commit();
  }
  table.First();
  if (longLines > 0)
    ShowMessage(QStringLiteral("Decal Map Lines Skipped (Name Longer Than %1 Characters): %2")
                    .arg(DecalMapFieldLength)
                    .arg(longLines));
  if (moreFields > 0)
    ShowMessage(QStringLiteral("Decal Map Lines Skipped (More Than Two Names): %1").arg(moreFields));
  return true;
}

void WriteDecalMapFile(const QString &fileName, TDataTable &table) {
  QStringList lines;
  int halfRows = 0;
  for (const TDecalMapRow &row : DecalMapRows(table)) {
    const bool mine = !TrimBlanks(row.MyDecalName).isEmpty();
    const bool theirs = !TrimBlanks(row.UsrDecalName).isEmpty();
    if (mine && theirs)
      lines << DecalMapLine(row);
    else if (mine || theirs)
      ++halfRows;
  }
  WriteTextLines(fileName, lines);
  if (halfRows > 0)
    ShowMessage(QStringLiteral("Decal Map Rows Not Written (Only One Name): %1").arg(halfRows));
}

// ---- The window -------------------------------------------------------------

TDecalMapForm::TDecalMapForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  setupUi(this);
  SetUpStartUpWindow(this, "DecalMapForm", QStringLiteral("Decal Map Table"), "DecalMap");
  EscapeClosesWindow(this);
  RegisterSettingControl(SettingTargets::DecalMapFileName, DecalMapFileName);
  DecalMapGrid->horizontalHeader()->setStretchLastSection(true);
  DecalMapGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  DecalMapGrid->installEventFilter(this);
  TrackCellEdits(*DecalMapGrid);
  // Tab and Shift+Tab go on editing: the new row is judged when its edit
  // ends otherwise.
  connect(DecalMapGrid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
          [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
            if (hint != QAbstractItemDelegate::EditNextItem &&
                hint != QAbstractItemDelegate::EditPreviousItem)
              ShowingErrors([this] { DropBlankNewRow(); });
          });
  Bind();
  // Every command first ends the cell edit that is open, then reads its row.
  connect(ReadDecalMap, &QPushButton::clicked, this, [this] { Command([this] { ReadDecalMapClick(); }); });
  connect(WriteDecalMap, &QPushButton::clicked, this,
          [this] { Command([this] { WriteDecalMapClick(); }); });
  connect(ResetMap, &QPushButton::clicked, this, [this] { Command([this] { ResetMapClick(); }); });
  // The navigator walks the decal map; Prior, Next and Delete start from
  // the highlighted row.
  connect(NavFirst, &QToolButton::clicked, this, [this] { Command([this] { Navigate(0); }); });
  connect(NavPrior, &QToolButton::clicked, this, [this] { Command([this] { Step(-1); }); });
  connect(NavNext, &QToolButton::clicked, this, [this] { Command([this] { Step(+1); }); });
  connect(NavLast, &QToolButton::clicked, this,
          [this] { Command([this] { Navigate(model_ ? model_->rowCount() - 1 : -1); }); });
  connect(NavInsert, &QToolButton::clicked, this, [this] {
    Command([this] {
      TDataTable *t = Table();
      if (!t || !t->Active())
        return;
      PostEdit();
      t->Append();
      t->Post();
      newRecord_ = t->Bookmark();
      const int row = t->RowOf(newRecord_);
      Navigate(row);
      DecalMapGrid->edit(model_->index(row, t->FieldIndex(QStringLiteral("MyDecalName"))));
    });
  });
  connect(NavDelete, &QToolButton::clicked, this, [this] { Command([this] { DeleteHighlightedRow(); }); });
}

void TDecalMapForm::Command(const std::function<void()> &command) {
  AfterCellEdit(*DecalMapGrid, command);
}

TDecalMapForm::~TDecalMapForm() {
  UnregisterSettingTarget(SettingTargets::DecalMapFileName);
}

TDataTable *TDecalMapForm::Table() const {
  return TW_Data ? TW_Data->DecalMapTable : nullptr;
}

void TDecalMapForm::Bind() {
  TDataTable *t = Table();
  if (!t || (model_ && model_->Table() == t))
    return;
  model_ = new TDecalMapModel(t, this);
  model_->SetReadOnly(false); // a refused text is asked about where the edit ends
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { SetColumns(); });
  DecalMapGrid->setModel(model_);
  SetColumns();
}

// The key stays hidden; the name column is at least as wide as its title.
void TDecalMapForm::SetColumns() {
  TDataTable *t = Table();
  if (!t || !t->Active())
    return;
  DecalMapGrid->setColumnHidden(t->FieldIndex(QStringLiteral("KeyField")), true);
  QHeaderView *header = DecalMapGrid->horizontalHeader();
  const int name = t->FieldIndex(QStringLiteral("MyDecalName"));
  header->resizeSection(name, std::max(header->sectionSize(name), header->sectionSizeHint(name)));
}

void TDecalMapForm::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  Bind();
  // Every opening starts as the first: no row highlighted.
  if (IsFormOpening(event)) {
    DecalMapGrid->clearSelection();
    DecalMapGrid->setCurrentIndex(QModelIndex());
  }
}

bool TDecalMapForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == DecalMapGrid && event->type() == QEvent::FocusOut)
    ShowingErrors([this] { DecalMapGridExit(); });
  // A key that would open a cell's editor (F2, a typed character) opens it
  // on the highlighted row only; with none highlighted it says so.
  // (Keys typed into an open editor go to the editor.)
  if (watched == DecalMapGrid && event->type() == QEvent::KeyPress &&
      OpensEditor(*static_cast<QKeyEvent *>(event)) && !HighlightedRow().isValid()) {
    ShowMessage(SelectMapRowFirst);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TDecalMapForm::Navigate(int row) {
  TDataTable *t = Table();
  if (!t || !t->Active() || !model_ || row < 0 || row >= model_->rowCount())
    return;
  ShowingErrors([&] {
    PostEdit();
    t->GotoRow(row);
    DecalMapGrid->setCurrentIndex(model_->index(row, t->FieldIndex(QStringLiteral("MyDecalName"))));
  });
}

// An existing row being edited is posted; a new row is not.
void TDecalMapForm::PostEdit() {
  TDataTable *t = Table();
  if (t && t->Active() && t->State() == TDataState::Edit)
    t->Post();
}

QString TDecalMapForm::MapFolder() const {
  const QString folder = ExtractFilePath(MapStoredPath(DecalMapFileName->text()));
  if (!folder.isEmpty())
    return RemoveBackslash(folder);
  return RemoveBackslash(MapStoredPath(SystemOptions.DefaultDir));
}

void TDecalMapForm::ReadDecalMapClick() {
  PostEdit();
  const QString file = ChooseFile(
      this, {false, MapFolder(), ExtractFileName(DecalMapFileName->text()),
             QStringLiteral("Decal Map File (*.dmf)"), QStringLiteral("Read Decal Map File")});
  if (file.isEmpty() || !Table())
    return;
  // A refused file changes neither the rows nor the file named here.
  if (ReadDecalMapFile(file, *Table()))
    DecalMapFileName->setText(file);
}

void TDecalMapForm::WriteDecalMapClick() {
  PostEdit();
  TFileChoice choice{true, MapFolder(), ExtractFileName(DecalMapFileName->text()),
                     QStringLiteral("Decal Map Files (*.dmf)"),
                     QStringLiteral("Select .dmf File for Decal Map Write")};
  choice.Suffix = QStringLiteral("dmf");
  const QString file = ChooseFile(this, choice);
  if (file.isEmpty() || !Table())
    return;
  DecalMapFileName->setText(file);
  WriteDecalMapFile(file, *Table());
}

void TDecalMapForm::ResetMapClick() {
  TDataTable *t = Table();
  if (!t || !t->Active())
    return;
  PostEdit();
  const int rows = t->RecordCount();
  if (rows == 0)
    return;
  if (MessageDlg(QStringLiteral("Delete all %1 rows of the decal map?").arg(rows),
                 TMsgDlgType::mtConfirmation, mbYesNo, mbNo) != mrYes)
    return;
  t->EmptyTable();
}

// The one place that says which row Prior, Next, Delete and the edit keys
// act on: the highlighted one; invalid when no row is highlighted (a
// Ctrl+click took the highlight away, or the map was read anew).
QModelIndex TDecalMapForm::HighlightedRow() const {
  const QModelIndex current = DecalMapGrid->currentIndex();
  const QItemSelectionModel *selection = DecalMapGrid->selectionModel();
  if (!current.isValid() || !selection || !selection->isSelected(current))
    return {};
  return current;
}

void TDecalMapForm::Step(int by) {
  const QModelIndex row = HighlightedRow();
  if (!row.isValid()) {
    ShowMessage(SelectMapRowFirst);
    return;
  }
  Navigate(row.row() + by);
}

void TDecalMapForm::DeleteHighlightedRow() {
  TDataTable *t = Table();
  if (!t || !t->Active() || !model_)
    return;
  PostEdit(); // a renamed row takes its place in name order first
  const QModelIndex highlighted = HighlightedRow();
  if (!highlighted.isValid()) {
    ShowMessage(SelectMapRowFirst);
    return;
  }
  // The record, not its row number: the rows may move while the question is open.
  const int64_t record = t->RowIdAt(highlighted.row());
  t->GotoRow(highlighted.row());
  const QString mine = t->FieldByName(QStringLiteral("MyDecalName")).AsString();
  const QString theirs = t->FieldByName(QStringLiteral("UsrDecalName")).AsString();
  if (MessageDlg(QStringLiteral("Delete decal map row %1 -> %2?")
                     .arg(mine.isEmpty() ? QStringLiteral("(blank)") : mine,
                          theirs.isEmpty() ? QStringLiteral("(blank)") : theirs),
                 TMsgDlgType::mtConfirmation, mbYesNo, mbNo) != mrYes)
    return;
  const int row = t->RowOf(record);
  if (row < 0)
    return;
  t->GotoRow(row);
  t->Delete();
  Navigate(std::min(row, model_->rowCount() - 1));
}

// The row "+" added is there to be typed into: when its edit ends (Esc, or
// Enter or a click with nothing typed) and it holds no name, it goes again,
// so no blank row is stored.
void TDecalMapForm::DropBlankNewRow() {
  const int64_t record = std::exchange(newRecord_, -1);
  TDataTable *t = Table();
  if (record < 0 || !t || !t->Active() || t->State() != TDataState::Browse)
    return;
  const int row = t->RowOf(record);
  if (row < 0)
    return;
  t->GotoRow(row);
  if (!TrimBlanks(t->FieldByName(QStringLiteral("MyDecalName")).AsString()).isEmpty() ||
      !TrimBlanks(t->FieldByName(QStringLiteral("UsrDecalName")).AsString()).isEmpty())
    return;
  t->Delete();
}

void TDecalMapForm::DecalMapGridExit() {
  PostEdit();
}
