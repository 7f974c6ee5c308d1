/*
 * Builds the board's assembly output, either as a smart PDF or on a printer, one page per chosen
 * side with the top side first. For the PDF, the job's BOM rows and LocalDecals boxes are read
 * once. Each side is drawn through a QPdfWriter into a memory buffer. For each drawn page,
 * AddSmartPdfPartButtons appends button rectangles to the global SmartPdfButtons.
 * SmartPdfPageButtons then groups those buttons by page and hands them, with the buffer, to
 * WritePdfFormButtons. WriteSmartPdf empties SmartPdfButtons at its start, so the list only ever
 * holds one run's buttons.
 */
#include "SmartPdf.h"

#include "Checked.h"
#include "GlobalData.h"
#include "PrintedPages.h"
#include "TW_Data.h"
#include "TableSql.h"
#include "UtilFiles.h"
#include "UtilGeometry.h"
#include "UtilText.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>

std::vector<TSmartPdfButton> SmartPdfButtons;
TBoardPrintHooks BoardPrintHooks;

const QString NoSmartPdfSideMessage = QStringLiteral(
    "Nothing to output: no part and no layer drawing on either side of the board. No file written.");

namespace {

const QString Unassigned = QStringLiteral("UNASSIGNED");
// Example: a board 12000 by 8000 mils goes on Tabloid in landscape, while one 9000 by 6000 goes on
// Letter in landscape.
constexpr double LetterLimit = 11000; // mils; a larger board goes on Tabloid

QString S(const char *text) {
  return QString::fromLatin1(text);
}

bool Usable(const TDataTable *t) {
  return TW_Data && t && t->Active();
}

using TableSql::Flag;
using TableSql::Sql;
using TableSql::Text;

bool IsTop(const QString &side) {
  return side.startsWith(QLatin1Char('T'));
}
bool IsBottom(const QString &side) {
  return side.startsWith(QLatin1Char('B'));
}

// A count of one shape does not count as drawing: {1, 0, 0} gives false and {2, 0, 0} gives true.
bool HasShapes(const std::array<int32_t, 3> &counts) {
  return std::any_of(counts.begin(), counts.end(), [](int32_t n) { return n > 1; });
}

} // namespace

QPageLayout::Orientation BoardOrientation(double BoardWidth, double BoardHeight) {
  return BoardHeight >= BoardWidth ? QPageLayout::Portrait : QPageLayout::Landscape;
}

TSmartPdfPage SmartPdfPageSetup(double BoardWidth, double BoardHeight) {
  TSmartPdfPage p;
  p.Orientation = BoardOrientation(BoardWidth, BoardHeight);
  p.PaperSize = BoardWidth > LetterLimit || BoardHeight > LetterLimit ? QPageSize::Tabloid
                                                                      : QPageSize::Letter;
  // From the paper itself, never from a screen's pixel density.
  const QSize mils = QPageSize(p.PaperSize).sizePoints() * 1000 / 72;
  // Letter is 612 by 792 points, which gives 8500 by 11000 mils; landscape swaps them to 8500 high
  // and 11000 wide.
  const bool portrait = p.Orientation == QPageLayout::Portrait;
  p.Width = portrait ? mils.width() : mils.height();
  p.Height = portrait ? mils.height() : mils.width();
  return p;
}

TSideEvidence JobSideEvidence() {
  TSideEvidence e;
  if (TW_Data && Usable(TW_Data->BOMTable)) {
    SQLite::Statement q(TW_Data->Connection.Db(),
                        Sql(TW_Data->BOMTable, S("SELECT Side FROM $T")));
    // Stops reading rows as soon as both sides have been seen.
    while (q.executeStep() && !(e.TopPart && e.BottomPart)) {
      const QString side = Text(q.getColumn(0));
      e.TopPart = e.TopPart || IsTop(side);
      e.BottomPart = e.BottomPart || IsBottom(side);
    }
  }
  // The layer counts are filled even without a usable BOM table, so ChoosePrintSides can fall back
  // on them.
  e.TopLayerShapes = {TopCopperLayer.ShapeCount, TopPasteLayer.ShapeCount, TopSilkLayer.ShapeCount};
  e.BottomLayerShapes = {BotCopperLayer.ShapeCount, BotPasteLayer.ShapeCount,
                         BotSilkLayer.ShapeCount};
  return e;
}

TPrintSides ChoosePrintSides(const TSideEvidence &evidence, bool printEmptyPages) {
  TPrintSides s;
  s.Top = evidence.TopPart;
  s.Bottom = evidence.BottomPart;
  // The layers decide only when no row names either side: with a top part alone, bottom silk
  // shapes do not add the bottom page.
  if (!s.Top && !s.Bottom) {
    s.Top = HasShapes(evidence.TopLayerShapes);
    s.Bottom = HasShapes(evidence.BottomLayerShapes);
  }
  if (printEmptyPages)
    s.Top = s.Bottom = true;
  return s;
}

std::vector<TSmartPdfPart> JobSmartPdfParts() {
  std::vector<TSmartPdfPart> parts;
  TDataTable *t = TW_Data ? TW_Data->BOMTable : nullptr;
  if (!Usable(t))
    return parts;
  // One slot per table record, filled through the position the walk reports; slots the walk never
  // marks present are dropped below.
  std::vector<TSmartPdfPart> byPos(size_t(std::max(t->RecordCount(), 0)));
  const TableSql::TWalkRead walk = TableSql::ReadRowsInWalkOrder(
      t, TW_Data->Connection.Db(),
      S("RefStr, PartNum, BOM_Value, Desc, Package, Side, InPCB, InBOM, XLocation, YLocation, "
        "Rotation"),
      [&byPos](SQLite::Statement &q, int pos) {
        // A row without a table position has no slot and is skipped.
        if (pos < 0)
          return;
        TSmartPdfPart &p = byPos[size_t(pos)];
        // The fields are read from columns 1 to 11, in the order of the column list above.
        p.RefStr = Text(q.getColumn(1));
        p.PartNum = Text(q.getColumn(2));
        p.BOM_Value = Text(q.getColumn(3));
        p.Desc = Text(q.getColumn(4));
        p.Package = Text(q.getColumn(5));
        p.Side = Text(q.getColumn(6));
        p.InPCB = Flag(q.getColumn(7));
        p.InBOM = Flag(q.getColumn(8));
        p.XLocation = q.getColumn(9).getInt();
        p.YLocation = q.getColumn(10).getInt();
        p.Rotation = q.getColumn(11).getInt();
      });
  // In the order the table walks its rows.
  parts.reserve(walk.Placed);
  for (size_t i = 0; i < byPos.size(); ++i)
    if (walk.Present[i])
      parts.push_back(std::move(byPos[i]));
  return parts;
}

QHash<QString, TPackageBox> JobPackageBoxes() {
  QHash<QString, TPackageBox> boxes;
  TDataTable *t = TW_Data ? TW_Data->LocalDecals : nullptr;
  if (!Usable(t))
    return boxes;
  SQLite::Statement q(TW_Data->Connection.Db(),
                      Sql(t, S("SELECT PackageName, MinX, MaxX, MinY, MaxY FROM $T")));
  while (q.executeStep()) {
    const QString name = Text(q.getColumn(0));
    // A package name that appears again keeps the box of its first row.
    if (boxes.contains(name)) // the first row of a name, as a lookup finds it
      continue;
    boxes.insert(name, TPackageBox{q.getColumn(1).getInt(), q.getColumn(2).getInt(),
                                   q.getColumn(3).getInt(), q.getColumn(4).getInt()});
  }
  return boxes;
}

QString SmartPdfToolTip(const QString &RefStr, const QString &PartNum, const QString &BOM_Value,
                        const QString &Desc) {
  // Example: RefStr "R1", PartNum "UNASSIGNED", BOM_Value "10k" and Desc "desc" give "R1
  // 10k\r\n10k".
  const QString number = PartNum.isEmpty() || PartNum == Unassigned ? BOM_Value : PartNum;
  const QString desc = UpperCaseAscii(Desc) == QLatin1String("DESC") ? BOM_Value : Desc;
  return RefStr + QLatin1String("  ") + number + QLatin1String("\r\n") + desc;
}

bool SmartPdfButtonBox(const TID_ViewPort &pageViewPort, const TSmartPdfPart &part,
                       const TPackageBox &box, TPdfFormButton &out) {
  // The widths are taken in 64 bits so that extreme corners cannot overflow; a box with MinX equal
  // to MaxX has no width and gets no button.
  if (int64_t(box.MaxX) - box.MinX < 1 || int64_t(box.MaxY) - box.MinY < 1)
    return false;
  // All four corners turned: a part at 45 degrees is covered, not cut to a
  // line. Whole turns do not change the box.
  TID_Rect turned;
  // The % keeps the sign, so 450 becomes 90 while -90 stays -90.
  RotatedRectExtent((part.Rotation % 360) * 1000, 0, 0,
                    TID_Rect{0, box.MinX, box.MinY, box.MaxX, box.MaxY}, turned);
  // The turned box is offset by the placement point with checked additions before the view port
  // maps it to the page.
  const int32_t x1 = ViewPortX(pageViewPort, CheckedAdd(part.XLocation, turned.Left));
  const int32_t x2 = ViewPortX(pageViewPort, CheckedAdd(part.XLocation, turned.Right));
  const int32_t y1 = ViewPortY(pageViewPort, CheckedAdd(part.YLocation, turned.Bot));
  const int32_t y2 = ViewPortY(pageViewPort, CheckedAdd(part.YLocation, turned.Top));
  // Mirroring or the view port's y direction can reverse the corners, so min and max restore left
  // < right and top < bottom.
  out.Left = std::min(x1, x2);
  out.Right = std::max(x1, x2);
  out.Top = std::min(y1, y2);
  out.Bottom = std::max(y1, y2);
  return true;
}

void AddSmartPdfPartButtons(TID_ViewPort viewPort, bool topSide, int32_t page,
                            const TBoardExtents &extents, const std::vector<TSmartPdfPart> &parts,
                            const QHash<QString, TPackageBox> &boxes) {
  SetMirrorX(viewPort, !topSide);
  SetOrigin(viewPort, topSide ? 0 : CheckedAdd(extents.BoardMinX, extents.BoardMaxX), 0);
  // A default TPackageBox, -50 to 50 both ways, used for any package that the lookup does not
  // find.
  const TPackageBox square;
  for (const TSmartPdfPart &part : parts) {
    // A part gets a button only when it is both in the PCB and in the bill.
    if (!part.InPCB || !part.InBOM)
      continue;
    if (!(topSide ? IsTop(part.Side) : IsBottom(part.Side)))
      continue;
    auto found = boxes.constFind(part.Package);
    TSmartPdfButton b;
    b.Page = page;
    if (!SmartPdfButtonBox(viewPort, part, found == boxes.constEnd() ? square : *found, b.Button))
      continue;
    b.Button.ToolTip = SmartPdfToolTip(part.RefStr, part.PartNum, part.BOM_Value, part.Desc);
    SmartPdfButtons.push_back(std::move(b));
  }
}

void AddSmartPdfPartButtons(TID_ViewPort viewPort, bool topSide, int32_t page,
                            const TBoardExtents &extents) {
  // Reads the BOM and decals again on every call; WriteSmartPdf uses the other overload so that
  // both pages share one read.
  AddSmartPdfPartButtons(std::move(viewPort), topSide, page, extents, JobSmartPdfParts(),
                         JobPackageBoxes());
}

std::vector<TPdfPageButtons> SmartPdfPageButtons(int32_t pageCount) {
  // A button whose page lies outside 0 to pageCount-1 is dropped; a negative pageCount gives no
  // pages.
  std::vector<TPdfPageButtons> pages(size_t(std::max(pageCount, 0)));
  for (const TSmartPdfButton &b : SmartPdfButtons)
    if (b.Page >= 0 && b.Page < pageCount)
      pages[size_t(b.Page)].push_back(b.Button);
  return pages;
}

TSmartPdfPage BeginSmartPdfPage(QPdfWriter &writer, QPainter &painter, const TBoardExtents &extents,
                                bool firstPage) {
  const TSmartPdfPage setup = SmartPdfPageSetup(extents.BoardWidth, extents.BoardHeight);
  // The layout is set before the page begins, so that each page takes its own paper and
  // orientation.
  writer.setPageLayout(
      QPageLayout(QPageSize(setup.PaperSize), setup.Orientation, QMarginsF(0, 0, 0, 0)));
  // Beginning the painter already opens the first page, so newPage is called only for later pages;
  // calling it on the first would leave a blank page.
  if (firstPage) {
    if (!painter.begin(&writer))
      throw EInOutError("Cannot begin the PDF page");
  } else
    writer.newPage();
  return setup;
}

bool WriteSmartPdf(const QString &fileName, TPrintSides sides, const TBoardDrawing &drawing) {
  // Emptied before the side check, so a run with nothing to output also leaves no old buttons
  // behind.
  SmartPdfButtons.clear();
  if (!sides.Any())
    return false;
  // The parts are read once for both pages.
  const std::vector<TSmartPdfPart> parts = JobSmartPdfParts();
  const QHash<QString, TPackageBox> boxes = JobPackageBoxes();

  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  // Counts the pages actually begun: with only the bottom side chosen, the bottom page is page 0.
  int32_t pageCount = 0;
  {
    // The writer lives in this block only, so it is gone before the buffer's bytes are read below.
    QPdfWriter writer(&buffer);
    // At 1000 units per inch one device unit is one mil, matching the Width and Height that
    // SmartPdfPageSetup gives.
    writer.setResolution(1000);
    writer.setCreator(QStringLiteral("Tarnwick"));
    QPainter painter;
    for (const bool top : {true, false}) {
      if (!(top ? sides.Top : sides.Bottom))
        continue;
      const TBoardExtents extents = drawing.ComputeBoardExtents();
      const TSmartPdfPage setup = BeginSmartPdfPage(writer, painter, extents, pageCount == 0);
      drawing.DrawAssemblyPrint(painter, setup.Width, setup.Height, top);
      // The view port is taken after drawing, so the buttons line up with what was just drawn on
      // this page.
      AddSmartPdfPartButtons(drawing.BoardViewPort(), top, pageCount, extents, parts, boxes);
      ++pageCount;
    }
    // At least one page was begun, since sides.Any() was checked above, so the painter is active
    // here.
    if (!painter.end())
      throw EInOutError("Cannot finish the PDF pages");
  }
  WritePdfFormButtons(buffer.data(), SmartPdfPageButtons(pageCount), fileName);
  return true;
}

void PrintBoardImage(QPrinter &printer, TPrintSides sides, const TBoardDrawing &drawing) {
  // No side, no page: a printer is never given a blank sheet.
  if (!sides.Any())
    return;
  const TBoardExtents extents = drawing.ComputeBoardExtents();
  // Only the orientation comes from the board; the paper stays as the printer was set up.
  printer.setPageOrientation(BoardOrientation(extents.BoardWidth, extents.BoardHeight));
  PrintPages(printer, [&](QPagedPaintDevice &device) {
    QPainter painter;
    if (!painter.begin(&device))
      return false;
    // The page's paintable area in the device's pixels at its logical resolution, which is the
    // size each side is drawn to.
    const QRect page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    if (sides.Top) {
      drawing.DrawAssemblyPrint(painter, page.width(), page.height(), true);
      // A new page is only started between two sides, so no blank sheet trails the last one.
      if (sides.Bottom)
        device.newPage();
    }
    if (sides.Bottom)
      drawing.DrawAssemblyPrint(painter, page.width(), page.height(), false);
    return painter.end();
  });
}

TSmartPdfSaveName SmartPdfSaveName(const QString &jobFileName, const QString &defaultDir) {
  TSmartPdfSaveName n;
  const QFileInfo job(jobFileName);
  // Example: "/jobs/board.rev2.qzv" gives the folder "/jobs" and the name "board.rev2_SMT.pdf".
  if (!jobFileName.isEmpty() && job.exists()) {
    n.Folder = RemoveBackslash(job.absolutePath());
    n.FileName = job.completeBaseName() + QLatin1String("_SMT.pdf");
  } else {
    n.Folder = RemoveBackslash(defaultDir);
    n.FileName = QStringLiteral("*.pdf");
  }
  // A job path that yields no folder also falls back on the default folder.
  if (n.Folder.isEmpty())
    n.Folder = RemoveBackslash(defaultDir);
  return n;
}

TAssemblyViewFreeze::TAssemblyViewFreeze(TAssemblyViewControl control)
    : control_(std::move(control)) {
  // A callback that is not set is skipped; the timer's state is recorded before it is stopped, so
  // the destructor knows whether to restart it.
  timerWasActive_ = control_.TimerActive && control_.TimerActive();
  if (control_.StopTimer)
    control_.StopTimer();
}

void TAssemblyViewFreeze::HideView() {
  // Hides only once, and only a view that is visible; hidden_ makes the destructor show only what
  // this object hid.
  if (hidden_ || !control_.Visible || !control_.Visible())
    return;
  if (control_.Hide)
    control_.Hide();
  hidden_ = true;
}

TAssemblyViewFreeze::~TAssemblyViewFreeze() {
  // Nothing may leave a destructor: an exception thrown while an error is already unwinding the
  // stack would end the program.
  try {
    if (hidden_ && control_.Show)
      control_.Show();
    // The timer is restarted only if it ran before and nothing has started it again since.
    if (timerWasActive_ && control_.StartTimer && !(control_.TimerActive && control_.TimerActive()))
      control_.StartTimer();
  } catch (...) {
    // A view that cannot be restored is no reason to lose the output.
  }
}
