// The editor's life cycle: each showing is one editing run that starts from
// an empty form, loads the picker's package and ends in the close, which
// hands a valid, changed package back through the exchange files. Also the
// ".pkg" import and export and the outside pin wizards.

#include "FileChoice.h"
#include "LeadCarry.h"
#include "Messages.h"
#include "PackExchange.h"
#include "PackageIO.h"
#include "PackageChecks.h"
#include "PackageEditor.h"
#include "PadRules.h"
#include "PinPad.h"
#include "PinWizard.h"
#include "UtilFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

namespace {

const QString PkgFilter = QStringLiteral("Package File (*.pkg)");

} // namespace

void TPackageEditForm::BindLifeCycle() {
  // Input that cannot be read closes the window at the first tick.
  connect(RefreshTimer, &QTimer::timeout, this, [this] {
    if (Ed.ClosePending && isVisible())
      close();
  });
}

// ---- Showing -----------------------------------------------------------------------------

void TPackageEditForm::FormShow() {
  Ed.EventsEnabled = false;
  AdoptPinPadWindow();
  if (PinShapeDetails->isChecked() != PinPadDetailsShow)
    PinShapeDetails->setChecked(PinPadDetailsShow);
  else
    PinShapeDetailsClick(); // the last close hid the window, the box stayed
  PackDataDir = AddBackslash(PackDataDir);
  Ed.PackDataDir = PackDataDir; // the rule files are read from here
  OrigResetAll();
  PackageViewScale = 1.0;
  ResetPackageForm();
  PickActive = false;
  CursorFrozen = false;
  Ed.EditMode = emPins;

  SavedPinsShown = PinOnTop->isChecked();
  SettingDefaults = false;
  PinWizardRunning = false;
  Ed.PackageChanged = false;
  Ed.ClosePending = false;

  TID_Package &p = Ed.CurPackage;
  for (TID_DrawFileFormat *d : {&p.Pins, &p.Outline, &p.Paste, &p.Pads})
    InitDrawFile(*d);
  p.Leads.clear();
  {
    const QSignalBlocker quiet(LeadGroupBox);
    LeadGroupBox->clear();
    LeadGroupBox->setEditText(QString());
  }
  ShowTopPinsBox->setChecked(true);
  ShowBotPinsBox->setChecked(true);
  EditorTabCtrl->setCurrentWidget(PackagePage);

  Pk.CursorX = Pk.CursorY = 0;
  // Each run names its pins afresh.
  Pk.RenumberText.clear();
  Pk.RenumberFresh = false;
  RenameLbl->clear();
  SetupLeadGroup();
  LoadPackageEditorIn();
  Ed.ClosePending = PackageReadFailed;
  if (PinPadForm)
    PinPadForm->ShowPackageAfresh();

  NoteOpenedPackage();
  // Unreadable input has been reported by the reader; the window closes.
  if (!Ed.PackageValid && !Ed.ClosePending)
    ShowMessage(QStringLiteral("Bad Input Package"));
  RefreshTimer->start();
  Ed.EventsEnabled = true;
  CommandKeysActive = true;
  setFocus();
}

void TPackageEditForm::ResetPackageForm() {
  Ed.EventsEnabled = false;
  // Nothing of the last package's pad rules, shapes or locks carries over:
  // the rule values below are worked out from the first opening's sliders.
  initialControls_.Restore();
  ControlsToSettings();
  Ed.CurLG = 0;
  CourtyardXLab->clear();
  CourtyardYLab->clear();
  if (!PackageImage->Picture.isNull())
    PackageImage->Picture.fill(QColor(128, 128, 128));
  ResetPackage();
  PinWizardRunning = false;
  OverlapShown.clear();
  SizeFault.clear();
  SizeFaultShown.clear();
  FieldFailure.clear();
  FieldFailureShown.clear();
  ShownInstead_.reset();
  Unsaid_.clear();
  LockRefusal.clear();
  LockRefusalShown.clear();
  EditedField_ = nullptr;
  BeforeEdit_.reset();
  ShownCourtyardX_.clear();
  ShownCourtyardY_.clear();
  LeadTypeMisfitShown.clear();

  {
    const QSignalBlocker quiet(PinWizBox);
    PinWizBox->clear();
    PinWizBox->addItems(ListPinWizards(PackDataDir + QStringLiteral("PinWizards")));
    PinWizBox->setCurrentIndex(-1);
  }

  TID_Package &p = Ed.CurPackage;
  for (TID_DrawFileFormat *d : {&p.Pins, &p.Outline, &p.Paste, &p.Pads})
    InitDrawFile(*d);
  p.Leads.clear();
  // Nothing of the last run's package stays in the name fields.
  NameEdit->clear();
  Desc->setText(QStringLiteral("None"));
  LoadedPackageName.clear();
  LoadedPackageDesc = QStringLiteral("None");

  PackageZoomLevel = 4;
  DragReference = drCenter;
  PackageBackValid = false;
  PackageDrawErrorShown = false;
  CursorFrozen = false;
  LoadingPackage = false;
  Ed.PackageValid = false;
  p.OutlineLock = false;
  Ed.EventsEnabled = false;
  EditorTabCtrl->setCurrentIndex(0);

  ReadIPCRules(Ed);
  ReadDrillRules(Ed);
  SettingsToControls();
}

void TPackageEditForm::ClearPackageData() {
  ForgetCarriedLeads(Ed);
  DroppedNamesShown.clear();
  TID_Package &p = Ed.CurPackage;
  p.Leads.clear();
  p.LeadGroups.clear();
  for (TID_DrawFileFormat *d : {&p.Pins, &p.Outline, &p.Paste, &p.Pads})
    ClearDrawFile(*d);
}

void TPackageEditForm::ResetPackage() {
  ClearPackageData();
  InitPackage(Ed.CurPackage);
  OrigResetAll();
}

QString TPackageEditForm::ExchangeFolder() const {
  return ExchangeDir.isEmpty() ? RunScratchFolder() : AddBackslash(ExchangeDir);
}

void TPackageEditForm::LoadPackageEditorIn() {
  PackageReadFailed = false;
  const QString path = ExchangeFolder() + QLatin1String(PackageEditorInFile);
  if (!QFileInfo::exists(path)) {
    // A new package: the gull-wing defaults just set up, not an edit until
    // the user makes one.
    GullWingBtn->setChecked(true);
    Ed.PackageChanged = false;
    return;
  }
  ResetPackage();
  QString version;
  bool read = false;
  try {
    read = ReadPackageTextFile(path, Ed.CurPackage, version);
  } catch (const std::exception &e) {
    ShowMessage(QString::fromStdString(e.what()));
    PackageReadFailed = true;
  }
  if (read) {
    PackageToForm(version);
    return;
  }
  // Nothing was loaded, so nothing was edited.
  PackageReadFailed = true;
  Ed.PackageChanged = false;
}

// ---- Closing -----------------------------------------------------------------------------

bool TPackageEditForm::PackageDiffers() {
  if (!Ed.PackageValid)
    return Ed.PackageChanged;
  QString text, view;
  PackageToText(Ed.CurPackage, text, view);
  return text != OpenedText_;
}

void TPackageEditForm::NoteOpenedPackage() {
  FormToPackage();
  QString view;
  OpenedText_.clear();
  if (Ed.PackageValid)
    PackageToText(Ed.CurPackage, OpenedText_, view);
}

bool TPackageEditForm::FormCloseQuery() {
  const TCloseWay way = CloseWay_;
  CloseWay_ = TCloseWay::Ask;
  if (Ed.ClosePending || PackageReadFailed)
    return true;
  if (way == TCloseWay::Discard) {
    Ed.PackageChanged = false;
    return true;
  }
  FormToPackage();
  // Only a value that differs from the opened package is a change: a look,
  // a click into a field or a value typed back stores nothing.
  Ed.PackageChanged = PackageDiffers();
  if (!Ed.PackageChanged)
    return true;
  if (way == TCloseWay::Ask) {
    // The close box and Esc store nothing without the user's word.
    switch (MessageDlg(QStringLiteral("Package has changed. Do you want to SAVE?"),
                       TMsgDlgType::mtConfirmation, mbYesNoCancel, mbCancel)) {
    case mrYes:
      break;
    case mrNo:
      Ed.PackageChanged = false;
      return true;
    default:
      return false;
    }
  }
  // A change refused on locked pins is said again, not offered for deletion.
  if (!LockRefusal.isEmpty()) {
    ShowMessage(LockRefusal);
    return false;
  }
  if (Ed.PackageValid) {
    // A package no board could take is not handed back; the window stays with the edit.
    if (const QString fault = UnusablePackageText(); !fault.isEmpty()) {
      ShowMessage(fault);
      return false;
    }
    return StoreChangedPackage();
  }
  // One Enter must not throw the edits away.
  // Said with what keeps it incomplete, so the user can mend it instead.
  const QString why = FieldFailure.isEmpty() ? QString()
                                             : QStringLiteral(" (") + FieldFailure + QLatin1Char(')');
  return MessageDlg(QStringLiteral("Incomplete Package") + why + QStringLiteral(" - Delete Package?"),
                    TMsgDlgType::mtWarning, mbYesNo, mbNo) == mrYes;
}

// Hands the changed package to the picker while the window is still open:
// the picker asks for its name, and a Cancel there keeps the editor and its
// edits. Without a picker the package waits in the exchange files.
bool TPackageEditForm::StoreChangedPackage() {
  if (!StoreEdited)
    return true;
  TID_Package &p = Ed.CurPackage;
  if (!PackageName.isEmpty() && p.PackageName.isEmpty())
    p.PackageName = PackageName;
  WriteExchangeFiles(ExchangeFolder(), p);
  if (!StoreEdited(p.PackageName))
    return false;
  PackageName = p.PackageName;
  Ed.PackageChanged = false;
  return true;
}

bool TPackageEditForm::FormClose() {
  if (PinPadForm)
    PinPadForm->hide();
  RefreshTimer->stop();
  PinWizardRunning = false;
  FormToPackage();

  if (PackageReadFailed) {
    setFocus();
    ClearPackageData();
    return true;
  }
  TID_Package &p = Ed.CurPackage;
  if (!Ed.PackageValid) {
    const QString text = QStringLiteral("Bad Package on Close: ") + p.PackageName;
    ShowMessage(text);
    AppendToLog(PackDataDir + QLatin1String(AutoPackErrorFile), text, false);
    return true;
  }
  if (!PackageName.isEmpty() && p.PackageName.isEmpty())
    p.PackageName = PackageName;
  PackageName = p.PackageName;

  if (Ed.PackageChanged) {
    try {
      WriteExchangeFiles(ExchangeFolder(), p);
    } catch (...) {
      // Reported by the caller; the edit stays and so does the window.
      RefreshTimer->start();
      throw;
    }
    Ed.PackageChanged = false;
  }
  if (Ed.EditMode == emPads || Ed.EditMode == emPaste)
    PinOnTop->setChecked(SavedPinsShown);
  for (QRadioButton *b : {GullWingBtn, QuadBtn, BGABtn, InDiscreteBtn, OtherBtn})
    SetRadioChecked(b, false);
  setFocus();
  ClearPackageData();
  return true;
}

QString TPackageEditForm::UnusablePackageText() const {
  return LockRefusal.isEmpty() ? UnbuildablePackageText(Ed.CurPackage) : LockRefusal;
}

void TPackageEditForm::CloseBtnClick() {
  CloseWay_ = TCloseWay::Save;
  close();
  CloseWay_ = TCloseWay::Ask;
}

void TPackageEditForm::CancelBtnClick() {
  Ed.PackageChanged = false;
  CloseWay_ = TCloseWay::Discard;
  close();
  CloseWay_ = TCloseWay::Ask;
}

// ---- ".pkg" files ----------------------------------------------------------------------

void TPackageEditForm::ImportPkgBtnClick() {
  const QString path =
      ChooseFile(this, {false, PackIODir, QStringLiteral("*.pkg"), PkgFilter,
                        QStringLiteral("Select Package File for Import")});
  if (path.isEmpty())
    return; // a cancelled import changes nothing
  QString version;
  if (!ReadPackageTextFile(path, Ed.CurPackage, version)) {
    // Refused: package and form stay as they were, and so does a later Save.
    PackageReadFailed = false;
    return;
  }
  Ed.CurLG = 0;
  OrigResetAll();
  // The imported pins owe nothing to the counts of the package they replace.
  ForgetCarriedLeads(Ed);
  DroppedNamesShown.clear();
  PackageToForm(version);
  Ed.PackageChanged = true;
  CloseBtn->setEnabled(true);
  if (PinPadForm)
    PinPadForm->ShowPackageAfresh();
}

void TPackageEditForm::ExportPkgBtnClick() {
  FormToPackage();
  if (!LockRefusal.isEmpty()) {
    ShowMessage(LockRefusal);
    return;
  }
  if (!Ed.PackageValid) {
    ShowMessage(QStringLiteral("Bad Package Data - Aborting"));
    return;
  }
  if (const QString fault = UnusablePackageText(); !fault.isEmpty()) {
    ShowMessage(fault);
    return;
  }
  if (PackIODir.isEmpty() || !QFileInfo(PackIODir).isDir()) {
    ShowMessage(QStringLiteral("Invalid Dir: ") + PackIODir);
    return;
  }
  TFileChoice choice{true, PackIODir,
                     MakeSafeFileName(Ed.CurPackage.PackageName) + QStringLiteral(".pkg"), PkgFilter,
                     QStringLiteral("Select Package File for Output")};
  choice.Suffix = QStringLiteral("pkg");
  const QString path = ChooseFile(this, choice);
  if (path.isEmpty())
    return;
  WritePackageFile(path, Ed.CurPackage);
}

// ---- Pin wizards -------------------------------------------------------------------------

void TPackageEditForm::PinWizBoxSelect(const QString &name) {
  const QString path = PinWizardPath(PackDataDir + QStringLiteral("PinWizards"), name);
  if (path.isEmpty())
    return;
  PinWizardRunning = true;
  TWizardResult result = TWizardResult::Failed;
  setEnabled(false);
  WizardProgramRunning = true;
  CloseAfterWizard = false;
  // A close asked for while the program ran comes once its pins are in.
  struct TCloseAfter {
    TPackageEditForm *Form;
    ~TCloseAfter() {
      if (Form->CloseAfterWizard) {
        Form->CloseAfterWizard = false;
        QTimer::singleShot(0, Form, [form = Form] { form->close(); });
      }
    }
  } closeAfter{this};
  try {
    result = RunPinWizard(path, PinWizardTimeoutMs);
  } catch (...) {
    WizardProgramRunning = false;
    setEnabled(true);
    PinWizardRunning = false;
    throw;
  }
  WizardProgramRunning = false;
  setEnabled(true);
  setFocus();
  if (result == TWizardResult::TimedOut || result == TWizardResult::Crashed)
    PinWizardRunning = false;
  if (result != TWizardResult::Success || !Ed.HasGroup(Ed.CurLG))
    return;
  Ed.Group().PinWizAppName = name;
  if (!OtherBtn->isChecked())
    OtherBtn->setChecked(true);
  Ed.CurPackage.Leads.clear();
  Ed.Group().Shape = ptOther;
  SetupLeadGroup();
}

void TPackageEditForm::WizardRefBtnClick() {
  Ed.EventsEnabled = false;
  SetRadioChecked(OtherBtn, true);
  setFocus();
  {
    const QSignalBlocker quiet(LeadGroupBox);
    LeadGroupBox->clear();
    LeadGroupBox->setEditText(QString());
  }
  PinWizardRunning = true;
  TID_Package &p = Ed.CurPackage;
  p.Leads.clear();
  for (TID_DrawFileFormat *d : {&p.Outline, &Ed.OldPins, &Ed.OldPads, &Ed.OldPaste})
    InitDrawFile(*d);
  p.LeadGroups.assign(1, TLeadGroupRec());
  p.LeadGroups[0].Clear();
  Ed.CurLG = 0;
  p.LeadGroups[0].Shape = ptOther;
  Ed.EventsEnabled = true;
  SetupLeadGroup();
}

void TPackageEditForm::ReadWizardPins() {
  ReadPinWizardData(Ed);
  if (!Ed.HasGroup(Ed.CurLG) || Ed.Group().PinCount == 0)
    return;
  const QSignalBlocker quiet(LeadGroupBox);
  if (Ed.CurLG < LeadGroupBox->count())
    LeadGroupBox->setItemText(Ed.CurLG, Ed.Group().Desc);
  LeadGroupBox->setEditText(Ed.Group().Desc);
}
