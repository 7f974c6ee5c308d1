/*
 * Builds the in-memory model of the job's bill of materials. BuildLineItemModel resets statuses
 * and part types with direct SQL, BuildBomArray reads the rows into BOMArray with status colours
 * and part boxes, and matching parts are then grouped into LineItems. A snapshot of the last full
 * read lets WriteTreeHandles and FindLineItemErrors skip rereading the table while the
 * connection's change count shows no write since. A lookup cache, live only while the outermost
 * TLineItemLookups exists, remembers parts-database and package-library answers. The remaining
 * functions edit rows through the table cursor.
 */
#include "LineItems.h"

#include "AOT.h"
#include "Messages.h"
#include "OptionData.h"
#include "PV_DMod.h"
#include "PackRec.h"
#include "TW_Data.h"
#include "TableSql.h"
#include "UtilGeometry.h"
#include "UtilRefDes.h"
#include "UtilText.h"

#include <QApplication>
#include <QHash>
#include <QSet>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <sqlite3.h>
#include <string_view>
#include <tuple>
#include <unordered_map>

bool PCBDesignMode = false;
TLineItemCounts LineItemCounts;
TMainTreeHooks MainTreeHooks;

namespace {

// The marker text of an empty field; compared exactly in some places and after upper-casing in
// others.
const QString Unassigned = QStringLiteral("UNASSIGNED");

// For ASCII field names and fixed texts.
QString S(const char *text) {
  return QString::fromLatin1(text);
}

TDataTable *Bom() {
  return TW_Data ? TW_Data->BOMTable : nullptr;
}

bool Usable(const TDataTable *t) {
  return t && t->Active();
}

bool PackLibraryOpen() {
  return PVData && PVData->PKDataConnection.Connected() && Usable(PVData->PackTable);
}

// Lookups that one rebuild repeats for every part: the parts-database copy
// and the package library, remembered while a rebuild runs.
struct TLookupCache {
  // A std::nullopt entry remembers a miss as well, so a part number without a row is queried only
  // once per rebuild.
  QHash<QString, std::optional<std::pair<QString, QString>>> mrp; // PartNum -> (PCBDecal, Package)
  QHash<QString, std::optional<bool>> packs;                      // upper-cased name -> SMT
  std::unique_ptr<SQLite::Statement> mrpQuery;
};
// Points at the cache of the outermost TLineItemLookups; null outside a rebuild, when every lookup
// goes to the database.
TLookupCache *activeCache = nullptr;

// Runs fn(decal, package, sortCode) on the parts-database row of the part
// number; false when there is none.
template <typename F> bool QueryMrp(const QString &partNum, F &&fn) {
  if (!TW_Data || !Usable(TW_Data->MRPTable))
    return false;
  std::unique_ptr<SQLite::Statement> local;
  // Within a rebuild the prepared statement is kept in the cache; outside one, a local statement
  // is prepared for each call.
  std::unique_ptr<SQLite::Statement> &q = activeCache ? activeCache->mrpQuery : local;
  if (!q)
    q = std::make_unique<SQLite::Statement>(
        TW_Data->Connection.Db(),
        "SELECT COALESCE(PCBDecal, ''), COALESCE(Package, ''), COALESCE(SortCode, '') "
        "FROM \"MRPTable\" WHERE PartNum = ?");
  // Reset before binding and again after the step, so the kept statement starts clean and holds no
  // read open between calls.
  q->reset();
  q->bind(1, partNum.toStdString());
  const bool found = q->executeStep();
  if (found)
    fn(QString::fromUtf8(q->getColumn(0).getText()), QString::fromUtf8(q->getColumn(1).getText()),
       QString::fromUtf8(q->getColumn(2).getText()));
  q->reset();
  return found;
}

// PCBDecal and Package of the parts-database row of the part number.
std::optional<std::pair<QString, QString>> MrpRow(const QString &partNum) {
  if (activeCache) {
    auto it = activeCache->mrp.constFind(partNum);
    if (it != activeCache->mrp.constEnd())
      return *it;
  }
  // A miss is cached as std::nullopt too.
  std::optional<std::pair<QString, QString>> row;
  QueryMrp(partNum, [&row](const QString &decal, const QString &package, const QString &) {
    row = std::make_pair(decal, package);
  });
  if (activeCache)
    activeCache->mrp.insert(partNum, row);
  return row;
}

// Whether the package library holds the package, and its SMT flag.
std::optional<bool> LibraryPackage(const QString &package) {
  // The key is upper-cased, so names that differ only in ASCII case share one entry; PackFind
  // still receives the name as given.
  const QString key = UpperCaseAscii(package);
  if (activeCache) {
    auto it = activeCache->packs.constFind(key);
    if (it != activeCache->packs.constEnd())
      return *it;
  }
  std::optional<bool> smt;
  if (PackLibraryOpen()) {
    TPackageRec rec;
    PackFind(*PVData, package, rec);
    // An empty Package in the record means PackFind found nothing, which leaves the result empty.
    if (!rec.Package.isEmpty())
      smt = rec.SMTPart;
  }
  if (activeCache)
    activeCache->packs.insert(key, smt);
  return smt;
}

// Clamps to the 32-bit range, e.g. 2147483000 + 1000 gives 2147483647 instead of wrapping.
int32_t Saturate(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The model reads and writes the whole bill of materials at every rebuild;
// that goes through single statements on the job's database rather than the
// cursor, which is then told that its rows changed.
SQLite::Database &JobDb() {
  return TW_Data->Connection.Db();
}

using TableSql::Flag;
using TableSql::Sql;
using TableSql::Text;

// After statements behind its back: the cursor rereads its order and row.
void Resync(TDataTable *t) {
  t->SetIndexName(t->IndexName());
  t->First();
}

class TBulk {
public:
  // Keeps the connection in bulk mode for the object's lifetime, ended by the destructor even when
  // a statement throws.
  TBulk() { TW_Data->Connection.BeginBulk(); }
  ~TBulk() { TW_Data->Connection.EndBulk(); }
};

// What the last BuildBomArray read of every row, beside BOMArray: the tree
// writes its node handles and checks the line items right after a rebuild,
// and while the job's database has changed no row since, these answer
// without reading the whole table again.
struct TModelSnapshot {
  sqlite3 *db = nullptr;
  int64_t changes = -1; // the connection's change count when read
  struct TRow {
    int64_t RowId = 0;
    QString RefStr, BOM_Value, PartNum, Desc;
    int64_t NodePntr = 0, BOMPntr = 0;
    bool NodeNull = true, BOMNull = true;
  };
  std::vector<TRow> rows; // as BOMArray, every row of the table
  bool anyAbsent = false; // a row not in the BOM, schematic or PCB
};
TModelSnapshot modelSnapshot;

// Counts the rows that inserts, updates and deletes changed on this connection since it opened; an
// unchanged count means this connection wrote nothing.
int64_t JobChanges(sqlite3 *db) {
  return sqlite3_total_changes64(db);
}

// The snapshot while it still shows the table: same database, no row
// changed, and no transaction open that could still be rolled back.
const TModelSnapshot *CurrentSnapshot() {
  if (!TW_Data || !TW_Data->Connection.Connected())
    return nullptr;
  sqlite3 *db = JobDb().getHandle();
  // Rejected for a different database, no snapshot taken, an open transaction, any write since, or
  // a BOMArray of another size.
  if (modelSnapshot.db != db || modelSnapshot.changes < 0 || !sqlite3_get_autocommit(db) ||
      JobChanges(db) != modelSnapshot.changes || modelSnapshot.rows.size() != BOMArray.size())
    return nullptr;
  return &modelSnapshot;
}

void ForgetSnapshot() {
  // A change count of -1 makes CurrentSnapshot reject the snapshot until the next full read.
  modelSnapshot.db = nullptr;
  modelSnapshot.changes = -1;
  modelSnapshot.rows.clear();
}

// Texts that many rows share (part numbers, packages, descriptions) are
// made once and shared; each column keeps its own small table.
class TTextPool {
public:
  QString Take(const SQLite::Column &c) {
    const char *text = c.getText();
    // The view stops at the first NUL, so text after an embedded NUL is dropped.
    const std::string_view bytes(text); // to the first NUL, as Text reads it
    if (const auto it = texts_.find(bytes); it != texts_.end())
      return it->second;
    QString value = QString::fromUtf8(text, qsizetype(bytes.size()));
    // Once MaxTexts entries exist, new texts are returned without being pooled.
    if (texts_.size() < MaxTexts) {
      // The keys live in a deque, so the strings the map's views point at do not move when more
      // keys are added.
      keys_.emplace_back(bytes);
      texts_.emplace(keys_.back(), value);
    }
    return value;
  }

private:
  static constexpr size_t MaxTexts = 8192; // a column of all-different texts stops here
  std::deque<std::string> keys_;
  std::unordered_map<std::string_view, QString> texts_;
};

} // namespace

struct TLineItemLookups::TCache : TLookupCache {};

// Only the outermost instance makes a cache; nested instances find activeCache set and share it.
TLineItemLookups::TLineItemLookups() {
  if (!activeCache) {
    cache_ = std::make_unique<TCache>();
    activeCache = cache_.get();
  }
}

TLineItemLookups::~TLineItemLookups() {
  // Only the owner clears activeCache, so a nested instance that ends leaves the outer cache in
  // use.
  if (cache_)
    activeCache = nullptr;
}

// Maps four status colours to their ranks; any other colour, clStatusWhite included, gives
// scl_White.
TStatusColor StatusOfColor(TColor color) {
  switch (color) {
  case clStatusGrey:
    return scl_Grey;
  case clStatusGreen:
    return scl_Green;
  case clStatusYellow:
    return scl_Yellow;
  case clStatusRed:
    return scl_Red;
  default:
    return scl_White;
  }
}

// Checks run in order and the first match decides: not on the board is grey; an unassigned part
// number on a fitted BOM part is red; an unassigned decal is red; unfitted is grey; no decal is
// yellow; no parts-database row is green; a decal equal to the database's trimmed one, ignoring
// ASCII case, is white; anything else is yellow. For example, decal "r0603" against a database "
// R0603 " is white.
TColor PartStatusColor(const QString &Decal, bool InPCB, bool InBOM, bool Stuffed,
                       const QString &PartNum) {
  const QString d = UpperCaseAscii(Decal);
  if (!InPCB)
    return clStatusGrey;
  if (PartNum == Unassigned && InBOM && Stuffed)
    return clStatusRed;
  if (d == Unassigned)
    return clStatusRed;
  if (!Stuffed)
    return clStatusGrey;
  if (d.isEmpty())
    return clStatusYellow;
  const auto row = MrpRow(PartNum);
  if (!row)
    return clStatusGreen;
  if (d == UpperCaseAscii(TrimBlanks(row->first)))
    return clStatusWhite;
  return clStatusYellow;
}

// Checks run in order: a fitted part with an unassigned part number, or an exactly unassigned
// package, is red; unfitted or hand-placed is grey; a package that is unassigned in any case is
// red; a package unknown to the library is yellow; no parts-database row is sky blue; a match with
// the database's trimmed package is white; anything else is yellow.
TColor PnPStatusColor(const QString &Package, bool Stuffed, const QString &Placed,
                      const QString &PartNum) {
  const QString p = UpperCaseAscii(Package);
  if (Stuffed && PartNum == Unassigned)
    return clStatusRed;
  if (Stuffed && Package == Unassigned)
    return clStatusRed;
  // Any "H" anywhere in the placement code counts as hand-placed, e.g. "HU".
  if (!Stuffed || Placed.contains(QLatin1Char('H')))
    return clStatusGrey;
  if (p == Unassigned)
    return clStatusRed;
  if (!LibraryPackage(p))
    return clStatusYellow;
  const auto row = MrpRow(PartNum);
  if (!row)
    return clStatusSkyBlue;
  if (p == UpperCaseAscii(TrimBlanks(row->second)))
    return clStatusWhite;
  return clStatusYellow;
}

// Returns the part's board box from its package extent, position, rotation and side.
TID_Rect PartBoxOf(int64_t x, int64_t y, int64_t rotation, bool top, const TDecalExtent &decal) {
  // The package box turned about the part's origin, as the view draws it;
  // on a side other than the top the drawing is then mirrored in X about
  // that origin. Whole turns do not change the box.
  TID_Rect turned{0, decal.MinX, decal.MinY, decal.MaxX, decal.MaxY};
  // Normalise puts the extent's corners in order before the turn.
  turned.Normalise();
  try {
    // The rotation is taken modulo 360 and multiplied by 1000 for RotatedRectExtent, e.g. 450
    // turns as 90.
    RotatedRectExtent(int32_t(rotation % 360) * 1000, 0, 0, turned, turned);
  } catch (const std::exception &) {
    // A box that a turn would carry beyond the coordinate range stays unturned.
  }
  // The bottom side mirrors in X: a turned box from -10 to 30 at x 100 gives 70 to 110, instead of
  // 90 to 130 on top.
  const int64_t left = top ? turned.Left : -int64_t(turned.Right);
  const int64_t right = top ? turned.Right : -int64_t(turned.Left);
  TID_Rect box;
  // Saturated, so a part near the coordinate limit gets a clipped box instead of a wrapped one.
  box.Left = Saturate(x + left);
  box.Right = Saturate(x + right);
  box.Bot = Saturate(y + turned.Bot);
  box.Top = Saturate(y + turned.Top);
  return box;
}

// Gives the part its pins, outline and board box from the package geometry, or a default box when
// there is none.
void SetPartCache(TBOM_Rec &part, const TDecalExtent *decal) {
  const int64_t x = part.XLocation, y = part.YLocation;
  // Without geometry the part gets a 500-unit square centred on it and no pins or outline, e.g. at
  // (1000, 2000) the box is 750 to 1250 by 1750 to 2250.
  if (!decal) {
    part.PinStr.clear();
    part.OutLineStr.clear();
    part.PartRect.Left = Saturate(x - 250);
    part.PartRect.Right = Saturate(x + 250);
    part.PartRect.Bot = Saturate(y - 250);
    part.PartRect.Top = Saturate(y + 250);
    return;
  }
  part.PinStr = decal->Pins;
  part.OutLineStr = decal->Outline;
  // Only side "T" counts as top; any other text is mirrored.
  part.PartRect = PartBoxOf(x, y, part.Rotation, part.Side == QLatin1String("T"), *decal);
}

int32_t BuildBomArray(TBOM_Array &Parts, const QString &IndexName) {
  // Opens a lookup cache unless a caller already holds one.
  TLineItemLookups cache;
  // Rebuilding BOMArray drops the snapshot first, so a read that fails or covers only part of the
  // table leaves no stale snapshot.
  if (&Parts == &BOMArray)
    ForgetSnapshot();
  Parts.clear();
  TDataTable *t = Bom();
  if (!Usable(t))
    return 0;
  t->SetIndexName(IndexName);

  // Package geometry of the job, by exact name.
  QHash<QString, TDecalExtent> decals;
  // Local decal geometry, keyed by exact package name; a later row with the same name replaces an
  // earlier one.
  if (TW_Data && Usable(TW_Data->LocalDecals)) {
    TDataTable *ld = TW_Data->LocalDecals;
    for (ld->First(); !ld->Eof(); ld->Next()) {
      TDecalExtent e;
      e.MinX = ld->FieldByName(S("MinX")).AsInteger();
      e.MaxX = ld->FieldByName(S("MaxX")).AsInteger();
      e.MinY = ld->FieldByName(S("MinY")).AsInteger();
      e.MaxY = ld->FieldByName(S("MaxY")).AsInteger();
      e.Pins = ld->FieldByName(S("Pins")).AsString();
      e.Outline = ld->FieldByName(S("Outline")).AsString();
      decals.insert(ld->FieldByName(S("PackageName")).AsString(), e);
    }
  }

  // Every row once, straight into its place in the order the index walks
  // them.
  const size_t count = size_t(std::max(t->RecordCount(), 0));
  std::vector<TBOM_Rec> byPos(count);
  std::vector<TModelSnapshot::TRow> keptByPos(count);
  bool anyAbsent = false;
  sqlite3 *db = JobDb().getHandle();
  TableSql::TWalkRead walk;
  {
    // These pools live only during the read; the pooled QStrings handed out stay valid after the
    // pools are gone.
    TTextPool partNums, refTypes, values, packages, decals, descs, placed_, types, sides;
    walk = TableSql::ReadRowsInWalkOrder(
        t, JobDb(),
        S("PartNum, RefType, RefStr, BOM_Value, Package, PCBDecal, Desc, Stuffed, SMT_Part, "
          "Status, Placed, PartType, InPCB, InBOM, Side, XLocation, YLocation, Rotation, InSCH, "
          "NodePntr, BOMPntr"),
        [&](SQLite::Statement &q, int pos) {
          // Column 0 is the rowid, so the listed fields start at 1: 13 is InPCB, 14 InBOM and 19
          // InSCH. A row missing any of the three sets anyAbsent, even a row the walk gives no
          // place.
          const bool inPCB = Flag(q.getColumn(13)), inBOM = Flag(q.getColumn(14));
          if (!inBOM || !Flag(q.getColumn(19)) || !inPCB)
            anyAbsent = true;
          // A negative pos means the row was counted above but has no place in the walk order.
          if (pos < 0)
            return;
          TBOM_Rec &r = byPos[size_t(pos)];
          r.PartNum = partNums.Take(q.getColumn(1));
          r.RefType = refTypes.Take(q.getColumn(2));
          r.RefStr = Text(q.getColumn(3));
          r.BOM_Value = values.Take(q.getColumn(4));
          r.Package = packages.Take(q.getColumn(5));
          r.PCBDecal = decals.Take(q.getColumn(6));
          r.Desc = descs.Take(q.getColumn(7));
          r.Stuffed = Flag(q.getColumn(8));
          r.SMT_Part = Flag(q.getColumn(9));
          r.Status = q.getColumn(10).getInt();
          r.Placed = placed_.Take(q.getColumn(11));
          r.PartType = types.Take(q.getColumn(12));
          r.InPCB = inPCB;
          r.InBOM = inBOM;
          r.Side = sides.Take(q.getColumn(15));
          r.XLocation = q.getColumn(16).getInt();
          r.YLocation = q.getColumn(17).getInt();
          r.Rotation = q.getColumn(18).getInt();
          TModelSnapshot::TRow &kept = keptByPos[size_t(pos)];
          kept.RowId = q.getColumn(0).getInt64();
          kept.RefStr = r.RefStr;
          kept.BOM_Value = r.BOM_Value;
          kept.PartNum = r.PartNum;
          kept.Desc = r.Desc;
          // NULL is recorded apart from the value, because getInt reads NULL as 0 and
          // WriteTreeHandles must still write such rows.
          kept.NodeNull = q.getColumn(20).isNull();
          kept.NodePntr = q.getColumn(20).getInt();
          kept.BOMNull = q.getColumn(21).isNull();
          kept.BOMPntr = q.getColumn(21).getInt();
        });
  }
  const std::vector<char> &present = walk.Present;
  const size_t read = walk.Read, placed = walk.Placed;
  // Every row is walked (no filter hides one): the snapshot is the table.
  const bool whole = &Parts == &BOMArray && placed == read && placed == byPos.size();

  // The status colour follows the mode (PCB design checks decals, otherwise packages and
  // placement); the part box uses the geometry found under the part's package name.
  const auto finish = [&decals](TBOM_Rec &r) {
    r.TreeHandle = 0;
    r.Color = PCBDesignMode ? PartStatusColor(r.PCBDecal, r.InPCB, r.InBOM, r.Stuffed, r.PartNum)
                            : PnPStatusColor(r.Package, r.Stuffed, r.Placed, r.PartNum);
    r.ColorStatus = StatusOfColor(r.Color);
    auto decal = decals.constFind(r.Package);
    SetPartCache(r, decal != decals.constEnd() ? &*decal : nullptr);
  };
  // Only TreeIndx is taken in one pass as the index walks it; other indexes are split into stuffed
  // parts first, then unstuffed ones.
  const bool onePass = IndexName.compare(S("TreeIndx"), Qt::CaseInsensitive) == 0;
  std::vector<TModelSnapshot::TRow> kept;
  // When every position is filled, byPos moves over whole without copying.
  if (onePass && placed == byPos.size()) {
    for (TBOM_Rec &r : byPos)
      finish(r);
    Parts.swap(byPos);
    kept.swap(keptByPos);
  } else {
    Parts.reserve(placed);
    if (whole)
      kept.reserve(placed);
    // Designator and part-number order: the stuffed parts first.
    for (int pass = 0; pass < (onePass ? 1 : 2); ++pass) {
      for (size_t p = 0; p < byPos.size(); ++p) {
        // Skips positions the walk left empty; in two passes, pass 0 keeps stuffed parts and pass
        // 1 the rest, each in index order.
        if (!present[p] || (!onePass && byPos[p].Stuffed != (pass == 0)))
          continue;
        finish(byPos[p]);
        Parts.push_back(std::move(byPos[p]));
        // kept stays parallel to Parts only when the whole table was read into BOMArray.
        if (whole)
          kept.push_back(std::move(keptByPos[p]));
      }
    }
  }
  Parts.shrink_to_fit();
  // Stored only after a full read with matching counts and no transaction open, together with the
  // change count taken now.
  if (whole && kept.size() == Parts.size() && sqlite3_get_autocommit(db)) {
    modelSnapshot.rows = std::move(kept);
    modelSnapshot.db = db;
    modelSnapshot.changes = JobChanges(db);
    modelSnapshot.anyAbsent = anyAbsent;
  }
  return int32_t(Parts.size());
}

// Mode picks the order: 1 is designator number, 2 is part number, anything else is TreeIndx. Mode
// 0 also recomputes part types; nonzero modes set Status 16 on unstuffed rows instead.
void BuildLineItemModel(uint8_t Mode, bool keepNodes) {
  TLineItemLookups cache;
  // The rebuild writes rows, so the old snapshot is dropped before anything else.
  ForgetSnapshot();
  BOMArray.clear();
  LineItems.clear();
  TDataTable *t = Bom();
  if (Usable(t)) {
    {
      TControlsHold hold(*t);
      t->SetIndexName(S("RefDesIndx"));
      // Part types of the designator letters, read once.
      QHash<QString, QString> typeOf;
      // The first entry for a letter wins; letters are compared upper-cased.
      for (const auto &[letter, type] : SystemOptions.RefDesMap)
        if (!typeOf.contains(UpperCaseAscii(letter)))
          typeOf.insert(UpperCaseAscii(letter), type);
      TBulk bulk;
      std::vector<std::pair<int64_t, QString>> types;
      std::vector<int64_t> unstuffed;
      {
        // One pass over all rows collects unstuffed row ids and, in Mode 0, the part types to
        // change; the writes wait until this statement has finished.
        SQLite::Statement q(JobDb(), Sql(t, S("SELECT rowid, PartType, RefType, Stuffed FROM $T")));
        while (q.executeStep()) {
          const int64_t rowId = q.getColumn(0).getInt64();
          const bool stuffed = Flag(q.getColumn(3));
          if (!stuffed)
            unstuffed.push_back(rowId);
          if (Mode != 0)
            continue;
          const QString old = Text(q.getColumn(1));
          QString type = old;
          // A type is recomputed when it is empty, unassigned or "Stuffed", or when the part is
          // unfitted. "!" gives DUMB_RefDes, a mapped letter gives its type and any other letter
          // gives "Other"; every unfitted part then gets "_No Stuff".
          if (type.isEmpty() || type == Unassigned || type == QLatin1String("Stuffed") ||
              !stuffed) {
            const QString refType = Text(q.getColumn(2));
            if (refType == QLatin1String("!"))
              type = S("DUMB_RefDes");
            else {
              type = typeOf.value(UpperCaseAscii(refType));
              if (type.isEmpty())
                type = S("Other");
            }
            if (!stuffed)
              type = S("_No Stuff");
          }
          // Written only when the type changed or the column is NULL.
          if (type != old || q.getColumn(1).isNull())
            types.emplace_back(rowId, type);
        }
      }
      // Status is indexed: rows that already hold the values are left alone.
      // The same rows as "Status IS NOT 0", in a form the index on Status
      // finds: a rebuild of a clean job then visits no row.
      JobDb().exec(Sql(t, S("UPDATE $T SET Status = 0 WHERE Status < 0 OR Status > 0 OR Status IS NULL")));
      if (!keepNodes)
        JobDb().exec(Sql(t, S("UPDATE $T SET NodePntr = 0 WHERE NodePntr IS NOT 0")));
      if (Mode != 0) {
        SQLite::Statement u(JobDb(), Sql(t, S("UPDATE $T SET Status = 16 WHERE rowid = ?")));
        for (const int64_t rowId : unstuffed) {
          u.bind(1, rowId);
          u.exec();
          u.reset();
        }
      }
      // New types are cut to the column's width when it has one, e.g. a width of 8 turns "_No
      // Stuff" into "_No Stuf".
      const int typeWidth = t->Column(t->FieldIndex(S("PartType"))).Size;
      SQLite::Statement u(JobDb(), Sql(t, S("UPDATE $T SET PartType = ? WHERE rowid = ?")));
      for (const auto &[rowId, type] : types) {
        u.bind(1, (typeWidth > 0 ? type.left(typeWidth) : type).toStdString());
        u.bind(2, rowId);
        u.exec();
        u.reset();
      }
      hold.Commit();
    }
    // The cursor is resynced after the direct writes and before the read.
    Resync(t);
    BuildBomArray(BOMArray, Mode == 1   ? S("RefDesNumIndx")
                            : Mode == 2 ? S("PartNumIndx")
                                        : S("TreeIndx"));
  }

  // Parts that match join the line item of the first free part of their
  // kind; every match is between parts of one key, so the key finds it.
  QHash<QString, int32_t> itemOfKey;
  LineItems.reserve(100);
  // Character 31 separates the parts of a key.
  const QChar sep(31);
  for (int32_t i = 0; i < int32_t(BOMArray.size()); ++i) {
    TBOM_Rec &part = BOMArray[size_t(i)];
    // Only parts whose low four status bits are clear are grouped; grouping a part adds one to its
    // Status in memory.
    if ((part.Status & 0xF) != 0)
      continue;
    // With an assigned part number, the key is type and part number. Otherwise it is type,
    // upper-cased value, package, decal and the fitted flag, so two unassigned 10K parts of one
    // type, package and decal, both fitted, join one line item.
    const QString key = part.PartNum != Unassigned
                            ? part.PartType + sep + part.PartNum
                            : part.PartType + sep + sep + UpperCaseAscii(part.BOM_Value) + sep +
                                  part.Package + sep + part.PCBDecal + sep +
                                  (part.Stuffed ? QLatin1Char('1') : QLatin1Char('0'));
    auto it = itemOfKey.constFind(key);
    int32_t li;
    if (it == itemOfKey.constEnd()) {
      // Capacity grows by 100 at a time instead of doubling.
      if (LineItems.size() == LineItems.capacity())
        LineItems.reserve(LineItems.size() + 100);
      TLI_Rec item;
      // A new item starts with the colour of its first part.
      item.Color = part.Color;
      item.ColorStatus = part.ColorStatus;
      item.LIType = part.PartType;
      item.ItemIndex.reserve(100);
      LineItems.push_back(std::move(item));
      li = int32_t(LineItems.size()) - 1;
      itemOfKey.insert(key, li);
    } else {
      li = *it;
    }
    TLI_Rec &item = LineItems[size_t(li)];
    if (item.ItemIndex.size() == item.ItemIndex.capacity())
      item.ItemIndex.reserve(item.ItemIndex.size() + 100);
    item.ItemIndex.push_back(i);
    ++item.ItemCount;
    if (!item.RefList.isEmpty())
      item.RefList += QLatin1Char(' ');
    item.RefList += part.RefStr;
    // The item takes the colour of any part whose status rank is above the item's current one.
    if (part.ColorStatus > item.ColorStatus) {
      item.Color = part.Color;
      item.ColorStatus = part.ColorStatus;
    }
    ++part.Status;
  }
  for (TLI_Rec &item : LineItems)
    item.ItemIndex.shrink_to_fit();
  LineItems.shrink_to_fit();

  double good = 0, red = 0;
  for (const TLI_Rec &item : LineItems) {
    // With CountByLI each line item counts once; otherwise each part counts.
    const double n = CountByLI ? 1 : item.ItemCount;
    // Red counts against; grey, green and white count as good; yellow and sky blue count in
    // neither.
    if (item.Color == clStatusRed)
      red += n;
    else if (item.Color == clStatusGrey || item.Color == clStatusGreen ||
             item.Color == clStatusWhite)
      good += n;
  }
  LineItemCounts.Good = int32_t(std::lround(good));
  LineItemCounts.Red = int32_t(std::lround(red));
  // Complete is good as a percentage of good plus red, or 0 when their sum is under one; e.g. 3
  // good and 1 red give 75.
  LineItemCounts.Complete = good + red < 0.99 ? 0 : int32_t(std::lround(good * 100 / (good + red)));
  LineItemCounts.Total = CountByLI ? S("LI Cnt = ") + QString::number(LineItems.size())
                                   : S("Part Cnt = ") + QString::number(std::lround(good + red));
}

// Copies into LocalDecals the package-library record of every package the BOM names that the table
// lacks; nothing happens unless the tables and the library are all open.
void LoadLocalDecals() {
  TDataTable *t = Bom();
  if (!Usable(t) || !TW_Data || !Usable(TW_Data->LocalDecals) || !PackLibraryOpen())
    return;
  TDataTable *ld = TW_Data->LocalDecals;
  QSet<QString> cached;
  for (ld->First(); !ld->Eof(); ld->Next())
    cached.insert(ld->FieldByName(S("PackageName")).AsString());
  QStringList names;
  {
    SQLite::Statement q(JobDb(), Sql(t, S("SELECT DISTINCT Package FROM $T")));
    while (q.executeStep())
      names << Text(q.getColumn(0));
  }
  for (const QString &name : names) {
    if (cached.contains(name))
      continue;
    TPackageRec rec;
    PackFind(*PVData, name, rec);
    // The library may answer under a different name, so the found name is checked too and each
    // package is stored once.
    if (rec.Package.isEmpty() || cached.contains(rec.Package))
      continue;
    cached.insert(rec.Package);
    ld->Append();
    auto set = [ld](const char *field, const QVariant &value) {
      ld->FieldByName(S(field)).SetValue(value);
    };
    set("PackageName", rec.Package);
    set("Desc", rec.Desc);
    set("MinX", rec.MinX);
    set("MaxX", rec.MaxX);
    set("MinY", rec.MinY);
    set("MaxY", rec.MaxY);
    set("PinCount", rec.PinCount);
    set("PinPitch", rec.PinPitch);
    set("PitchType", rec.PitchType);
    set("Pin1X", rec.Pin1X);
    set("Pin1Y", rec.Pin1Y);
    set("Outline", rec.OutLine);
    set("Pads", rec.Pads);
    set("PinXY", rec.PinXY);
    set("Bodyline", rec.BodyLine);
    set("PinNameStr", rec.PinNameStr);
    set("UserName", rec.UserName);
    set("Pins", rec.Pins);
    set("TimeStamp", rec.CreateDate);
    set("SMTPart", rec.SMTPart);
    ld->Post();
  }
}

namespace {

// The tray-cell column of a part, or "" when the plain form applies.
QString TrayCellColumn(const TBOM_Rec &part) {
  // DispCoPN selects the plain form.
  if (SystemOptions.DispCoPN)
    return QString();
  const auto label =
      std::find_if(TrayLabelList.begin(), TrayLabelList.end(),
                   [&](const TTrayLabelRec &r) { return r.PartNum == part.PartNum; });
  if (label == TrayLabelList.end())
    return QString();
  QString sortCode;
  const bool found = QueryMrp(part.PartNum, [&sortCode](const QString &, const QString &,
                                                        const QString &code) { sortCode = code; });
  QString type, value, cell;
  // No row, or a sort code that SplitSortCode cannot split, falls back to the plain form.
  if (!found || !SplitSortCode(sortCode, type, value, cell))
    return QString();
  // For example, cell "A3", type "R" and value "10K" give "A3  R-10K".
  return label->CellCode + S("  ") + type + QLatin1Char('-') + value;
}

// The text cut or filled with blanks to the width, as PadTo gives it,
// appended to out.
void AppendPadded(QString &out, const QString &text, int width) {
  // For example, with a width of 6, "R12" becomes "R12   " and "R12345678" becomes "R12345".
  if (text.size() >= width) {
    out += QStringView(text).left(width);
  } else {
    out += text;
    out.resize(out.size() + width - text.size(), QLatin1Char(' '));
  }
}

// Value, part number and description in their columns; one string is
// built instead of one per piece, as every node of a large tree asks.
void AppendPlainColumns(QString &out, const TBOM_Rec &part, int valueWidth) {
  const qsizetype value = out.size();
  AppendPadded(out, part.BOM_Value, valueWidth);
  // Tildes become blanks in the value column only; the part number and description keep theirs.
  for (qsizetype i = value; i < out.size(); ++i)
    if (out.at(i) == QLatin1Char('~'))
      out[i] = QLatin1Char(' ');
  out += QLatin1Char(' ');
  AppendPadded(out, part.PartNum, 24);
  out += QLatin1Char(' ');
  out += part.Desc;
}

} // namespace

int NodeValueWidth() {
  // Never narrower than 12 characters.
  qsizetype width = 12;
  for (const TBOM_Rec &part : BOMArray)
    width = std::max(width, part.BOM_Value.size());
  return int(width);
}

QString LineItemNodeText(int32_t lineItem, int valueWidth) {
  const TLI_Rec &item = LineItems.at(size_t(lineItem));
  // An item without parts gets empty text.
  if (item.ItemIndex.empty())
    return QString();
  const TBOM_Rec &lead = BOMArray.at(size_t(item.ItemIndex.front()));
  // A one-part item shows its designator and a larger item its count, e.g. "(4)", padded to 9.
  const QString prefix = PadTo(
      item.ItemCount == 1 ? lead.RefStr : S("(") + QString::number(item.ItemCount) + S(")"), 9);
  const QString cell = TrayCellColumn(lead);
  if (!cell.isEmpty())
    return prefix + QLatin1Char(' ') + TildesToSpaces(PadTo(cell, 28)) + QLatin1Char(' ') +
           lead.Desc;
  QString text;
  text.reserve(prefix.size() + 28 + valueWidth + lead.Desc.size());
  text += prefix;
  text += QLatin1Char(' ');
  AppendPlainColumns(text, lead, valueWidth);
  return text;
}

QString PartNodeText(int32_t partIndex, int valueWidth) {
  const TBOM_Rec &part = BOMArray.at(size_t(partIndex));
  const QString cell = TrayCellColumn(part);
  // The part line shows the designator padded to 6, then the tray-cell column or the value, part
  // number and description.
  if (!cell.isEmpty())
    return PadTo(part.RefStr, 6) + QLatin1Char(' ') + TildesToSpaces(PadTo(cell, 36));
  QString text;
  text.reserve(6 + 28 + valueWidth + part.Desc.size());
  AppendPadded(text, part.RefStr, 6);
  text += QLatin1Char(' ');
  AppendPlainColumns(text, part, valueWidth);
  return text;
}

bool LocateRefStr(const QString &RefDes) {
  TDataTable *t = Bom();
  // An empty designator or a closed table finds nothing.
  if (!Usable(t) || RefDes.isEmpty())
    return false;
  return LocateRefDes(*t, RefDes);
}

bool LocateRefDes(TDataTable &table, const QString &refDes) {
  // SQLite's NOCASE folds a to z only; the exact look-up first keeps the
  // common case on the index.
  return table.Locate(S("RefStr"), {refDes}) || table.Locate(S("RefStr"), {refDes}, true);
}

// Works on a copy, so the caller's list is left unchanged.
QString FirstRefDes(const QString &refList) {
  QString rest = refList;
  return NextField(rest);
}

// For each line item, reports the parts whose part number, value or description differs from its
// first part's, comparing upper-cased texts. Returns how many parts differ, each counted once
// however many of its fields differ. Also sets AbsentPartsFound when a row lacks its BOM,
// schematic or PCB flag, unless status errors are ignored.
int32_t FindLineItemErrors(QStringList &lines) {
  lines.clear();
  AbsentPartsFound = false;
  TDataTable *t = Bom();
  if (!Usable(t))
    return 0;
  const bool ignoreStatus = MainTreeHooks.IgnoreStatusErrors && MainTreeHooks.IgnoreStatusErrors();
  // Value, part number and description of every designator, upper-cased.
  struct TFields {
    QString Value, PartNum, Desc;
  };
  QHash<QString, TFields> byRef;
  // The last full read stands in for the query while the table is unchanged.
  if (const TModelSnapshot *snapshot = CurrentSnapshot()) {
    // Read right after the rebuild and unchanged since.
    byRef.reserve(qsizetype(snapshot->rows.size()));
    for (const TModelSnapshot::TRow &row : snapshot->rows)
      byRef.insert(row.RefStr, {UpperCaseAscii(row.BOM_Value), UpperCaseAscii(row.PartNum), UpperCaseAscii(row.Desc)});
    if (!ignoreStatus && snapshot->anyAbsent)
      AbsentPartsFound = true;
  } else {
    SQLite::Statement q(
        JobDb(), Sql(t, S("SELECT RefStr, BOM_Value, PartNum, Desc, InBOM, InSCH, InPCB FROM $T")));
    while (q.executeStep()) {
      byRef.insert(Text(q.getColumn(0)),
                   {UpperCaseAscii(Text(q.getColumn(1))), UpperCaseAscii(Text(q.getColumn(2))),
                    UpperCaseAscii(Text(q.getColumn(3)))});
      if (!ignoreStatus &&
          (!Flag(q.getColumn(4)) || !Flag(q.getColumn(5)) || !Flag(q.getColumn(6))))
        AbsentPartsFound = true;
    }
  }

  const QString gap(8, QLatin1Char(' '));
  int32_t count = 0;
  for (const TLI_Rec &item : LineItems) {
    QString refs = item.RefList;
    const QString first = NextField(refs);
    const auto lead = byRef.constFind(first);
    // Items whose first designator has no row are skipped.
    if (lead == byRef.constEnd())
      continue;
    const QString &v0 = lead->Value, &p0 = lead->PartNum, &d0 = lead->Desc;
    bool valueGroup = false, descGroup = false;
    for (QString ref = NextField(refs); !ref.isEmpty(); ref = NextField(refs)) {
      const auto other = byRef.constFind(ref);
      if (other == byRef.constEnd())
        continue;
      const QString &v = other->Value, &p = other->PartNum, &d = other->Desc;
      bool differs = false;
      if (p != p0) {
        // Part-number lines need no heading, e.g. "R5        RC0603  has Part Number: RC0805".
        lines << ref + gap + p0 + S("  has Part Number: ") + p;
        differs = true;
      }
      // A differing value or description is listed under a heading that
      // names the group's own, written once per group.
      const auto groupDiff = [&](bool &group, const QString &label, const QString &own,
                                 const QString &theirs) {
        if (theirs == own)
          return;
        // For example, "R1 Group: RC0603  has Value: 10K" is written once, then "R7        RC0603
        // has Value: 1K" for each differing part.
        if (!group)
          lines << first + S(" Group: ") + p0 + label + own;
        group = true;
        lines << ref + gap + p0 + label + theirs;
        differs = true;
      };
      groupDiff(valueGroup, S("  has Value: "), v0, v);
      groupDiff(descGroup, S("  has Desc: "), d0, d);
      if (differs)
        ++count;
    }
    // A blank line closes each item that had a group heading.
    if (valueGroup || descGroup)
      lines << QString();
  }
  return count;
}

// Hand puts "H" first and machine takes it off. A code of two or more characters is kept when
// already right, otherwise it becomes "HU" or "U". An empty code or "H" becomes "HU" or "U", and
// another single letter gets "H" before it for hand and stays as it is for machine. For example,
// hand "P" gives "HP", machine "HP" gives "P", and hand "XY" gives "HU".
QString PlacedCodeFor(const QString &before, bool hand) {
  const bool startsH = before.startsWith(QLatin1Char('H'));
  if (hand) {
    if (before.size() >= 2)
      return startsH ? before : S("HU");
    if (before.isEmpty() || before == QLatin1String("H"))
      return S("HU");
    return QLatin1Char('H') + before;
  }
  if (before.size() >= 2)
    return startsH ? before.mid(1) : S("U");
  if (before.isEmpty() || before == QLatin1String("H"))
    return S("U");
  return before;
}

// With a set package, the result is package and description, or for F4 the package alone without a
// leading "$". Without one, F4 uses a set decal with the description; otherwise the description
// alone. "Set" means non-empty and not unassigned in any case.
QString PickDescFor(const QString &package, const QString &decal, const QString &description,
                    bool forF4) {
  const auto isSet = [](const QString &s) {
    return !s.isEmpty() && UpperCaseAscii(s) != Unassigned;
  };
  if (isSet(package)) {
    if (!forF4)
      return package + QLatin1Char(' ') + description;
    return package.startsWith(QLatin1Char('$')) ? package.mid(1) : package;
  }
  if (forF4 && isSet(decal))
    return decal + QLatin1Char(' ') + description;
  return description;
}

namespace {

// Splits a designator list into its fields in order, keeping duplicates.
QStringList RefDesFields(QString list) {
  QStringList out;
  for (QString f = NextField(list); !f.isEmpty(); f = NextField(list))
    out << f;
  return out;
}

bool UpdateAOTEnabled() {
  return SystemOptions.UpdateAOTEn;
}

} // namespace

// The typed designators that were not in the loaded list and that the BOM holds, each listed once;
// both lists are upper-cased and range-expanded first. For example, loaded R1 R2 and typed R1 R2
// R3 give R3 when the job holds it.
QStringList StoredPartsNotLoaded(const QString &typed, const QString &loaded) {
  const QStringList had =
      RefDesFields(ExpandRefDesRanges(CtrlToSpaceTrim(UpperCaseAscii(loaded))));
  QStringList others;
  TDataTable *t = Bom();
  if (!Usable(t))
    return others;
  for (const QString &ref :
       RefDesFields(ExpandRefDesRanges(CtrlToSpaceTrim(UpperCaseAscii(typed)))))
    if (!had.contains(ref) && !others.contains(ref) && LocateRefStr(ref))
      others << ref;
  return others;
}

// Writes an edited line item to every designator in its list. It checks the lengths and
// designators, normalises the texts, then updates each part's row, or re-adds the row when the
// part number changed. It may then offer to give the same package to every part of the decal.
// Returns false after a beep and a message at the first failed check; every refusal comes before
// any row is written.
bool WriteBackLineItem(TLineItemEdit &e) {
  TDataTable *t = Bom();
  if (!Usable(t))
    return false;
  // An edit longer than its field is refused, nothing written: the table
  // would cut it without a word (the part number, a key, it would refuse).
  const struct {
    const QString &Text;
    const char *Field;
    const char *Label;
  } edits[] = {{e.PartNum, "PartNum", "Part Number"},    {e.BOMValue, "BOM_Value", "Value"},
               {e.SCHValue, "SCH_Value", "Value"},        {e.PCBDecal, "PCBDecal", "PCB Decal"},
               {e.Package, "Package", "Package"},         {e.Description, "Desc", "Description"}};
  for (const auto &edit : edits) {
    const int width = t->FieldByName(S(edit.Field)).Size();
    if (width > 0 && TrimBlanks(edit.Text).size() > width) {
      QApplication::beep();
      ShowMessage(S("%1 Longer than %2 Characters: ").arg(QLatin1String(edit.Label)).arg(width) +
                  TrimBlanks(edit.Text));
      return false;
    }
  }
  // Set before the designator checks, so a refused designator still marks the job modified.
  JobModified = true;

  for (QString *s : {&e.BOMValue, &e.SCHValue, &e.Description, &e.PartNum, &e.Package, &e.PCBDecal})
    *s = TrimBlanks(*s);
  // Package, decal and part number are upper-cased, so the key comparisons below are in upper
  // case.
  for (QString *s : {&e.Package, &e.PCBDecal, &e.PartNum})
    *s = UpperCaseAscii(*s);
  const auto orDefault = [](QString &s, const QString &def) {
    if (s.isEmpty())
      s = def;
  };
  // Empty texts get defaults: "None" for value and description, UNASSIGNED for the rest.
  orDefault(e.BOMValue, S("None"));
  orDefault(e.SCHValue, Unassigned);
  orDefault(e.Description, S("None"));
  orDefault(e.PartNum, Unassigned);
  orDefault(e.Package, Unassigned);
  orDefault(e.PCBDecal, Unassigned);

  // In PCB design mode a missing decal takes the package's name, or the decal that the UDM table
  // maps to that package.
  if (PCBDesignMode && e.PCBDecal == Unassigned && e.Package != Unassigned) {
    e.PCBDecal = e.Package;
    TDataTable *udm = TW_Data->UDMTable;
    if (Usable(udm) && udm->Locate(S("Package"), {e.Package}, true))
      e.PCBDecal = udm->FieldByName(S("DecalName")).AsString();
  }

  QString alignKey;
  // alignKey is "DECAL@PACKAGE" only when the align table holds exactly that key; it then drives
  // the realignment of placed parts below.
  if (e.PCBDecal != Unassigned && e.Package != Unassigned) {
    const QString key = e.PCBDecal + QLatin1Char('@') + e.Package;
    TDataTable *align = TW_Data->AlignTable;
    if (Usable(align) && align->Locate(S("DecalName"), {key}))
      alignKey = key;
  }

  e.RefList = ExpandRefDesRanges(CtrlToSpaceTrim(UpperCaseAscii(e.RefList)));
  const QStringList refs = RefDesFields(e.RefList);

  t->SetIndexName(S("RefDesIndx"));
  bool onTop = false, onBottom = false;
  const int refWidth = t->FieldByName(S("RefStr")).Size();
  for (const QString &ref : refs) {
    // The designator rule every reader shares; a part the job already
    // holds under an older name (1R) keeps it.
    if (const QString fault = RefDesFault(ref);
        !fault.isEmpty() && !(IsShortName(RefDesPrefix(ref)) && LocateRefStr(ref))) {
      QApplication::beep();
      ShowMessage(S("Bad Reference Designator: ") + ref + S(" (") + fault + QLatin1Char(')'));
      return false;
    }
    // A key: a longer one could not be stored.
    if (refWidth > 0 && ref.size() > refWidth) {
      QApplication::beep();
      ShowMessage(S("Reference Designator Longer than %1 Characters: ").arg(refWidth) + ref);
      return false;
    }
    // The first pass only records whether the listed parts sit on top, bottom or both, judged by
    // the first letter of Side.
    if (LocateRefStr(ref)) {
      const QString side = t->FieldByName(S("Side")).AsString();
      if (!side.isEmpty())
        (UpperCaseAscii(side.left(1)) == QLatin1String("T") ? onTop : onBottom) = true;
    }
  }
  // A side change across mixed sides needs confirmation; answering No keeps each part's own side.
  if (onTop && onBottom && e.SideChanged &&
      MessageDlg(S("Warning: This Line Item has parts on Top and Bottom. Change All to: ") +
                     (e.Top ? S("TOP") : S("BOTTOM")),
                 TMsgDlgType::mtConfirmation, mbYesNo, mbNo) != mrYes)
    e.SideChanged = false;

  const QString radioSide = e.Bot ? S("B") : S("T");
  QString sideText, partType;
  // Once forceSMT is set, by a machine THT choice on an SMT library package, every later part is
  // SMT.
  bool smt = e.SMT, forceSMT = false, decalMapFlag = false;
  for (const QString &ref : refs) {
    QString placed = S("U"), oldValue, oldPackage;
    int32_t x = 0, y = 0, rot = 0, inX = 0, inY = 0, inRot = 0;
    QString oldKey;
    bool countsPlaced = false, removed = false, wasStuffed = true;
    bool hasRow = LocateRefStr(ref);
    if (hasRow) {
      const auto f = [t](const char *name) { return t->FieldByName(S(name)); };
      placed = f("Placed").AsString();
      x = f("XLocation").AsInteger();
      y = f("YLocation").AsInteger();
      rot = f("Rotation").AsInteger();
      inX = f("InXLocation").AsInteger();
      inY = f("InYLocation").AsInteger();
      inRot = f("InRotation").AsInteger();
      const QString oldPartNum = f("PartNum").AsString();
      const QString oldDecal = f("PCBDecal").AsString();
      oldPackage = f("Package").AsString();
      oldValue = f("SCH_Value").AsString();
      wasStuffed = f("Stuffed").AsBoolean();
      oldKey = oldPackage == Unassigned ? QString() : oldDecal + QLatin1Char('@') + oldPackage;
      countsPlaced = placed == QLatin1String("T") || placed == QLatin1String("P");
      smt = f("SMT_Part").AsBoolean();
      if (e.PartKindChanged)
        smt = e.SMT;
      if (forceSMT)
        smt = true;
      // Runs for the first found row only: its part type is kept for re-added rows, and the
      // library decides SMT.
      if (sideText.isEmpty()) {
        partType = f("PartType").AsString();
        const std::optional<bool> libSMT =
            e.Package == Unassigned ? std::nullopt : LibraryPackage(e.Package);
        // A package unknown to the library takes the editor's SMT choice; a machine THT choice on
        // an SMT package is forced to SMT, and a requested change to THT is refused with a
        // message.
        if (!libSMT) {
          smt = e.SMT;
        } else if (e.Mach && e.THT) {
          smt = *libSMT;
          if (*libSMT)
            forceSMT = true;
          if (*libSMT && e.PartKindChanged) {
            ShowMessage(S("Error: SMT Package Selected. Can Not Assign as THT."));
            e.PartKindChanged = false;
            forceSMT = false;
          }
        }
      }
      sideText = f("Side").AsString();
      if (e.SideChanged || sideText.isEmpty())
        sideText = radioSide;
      // A changed part number deletes the row and appends it anew, carrying over the positions and
      // placement read above.
      if (oldPartNum != e.PartNum) {
        t->Delete();
        removed = true;
        hasRow = false;
      }
    }

    // A placed part ("T" or "P") whose decal@package key changed restarts from its input position
    // and is realigned, when AOT update is on.
    if (!alignKey.isEmpty() && countsPlaced && UpdateAOTEnabled() && alignKey != oldKey) {
      x = inX;
      y = inY;
      rot = inRot;
      ApplyDecalAlignment(alignKey, x, y, rot, sideText);
    }

    const auto set = [t](const char *name, const QVariant &v) {
      t->FieldByName(S(name)).SetValue(v);
    };
    // What the editor decides for a row, whether it is updated or added.
    const auto setEdited = [&] {
      set("BOM_Value", e.BOMValue);
      set("Desc", e.Description);
      set("PartNum", e.PartNum);
      set("Package", e.Package);
      set("PCBDecal", e.PCBDecal);
      set("Side", sideText);
      set("SMT_Part", smt);
      set("Stuffed", e.Stuffed);
      set("InPCB", e.InPCB);
      set("InSCH", e.InSCH);
      set("InBOM", e.InBOM);
      set("XLocation", x);
      set("YLocation", y);
      set("Rotation", rot);
    };
    if (hasRow) {
      // A "T" in an existing row's placement becomes "P".
      placed.replace(QLatin1Char('T'), QLatin1Char('P'));
      if (oldPackage != e.Package && e.Package != Unassigned && e.PCBDecal != Unassigned)
        decalMapFlag = true;
      t->Edit();
      if (!wasStuffed && e.Stuffed)
        set("PartType", QString());
      set("SCH_Value", oldValue.isEmpty() ? e.SCHValue : oldValue);
      setEdited();
      set("Placed", PlacedCodeFor(placed, e.Hand));
      t->Post();
    } else {
      // A new part, or a re-added part with a side change, takes the editor's side and SMT choice;
      // a re-added part otherwise keeps its old side and kind.
      if (e.SideChanged || !removed || sideText.isEmpty()) {
        sideText = radioSide;
        smt = e.SMT;
      }
      t->Append();
      set("RefStr", ref);
      set("SortNum", RefDesSequence(ref));
      set("RefType", RefDesPrefix(ref));
      set("PartType", partType);
      set("SCH_Value", oldValue.isEmpty() ? e.BOMValue : oldValue);
      set("BOM_Part", true);
      set("SCH_Part", false);
      setEdited();
      set("InXLocation", inX);
      set("InYLocation", inY);
      set("InRotation", inRot);
      // A placement the user chose counts for a moved or new part too.
      set("Placed", e.PlacementChanged ? PlacedCodeFor(placed, e.Hand) : placed);
      set("Status", 0);
      set("NodePntr", 0);
      set("PageNum", 0);
      set("PageColor", 0);
      set("BOMPntr", -1);
      t->Post();
    }
  }

  // Scans the whole table for a part with the same decal but another package; only then is the
  // user asked to give every part of that decal this package and SMT flag.
  if (e.Package != Unassigned && e.PCBDecal != Unassigned) {
    bool other = false;
    for (t->First(); !t->Eof() && !other; t->Next())
      other = t->FieldByName(S("PCBDecal")).AsString() == e.PCBDecal &&
              t->FieldByName(S("Package")).AsString() != e.Package;
    if (other) {
      decalMapFlag = true;
      if (MessageDlg(S("Update all ") + e.PCBDecal + S(" Decals to ") + e.Package + S(" ?"),
                     TMsgDlgType::mtConfirmation, mbYesNo, mbNo) == mrYes) {
        for (t->First(); !t->Eof(); t->Next())
          if (t->FieldByName(S("PCBDecal")).AsString() == e.PCBDecal) {
            t->Edit();
            t->FieldByName(S("Package")).SetValue(e.Package);
            t->FieldByName(S("SMT_Part")).SetValue(smt);
            t->Post();
          }
      }
    }
  }
  // The user decal map is set when the package changed or a clash was found, whatever the answer
  // to the question.
  if (AOTEnabled && decalMapFlag && e.Package != Unassigned && e.PCBDecal != Unassigned)
    SetUserDecalMap(e.PCBDecal, e.Package);
  return true;
}

// ToggleStuffed sets every listed part to the inverse of the first part's Stuffed flag, so a mixed
// list ends up all alike. The other flags set hand or machine placement and SMT (every flag except
// HandTHT). Parts not found are skipped; the result is false only when the first is not found.
bool SetPartFlags(const QString &refList, TPartFlags flags) {
  TDataTable *t = Bom();
  const QStringList refs = RefDesFields(refList);
  if (!Usable(t) || refs.isEmpty() || !LocateRefStr(refs.first()))
    return false;
  // For example, if the first part is fitted, every listed part becomes unfitted.
  const bool stuffed = !t->FieldByName(S("Stuffed")).AsBoolean();
  const bool hand = flags == TPartFlags::HandSMT || flags == TPartFlags::HandTHT;
  const bool smt = flags != TPartFlags::HandTHT;
  JobModified = true;
  for (const QString &ref : refs) {
    if (!LocateRefStr(ref))
      continue;
    const auto f = [t](const char *name) { return t->FieldByName(S(name)); };
    const bool wasStuffed = f("Stuffed").AsBoolean();
    const QString placed = f("Placed").AsString();
    t->Edit();
    if (flags == TPartFlags::ToggleStuffed) {
      // A part fitted again gets its part type from the build anew.
      if (stuffed && !wasStuffed)
        f("PartType").SetValue(QString());
      f("Stuffed").SetValue(stuffed);
    } else {
      f("Placed").SetValue(PlacedCodeFor(placed, hand));
      f("SMT_Part").SetValue(smt);
    }
    t->Post();
  }
  return true;
}

void MoveToPartType(const QString &refList, const QString &partType) {
  TDataTable *t = Bom();
  if (!Usable(t))
    return;
  for (const QString &ref : RefDesFields(refList)) {
    if (!LocateRefStr(ref))
      continue;
    const QString oldType = t->FieldByName(S("PartType")).AsString();
    QString desc = t->FieldByName(S("Desc")).AsString();
    t->Edit();
    // A description starting with the old type gets the new type in its place, e.g. "Resistor 10K"
    // becomes "Other 10K".
    if (!oldType.isEmpty() && desc.startsWith(oldType))
      t->FieldByName(S("Desc")).SetValue(partType + desc.mid(oldType.size()));
    t->FieldByName(S("PartType")).SetValue(partType);
    t->Post();
  }
}

// Stores each BOMArray entry's tree node handle and its index into NodePntr and BOMPntr, writing
// only the rows that differ; entries beyond the handle vector get node 0.
void WriteTreeHandles(const std::vector<int32_t> &handles) {
  TDataTable *t = Bom();
  if (!Usable(t))
    return;
  std::vector<std::tuple<int64_t, int32_t, int32_t>> changes;
  TModelSnapshot *snapshot = const_cast<TModelSnapshot *>(CurrentSnapshot());
  // With a snapshot, rows[i] pairs with BOMArray[i]; without one, rows are matched by designator.
  if (snapshot) {
    // The rows as the rebuild read them, in BOMArray's order.
    for (size_t i = 0; i < BOMArray.size(); ++i) {
      const TModelSnapshot::TRow &row = snapshot->rows[i];
      const int32_t node = i < handles.size() ? handles[i] : 0;
      if (row.NodeNull || row.BOMNull || row.NodePntr != node || row.BOMPntr != int64_t(i))
        changes.emplace_back(row.RowId, node, int32_t(i));
    }
  } else {
    QHash<QString, std::pair<int32_t, int32_t>> wanted; // RefStr -> (node, index)
    wanted.reserve(qsizetype(BOMArray.size()));
    for (size_t i = 0; i < BOMArray.size(); ++i)
      wanted.insert(BOMArray[i].RefStr, {i < handles.size() ? handles[i] : 0, int32_t(i)});
    {
      SQLite::Statement q(JobDb(), Sql(t, S("SELECT rowid, RefStr, NodePntr, BOMPntr FROM $T")));
      while (q.executeStep()) {
        const auto it = wanted.constFind(Text(q.getColumn(1)));
        if (it == wanted.constEnd())
          continue;
        if (q.getColumn(2).isNull() || q.getColumn(3).isNull() ||
            q.getColumn(2).getInt() != it->first || q.getColumn(3).getInt() != it->second)
          changes.emplace_back(q.getColumn(0).getInt64(), it->first, it->second);
      }
    }
  }
  if (!changes.empty()) {
    {
      TBulk bulk;
      SQLite::Statement u(JobDb(),
                          Sql(t, S("UPDATE $T SET NodePntr = ?, BOMPntr = ? WHERE rowid = ?")));
      for (const auto &[rowId, node, index] : changes) {
        u.bind(1, node);
        u.bind(2, index);
        u.bind(3, rowId);
        u.exec();
        u.reset();
      }
    }
    // Its own writes leave the snapshot as the table now is.
    if (snapshot) {
      sqlite3 *db = JobDb().getHandle();
      // The snapshot is updated only when the change count rose by exactly the rows written. The
      // changes follow the snapshot's row order, so one forward pass pairs them.
      if (sqlite3_get_autocommit(db) &&
          JobChanges(db) == snapshot->changes + int64_t(changes.size())) {
        for (size_t i = 0, c = 0; i < snapshot->rows.size() && c < changes.size(); ++i) {
          TModelSnapshot::TRow &row = snapshot->rows[i];
          if (row.RowId != std::get<0>(changes[c]))
            continue;
          row.NodePntr = std::get<1>(changes[c]);
          row.BOMPntr = std::get<2>(changes[c]);
          row.NodeNull = row.BOMNull = false;
          ++c;
        }
        snapshot->changes = JobChanges(db);
      } else {
        ForgetSnapshot();
      }
    }
  }
  // Leaves the cursor on the first row in designator order.
  t->SetIndexName(S("RefDesIndx"));
  t->First();
}

// Deletes the row of each listed designator the table holds; a closed table finds none.
void DeleteRefDesRows(const QString &refList) {
  for (const QString &ref : RefDesFields(refList))
    if (LocateRefStr(ref))
      Bom()->Delete();
}
