/*
 * Rebuilds CurPackage.Leads from each lead group's parameters. GenerateLeads drives one pass: it
 * carries old leads over count changes, then for each group sets CurLG and lays out grid, quad or
 * wizard leads, re-adds manual pins, adds the centre pin, sorts and settles name clashes. CurLG is
 * shared state: Group(), SideOfPin, AppendLead and QuadPinName all read it, so each call works on
 * whichever group it names. AppendLead starts each lead from the auto lead in OldLeads with the
 * same group and group pin id, and each step writes only the fields that lead's locks leave free.
 * GroupPinRanks exposes the same numbering order for LeadCarry.
 */
#include "LeadGen.h"

#include "Checked.h"
#include "LeadCarry.h"
#include "PackPicking.h"
#include "PackageDetails.h"
#include "PadRules.h"
#include "UtilRefDes.h"

#include <QSet>
#include <algorithm>
#include <vector>

namespace {

// Pin counts of a quad's sides: bottom and top rows, right and left columns.
struct TQuadSides {
  // Pins on the bottom row and again on the top row.
  int32_t P4 = 0;
  // Pins on the right column, which takes the odd pin left over.
  int32_t P8 = 0;
  int32_t P12 = 0;
};

TQuadSides QuadSides(const TLeadGroupRec &g) {
  TQuadSides s;
  s.P4 = g.RowCount;
  // PinCount 21, RowCount 5 gives P8 = (21 - 10 + 1) / 2 = 6 and P12 = 21 - 10 - 6 = 5.
  s.P8 = (g.PinCount - 2 * g.RowCount + 1) / 2;
  s.P12 = g.PinCount - 2 * g.RowCount - s.P8;
  return s;
}

// One axis of the edge alignment; 10 µm is the dead band around the axis.
int32_t AlignAxis(int32_t c, int32_t h, TLeadAlign align) {
  // Outside pulls a lead towards 0 by half its size and inside pushes it away: c = -500, h = 100
  // becomes -400 outside and -600 inside; c = 500 becomes 400 and 600.
  switch (align) {
  case laOutside:
    if (c < 10)
      c += h;
    if (c > 10)
      c -= h;
    break;
  case laInside:
    if (c < 10)
      c -= h;
    if (c > 10)
      c += h;
    break;
  case laCenter:
  case laOrigin:
    break;
  }
  return c;
}

TToePosition ApplyDefaultToe(TDefaultToe def, TToePosition toe) {
  switch (def) {
  case dtAuto:
    return toe;
  case dtNone:
    return toepNone;
  case dtTop:
    return toepTop;
  case dtBottom:
    return toepBottom;
  case dtLeft:
    return toepLeft;
  case dtRight:
    return toepRight;
  }
  // Reached only for a value outside the enumeration; the computed toe stands.
  return toe;
}

// Appends a fresh lead, or a copy of its generated predecessor, with its
// group, group pin id and running number; returns its index.
int AppendLead(TPackEditState &ed, int32_t groupPinID, int32_t number) {
  TID_Package &pkg = ed.CurPackage;
  pkg.Leads.emplace_back();
  TLeadRec &l = pkg.Leads.back();
  // Only an auto lead is taken as the predecessor, so a manual or centre lead that shares the
  // group pin id is never copied into a generated place.
  int old = -1;
  if (FindLeadByGroupPin(ed, ed.CurLG, groupPinID, old) &&
      ed.OldLeads[size_t(old)].PinType == ptAuto)
    l = ed.OldLeads[size_t(old)];
  if (!l.LockedPAD)
    l.LeadSMT = ed.Group().LeadSMT;
  l.GroupNumber = ed.CurLG;
  l.GroupPinID = groupPinID;
  l.Number = number;
  return int(pkg.Leads.size()) - 1;
}

// Place of a grid pin as the grid puts it, before locks and edge alignment.
struct TGridSlot {
  int32_t X = 0;
  int32_t Row = 0; // from the bottom, 0-based
};

// Places of all pins of the group in generation order: full rows of n pins
// from the bottom up, the last row holding the remaining pins.
std::vector<TGridSlot> GridSlots(const TLeadGroupRec &g, int32_t n, int32_t last) {
  // PinCount 7, RowCount 2, pitch 100: n = 4, last = 3; row 0 starts at CentringStart(4, 100) =
  // -150 (-150, -50, 50, 150), row 1 at CentringStart(3, 100) = -100 (-100, 0, 100).
  std::vector<TGridSlot> places;
  places.reserve(size_t(std::max<int32_t>(g.PinCount, 0)));
  int32_t sx = CentringStart(n, g.PinPitch);
  int32_t r = 0, c = 0;
  bool lastRow = false, shift = false;
  for (int32_t k = 0; k < g.PinCount; ++k) {
    places.push_back({CheckedAdd(CheckedMul(g.PinPitch, shift ? c + 1 : c), sx), r});
    ++c;
    // Two pins on the last row take the outer places of a full row: with n = 3 and pitch 100, sx
    // is -100 and the second pin jumps to 100, skipping 0.
    if (lastRow && last == 2 && c == 1 && n > 2)
      shift = true;
    if (c >= n) {
      c = 0;
      ++r;
      // The start of the last row is chosen only when the row before it fills; with one row the
      // first start already covers all pins.
      if (r + 1 == g.RowCount) {
        lastRow = true;
        if (last == 1)
          sx = 0;
        else if (last == 2)
          sx = -(CheckedMul(g.PinPitch, n - 1) / 2);
        else
          sx = CentringStart(last, g.PinPitch);
      }
    }
  }
  return places;
}

// Place of each grid pin (in generation order) in the order its numbers
// run, from 0. Numbers run in the order the choice names, whichever row is
// the short one; letter names count row by row (or column by column).
std::vector<int32_t> GridPinRanks(const TLeadGroupRec &g, const std::vector<TGridSlot> &places) {
  // Each pin gets a key (line, place along the line); sorting the keys gives the numbering order
  // and rank inverts it.
  const int32_t R = g.RowCount;
  const bool ttob = g.PinColOrder == pcoTtoB;
  const bool rtol = g.PinNumOrder == pnoRtoL;
  const bool ccw = g.PinNumOrder == pnoCCW;
  const size_t count = places.size();
  // Row 1 is the top row for "Top to Bottom", the bottom row otherwise.
  auto rowNum = [&](const TGridSlot &s) { return ttob ? R - s.Row : s.Row + 1; };
  const bool byColumn = g.PinNameStyle == pnsNCol || g.PinNameStyle == pnsACol;

  // Pins ordered line by line (rows, or columns by their X), each line in
  // its own direction. Counter-clockwise seen from the top: by rows the
  // first row runs left to right when it is the bottom row and right to
  // left when it is the top row, and the rows alternate.
  std::vector<int32_t> columns;
  // Columns are the distinct X values sorted, so a pin's column index is where its X falls among
  // them.
  if (byColumn) {
    for (const TGridSlot &s : places)
      columns.push_back(s.X);
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
  }
  struct TKey {
    int64_t Line = 0;
    int64_t Along = 0;
  };
  std::vector<TKey> keys(count);
  for (size_t k = 0; k < count; ++k) {
    const TGridSlot &s = places[k];
    if (!byColumn) {
      const int64_t line = rowNum(s) - 1;
      int64_t dir = rtol ? -1 : 1;
      // Example, counter-clockwise bottom to top on a 2x2 grid at X -50 and 50: keys (0,-50),
      // (0,50), (1,50), (1,-50) give ranks 0, 1, 3, 2, so the top-right pin is 3 and the top-left
      // 4.
      if (ccw)
        dir = (ttob ? -1 : 1) * (line % 2 == 0 ? 1 : -1);
      keys[k] = {line, dir * s.X};
    } else {
      const int64_t col = std::lower_bound(columns.begin(), columns.end(), s.X) - columns.begin();
      const int64_t line = rtol ? int64_t(columns.size()) - 1 - col : col;
      const int64_t dir = ccw && line % 2 == 1 ? -1 : 1;
      keys[k] = {line, dir * rowNum(s)};
    }
  }
  std::vector<size_t> order(count);
  for (size_t k = 0; k < count; ++k)
    order[k] = k;
  // Equal keys keep generation order, so the ranks are repeatable.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return keys[a].Line != keys[b].Line ? keys[a].Line < keys[b].Line
                                        : keys[a].Along < keys[b].Along;
  });
  std::vector<int32_t> rank(count);
  for (size_t r = 0; r < count; ++r)
    rank[order[r]] = int32_t(r);
  return rank;
}

// Names of the grid pins in generation order. Numbers run 1..N (after the
// base) in the order GridPinRanks gives; letter names take the row (or
// column) letter and the place in the row.
QStringList GridPinNames(const TLeadGroupRec &g, const std::vector<TGridSlot> &places,
                         int32_t base) {
  const int32_t R = g.RowCount;
  const bool ttob = g.PinColOrder == pcoTtoB;
  const bool rtol = g.PinNumOrder == pnoRtoL;
  const size_t count = places.size();
  auto rowNum = [&](const TGridSlot &s) { return ttob ? R - s.Row : s.Row + 1; };

  QStringList names;
  names.reserve(int(count));
  if (g.PinNameStyle == pnsARow || g.PinNameStyle == pnsACol) {
    // A row's pins come left to right in generation order.
    std::vector<int32_t> inRow(count > 0 ? size_t(places.back().Row) + 1 : 0, 0);
    std::vector<int32_t> place(count);
    for (size_t k = 0; k < count; ++k)
      place[k] = inRow[size_t(places[k].Row)]++;
    for (size_t k = 0; k < count; ++k) {
      const int32_t m = inRow[size_t(places[k].Row)];
      // Right to left counts a row of 3 as 3, 2, 1; otherwise 1, 2, 3.
      const int32_t col = rtol ? m - place[k] : place[k] + 1;
      if (g.PinNameStyle == pnsARow)
        names << RowLetters(rowNum(places[k])) + QString::number(col);
      else
        names << RowLetters(col) + QString::number(rowNum(places[k]));
    }
    return names;
  }
  for (const int32_t rank : GridPinRanks(g, places))
    names << QString::number(CheckedAdd(rank + 1, base));
  return names;
}

TToePosition GridToe(const TLeadGroupRec &g, const TLeadRec &l) {
  TToePosition toe = toepNone;
  // GW and multi-row discrete pins point up or down by the sign of Y, a single-row discrete by X;
  // BGA gets no toe.
  const bool byRow = g.Shape == ptGW || (g.Shape == ptDiscrete && g.RowCount > 1);
  if (byRow)
    toe = l.YPosition > 0 ? toepTop : toepBottom;
  else if (g.Shape == ptDiscrete)
    toe = l.XPosition > 0 ? toepRight : toepLeft;
  // A through-hole lead has no toe unless the group's default forces one.
  if (!l.LeadSMT)
    toe = toepNone;
  return ApplyDefaultToe(g.DefaultToe, toe);
}

// Plating and ring of a lead after its kind (surface-mount or through-hole).
void SetHoleValues(TPackEditState &ed, int index, bool clearRingLock) {
  TLeadRec &l = ed.CurPackage.Leads[size_t(index)];
  const TLeadGroupRec &g = ed.Group();
  // A surface-mount lead drops plating and its hole lock; the ring lock is cleared only when the
  // caller asks, which the quad does and the grid does not.
  if (l.LeadSMT) {
    l.LockedHole = false;
    if (clearRingLock)
      l.LockedAnnuRing = false;
    l.Plated = false;
    return;
  }
  if (!l.LockedPAD)
    l.Plated = g.Plated;
  if (!l.LockedAnnuRing)
    l.AnnularRing = GetAnnularRing(ed.CurPackage, index);
}

void CopyGroupLengths(TLeadRec &l, const TLeadGroupRec &g) {
  l.Slot = g.Slot;
  l.TopLength = g.TopLength;
  l.BotLength = g.BotLength;
  l.TopLengthText = g.TopLengthText;
  l.BotLengthText = g.BotLengthText;
}

void GenerateGrid(TPackEditState &ed, int32_t base, int32_t n, int32_t last) {
  // A copy of the group, read throughout while leads are appended.
  const TLeadGroupRec g = ed.Group();
  const int32_t sy = CentringStart(g.RowCount, g.RowPitch);
  const std::vector<TGridSlot> places = GridSlots(g, n, last);
  const QStringList names = GridPinNames(g, places, base);
  int32_t number = base;
  for (int32_t k = 0; k < g.PinCount; ++k, ++number) {
    const TGridSlot &slot = places[size_t(k)];
    const int idx = AppendLead(ed, k, number);
    TLeadRec &l = ed.CurPackage.Leads[size_t(idx)];
    if (!l.LockedPos) {
      l.XPosition = slot.X;
      // Rows are centred on 0: two rows at pitch 300 give sy = -150, so Y is -150 and 150.
      l.YPosition = CheckedAdd(CheckedMul(g.RowPitch, slot.Row), sy);
    }
    if (!l.LockedSize) {
      l.XSize = g.XSize;
      l.YSize = g.YSize;
      l.XSizeText = g.XSizeText;
      l.YSizeText = g.YSizeText;
    }
    // Alignment reads the half sizes, so it must follow the size step above.
    if (!l.LockedPos)
      AlignLeadToEdge(ed, idx);
    SetHoleValues(ed, idx, false);
    if (!l.LockedName)
      l.Name = names[k];
    // The toe reads the sign of the aligned position, so it comes after placement.
    if (!l.LockedPAD)
      l.Toe = GridToe(g, l);
    if (!l.LockedPinType)
      l.LType = g.LType;
    if (!l.LockedSize) {
      CopyGroupLengths(l, g);
      l.PinShape = g.PinShape;
      l.LeadStyle = g.LeadStyle;
      // Sides go by the pin's place in its own group, counted from 0.
      l.OnTop = SideOfPin(ed, k);
      l.ConOffsetX = l.OnTop ? g.ConTopX : g.ConBotX;
      l.ConOffsetY = l.OnTop ? g.ConTopY : g.ConBotY;
    }
  }
}

void GenerateQuad(TPackEditState &ed, int32_t base) {
  const TLeadGroupRec g = ed.Group();
  const TQuadSides q = QuadSides(g);
  const int32_t N = g.PinCount;
  // Sides run counter-clockwise from the bottom; top and left come after right in generation even
  // though their pins are laid out left to right and bottom to top.
  const int32_t sideCount[4] = {q.P4, q.P8, q.P4, q.P12};
  const TToePosition sideToe[4] = {toepBottom, toepRight, toepTop, toepLeft};
  int32_t k = 0, i = 0, side = 0, number = base, sx = 0, sy = 0;
  while (k < N) {
    // A side that is full (or has no pins) hands over to the next.
    while (side < 4 && i >= sideCount[side]) {
      ++side;
      i = 0;
    }
    if (side >= 4)
      break;
    const bool onRow = side == 0 || side == 2;
    // At a side's first pin its start is set: rows centred in X at half the row pitch below or
    // above 0, columns centred in Y at half the column pitch right or left.
    if (i == 0) {
      switch (side) {
      case 0:
        sx = CentringStart(q.P4, g.PinPitch);
        sy = -(g.RowPitch / 2);
        break;
      case 1:
        sy = CentringStart(q.P8, g.PinPitch);
        sx = g.ColPitch / 2;
        break;
      case 2:
        sx = CentringStart(q.P4, g.PinPitch);
        sy = g.RowPitch / 2;
        break;
      default:
        sy = CentringStart(q.P12, g.PinPitch);
        sx = -(g.ColPitch / 2);
        break;
      }
    }
    const int idx = AppendLead(ed, k, number);
    TLeadRec &l = ed.CurPackage.Leads[size_t(idx)];
    if (!l.LockedPos) {
      const int32_t step = CheckedMul(g.PinPitch, i);
      l.XPosition = onRow ? CheckedAdd(step, sx) : sx;
      l.YPosition = onRow ? sy : CheckedAdd(step, sy);
    }
    if (!l.LockedSize) {
      // Group sizes describe a row pin; column pins take them swapped, turned a quarter.
      l.XSize = onRow ? g.XSize : g.YSize;
      l.YSize = onRow ? g.YSize : g.XSize;
      l.XSizeText = onRow ? g.XSizeText : g.YSizeText;
      l.YSizeText = onRow ? g.YSizeText : g.XSizeText;
      // Counter-clockwise place in the group, counted from 0 like the grids.
      int32_t ccw = 0;
      switch (side) {
      case 0:
        ccw = i;
        break;
      case 1:
        ccw = q.P4 + i;
        break;
      case 2:
        // The top is generated left to right but counted counter-clockwise from its right end, so
        // its first pin gets the highest top place.
        ccw = 2 * q.P4 + q.P8 - 1 - i;
        break;
      default:
        ccw = N - 1 - i;
        break;
      }
      l.OnTop = SideOfPin(ed, ccw);
      l.ConOffsetX = l.OnTop ? g.ConTopX : g.ConBotX;
      const int32_t conY = l.OnTop ? g.ConTopY : g.ConBotY;
      // Only the bottom side keeps the group's Y offset; every other side takes it negated.
      l.ConOffsetY = side == 0 ? conY : -conY;
    }
    // Only the axis across the side is aligned, using the size just set.
    if (!l.LockedPos) {
      if (onRow)
        l.YPosition = AlignAxis(l.YPosition, l.YSize / 2, g.RowLeadAlign);
      else
        l.XPosition = AlignAxis(l.XPosition, l.XSize / 2, g.PinLeadAlign);
    }
    if (!l.LockedName) {
      // Each case gives a = counter-clockwise place + 1 + base; QuadPinName then turns it to the
      // pin-1 position.
      int32_t a = 0;
      if (side <= 1)
        a = l.Number + 1;
      else if (side == 2)
        a = 2 * q.P4 + q.P8 + base - i;
      else
        a = 2 * q.P4 + q.P8 + q.P12 + base - i;
      l.Name = QuadPinName(ed, a);
    }
    SetHoleValues(ed, idx, true);
    if (!l.LockedPAD)
      l.Toe = ApplyDefaultToe(g.DefaultToe, l.LeadSMT ? sideToe[side] : toepNone);
    if (!l.LockedPinType)
      l.LType = g.LType;
    if (!l.LockedSize) {
      CopyGroupLengths(l, g);
      l.PinShape = g.PinShape;
      l.LeadStyle = g.LeadStyle;
    }
    ++k;
    ++number;
    ++i;
  }
}

void GenerateOther(TPackEditState &ed) {
  // Wizard pins live in group 0 only and are copied whole, with no field regenerated.
  if (ed.CurLG != 0)
    return;
  for (const TLeadRec &old : ed.OldLeads)
    if (old.GroupNumber == 0 && old.PinType == ptAuto)
      ed.CurPackage.Leads.push_back(old);
}

} // namespace

int32_t CentringStart(int32_t m, int32_t pitch) {
  // m = 4, pitch 100: -100 * 1 = -100, then -50 for the even count, giving -150, -50, 50, 150; m =
  // 3 gives -100, 0, 100.
  int32_t start = -CheckedMul(pitch, (m - 1) / 2);
  if (m % 2 == 0)
    start = CheckedSub(start, pitch / 2);
  return start;
}

namespace {

// A generated name that a pin keeps by hand goes to the first free number,
// as re-numbering gives way: no two live pins bear one name.
void GiveWayToLockedNames(TID_Package &p) {
  // Names are compared trimmed and upper-cased, so " a1" clashes with "A1".
  QSet<QString> locked;
  for (const TLeadRec &l : p.Leads)
    if (!l.Deleted && l.LockedName)
      locked.insert(l.Name.trimmed().toUpper());
  if (locked.isEmpty())
    return;
  for (TLeadRec &l : p.Leads)
    if (!l.Deleted && !l.LockedName && locked.contains(l.Name.trimmed().toUpper()))
      l.Name = FreePinName(p, 1);
}

} // namespace

void GenerateLeads(TPackEditState &ed) {
  const int32_t saved = ed.CurLG;
  const int32_t groups = int32_t(ed.CurPackage.LeadGroups.size());
  // Carrying must come first so that AppendLead finds each old lead under its new group pin id.
  CarryLeadsOverCountChange(ed);
  for (int32_t g = 0; g < groups; ++g) {
    ed.CurLG = g;
    GenerateGroupLeads(ed);
  }
  // Manual pins come after every group is generated, so their number check sees all generated
  // numbers.
  for (int32_t g = 0; g < groups; ++g) {
    ed.CurLG = g;
    KeepManualLeads(ed);
  }
  // The centre pin belongs to group 0, and AddCenterPin reads Group() and SideOfPin through CurLG.
  ed.CurLG = 0;
  AddCenterPin(ed);
  SortLeadsByGroupPin(ed);
  GiveWayToLockedNames(ed.CurPackage);
  // The values generated with are recorded for the next count change and for LayoutLocks.
  ed.GeneratedGroups = ed.CurPackage.LeadGroups;
  ed.GeneratedCenterWidth = ed.CurPackage.CenterWidth;
  ed.GeneratedCenterHeight = ed.CurPackage.CenterHeight;
  ed.CurLG = saved;
}

void GenerateGroupLeads(TPackEditState &ed) {
  if (!ed.HasGroup(ed.CurLG))
    return;
  const TLeadGroupRec &g = ed.Group();
  if (g.Shape == ptOther) {
    GenerateOther(ed);
    return;
  }
  // No rows: the package is marked invalid and the group gets no leads.
  if (g.RowCount <= 0) {
    ed.PackageValid = false;
    return;
  }
  // Group 0 starts at NextPinNumber - 1, so with no leads yet its numbers start at 0 and its names
  // at 1.
  int32_t base = NextPinNumber(ed);
  if (ed.CurLG == 0)
    --base;
  // n is PinCount / RowCount rounded up; the 64-bit product keeps the test from overflowing.
  int32_t n = std::max<int32_t>(g.PinCount / g.RowCount, 0);
  while (int64_t(g.RowCount) * n < g.PinCount)
    ++n;
  // PinCount 7, RowCount 2: n = 4, last = 7 - 4 = 3.
  const int32_t last = g.PinCount - (g.RowCount - 1) * n;
  switch (g.Shape) {
  case ptGW:
  case ptBGA:
  case ptDiscrete:
    GenerateGrid(ed, base, n, last);
    break;
  case ptQuad:
    GenerateQuad(ed, base);
    break;
  case ptOther:
    break;
  }
}

void KeepManualLeads(TPackEditState &ed) {
  TLeadArray &leads = ed.CurPackage.Leads;
  for (const TLeadRec &old : ed.OldLeads) {
    if (old.PinType != ptManual || old.GroupNumber != ed.CurLG)
      continue;
    // A manual pin keeps its number unless some lead already has it; then it takes the highest
    // number plus one.
    const bool taken = std::any_of(leads.begin(), leads.end(),
                                   [&](const TLeadRec &l) { return l.Number == old.Number; });
    leads.push_back(old);
    if (taken)
      leads.back().Number = NextPinNumber(ed);
  }
}

void AddCenterPin(TPackEditState &ed) {
  TID_Package &pkg = ed.CurPackage;
  if (pkg.LeadGroups.empty())
    return;
  const TLeadGroupRec &g0 = pkg.LeadGroups[0];
  TLeadRec l;
  // Only the first old centre lead is reused.
  for (const TLeadRec &old : ed.OldLeads)
    if (old.PinType == ptCenter) {
      l = old;
      break;
    }
  // The position lock also keeps the size texts, which otherwise come from the form; the numeric
  // sizes follow the size lock.
  if (!l.LockedPos) {
    l.XPosition = 0;
    l.YPosition = 0;
    l.XSizeText = ed.Form.CenterWidth;
    l.YSizeText = ed.Form.CenterHeight;
  }
  if (!l.LockedSize) {
    l.XSize = pkg.CenterWidth;
    l.YSize = pkg.CenterHeight;
    l.TopLength = 0;
    l.BotLength = 0;
    l.TopLengthText = QStringLiteral("0");
    l.BotLengthText = QStringLiteral("0");
    l.PinShape = psRectangle;
    l.LeadStyle = lsSMTFlat;
    l.LeadSMT = g0.LeadSMT;
    l.ConOffsetX = g0.ConTopX;
    l.ConOffsetY = g0.ConTopY;
  }
  if (!l.LockedName) {
    // Numbered after every other lead, so it never shares a number.
    l.Number = NextPinNumber(ed);
    l.Name = QString::number(l.Number + 1);
  }
  l.LockedHole = false;
  l.LType = ltMount;
  l.Toe = toepNone;
  // The centre pin is nobody's numbered pin: after all others of group 0.
  l.OnTop = SideOfPin(ed, g0.PinCount);
  l.PinType = ptCenter;
  l.GroupNumber = ed.CurLG;
  l.GroupPinID = l.Number + 1;
  // The record is built either way; a centre pin not larger than 10 µm both ways is simply left
  // out.
  if (l.XSize > 10 && l.YSize > 10)
    pkg.Leads.push_back(l);
}

bool FindLeadByGroupPin(const TPackEditState &ed, int32_t groupNumber, int32_t groupPinID,
                        int &index) {
  // Searches OldLeads, not the leads being built.
  for (size_t i = 0; i < ed.OldLeads.size(); ++i)
    if (ed.OldLeads[i].GroupNumber == groupNumber && ed.OldLeads[i].GroupPinID == groupPinID) {
      index = int(i);
      return true;
    }
  index = -1;
  return false;
}

int32_t NextPinNumber(const TPackEditState &ed) {
  int32_t highest = 0;
  for (const TLeadRec &l : ed.CurPackage.Leads)
    highest = std::max(highest, l.Number);
  return CheckedAdd(highest, 1);
}

void SortLeadsByGroupPin(TPackEditState &ed) {
  std::stable_sort(ed.CurPackage.Leads.begin(), ed.CurPackage.Leads.end(),
                   [](const TLeadRec &a, const TLeadRec &b) {
                     if (a.GroupNumber != b.GroupNumber)
                       return a.GroupNumber < b.GroupNumber;
                     return a.GroupPinID < b.GroupPinID;
                   });
}

void AlignLeadToEdge(TPackEditState &ed, int lead) {
  if (!ed.HasGroup(ed.CurLG) || lead < 0 || lead >= int(ed.CurPackage.Leads.size()))
    return;
  const TLeadGroupRec &g = ed.Group();
  TLeadRec &l = ed.CurPackage.Leads[size_t(lead)];
  // Reads the lead's sizes, so they must be set before this call.
  l.YPosition = AlignAxis(l.YPosition, l.YSize / 2, g.RowLeadAlign);
  l.XPosition = AlignAxis(l.XPosition, l.XSize / 2, g.PinLeadAlign);
}

bool SideOfPin(const TPackEditState &ed, int32_t pin) {
  if (!ed.HasGroup(ed.CurLG))
    return true;
  const TLeadGroupRec &g = ed.Group();
  // PinCount 7: half is 3, so 1..N top puts pins 0 to 2 on top and 3 to 6 below; odd top puts
  // indices 0, 2, 4 and 6 on top.
  const int32_t half = g.PinCount / 2;
  switch (g.ConSides) {
  case csAllTop:
    return true;
  case csAllBottom:
    return false;
  case csOddTop:
    return pin % 2 == 0;
  case csOddBottom:
    return pin % 2 != 0;
  case cs1NTop:
    return pin < half;
  case cs1NBottom:
    return pin >= half;
  }
  return true;
}

namespace {

// The counter-clockwise number (from 1) that a quad's pin 1 has.
int32_t QuadPin1Start(const TPackEditState &ed, int32_t lg, const TLeadGroupRec &g) {
  const TQuadSides q = QuadSides(g);
  int32_t start = 1;
  // The pin-1 choices apply to group 0 only: A starts at the middle of the top side, B at the
  // middle of the left side.
  if (lg == 0) {
    if (ed.Form.Pin1PosABtn)
      start = q.P4 + q.P8 + 1 + q.P4 / 2;
    else if (ed.Form.Pin1PosBBtn)
      start = 2 * q.P4 + q.P8 + 1 + q.P12 / 2;
  }
  return start;
}

} // namespace

std::vector<int32_t> GroupPinRanks(const TPackEditState &ed, int32_t lg, const TLeadGroupRec &g) {
  std::vector<int32_t> ranks;
  const int32_t N = g.PinCount;
  // Counts outside 1..MaxPackagePins rank nothing, so LeadCarry carries nothing.
  if (g.RowCount <= 0 || N <= 0 || N > MaxPackagePins)
    return ranks;
  if (g.Shape == ptQuad) {
    const TQuadSides q = QuadSides(g);
    if (q.P8 < 0 || q.P12 < 0)
      return ranks;
    const int32_t start = QuadPin1Start(ed, lg, g);
    for (int32_t k = 0; k < N; ++k) {
      int32_t ccw = 0; // counter-clockwise place from 0, as the generator goes round
      if (k < q.P4)
        ccw = k;
      else if (k < q.P4 + q.P8)
        ccw = k;
      else if (k < 2 * q.P4 + q.P8)
        ccw = 2 * q.P4 + q.P8 - 1 - (k - q.P4 - q.P8);
      else
        ccw = N - 1 - (k - 2 * q.P4 - q.P8);
      // Rank is the counter-clockwise number moved to pin 1 and wrapped: N = 20, start 13 gives
      // ccw 12 rank 0 and ccw 0 rank 8.
      ranks.push_back(((ccw + 1 - start) % N + N) % N);
    }
  } else if (g.Shape == ptGW || g.Shape == ptBGA || g.Shape == ptDiscrete) {
    int32_t n = std::max<int32_t>(N / g.RowCount, 0);
    while (int64_t(g.RowCount) * n < N)
      ++n;
    const int32_t last = N - (g.RowCount - 1) * n;
    ranks = GridPinRanks(g, GridSlots(g, n, last));
  }
  // Only a true ordering of the pins can carry them over.
  std::vector<bool> seen(size_t(N), false);
  for (const int32_t r : ranks) {
    if (r < 0 || r >= N || seen[size_t(r)])
      return {};
    seen[size_t(r)] = true;
  }
  if (int32_t(ranks.size()) != N)
    return {};
  return ranks;
}

QString QuadPinName(const TPackEditState &ed, int32_t number) {
  if (!ed.HasGroup(ed.CurLG))
    return QString::number(number);
  const TLeadGroupRec &g = ed.Group();
  const int32_t start = QuadPin1Start(ed, ed.CurLG, g);
  // N = 20, start 13: number 1 gives m = -11, wrapped to 9; number 13 gives 1.
  int32_t m = number - start + 1;
  if (m <= 0)
    m += g.PinCount;
  return QString::number(m);
}

int32_t NextGroupPinID(const TPackEditState &ed, int32_t lg) {
  // Starts at -1 so an empty group yields 0.
  int32_t highest = -1;
  for (const TLeadRec &l : ed.CurPackage.Leads)
    if (l.GroupNumber == lg)
      highest = std::max(highest, l.GroupPinID);
  return highest + 1;
}

void DeleteGroupLeads(TPackEditState &ed, int32_t lg) {
  // Leads are only marked, so indices into Leads stay valid.
  for (TLeadRec &l : ed.CurPackage.Leads)
    if (l.GroupNumber == lg)
      l.Deleted = true;
}
