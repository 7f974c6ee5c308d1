/*
 * Edits the job's outline as a two-column grid of X and Y lengths, and generates a rectangle's
 * four corners into that grid from an origin and a size. Typed lengths are parsed to micrometres
 * and stored as mils. The grid is refilled from the job's outline when the program shows the
 * window. OutlineX, OutlineY and OutlineCount change only when the outline is created from the
 * grid, which then recomputes the extents and redraws the board view.
 */
#include "OutLine.h"

#include "BoardView.h"
#include "CellEdit.h"
#include "Checked.h"
#include "Messages.h"
#include "StartUpWindows.h"
#include "UtilText.h"

#include <QShowEvent>

#include <algorithm>

TOutLineForm *OutLineForm = nullptr;

namespace {

// A typed length in micrometres; false when it does not parse.
bool LengthOf(const QString &text, int32_t &microns) {
  QChar unit;
  return !text.trimmed().isEmpty() && ParseDimension(text, microns, unit);
}

// Micrometres to mils at 25.4 to the mil: 2540 gives 100.
int32_t MilsOf(int64_t microns) {
  return RoundToInt(double(microns) / 25.4);
}

} // namespace

TOutLineForm::TOutLineForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  setupUi(this);
  SetUpStartUpWindow(this, "OutLineForm", QStringLiteral("Define Outline"), "OutLine");
  EscapeClosesWindow(this);
  // Single border: a fixed size, minimise only.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(size());
  OutlineList->setRowCount(OutlineMaxPoints);
  OutlineList->setColumnCount(2);
  // Both commands read or refill the grid: the cell edit open ends first.
  TrackCellEdits(*OutlineList);
  connect(MakeBrdOutBtn, &QPushButton::clicked, this,
          [this] { AfterCellEdit(*OutlineList, [this] { MakeBrdOutBtnClick(); }); });
  connect(MakeXYCordBtn, &QPushButton::clicked, this,
          [this] { AfterCellEdit(*OutlineList, [this] { MakeXYCordBtnClick(); }); });
}

void TOutLineForm::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (!event->spontaneous())
    ShowingErrors([this] { FormShow(); });
}

void TOutLineForm::FormShow() {
  FillOutlineGrid();
}

// Every cell gets a fresh item, so later item(row, col) calls never return null.
void TOutLineForm::ClearGrid() {
  OutlineList->setRowCount(OutlineMaxPoints);
  OutlineList->setColumnCount(2);
  for (int row = 0; row < OutlineMaxPoints; ++row)
    for (int col = 0; col < 2; ++col)
      OutlineList->setItem(row, col, new QTableWidgetItem(QString()));
}

void TOutLineForm::FillOutlineGrid() {
  ClearGrid();
  // The job's outline is 1-based: point i goes to grid row i - 1.
  const int32_t count = std::clamp<int32_t>(OutlineCount, 0, OutlineMaxPoints);
  for (int32_t i = 1; i <= count; ++i) {
    OutlineList->item(i - 1, 0)->setText(QString::number(OutlineX[i]));
    OutlineList->item(i - 1, 1)->setText(QString::number(OutlineY[i]));
  }
  // Fewer than three points make no outline, so the rectangle fields show zero.
  if (count < 3) {
    for (QLineEdit *edit : {XOrigin, YOrigin, XSize, YSize})
      edit->setText(QStringLiteral("0"));
    return;
  }
  XOrigin->setText(QString::number(OutlineMinX));
  YOrigin->setText(QString::number(OutlineMinY));
  XSize->setText(QString::number(int64_t(OutlineMaxX) - OutlineMinX));
  YSize->setText(QString::number(int64_t(OutlineMaxY) - OutlineMinY));
}

void TOutLineForm::MakeBrdOutBtnClick() {
  // Rows read first: a row that does not hold two lengths is skipped.
  std::vector<TPoint> points;
  for (int row = 0; row < OutlineList->rowCount() && int(points.size()) < OutlineMaxPoints;
       ++row) {
    const QTableWidgetItem *xCell = OutlineList->item(row, 0);
    const QTableWidgetItem *yCell = OutlineList->item(row, 1);
    int32_t x = 0, y = 0;
    if (!xCell || !yCell || !LengthOf(xCell->text(), x) || !LengthOf(yCell->text(), y))
      continue;
    points.push_back({MilsOf(x), MilsOf(y)});
  }
  // Only entries 1 to points.size() are written; later ones keep their old values.
  for (size_t i = 0; i < points.size(); ++i) {
    OutlineX[int(i) + 1] = points[i].X;
    OutlineY[int(i) + 1] = points[i].Y;
  }
  // Fewer than four parsed points leave the job with no outline.
  OutlineCount = points.size() > 3 ? int32_t(points.size()) : 0;
  CalcOutlineExtent();
  ComputeBoardExtents();
  RefreshBoardView();
  JobModified = true;
}

void TOutLineForm::MakeXYCordBtnClick() {
  int32_t values[4] = {};
  QLineEdit *edits[4] = {XOrigin, YOrigin, XSize, YSize};
  for (int i = 0; i < 4; ++i)
    if (!LengthOf(edits[i]->text(), values[i])) {
      edits[i]->setFocus();
      BoardBeep();
      return;
    }
  // The grid is emptied before the size check, so a rejected rectangle leaves it blank.
  ClearGrid();
  const int64_t x0 = values[0], y0 = values[1], w = values[2], h = values[3];
  // Sizes are in micrometres here: 254 is 10 mils.
  if (w < 254 || h < 254) {
    ShowMessage(QStringLiteral("Error.  Sizes must be > 10 mils (.25mm)"));
    return;
  }
  // Corners run from the origin up, across and down. The 64-bit sums keep x0 + w from overflowing;
  // origin 0 with size 25400 gives a far corner of 1000 mils.
  const int64_t corners[4][2] = {{x0, y0}, {x0, y0 + h}, {x0 + w, y0 + h}, {x0 + w, y0}};
  for (int row = 0; row < 4; ++row) {
    OutlineList->item(row, 0)->setText(QString::number(MilsOf(corners[row][0])));
    OutlineList->item(row, 1)->setText(QString::number(MilsOf(corners[row][1])));
  }
}
