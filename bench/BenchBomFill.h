/*
 * Appends one row per part, with every value derived only from the part's index i, so equal
 * arguments always give equal tables. Part i belongs to line item i % items. The item chooses the
 * designator letter and part number, and the mix chooses whether side, placing state and SMT flag
 * vary or positions spread out. Controls stay disabled for the whole fill.
 */
#pragma once
// The bill of materials that the line-item benchmarks (tree, reports) fill:
// parts numbered in turn over a number of line items of five designator
// letters.

#include "DataLayer.h"

#include <QString>
#include <QVariant>

#include <iterator>

namespace BenchBom {

enum class TMix {
  Placed, // every part on top, surface-mount, unplaced, at a position of its own
  Varied, // sides, mounting kinds and placing states vary, positions all zero
};

inline void FillParts(TDataTable &t, int parts, int items, TMix mix) {
  const bool varied = mix == TMix::Varied;
  const char *letters[] = {"R", "C", "L", "U", "D"};
  // Must list the fields in the same order as values[] below, since the two are paired by
  // position.
  const int column[] = {t.FieldIndex(QStringLiteral("RefStr")),    t.FieldIndex(QStringLiteral("RefType")),
                        t.FieldIndex(QStringLiteral("SortNum")),   t.FieldIndex(QStringLiteral("PartNum")),
                        t.FieldIndex(QStringLiteral("SCH_Value")), t.FieldIndex(QStringLiteral("BOM_Value")),
                        t.FieldIndex(QStringLiteral("BOM_Part")),  t.FieldIndex(QStringLiteral("SCH_Part")),
                        t.FieldIndex(QStringLiteral("SMT_Part")),  t.FieldIndex(QStringLiteral("Package")),
                        t.FieldIndex(QStringLiteral("PCBDecal")),  t.FieldIndex(QStringLiteral("Desc")),
                        t.FieldIndex(QStringLiteral("Side")),      t.FieldIndex(QStringLiteral("Placed")),
                        t.FieldIndex(QStringLiteral("Stuffed")),   t.FieldIndex(QStringLiteral("InBOM")),
                        t.FieldIndex(QStringLiteral("InPCB")),     t.FieldIndex(QStringLiteral("InSCH")),
                        t.FieldIndex(QStringLiteral("XLocation")), t.FieldIndex(QStringLiteral("YLocation")),
                        t.FieldIndex(QStringLiteral("Rotation")),  t.FieldIndex(QStringLiteral("PageNum")),
                        t.FieldIndex(QStringLiteral("PageColor"))};
  t.DisableControls();
  for (int i = 0; i < parts; ++i) {
    // items must be at least 1. Example with items = 4: i = 5 gives item 1, letter "C", RefStr
    // "C6" and PartNum "PN-00001"; item 5 wraps back to "R".
    const int item = i % items;
    const QString prefix = QString::fromLatin1(letters[item % 5]);
    // Varied sets SMT_Part false when i % 7 == 0, Side "B" when i % 3 == 0 and Placed "H" when i %
    // 5 == 0. Placed spreads positions: i = 1000 gives X 2000, Y 1000 and rotation 0.
    const QVariant values[] = {
        prefix + QString::number(i + 1),
        prefix,
        i + 1,
        QStringLiteral("PN-%1").arg(item, 5, 10, QLatin1Char('0')),
        QStringLiteral("10K"),
        QStringLiteral("10K"),
        true,
        true,
        varied ? i % 7 != 0 : true,
        QStringLiteral("R0603"),
        QStringLiteral("R0603"),
        varied ? QStringLiteral("Resistor thick film 10K 1% 0.1W of item %1").arg(item)
               : QStringLiteral("Part of item %1").arg(item),
        varied && i % 3 == 0 ? QStringLiteral("B") : QStringLiteral("T"),
        varied && i % 5 == 0 ? QStringLiteral("H") : QStringLiteral("U"),
        true,
        true,
        true,
        true,
        varied ? 0 : i * 7 % 5000,
        varied ? 0 : i * 13 % 4000,
        varied ? 0 : 90 * (i % 4),
        0,
        0};
    // Each row is appended, filled field by field, then posted before the next row starts.
    t.Append();
    for (size_t f = 0; f < std::size(column); ++f)
      t.Field(column[f]).SetValue(values[f]);
    t.Post();
  }
  t.EnableControls();
}

} // namespace BenchBom
