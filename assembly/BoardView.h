#pragma once
// The assembly view: one side of the board at a time in its picture, with
// the board outline, the side's Gerber layers, the mask holes, the reference
// points, every part drawn from its package, the orientation marks, the
// highlight of the tree's selection, a cross-hair and the carried part.
//
// The view's state is plain module state (one view per process). Other
// windows call ComputeBoardExtents first, then RefreshBoardView or
// PaintBoardView; every routine prepares the view port it draws with.

#include "BoardGeometry.h"
#include "BoardImage.h"
#include "BoardPackages.h"
#include "GlobalData.h"
#include "StartUpWindows.h"
#include "ui_BoardView.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>

class QTimer;

// ---- View state ---------------------------------------------------------------

extern TID_ViewPort BoardViewPort; // on the picture of BoardImage
// Board extents relative to TopCompRef (mils) and their size.
extern int32_t BoardMinX, BoardMaxX, BoardMinY, BoardMaxY;
extern double BoardWidth, BoardHeight;
extern bool BoardViewValid; // the extents are computed; nothing is drawn or converted before
extern bool ShowTopSide;
extern double ViewScale;   // pixels per mil
extern double ViewZoom;    // 1.0 = fit; 0 = not painted since the extents were computed
extern double ViewOffsetX; // mils
extern double ViewOffsetY;
extern int32_t ViewMinX, ViewMinY, ViewMaxX, ViewMaxY; // visible board rectangle
extern int32_t MinDrawSize;                            // 6 pixels in mils
extern int32_t MouseX, MouseY;
extern bool ZoomAnchorSet;
extern int32_t ZoomAnchorX, ZoomAnchorY;
extern double AutoZoomFactor;
extern bool FitToParts, HomePressedLast;
extern bool PrintMode;      // rendering for the printed assembly drawing
extern QImage BackBitmap;   // the picture before any part
extern QImage ViewBitmap;   // the finished picture, without overlays
extern QImage SpriteBitmap; // the carried part

// Modes of the keys and the mouse.
extern bool RefPointMode, OriMarkMode, RefPointMovePending;
extern bool OutlineCapture;
extern TPointArray CapturedOutline;
extern bool MaskHoleMode;
extern TID_Rect MaskHoleRect;
extern bool MaskCornerPending;
extern bool SelectionHold; // the view ignores tree selections
// One of the modes above is on: mask holes, orientation marks, reference
// points or the outline capture (never more than one; the bottom-left label
// names it).
bool ModeOn();
// Every mode off, with a mask hole's first corner and the captured outline
// points: the one place a mode ends (TBoardForm::EndMode also puts the
// label back; scripts/check-mode-ends keeps it so).
void EndModes();
extern bool RefreshRequested, MouseOverImage;

// Parts.
extern QString SmallPackage; // package of the last part too small to draw in detail
extern bool DrawPartDetail;  // pins and the letters X, T and H are drawn

// Selection. ShownNode is only compared, never followed: the node's level
// and data are kept with it, so a tree rebuilt meanwhile cannot hurt.
extern TTreeNode *ShownNode;
extern int ShownNodeLevel;
extern int32_t ShownNodeData;
extern int32_t NodeBoxMinX, NodeBoxMinY, NodeBoxMaxX, NodeBoxMaxY;
extern int32_t TopNodeCount, BotNodeCount;
extern bool BothSidesNode, SideSwitchReselect;
extern bool CrossHairValid;
extern int32_t CrossHairX, CrossHairY;

// Cursor part (loaded from the bill of materials).
extern int32_t CurIndex;
extern int32_t CurX, CurY, CurRotation, CurInX, CurInY, CurInRotation;
extern int32_t LoadedX, LoadedY, LoadedRotation;
extern QString CurSide, CurRefStr, CurPCBDecal, CurPartPackage, CurDesc, CurPartNum, CurPlaced;
extern bool CurStuffed, CurSMT;
// The designators of the line item the labels name (a line item shown);
// empty while they name the cursor part alone.
extern QStringList LabelItemRefs;

// Carried part.
extern bool PartCarried;
extern TID_ViewPort SpriteViewPort;
extern int32_t SpriteX, SpriteY;
extern int32_t CarryOffsetX, CarryOffsetY;

// The package the package picker previews on the parts of a line item.
struct TShowDecalRec {
  QString Name; // "" = no preview
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Rot = 0; // degrees, not reduced
  QString RefDes;  // separated by blanks or commas
};
extern TShowDecalRec PreviewDecal;

// The job's packages as drawn.
TBoardPackages &BoardPackages();

// ---- Operations ---------------------------------------------------------------

void ComputeBoardExtents();
void ResetBoardView();
void RefreshBoardView();
void PaintBoardView(int32_t anchorX, int32_t anchorY, double zoom);

void PixelToBoard(int32_t &x, int32_t &y);
bool RectInView(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void SetZoomAnchor();
void DrawCrossHair();
void DrawBoardOutline();
void DrawGerberLayer(TID_DrawFileFormat &layer);
void GrowBoardExtents(const TID_DrawFileFormat &drawing);

void DrawPart(int32_t index);
void UpdatePartCache(int32_t index);
void RedrawBoardParts();
int32_t FindNearestPart(int32_t x, int32_t y);
int32_t FindNearestOriMark(int32_t x, int32_t y, bool top);
void DrawOriMarks();
void AddMaskHole();
int32_t DeleteMaskHoleAt(TMaskHoleArray &holes, int32_t x, int32_t y);

// Shows a part or line item node; any other node, or none, shows nothing:
// no highlight, cross-hair or labels (a carried part keeps its labels).
void ShowTreeNodeInView(TTreeNode *node);
// The labels along the top name the cursor part alone.
bool LabelsNamePart();
// What F4 to F8 act on: the tree's highlighted part or line item when the
// labels name just that; else none, and the keys do nothing.
TTreeNode *FunctionKeyTarget();
void SetPreviewRefDes(const QString &refDes);
void SetPreviewPackage(const QString &name);
void NudgePreviewPackage(int32_t dx, int32_t dy, int32_t dRot);
void ClearPreviewPackage();
void LoadCursorPart(const QString &refStr);
void ShowCursorPartLabels();
void HideCursorPartLabels();
void LoadFirstSequencePart();
void MakePartSprite();
void DrawPartSprite();
bool IsPartInSelectedNode(const QString &refStr);
bool IsPreviewRefDes(const QString &refStr);
void RedrawSelectedNode();

// Writes a placement into the current record of the bill of materials
// (flags of Placed as PlacedAfterMove) and into its part cache.
void StorePartPlacement(int32_t X, int32_t Y, int32_t Rotation);
// Places the part RefDes at the cursor point (X, Y) plus the carry offset
// with CurRotation; with "Grp Move" and a part with an imported position,
// re-places every part of the decal key from the stored alignment instead.
void MovePart(const QString &decalKey, const QString &RefDes, int32_t X, int32_t Y,
              const QString &Side);
// The point of the side's Gerber layers (copper, paste, silk) nearest to
// (x, y), snapped to a vertex or a segment's middle; false when no layer has
// a shape.
bool SnapToGerber(int32_t x, int32_t y, TPoint &snapped);

// The sound of a refused key or click; counted for the tests.
extern int BoardBeepCount;
void BoardBeep();

// ---- The window ---------------------------------------------------------------

class TBoardForm;
extern TBoardForm *BoardForm;

class TBoardForm : public QWidget, public Ui::TBoardForm {
  Q_OBJECT
public:
  explicit TBoardForm(QWidget *parent = nullptr);
  ~TBoardForm() override;

  QTimer *RefreshTimer; // 100 ms, runs between showing and closing

  void FormCreate();
  void FormShow();
  void FormResize();
  void FormClose();
  void FormDestroy();
  void TopBtnClick();
  void BotBtnClick();
  void DM_DimClick(); // "Dim", "Paste" and "Silk"
  void NoStuffBoxClick();
  void OutLineBoxClick();

  // The overlay of the 100 ms timer: the view without overlay copied back,
  // then the carried part or the hover label, the cursor position, the
  // captured outline, the mask-hole rubber band and the cross-hair.
  void RefreshTimerTimer();
  // The placement sequence window's text: emptied with the sequence.
  void ClearSequenceStr();
  // The placement control window's "Show Description" (checked at start).
  bool ShowDescription() const;

  // Keys, seen by the window before any of its controls: the control
  // characters and typed text (^B ^C ^O ^P ^R ^W ^Z, Backspace; any typed
  // key ends mask-hole mode) ...
  void FormKeyPress(QChar key);
  // ... and the function and navigation keys (F4 to F8, Alt+arrows, Esc,
  // Page Up, Page Down, Insert, Home). Key becomes 0 when consumed.
  void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift);
  // A press (or double click) on the picture, at pixel (X, Y).
  void BoardImageMouseDown(Qt::MouseButtons Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void BoardImageMouseMove(int X, int Y);
  void FormDeactivate();

  // The one way a mode ends (Esc, a mode's key, closing the view, another
  // job): every mode off, the label shows the placement sequence kept aside
  // again and the view the tree's node. False when no mode was on.
  bool EndMode();
  // Shows the tree's highlighted node again when no mode is on and no part
  // is carried.
  void ShowTreeSelection();
  // Ends the mode that is on and starts another, named in the label.
  void StartMode(bool &mode, const QString &name);
  // Closing the view and another job: no mode, no carried part and no
  // placement sequence stay for the next showing.
  void EndAll();
  // Esc and closing the view: the carried part is no longer carried; its
  // stored placement never changed.
  void PutBackCarriedPart();
  // The kept sequence after the part placed (or put back); shown unless a
  // mode's name is.
  void StepKeptSequence(const QString &placed);
  // A print hides the view while its view port is on the page and shows it
  // again afterwards. Neither is a closing or an opening: the mode, its
  // label, the placement sequence, the zoom and the carried part stay.
  void HideForPrint();
  void ShowAfterPrint();

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void changeEvent(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void PictureResized();
  void SideClick(bool top);
  void InstallKeyPreview();
  void StartOutline();
  void FinishOutline();
  void EnterSequence();
  void NudgeCursorPart(int key, int32_t step);
  void NudgeRefPoint(int key, int32_t step);
  void EscapeKey();
  // A mode, a part carried or held, the placement control or a sequence:
  // what Esc ends before it closes the view.
  bool EscapeHasWork() const;
  void ZoomKey(bool in);
  void HomeKey();
  void LeftClick(int32_t x, int32_t y, Qt::KeyboardModifiers shift);
  void RightClick(int32_t x, int32_t y, int px, int py, Qt::KeyboardModifiers shift);
  void DropPart(int32_t x, int32_t y);
  void MoveRefPoint(int32_t x, int32_t y);
  void SecondMaskCorner(int32_t x, int32_t y);
  void CaptureOutlinePoint(int32_t x, int32_t y, Qt::KeyboardModifiers shift);
  void PickPart(int32_t x, int32_t y, Qt::KeyboardModifiers shift);
  void TurnPart(int32_t x, int32_t y, bool fine);
  void SelectPartNode(int32_t index);
  void ShowMode(const QString &text);
  // The placement sequence left to place, shown and kept for later.
  void SetSequence(const QString &remaining);
  QString KeptSequence() const;
  // Shows the kept sequence again after a mode ends (picks nothing up).
  void ResumeSequence();
  // Picks up the sequence's first part the job still holds.
  void PickUpSequencePart();
  // True when the press at that pixel of the picture is the click that
  // brings the view forward: the view is not active, or became active as
  // the window manager handled this press (the pointer rests where it was
  // when the view became active, nothing done since).
  bool ActivatingClick(int X, int Y);
  bool resizePending_ = false;
  bool givingBack_ = false; // shown again after a print
  bool activationClick_ = false; // the view became active with the pointer on the picture
  QPoint activationAt_;          // there (global)
  TInstanceSlot<TBoardForm> instance_{BoardForm, this};
  THookBinder hooks_;
};
