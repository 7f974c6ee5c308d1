/*
 * Reads the rule files in the editor's data folder into the editor state and turns those rules
 * into sizes. The IPC table and lead-type names go into the state, and the through-hole ring edits
 * go into its form. The drill table and adder go into the globals DrillSizes, DrillSizeCount and
 * DrillAdder. ApplyIPCLeadType picks a table row by lead type and density, scales the values by
 * the sliders and rounds them up to the row's steps. CalcDrillSize, GetAnnularRing and
 * PadSizeFromRules derive a lead's drill, ring and pad. The drill and pad functions read the drill
 * globals that ReadDrillRules fills.
 */
#include "PadRules.h"

#include "LeadHole.h"

#include "Checked.h"
#include "Messages.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace {

// Lines of a rule file; false when it cannot be read.
bool ReadRuleLines(const QString &path, QStringList &lines) {
  // A missing file and one whose read throws both give false; callers do not tell the two apart.
  if (!QFileInfo::exists(path))
    return false;
  try {
    lines = ReadTextLines(path);
  } catch (const std::exception &) {
    return false;
  }
  // Blank lines after the last entry hold nothing (an editor often leaves one).
  while (!lines.isEmpty() && TrimBlanks(lines.last()).isEmpty())
    lines.removeLast();
  return true;
}

QString RulePath(const TPackEditState &ed, const QString &name) {
  return QDir(ed.PackDataDir).filePath(name);
}

// Reads the IPC table; false when the file is missing.
bool ReadIPCTable(TPackEditState &ed) {
  // Each lead type takes one name line followed by IPCRuleColumns lines holding one number each,
  // in millimetres.
  QStringList lines;
  if (!ReadRuleLines(RulePath(ed, IPCRulesFileName), lines))
    return false;
  int row = 0;
  qsizetype i = 0;
  while (i < lines.size()) {
    // The check comes before the name is appended, so the name list never holds more entries than
    // the table has rows.
    if (row == MaxIPCLeadTypes) {
      // The table has room for this many; more would write past it.
      ShowMessage(QStringLiteral("Too Many IPC Lead Types: Only the First %1 Are Used.")
                      .arg(MaxIPCLeadTypes));
      return true;
    }
    ed.Form.IPCLeadType.append(lines[i++]);
    TIPCRuleRow &cells = ed.IPCRules[size_t(row)];
    ++row;
    for (int col = 0; col < IPCRuleColumns; ++col) {
      // A file that ends inside a row leaves the rest of that row at the zeros ReadIPCRules wrote,
      // and still counts as read.
      if (i >= lines.size())
        return true;
      const QString line = lines[i++];
      QString rest = line;
      // Only the first field of the line is used; anything after it is ignored.
      const QString field = NextField(rest);
      bool ok = IsFloatStr(field);
      int32_t value = 0;
      if (ok) {
        try {
          // Millimetres become micrometres: "0.55" gives 550. A value too large for int32 comes
          // back as ERangeError and is reported as bad input.
          value = RoundToInt(field.toDouble(&ok) * 1000.0);
        } catch (const ERangeError &) {
          ok = false;
        }
      }
      if (!ok) {
        ShowMessage(QStringLiteral("Bad IPC Rule File Input : ") + line);
        // Reading stops at the first bad value. Earlier rows stay filled, and the result is true
        // because the file was there.
        return true;
      }
      cells[size_t(col)] = value;
    }
  }
  return true;
}

// Reads the through-hole rules into the ring edits; false when neither file exists.
bool ReadThruRules(TPackEditState &ed) {
  // The edits are cleared first, so a missing file leaves them empty rather than holding the
  // previous values.
  TPackEditSettings &f = ed.Form;
  for (QString *edit :
       {&f.BigHole, &f.BigHoleRing, &f.MedHole, &f.MedHoleRing, &f.SmallHoleRing, &f.PADRound})
    edit->clear();
  QStringList lines;
  QString path = RulePath(ed, ThruRulesUserFileName);
  if (!QFileInfo::exists(path))
    path = RulePath(ed, ThruRulesFileName);
  if (!ReadRuleLines(path, lines))
    return false;
  QString *const targets[4][2] = {{&f.BigHole, &f.BigHoleRing},
                                  {&f.MedHole, &f.MedHoleRing},
                                  {&f.SmallHoleRing, nullptr},
                                  {&f.PADRound, nullptr}};
  for (int n = 0; n < 4 && n < lines.size(); ++n) {
    QString line = lines[n];
    for (QString *edit : targets[n])
      if (edit)
        *edit = NextField(line);
  }
  return true;
}

QString ItemText(const TPackEditState &ed, int index) {
  const QStringList &items = ed.Form.IPCLeadType;
  // An index outside the list, such as -1, gives an empty name.
  return index >= 0 && index < items.size() ? items[index] : QString();
}

} // namespace

int32_t RoundUpToStep(int32_t value, int32_t step) {
  if (step == 0)
    step = 1;
  // Adding 0.4999 before rounding lifts any remainder to the next step. For example, 1020 with
  // step 50 gives 20.4 + 0.4999 = 20.8999, which rounds to 21 and returns 1050. An exact 1000
  // gives 20.4999, which rounds to 20 and returns 1000.
  const int32_t n = RoundToInt(double(value) / double(step) + 0.4999);
  return CheckedMul(n, step);
}

void ApplySliderFactor(int position, int32_t size, int32_t &goal) {
  // Position 30 gives factor 1, 0 gives 0.1 and 60 gives 10. For example, size 1000, goal 200 and
  // position 45 give factor 10^0.5 ≈ 3.162. That makes 1200 × 3.162 ≈ 3795, so goal becomes 2795.
  const double factor = std::pow(10.0, position * 2.0 / 60.0 - 1.0);
  goal = CheckedSub(RoundToInt(factor * (double(size) + double(goal))), size);
}

QString ShortMMText(int32_t microns) {
  // With 15 significant digits the 'g' format drops trailing zeros: 350 gives "0.35" and 1000
  // gives "1".
  return QString::number(microns / 1000.0, 'g', 15);
}

QString EditMMText(int32_t microns) {
  QString text = ShortMMText(microns);
  if (!text.contains(QLatin1Char('.')))
    text += QStringLiteral(".0");
  return text;
}

void ReadIPCRules(TPackEditState &ed) {
  // The list, the index and the table are reset before reading, so a missing or short file leaves
  // zeros and no stale entries.
  ed.Form.IPCLeadType.clear();
  ed.Form.IPCLeadTypeIndex = -1;
  for (TIPCRuleRow &row : ed.IPCRules)
    row.fill(0);
  // Both files are read before the check, so a missing IPC file does not keep the through-hole
  // rules from loading.
  const bool haveIPC = ReadIPCTable(ed);
  const bool haveThru = ReadThruRules(ed);
  if (!haveIPC || !haveThru)
    ShowMessage(QStringLiteral("Missing IPC or Thru Hole Rules."));
  ed.Form.IPCLeadTypeIndex = ed.Form.IPCLeadType.isEmpty() ? -1 : 0;
  ed.Form.IPCMax = false;
  ed.Form.IPCMed = true;
  ed.Form.IPCMin = false;
  // With no lead types the index is -1, and ApplyIPCLeadType then falls back to the first,
  // zero-filled row.
  ApplyIPCLeadType(ed, ipcAll);
}

void ReadDrillRules(TPackEditState &ed) {
  // Resetting the count makes a second read replace the table rather than add to it.
  DrillSizeCount = 0;
  DrillAdder = 0;
  QStringList lines;
  QString path = RulePath(ed, DrillRulesUserFileName);
  if (!QFileInfo::exists(path))
    path = RulePath(ed, DrillRulesFileName);
  if (!ReadRuleLines(path, lines))
    return;
  for (const QString &raw : lines) {
    // Upper-casing lets "adder" match. Any other line is taken as a size when its first field
    // parses as a dimension.
    QString line = UpperCaseAscii(raw);
    const QString first = NextField(line);
    int32_t microns = 0;
    QChar unit;
    if (first == QLatin1String("ADDER")) {
      // An ADDER line whose value does not parse sets the adder to 0. A later ADDER line overrides
      // an earlier one.
      DrillAdder = ParseDimension(NextField(line), microns, unit) ? microns : 0;
      continue;
    }
    // A line whose first field is neither ADDER nor a dimension is skipped.
    if (!ParseDimension(first, microns, unit))
      continue;
    // A full table keeps replacing its last entry.
    const int slot = DrillSizeCount < MaxDrillSizes ? DrillSizeCount++ : MaxDrillSizes - 1;
    DrillSizes[slot].Size = microns;
    DrillSizes[slot].Units = unit;
  }
}

void ApplyIPCLeadType(TPackEditState &ed, unsigned which) {
  // The package is marked changed even when there is no current group to update.
  ed.PackageChanged = true;
  const TPackEditSettings &f = ed.Form;
  // Rows are numbered from 1 here. An index outside the table falls back to row 1.
  int row = f.IPCLeadTypeIndex + 1;
  if (f.IPCLeadTypeIndex < 0 || f.IPCLeadTypeIndex >= MaxIPCLeadTypes)
    row = 1;
  // The density is 2 for Min, 1 for Med and 0 for Max; Min wins when several flags are set.
  // Columns 1–6 hold toe value and step pairs, 7–12 heel and 13–18 side. For Med (d = 1) this
  // reads toe 3, toe step 4, heel 9, heel step 10, side 15 and side step 16.
  const int d = f.IPCMin ? 2 : f.IPCMed ? 1 : 0;
  const TIPCRuleRow &cells = ed.IPCRules[size_t(row - 1)];
  auto cell = [&](int column) { return cells[size_t(column - 1)]; };
  int32_t toe = cell(2 * d + 1);
  int32_t heel = cell(2 * d + 7);
  int32_t side = cell(2 * d + 13);
  ed.IPCToeRound = cell(2 * d + 2);
  ed.IPCHeelRound = cell(2 * d + 8);
  ed.IPCSideRound = cell(2 * d + 14);
  // The round steps are stored even when there is no group to apply them to.
  if (!ed.HasGroup(ed.CurLG))
    return;
  TLeadGroupRec &g = ed.Group();
  g.DecalRuleName = ItemText(ed, row - 1);

  // Toe and heel are scaled against the longer lead dimension, and side against the shorter one.
  const int32_t length = std::max(g.XSize, g.YSize);
  const int32_t width = std::min(g.XSize, g.YSize);
  ApplySliderFactor(f.ToeBar, length, toe);
  ApplySliderFactor(f.HeelBar, length, heel);
  ApplySliderFactor(f.SideBar, width, side);

  const bool wasEnabled = ed.EventsEnabled;
  // EventsEnabled is restored to its previous value rather than to true, so a call made while
  // events were already off leaves them off.
  ed.EventsEnabled = false;
  if (which & ipcToe) {
    // For example, a scaled toe of 1020 with step 50 becomes 1050, which the edit shows as "1.05".
    g.ToeSize = RoundUpToStep(toe, ed.IPCToeRound);
    ed.Form.ToeSize = EditMMText(g.ToeSize);
  }
  if (which & ipcHeel) {
    g.HeelSize = RoundUpToStep(heel, ed.IPCHeelRound);
    ed.Form.HeelSize = EditMMText(g.HeelSize);
  }
  if (which & ipcSide) {
    g.SideSize = RoundUpToStep(side, ed.IPCSideRound);
    ed.Form.SideSize = EditMMText(g.SideSize);
  }
  ed.EventsEnabled = wasEnabled;
}

void SelectIPCLeadType(TPackEditState &ed, const QString &name) {
  const QString wanted = UpperCaseAscii(name);
  const QStringList &items = ed.Form.IPCLeadType;
  // With no match the first item is selected, or -1 when the list is empty.
  int found = items.isEmpty() ? -1 : 0;
  for (int i = 0; i < items.size(); ++i)
    if (UpperCaseAscii(items[i]) == wanted) {
      found = i;
      break;
    }
  ed.Form.IPCLeadTypeIndex = found;
  ApplyIPCLeadType(ed, ipcAll);
}

namespace {

struct TPitchRange {
  QString Family; // the name before ", Pitch"
  QString Relation;
  double Limit = 0; // µm
};

bool ParsePitchRange(const QString &name, TPitchRange &range) {
  static const QRegularExpression form(
      QStringLiteral("^(.*),\\s*Pitch\\s*(<=|>=|<|>)\\s*([0-9]+(?:\\.[0-9]*)?)\\s*mm\\s*$"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = form.match(name.trimmed());
  if (!m.hasMatch())
    return false;
  // The family is upper-cased so that family comparisons ignore case. The limit becomes
  // micrometres: "0.625" gives 625.
  range = {m.captured(1).trimmed().toUpper(), m.captured(2), m.captured(3).toDouble() * 1000.0};
  return true;
}

bool RangeHolds(const TPitchRange &range, int32_t pitch) {
  const double p = pitch;
  if (range.Relation == QLatin1String("<="))
    return p <= range.Limit;
  if (range.Relation == QLatin1String("<"))
    return p < range.Limit;
  if (range.Relation == QLatin1String(">="))
    return p >= range.Limit;
  // The pattern allows only four operators, so the remaining case is ">".
  return p > range.Limit;
}

} // namespace

// For example, with current "QFP, Pitch > 0.625 mm" and pitch 500, the current range fails. "qfp,
// Pitch <= 0.625 mm" is then returned, because its family upper-cases to the same text and 500 ≤
// 625.
QString LeadTypeForPitch(const QStringList &types, const QString &current, int32_t pitch) {
  TPitchRange range;
  if (!ParsePitchRange(current, range) || RangeHolds(range, pitch))
    return current;
  for (const QString &type : types) {
    TPitchRange other;
    if (ParsePitchRange(type, other) && other.Family == range.Family && RangeHolds(other, pitch))
      return type;
  }
  return QString();
}

int32_t NextDrillSize(int32_t size) {
  // A size at or below the first entry is kept as it is. Fewer than two entries count as no table.
  if (DrillSizeCount < 2 || size <= DrillSizes[0].Size)
    return size;
  // Entries are scanned in file order, so the first entry large enough wins even if a smaller one
  // comes later.
  for (int i = 0; i < DrillSizeCount; ++i)
    if (DrillSizes[i].Size >= size)
      return DrillSizes[i].Size;
  // A size above every entry is kept unchanged.
  return size;
}

void CalcDrillSize(TID_Package &package, int lead) {
  if (lead < 0 || lead >= int(package.Leads.size()))
    return;
  TLeadRec &l = package.Leads[size_t(lead)];
  // Locked holes and surface-mount leads keep their drill untouched.
  if (l.LockedHole || l.LeadSMT)
    return;
  // The drill is cleared first, so a pin shape not handled below ends with a drill of 0.
  l.Drill = 0;
  const int32_t x = l.XSize, y = l.YSize, a = DrillAdder;
  const bool mount = l.LType == ltMount;
  auto diagonal = [&] {
    // For example, a 600 × 800 pin with adder 100 has diagonal 1000, giving 1100. That is snapped
    // to the table unless the lead is a mounting hole.
    const int32_t d = CheckedAdd(RoundToInt(std::hypot(double(x), double(y))), a);
    return mount ? d : NextDrillSize(d);
  };
  if (l.Slot) {
    // A slot drills its shorter side plus the adder, snapped to the table even for a mounting
    // lead.
    l.Drill = NextDrillSize(CheckedAdd(std::min(x, y), a));
    return;
  }
  switch (l.PinShape) {
  case psRound: {
    const int32_t d = CheckedAdd(std::max(x, y), a);
    l.Drill = mount ? d : NextDrillSize(d);
    break;
  }
  case psRectangle:
  case psRRectangle:
    l.Drill = diagonal();
    break;
  case psPolygon:
    // A square polygon is drilled by its diagonal; otherwise the shorter side plus the adder is
    // used, snapped to the table.
    l.Drill = x == y ? diagonal() : NextDrillSize(CheckedAdd(std::min(x, y), a));
    break;
  }
}

int32_t GetAnnularRing(const TID_Package &package, int lead) {
  if (lead < 0 || lead >= int(package.Leads.size()))
    return 0;
  const TLeadRec &l = package.Leads[size_t(lead)];
  const int g = l.GroupNumber;
  // A locked ring, or a lead without a valid group, keeps its stored ring.
  if (l.LockedAnnuRing || g < 0 || g >= int(package.LeadGroups.size()))
    return l.AnnularRing;
  const TLeadGroupRec &group = package.LeadGroups[size_t(g)];
  // The thresholds are tested from largest down. For example, with BigHole 1500 and MedHole 800, a
  // drill of 1000 gets MedHoleRing and a drill of 500 gets SmallHoleRing.
  if (l.Drill >= group.BigHole)
    return group.BigHoleRing;
  if (l.Drill >= group.MedHole)
    return group.MedHoleRing;
  return group.SmallHoleRing;
}

TPadSize PadSizeFromRules(const TLeadRec &l) {
  TPadSize p;
  const int32_t x = l.XSize, y = l.YSize;
  if (l.LeadSMT) {
    if (l.PadShape == psPolygon) {
      p.Width = x;
      p.Height = y;
      return p;
    }
    // The side extension is added on both sides across the lead, and toe plus heel along it. For
    // example, toe at top with x = 300, y = 1000, toe 400, heel 200 and side 50 gives width 400,
    // height 1600 and DY = 100.
    const int32_t t = l.ToeSize, h = l.HeelSize, s2 = CheckedMul(2, l.SideSize);
    const int32_t along = CheckedAdd(t, h);
    switch (l.Toe) {
    case toepTop:
    case toepBottom:
      p.Width = CheckedAdd(x, s2);
      p.Height = CheckedAdd(y, along);
      // The centre moves by half the toe–heel difference, with the sign set by which end carries
      // the toe.
      p.DY = l.Toe == toepTop ? (t - h) / 2 : (h - t) / 2;
      break;
    case toepLeft:
    case toepRight:
      p.Width = CheckedAdd(x, along);
      p.Height = CheckedAdd(y, s2);
      p.DX = l.Toe == toepRight ? (t - h) / 2 : (h - t) / 2;
      break;
    case toepNone:
      p.Width = CheckedAdd(x, s2);
      p.Height = CheckedAdd(y, s2);
      break;
    }
    return p;
  }

  // Through-hole: the drill, for a slot the long axis gets the drill and
  // the short one the adder; then the ring, rounded up.
  const int32_t d = l.Drill, a = DrillAdder;
  // A round hole's pad starts as a square the size of the drill.
  int32_t w = d, hgt = d;
  if (l.Slot) {
    w = CheckedAdd(x, a);
    hgt = CheckedAdd(y, a);
    // The axis that SlotAlongX picks gets the drill added; the other keeps the adder.
    if (SlotAlongX(x, y))
      w = CheckedAdd(x, d);
    else
      hgt = CheckedAdd(y, d);
  }
  // Leads other than mounting holes get a ring on every side, and each dimension is rounded up to
  // PADRound.
  if (l.LType != ltMount) {
    const int32_t ring2 = CheckedMul(2, l.AnnularRing);
    w = RoundUpToStep(CheckedAdd(w, ring2), l.PADRound);
    hgt = RoundUpToStep(CheckedAdd(hgt, ring2), l.PADRound);
  } else if (!l.Plated) {
    w = 0;
    hgt = 0;
  }
  p.Width = w;
  p.Height = hgt;
  return p;
}
