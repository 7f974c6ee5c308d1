#pragma once
// What the assembly view's source files share among themselves.

#include "BoardView.h"

#include <exception>

// A drawing step whose coordinates leave the 32-bit range (a job file from
// outside may hold such) is skipped; the rest of the picture is drawn.
template <class F> void Safely(F &&step) {
  try {
    step();
  } catch (const std::exception &) {
  }
}

int32_t SaturateInt(int64_t value);

TBoardBounds ViewExtents();
TViewTransform ViewTransformNow();
void StoreViewTransform(const TViewTransform &t);

// The picture of BoardImage; nullptr without the window.
QImage *BoardPicture();
// The page canvas while the assembly drawing is printed, else nullptr.
extern QPainter *PrintCanvas;
// The board view port paints on the page while printing, else on the
// picture; after a print took it away it is bound to the picture again
// with the view's transform.
bool BoardCanvasReady();
// Ends the painter on the picture (before the picture changes size).
void ReleaseBoardCanvas();
// Repaints BoardImage from its picture.
void ShowPicture();
// Fills the whole picture.
void FillPictureWith(TColor color);

// Bottom side: mirror on, origin (BoardMaxX + BoardMinX + dx, dy); top side:
// mirror off, origin (dx, dy). Rotation 0.
void SetSideOrigin(int64_t dx, int64_t dy);

// PaintBoardView at the fit after a selection turned the view over: the
// side's board comes from the picture kept when it was last drawn, when
// nothing it is drawn from has changed since.
void PaintTurnedBoardView();

// Paints the node's parts (see ShowTreeNodeInView).
void HighlightNodeParts(TTreeNode *node, int level, int32_t data);
void SelectNodeParts(TTreeNode *node, int level, int32_t data);
// The shown selection has a part on the side shown.
bool SelectionOnSideShown();
// No side marked and no count: nothing selected.
void ClearSideCounts();
// The main tree's highlighted node, or none.
TTreeNode *TreeSelection();
// The tree's highlighted node shown again as the view stands (the board is
// not turned over to it, nor the view moved onto it).
void ShowTreeSelectionAgain();
// The shown node shown again so: its box and labels follow its parts' new
// places and turns.
void ShowShownNodeAgain();
// ShowTreeNodeInView for a node whose level and data are known.
void ShowNodeInView(TTreeNode *node, int level, int32_t data);

// The preview package as read from the package library; nullptr when no
// package is previewed or the library has none of that name.
const TBoardPackage *PreviewPackageFound();

// The side's reference points: fiducials, bad marks and the component
// reference point, marks of size r mils.
void DrawReferencePoints(int32_t r);

// Controls of the window that the drawing reads.
bool BoxChecked(QCheckBox *TBoardForm::*box);
