/*
 * Fills ReportTable with one row per line item from LineItems and BOMArray. Each item's parts are
 * filtered by TReportFilter, and the first accepted part supplies the part number, the MRP lookup,
 * the sort code and the mark. Counter is the row's find number; at 0 the table is created first.
 * Because Counter carries over, repeated calls with different filters and titles append further
 * sections to the same table.
 */
#include "ReportTable.h"

#include "GlobalData.h"
#include "PV_DMod.h"
#include "TW_Data.h"
#include "UtilRefDes.h"
#include "UtilText.h"

namespace {

const QString Unassigned = QStringLiteral("UNASSIGNED");

// Each part starts from InBOM. An unstuffed part is rejected unless NotStuffed is asked for, and a
// stuffed part must pass the side, hand-or-machine and SMT-or-THT filters.
bool Accepted(const TBOM_Rec &part, const TReportFilter &f) {
  bool take = part.InBOM;
  if (part.Stuffed || !f.NotStuffed) {
    const bool hand = part.Placed.contains(u'H');
    if (!part.Stuffed || (part.Side == QLatin1String("T") && !f.Top) ||
        (part.Side == QLatin1String("B") && !f.Bot) || (hand && !f.Hand) || (!hand && !f.Mach) ||
        (part.SMT_Part && !f.SMT) || (!part.SMT_Part && !f.THT))
      take = false;
  }
  // This comparison is case-sensitive, unlike the upper-cased one used for the row.
  const bool unassigned = part.PartNum == Unassigned;
  if ((f.UnAssignedPN && !unassigned) || (f.AssignedPN && unassigned))
    take = false;
  return take;
}

// A package of the package library; without a library none is.
bool InPackageLibrary(const QString &package) {
  TDataTable *pack = PVData ? PVData->PackTable : nullptr;
  return pack && pack->Active() && pack->Locate(QStringLiteral("PackageName"), {package});
}

} // namespace

void ClearReportOptions(TReportFilter &Options) {
  Options = TReportFilter();
}

void FillReportTable(int32_t &Counter, const TReportFilter &Options, const QString &Title) {
  TDataTable &report = *TW_Data->ReportTable;
  if (Counter == 0) {
    CreateReportTable(report);
    Counter = 1;
  }
  TDataTable &mrp = *TW_Data->MRPTable;
  // S for a not-stuffed or unassigned report, M when both sides are asked for; otherwise each row
  // takes its part's own side.
  const QString sectionCode = Options.NotStuffed || Options.UnAssignedPN ? QStringLiteral("S")
                              : Options.Top && Options.Bot               ? QStringLiteral("M")
                                                                         : QString();
  for (const TLI_Rec &item : LineItems) {
    const TBOM_Rec *first = nullptr;
    QStringList accepted;
    for (const int32_t index : item.ItemIndex) {
      // Indexes outside BOMArray are skipped silently.
      if (index < 0 || size_t(index) >= BOMArray.size())
        continue;
      const TBOM_Rec &part = BOMArray[size_t(index)];
      if (!Accepted(part, Options))
        continue;
      if (!first)
        first = &part;
      accepted << part.RefStr;
    }
    const QString list = accepted.join(QLatin1Char(' '));
    // An item is skipped when it has no accepted part or its joined designators are a single
    // character.
    if (!first || list.size() <= 1)
      continue;
    const TBOM_Rec &part = *first;
    const bool unassigned = part.PartNum.toUpper() == Unassigned;
    const QString partNumber = unassigned ? part.BOM_Value : part.PartNum;
    // An unassigned part is keyed by value and package, upper-cased: "10k" and "0603" give "10K
    // 0603".
    const QString key =
        unassigned ? (part.BOM_Value + QLatin1Char(' ') + part.Package).toUpper() : part.PartNum;
    // The MRP table is searched only when it is open and there is a part number.
    const bool partOK = mrp.Active() && !partNumber.isEmpty() &&
                        mrp.Locate(QStringLiteral("PartNum"), {partNumber});
    QString sortCode = partNumber;
    if (partOK) {
      sortCode = mrp.FieldByName(QStringLiteral("SortCode")).AsString();
      QString type, value, cell;
      // A sort code that does not split into type, value and cell is replaced by "Noce".
      if (!SplitSortCode(sortCode, type, value, cell))
        sortCode = QStringLiteral("Noce");
    }
    const bool machine = !part.Placed.contains(u'H');
    // "*" marks a stuffed, machine-placed SMT part whose package is not in the package library,
    // including when no library is open.
    const QString mark = part.Stuffed && part.SMT_Part && machine && !InPackageLibrary(part.Package)
                             ? QStringLiteral("*")
                             : QStringLiteral("1");

    report.Append();
    report.FieldByName(QStringLiteral("Find")).SetAsInteger(Counter);
    report.FieldByName(QStringLiteral("Count")).SetAsInteger(accepted.size());
    // Control characters become blanks and the ends are trimmed.
    report.FieldByName(QStringLiteral("Ref_Des"))
        .SetAsString(CtrlToSpace(accepted.join(QStringLiteral(", "))).trimmed());
    report.FieldByName(QStringLiteral("Type"))
        .SetAsString((sectionCode.isEmpty() ? part.Side : sectionCode) + QStringLiteral("  ") +
                     QuoteStr(Title));
    report.FieldByName(QStringLiteral("Part_Number")).SetAsString(partNumber);
    report.FieldByName(QStringLiteral("BarCode")).SetAsString(MakeBarCode(key, list, part.Desc));
    report.FieldByName(QStringLiteral("PartOK")).SetAsBoolean(partOK);
    report.FieldByName(QStringLiteral("SortCode")).SetAsString(sortCode);
    report.FieldByName(QStringLiteral("MarkChar")).SetAsString(mark);
    report.FieldByName(QStringLiteral("Description")).SetAsString(part.Desc);
    report.FieldByName(QStringLiteral("Value")).SetAsString(part.BOM_Value);
    report.FieldByName(QStringLiteral("Package")).SetAsString(part.Package);
    report.FieldByName(QStringLiteral("PCBDecal")).SetAsString(part.PCBDecal);
    report.FieldByName(QStringLiteral("Stuffed")).SetAsBoolean(part.Stuffed);
    report.Post();
    // Counter advances once per written row and carries into the next call.
    ++Counter;
  }
}
