#include "PluginTestSupport.h"

#include "UtilRefDes.h"

namespace PluginTest {

namespace {
TDataFieldDef Str(const char *name, int size) { return {QLatin1String(name), TDataFieldType::String, size}; }
TDataFieldDef Int(const char *name) { return {QLatin1String(name), TDataFieldType::Integer}; }
TDataFieldDef Bool(const char *name) { return {QLatin1String(name), TDataFieldType::Boolean}; }
} // namespace

TJobTables::TJobTables() {
  Connection.OpenMemory();
  Bom = std::make_unique<TDataTable>(&Connection, QStringLiteral("BOMTable"));
  Bom->FieldDefs = {{QStringLiteral("KeyField"), TDataFieldType::AutoInc},
                    Str("RefStr", 12), Str("RefType", 30), Int("SortNum"), Str("PartNum", 40),
                    Str("SCH_Value", 80), Str("BOM_Value", 80), Bool("BOM_Part"), Bool("SCH_Part"),
                    Bool("SMT_Part"), Int("XLocation"), Int("InXLocation"), Int("YLocation"),
                    Int("InYLocation"), Int("Rotation"), Int("InRotation"), Str("Side", 24),
                    Bool("Stuffed"), Bool("InBOM"), Bool("InPCB"), Bool("InSCH"), Str("Placed", 20),
                    Str("Desc", 132), Str("Package", 80), Str("PCBDecal", 80), Str("PartType", 35),
                    Int("Status"), Int("NodePntr"), Int("BOMPntr"), Int("PageNum"), Int("PageColor")};
  Bom->IndexDefs = {{QStringLiteral("Primary"), QStringLiteral("KeyField"), true},
                    {QStringLiteral("RefDesIndx"), QStringLiteral("RefStr;"), false, true}};
  Bom->CreateTable();
  Bom->SetIndexName(QStringLiteral("RefDesIndx"));
  Bom->Open();

  Udm = std::make_unique<TDataTable>(&Connection, QStringLiteral("UDMTable"));
  Udm->FieldDefs = {Str("DecalName", 80), Str("Package", 80)};
  Udm->IndexDefs = {{QStringLiteral("Primary"), QStringLiteral("DecalName"), true}};
  Udm->CreateTable();
  Udm->Open();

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
  if (!Bom->Locate(QStringLiteral("RefStr"), {refDes}))
    return QStringLiteral("<absent>");
  return Bom->FieldByName(field).AsString();
}

} // namespace PluginTest
