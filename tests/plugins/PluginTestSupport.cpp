/*
 * Builds an in-memory job for the plug-in tests. The constructor opens the connection and creates
 * three tables on it: the parts table, the user decal map and a two-column decal map. AddPart then
 * appends filled parts rows, and Field reads them back by designator.
 */
#include "PluginTestSupport.h"

#include "TW_Data.h"
#include "UtilRefDes.h"

namespace PluginTest {

namespace {
// Every DecalMap column is a string field, so this helper only needs a name and a size.
TDataFieldDef Str(const char *name, int size) {
  return {QLatin1String(name), TDataFieldType::String, size};
}
} // namespace

TJobTables::TJobTables() {
  Connection.OpenMemory();
  Bom = std::make_unique<TDataTable>(&Connection, QStringLiteral("BOMTable"));
  CreateBOMTable(*Bom);
  Udm = std::make_unique<TDataTable>(&Connection, QStringLiteral("UDMTable"));
  CreateUserDecalMapTable(*Udm);

  // Unlike BOMTable and UDMTable, this table has no create helper, so its two 80-character columns
  // are set by hand before CreateTable and Open.
  DecalMap = std::make_unique<TDataTable>(&Connection, QStringLiteral("DecalMapTable"));
  DecalMap->FieldDefs = {Str("MyDecalName", 80), Str("UsrDecalName", 80)};
  DecalMap->CreateTable();
  DecalMap->Open();
}

void TJobTables::AddPart(const QString &refDes, const QString &value, const QString &partNum,
                         const QString &decal, bool inSch) {
  TDataTable &t = *Bom;
  t.Append();
  t.FieldByName(QStringLiteral("RefStr")).SetAsString(refDes);
  // RefType and SortNum are derived from the designator rather than passed in, so they always
  // agree with refDes.
  t.FieldByName(QStringLiteral("RefType")).SetAsString(RefDesPrefix(refDes));
  t.FieldByName(QStringLiteral("SortNum")).SetAsInteger(RefDesSequence(refDes));
  t.FieldByName(QStringLiteral("PartNum")).SetAsString(partNum);
  t.FieldByName(QStringLiteral("SCH_Value")).SetAsString(value);
  t.FieldByName(QStringLiteral("BOM_Value")).SetAsString(value);
  t.FieldByName(QStringLiteral("Package")).SetAsString(QStringLiteral("UNASSIGNED"));
  t.FieldByName(QStringLiteral("PCBDecal")).SetAsString(decal);
  t.FieldByName(QStringLiteral("Desc")).SetAsString(value);
  t.FieldByName(QStringLiteral("Side")).SetAsString(QStringLiteral("T"));
  t.FieldByName(QStringLiteral("Placed")).SetAsString(QStringLiteral("U"));
  t.FieldByName(QStringLiteral("Stuffed")).SetAsBoolean(true);
  t.FieldByName(QStringLiteral("InSCH")).SetAsBoolean(inSch);
  t.FieldByName(QStringLiteral("InPCB")).SetAsBoolean(true);
  t.FieldByName(QStringLiteral("Status")).SetAsInteger(0);
  t.Post();
}

QString TJobTables::Field(const QString &refDes, const QString &field) {
  // Locate moves the table's current record to the match, which is why the FieldByName that
  // follows reads this part's row.
  if (!Bom->Locate(QStringLiteral("RefStr"), {refDes}))
    return QStringLiteral("<absent>");
  return Bom->FieldByName(field).AsString();
}

} // namespace PluginTest
