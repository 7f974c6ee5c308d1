/*
 * Caches the job's packages by name for the assembly view, reading the local decals table only
 * when it is marked stale. Watch connects the table's change, row and destruction signals to the
 * stale flag. Every Find, TableOpen and BoxOf runs Refresh first, which rereads the whole table
 * when it is active and stale. MakeBoardPackage parses the four drawing texts once per package, so
 * repaints draw from parsed commands.
 */
#include "BoardPackages.h"

#include "TW_Data.h"

TBoardPackage MakeBoardPackage(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY,
                               const QString &pins, const QString &pads, const QString &outline,
                               const QString &bodyline) {
  TBoardPackage p;
  p.Extent.MinX = minX;
  p.Extent.MaxX = maxX;
  p.Extent.MinY = minY;
  p.Extent.MaxY = maxY;
  p.Extent.Pins = pins;
  p.Extent.Outline = outline;
  p.Pads = pads;
  p.Bodyline = bodyline;
  p.PinDrawing = ParseDrawCommands(pins);
  p.PadDrawing = ParseDrawCommands(pads);
  p.OutlineDrawing = ParseDrawCommands(outline);
  p.BodyDrawing = ParseDrawCommands(bodyline);
  return p;
}

TBoardPackages::~TBoardPackages() {
  // The connections capture this, so they must be cut before the object goes away.
  QObject::disconnect(changed_);
  QObject::disconnect(rowChanged_);
  QObject::disconnect(destroyed_);
}

void TBoardPackages::Watch(TDataTable *table) {
  // Old connections are dropped first, so a replaced table no longer marks this cache.
  QObject::disconnect(changed_);
  QObject::disconnect(rowChanged_);
  QObject::disconnect(destroyed_);
  table_ = table;
  stale_ = true;
  if (!table)
    return;
  changed_ = QObject::connect(table, &TDataTable::DataChanged, [this] { stale_ = true; });
  rowChanged_ = QObject::connect(table, &TDataTable::RowChanged, [this] { stale_ = true; });
  destroyed_ = QObject::connect(table, &QObject::destroyed, [this] { stale_ = true; });
}

void TBoardPackages::Refresh() {
  TDataTable *table = TW_Data ? TW_Data->LocalDecals : nullptr;
  // A new or vanished table (the QPointer nulls on destruction) is watched anew, which also marks
  // the cache stale.
  if (table != table_.data())
    Watch(table);
  if (!stale_)
    return;
  // A closed table keeps what was read while it was open: repaints read
  // nothing of it.
  if (!table || !table->Active())
    return;
  stale_ = false;
  packages_.clear();
  // The table counts as open even when it has no PackageName field; the cache is then left empty.
  open_ = true;
  const int name = table->FieldIndex(QStringLiteral("PackageName"));
  if (name < 0)
    return;
  const int minX = table->FieldIndex(QStringLiteral("MinX"));
  const int maxX = table->FieldIndex(QStringLiteral("MaxX"));
  const int minY = table->FieldIndex(QStringLiteral("MinY"));
  const int maxY = table->FieldIndex(QStringLiteral("MaxY"));
  const int pins = table->FieldIndex(QStringLiteral("Pins"));
  const int pads = table->FieldIndex(QStringLiteral("Pads"));
  const int outline = table->FieldIndex(QStringLiteral("Outline"));
  const int body = table->FieldIndex(QStringLiteral("Bodyline"));
  // A missing field reads as 0 or an empty text.
  auto integer = [table](int field) { return field < 0 ? 0 : table->Field(field).AsInteger(); };
  auto text = [table](int field) { return field < 0 ? QString() : table->Field(field).AsString(); };
  const int64_t mark = table->Bookmark();
  for (int row = 0, rows = table->RecordCount(); row < rows; ++row) {
    table->GotoRow(row);
    const QString packName = table->Field(name).AsString();
    // Later rows with a repeated name are skipped.
    if (packages_.contains(packName)) // the first row of a name, as a look-up finds it
      continue;
    packages_.insert(packName,
                     MakeBoardPackage(integer(minX), integer(maxX), integer(minY), integer(maxY),
                                      text(pins), text(pads), text(outline), text(body)));
  }
  // A bookmark of 0 is taken as "nothing to return to".
  if (mark != 0)
    table->GotoBookmark(mark);
  stale_ = false; // moving the cursor is no change
}

const TBoardPackage *TBoardPackages::Find(const QString &name) {
  Refresh();
  auto it = packages_.constFind(name);
  return it == packages_.constEnd() ? nullptr : &*it;
}

bool TBoardPackages::TableOpen() {
  Refresh();
  return open_;
}

bool TBoardPackages::BoxOf(const QString &name, TID_Rect &box) {
  const TBoardPackage *p = Find(name);
  if (!p)
    return false;
  // The box takes Left and Bot from the package minimums and Right and Top from the maximums.
  box = TID_Rect{0, p->Extent.MinX, p->Extent.MinY, p->Extent.MaxX, p->Extent.MaxY};
  return true;
}
