#include "LeadCarry.h"

#include "LeadGen.h"

#include <algorithm>
#include <vector>

namespace {

using TRetired = TPackEditState::TRetiredLead;

void CarryGroup(TPackEditState &ed, int32_t lg) {
  const TLeadGroupRec &was = ed.GeneratedGroups[size_t(lg)];
  const TLeadGroupRec &now = ed.CurPackage.LeadGroups[size_t(lg)];
  // A change of style is no change of count: the leads stay by generation
  // place. A wizard's pins are its own.
  if (was.Shape != now.Shape || now.Shape == ptOther ||
      (was.PinCount == now.PinCount && was.RowCount == now.RowCount))
    return;
  // Only leads that this generation made (not a package read in since).
  int32_t made = 0;
  for (const TLeadRec &l : ed.OldLeads)
    if (l.GroupNumber == lg && l.PinType == ptAuto)
      ++made;
  if (made != was.PinCount)
    return;
  // The leads of a layout that had no proper pin order (a quad of one pin)
  // carry nothing over; the set-aside ones still come back.
  const std::vector<int32_t> wasRank = GroupPinRanks(ed, lg, was);
  // A count too small for the layout (a quad of one pin) keeps no pin: all
  // are set aside until the count is typed back.
  const std::vector<int32_t> nowRank = GroupPinRanks(ed, lg, now);
  std::vector<int32_t> placeOf(nowRank.size());
  for (size_t k = 0; k < nowRank.size(); ++k)
    placeOf[size_t(nowRank[k])] = int32_t(k);
  std::vector<bool> filled(nowRank.size(), false);

  TLeadArray kept;
  for (TLeadRec &l : ed.OldLeads) {
    const bool generated = l.GroupNumber == lg && l.PinType == ptAuto;
    if (!generated) {
      kept.push_back(l);
      continue;
    }
    if (l.GroupPinID < 0 || l.GroupPinID >= int32_t(wasRank.size()))
      continue;
    const int32_t rank = wasRank[size_t(l.GroupPinID)];
    if (rank < int32_t(placeOf.size())) {
      l.GroupPinID = placeOf[size_t(rank)];
      filled[size_t(rank)] = true;
      kept.push_back(l);
      continue;
    }
    auto &retired = ed.RetiredLeads;
    retired.erase(std::remove_if(retired.begin(), retired.end(),
                                 [&](const TRetired &r) { return r.Group == lg && r.Rank == rank; }),
                  retired.end());
    retired.push_back({lg, rank, l});
  }
  // Set-aside leads whose places are back.
  auto &retired = ed.RetiredLeads;
  for (auto it = retired.begin(); it != retired.end();) {
    if (it->Group == lg && it->Rank < int32_t(placeOf.size()) && !filled[size_t(it->Rank)]) {
      TLeadRec l = it->Lead;
      l.GroupNumber = lg;
      l.GroupPinID = placeOf[size_t(it->Rank)];
      filled[size_t(it->Rank)] = true;
      kept.push_back(l);
      it = retired.erase(it);
    } else {
      ++it;
    }
  }
  ed.OldLeads = std::move(kept);
}

} // namespace

void CarryLeadsOverCountChange(TPackEditState &ed) {
  const size_t groups = std::min(ed.GeneratedGroups.size(), ed.CurPackage.LeadGroups.size());
  for (size_t lg = 0; lg < groups; ++lg)
    CarryGroup(ed, int32_t(lg));
}

QStringList DroppedPinNames(const TPackEditState &ed) {
  std::vector<const TRetired *> named;
  for (const TRetired &r : ed.RetiredLeads)
    if (r.Lead.LockedName && !r.Lead.Deleted)
      named.push_back(&r);
  std::sort(named.begin(), named.end(), [](const TRetired *a, const TRetired *b) {
    return a->Group != b->Group ? a->Group < b->Group : a->Rank < b->Rank;
  });
  QStringList names;
  for (const TRetired *r : named)
    names << r->Lead.Name;
  return names;
}

QString DroppedPinNamesText(const TPackEditState &ed) {
  const QStringList names = DroppedPinNames(ed);
  if (names.isEmpty())
    return QString();
  return (names.size() == 1 ? QStringLiteral("The pin count took away the pin named ")
                            : QStringLiteral("The pin count took away the pins named ")) +
         names.join(QStringLiteral(", "));
}

void ForgetLeadGroup(TPackEditState &ed, int32_t lg) {
  auto &retired = ed.RetiredLeads;
  retired.erase(std::remove_if(retired.begin(), retired.end(),
                               [lg](const TRetired &r) { return r.Group == lg; }),
                retired.end());
  for (TRetired &r : retired)
    if (r.Group > lg)
      --r.Group;
  if (lg >= 0 && size_t(lg) < ed.GeneratedGroups.size())
    ed.GeneratedGroups.erase(ed.GeneratedGroups.begin() + lg);
}

void ForgetCarriedLeads(TPackEditState &ed) {
  ed.GeneratedGroups.clear();
  ed.RetiredLeads.clear();
}
