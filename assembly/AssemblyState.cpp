/*
 * Puts every module value of the assembly room back to its starting value. It first clears the
 * job's parts through ResetAssemblyJobState, then the kept board sides. After that come the board
 * extents, the view transform, the modes and captures, the pictures of closed windows and the
 * Gerber view. Values a window still uses stay as they are while that window is open.
 */
#include "AssemblyState.h"

#include "BoardSides.h"
#include "BoardView.h"
#include "ReadGerbers.h"

void ResetAssemblyState() {
  ResetAssemblyJobState();
  // This clears only the keys of the kept sides and the back board, so no picture matches until a
  // paint notes a new one; the kept images stay allocated.
  ForgetBoardSides();
  BoardMinX = BoardMaxX = BoardMinY = BoardMaxY = 0;
  BoardWidth = BoardHeight = 0;
  BoardViewValid = false;
  ShowTopSide = true;
  ViewScale = ViewZoom = ViewOffsetX = ViewOffsetY = 0;
  ViewMinX = ViewMinY = ViewMaxX = ViewMaxY = 0;
  MinDrawSize = 0;
  MouseX = MouseY = 0;
  ZoomAnchorSet = false;
  ZoomAnchorX = ZoomAnchorY = 0;
  // The auto zoom factor starts at 1 rather than 0, unlike the other view numbers.
  AutoZoomFactor = 1.0;
  FitToParts = HomePressedLast = PrintMode = false;
  RefPointMode = OriMarkMode = RefPointMovePending = false;
  OutlineCapture = false;
  CapturedOutline.clear();
  MaskHoleMode = false;
  MaskHoleRect = TID_Rect();
  MaskCornerPending = false;
  SelectionHold = false;
  RefreshRequested = MouseOverImage = false;
  SmallPackage.clear();
  DrawPartDetail = true;
  PartCarried = false;
  SpriteX = SpriteY = 0;
  CarryOffsetX = CarryOffsetY = 0;
  BoardBeepCount = 0;
  // The view ports and pictures belong to the windows while they are open.
  if (!BoardForm) {
    // A null form pointer means the window is closed, so its view ports and pictures can be
    // dropped here.
    BoardViewPort = TID_ViewPort();
    SpriteViewPort = TID_ViewPort();
    BackBitmap = ViewBitmap = SpriteBitmap = QImage();
  }
  if (!Read274Form)
    GerberViewPort = TID_ViewPort();

  GerberImage = TID_DrawFileFormat();
  GerberSelection = TID_FindRec();
  GerberFreePick = false;
  GerberFreePickX = GerberFreePickY = 0;
  GerberZoomLevel = 1;
  GerberImageScale = 0;
  GerberViewOffsetX = GerberViewOffsetY = 0;
  GerberAnchorX = GerberAnchorY = 0;
  GerberHasData = false;
  GerberLastFolder.clear();
  GerberReadNote.clear();
}
