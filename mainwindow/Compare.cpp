#include "Compare.h"

#include "FormEvents.h"
#include "GlobalData.h"
#include "JobFile.h"
#include "MainScrn.h"
#include "MainScrnImport.h"
#include "Messages.h"
#include "NetList.h"
#include "OptionData.h"
#include "TW_Data.h"
#include "UtilFiles.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QListWidget>

TCompareForm *CompareForm = nullptr;

namespace {

const QString StartLine = QStringLiteral("Hit Compare to Start");

// Netlists first, job files second; the dialog starts on the third entry.
const QString InputFilter = QStringLiteral(
    "Netlist Files (*.net *.NET *.asc *.ASC);;QZV Files (*.qzv *.QZV);;IPL Files (*.*)");
const QString InputFilterStart = QStringLiteral("IPL Files (*.*)");

void StartOver(QListWidget *list, const QStringList &lines) {
  list->clear();
  list->addItems(lines);
}

} // namespace

TCompareForm::TCompareForm(QWidget *parent) : QDialog(parent) {
  setupUi(this);
  SetUpStartUpWindow(this, "CompareForm", QStringLiteral("QZV Compare"), "Compare");
  CompareNowFile->installEventFilter(this);
  // A typed name is prepared as a chosen one, once the edit is left.
  connect(CompareNowFile, &QLineEdit::editingFinished, this, [this] {
    ShowingErrors([this] {
      if (CompareNowFile->text() != preparedFile_)
        PrepareCompare();
    });
  });
  connect(CompareNowFileBtn, &QToolButton::clicked, this,
          [this] { ShowingErrors([this] { CompareNowFileBtnClick(); }); });
  connect(CompareButton, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { CompareButtonClick(); }); });
  connect(ErrorList, &QListWidget::itemDoubleClicked, this,
          [this] { ShowingErrors([this] { ErrorListDblClick(); }); });
  connect(WarnList, &QListWidget::itemDoubleClicked, this,
          [this] { ShowingErrors([this] { WarnListDblClick(); }); });
}

void TCompareForm::showEvent(QShowEvent *event) {
  if (IsFormOpening(event)) {
    // Each opening starts as the first: no input, the open job named, and
    // no merge left ticked from an earlier input or job.
    CompareNowFile->clear();
    preparedFile_.clear();
    CompareWasFile->setText(QDir::toNativeSeparators(JobFileName));
    Merge->setChecked(false);
  }
  QDialog::showEvent(event);
}

bool TCompareForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == CompareNowFile && event->type() == QEvent::MouseButtonDblClick) {
    ShowingErrors([this] { PrepareCompare(); });
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

QString TCompareForm::InputDialogFolder() const {
  QString folder = JobFolder();
  const QString netlist = MapStoredPath(JobOptions.InputNetlistFileName);
  if (IsExistingFile(netlist))
    folder = QFileInfo(netlist).absolutePath();
  if (folder.isEmpty())
    folder = RemoveBackslash(MapStoredPath(SystemOptions.DefaultDir));
  return folder;
}

void TCompareForm::PrepareCompare() {
  preparedFile_ = CompareNowFile->text();
  CompareWasFile->setText(QDir::toNativeSeparators(JobFileName));
  StartOver(ErrorList, {StartLine});
  StartOver(WarnList, {StartLine});
  const TCompareInput kind = CompareInputOf(CompareNowFile->text());
  ReadQZVBtn->setChecked(kind == TCompareInput::JobFile);
  ReadASCBtn->setChecked(kind == TCompareInput::Netlist);
  ReadIPLBtn->setChecked(kind == TCompareInput::PartsList);
  for (QCheckBox *box : {IgnoreSCH, IgnoreXYRS, IgnorePackDecal, IgnoreMiscData, IgnoreDesc})
    box->setChecked(false);
  if (kind != TCompareInput::JobFile)
    IgnoreXYRS->setChecked(true);
  // A merge is chosen for the input it is to take from.
  Merge->setChecked(false);
}

void TCompareForm::CompareNowFileBtnClick() {
  const QString chosen = ChooseFile(
      this,
      {false, InputDialogFolder(), CompareNowFile->text(), InputFilter,
       QStringLiteral("Input File for Compare")},
      InputFilterStart);
  if (!chosen.isEmpty())
    CompareNowFile->setText(chosen);
  PrepareCompare();
}

TCompareOptions TCompareForm::Options() const {
  TCompareOptions o;
  o.Merge = Merge->isChecked();
  o.Verify = Verify->isChecked();
  o.ForceUnassigned = ForceUnassigned->isChecked();
  o.IgnoreSCH = IgnoreSCH->isChecked();
  o.IgnoreXYRS = IgnoreXYRS->isChecked();
  o.IgnorePackDecal = IgnorePackDecal->isChecked();
  o.IgnoreMiscData = IgnoreMiscData->isChecked();
  o.IgnoreDesc = IgnoreDesc->isChecked();
  return o;
}

bool TCompareForm::ReadInput(const QString &fileName, TCompareOptions &options) {
  TDataTable &input = *TW_Data->TempTable;
  input.EmptyTable();
  options.DesignInput = !ReadQZVBtn->isChecked();
  if (ReadASCBtn->isChecked()) {
    if (!IsCompareNetlist(fileName)) {
      ShowMessage(QStringLiteral("Not a PADS Netlist: ") + fileName +
                  QStringLiteral("  Compare Aborted."));
      return false;
    }
    const TNetlistRead read = ReadNetlist(fileName, input);
    if (!read.Read)
      return false; // refused: the read said why
    options.NamedNotRead = read.NamedNotRead;
    if (read.Cut)
      options.Incomplete = QStringLiteral("the Netlist Ends Early");
  } else if (ReadQZVBtn->isChecked()) {
    // Only the other job's parts: the open job keeps its file name, options,
    // plug-ins, drawings and attachments, and Save still writes its file.
    QStringList untouched;
    if (!ReadJobFile(fileName, input, untouched, TJobReadScope::PartsOnly))
      return false;
    if (!LastJobRead.CutSection.isEmpty())
      options.Incomplete = QStringLiteral("the File Ends Early in Section ") + LastJobRead.CutSection;
  } else {
    const TPartsListLoad read = IPL_Load(fileName, input);
    if (read.Refused)
      return false; // the read said why
    options.NamedNotRead = read.NamedNotRead;
    if (read.Stopped)
      options.Incomplete = QStringLiteral("the Plug-in's Read Stopped");
  }
  if (input.IsEmpty()) {
    ShowMessage(QStringLiteral("Empty Input File. Aborting Compare."));
    return false;
  }
  return true;
}

void TCompareForm::CompareButtonClick() {
  ErrorList->clear();
  WarnList->clear();
  if (!TW_Data || !JobTablesReady())
    return;
  // A name typed and compared at once (Enter) is prepared first.
  if (CompareNowFile->text() != preparedFile_) {
    PrepareCompare();
    ErrorList->clear();
    WarnList->clear();
  }
  const QString fileName = CompareNowFile->text().trimmed();
  if (!IsExistingFile(fileName)) {
    ShowMessage(QStringLiteral("File not found: ") + fileName);
    return;
  }
  TCompareOptions options = Options();
  if (!ReadInput(fileName, options))
    return;

  const QString folder = QFileInfo(fileName).absolutePath();
  const QString errorPath = QDir(folder).filePath(QStringLiteral("Compare_Error.txt"));
  const QString warnPath = QDir(folder).filePath(QStringLiteral("Compare_Warn.txt"));
  // Both reports exist (empty) before the job is touched: a folder that
  // takes no file ends the compare here.
  WriteTextLines(errorPath, {});
  WriteTextLines(warnPath, {});
  CompareErrorPath = errorPath;
  CompareWarnPath = warnPath;

  const TCompareResult r =
      CompareParts(*TW_Data->BOMTable, *TW_Data->TempTable, TW_Data->MRPTable, options);
  if (r.JobChanged)
    JobModified = true;
  // What was read is shown; that it is not all is said first.
  const QStringList head = options.Incomplete.isEmpty()
                               ? QStringList()
                               : QStringList{IncompleteInputText(options.Incomplete), QString()};
  WriteTextLines(errorPath, head + r.Errors);
  WriteTextLines(warnPath, head + r.Warnings);
  StartOver(ErrorList, head + r.Errors + QStringList{QString(), ErrorSummary(r.ErrorCount)});
  StartOver(WarnList, head + r.Warnings + QStringList{QString(), WarningSummary(r.WarningCount)});
  CallHook(FoundationHooks.RefreshTree);
  // A merge may have changed the highlighted part: the editor and the
  // assembly view show it as it now is.
  if (MainForm && MainForm->MainTree)
    if (QTreeWidgetItem *node = MainForm->MainTree->currentItem(); node && node->isSelected()) {
      const bool expanded = node->isExpanded();
      MainForm->MainTreeClick();
      node->setExpanded(expanded);
    }
}

void TCompareForm::ErrorListDblClick() {
  if (!CompareErrorPath.isEmpty())
    ShellOpen(this, QString(), CompareErrorPath);
}

void TCompareForm::WarnListDblClick() {
  if (!CompareWarnPath.isEmpty())
    ShellOpen(this, QString(), CompareWarnPath);
}
