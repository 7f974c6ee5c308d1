#pragma once
// The assembly view's arithmetic without a window: the board extents, the
// fit and zoom of the world-to-pixel transform, pixel to board conversion,
// how a part is marked (colours and flag letter), the part or orientation
// mark nearest to a point, and the mask holes.
//
// Board coordinates are integer mils, y up; pixels have y down. The bottom
// side is shown mirrored in X about the middle of the extents.

#include "GlobalData.h"

#include <QString>
#include <cstdint>
#include <functional>

// Colours of the view (0x00BBGGRR).
constexpr TColor BoardRGB(int r, int g, int b) {
  return TColor(r | (g << 8) | (b << 16));
}
constexpr TColor clViewGrey = BoardRGB(128, 128, 128);   // picture before a paint
constexpr TColor clAroundBoard = BoardRGB(95, 95, 95);   // around an outlined board
constexpr TColor clBoardGreen = BoardRGB(0, 128, 0);     // the board inside its outline
constexpr TColor clNoOutline = BoardRGB(0, 128, 128);    // teal: no outline
constexpr TColor clPasteOutline = BoardRGB(0, 255, 255); // paste while "Outlines" is on
constexpr TColor clPaste = BoardRGB(166, 202, 240);      // paste otherwise
constexpr TColor clMagenta = BoardRGB(255, 0, 255);
constexpr TColor clLime = BoardRGB(0, 255, 0);
constexpr TColor clRed = BoardRGB(255, 0, 0);
constexpr TColor clBlue = BoardRGB(0, 0, 255);
constexpr TColor clCyan = BoardRGB(0, 255, 255);

// A layer's colour with "Dim": each of red, green and blue halved.
TColor DimColor(TColor color);

// ---- Extents and transform -------------------------------------------------

// Board extents, relative to the top side's component reference point.
struct TBoardBounds {
  int32_t MinX = 0;
  int32_t MaxX = 0;
  int32_t MinY = 0;
  int32_t MaxY = 0;
  friend bool operator==(const TBoardBounds &, const TBoardBounds &) = default;
};

// A rotation brought into 0..360 by whole turns (360 itself stays, so 720
// gives 360), without looping over huge values.
int32_t ExtentRotation(int32_t degrees);

// The package boxes the extents walk needs: false when the job has no
// package of that name.
using TPackageBoxOf = std::function<bool(const QString &package, TID_Rect &box)>;

// The extents of the job as the view fits them: the board outline alone
// when it has more than 2 points (unless fitToParts), else the outline, the
// parts in the PCB (their turned package boxes, or a 500 mil square) and the
// layers. Nothing found gives 1000 by 1000 mils about the reference point.
// Reads the bill of materials, the outline and the six layers.
TBoardBounds JobBoardExtents(bool fitToParts, const TPackageBoxOf &boxOf);

// The world-to-pixel transform: pixel X = (X + OffsetX) * Scale, pixel Y =
// height - (Y + OffsetY) * Scale (top side).
struct TViewTransform {
  double Scale = 0.0;   // pixels per mil
  double Zoom = 0.0;    // 1.0 = fit, 0 = not painted since the extents changed
  double OffsetX = 0.0; // mils
  double OffsetY = 0.0;
};

// Pixels per mil at which the board fits the picture with 4 % margins in
// the fitted direction.
double FitScale(int width, int height, const TBoardBounds &e);

// The transform after a repaint at zoom: 1.0 fits and centres; another zoom
// above 0.1 moves the board point under the anchor pixel to the centre at
// fit scale times zoom (from the current zoom); between 0 and 0.1 the fit
// scale with the offsets kept; 0 or below keeps everything. A transform not
// painted since the extents changed (zoom 0), or without a usable scale,
// fits whatever is asked.
void ZoomTransform(TViewTransform &t, int width, int height, const TBoardBounds &e, int anchorX,
                   int anchorY, double zoom);

// The board rectangle the picture shows (board X on both sides).
struct TViewRect {
  int32_t MinX = 0;
  int32_t MinY = 0;
  int32_t MaxX = 0;
  int32_t MaxY = 0;
};
TViewRect VisibleRect(const TViewTransform &t, int width, int height, const TBoardBounds &e,
                      bool topSide);

// A pixel of the picture as board mils of the side shown.
void PixelToBoardOf(const TViewTransform &t, int imageHeight, const TBoardBounds &e, bool topSide,
                    int32_t &x, int32_t &y);

// X as the bottom side draws it: mirrored about the middle of the extents.
int32_t MirroredX(const TBoardBounds &e, int64_t x);

// Toward zero and held to the 32-bit range (not a number gives 0).
int32_t TruncToInt(double value);
// RoundToInt held to the 32-bit range instead of raising.
int32_t RoundToIntHeld(double value);

// The auto zoom onto a part rectangle: the scale and zoom at which the part
// spans half the picture times factor. False, with nothing changed, for a
// rectangle without width or height.
bool AutoZoomOnto(int width, int height, const TBoardBounds &e, const TID_Rect &part, double factor,
                  double &scale, double &zoom);

// ---- Parts -------------------------------------------------------------

enum class TFlagLetter : uint8_t { None, X, E, T, H };

// What a part shows besides its drawings.
struct TPartLook {
  bool Error = false; // stuffed, machine-placed, and THT with a package or SMT without
  TColor OutlineColor = clWhite;
  TColor PinColor = clRed;
  TFlagLetter Letter = TFlagLetter::None;
};

struct TPartFacts {
  bool TopSide = true; // Side is "T"
  bool Stuffed = true;
  bool SMT = true;
  bool Hand = false; // "H" in Placed
  bool InPCB = true;
  bool InBOM = true;
  bool HasPackage = true;
  bool Previewed = false;
  bool Detail = true; // pins and the letters X, T and H are drawn
};

TPartLook PartLookOf(const TPartFacts &f);

// The part is drawn on the side shown: a top part always, a bottom part
// only when it is in the PCB, any other side never.
bool PartOnSideShown(const QString &side, bool inPCB, bool topShown);

// 100000000 when the points differ by more than 10000 mils in X or Y, else
// the squared distance.
int64_t DistanceSquared(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The centre of the part's turned package box (the part's position when the
// package is missing).
void PartCenter(const TBOM_Rec &part, const TPackageBoxOf &boxOf, int32_t &x, int32_t &y);

// Index of the part of the side shown whose centre lies nearest to the
// point within 2000 mils; the first wins ties; -1 when none.
int32_t NearestPart(const TBOM_Array &parts, int32_t x, int32_t y, bool topShown,
                    const TPackageBoxOf &boxOf);

// Index of the orientation mark of the side nearest to the point, when its
// squared distance is below 2001; else -1.
int32_t NearestOriMark(const std::vector<TOriMark> &marks, int32_t x, int32_t y, bool top);

// Deletes every hole that holds the point (borders included); answers how
// many. Sets JobModified for each.
int32_t DeleteMaskHolesAt(TMaskHoleArray &holes, int32_t x, int32_t y);

// ---- Editing ----------------------------------------------------------------

// The Placed flags after the view stores a placement: the first "P", or else
// the first "U", becomes "T"; without either a "T" is appended unless one
// is there.
QString PlacedAfterMove(const QString &placed);

// The placement sequence after a part of it was placed: the designator is
// taken off the front when it is the first blank-separated field, else the
// sequence ends (empty).
QString StepSequence(const QString &sequence, const QString &refDes);

// The outline capture holds room for its closing point in the stored
// outline: a point is taken only while fewer than this many are captured.
constexpr size_t CaptureMaxPoints = OutlineMaxPoints - 1;
