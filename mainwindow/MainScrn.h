#pragma once
// The main window: tree of line items and parts, line-item editor, commands.
//
// The class is spread over several source files by concern; each concern
// keeps its members in its own block below.

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "GlobalData.h"
#include "MainScrnFile.h" // job file dialogs
#include "MainScrnTree.h" // line-item tree and editor
#include "ShownJob.h"     // what a job holds, replaced whole
#include "Messages.h"
#include "WebUpdate.h"     // the program's own update

class QAction;
class QPushButton;
class QSplitter;
class QTimer;
class TInstanceServer;
struct TPdfSyncRec;
class TWaitNote;
struct TEditorEdits; // LineItemEditor.h
enum class TPartFlags; // LineItems.h

// Calls into the modules that provide them; an empty entry is skipped (and
// the user told where something was asked for).
struct TMainFormHooks {
  std::function<void(const QString &fileName)> LoadJob; // a job file or a netlist
  std::function<void()> Save;                           // File > Save; clears JobModified
  std::function<bool()> BOMCSV1Click;                   // the CSV bill; true when written
  std::function<void()> UserFileUpdate;                 // changed attachments back into the job
};
extern TMainFormHooks MainFormHooks;

// The caption's start: version, build and parts database; the job file's
// path follows it.
extern QString CaptionPrefix;

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget *parent = nullptr);
  ~TMainForm() override;

  // ==== Life cycle: creation, first showing, hand-over, closing ===========

  // The program's arguments (without its name), read at the first showing.
  QStringList CommandLine;
  // An open request: the job file, optionally "/SPN" and a part number.
  QString PendingCommand;
  QTimer *MsgTimer;  // runs PendingCommand, 100 ms after it was set
  QTimer *TestTimer; // the reminder to read the manual
  QPushButton *KiCADBtn; // development copies only

  // Listens for a second start under the class name; false when another
  // copy already listens there.
  bool StartInstanceServer(const QString &className);
  // Takes the hand-overs of a server that listens already (and those that
  // waited for the window); the server is let go when the window goes.
  void AttachInstanceServer(TInstanceServer &server);

  void FormCreate();
  void FormShow();
  void FormCloseQuery(bool &CanClose);
  void FormClose();
  void FormPaint();
  // Mouse over the window (the tree and the editor box call it too): takes
  // the focus back from the assembly view.
  void FormMouseMove();
  // A second start: restore and raise; hand over its arguments.
  void WMActivateInstance();
  void WMCopyData(const QStringList &arguments);
  void MsgTimerTimer();
  void TestTimerTimer();
  void KiCADBtnClick();

  // Names of attached files whose working copy is open in another program,
  // joined by LF CR; "" when none.
  QString GetAttachedFileNames() const;

  // ==== Tree and line-item editor =========================================
  // Line-item tree and editor (MainScrnTree.cpp, MainScrnEdit.cpp) ---------
public:
  TMainTree *MainTree = nullptr;
  TLineItemEditor *LineItemEditBox = nullptr;
  QSplitter *MainSplitter = nullptr; // the tree above, the editor below
  // The tree's height in the splitter, kept with the window's settings.
  int SplitPosition() const;
  void SetSplitPosition(int treeHeight);
  QStringList AttachedList; // hidden list of attached files: "name"  "description"

  void CreateLineItemArea(); // the tree and the editor, with their bindings
  void RefreshTree();
  void BuildLineItems(uint8_t Mode);
  int32_t CheckLineItemErrors();
  void RememberNeighbourNode();
  // True when it highlighted (and loaded) the remembered neighbour; the
  // neighbour is forgotten then, as by any other input (NoteUserInput).
  bool RestoreNeighbourNode();
  void ForgetNeighbourNode();
  // Input anywhere in the program (a click, a key, a menu command, a
  // dialog, another window): anything but Esc to this window forgets the
  // neighbour.
  void NoteUserInput(const QObject *receiver, const QEvent &event);
  TTreeNode *NodeOfHandle(int32_t handle) const; // NodePntr -> node
  // The node of the part's row, or the node above it at that level (2: its
  // line item); null when the job has no such part. Moves the parts table
  // to the part's row.
  TTreeNode *NodeOfRefDes(const QString &refDes, int level) const;
  static int NodeLevel(const TTreeNode *node);
  // The sibling after the node, else the one before it; null when alone.
  static TTreeNode *SiblingNeighbour(TTreeNode *node);
  QString NodeRefDes(const TTreeNode *node) const; // first designator of a line item or part
  // The one node the tree highlights, of any level; null when none is.
  TTreeNode *HighlightedNode() const;
  // The editor shows an item: a node is highlighted, or designators are
  // typed into it for a new part. A pick from another window fills the
  // editor only then.
  bool EditorShowsAnItem() const;

  void ClearLineItemPanel();
  void MainTreeClick();
  void MainTreeChange();
  // Loads the node into the editor and the views (the end of a click).
  void LoadTreeNode(TTreeNode *node);
  void MainTreeKeyDown(int &Key);
  void MainTreeKeyDone();
  void MainTreeDragDrop(TTreeNode *target);
  void UpDateButtonClick();
  bool FormKeyDown(int &Key, Qt::KeyboardModifiers Shift);
  void StuffedClick();
  void ToppartClick();
  void SMTPartClick();
  void THTPartClick();
  void PCBColorSelectClick();
  void RefreshBtnClick();
  void DescriptionMouseDown();
  void PackageMouseDown();
  void DeletePart1Click();
  void DeleteALLParts1Click();
  void DeleteALLGerbers1Click();
  void DeleteOrientationMarks1Click();
  void DeleteAllHolesClick();
  void RestPartTypeListClick();
  void CheckLineItems1Click();

  int32_t SelectedAttachment = -1;
  bool SideChanged = false;
  bool PlacementChanged = false; // "Mach" or "Hand" clicked since the load
  bool PartKindChanged = false;
  bool TreeKeyNav = false;
  int LastTreeKey = 0;
  bool ItemStepMode = false;
  TTreeNode *ExpandedItemNode = nullptr;
  int PrevSelectedLevel = 0;
  bool SkipNextTreeClick = false;
  bool inTreeClick_ = false; // the click handler moves the current node itself
  bool keyMovedNode_ = false; // an arrow key moved the current node; stepped once the key is done
  QString NeighbourRefDes;
  int NeighbourLevel = 0;
  // A command that remembers the neighbour is running: its own questions
  // do not forget it.
  bool neighbourCommand_ = false;
  // Adds "Delete Part" ... "Check Line Items" to the window's Edit menu.
  void AddLineItemEditMenuItems(QMenu *editMenu);
  // Enables the presence boxes and design-mode buttons by AdvDesignMode
  // (after the settings are read).
  void ApplyAdvDesignMode();
  // Memo1 and Kelt_PNum typing, Alt+click on Description and Package;
  // true when the event was consumed.
  bool EditorEvent(QObject *watched, QEvent *event);

private:
  void LoadEditorFromRow();
  // The editor shows the node (a line item, a part, an attached file's
  // description, or nothing for the root and a part type); false when the
  // node has no designators.
  bool LoadEditorOf(TTreeNode *node);
  // Empties the editor: it holds no node.
  void ClearEditor();
  // The editor follows a highlight that moved without a click or an arrow
  // step (Space, a search, another window), or empties with it.
  void FollowHighlight();
  // A branch closed by the user over the highlighted row highlights the
  // branch itself and loads it.
  void BranchCollapsed(TTreeNode *branch);
  // What F5 to F8 write, then the rebuild as after UpDate.
  void WriteHotKeyFlags(const QString &refList, TPartFlags flags);
  // After parts were written: the tree, the editor, the open windows, the
  // view and the save reminder.
  void AfterPartsWritten();
  void ShowCounts();
  // Build information and part search follow the tree while they are open.
  static void RefreshOpenWindows();
  std::vector<TTreeNode *> treeNodes_; // handle n is entry n - 1
  bool rebuildingTree_ = false;
  // A job is being read in place of the shown one: what was typed for the
  // shown job is not asked about (it goes with that job, or comes back
  // with it when the read fails).
  bool replacingJob_ = false;
  // The line-item error count last told; a job opened starts at 0.
  int32_t shownErrorCount_ = 0;
  // The node the editor was loaded from; null while it holds none (empty,
  // or what the user typed with nothing highlighted).
  TTreeNode *editorNode_ = nullptr;
  // The editor's changes not yet written, kept across rebuilds of the tree.
  std::unique_ptr<TEditorEdits> edits_;
  // The editor was loaded from the node: its changes count from here, and
  // those carried over a rebuild for this row are put back.
  void NoteEditorLoaded(TTreeNode *node);
  // What the editor shows is written, or given up by the command: nothing
  // is carried over the next rebuild.
  void ForgetEditorEdits();
  // The end of a rebuild whose row with the editor's changes is gone: asks
  // before dropping them (No keeps them, with nothing highlighted).
  void AskDropEditorEdits();
  // Asks whether to drop the changes carried in edits_ (the row named is
  // gone or hidden, as `where` says); true when the user kept them: they
  // are then values without a part, shown in the emptied editor.
  bool KeepEditorEdits(const QString &where);
  // Shows kept values (TEditorEdits::Kept) in the emptied editor and says
  // in its title what they are; the plain title when none are kept.
  void ShowKeptValues();
  // Kept values given up (Esc, a written row, a job replaced): the editor
  // no longer shows them.
  void DropKeptValues();
  // The node the kept values were just put over (by the press of a click,
  // whose release loads the node again); null otherwise.
  TTreeNode *keptPutOver_ = nullptr;
  // What was selected when a bill's line items replaced the tree's model.
  QString heldRefDes_, heldText_;
  int heldLevel_ = 0;
  // End of line-item tree and editor ---------------------------------------

  // ==== Attached files ====================================================
  // Attached files (AttachedFilesMain.cpp; the entries are AttachedList) ----
public:
  void CreateAttachedFiles(); // bindings of the commands below
  void FileImportClick();     // File > Import > "User File"
  void FileExportClick();     // File > Export > "User File"
  void FileDeleteClick();     // Edit > "Delete User File"
  void MainTreeDblClick();
  void WMDropFiles(const QStringList &paths);
  void AutoAsmNote();    // opens the assembly notes after a load
  void UserFileUpdate(); // changed working copies back into the job
  // The folder the attach and export dialogs start in.
  QString AttachDialogFolder() const;
  // Adds "User File" to the File > Import and File > Export menus and
  // "Delete User File" to the Edit menu.
  void AddAttachedFileMenuItems(QMenu *importMenu, QMenu *exportMenu, QMenu *editMenu);

protected:
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  // End of attached files ---------------------------------------------------

public:
  // ==== Job file and commands =============================================
  // File menu and opening a job (MainScrnFile.cpp); the Edit, Board and
  // About items that open windows (MainScrnCommands.cpp).
  QAction *New1 = nullptr, *OpenBOM = nullptr, *SaveBtn = nullptr, *SaveAsBtn = nullptr;
  QAction *Exit1 = nullptr, *Compare1 = nullptr;
  // The four most recent jobs, newest first; hidden while empty.
  QAction *FileName1 = nullptr, *FileName2 = nullptr, *FileName3 = nullptr, *FileName4 = nullptr;
  QAction *Option1 = nullptr, *JobOptions1 = nullptr, *DefaultDirectories1 = nullptr;
  QAction *Explorer1 = nullptr, *ShowBoard = nullptr, *LoadGerbers = nullptr;
  QAction *Search1 = nullptr; // Edit > "Find / Search" (Ctrl+F)
  QAction *DefineOutline1 = nullptr, *PartStatus1 = nullptr, *AboutHotKey = nullptr;
  QAction *AboutTarnwick = nullptr;
  TJobFileDialog OpenBOMDialog, SaveBOMDialog;
  // The job's name was made up by the program (a new job, a netlist read):
  // Save asks for a name rather than write there.
  bool JobNameMadeUp = false;

  // Creates the menu items above, binds the recent files to the settings
  // and the job file to the windows.
  void CreateJobFileCommands();
  void New1Click();
  void OpenBOMClick();
  void SaveBtnClick();
  void SaveAsBtnClick();
  void Exit1Click();
  void FileName1Click(QAction *item); // any of the four recent files
  void Compare1Click();
  void Option1Click();
  void JobOptions1Click();
  void DefaultDirectories1Click();
  void Explorer1Click();
  void ShowBoardClick();
  void LoadGerbersClick();
  void DefineOutline1Click();
  void PartStatus1Click();
  void AboutHotKeyClick();
  void AboutTarnwickClick();
  // Opens a job file or a netlist (a new job). A netlist is known by its
  // content or extension (OpensAsNetlist), or by asNetlist when it was
  // chosen as one whatever its name; anything else is read as a job file.
  // True when the job shown was replaced; a file refused or a read that
  // failed leaves the job shown as it was, and the messages say so.
  bool LoadJob(const QString &path, bool asNetlist = false);
  // The one place where the shown job is replaced: the shown job is set
  // aside whole (TShownJob), the job state emptied, read() fills it and
  // judges it; only when it returns true does the new job stay. A false
  // result or an error swaps the job set aside back in one step, and a
  // message says that the job shown was kept. True when replaced.
  bool ReplaceJob(const std::function<bool()> &read);
  // Exchanges every piece of the shown job with the one in `other`.
  void SwapShownJob(TShownJob &other);
  // Puts the file at the top of the recent files; the caption names it.
  void UpdateRecentFiles(const QString &fileName);
  QStringList RecentFiles() const;
  void SetRecentFiles(const QStringList &captions);

  // The guard every command passes before it empties or replaces the job
  // (MayDropJob): asks about attachments held open elsewhere and about
  // unsaved changes; false when the command must stop: Cancel, No to
  // ignoring open attachments, or Yes with a save that did not happen.
  bool AskSaveChanges(const QString &question,
                      TMsgDlgType type = TMsgDlgType::mtConfirmation);

private:
  void SaveJobTo(const QString &fileName);
  bool ReadJob(const QString &path);
  bool ReadNetlistJob(const QString &path);

public:
  // ==== Reports and labels ================================================
  // The Report menu and the tray-cell items of the Edit menu
  // (MainScrnReports.cpp).
  QAction *PrintBOM = nullptr, *PrintProdBOM = nullptr, *PrintBarCode = nullptr;
  QAction *TrayLabels1 = nullptr, *SelectPrinter = nullptr;
  QAction *PringPartPages1 = nullptr, *eDocPrint = nullptr;
  QAction *TrayCellMapping1 = nullptr, *DeleteTrayCells1 = nullptr;
  // Adds the Report menu before the About menu and the tray-cell items to
  // the Edit menu.
  void CreateReportCommands();
  void PrintBOMClick();
  void PrintProdBOMClick();
  void PrintBarCodeClick();
  void SelectPrinterClick();
  void TrayLabelsClick();
  // "Board Image": the assembly drawing on a printer, a page per side.
  void PringPartPages1Click();
  // "Smart .PDF": the drawing of all parts in a PDF with a button per part
  // whose tool tip gives its designator, part number and description.
  void eDocPrintClick();
  void TrayCellMappingClick();
  void DeleteTrayCellsClick();

  // ==== Package map =======================================================
  // The Packages menu and the package-map items of the Edit menu
  // (MainScrnPackMap.cpp; the work on the parts is in MainScrnPackMap.h).
  QAction *UpdateCache1 = nullptr, *EditPackages1 = nullptr, *ReportPackages1 = nullptr;
  QAction *UpdateAOT = nullptr, *ApplyAOT = nullptr;
  QAction *ResetXYAOTData1 = nullptr, *ResetDecals = nullptr, *DecalMap1 = nullptr;
  // Adds the Packages menu before the Board menu and the three items to the
  // Edit menu.
  void CreatePackageMapCommands();
  void UpdateCache1Click();
  void EditPackages1Click();
  void ReportPackages1Click();
  void UpdateAOTClick();
  void ApplyAOTClick();
  void ResetXYAOTData1Click();
  void ResetDecalsClick();
  void DecalMap1Click();

  // ==== Imports ===========================================================

  // ==== Package data and program update ===================================
  // "Check for Updates" and "Rebuild Srch Engines" (MainScrnUpdate.cpp).
  QPushButton *UpdateCheckBtn = nullptr;
  QAction *RebuildSrch = nullptr;
  TWebUpdate WebUpdate1;
  // Set by every press of the update button, read by the click that follows.
  Qt::KeyboardModifiers MouseShiftState;
  bool UpdateDeepSync = false;
  // The button, the menu item (Edit menu) and the update's settings.
  void CreateUpdateCommands();
  void UpdateCheckBtnMouseDown(Qt::KeyboardModifiers Shift);
  void UpdateCheckBtnClick();
  // Package PDFs, the package-data archive, the package library, the
  // package index, then the program's own code.
  void WebUpdateFTP(bool DeepSync);
  // The package-data part of it; a failed connection goes into failures
  // (and sets transferFailed), anything else that fails is raised.
  void WebUpdatePackages(bool DeepSync, const QString &archive, TWaitNote &wait,
                         QStringList &failures, bool &transferFailed);
  // Whether the server folder holds a file of exactly that name.
  bool FindServerFile(const QString &folder, std::vector<TPdfSyncRec> &list,
                      const QString &fileName);
  void RebuildSrchClick();
  void WebUpdate1Status(const QString &text);
  // The folders an update may install into.
  TUpdateFolders UpdateFolders() const;
  // Offers the program update when one is there; false when nothing was
  // installed.
  bool CheckForNewCode();

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;

private:
  bool firstShowDone_ = false;
  int splitPosition_ = 0; // until the splitter is shown
  TInstanceServer *ownServer_ = nullptr;     // made by StartInstanceServer
  QPointer<TInstanceServer> instanceServer_; // the one attached
  THookBinder hooks_; // empties the hooks this window fills when it goes
};

extern TMainForm *MainForm;
