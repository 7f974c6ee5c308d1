#include "LayoutLocks.h"

#include "LeadGen.h"

#include <QStringList>
#include <vector>

namespace {

// The leads of group lg as the generator lays them out with the values g,
// every lock aside: where the group's pins go when nothing holds them.
TLeadArray FreeLayout(const TPackEditState &ed, int32_t lg, const TLeadGroupRec &g) {
  TPackEditState sim;
  sim.CurPackage.LeadGroups = ed.CurPackage.LeadGroups;
  sim.CurPackage.LeadGroups[size_t(lg)] = g;
  sim.Form = ed.Form;
  sim.CurLG = lg;
  GenerateGroupLeads(sim);
  return std::move(sim.CurPackage.Leads);
}

// The free lead at each place in the pin order (pin 1 first); by generation
// order when the layout has no proper pin order.
std::vector<const TLeadRec *> ByPinOrder(const TPackEditState &ed, int32_t lg,
                                         const TLeadGroupRec &g, const TLeadArray &layout) {
  std::vector<const TLeadRec *> at(layout.size(), nullptr);
  const std::vector<int32_t> ranks = GroupPinRanks(ed, lg, g);
  for (size_t k = 0; k < layout.size(); ++k) {
    const size_t place = ranks.size() == layout.size() ? size_t(ranks[k]) : k;
    if (place < at.size())
      at[place] = &layout[k];
  }
  return at;
}

// What the user changed, as the manual names it.
QString ChangedValue(const TLeadGroupRec &was, const TLeadGroupRec &now) {
  if (was.Shape != now.Shape)
    return QStringLiteral("the lead array style");
  if (was.PinCount != now.PinCount)
    return QStringLiteral("the pin count");
  if (was.RowCount != now.RowCount)
    return QStringLiteral("the row count");
  if (was.PinPitch != now.PinPitch)
    return QStringLiteral("the pin pitch");
  if (was.RowPitch != now.RowPitch || was.ColPitch != now.ColPitch)
    return QStringLiteral("the row pitch");
  if (was.XSize != now.XSize || was.YSize != now.YSize)
    return QStringLiteral("the pin size");
  if (was.PinLeadAlign != now.PinLeadAlign || was.RowLeadAlign != now.RowLeadAlign)
    return QStringLiteral("the pin spacing");
  if (was.ConSides != now.ConSides)
    return QStringLiteral("the side assignment");
  return QStringLiteral("this value");
}

// "Unlock Pins, Unlock Decal and Unlock Outline", as far as the package
// holds those locks: what gives the group back to the rules.
QString UnlockButtons(const TID_Package &p, int32_t lg) {
  bool pins = false, decal = false;
  for (const TLeadRec &l : p.Leads)
    if (l.GroupNumber == lg && !l.Deleted) {
      pins = pins || l.LockedPos || l.LockedSize;
      decal = decal || l.LockedPAD || l.LockedPADToe || l.LockedPADPos;
    }
  QStringList buttons;
  if (pins)
    buttons << QStringLiteral("Unlock Pins");
  if (decal)
    buttons << QStringLiteral("Unlock Decal");
  if (p.OutlineLock)
    buttons << QStringLiteral("Unlock Outline");
  if (buttons.size() < 2)
    return buttons.join(QString());
  const QString last = buttons.takeLast();
  return buttons.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString Refusal(const TID_Package &p, int32_t lg, const QString &what, const QString &changed) {
  return QStringLiteral("The pins stand locked ") + what + QStringLiteral(": click ") +
         UnlockButtons(p, lg) + QStringLiteral(" to change ") + changed;
}

// The side a pin of the group takes from the values, its pin size locked
// or not: a pin whose size is locked keeps its side, so a new side for the
// group would be taken by its free pads only. The whole group goes to the
// new side, or the change is refused.
bool SideTurnsALockedPin(const TPackEditState &ed, int32_t lg, const TLeadGroupRec &was,
                         const TLeadGroupRec &now, const TLeadArray &wasLayout,
                         const TLeadArray &nowLayout) {
  const TID_Package &p = ed.CurPackage;
  const auto sideIn = [](const TLeadArray &layout, int32_t id, bool &top) {
    for (const TLeadRec &l : layout)
      if (l.GroupPinID == id) {
        top = l.OnTop;
        return true;
      }
    return false;
  };
  for (const TLeadRec &l : p.Leads) {
    if (l.GroupNumber != lg || l.Deleted || !l.LockedSize)
      continue;
    bool before = true, after = true;
    if (l.PinType == ptCenter) {
      // The centre pin comes after every numbered pin of its group.
      TPackEditState sim;
      sim.CurPackage.LeadGroups = p.LeadGroups;
      sim.CurLG = lg;
      sim.CurPackage.LeadGroups[size_t(lg)] = was;
      before = SideOfPin(sim, was.PinCount);
      sim.CurPackage.LeadGroups[size_t(lg)] = now;
      after = SideOfPin(sim, now.PinCount);
    } else if (l.PinType != ptAuto || !sideIn(wasLayout, l.GroupPinID, before) ||
               !sideIn(nowLayout, l.GroupPinID, after)) {
      continue;
    }
    if (before != after)
      return true;
  }
  return false;
}

QString GroupRefusal(const TPackEditState &ed, int32_t lg) {
  const TID_Package &p = ed.CurPackage;
  const TLeadGroupRec &was = ed.GeneratedGroups[size_t(lg)];
  const TLeadGroupRec &now = p.LeadGroups[size_t(lg)];
  if (was == now || now.Shape == ptOther || was.Shape == ptOther)
    return QString();
  if (was.ConSides != now.ConSides) {
    const TLeadArray wasLayout = FreeLayout(ed, lg, was);
    const TLeadArray nowLayout = FreeLayout(ed, lg, now);
    if (SideTurnsALockedPin(ed, lg, was, now, wasLayout, nowLayout))
      return Refusal(p, lg, QStringLiteral("on their side"), ChangedValue(was, now));
  }
  // Which locks every generated pin of the group holds.
  bool allPos = true, allSize = true, allToe = true, any = false;
  for (const TLeadRec &l : p.Leads) {
    if (l.GroupNumber != lg || l.PinType != ptAuto || l.Deleted)
      continue;
    any = true;
    allPos = allPos && l.LockedPos;
    allSize = allSize && l.LockedSize;
    allToe = allToe && (l.LockedPADToe || l.LockedPAD);
  }
  if (!any || !(allPos || allSize || allToe))
    return QString();
  const TLeadArray wasLayout = FreeLayout(ed, lg, was);
  const TLeadArray nowLayout = FreeLayout(ed, lg, now);
  const std::vector<const TLeadRec *> wasAt = ByPinOrder(ed, lg, was, wasLayout);
  const std::vector<const TLeadRec *> nowAt = ByPinOrder(ed, lg, now, nowLayout);
  bool moves = false, sizes = false, turns = false;
  for (size_t place = 0; place < wasAt.size(); ++place) {
    const TLeadRec *a = wasAt[place];
    const TLeadRec *b = place < nowAt.size() ? nowAt[place] : nullptr;
    if (!a)
      continue;
    if (!b) { // a lower count takes the pin away
      moves = moves || allPos;
      continue;
    }
    moves = moves || (allPos && (a->XPosition != b->XPosition || a->YPosition != b->YPosition));
    // Everything the size lock holds of a pin, and the toe lock of its pad.
    sizes = sizes || (allSize && (a->XSize != b->XSize || a->YSize != b->YSize ||
                                  a->PinShape != b->PinShape || a->OnTop != b->OnTop ||
                                  a->Slot != b->Slot || a->LeadStyle != b->LeadStyle ||
                                  a->TopLength != b->TopLength || a->BotLength != b->BotLength ||
                                  a->ConOffsetX != b->ConOffsetX ||
                                  a->ConOffsetY != b->ConOffsetY));
    turns = turns || (allToe && (a->Toe != b->Toe || a->LeadSMT != b->LeadSMT));
  }
  // New pins would be laid out among pins that stand where the rules do not put them.
  if (nowAt.size() > wasAt.size())
    moves = moves || allPos;
  const QString changed = ChangedValue(was, now);
  if (moves)
    return Refusal(p, lg, QStringLiteral("in place"), changed);
  if (sizes)
    return Refusal(p, lg, QStringLiteral("in size"), changed);
  if (turns)
    return Refusal(p, lg, QStringLiteral("with their toes"), changed);
  return QString();
}

} // namespace

QString LockedLayoutRefusal(const TPackEditState &ed) {
  const TID_Package &p = ed.CurPackage;
  const size_t groups = std::min(ed.GeneratedGroups.size(), p.LeadGroups.size());
  for (size_t lg = 0; lg < groups; ++lg)
    if (const QString text = GroupRefusal(ed, int32_t(lg)); !text.isEmpty())
      return text;
  // The centre pin is sized by the package, placed at the origin.
  if (groups > 0 && (p.CenterWidth != ed.GeneratedCenterWidth ||
                     p.CenterHeight != ed.GeneratedCenterHeight))
    for (const TLeadRec &l : p.Leads)
      if (l.PinType == ptCenter && !l.Deleted && l.LockedSize)
        return Refusal(p, l.GroupNumber, QStringLiteral("in size"),
                       QStringLiteral("the large center pin"));
  return QString();
}

void KeepGeneratedLayout(TPackEditState &ed) {
  TID_Package &p = ed.CurPackage;
  const size_t groups = std::min(ed.GeneratedGroups.size(), p.LeadGroups.size());
  for (size_t lg = 0; lg < groups; ++lg) {
    TLeadGroupRec &g = p.LeadGroups[lg];
    // The name and the origin moves are no values of the layout.
    TLeadGroupRec kept = ed.GeneratedGroups[lg];
    kept.Desc = g.Desc;
    kept.PinWizAppName = g.PinWizAppName;
    kept.XOffset = g.XOffset;
    kept.YOffset = g.YOffset;
    g = kept;
  }
  if (groups > 0) {
    p.CenterWidth = ed.GeneratedCenterWidth;
    p.CenterHeight = ed.GeneratedCenterHeight;
  }
}
