/*
 * Binds the job options window's line edits and check boxes to the shared JobOptions record
 * through binding_, reloading them when the window is shown or when the record changes elsewhere.
 * One event filter serves all watched controls. Key presses in editing fields mark the job
 * modified, double clicks open a file dialog chosen by field, and leaving a field commits a Gerber
 * offset or checks a typed plug-in name. Every dialog goes through RunFileDialog, which reads the
 * shared OpenJobFileDialog, so each caller sets the values it needs first. Alignment-file changes
 * first flush the held alignments under the old name (flushing_, previousAlignName_), and hooks
 * give other modules the alignment name and the reset, save and clear actions.
 */
#include "OptionJob.h"

#include "AOT.h"
#include "DataLayer.h"
#include "FileChoice.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "Messages.h"
#include "Settings.h"
#include "TW_Data.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QTimer>

// Set by the constructor; the destructor clears it only while it still points to that window, so a
// newer window's pointer survives an older one's destruction.
TJobOptionForm *JobOptionForm = nullptr;

namespace {

// The folder part of a path (with its separator) and the name after it.
void SplitPath(const QString &path, QString &folder, QString &name) {
  folder = ExtractFilePath(path);
  name = ExtractFileName(path);
}

// Reads the named folder setting from SystemOptions at call time, so each dialog starts from the
// current setting.
QString DefaultFolder(QString TSystemOptions::*field) {
  return SystemOptions.*field;
}

// AnyName is the inverse of ExistingOnly. A wildcard name presets no file: "IPL_*.so" with an
// empty Filter becomes the filter "IPL_*.so", and with Filter "A (*.asc)" it becomes "IPL_*.so;;A
// (*.asc)".
QString RunQtFileDialog(QWidget *owner, const TFileDialogSetup &s) {
  TFileChoice choice;
  choice.Folder = s.Folder;
  choice.Title = s.Title;
  choice.AnyName = !s.ExistingOnly;
  choice.ShowHidden = s.ShowHidden;
  // A name with wildcards filters the list instead of naming a file.
  if (s.FileName.contains(u'*'))
    choice.Filter = s.Filter.isEmpty() ? s.FileName : s.FileName + QStringLiteral(";;") + s.Filter;
  else {
    choice.Filter = s.Filter;
    choice.FileName = s.FileName;
  }
  return ChooseFile(owner, choice);
}

} // namespace

void ReverseSideRotations(TDataTable &bom, bool topSide) {
  const QChar wanted = topSide ? u'T' : u'B';
  for (bom.First(); !bom.Eof(); bom.Next()) {
    QString side = bom.FieldByName(QStringLiteral("Side")).AsString();
    // A row with no side is handled as a top-side part.
    if (side.isEmpty())
      side = QStringLiteral("T");
    // Only the first character is compared, case-sensitively, so "Top" matches 'T' but "t" matches
    // neither side.
    if (side.at(0) != wanted)
      continue;
    TDataField rotation = bom.FieldByName(QStringLiteral("InRotation"));
    bom.Edit();
    // Subtracting from 0 negates the normalized angle and the outer call brings it back into
    // range. For example 450 becomes 90, then -90, then 270.
    rotation.SetAsInteger(NormalizeDegrees(CheckedSub(0, NormalizeDegrees(rotation.AsInteger()))));
    bom.Post();
  }
}

TJobOptionForm::TJobOptionForm(QWidget *parent) : QWidget(parent) {
  setupUi(this);
  JobOptionForm = this;
  RunFileDialog = [this](const TFileDialogSetup &s) { return RunQtFileDialog(this, s); };

  // Every control named by FilteredControls reaches eventFilter, which handles the double clicks,
  // the focus-outs and the modified marks.
  for (QObject *control : FilteredControls())
    control->installEventFilter(this);

  connect(ClearJobOptionsBtn, &QPushButton::clicked, this,
          &TJobOptionForm::ClearJobOptionsBtnClick);
  connect(AlignFileName, &QLineEdit::textChanged, this, &TJobOptionForm::AlignFileNameChange);
  // clicked comes only from the user (mouse or key), never from setChecked.
  connect(ForceCWTop, &QCheckBox::clicked, this, [this] { ForceCWClick(ForceCWTop); });
  connect(ForceCWBot, &QCheckBox::clicked, this, [this] { ForceCWClick(ForceCWBot); });
  // Return takes a typed plug-in name as leaving the field does.
  for (QLineEdit *field : {InputProc, XYRS_Proc})
    connect(field, &QLineEdit::returnPressed, this, [this, field] {
      // Return on unchanged text does nothing. ProcExit clears the modified flag, so a later
      // focus-out does not check the same name again.
      if (field->isModified())
        ShowingErrors([this, field] { ProcExit(field); });
    });

  binding_.Bind(TopCopperFileName, &TJobOptions::TopCopperFileName);
  binding_.Bind(TopSolderPasteFileName, &TJobOptions::TopSolderPasteFileName);
  binding_.Bind(TopSilkScreenFileName, &TJobOptions::TopSilkScreenFileName);
  binding_.Bind(BotCopperFileName, &TJobOptions::BotCopperFileName);
  binding_.Bind(BotSolderpasteFileName, &TJobOptions::BotSolderpasteFileName);
  binding_.Bind(BotSilkscreenFileName, &TJobOptions::BotSilkscreenFileName);
  binding_.Bind(InputNetlistFileName, &TJobOptions::InputNetlistFileName);
  binding_.Bind(OutputNetlistFileName, &TJobOptions::OutputNetlistFileName);
  // An offset reaches the job when its field is left holding an integer;
  // what is typed before that (or refused) never does.
  binding_.BindOnCommit(GerberXOffset, &TJobOptions::GerberXOffset, IsIntStr);
  binding_.BindOnCommit(GerberYOffset, &TJobOptions::GerberYOffset, IsIntStr);
  binding_.Bind(PartNumAttributes, &TJobOptions::PartNumAttributes);
  binding_.Bind(RS274D_Mode, &TJobOptions::RS274D_Mode);
  binding_.Bind(ValueAttributes, &TJobOptions::ValueAttributes);
  binding_.Bind(DescAttributes, &TJobOptions::DescAttributes);
  binding_.Bind(InputProc, &TJobOptions::InputProc);
  binding_.Bind(AlignFileName, &TJobOptions::AlignFileName);
  binding_.Bind(ONL_Proc, &TJobOptions::ONL_Proc);
  binding_.Bind(XYRS_Proc, &TJobOptions::XYRS_Proc);
  binding_.Bind(UserJobName, &TJobOptions::UserJobName);
  binding_.Bind(IPL_FileStamp, &TJobOptions::IPL_FileStamp);
  binding_.Bind(XYRS_FileStamp, &TJobOptions::XYRS_FileStamp);
  binding_.Bind(GerberOffsetsValid, &TJobOptions::GerberOffsetsValid);
  binding_.Bind(ForceCWTop, &TJobOptions::ForceCWTop);
  binding_.Bind(ForceCWBot, &TJobOptions::ForceCWBot);
  // Fills the controls from the record once; later loads come from the signal below and from
  // showEvent.
  binding_.Load();
  connect(&OptionsNotifier(), &TOptionsNotifier::JobOptionsChanged, this,
          [this] { binding_.Load(); });
  // The alignment file is typed only while alignment is on and saved on
  // request.
  connect(&OptionsNotifier(), &TOptionsNotifier::SettingsLoaded, this,
          [this] { AlignFileName->setEnabled(AOTEnabled && !AutoAOT); });
  RegisterFormSettings(QStringLiteral("JobOption"), this);
  CloseOnEscape(this);

  // While AlignFileNameChange is flushing, the hook reports the name before the edit, so the held
  // alignments are written to the file they came from and not to the newly typed name.
  hooks_.Bind(AOTHooks.AlignFileName,
              [this] { return flushing_ ? previousAlignName_ : JobOptions.AlignFileName; });
  hooks_.Bind(FoundationHooks.ResetJobOptions, [this] { ResetJobOptions(); });
  hooks_.Bind(FoundationHooks.SetAlignFileName, [](const QString &name) {
    EditJobOptions([&name](TJobOptions &o) { o.AlignFileName = name; });
  });
  hooks_.Bind(FoundationHooks.SaveAOTFile, [] { SaveAOTFile(); });
  // Alignments changed without a loaded file are saved too, not dropped.
  hooks_.Bind(FoundationHooks.ClearAOT, [] {
    // When saving the changed alignments fails, they are kept rather than cleared.
    if (AOTEnabled && AOTModified && !SaveChangedAlignments())
      return;
    ClearAOT();
  });
}

// The filters are removed before the child controls are destroyed, so no event reaches this filter
// during teardown.
TJobOptionForm::~TJobOptionForm() {
  for (QObject *control : FilteredControls())
    control->removeEventFilter(this);
  if (JobOptionForm == this)
    JobOptionForm = nullptr;
}

QList<QLineEdit *> TJobOptionForm::GerberFields() const {
  return {TopCopperFileName, TopSolderPasteFileName, TopSilkScreenFileName,
          BotCopperFileName, BotSolderpasteFileName, BotSilkscreenFileName};
}

// Fields in which any key press, arrows included, marks the job modified. The plug-in fields are
// left out because ProcExit marks their changes only when the stored name actually changes.
QList<QLineEdit *> TJobOptionForm::ModifyingFields() const {
  return QList<QLineEdit *>{InputNetlistFileName, OutputNetlistFileName} + GerberFields() +
         QList<QLineEdit *>{PartNumAttributes, ValueAttributes, DescAttributes, RS274D_Mode,
                            AlignFileName,     GerberXOffset,   GerberYOffset};
}

QList<QLineEdit *> TJobOptionForm::DoubleClickFields() const {
  return QList<QLineEdit *>{InputNetlistFileName, OutputNetlistFileName} + GerberFields() +
         QList<QLineEdit *>{InputProc, XYRS_Proc, ONL_Proc, AlignFileName};
}

// The two field lists overlap. The plug-in fields and the GerberOffsetsValid box are added so that
// focus-out and mouse presses reach the filter.
QList<QObject *> TJobOptionForm::FilteredControls() const {
  QList<QObject *> controls;
  for (QLineEdit *field : ModifyingFields() + DoubleClickFields())
    controls << field;
  controls << InputProc << XYRS_Proc << GerberOffsetsValid;
  return controls;
}

void TJobOptionForm::ClearJobOptionsBtnClick() {
  EditJobOptions(ClearJobOptions);
}

void TJobOptionForm::ResetJobOptions() {
  EditJobOptions([](TJobOptions &o) { ::ResetJobOptions(o, SystemOptions); });
}

// Text equal to "NONE" in any ASCII case counts as no file. A missing file falls back to the
// default input or output netlist folder with a separator appended, so SplitPath gives that folder
// and an empty name.
void TJobOptionForm::NetlistFileNameDblClick(QLineEdit *field) {
  const bool input = field == InputNetlistFileName;
  QString path = field->text();
  if (UpperCaseAscii(path) == QLatin1String("NONE"))
    path.clear();
  if (!IsExistingFile(path))
    path = AddBackslash(DefaultFolder(input ? &TSystemOptions::DefInNetListDir
                                            : &TSystemOptions::DefOutNetListDir));
  QString folder, name;
  SplitPath(path, folder, name);
  OpenJobFileDialog.Folder = RemoveBackslash(folder);
  OpenJobFileDialog.FileName = name;
  OpenJobFileDialog.Title = input ? QStringLiteral("Select Input PADs ASCII File")
                                  : QStringLiteral("Select Output PADs ASCII File");
  OpenJobFileDialog.Filter = input ? QStringLiteral("PADs ASCII Files (*.net *.asc)")
                                   : QStringLiteral("PADs ASCII Files (*.asc)");
  // A cancel returns "", leaving the field and JobModified untouched.
  const QString chosen = RunFileDialog(OpenJobFileDialog);
  if (chosen.isEmpty())
    return;
  field->setText(chosen);
  JobModified = true;
}

// The start is the field's own file if it exists, otherwise the job file's folder and name,
// otherwise the default folder with "*.*", which RunQtFileDialog turns into a filter.
void TJobOptionForm::GerberFileNameDblClick(QLineEdit *field) {
  if (UpperCaseAscii(field->text()) == QLatin1String("NONE"))
    field->clear();
  QString folder, name;
  if (IsExistingFile(field->text()))
    SplitPath(field->text(), folder, name);
  else if (IsExistingFile(JobFileName))
    SplitPath(JobFileName, folder, name);
  else {
    folder = DefaultFolder(&TSystemOptions::DefaultDir);
    name = QStringLiteral("*.*");
  }
  folder = RemoveBackslash(folder);
  // An existing file given without a folder part would leave the folder empty; the default folder
  // takes its place.
  OpenJobFileDialog.Folder = folder.isEmpty() ? DefaultFolder(&TSystemOptions::DefaultDir) : folder;
  OpenJobFileDialog.FileName = name;
  OpenJobFileDialog.Title = QStringLiteral("Open Netlist/ASCII/Gerber File");
  const QString chosen = RunFileDialog(OpenJobFileDialog);
  if (chosen.isEmpty())
    return;
  JobModified = true;
  field->setText(chosen);
}

void TJobOptionForm::ProcDblClick(QLineEdit *field) {
  OpenJobFileDialog.Folder = RemoveBackslash(HomePath(THomeFile::IntfToolsDir));
  // Wildcard names, so the dialog lists only plug-ins of the field's kind.
  OpenJobFileDialog.FileName = field == InputProc   ? QStringLiteral("IPL_*.so")
                               : field == XYRS_Proc ? QStringLiteral("XYRS_*.so")
                                                    : QStringLiteral("ONL_*.so");
  OpenJobFileDialog.ExistingOnly = true;
  OpenJobFileDialog.ShowHidden = true;
  const QString chosen = RunFileDialog(OpenJobFileDialog);
  if (chosen.isEmpty())
    return;
  field->setText(chosen);
  (field == InputProc ? IPL_FileName : field == XYRS_Proc ? XYRS_FileName : ONL_FileName) = chosen;
  JobModified = true;
}

void TJobOptionForm::ProcExit(QLineEdit *field) {
  const bool input = field == InputProc;
  // Cleared first, so the Return handler, focus-out and closeEvent see no pending edit even when
  // the name is refused.
  field->setModified(false);
  // A plug-in is named as the loader finds it: bare, with ".so" or ".dll", or
  // by its path in IntfTools/.
  if (IsExistingFile(PluginFilePath(field->text()))) {
    // Only two cases are told apart here, so any field other than InputProc updates XYRS_FileName.
    QString &name = input ? IPL_FileName : XYRS_FileName;
    if (name != field->text()) {
      name = field->text();
      JobModified = true;
    }
    return;
  }
  // On a refused name the field keeps the typed text while the stored plug-in name keeps its
  // previous value.
  QApplication::beep();
  ShowMessage(input ? QStringLiteral("Bad Input Processor Filename.")
                    : QStringLiteral("Bad XYRS Processor Filename."));
}

void TJobOptionForm::AlignFileNameDblClick() {
  if (!AOTEnabled)
    return;
  QString folder, name;
  // The dialog opens in the folder of DefaultAOT and lists only .aot files.
  SplitPath(DefaultAOT, folder, name);
  folder = RemoveBackslash(folder);
  OpenJobFileDialog.Folder = folder.isEmpty() ? DefaultFolder(&TSystemOptions::DefaultDir) : folder;
  OpenJobFileDialog.FileName = QStringLiteral("*.aot");
  const QString chosen = RunFileDialog(OpenJobFileDialog);
  if (chosen.isEmpty())
    return;
  // The alignments of the file in use are saved before another one is taken.
  if (AOTModified && !SaveChangedAlignments(true))
    return;
  // Cleared before setText, because setText fires AlignFileNameChange, which flushes whatever
  // alignments are held at that moment.
  ClearAOT();
  AlignFileName->setText(chosen);
  JobModified = true;
}

// Runs on every text change, typed or set. When "a.aot" becomes "b.aot", the flush writes under
// "a.aot" through the AOTHooks.AlignFileName hook, and only then does previousAlignName_ become
// "b.aot".
void TJobOptionForm::AlignFileNameChange() {
  if (AOTEnabled) {
    // The held alignments belong to the name before this change.
    flushing_ = true;
    ShowingErrors(FlushAOT);
    flushing_ = false;
  }
  previousAlignName_ = AlignFileName->text();
}

void TJobOptionForm::GerberXOffsetExit(QLineEdit *field) {
  // A commit is refused when the text is not an integer; the record then keeps its previous
  // offset.
  if (binding_.Commit(field))
    return;
  QApplication::beep();
  // Deferred to the event loop, because focus set inside a FocusOut handler would be overridden by
  // the focus move still in progress. The timer is bound to the field, so it is dropped if the
  // field is destroyed first.
  QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
}

// clicked arrives after the box has toggled, so isChecked already gives the state the user asked
// for.
void TJobOptionForm::ForceCWClick(QCheckBox *box) {
  const bool top = box == ForceCWTop;
  const QString question = top ? QStringLiteral("Reverse Spin of all Top Components?")
                               : QStringLiteral("Reverse Spin of all Bottom Components?");
  if (MessageDlg(question, TMsgDlgType::mtWarning, mbYesNo, mbNo) != mrYes) {
    // The box keeps telling how the side's rotations are stored.
    const QSignalBlocker block(box);
    box->setChecked(!box->isChecked());
    (top ? JobOptions.ForceCWTop : JobOptions.ForceCWBot) = box->isChecked();
    return;
  }
  ShowingErrors([top] {
    // With no data loaded nothing is reversed, yet the views are still refreshed and the job is
    // marked modified.
    if (TW_Data)
      ReverseSideRotations(*TW_Data->BOMTable, top);
    CallHook(FoundationHooks.RefreshTree);
    CallHook(FoundationHooks.ResetBoardView);
    CallHook(FoundationHooks.RefreshBoardView);
    JobModified = true;
  });
}

bool TJobOptionForm::eventFilter(QObject *watched, QEvent *event) {
  auto *field = qobject_cast<QLineEdit *>(watched);
  switch (event->type()) {
  case QEvent::KeyPress:
    if (field && ModifyingFields().contains(field))
      JobModified = true;
    break;
  case QEvent::MouseButtonPress:
    // Any press on the offsets-valid box counts as a change, even one that ends off the box.
    if (watched == GerberOffsetsValid)
      JobModified = true;
    break;
  // Disabled fields keep their default handling; for example, the alignment name is disabled while
  // automatic alignment is on.
  case QEvent::MouseButtonDblClick:
    if (!field || !field->isEnabled())
      break;
    ShowingErrors([this, field] {
      if (field == InputNetlistFileName || field == OutputNetlistFileName)
        NetlistFileNameDblClick(field);
      else if (GerberFields().contains(field))
        GerberFileNameDblClick(field);
      else if (field == InputProc || field == XYRS_Proc || field == ONL_Proc)
        ProcDblClick(field);
      else if (field == AlignFileName)
        AlignFileNameDblClick();
    });
    // The double click is consumed for every enabled watched field, including the offset fields
    // that open no dialog, so the default word selection never happens.
    return true;
  case QEvent::FocusOut: {
    // Only a move to another control of this window counts as leaving.
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    // Window deactivation and popups such as a context menu return focus to the same field, so
    // they neither commit an offset nor check a plug-in name.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
      break;
    if (field == GerberXOffset || field == GerberYOffset)
      GerberXOffsetExit(field);
    else if ((field == InputProc || field == XYRS_Proc) && field->isModified())
      ProcExit(field); // passing through the field changes nothing
    break;
  }
  default:
    break;
  }
  // The filter never blocks any other event.
  return QWidget::eventFilter(watched, event);
}

void TJobOptionForm::showEvent(QShowEvent *event) {
  // Reloads so the window shows record changes made while it was hidden.
  binding_.Load();
  QWidget::showEvent(event);
}

void TJobOptionForm::closeEvent(QCloseEvent *event) {
  // Closing is never refused; the steps below only finish pending edits and may create a file.
  event->accept();
  // A plug-in name typed and not yet left is taken as leaving the field
  // would take it: closing the window moves the focus nowhere.
  for (QLineEdit *field : {InputProc, XYRS_Proc})
    if (field->isModified())
      ShowingErrors([this, field] { ProcExit(field); });
  binding_.Load(); // an offset not yet left gives way to the value before the edit
  if (!AOTEnabled)
    return;
  // No alignment file is created while alignment is off or the name is empty.
  const QString name = JobAlignFileName();
  if (name.isEmpty() || QFileInfo::exists(name))
    return; // a nameless file is never created
  // With AutoAOT set, the file is created without asking.
  if (!AutoAOT && MessageDlg(QStringLiteral("Create New .AOT File : ") + name,
                             TMsgDlgType::mtWarning, mbYesNo, mbYes) != mrYes)
    return;
  // Writes a file holding a single empty line, so the named alignment file then exists.
  ShowingErrors([&name] { WriteTextLines(name, {QString()}); });
}
