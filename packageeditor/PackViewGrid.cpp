/*
 * Chooses the grid dots of the package view, either from the user's spacing or from a table
 * stepped by the scale. It also formats the user grid for the status line, and keeps the boxes of
 * pin names already placed so that a new name is placed only where it meets none of them.
 */
#include "PackViewGrid.h"

TGridDots GridDotSpacing(const TID_Package &p, double scale) {
  // A spacing below the smallest (a negative one from an old file) is no
  // user grid: the view's own step is taken.
  const bool userDots = !p.UserGridDotUnits.isEmpty() && p.UserGridDot >= MinGridDotSpacing;
  const QString units = userDots ? p.UserGridDotUnits : p.Units;
  // The thresholds are pixels per mil over 25.4; each one passed takes the next step.
  int step = 0;
  // At a scale of 0.01 only the first two thresholds (0.0276 and 0.0138) are passed, giving step
  // 2. That is 100 mils, stored as (100·254+5)/10 = 2540 µm and labelled "100 Mil Dots", or 1000
  // µm, labelled "1.00 MM Dots".
  for (double below : {0.7, 0.35, 0.16, 0.03})
    if (scale < below / 25.4)
      ++step;
  TGridDots dots;
  if (units.startsWith(QLatin1Char('I'))) {
    const int mils[] = {10, 50, 100, 200, 1000};
    dots.Spacing = userDots ? p.UserGridDot : (int64_t(mils[step]) * 254 + 5) / 10;
    dots.Label = QString::number(dots.Spacing * 10 / 254) + QStringLiteral(" Mil Dots");
  } else {
    const int microns[] = {200, 500, 1000, 2000, 5000};
    dots.Spacing = userDots ? p.UserGridDot : microns[step];
    dots.Label = QString::number(dots.Spacing / 1000.0, 'f', 2) + QStringLiteral(" MM Dots");
  }
  if (dots.Spacing == 0)
    dots.Spacing = 1;
  return dots;
}

QString GridStatusText(const TID_Package &p) {
  if (p.UserGridUnits == QLatin1String("I"))
    return QStringLiteral("Grid: ") + QString::number(int64_t(p.UserGridX) * 10 / 254) +
           QStringLiteral("  ") + QString::number(int64_t(p.UserGridY) * 10 / 254) +
           QStringLiteral(" mil");
  return QStringLiteral("Grid: ") + QString::number(p.UserGridX / 1000.0, 'f', 3) +
         QStringLiteral("  ") + QString::number(p.UserGridY / 1000.0, 'f', 3) +
         QStringLiteral(" mm");
}

// Every cell the box spans is checked before any is written, so a refused box leaves no trace. A
// taken box is listed in each cell it spans, and only boxes in those cells can meet it.
bool TLabelSpace::Take(const QRect &box) {
  for (int cx = Cell(box.left()); cx <= Cell(box.right()); ++cx)
    for (int cy = Cell(box.top()); cy <= Cell(box.bottom()); ++cy) {
      const auto found = taken_.find(Key(cx, cy));
      if (found != taken_.end())
        for (const QRect &other : found->second)
          if (other.intersects(box))
            return false;
    }
  for (int cx = Cell(box.left()); cx <= Cell(box.right()); ++cx)
    for (int cy = Cell(box.top()); cy <= Cell(box.bottom()); ++cy)
      taken_[Key(cx, cy)].push_back(box);
  return true;
}
