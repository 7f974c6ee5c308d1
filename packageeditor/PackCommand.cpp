/*
 * Turns a typed package-editor command line into one TPackCommand and runs it against a
 * TPackCommandTarget. ParsePackCommand only reads text and asks a pinExists callback whether a
 * whole name is a pin. RunPackCommandLine then checks pins, lead groups and grid limits through
 * the target, and beeps when the target refuses. Origin and align moves push onto the target's
 * origin stack, so a later bare O can pop them. CommandHelpLines supplies hint text per command
 * letter and shares no state with the rest.
 */
#include "PackCommand.h"

#include "PackViewGrid.h"
#include "UtilText.h"

#include <cmath>
#include <limits>

namespace {

// Blank or whitespace-only text is refused before ParseDimension sees it, so an empty field counts
// as absent; a missing grid Y, for example, then copies X.
bool ParseLength(const QString &text, int32_t &value, QChar &unit) {
  return !text.trimmed().isEmpty() && ParseDimension(text, value, unit);
}

// A position: a length too large for a number is still one, beyond every
// range, so that the range check refuses it with its message.
bool ParsePosition(const QString &text, int32_t &value, QChar &unit) {
  // Text that reads as an in-range length is taken as it stands; only text that fails is read
  // again as a double.
  if (ParseLength(text, value, unit))
    return true;
  double read = 0;
  // NaN has no side to clamp to, so it is refused.
  if (text.trimmed().isEmpty() || !ParseDimensionValue(text, read, unit) || std::isnan(read))
    return false;
  // Using -max rather than the int32 minimum keeps CheckedSub(0, value) representable, which the
  // origin command applies to X and Y.
  value = read < 0 ? -std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::max();
  return true;
}

// A plain decimal number, then read as a position.
bool ParseNumber(const QString &text, int32_t &value) {
  QChar unit;
  // The unit ParsePosition reports is discarded, so align and move numbers carry no unit of their
  // own.
  return IsFloatStr(text) && ParsePosition(text, value, unit);
}

// The pin name and edge of an operand: a whole pin name wins over an edge letter.
TPinOperand SplitEdge(const QString &name, const std::function<bool(const QString &)> &pinExists) {
  TPinOperand op;
  op.Valid = true;
  op.Name = name;
  // Names under two characters, and names that are already pins, stay whole with edge 'C': "T"
  // stays pin T, and if pin "12T" exists it is not split.
  if (name.size() < 2 || pinExists(name))
    return op;
  const QChar last = name.back().toUpper();
  // Otherwise a trailing B, C, L, R or T becomes the edge, so "12T" with no such pin gives name
  // "12" and edge 'T'. Valid is set without checking the shortened name; the runner finds that
  // out.
  if (QStringLiteral("BCLRT").contains(last)) {
    op.Edge = last;
    op.Name.chop(1);
  }
  return op;
}

// The next operand of the line as a pin ("P 12" and "P12" are the same).
TPinOperand NextPin(QString &rest, const std::function<bool(const QString &)> &pinExists) {
  QString field = NextField(rest);
  if (field == QLatin1String("P"))
    field += NextField(rest);
  // The test is against uppercase 'P', so callers pass uppercased text; a failure returns a
  // default operand with Valid false.
  if (field.size() < 2 || !field.startsWith(QLatin1Char('P')))
    return {};
  return SplitEdge(field.mid(1), pinExists);
}

} // namespace

void CommandHelpLines(QChar letter, QString &l1, QString &l2, QString &l3) {
  // All three lines are cleared first, so an unknown letter leaves them empty; only 'O' fills the
  // third line.
  l1.clear();
  l2.clear();
  l3.clear();
  switch (letter.toUpper().unicode()) {
  case 'A':
    l1 = QStringLiteral("Align Pin Select:  A P n [x y]/P n]");
    l2 = QStringLiteral("Align Pin Select:  A P n [x y]/P n] [T/L/R/B (drag by)]");
    break;
  case 'D':
    l1 = QStringLiteral("Drag: Dn [T/B/L/R/C (drag by)]");
    l2 = QStringLiteral("Drag By: Top Bottom Left Right Center)");
    break;
  case 'G':
    l1 = QStringLiteral("Grid: G x [y]  (Both in Same Units)");
    l2 = QStringLiteral("Grid Dot: GD space  (Same Dot Grid in X and Y)");
    break;
  case 'L':
    l1 = QStringLiteral("Lead Group: L n");
    l2 = QStringLiteral("Select Lead Group");
    break;
  case 'M':
    l1 = QStringLiteral("Move Pin Select:  M P n x y");
    l2 = QStringLiteral("Move Pin to X Y");
    break;
  case 'O':
    l1 = QStringLiteral("Origin X/Y Select:  O  [x y]");
    l2 = QStringLiteral("Origin Pin Select:  O P  n [T/L/R/B (drag by)]");
    l3 = QStringLiteral("Origin Reset:       O R   (For LG > 1)");
    break;
  case 'P':
    l1 = QStringLiteral("Pin Select: P  n");
    l2 = QStringLiteral("Select without mouse pickup");
    break;
  case 'S':
    l1 = QStringLiteral("Search X/Y: S x [y]");
    l2 = QStringLiteral("Find closest location");
    break;
  default:
    break;
  }
}

TPackCommand ParsePackCommand(const QString &line,
                              const std::function<bool(const QString &)> &pinExists) {
  TPackCommand c;
  // first and second come from the untrimmed line, so G, GD, S, P and L must start at the first
  // character and need one more. O, A and M are matched on the trimmed, uppercased copy and allow
  // leading blanks.
  const QChar first = line.isEmpty() ? QChar() : line[0].toUpper();
  const QChar second = line.size() > 1 ? line[1].toUpper() : QChar();
  const QString upper = UpperCaseAscii(TrimBlanks(line));
  if (line.size() > 1 && first == QLatin1Char('G') && second != QLatin1Char('D')) {
    c.Kind = TPackCmdKind::Grid;
    QString rest = line.mid(1);
    const QString x = NextField(rest);
    QChar yUnit;
    c.HasX = ParseLength(x, c.X, c.Unit);
    // Y is read only when X read; with one value Y copies X, so "G 0.5" gives a square grid. Y's
    // unit is dropped.
    c.HasY = c.HasX && ParseLength(rest, c.Y, yUnit);
    if (c.HasX && !c.HasY) {
      c.Y = c.X;
      c.HasY = true;
    }
  } else if (line.size() > 1 && first == QLatin1Char('G')) {
    c.Kind = TPackCmdKind::GridDot;
    QString rest = line.mid(2);
    c.HasX = ParseLength(NextField(rest), c.X, c.Unit);
  } else if (line.size() > 1 && first == QLatin1Char('S')) {
    c.Kind = TPackCmdKind::Position;
    QString rest = line.mid(1);
    const QString x = NextField(rest);
    QChar yUnit;
    c.HasX = ParsePosition(x, c.X, c.Unit);
    // X and Y are read independently; the runner acts only when both read.
    c.HasY = ParsePosition(rest, c.Y, yUnit);
  } else if (line.size() > 1 && first == QLatin1Char('P')) {
    c.Kind = TPackCmdKind::SelectPin;
    // "p12t" gives name "12" with edge T unless a pin "12T" exists; the runner passes on only the
    // name.
    QString rest = UpperCaseAscii(TrimBlanks(line.mid(1)));
    const QString name = NextField(rest);
    if (!name.isEmpty())
      c.Pin = SplitEdge(name, pinExists);
  } else if (line.size() > 1 && first == QLatin1Char('L')) {
    c.Kind = TPackCmdKind::LeadGroup;
    QString rest = UpperCaseAscii(TrimBlanks(line.mid(1)));
    // Leading non-digits are dropped while two or more characters remain: "LG 3" becomes "G 3",
    // then " 3", then "3".
    while (rest.size() >= 2 && !rest[0].isDigit())
      rest.remove(0, 1);
    int digits = 0;
    while (digits < rest.size() && rest[digits].isDigit())
      ++digits;
    const QString n = rest.left(digits);
    // Only the first digit run counts. If it is not an integer, LeadGroup stays 0, which the
    // runner refuses with a beep.
    c.LeadGroup = IsIntStr(n) ? n.toInt() : 0;
  } else if (upper.startsWith(QLatin1Char('O'))) {
    c.Kind = TPackCmdKind::Origin;
    QString rest = TrimBlanks(upper.mid(1));
    // A bare O, or O with one letter, pops; "O R" also resets the current group.
    if (rest.size() <= 1) {
      c.OriginPop = true;
      c.OriginReset = rest == QLatin1String("R");
    } else if (rest.startsWith(QLatin1Char('P'))) {
      c.Pin = NextPin(rest, pinExists);
    } else {
      const QString x = NextField(rest);
      QChar yUnit;
      c.HasX = ParsePosition(x, c.X, c.Unit);
      // Y takes X's value while HasY stays false; the runner checks only HasX.
      c.HasY = c.HasX && ParsePosition(rest, c.Y, yUnit);
      if (c.HasX && !c.HasY)
        c.Y = c.X;
    }
  } else if (upper.startsWith(QLatin1Char('A')) || upper.startsWith(QLatin1Char('M'))) {
    c.Kind = upper.startsWith(QLatin1Char('A')) ? TPackCmdKind::Align : TPackCmdKind::Move;
    QString rest = TrimBlanks(upper.mid(1));
    c.Pin = NextPin(rest, pinExists);
    // A second operand starting with P is a target pin ("A P1 P2"); otherwise both numbers must
    // read, or the command is Failed.
    const QString peek = TrimBlanks(rest);
    if (peek.startsWith(QLatin1Char('P'))) {
      c.Target = NextPin(rest, pinExists);
      c.Failed = !c.Target.Valid;
    } else {
      c.HasX = ParseNumber(NextField(rest), c.X);
      c.HasY = ParseNumber(NextField(rest), c.Y);
      c.Failed = !c.HasX || !c.HasY;
    }
    // An unreadable first pin fails the command, whatever followed.
    c.Failed = c.Failed || !c.Pin.Valid;
  }
  return c;
}

bool RunPackCommandLine(const QString &line, TPackCommandTarget &t) {
  const TPackCommand c =
      ParsePackCommand(line, [&t](const QString &name) { return t.PinExists(name); });
  switch (c.Kind) {
  case TPackCmdKind::None:
    // Kind None means no command letter matched.
    return false;
  case TPackCmdKind::Grid:
    // An unreadable grid still takes the line: the case returns true and nothing changes.
    if (c.HasX)
      t.SetGrid(c.X, c.Y, c.Unit);
    return true;
  case TPackCmdKind::GridDot:
    if (c.HasX && c.X < MinGridDotSpacing)
      t.Beep(); // no dots at or below zero, nor too dense to see
    else if (c.HasX)
      t.SetGridDot(c.X, c.Unit);
    return true;
  case TPackCmdKind::Position:
    if (c.HasX && c.HasY)
      t.SetPosition(c.X, c.Y);
    return true;
  case TPackCmdKind::SelectPin:
    if (c.Pin.Valid)
      t.SelectPin(c.Pin.Name);
    return true;
  case TPackCmdKind::LeadGroup:
    // Typed groups count from 1 and the target's from 0: "L 2" selects index 1. A 0, or a number
    // past LeadGroupCount, beeps.
    if (c.LeadGroup >= 1 && c.LeadGroup <= t.LeadGroupCount())
      t.SelectLeadGroup(c.LeadGroup - 1);
    else
      t.Beep();
    return true;
  // Each move pushes the negation of the pair it passed to SetOriginXY or AlignPin, and a pop
  // hands the popped pair straight back to SetOriginXY.
  case TPackCmdKind::Origin:
    if (c.OriginPop) {
      if (t.OrigHasXY()) {
        int32_t x = 0, y = 0;
        t.OrigPop(x, y);
        t.SetOriginXY(x, y, QLatin1Char('M'));
      }
      if (c.OriginReset)
        t.OrigResetCurrent();
    } else if (c.Pin.Valid) {
      int32_t x = 0, y = 0;
      QChar unit;
      // The position the target reports for the pin and edge is pushed; the unit it reports is
      // unused.
      t.SetOriginPin(c.Pin.Name, c.Pin.Edge, x, y, unit);
      t.OrigPush(x, y);
    } else if (c.HasX) {
      // Only a move that was made can be undone by a pop.
      if (t.SetOriginXY(CheckedSub(0, c.X), CheckedSub(0, c.Y), c.Unit))
        t.OrigPush(c.X, c.Y);
    }
    return true;
  case TPackCmdKind::Align: {
    int32_t id = -1, lg = -1, px = 0, py = 0;
    bool failed = c.Failed;
    // The pin's edge offset is added, so the chosen edge is aligned rather than the pin's own
    // point.
    if (c.Pin.Valid)
      t.GetPinInfo(c.Pin.Name, id, lg, px, py);
    if (id >= 0) {
      int32_t ex = 0, ey = 0;
      t.EdgeOffset(id, c.Pin.Edge, ex, ey);
      px = CheckedAdd(px, ex);
      py = CheckedAdd(py, ey);
    }
    // Typed numbers are the target as read; a target pin replaces them with its position plus its
    // own edge offset.
    int32_t tx = c.X, ty = c.Y;
    if (!failed && c.Target.Valid) {
      int32_t tid = -1, tlg = -1;
      t.GetPinInfo(c.Target.Name, tid, tlg, tx, ty);
      if (tid < 0 || tlg < 0) {
        failed = true;
      } else {
        int32_t ex = 0, ey = 0;
        t.EdgeOffset(tid, c.Target.Edge, ex, ey);
        tx = CheckedAdd(tx, ex);
        ty = CheckedAdd(ty, ey);
      }
    }
    // Align beeps on any failure and needs the pin in a group above 0; Move below accepts group 0.
    if (failed || id < 0 || lg <= 0) {
      t.Beep();
      return true;
    }
    // The shift is pin minus target: pin edge (1000, 2000) and target (0, 0) give dx 1000, dy
    // 2000, and (-1000, -2000) is pushed if AlignPin accepts.
    const int32_t dx = CheckedSub(px, tx), dy = CheckedSub(py, ty);
    if (t.AlignPin(c.Pin.Name, lg, dx, dy))
      t.OrigPush(CheckedSub(0, dx), CheckedSub(0, dy));
    return true;
  }
  case TPackCmdKind::Move: {
    int32_t id = -1, lg = -1, px = 0, py = 0;
    // Move fails silently, with no beep.
    if (c.Failed || !c.Pin.Valid)
      return true;
    t.GetPinInfo(c.Pin.Name, id, lg, px, py);
    if (id < 0 || lg < 0)
      return true;
    // Moving to a target pin uses the target's GetPinInfo position; neither edge offset applies.
    if (c.Target.Valid) {
      int32_t tid = -1, tlg = -1, tx = 0, ty = 0;
      t.GetPinInfo(c.Target.Name, tid, tlg, tx, ty);
      if (tid >= 0)
        t.MovePin(c.Pin.Name, tx, ty);
      return true;
    }
    // Subtracting the offset puts position plus offset on X, Y: offset (0, 500) and typed (1000,
    // 1000) give MovePin(1000, 500).
    int32_t ex = 0, ey = 0;
    t.EdgeOffset(id, c.Pin.Edge, ex, ey);
    t.MovePin(c.Pin.Name, CheckedSub(c.X, ex), CheckedSub(c.Y, ey));
    return true;
  }
  }
  // Reached only for a Kind outside the named cases.
  return false;
}
