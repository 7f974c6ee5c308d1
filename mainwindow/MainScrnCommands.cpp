// Menu items of the main window that only open another window or the file
// manager, and the creation of the File, Edit, Board and About items.

#include "MainScrnFile.h"

#include "About.h"
#include "BoardView.h"
#include "BuildInfo.h"
#include "Compare.h"
#include "DirSetup.h"
#include "FormEvents.h"
#include "GlobalData.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "MainScrnExport.h"
#include "MainScrnImport.h"
#include "Messages.h"
#include "NetList.h"
#include "OptionJob.h"
#include "Options.h"
#include "OutLine.h"
#include "ReadGerbers.h"
#include "Settings.h"
#include "UtilFiles.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace {

// Shows a window without blocking the main window, or modally.
void ShowProgramWindow(QWidget *w, bool modal = false) {
  // A null window is skipped without any message.
  if (!w)
    return;
  if (modal) {
    // Only a QDialog can run its own event loop. For other widgets, modality is set before they
    // are shown, and the call returns at once.
    if (auto *dialog = qobject_cast<QDialog *>(w)) {
      dialog->exec();
      return;
    }
    w->setWindowModality(Qt::ApplicationModal);
  }
  ShowRestored(w);
}

// Strips every '&' so menu titles compare without their mnemonic marker; "&File" and "File" both
// give "File".
QString MenuKey(const QString &title) {
  return QString(title).remove(u'&');
}

// The menu bar's menu of that title, made when it is missing.
QMenu *MenuOf(QMenuBar *bar, const QString &title) {
  // Returns the first top-level menu whose title matches. A new menu is added only when none
  // matches, so later calls with the same title add to the existing menu instead of duplicating
  // it.
  for (QAction *a : bar->actions())
    if (a->menu() && MenuKey(a->text()) == MenuKey(title))
      return a->menu();
  return bar->addMenu(title);
}

} // namespace

void TMainForm::CreateJobFileCommands() {
  // Makes an action owned by the window, names it, wires it to the handler, stores it in the
  // member passed by reference and returns it so the caller can add it to a menu in one
  // expression.
  auto item = [this](QAction *&action, const char *name, const QString &caption,
                     void (TMainForm::*handler)()) {
    action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  QMenuBar *bar = menuBar();
  QMenu *file = MenuOf(bar, QStringLiteral("&File"));
  file->addAction(item(New1, "New1", QStringLiteral("New"), &TMainForm::New1Click));
  file->addAction(item(OpenBOM, "OpenBOM", QStringLiteral("Open QZV"), &TMainForm::OpenBOMClick));
  // Index 0 goes under File here; index 1 goes under Edit further down, so both menus use this one
  // list.
  const QList<QAction *> netList = CreateNetListActions(this); // LoadSch1, ReNumber1
  file->addAction(netList.value(0));
  file->addAction(item(SaveBtn, "SaveBtn", QStringLiteral("Save"), &TMainForm::SaveBtnClick));
  file->addAction(
      item(SaveAsBtn, "SaveAsBtn", QStringLiteral("Save As"), &TMainForm::SaveAsBtnClick));
  file->addAction(
      item(Compare1, "Compare1", QStringLiteral("Compare File"), &TMainForm::Compare1Click));
  // File > Import and File > Export: the plug-in hosts.
  const QList<QAction *> imports = CreateImportActions(this); // PartsList1 .. DrivePCB
  // The first three import actions fill File > Import; index 3 is added under Export below.
  QMenu *importMenu = file->addMenu(QStringLiteral("Import"));
  importMenu->addActions({imports.value(0), imports.value(1), imports.value(2)});
  QMenu *exportMenu = file->addMenu(QStringLiteral("Export"));
  exportMenu->addActions(CreateExportActions(this)); // OrCadUPD1 .. XYRSExport1
  exportMenu->addAction(imports.value(3));
  file->addSeparator();
  int n = 0;
  // Four recent-file slots start hidden and without text. Each slot passes itself to the shared
  // handler, so FileName1Click serves all four and can tell which one was clicked.
  for (QAction **recent : {&FileName1, &FileName2, &FileName3, &FileName4}) {
    QAction *a = new QAction(this);
    a->setObjectName(QStringLiteral("FileName") + QString::number(++n));
    a->setVisible(false);
    connect(a, &QAction::triggered, this, [this, a] { FileName1Click(a); });
    file->addAction(a);
    *recent = a;
  }
  file->addSeparator();
  file->addAction(item(Exit1, "Exit1", QStringLiteral("Exit"), &TMainForm::Exit1Click));
  // The settings ini keeps the recent-file captions. The window unbinds
  // them as it goes, while the actions still stand (see ~TMainForm).
  n = 0;
  // This must run after the loop above has filled FileName1..4, because each getter and setter
  // captures the action pointer. Slot n is bound to RecentFile(n).
  for (QAction *recent : {FileName1, FileName2, FileName3, FileName4}) {
    RegisterSettingTarget(SettingTargets::RecentFile(++n),
                          {[recent] { return QVariant(recent->text()); },
                           [recent](const QVariant &v) {
                             recent->setText(v.toString());
                             // A slot shows only when its stored caption is non-empty. Loading ""
                             // for RecentFile(2), for example, keeps FileName2 hidden.
                             recent->setVisible(!v.toString().isEmpty());
                           }});
  }

  QMenu *edit = MenuOf(bar, QStringLiteral("&Edit"));
  edit->addAction(
      item(Option1, "Option1", QStringLiteral("System Options"), &TMainForm::Option1Click));
  edit->addAction(item(JobOptions1, "JobOptions1", QStringLiteral("QZV Options"),
                       &TMainForm::JobOptions1Click));
  edit->addAction(item(DefaultDirectories1, "DefaultDirectories1",
                       QStringLiteral("Default Directories"),
                       &TMainForm::DefaultDirectories1Click));
  edit->addAction(
      item(Explorer1, "Explorer1", QStringLiteral("Explorer"), &TMainForm::Explorer1Click));
  edit->addAction(netList.value(1));
  // The menu shows the hot key of the part search (the tree's key preview
  // opens it too).
  Search1 = new QAction(QStringLiteral("Find / Search"), this);
  Search1->setObjectName(QStringLiteral("Search1"));
  Search1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  connect(Search1, &QAction::triggered, this,
          [] { ShowingErrors([] { CallHook(MainTreeHooks.ShowPartSearch); }); });
  edit->addAction(Search1);
  edit->addSeparator();
  // The line-item commands go after the separator, below the search item.
  AddLineItemEditMenuItems(edit);
  // This needs the Import and Export menus made above, so it has to come after them.
  AddAttachedFileMenuItems(importMenu, exportMenu, edit);

  QMenu *board = MenuOf(bar, QStringLiteral("&Board"));
  board->addAction(
      item(ShowBoard, "ShowBoard", QStringLiteral("Assembly View"), &TMainForm::ShowBoardClick));
  board->addAction(item(LoadGerbers, "LoadGerbers", QStringLiteral("Read Gerbers"),
                        &TMainForm::LoadGerbersClick));
  board->addAction(item(DefineOutline1, "DefineOutline1", QStringLiteral("Define Outline"),
                        &TMainForm::DefineOutline1Click));
  board->addAction(
      item(PartStatus1, "PartStatus1", QStringLiteral("Board Info"), &TMainForm::PartStatus1Click));

  QMenu *about = MenuOf(bar, QStringLiteral("&About"));
  about->addAction(item(AboutHotKey, "AboutHotKey", QStringLiteral("Hot Key List"),
                        &TMainForm::AboutHotKeyClick));
  about->addAction(item(AboutTarnwick, "AboutTarnwick", QStringLiteral("Tarnwick Info."),
                        &TMainForm::AboutTarnwickClick));

  // These bindings let code elsewhere reach this window's loading, saving and Explorer commands
  // through the hooks rather than through the window itself.
  hooks_.Bind(MainFormHooks.LoadJob, [this](const QString &fileName) { LoadJob(fileName); });
  hooks_.Bind(MainFormHooks.Save, [this] { SaveBtnClick(); });
  hooks_.Bind(MainFormHooks.BOMCSV1Click, [this] { return BOMCSV1Click(this); });
  // The line-item editor's save reminder and its Ctrl+E.
  hooks_.Bind(MainTreeHooks.FileSave, [this] { SaveBtnClick(); });
  hooks_.Bind(MainTreeHooks.ExplorerCommand, [this] { Explorer1Click(); });
  BindJobFileToWindows();
  BindNetListToMainForm(this, hooks_);
  BindImportsToLibrary();
}

void TMainForm::Compare1Click() {
  // Compare is the one window opened modally. If it is a QDialog, exec keeps this handler waiting
  // until it closes; otherwise it only gets application modality.
  ShowProgramWindow(CompareForm, true);
}
void TMainForm::Option1Click() {
  ShowProgramWindow(OptionForm);
}
void TMainForm::JobOptions1Click() {
  ShowProgramWindow(JobOptionForm);
}
void TMainForm::DefaultDirectories1Click() {
  ShowProgramWindow(DirForm);
}
void TMainForm::LoadGerbersClick() {
  ShowProgramWindow(Read274Form);
}
void TMainForm::DefineOutline1Click() {
  ShowProgramWindow(OutLineForm);
}
void TMainForm::PartStatus1Click() {
  ShowProgramWindow(BuildInfoForm);
}
void TMainForm::AboutHotKeyClick() {
  ShowProgramWindow(AboutHotKeyForm);
}
void TMainForm::AboutTarnwickClick() {
  ShowProgramWindow(AboutForm);
}

void TMainForm::ShowBoardClick() {
  ShowProgramWindow(BoardForm);
  // ShowProgramWindow returns quietly on null, so the pointer is checked again here. Clearing both
  // the minimized and maximized bits brings the board window back to its normal size.
  if (BoardForm)
    BoardForm->setWindowState(BoardForm->windowState() &
                              ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

void TMainForm::Explorer1Click() {
  try {
    // The job file's folder is used only when JobFileName names an existing file. An empty or
    // missing name falls back to the default directory from the system options.
    const QString folder = QFileInfo(JobFileName).isFile()
                               ? QFileInfo(JobFileName).path()
                               : RemoveBackslash(SystemOptions.DefaultDir);
    // The file manager the desktop associates with folders.
    ShellOpen(this, QString(), folder);
  } catch (const std::exception &e) {
    // Errors from building the path or opening the file manager are shown to the user instead of
    // leaving the slot as exceptions.
    ShowException(e);
  }
}
