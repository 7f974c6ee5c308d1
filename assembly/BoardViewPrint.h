#pragma once
// The assembly drawing on paper: one board side on a page canvas (a printer,
// a PDF writer or an image), drawn with the assembly view's own routines and
// view port re-targeted to the page, with the chosen parts, their
// designators, the reference points and a two-line header.
//
// The print gives the view back: afterwards BoardViewPort is still mapped to
// the page (the smart PDF places its buttons through it) but holds no
// painter, and the view's side, extents, zoom, pan, layer colours and
// validity are as they were. The next screen drawing binds the view port to
// the picture again.

#include "BoardGeometry.h"
#include "PrintOptions.h"

#include <QString>
#include <cstdint>

class QPainter;
class THookBinder;

// Whether a part is printed: in the PCB and in the bill, and of a kind the
// print options chose (machine SMT, hand SMT, through hole, not stuffed).
bool PrintPartChosen(const TPrintParts &kinds, bool inPCB, bool inBOM, bool smt, bool stuffed,
                     const QString &placed);

// The page set-up of one side: the board fills 90 % of the page's limiting
// dimension, centred and shifted 30 mils in Y.
struct TPrintPageSetup {
  double Scale = 0; // device units per mil
  double OffsetX = 0, OffsetY = 0;
  int32_t ViewMinX = 0, ViewMinY = 0, ViewMaxX = 0, ViewMaxY = 0;
  int32_t SpanX = 0, SpanY = 0; // mils across the page
  int32_t RefDesPoints = 8;     // designator font: 8 points, one less each further 1000 mils
  int32_t MarkSize = 0;         // reference-point marks: a hundredth of the page width, mils
};
TPrintPageSetup PrintPageSetup(int32_t width, int32_t height, const TBoardBounds &board);

// Layer colours of the print: copper, paste, silk.
struct TPrintLayerColors {
  TColor Copper, Paste, Silk;
};
TPrintLayerColors PrintLayerColors(bool colorPrinter);

// A font size in points at 1000 device units per inch, in device units.
int32_t PrintFontPixels(int32_t points);

// The header's first line: the job file's name, the date, the job name and
// the e-mail of the person printing.
QString PrintHeaderText(const QString &jobFileName, const QString &date, const QString &jobName,
                        const QString &email);
extern const QString PrintLegendText;

// Draws one complete page of the side on the canvas, width by height device
// units.
void DrawAssemblyPrint(QPainter *canvas, int32_t width, int32_t height, bool topSide);

// The board extents the print uses, without touching the view.
TBoardBounds PrintBoardExtents();

// The smart PDF's and board image's hooks into the view (called by the view
// window when it is made).
void BindBoardPrintHooks(THookBinder &hooks);
