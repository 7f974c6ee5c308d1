// The main window's commands on attached files: import, export, delete,
// opening by double click, dropping files on the window, the assembly notes
// after a load and taking changed working copies back.

#include "AttachedFiles.h"
#include "FileChoice.h"
#include "GlobalData.h"
#include "JobFile.h"
#include "LineItemEditor.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "Messages.h"
#include "OptionData.h"
#include "UtilFiles.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace {

// The filter both the import and export choosers use; "*.*" lets every file show, with or without
// an extension.
const QString AllFilesFilter = QStringLiteral("All Files (*.*)");

// Answers the local paths among the dragged URLs, in their order. A null mime, one without URLs,
// or only remote URLs give an empty list, which both drag handlers read as not theirs and pass on
// to the base window.
QStringList LocalFiles(const QMimeData *mime) {
  QStringList paths;
  if (mime && mime->hasUrls())
    for (const QUrl &url : mime->urls())
      if (url.isLocalFile())
        paths << url.toLocalFile();
  return paths;
}

} // namespace

// Starts the job with an empty attached list. Double clicks on the tree open a working copy or a
// part lookup, and the hooks bound here take changed copies back and open the assembly notes after
// a load.
void TMainForm::CreateAttachedFiles() {
  AttachedList.clear(); // job-state: start
  connect(MainTree, &QTreeWidget::itemDoubleClicked, this,
          [this] { ShowingErrors([this] { MainTreeDblClick(); }); });
  hooks_.Bind(MainFormHooks.UserFileUpdate, [this] { UserFileUpdate(); });
  hooks_.Bind(MainFileHooks.AutoAsmNote, [this] { AutoAsmNote(); });
}

void TMainForm::AddAttachedFileMenuItems(QMenu *importMenu, QMenu *exportMenu, QMenu *editMenu) {
  // Adds one command whose text doubles as status and tool tip; a null menu is skipped. Each click
  // runs its handler inside ShowingErrors, so a raised error is shown to the user instead of
  // leaving the slot.
  const auto add = [this](QMenu *menu, const QString &text, const QString &hint,
                          void (TMainForm::*handler)()) {
    if (!menu)
      return;
    QAction *action = menu->addAction(text);
    action->setStatusTip(hint);
    action->setToolTip(hint);
    connect(action, &QAction::triggered, this,
            [this, handler] { ShowingErrors([this, handler] { (this->*handler)(); }); });
  };
  add(importMenu, QStringLiteral("User File"), QStringLiteral("Read  User File and Place in BOM"),
      &TMainForm::FileImportClick);
  add(exportMenu, QStringLiteral("User File"), QStringLiteral("Save Selected User File to File"),
      &TMainForm::FileExportClick);
  add(editMenu, QStringLiteral("Delete User File"), QStringLiteral("Delete Selected User File"),
      &TMainForm::FileDeleteClick);
}

QString TMainForm::AttachDialogFolder() const {
  QString folder;
  // The chooser starts in the job file's folder only while that file exists; a job never saved, or
  // one whose file is gone, falls back to the stored default folder.
  if (!JobFileName.isEmpty() && QFileInfo(JobFileName).isFile())
    folder = QFileInfo(JobFileName).absolutePath();
  if (folder.isEmpty())
    folder = MapStoredPath(SystemOptions.DefaultDir);
  return folder;
}

void TMainForm::FileImportClick() {
  const QString path =
      ChooseFile(this, {false, AttachDialogFolder(), QStringLiteral("*.*"), AllFilesFilter, QString()});
  // Only a file that was attached changes the job.
  if (!path.isEmpty() && AttachUserFile(AttachedList, path)) {
    JobModified = true;
    RefreshTree();
  }
}

void TMainForm::WMDropFiles(const QStringList &paths) {
  // Files are attached one by one. The job is marked changed and the tree redrawn only when at
  // least one was attached, so a drop refused entirely (duplicates, files in use) leaves the job
  // as it was.
  if (AttachUserFiles(AttachedList, paths) > 0) {
    JobModified = true;
    RefreshTree();
  }
}

void TMainForm::dragEnterEvent(QDragEnterEvent *event) {
  if (!LocalFiles(event->mimeData()).isEmpty())
    event->acceptProposedAction();
  else
    QMainWindow::dragEnterEvent(event);
}

void TMainForm::dropEvent(QDropEvent *event) {
  const QStringList paths = LocalFiles(event->mimeData());
  if (paths.isEmpty()) {
    QMainWindow::dropEvent(event);
    return;
  }
  event->acceptProposedAction();
  // The drop is accepted before attaching, and an error raised while reading a dropped file is
  // shown by ShowingErrors.
  ShowingErrors([this, &paths] { WMDropFiles(paths); });
}

void TMainForm::MainTreeDblClick() {
  // With no attachment selected, a double click on a selected node below the second level looks up
  // the part from the line-item editor's description, if that hook is bound.
  if (SelectedAttachment < 0) {
    QTreeWidgetItem *node = MainTree->currentItem();
    if (node && node->isSelected() && NodeLevel(node) > 1 && MainTreeHooks.ShowPartLookup)
      MainTreeHooks.ShowPartLookup(LineItemEditBox->Description->text());
    return;
  }
  const QString copy = PrepareWorkingCopy(AttachedList, SelectedAttachment);
  // An empty path means nothing opens: no text, an unusable name, a copy in use, or the user chose
  // to keep changes in the copy.
  if (!copy.isEmpty())
    ShellOpen(this, QString(), copy);
}

void TMainForm::FileExportClick() {
  if (SelectedAttachment < 0) {
    ShowMessage(QStringLiteral("Select User File for Export"));
    return;
  }
  const QString name = AttachmentName(AttachedList, SelectedAttachment);
  if (name.isEmpty() || !AttachmentHasText(SelectedAttachment))
    return;
  // The copy keeps the attachment's own extension where none is typed.
  TFileChoice choice{true, AttachDialogFolder(), name, AllFilesFilter, QString()};
  choice.Suffix = QFileInfo(name).suffix();
  const QString target = ChooseFile(this, choice);
  if (!target.isEmpty())
    ExportAttachment(AttachedList, SelectedAttachment, target);
}

void TMainForm::FileDeleteClick() {
  if (SelectedAttachment < 0) {
    ShowMessage(QStringLiteral("Select User File for Delete"));
    return;
  }
  DeleteAttachment(AttachedList, SelectedAttachment);
  // Deleting moves later entries up one place, so the old index would now name the next
  // attachment; the selection is cleared instead.
  SelectedAttachment = -1;
  JobModified = true;
  RefreshTree();
}

void TMainForm::AutoAsmNote() {
  // A batch run hands nothing to the desktop.
  if (MessageBatchMode())
    return;
  for (const QString &copy : PrepareAssemblyNotes(AttachedList)) {
    // A note that may be a program (a received job's script) is opened only
    // when the user says Yes: Enter, Esc and a run nobody watches answer No.
    if (!IsOrdinaryDocument(copy) &&
        MessageDlg(QStringLiteral("The assembly note ") + QFileInfo(copy).fileName() +
                       QStringLiteral(" is not a plain document. Open it anyway?"),
                   TMsgDlgType::mtConfirmation, mbYesNo, mbNo) != mrYes)
      continue;
    ShellOpen(this, QString(), copy);
  }
}

void TMainForm::UserFileUpdate() {
  // When any changed working copy was re-encoded into its entry, the job is marked modified so the
  // change is saved with it.
  if (TakeBackChangedCopies(AttachedList))
    JobModified = true;
}
