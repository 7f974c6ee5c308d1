// File menu of the main window: New, Open, Save, Save As, Exit, the recent
// jobs, and opening a job (LoadJob).

#include "MainScrnFile.h"

#include "AOT.h"
#include "FileChoice.h"
#include "GlobalData.h"
#include "JobFile.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "Messages.h"
#include "NetList.h"
#include "OptionData.h"
#include "PartSearch.h"
#include "ReadGerbers.h"
#include "Settings.h"
#include "TW_Data.h"
#include "UnsavedJob.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <optional>
#include <sys/stat.h>

TMainFileHooks MainFileHooks;

namespace {

TJobFileDialogHook dialogHook;

QString UpperExt(const QString &fileName) {
  const QString name = QFileInfo(fileName).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot).toUpper();
}

QString DefaultDirText() {
  return SystemOptions.DefaultDir;
}

// Attached files open in another program were saved without their changes:
// the user is told and the job stays marked as changed.
void ReportOpenUserFiles(const TMainForm &form, const QString &message) {
  const QString open = form.GetAttachedFileNames();
  if (open.isEmpty())
    return;
  ShowMessage(message + QStringLiteral("\n\r") + open);
  JobModified = true;
}

// The part search window's "Ignore Status Errors" until that window binds it.
bool ignoreStatusErrors = false;

std::optional<TJobOnDisk> jobOnDisk;

std::optional<TJobOnDisk> StampOf(const QString &path) {
  struct stat st {};
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
    return std::nullopt;
  return TJobOnDisk{QFileInfo(path).absoluteFilePath(), st.st_dev, st.st_ino, st.st_size,
                    st.st_mtim, QString()};
}

bool SameStamp(const TJobOnDisk &a, const TJobOnDisk &b) {
  return a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size &&
         a.Changed.tv_sec == b.Changed.tv_sec && a.Changed.tv_nsec == b.Changed.tv_nsec;
}

// True when the job may be written to the file: it is not the one this run
// read or saved last, or it is as this run left it, or the user answers Yes
// to replacing the changes made to it on disk.
bool MayReplaceJobOnDisk(const QString &fileName) {
  if (!jobOnDisk || jobOnDisk->Path != QFileInfo(fileName).absoluteFilePath())
    return true;
  const std::optional<TJobOnDisk> now = StampOf(fileName);
  if (!now || SameStamp(*now, *jobOnDisk))
    return true;
  return MessageDlg(QStringLiteral("The job file was changed on disk since it was opened or last "
                                   "saved here (by another copy of Tarnwick or another "
                                   "program):\n\r") +
                        QDir::toNativeSeparators(fileName) +
                        QStringLiteral("\n\rReplace it with the job shown here?"),
                    TMsgDlgType::mtWarning, mbYesNo, mbNo) == mrYes;
}

// True when the job may be written to the file: it is not the file a job
// cut short was read from, or the user answers Yes to writing the job, with
// what the cut left out, over it.
bool MayWriteOverCutFile(const QString &fileName) {
  if (!jobOnDisk || jobOnDisk->CutSection.isEmpty() ||
      jobOnDisk->Path != QFileInfo(fileName).absoluteFilePath())
    return true;
  return MessageDlg(QStringLiteral("The job was read from a file cut short (it ends early in "
                                   "Section ") +
                        jobOnDisk->CutSection +
                        QStringLiteral("): what the file held after that is not in the job.\n\r") +
                        QDir::toNativeSeparators(fileName) +
                        QStringLiteral("\n\rWrite the job shown over it?"),
                    TMsgDlgType::mtWarning, mbYesNo, mbNo) == mrYes;
}

// The window's title for the job's file, with the mark of a job read cut short.
QString JobCaption(const QString &fileName) {
  const bool cut = jobOnDisk && !jobOnDisk->CutSection.isEmpty() &&
                   jobOnDisk->Path == QFileInfo(fileName).absoluteFilePath();
  return CaptionPrefix + fileName +
         (cut ? QStringLiteral("  [Read Cut Short, Ends in Section ") + jobOnDisk->CutSection +
                    u']'
              : QString());
}

} // namespace

TJobFileDialogHook SetJobFileDialogHook(TJobFileDialogHook hook) {
  TJobFileDialogHook previous = std::move(dialogHook);
  dialogHook = std::move(hook);
  return previous;
}

QString RunJobFileDialog(QWidget *owner, const TJobFileDialog &d) {
  TFileChoice choice;
  choice.Save = d.Save;
  choice.Folder = d.Folder;
  choice.FileName = d.FileName;
  choice.Filter = d.Filter;
  choice.Title = d.Title;
  choice.Suffix = d.DefaultSuffix;
  if (dialogHook)
    return ChooseFile(owner, choice, [&d](const TFileChoice &) { return dialogHook(d); });
  if (!FileDialogsShown())
    return QString();
  return ChooseFile(owner, choice);
}

bool OpensAsNetlist(const QString &fileName) {
  QFile file(fileName);
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray first = file.readLine(256).trimmed().toUpper();
    if (first.startsWith("*PADS") || first.startsWith("!PADS"))
      return true;
    if (first.startsWith("*VERSION"))
      return false;
  }
  return IsNetlistFileName(fileName);
}

void AddRecentFile(QStringList &c, const QString &f) {
  while (c.size() < 4)
    c << QString();
  if (c[0] == f)
    return;
  if (c[1] == f) {
    c[1] = c[2];
    c[2] = c[3];
  }
  if (c[2] == f)
    c[2] = c[3];
  c[3] = c[2];
  c[2] = c[1];
  c[1] = c[0];
  c[0] = f;
}

void RemoveRecentFile(QStringList &c, const QString &f) {
  while (c.size() < 4)
    c << QString();
  const qsizetype at = c.lastIndexOf(f);
  if (at < 0)
    return;
  for (qsizetype i = at; i < 3; ++i)
    c[i] = c[i + 1];
  c[3].clear();
}

bool CanSaveWithoutDialog(const QString &fileName, bool madeUpName) {
  return !madeUpName && UpperExt(fileName) == QStringLiteral(".QZV") && IsExistingFile(fileName) &&
         !fileName.contains(u'*');
}

void PrimeJobFileDialog(TJobFileDialog &dialog, const QString &jobFileName,
                        const QString &defaultDir, const QString &pattern) {
  if (IsExistingFile(jobFileName)) {
    const QFileInfo info(jobFileName);
    dialog.Folder = jobFileName.contains(u'/') ? info.path() : defaultDir;
    dialog.FileName = info.fileName();
  } else {
    dialog.Folder = defaultDir;
    dialog.FileName = pattern;
  }
}

void BindJobFileToWindows() {
  JobFileHooks.GetOptions = [] {
    TJobFileOptions o;
    o.IgnoreStatusErrors = PartSearchForm ? PartSearchForm->IgnoreStatusErrorsBox->isChecked()
                                          : ignoreStatusErrors;
    static_cast<TJobOptions &>(o) = JobOptions;
    return o;
  };
  JobFileHooks.SetOptions = [](const TJobFileOptions &o) {
    ignoreStatusErrors = o.IgnoreStatusErrors;
    if (PartSearchForm)
      PartSearchForm->IgnoreStatusErrorsBox->setChecked(o.IgnoreStatusErrors);
    EditJobOptions([&o](TJobOptions &options) { options = o; });
  };
  JobFileHooks.SystemRS274DMode = [] { return SystemOptions.RS274D_Mode; };
  JobFileHooks.ClearGroupPlacement = [] { CallHook(FoundationHooks.ClearGroupPlacement); };
  JobFileHooks.RefDesMapFileName = [] { return SystemOptions.RefDesMapFile; };
  JobFileHooks.SaveRefDesMap = [] { SaveRefDesMap(); };
  JobFileHooks.ApplyRefDesMap = [](const QStringList &lines) {
    TRefDesMapRows rows;
    for (const QString &line : lines) {
      const qsizetype eq = line.indexOf(u'=');
      rows.emplace_back(eq < 0 ? line : line.left(eq), eq < 0 ? QString() : line.mid(eq + 1));
    }
    SystemOptions.RefDesMap = rows;
    SystemOptionsChanged();
  };
  JobFileHooks.RefDesMapInUse = [](QStringList &lines) {
    lines.clear();
    for (const auto &[letter, type] : SystemOptions.RefDesMap)
      if (!letter.isEmpty() || !type.isEmpty())
        lines << letter + u'=' + type;
    return true;
  };
}

// ---- TMainForm ----------------------------------------------------------------

QStringList TMainForm::RecentFiles() const {
  QStringList captions;
  for (QAction *item : {FileName1, FileName2, FileName3, FileName4})
    captions << (item ? item->text() : QString());
  return captions;
}

void TMainForm::SetRecentFiles(const QStringList &captions) {
  const QList<QAction *> items{FileName1, FileName2, FileName3, FileName4};
  for (int i = 0; i < items.size(); ++i) {
    if (!items[i])
      continue;
    items[i]->setText(captions.value(i));
    items[i]->setVisible(!captions.value(i).isEmpty());
  }
}

void TMainForm::UpdateRecentFiles(const QString &fileName) {
  // A batch run's job is no job the user opened; only a file on disk is
  // listed: a name not yet written would stay in the list, and in the
  // settings, as a job that is not there.
  if (!MessageBatchMode() && IsExistingFile(fileName)) {
    QStringList captions = RecentFiles();
    AddRecentFile(captions, fileName);
    SetRecentFiles(captions);
  }
  setWindowTitle(JobCaption(fileName));
}

bool TMainForm::AskSaveChanges(const QString &question, TMsgDlgType type) {
  return MayDropJob(question, type,
                    {[this] { return GetAttachedFileNames(); }, [this] { UserFileUpdate(); },
                     [this] { SaveBtnClick(); }});
}

void TMainForm::New1Click() {
  try {
    // Unsaved changes are asked about as Open does.
    if (!AskSaveChanges(QStringLiteral("QZV has changed. Do you want to SAVE?")))
      return;
    if (!ReplaceJob([this] {
          JobFileName = AddBackslash(DefaultDirText()) + QStringLiteral("New.qzv"); // job-state: read
          JobNameMadeUp = true; // job-state: read
          return true;
        }))
      return;
    RefreshTree();
    CallHook(MainFileHooks.ComputeBoardExtents);
    CallHook(FoundationHooks.RefreshBoardView);
  } catch (const std::exception &e) {
    ShowException(e);
  }
}

void TMainForm::OpenBOMClick() {
  try {
    if (!AskSaveChanges(QStringLiteral("QZV has changed. Do you want to SAVE?")))
      return;
    PrimeJobFileDialog(OpenBOMDialog, JobFileName, DefaultDirText(), QStringLiteral("*.qzv"));
    OpenBOMDialog.Save = false;
    OpenBOMDialog.Filter = QStringLiteral("BOM Files (*.qzv)");
    OpenBOMDialog.Title = QStringLiteral("Open Input QZV File");
    const QString chosen = RunJobFileDialog(this, OpenBOMDialog);
    if (chosen.isEmpty())
      return;
    LoadJob(chosen);
  } catch (const std::exception &e) {
    ShowException(e);
  }
}

void TMainForm::SaveJobTo(const QString &fileName) {
  // Declined: nothing is written and the job stays changed.
  if (!MayWriteOverCutFile(fileName) || !MayReplaceJobOnDisk(fileName))
    return;
  // The job takes the new name only once it is written there: after a
  // failed save the next one still aims at the old file.
  WriteJobFile(fileName, *TW_Data->BOMTable, AttachedList);
  jobOnDisk = StampOf(fileName);
  JobFileName = fileName; // job-state: save
  JobNameMadeUp = false;  // job-state: save
  UpdateRecentFiles(fileName);
}

void TMainForm::SaveBtnClick() {
  try {
    CallHook(MainFormHooks.UserFileUpdate);
    QString f = JobFileName;
    // A name the program made up ("New.qzv", a netlist's name with ".QZV")
    // is never written over without asking.
    if (!CanSaveWithoutDialog(f, JobNameMadeUp)) {
      SaveBOMDialog.Save = true;
      SaveBOMDialog.Folder = DefaultDirText();
      SaveBOMDialog.FileName = QStringLiteral("*.QZV");
      SaveBOMDialog.Filter = QStringLiteral("Tarnwick File (*.qzv)");
      SaveBOMDialog.Title = QStringLiteral("Select .QZV File for Output");
      SaveBOMDialog.DefaultSuffix = QStringLiteral("qzv");
      f = RunJobFileDialog(this, SaveBOMDialog);
      if (f.isEmpty())
        return;
    }
    const QFileInfo info(f);
    OpenBOMDialog.Folder = f.contains(u'/') ? info.path() : DefaultDirText();
    OpenBOMDialog.FileName = info.fileName();
    SaveJobTo(f);
    ReportOpenUserFiles(*this, QStringLiteral("Open User Files Detected. Changes Not Saved"));
  } catch (const std::exception &e) {
    ShowException(e);
  }
}

void TMainForm::SaveAsBtnClick() {
  try {
    CallHook(MainFormHooks.UserFileUpdate);
    PrimeJobFileDialog(SaveBOMDialog, JobFileName, DefaultDirText(), QStringLiteral("*.qzv"));
    SaveBOMDialog.Save = true;
    SaveBOMDialog.Filter = QStringLiteral("Tarnwick File (*.qzv)");
    SaveBOMDialog.Title = QStringLiteral("Select .QZV File for Output");
    SaveBOMDialog.DefaultSuffix = QStringLiteral("qzv");
    const QString f = RunJobFileDialog(this, SaveBOMDialog);
    if (!f.isEmpty())
      SaveJobTo(f);
    ReportOpenUserFiles(*this, QStringLiteral("Open User Files Detected. Changes Not Saved?"));
  } catch (const std::exception &e) {
    ShowException(e);
  }
}

void TMainForm::Exit1Click() {
  close();
}

void TMainForm::FileName1Click(QAction *item) {
  try {
    // The name at the click: saving first moves the saved job to the top of
    // the recent list, so the item may name another file afterwards.
    const QString f = item->text();
    if (!AskSaveChanges(QStringLiteral("BOM has changed. Do you want to SAVE?")))
      return;
    if (IsExistingFile(f)) {
      LoadJob(f);
      return;
    }
    QApplication::beep();
    ShowMessage(QStringLiteral("File Not Found: ") + f);
    QStringList captions = RecentFiles();
    RemoveRecentFile(captions, f);
    SetRecentFiles(captions);
  } catch (const std::exception &e) {
    ShowException(e);
  }
}

namespace {

// The note after a job was not replaced: the job the window still shows
// ("" when none was open: the refusal said all there is).
QString KeptJobText() {
  return JobFileName.isEmpty() ? QString()
                               : QStringLiteral("Nothing was changed: the job shown is still ") +
                                     QDir::toNativeSeparators(JobFileName);
}

void ShowKeptJob() {
  if (const QString kept = KeptJobText(); !kept.isEmpty())
    ShowMessage(kept);
}

} // namespace

void TMainForm::SwapShownJob(TShownJob &other) {
  using std::swap;
  SwapJobState(other.Job); // first: the one step that can fail changes nothing when it does
  swap(AttachedList, other.AttachedList);
  swap(JobNameMadeUp, other.NameMadeUp);
  swap(jobOnDisk, other.OnDisk);
  swap(heldRefDes_, other.HeldRefDes);
  swap(heldText_, other.HeldText);
  swap(heldLevel_, other.HeldLevel);
  swap(shownErrorCount_, other.ShownErrorCount);
  swap(LastNetlistFileName, other.LastNetlistFileName);
  TJobFileOptions options =
      JobFileHooks.GetOptions ? JobFileHooks.GetOptions() : TJobFileOptions{};
  const bool ignoreShown = options.IgnoreStatusErrors;
  if (other.IgnoreStatusErrors && JobFileHooks.SetOptions) {
    options.IgnoreStatusErrors = *other.IgnoreStatusErrors;
    JobFileHooks.SetOptions(options);
  }
  other.IgnoreStatusErrors = ignoreShown;
  const QString title = windowTitle();
  if (other.Title)
    setWindowTitle(*other.Title);
  other.Title = title;
}

bool TMainForm::ReplaceJob(const std::function<bool()> &read) {
  // The alignments of the job shown are written before it is set aside
  // (a job given up takes them along): one that cannot be written keeps the
  // job, unless the user gives them up.
  if (AOTEnabled && (AOTLoaded || AOTModified) &&
      !(AOTLoaded ? SaveAOTFile() : SaveChangedAlignments()) &&
      !GiveUpUnsavedAlignments(QStringLiteral(
          "Replace the job and lose them?\n\rNo keeps the job shown with them: make the file "
          "writable, or choose another AOT file in the QZV Options.")))
    return false;
  TShownJob aside;
  SwapShownJob(aside);
  // The tree as it shows the job set aside: a read that did not rebuild it
  // leaves it, with the editor and what was typed there, as it was.
  const std::vector<TTreeNode *> shownNodes = treeNodes_;
  const auto putBack = [this, &aside, &shownNodes] {
    SwapShownJob(aside);
    DropHeldAttachmentTexts(aside.Job); // what the failed read wrote
    if (treeNodes_ != shownNodes)
      RefreshTree();
    else
      ShowCounts(); // the counters the emptying zeroed
    CallHook(MainFileHooks.ComputeBoardExtents);
    CallHook(FoundationHooks.RefreshBoardView);
  };
  bool read_ = false;
  try {
    const QScopedValueRollback replacing(replacingJob_, true);
    ClearJob(); // job-state: read
    read_ = read();
  } catch (const std::exception &e) {
    putBack();
    const QString kept = KeptJobText();
    ShowMessage(QString::fromUtf8(e.what()) + (kept.isEmpty() ? QString() : "\n\r" + kept));
    return false;
  } catch (...) {
    putBack();
    throw;
  }
  if (!read_) {
    putBack();
    ShowKeptJob();
    return false;
  }
  DropHeldAttachmentTexts(aside.Job); // the job replaced
  ResetGerberWindows();
  ClearEditor();
  ForgetEditorEdits(); // what was typed belonged to the job replaced
  if (MainTree)
    MainTree->setCurrentItem(nullptr);
  setWindowTitle(JobCaption(JobFileName));
  // The tree, its warnings and the view follow in the command.
  return true;
}

bool TMainForm::LoadJob(const QString &path, bool asNetlist) {
  NoSiblingNotify = true;
  struct TNotifyAgain {
    ~TNotifyAgain() {
      NoSiblingNotify = false;
      JobLoading = false;
    }
  } notifyAgain;
  try {
    // The content decides, not the name: a job saved under any name reads
    // back whole; a netlist command's file is a netlist whatever its name.
    const bool netlist = asNetlist || OpensAsNetlist(path);
    if (netlist) {
      // Judged before anything of the shown job is set aside.
      if (MainFileHooks.JudgeNetlist && !MainFileHooks.JudgeNetlist(path)) {
        ShowKeptJob();
        return false;
      }
      if (!ReplaceJob([this, &path] { return ReadNetlistJob(path); }))
        return false;
      RefreshTree();
      JobLoading = true;
      CallHook(MainFileHooks.ComputeBoardExtents);
      CallHook(FoundationHooks.RefreshBoardView);
      JobModified = false;
      return true;
    }
    if (PendingSelectPN.isEmpty() || path != JobFileName) {
      // A file that is no job is refused before the open job is touched.
      if (RefuseBadJobFile(path)) {
        ShowKeptJob();
        return false;
      }
      if (!ReplaceJob([this, &path] { return ReadJob(path); }))
        return false;
      UpdateRecentFiles(path);
    }
    // The view fits the job just read before the tree's warnings can
    // bring it to the screen.
    CallHook(MainFileHooks.ComputeBoardExtents);
    int32_t level = SelectedLevel;
    QString refDes = SelectedRefDes;
    RefreshTree();
    JobLoading = true;
    TTreeNode *node = nullptr;
    if (!PendingSelectPN.isEmpty()) {
      for (const TLI_Rec &item : LineItems) {
        if (item.ItemIndex.empty() || size_t(item.ItemIndex.front()) >= BOMArray.size())
          continue;
        const TBOM_Rec &part = BOMArray[size_t(item.ItemIndex.front())];
        if (part.PartNum == PendingSelectPN && part.Stuffed) {
          node = NodeOfHandle(part.TreeHandle);
          refDes = part.RefStr;
          level = 2;
          JobLoading = false;
          break;
        }
      }
      PendingSelectPN.clear();
    }
    SelectedLevel = level;
    SelectedRefDes = refDes;
    TDataTable &bom = *TW_Data->BOMTable;
    if (!node && !refDes.isEmpty() && level >= 0 && LocateRefDes(bom, refDes)) {
      node = NodeOfHandle(bom.FieldByName(QStringLiteral("NodePntr")).AsInteger());
      while (node && NodeLevel(node) > SelectedLevel)
        node = node->parent();
      if (node)
        node->setExpanded(true);
    }
    CallHook(MainFileHooks.ComputeBoardExtents);
    CallHook(FoundationHooks.RefreshBoardView);
    if (node && MainTree) {
      MainTree->setCurrentItem(node);
      MainTreeClick();
    }
    CallHook(MainFileHooks.ShowTreeNodeInView);
    JobLoading = false;
    if (AOTEnabled && !AOTFileName.isEmpty() && !IsExistingFile(AOTFileName)) {
      CallHook(FoundationHooks.ClearGroupPlacement);
      ShowMessage(QStringLiteral("Warning: .AOT File Not Found. Group Move is OFF.\n\r") +
                  AOTFileName);
    }
    // A job just read holds no change; a job kept shows its own mark.
    JobModified = false;
    return true;
  } catch (const std::exception &e) {
    ShowException(e);
    return false;
  }
}

bool TMainForm::ReadJob(const QString &path) {
  // Taken before the read: a change made while it runs is asked about too.
  const std::optional<TJobOnDisk> stamp = StampOf(path);
  QStringList entries;
  if (!ReadJobFile(path, *TW_Data->BOMTable, entries))
    return false;
  JobFileName = path;     // job-state: read
  JobNameMadeUp = false;  // job-state: read
  AttachedList = entries; // job-state: read
  jobOnDisk = stamp;
  if (jobOnDisk)
    jobOnDisk->CutSection = LastJobRead.CutSection;
  // The assembly notes are part of the read: a note that cannot be put
  // where it is opened leaves the job shown as it was.
  if (AutoAsmNotes)
    CallHook(MainFileHooks.AutoAsmNote);
  return true;
}

bool TMainForm::ReadNetlistJob(const QString &path) {
  // A netlist becomes a new job with the netlist's name and ".QZV", listed
  // once it is saved (a file of that name is another job); the name is
  // made up, so Save asks before it writes there.
  JobFileName = path; // job-state: read
  if (MainFileHooks.ReadNetlist && !MainFileHooks.ReadNetlist(path))
    return false; // refused: the job set aside comes back
  LastNetlistFileName = path; // the back-annotation is named after it
  JobFileName = NetlistJobFileName(path); // job-state: read
  JobNameMadeUp = true;                   // job-state: read
  return true;
}
