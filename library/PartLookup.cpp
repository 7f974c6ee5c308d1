/*
 * Reads one part of the parts database into a TPVPNRec. FindPN or FindPNbyID selects an index on
 * PNTable and locates the row, then ReadFoundPart fills the record with PNReadRec and its sources
 * with LocateSources, sorted by supplier name. LocateSources walks the part's run of LNK rows,
 * looks up the supplier, manufacturer, manufacturer-part and unit rows by key, and gathers price
 * breaks from COST under a filter that TCostFilter removes after each link. The master id in
 * PNUser10 is decoded from Base64 behind a byte checksum and shown as a QV part number. A lookup
 * can also write to the PN row, since PNReadRec stores a default revision.
 */
#include "PartLookup.h"

#include "Checked.h"
#include "PV_DMod.h"
#include "UtilFiles.h"
#include "UtilRefDes.h"
#include "UtilText.h"

#include <algorithm>
#include <cmath>

namespace {

// Stands in for a decal or package that PNUser7 leaves empty.
const QString Unassigned = QStringLiteral("UNASSIGNED");

// Nearest integer, halves to the even neighbour.
int64_t RoundHalfEven(double value) {
  // In the default rounding mode, 2.5 gives 2 and 3.5 gives 4; NaN and infinities throw
  // ERangeError instead of reaching the cast.
  const double r = std::nearbyint(value);
  if (!std::isfinite(r) || r < double(INT64_MIN) || r > double(INT64_MAX))
    throw ERangeError("Value out of range");
  return int64_t(r);
}

uint32_t FieldUInt(TDataTable *table, const char *name) {
  // The 64-bit field value is cut to its low 32 bits by the cast.
  return uint32_t(table->FieldByName(QString::fromLatin1(name)).AsLargeInt());
}

QString FieldText(TDataTable *table, const char *name) {
  return table->FieldByName(QString::fromLatin1(name)).AsString();
}

QVariant Key(int64_t value) {
  return QVariant::fromValue<qlonglong>(value);
}

// Keeps the COST filter from outliving the source reader, also on errors.
class TCostFilter {
public:
  // Narrows COST to this link's breaks; the destructor swallows any exception from ClearFilter,
  // because a destructor that throws during unwinding ends the program.
  TCostFilter(TDataTable *cost, uint32_t lnkId) : cost_(cost) {
    cost_->SetFilter({QStringLiteral("COSTLNKID")}, {Key(lnkId)});
  }
  ~TCostFilter() {
    try {
      cost_->ClearFilter();
    } catch (...) {
    }
  }
  TCostFilter(const TCostFilter &) = delete;
  TCostFilter &operator=(const TCostFilter &) = delete;

private:
  TDataTable *cost_;
};

bool ReadFoundPart(TPVData &data, TPVPNRec &rec) {
  // Reads whatever row PNTable stands on, so the caller must have just located the part.
  PNReadRec(data, rec);
  LocateSources(data, rec.PNID, rec.Sources);
  // By supplier name, code unit by code unit; equal names keep link order.
  std::stable_sort(rec.Sources.begin(), rec.Sources.end(),
                   [](const TPVSourceRec &a, const TPVSourceRec &b) {
                     return a.VendorName.compare(b.VendorName, Qt::CaseSensitive) < 0;
                   });
  return true;
}

} // namespace

void TPVSourceRec::Clear() {
  *this = TPVSourceRec();
}

void TPVSourceRec::Copy(TPVSourceRec &Dest) const {
  Dest = *this;
}

void TPVPNRec::Clear() {
  *this = TPVPNRec();
}

void ClearPartIDRec(TPVPartIDRec &Rec) {
  Rec = TPVPartIDRec();
}

void DecodePartID(TPVPartIDRec &Rec, const QString &Text) {
  ClearPartIDRec(Rec);
  const QByteArray bytes = Base64Decode(Text);
  unsigned sum = 0;
  // The bytes must sum to a multiple of 256: a sum of 512 passes, while 513 leaves the cleared
  // record.
  for (const char b : bytes)
    sum += static_cast<unsigned char>(b);
  if (sum % 256 != 0)
    return;
  int cursor = 1;
  Rec.ID = uint32_t(ReadBlobInt(bytes, cursor));
  Rec.Value = ReadBlobDouble(bytes, cursor);
  Rec.Int1 = ReadBlobInt(bytes, cursor);
  Rec.Int2 = ReadBlobInt(bytes, cursor);
  Rec.Int3 = ReadBlobInt(bytes, cursor);
}

QString PartIDToPartNum(const TPVPartIDRec &Rec) {
  if (Rec.ID == 0)
    return QString();
  // ID 1234567 gives "001234567", then "QV-001-234-567"; an id of ten digits keeps only its first
  // nine.
  const QString digits = QString::number(Rec.ID).rightJustified(9, QLatin1Char('0')).left(9);
  return QStringLiteral("QV-") + digits.mid(0, 3) + QLatin1Char('-') + digits.mid(3, 3) +
         QLatin1Char('-') + digits.mid(6, 3);
}

void SelectTableIndex(TDataTable *Table, const QString &IndexName) {
  // Skipping the close leaves an open table's cursor where it stands.
  if (Table->Active() && Table->IndexName() == IndexName)
    return;
  Table->Close();
  Table->SetIndexName(IndexName);
  Table->Open();
}

bool FindPN(TPVData &Data, const QString &inPartNum, TPVPNRec &PartRec) {
  PartRec.Clear();
  if (inPartNum.isEmpty())
    return false;
  Data.RequirePV();
  SelectTableIndex(Data.PNTable, QStringLiteral("idxPNPartNumber"));
  if (!Data.PNTable->Locate(QStringLiteral("PNPartNumber"), {inPartNum}))
    return false;
  return ReadFoundPart(Data, PartRec);
}

bool FindPNbyID(TPVData &Data, int32_t inPNID, TPVPNRec &PartRec) {
  PartRec.Clear();
  Data.RequirePV();
  // No index: Locate finds the PNID without relying on index order.
  SelectTableIndex(Data.PNTable, QString());
  if (!Data.PNTable->Locate(QStringLiteral("PNID"), {Key(inPNID)}))
    return false;
  return ReadFoundPart(Data, PartRec);
}

void PNReadRec(TPVData &Data, TPVPNRec &PartRec) {
  TDataTable *pn = Data.PNTable;
  PartRec.PNID = FieldUInt(pn, "PNID");
  PartRec.PNType = FieldText(pn, "PNType");
  PartRec.PartNum = FieldText(pn, "PNPartNumber");
  PartRec.OldPNum = FieldText(pn, "PNUser5");
  PartRec.DataSheet = FieldText(pn, "PNUser8");

  PartRec.Title = TrimBlanks(FieldText(pn, "PNTitle"));
  PartRec.Detail = TrimBlanks(FieldText(pn, "PNDetail"));
  // Title "RES" and Detail "10K" give "RES 10K"; an empty detail gives the title alone.
  PartRec.Desc =
      PartRec.Detail.isEmpty() ? PartRec.Title : PartRec.Title + QLatin1Char(' ') + PartRec.Detail;

  PartRec.Date = pn->FieldByName(QStringLiteral("PNDate")).AsFloat();
  PartRec.Status = FieldText(pn, "PNStatus");
  PartRec.Revision = FieldText(pn, "PNRevision");
  PartRec.JobDir = FieldText(pn, "PNUser9");

  QString decalPackage = FieldText(pn, "PNUser7");
  // PNUser7 holds the decal and then the package; NextField takes the first field off
  // decalPackage. When nothing follows the decal, the package equals it, so an empty PNUser7 makes
  // both UNASSIGNED.
  PartRec.Decal = NextField(decalPackage);
  if (PartRec.Decal.isEmpty())
    PartRec.Decal = Unassigned;
  PartRec.Package = decalPackage.isEmpty() ? PartRec.Decal : NextField(decalPackage);
  if (PartRec.Package.isEmpty())
    PartRec.Package = Unassigned;

  SplitSortCode(FixSortCodeSeparators(FieldText(pn, "PNUser6")), PartRec.CompType,
                PartRec.CompValue, PartRec.EdgeCode);

  PartRec.QVID_Str = FieldText(pn, "PNUser10");
  TPVPartIDRec id;
  DecodePartID(id, PartRec.QVID_Str);
  PartRec.QV_PartNum = PartIDToPartNum(id);

  const double onHand = pn->FieldByName(QStringLiteral("PNQty")).AsFloat() +
                        pn->FieldByName(QStringLiteral("PNQty2")).AsFloat();
  // Both stock fields are summed before rounding, so 1.5 + 1.0 gives 2 (half to even).
  PartRec.OnHand = CheckedToInt(RoundHalfEven(onHand));
  PartRec.Cost = RoundHalfEven(pn->FieldByName(QStringLiteral("PNCurrentCost")).AsFloat());
  PartRec.MadeFrom = pn->FieldByName(QStringLiteral("PNMadeFrom")).AsBoolean();

  // The read edits and posts the PN row, so the table must be writable.
  if (PartRec.Revision.isEmpty()) {
    PartRec.Revision = QStringLiteral("A");
    pn->Edit();
    pn->FieldByName(QStringLiteral("PNRevision")).SetAsString(PartRec.Revision);
    pn->Post();
  }
}

void LocateSources(TPVData &Data, uint32_t PNID, TPVSourceList &SrcList) {
  SrcList.clear();
  TDataTable *lnk = Data.LNKTable;
  SelectTableIndex(lnk, QStringLiteral("idxLNKPNID"));
  SelectTableIndex(Data.SUTable, QString());
  SelectTableIndex(Data.MFRTable, QString());
  SelectTableIndex(Data.MFRPNTable, QString());
  if (!Data.UNTable->Active())
    Data.UNTable->Open();
  if (!Data.COSTTable->Active())
    Data.COSTTable->Open();

  // Positions on the first link of the part in idxLNKPNID order; with no link the list stays
  // empty.
  if (!lnk->FindKey({Key(PNID)}))
    return;
  // The index keeps a part's links together: read the run.
  for (; !lnk->Eof() && FieldUInt(lnk, "LNKPNID") == PNID; lnk->Next()) {
    TPVSourceRec src;
    const uint32_t suId = FieldUInt(lnk, "LNKSUID");
    const uint32_t mfrId = FieldUInt(lnk, "LNKMFRID");
    const uint32_t mfrPnId = FieldUInt(lnk, "LNKMFRPNID");
    src.LNKID = FieldUInt(lnk, "LNKID");

    // Links count in units of their UN row; a missing, empty or zero
    // factor counts as single pieces rather than dividing by nothing.
    double factor = 1.0;
    const uint32_t unId = FieldUInt(lnk, "LNKUNID");
    if (unId != 0 && Data.UNTable->Locate(QStringLiteral("UNID"), {Key(unId)})) {
      const double units = Data.UNTable->FieldByName(QStringLiteral("UNConvUnits")).AsFloat();
      if (units != 0 && std::isfinite(units))
        factor = units;
    }

    // A supplier, manufacturer or manufacturer part that is not found leaves its fields at 0 or
    // empty; the link is still listed.
    if (Data.SUTable->Locate(QStringLiteral("SUID"), {Key(suId)})) {
      src.VendID = suId;
      src.VendorName = FieldText(Data.SUTable, "SUSupplier");
      src.VendCode = FieldText(Data.SUTable, "SUCode");
    }
    src.VendorPNum = FieldText(lnk, "LNKVendorPN");
    src.VendorDesc = FieldText(lnk, "LNKVendorDesc");
    // The order multiple, so that a part saved back keeps it.
    src.MultiplesOf = std::max(1, lnk->FieldByName(QStringLiteral("LNKMinIncrement")).AsInteger());
    if (Data.MFRTable->Locate(QStringLiteral("MFRID"), {Key(mfrId)})) {
      src.ManufacID = mfrId;
      src.ManufacName = FieldText(Data.MFRTable, "MFRMfrName");
      src.ManufacCode = FieldText(Data.MFRTable, "MFRCode");
    }
    if (Data.MFRPNTable->Locate(QStringLiteral("MFRPNID"), {Key(mfrPnId)}))
      src.ManufacNum = FieldText(Data.MFRPNTable, "MFRPNPart");

    TDataTable *cost = Data.COSTTable;
    TCostFilter filter(cost, src.LNKID);
    // Locate searches only the filtered rows, from the first one.
    cost->First();
    if (cost->Locate(QStringLiteral("COSTLNKID"), {Key(src.LNKID)})) {
      for (; !cost->Eof() && FieldUInt(cost, "COSTLNKID") == src.LNKID; cost->Next()) {
        TPVCostRec brk;
        brk.COSTID = FieldUInt(cost, "COSTID");
        // With a factor of 10, COSTAtQty 5 becomes AtQty 50 pieces and COSTCost 12000 becomes Cost
        // 1200 per piece.
        brk.AtQty = CheckedToInt(
            RoundHalfEven(cost->FieldByName(QStringLiteral("COSTAtQty")).AsFloat() * factor));
        brk.Cost = RoundHalfEven(cost->FieldByName(QStringLiteral("COSTCost")).AsFloat() / factor);
        src.Costs.push_back(brk);
      }
    }
    // The filter is cleared when this iteration ends, before the next link sets its own.
    SrcList.push_back(std::move(src));
  }
}
