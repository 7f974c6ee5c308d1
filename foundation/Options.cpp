#include "Options.h"

#include "DataLayer.h"
#include "GlobalData.h"
#include "Messages.h"
#include "Settings.h"
#include "TW_Data.h"
#include "UtilFiles.h"

#include <QFileDialog>
#include <QKeyEvent>

TOptionForm *OptionForm = nullptr;

TRefDesMapRows ReadRefDesMapFile(const QString &fileName) {
  TRefDesMapRows rows;
  for (const QString &line : ReadTextLines(fileName)) {
    const qsizetype eq = line.indexOf(u'=');
    rows.emplace_back(eq < 0 ? line : line.left(eq), eq < 0 ? QString() : line.mid(eq + 1));
  }
  return rows;
}

void WriteRefDesMapFile(const QString &fileName, const TRefDesMapRows &rows) {
  QStringList lines;
  for (const auto &[letter, type] : rows)
    lines << letter + u'=' + type;
  WriteTextLines(fileName, lines);
}

void ResetPartTypes(TDataTable &bom) {
  // Walk in designator order, which the changed field cannot disturb.
  const QString previous = bom.IndexName();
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
  RefDesMapList->viewport()->installEventFilter(this);
  connect(RefDesMapList, &QTableWidget::itemChanged, this, [] { RefDesMapEdited = true; });
  connect(LoadDefPartListFileBtn, &QPushButton::clicked, this,
          &TOptionForm::LoadDefPartListFileBtnClick);
  connect(SavePTBtn, &QPushButton::clicked, this, &TOptionForm::SavePTBtnClick);
  connect(ResetPTBtn, &QPushButton::clicked, this, &TOptionForm::ResetPTBtnClick);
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

  for (QCheckBox *box : {DispCoPNBox, UseVendPNums, UpdateAOTEn, PrintImageRefDes, ForceCWTop,
                         ForceCWBot, PrintEmptyPages, ColorPrinter})
    RegisterSettingControl(QStringLiteral("OptionForm.") + box->objectName(), box);
  for (QLineEdit *edit : {DecalVersion, RefDesMapFileEdit, PVFile_Edit, PackDataFile_Edit,
                          UserEmailEdit, RS274D_Mode})
    RegisterSettingControl(QStringLiteral("OptionForm.") + edit->objectName(), edit);
  RegisterFormSettings(QStringLiteral("Option"), this);
  CloseOnEscape(this);

  FoundationHooks.SaveRefDesMap = [this] { SaveRefDesMap(); };
  FoundationHooks.ReloadRefDesMap = [this] { ReloadRefDesMap(); };
}

TOptionForm::~TOptionForm() {
  RefDesMapList->removeEventFilter(this);
  RefDesMapList->viewport()->removeEventFilter(this);
  UnregisterSettingTargets(QStringLiteral("OptionForm."));
  FoundationHooks.SaveRefDesMap = nullptr;
  FoundationHooks.ReloadRefDesMap = nullptr;
  if (OptionForm == this)
    OptionForm = nullptr;
}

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
  const QSignalBlocker block(RefDesMapList);
  RefDesMapList->setRowCount(int(rows.size()));
  for (int r = 0; r < int(rows.size()); ++r) {
    RefDesMapList->setItem(r, 0, new QTableWidgetItem(rows[r].first));
    RefDesMapList->setItem(r, 1, new QTableWidgetItem(rows[r].second));
  }
}

QString TOptionForm::MapFileName() const {
  return RefDesMapFileEdit->text();
}

void TOptionForm::LoadRefDesMap() {
  const QString name = MapFileName();
  if (IsExistingFile(name))
    SetRefDesMapRows(ReadRefDesMapFile(name));
  ListFile->setText(name);
  RefDesMapEdited = false;
}

void TOptionForm::SaveRefDesMap() {
  if (!RefDesMapEdited)
    return;
  const QString name = MapFileName();
  if (!IsExistingFile(name)) {
    MessageDlg(
        QStringLiteral("Ref Des Mapping File Not Found: ") + name +
            QStringLiteral("\nThe edited list is kept; use Save to Default List to store it."),
        TMsgDlgType::mtWarning, mbOK);
    return;
  }
  WriteRefDesMapFile(name, RefDesMapRows());
  RefDesMapEdited = false;
}

void TOptionForm::ReloadRefDesMap() {
  const QString name = MapFileName();
  const bool exists = IsExistingFile(name);
  if (exists && RefDesMapEdited)
    WriteRefDesMapFile(name, RefDesMapRows());
  ListFile->setText(name);
  // Without its file an edited list has not been stored anywhere yet.
  if (!exists)
    return;
  RefDesMapEdited = false;
  SetRefDesMapRows(ReadRefDesMapFile(name));
}

void TOptionForm::LoadDefPartListFileBtnClick() {
  Guarded([this] { ReloadRefDesMap(); });
}

void TOptionForm::SavePTBtnClick() {
  Guarded([this] { WriteRefDesMapFile(MapFileName(), RefDesMapRows()); });
}

void TOptionForm::ResetPTBtnClick() {
  Guarded([] {
    if (TW_Data)
      ResetPartTypes(*TW_Data->BOMTable);
    JobModified = true;
    CallHook(FoundationHooks.RefreshTree);
  });
}

void TOptionForm::ChooseFile(QLineEdit *field, const QString &title, const QString &filter) {
  const QString chosen = QFileDialog::getOpenFileName(this, title, field->text(), filter);
  if (!chosen.isEmpty())
    field->setText(chosen);
}

bool TOptionForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == RefDesMapList->viewport() && event->type() == QEvent::MouseButtonPress)
    RefDesMapEdited = true;
  if (watched == RefDesMapList && event->type() == QEvent::KeyPress) {
    RefDesMapEdited = true;
    const auto *key = static_cast<QKeyEvent *>(event);
    const int row = RefDesMapList->currentRow();
    // Insert, or Down on the last row, adds a row below the current one.
    if (key->key() == Qt::Key_Insert ||
        (key->key() == Qt::Key_Down && row == RefDesMapList->rowCount() - 1)) {
      RefDesMapList->insertRow(row + 1);
      RefDesMapList->setCurrentCell(row + 1, 0);
      return true;
    }
    if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier) && row >= 0) {
      RefDesMapList->removeRow(row);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
