#pragma once
// The package editor: edits one package, exchanged with the package picker
// through files in its data folder.
//
// The window's controls are the working store of the package's settings and
// of the current lead group's parameters: FormToPackage reads them into the
// records before every regeneration, PackageToForm and LeadGroupSelect write
// them back. The geometry itself is made by plain routines on the editor
// state (PackPipeline.h and the modules it calls); this class keeps the
// handlers, the binding and the view.
//
// A control written by the program fires its handler as a click or an edit
// by the user would; EventsEnabled is the only guard against a regeneration
// halfway through such writes.

#include "ControlDefaults.h"
#include "ID_Draw.h"
#include "PackEditState.h"
#include "PackPicking.h"
#include "PackPipeline.h"
#include "RadioButtons.h"
#include "StartUpWindows.h"
#include "ui_PackageEditor.h"

#include <QImage>
#include <QString>

#include <functional>
#include <QWidget>
#include <initializer_list>
#include <optional>
#include <vector>

class QEventLoop;
class QLabel;
class QMenu;
class QTimer;

class TPackageEditForm;
extern TPackageEditForm *PackageEditForm;

// Where a carried shape is held: its top, bottom, left or right edge, or its centre.
enum TDragReference : int { drTop = 0, drBottom = 1, drLeft = 2, drRight = 3, drCenter = 4 };

class TPackageEditForm : public QWidget, public Ui::TPackageEditForm {
  Q_OBJECT
public:
  explicit TPackageEditForm(QWidget *parent = nullptr);
  ~TPackageEditForm() override;

  // The folder of the rule files, with a trailing "/"; the main window sets
  // it at every showing.
  QString PackDataDir;
  // The folder of the exchange files with the picker: the run's scratch
  // folder unless set.
  QString ExchangeDir;
  // The name under which the picker opened the package.
  QString PackageName;
  // The folder the ".pkg" import and export start in; set by the picker.
  QString PackIODir;

  // The package being edited, its current lead group and the editor's flags.
  TPackEditState Ed;

  // Shows the editor modal to the whole program and returns when it closes.
  void ShowModal();

  // ---- Regeneration (reads the form, rebuilds, redraws) ------------------------
  void ReGenPackage();
  // From the current records, without reading the form or touching the timer.
  void PackageBuildDraw();
  // The package as the view shows it, noted before a hand edit of its leads
  // (the pin and pad window): drawn on should the edit give a size no part has.
  void NoteHandEdit();
  void SetPackageChanged();
  // Save stays lit only while the package differs from the one opened: a
  // value put back, or a box ticked and cleared again, is no change.
  void ForgetChangeWhenAsOpened();
  // A rebuild that left pads touching or overlapping names them, once.
  void ReportOverlappingPads();
  // Says the text once (ShowMessageOnce). While a field is being typed it
  // waits for the edit to end: a value on its way ("1" before "1.5") is no
  // value of the user's, and a box at every key would take the next keys.
  void SayOnce(const QString &text, QString &shown);
  QString OverlapShown; // the pads last named, empty when every pad stands clear
  // A change refused on pins locked in place, a size no part has, two pins
  // of one name or pads that touch: the package is not handed back or
  // exported (nor written as a decal).
  QString UnusablePackageText() const;
  QString SizeFault;      // the size no part has, empty while the package is sound
  QString SizeFaultShown; // the size refusal last shown
  // The field the last read of the form stopped at and why ('Pin Pitch
  // "0" must be above 0'), and the one last said.
  QString FieldFailure;
  QString FieldFailureShown;
  // The package the view shows: the one it keeps in place of a refused
  // value, else the package itself. The pin and pad window shows its numbers.
  TID_Package &ShownPackage() { return ShownInstead_ ? *ShownInstead_ : Ed.CurPackage; }
  // The refusal of the last read of the form: a value no locked pin may
  // show (LockedLayoutRefusal), and the refusal last shown.
  QString LockRefusal;
  QString LockRefusalShown;
  // A new pitch or style takes the gull-wing lead type that the pitch fits.
  void FitLeadTypeToPitch();
  // The group's lead type and toe, heel and side shown and read back.
  void ShowPadRulesOf(const TLeadGroupRec &g);
  QString LeadTypeMisfitShown;
  // A finished pin or row count that took away renamed pins says which.
  void ReportDroppedPinNames();
  QString DroppedNamesShown;

  // ---- Group offsets and origin stacks -------------------------------------------
  void OffsetLeadGroup(int32_t lg, int32_t x, int32_t y);
  void OffSetApply(int32_t x, int32_t y);
  void OffsetRemove();
  void OffsetRestore();
  void OffsetDisplay();
  void OffsetLblClick();
  void OrigMakeLG(int32_t lg);
  void OrigPush(int32_t x, int32_t y);
  void OrigPop(int32_t &x, int32_t &y);
  bool OrigHasXY() const;
  void OrigResetLG(int32_t lg);
  void OrigResetAll();
  void OrigDeleteLG(int32_t lg);

  // ---- Commands of the command and pin windows -------------------------------------
  void PackageGetPinInfo(const QString &pinName, int32_t &pinID, int32_t &lg, int32_t &x,
                         int32_t &y) const;
  void PackageMovePin(const QString &pinName, int32_t x, int32_t y);
  // Both false when they refuse and leave the package as it was.
  bool PackageAlignPin(const QString &pinName, int32_t lg, int32_t x, int32_t y);
  bool PackageSetOriginXY(int32_t x, int32_t y, QChar myUnit);
  void PackageSetOriginPin(const QString &pinName, QChar pinEdge, int32_t &x, int32_t &y,
                           QChar &myUnit);
  void OffsetOfPinEdge(int32_t pinID, QChar edge, int32_t &x, int32_t &y) const;

  // ---- Form binding --------------------------------------------------------------
  void FormToPackage();
  void PackageToForm(const QString &version);
  void LeadGroupSelect(int32_t lg);
  void NameDescColor();

  // ---- Style defaults and lead groups -------------------------------------------------
  void SetupLeadGroup();
  void SetupDefaultPackage();
  // The counts, pitches, sizes and orders of a generated style; a wizard's
  // group has none of them to edit.
  void EnableGeneratedControls(bool generated);
  void SetupDefaultLeadSize();
  void SetupDefaultOutline();
  void SetupDefaultPaste();
  void LeadsClear(int32_t lg);

  // ---- View ----------------------------------------------------------------
  // Zoom below 0 keeps the transform, 1 centres at the base scale, above 1
  // sets that level with the package point under the pixel in the centre.
  void DrawPackage(int zoom, int xClick, int yClick);
  // The fitted view: zoom 1, then 4.
  void FitView();
  bool LeadVisible(int lead) const;
  void DrawPitchGuides();
  // One zoom step about the last mouse position (in: wheel down, Page Up).
  void ZoomStep(bool zoomIn);

  // View state.
  TID_ViewPort PackageViewPort;
  int PackageZoomLevel = 4;
  double PackageViewScale = 1.0;
  double PackagePanX = 0.0;
  double PackagePanY = 0.0;
  QImage PackageBackBitmap;
  bool PackageBackValid = false;
  bool PackageDrawErrorShown = false;
  std::vector<QRect> PinNameBoxes; // where the last drawing wrote pin names
  int DragReference = drCenter;
  int PackageMouseX = 0;
  int PackageMouseY = 0;

  // Interaction state (picking and the command window build on it).
  bool PickActive = false;
  bool CursorFrozen = false;
  bool CommandKeysActive = false;
  bool ViewRefreshPending = false;

  // Form binding state.
  bool SettingDefaults = false;
  bool LoadingPackage = false;
  QString LoadedPackageName;
  QString LoadedPackageDesc;
  // Whether the pin and pad window is kept open beside the editor (settings).
  bool PinPadDetailsShow = true;

  QTimer *RefreshTimer = nullptr;

  // ---- Handlers ------------------------------------------------------------
  void GullWingBtnClick();
  void QuadBtnClick();
  void BGABtnClick();
  void InDiscreteBtnClick();
  void OtherBtnClick();
  void lsSMTGWBtnClick();
  void lsTHTStrBtnClick();
  void LeadGroupNewBtnClick();
  void LeadGroupDelBtnClick();
  void LeadGroupBoxSelect(int index);
  void LeadGroupBoxChange(const QString &text);
  void PinDataChange(QObject *sender);
  void PinCountChange(QObject *sender);
  // The rebuild for a field's change; for a key typed (or a paste), SayOnce
  // waits for the field's edit to end.
  void RegenFor(bool typed);
  void DescClick();
  // The key filter of the name, description and numeric fields: true when
  // the key was consumed.
  bool DescKeyPress(QWidget *field, QKeyEvent *key);
  // False refuses the change of tab (with a beep).
  bool EditorTabCtrlChanging();
  void PinShapeDetailsClick();
  void ShowTopPinsBoxClick();
  void ShowBotPinsBoxClick();
  void ClearLockPinsClick();
  void ClearLockNamesClick();
  void ClearlockOutlineClick();
  void CleaLockDecalClick();
  void ClearLockPasteClick();
  void ToeBarChange();
  void HeelBarChange();
  void SideBarChange();
  void IPCLeadTypeChange();
  void IPCMaxClick();
  void FormResize();
  void FormMouseWheelUp();
  void FormMouseWheelDown();
  // The view's own keys: Page Up and Page Down zoom, Home fits.
  bool FormKeyDown(QKeyEvent *key);

  // Picking, moving and pin editing in the view, the command window and the
  // refresh tick build on these; they do nothing yet.
  void RefreshTimerTimer();
  void EditorTabCtrlChange();
  void PackageImageMouseDown(QMouseEvent *event);
  void PackageImageClick();
  void PackageImageDblClick();
  void PackageImageMouseEnter();
  // Opens the command window with the letter typed.
  void OpenCommandWindow(const QString &letter);

  // ---- Picking, moving and pin editing (PackageEditorPicking.cpp) -------------
  // What is carried, the cursor and the re-number text.
  TPackPick Pk;
  QMenu *PackagePopUp = nullptr;
  QAction *InsertPinPU = nullptr;
  QAction *DeletePinPU = nullptr;
  QAction *RenamePin = nullptr;
  QAction *InsertPolygonPU = nullptr;
  QAction *InsertPolyLinePU = nullptr;
  QAction *InsertCornerPU = nullptr;
  QAction *InsertArcPU = nullptr;
  QAction *InsertCirclePU = nullptr;
  QLabel *RenameLbl = nullptr;
  QLabel *XLabel = nullptr;
  QLabel *YLabel = nullptr;
  QLabel *XYUnitLabel = nullptr;

  // Operations of the command window.
  void PackageSelectPin(const QString &pinName, QChar pinEdge);
  void PackageSetGrid(int32_t x, int32_t y, QChar myUnit);
  void PackageSetGridDot(int32_t x, QChar myUnit);
  void PackageSetPosition(int32_t myXValue, int32_t myYValue);
  void PackageDragTop();
  void PackageDragBottom();
  void PackageDragLeft();
  void PackageDragRight();
  void PackageDragCenter();

  void EndPick();
  void PackageImageMouseMove(QPoint pixel);
  // Keys seen before any control: true when consumed.
  bool FormKeyPress(QKeyEvent *key);
  void InsertPinPUClick();
  void DeletePinPUClick();
  void RenamePinClick();
  void InsertPolygonPUClick();
  void InsertPolyLinePUClick();
  void InsertCornerPUClick();
  void InsertArcPUClick();
  void InsertCirclePUClick();

  // ---- Life cycle: showing, closing, exchange files, wizards ---------------------
  void FormShow();
  void ResetPackageForm();
  QString ExchangeFolder() const;
  void LoadPackageEditorIn();
  void ClearPackageData();
  void ResetPackage();
  // True when the close may proceed; a changed package is stored (or its
  // store cancelled) here, while the window is still open.
  bool FormCloseQuery();
  // The picker's store for a changed package during its run (empty outside one).
  std::function<bool(const QString &packageName)> StoreEdited;
  // Whether the package differs from the one opened (after FormToPackage).
  bool PackageDiffers();
  // False when the output could not be written: the window stays open.
  bool FormClose();
  void ExportPkgBtnClick();
  void ImportPkgBtnClick();
  void PinWizBoxSelect(const QString &name);
  // While the wizard's program runs: a close waits for it and comes after.
  bool WizardProgramRunning = false;
  bool CloseAfterWizard = false;
  // The package as it was opened, in package text, to tell a change by.
  QString OpenedText_;
  // How the close was asked for: Save and Cancel say what to do, the close
  // box and Esc ask when the package has changed.
  enum class TCloseWay { Ask, Save, Discard };
  TCloseWay CloseWay_ = TCloseWay::Ask;
  void NoteOpenedPackage();
  bool StoreChangedPackage();
  // Reads the wizard's pins into the current group and names the group after it.
  void ReadWizardPins();
  void WizardRefBtnClick();
  void CloseBtnClick();
  void CancelBtnClick();
  // The "Pins" box when the window was shown; restored at a close in the pad or paste mode.
  bool SavedPinsShown = true;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  // The package as the view showed it when the user began typing into a
  // field: shown again while the field's text does not read whole or makes
  // a part larger than any real one, so the view never shows a value the
  // user did not type.
  QObject *EditedField_ = nullptr;
  std::optional<TID_Package> BeforeEdit_;
  std::optional<TID_Package> BeforeHandEdit_;
  // The courtyard labels of the package the view last showed.
  void NoteShownCourtyard();
  QString ShownCourtyardX_;
  QString ShownCourtyardY_;
  void NoteFieldEdit(QObject *sender);
  // Set while a typed key's change is handled: what it leaves is said when
  // the field's edit ends.
  bool Typing_ = false;
  std::vector<std::pair<QString *, QString>> Unsaid_;
  // Enter or leaving the field ends its edit: the next one starts from what
  // is shown then, and pads the value brought together are named.
  void EndFieldEdit(QObject *field);
  void ShowPackageBeforeEdit();
  // The courtyard labels of the package the view shows, and that package
  // drawn in place of the current one.
  void RestoreShownCourtyard();
  void DrawInstead(TID_Package &shown);
  std::optional<TID_Package> ShownInstead_;
  // Pop-up menu, labels and the key filter of every control.
  void SetupInteraction();
  void SetPickCursor();
  void DropOrStep();
  // Escape and Enter: the carry ends and the package is rebuilt.
  void CancelCarry();
  void DeleteCarried();
  bool ReleaseIsDoubleClick_ = false;
  void BindControls();
  // Copies the controls the geometry routines read into Ed.Form, and the
  // values they write (rule edits, extensions, captions) back.
  void ControlsToSettings();
  void SettingsToControls();
  // A style button: reset the group's leads (not for Discrete), set its style.
  void StyleClick(TLeadArrayStype style);
  void ApplyIPCAndShow(unsigned which);
  void SelectIPCAndShow(const QString &name);
  void ShowFailure(const QString &tab, const QString &control);
  void ResetBarsTo30();
  // The wheel over the window or the view: a zoom step about the mouse.
  void MouseWheel(QWheelEvent *event, QPoint overImage);
  // The life cycle's own connections (the close of unreadable input, the wizard list).
  void BindLifeCycle();
  void DrawLayers(bool editLayerOnly);
  void DrawLeadPads(bool hollow);
  void DrawLeadPaste(bool hollow);
  void DrawLeadPins(bool hollow);
  void DrawDrillHoles();
  void DrawToeMarks(int lead);
  void DrawQuadSideGuide(int32_t x, int32_t y, int32_t pitch, int32_t pins, bool horizontal);
  void DrawGridDotsAndStatus(int w, int h);
  void DrawDragIcon(int w, int h);

  // The controls as the first opening finds them; every opening starts from them.
  TControlDefaults initialControls_;
  // Makes the pin and pad window a window of the editor, so that the modal
  // editor leaves it usable.
  void AdoptPinPadWindow();
  // Every control readable and the window on its screen (a fresh install
  // keeps no size); the pin and pad window beside the editor, not over it.
  void PlaceOpeningWindows();
  QEventLoop *modalLoop_ = nullptr; // while ShowModal waits
  TInstanceSlot<TPackageEditForm> instance_{PackageEditForm, this};
};

// Set while an outside pin-wizard program started by the editor runs.
extern bool PinWizardRunning;
