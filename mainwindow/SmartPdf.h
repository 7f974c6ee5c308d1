#pragma once
// The board on paper or in a PDF, one page per board side, top side first:
// the logic of Report > "Board Image" and Report > "Smart .PDF" that needs no
// window. The smart PDF lays a push button over every part whose tool tip
// shows the part's designator, part number and description.
//
// The assembly view's own pieces (its extents, its view port, its print
// routine, its refresh timer) come in as parameters and callbacks, so this
// code reads no window.

#include "ID_Draw.h"
#include "PdfFormButtons.h"

#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QPainter;
class QPrinter;

// What the assembly view computes of the board (mils).
struct TBoardExtents {
  double BoardWidth = 0;
  double BoardHeight = 0;
  int32_t BoardMinX = 0;
  int32_t BoardMaxX = 0;
};

// Portrait when the board is at least as high as wide.
QPageLayout::Orientation BoardOrientation(double BoardWidth, double BoardHeight);

// The smart PDF's page: Tabloid when the board is larger than 11000 mils
// either way, else Letter; Width and Height in canvas units (thousandths of
// an inch) as the page lies.
struct TSmartPdfPage {
  QPageSize::PageSizeId PaperSize = QPageSize::Letter;
  QPageLayout::Orientation Orientation = QPageLayout::Portrait;
  int32_t Width = 0;
  int32_t Height = 0;
};
TSmartPdfPage SmartPdfPageSetup(double BoardWidth, double BoardHeight);

// ---- Which sides are output ----------------------------------------------

struct TPrintSides {
  bool Top = false;
  bool Bottom = false;
  bool Any() const { return Top || Bottom; }
};

// What the job shows of its sides: parts on each side, and the shape counts
// of each side's copper, paste and silk drawings.
struct TSideEvidence {
  bool TopPart = false;
  bool BottomPart = false;
  std::array<int32_t, 3> TopLayerShapes{};
  std::array<int32_t, 3> BottomLayerShapes{};
};

// The job's evidence: the side letter of every BOMTable row, the six layer
// drawings.
TSideEvidence JobSideEvidence();

// A side with parts is output; with no part on either side, a side whose
// layer drawings hold more than one shape. printEmptyPages (the smart PDF's
// "Print Empty Pages") outputs both.
TPrintSides ChoosePrintSides(const TSideEvidence &evidence, bool printEmptyPages);

// ---- Buttons ---------------------------------------------------------------

// A part as the buttons see it (one BOMTable row).
struct TSmartPdfPart {
  QString RefStr;
  QString PartNum;
  QString BOM_Value;
  QString Desc;
  QString Package;
  QString Side;
  bool InPCB = false;
  bool InBOM = false;
  int32_t XLocation = 0;
  int32_t YLocation = 0;
  int32_t Rotation = 0; // whole degrees
};

// A package's box in mils around the placement point.
struct TPackageBox {
  int32_t MinX = -50;
  int32_t MaxX = 50;
  int32_t MinY = -50;
  int32_t MaxY = 50;
};

// The job's parts in the order of BOMTable, and its LocalDecals boxes by
// package name.
std::vector<TSmartPdfPart> JobSmartPdfParts();
QHash<QString, TPackageBox> JobPackageBoxes();

// Designator, two blanks, part number, CR LF, description; BOM_Value stands
// in for an empty or "UNASSIGNED" part number and for the description "desc"
// (any case).
QString SmartPdfToolTip(const QString &RefStr, const QString &PartNum, const QString &BOM_Value,
                        const QString &Desc);

// One button of the current smart PDF.
struct TSmartPdfButton {
  int32_t Page = 0; // page of the document, from 0
  TPdfFormButton Button;
};

// The buttons of the current smart PDF, both pages; emptied at each run's
// start.
extern std::vector<TSmartPdfButton> SmartPdfButtons;

// The part's button box on the page (canvas units, left < right, top <
// bottom) through pageViewPort, which is already mirrored and set to the
// page's origin: the package box turned by the part's rotation, around the
// placement point. False for a box without width or height.
bool SmartPdfButtonBox(const TID_ViewPort &pageViewPort, const TSmartPdfPart &part,
                       const TPackageBox &box, TPdfFormButton &out);

// One button per part of the page's side that is in the PCB and in the
// bill, appended to SmartPdfButtons for page `page`. viewPort is the view
// port the page was drawn through; it is copied, mirrored for the bottom
// side and given the origin (BoardMinX + BoardMaxX, 0) there. Parts whose
// package has no box get the 100-mil square.
void AddSmartPdfPartButtons(TID_ViewPort viewPort, bool topSide, int32_t page,
                            const TBoardExtents &extents, const std::vector<TSmartPdfPart> &parts,
                            const QHash<QString, TPackageBox> &boxes);
// The same for the job's own parts and packages.
void AddSmartPdfPartButtons(TID_ViewPort viewPort, bool topSide, int32_t page,
                            const TBoardExtents &extents);

// SmartPdfButtons as the form-button step takes them, pageCount pages.
std::vector<TPdfPageButtons> SmartPdfPageButtons(int32_t pageCount);

// ---- Output ----------------------------------------------------------------

class QPdfWriter;

// The assembly view's part of the output.
struct TBoardDrawing {
  std::function<TBoardExtents()> ComputeBoardExtents;
  // Draws one side on the canvas, width by height (device units).
  std::function<void(QPainter &canvas, int32_t width, int32_t height, bool topSide)>
      DrawAssemblyPrint;
  // The view port the last drawing went through.
  std::function<TID_ViewPort()> BoardViewPort;
};

// Sets the next page of the smart PDF up for a board of these extents and
// begins it: the painter on the writer for the first page, a new page
// after that. Gives the page's size in canvas units. Throws EInOutError
// when the PDF cannot be begun.
TSmartPdfPage BeginSmartPdfPage(QPdfWriter &writer, QPainter &painter, const TBoardExtents &extents,
                                bool firstPage);

// Writes the smart PDF of the sides to fileName: each page drawn at 1000
// units per inch on its own page set-up, the buttons added, the file
// written beside the name and renamed over it. Empties SmartPdfButtons
// first. With no side to output nothing is written and it returns false.
// Throws EPdfFormError when the file cannot be written.
bool WriteSmartPdf(const QString &fileName, TPrintSides sides, const TBoardDrawing &drawing);

// The board image on a printer already set up: orientation from the board,
// a page per side in the printer's device pixels. With no side the job is
// begun and ended without drawing. A printer that prints to a PDF file gets
// the file whole or not at all (PrintPages). Throws EInOutError or
// EFCreateError, naming the printer or the file and why, when the pages did
// not all arrive.
void PrintBoardImage(QPrinter &printer, TPrintSides sides, const TBoardDrawing &drawing);

// The smart PDF's save dialog: the job file's folder and name with
// "_SMT.pdf", else the default folder and "*.pdf".
struct TSmartPdfSaveName {
  QString Folder;
  QString FileName;
};
TSmartPdfSaveName SmartPdfSaveName(const QString &jobFileName, const QString &defaultDir);

// ---- The assembly view while it is output --------------------------------

// What the output does to the assembly view window.
struct TAssemblyViewControl {
  std::function<bool()> TimerActive;
  std::function<void()> StopTimer;
  std::function<void()> StartTimer;
  std::function<bool()> Visible;
  std::function<void()> Hide;
  std::function<void()> Show;
};

// Stops the view's refresh timer when made, hides the view on HideView, and
// on every way out (cancel and errors included) shows the view again when
// it was visible and restarts the timer when it was running, so the view
// never stays frozen.
class TAssemblyViewFreeze {
public:
  explicit TAssemblyViewFreeze(TAssemblyViewControl control);
  ~TAssemblyViewFreeze();
  TAssemblyViewFreeze(const TAssemblyViewFreeze &) = delete;
  TAssemblyViewFreeze &operator=(const TAssemblyViewFreeze &) = delete;

  void HideView();

private:
  TAssemblyViewControl control_;
  bool timerWasActive_ = false;
  bool hidden_ = false;
};

// Shown when neither side has anything to output.
extern const QString NoSmartPdfSideMessage;

// ---- The assembly view's part, filled by the view when it is made -----------

struct TBoardPrintHooks {
  std::function<TBoardDrawing()> Drawing;
  std::function<TAssemblyViewControl()> ViewControl;
};
extern TBoardPrintHooks BoardPrintHooks;
