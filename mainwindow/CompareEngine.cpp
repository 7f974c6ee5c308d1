#include "CompareEngine.h"

#include "DataLayer.h"
#include "JobFile.h"
#include "UtilFiles.h"
#include "UtilRefDes.h"
#include "UtilText.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <SQLiteCpp/SQLiteCpp.h>

#include <array>
#include <optional>
#include <variant>

namespace {

const QString Unassigned = QStringLiteral("UNASSIGNED");

// One part as both sides hold it.
struct TPart {
  int64_t Row = 0; // rowid in its table
  QString RefStr, RefType, PartNum, SCH_Value, BOM_Value, Side, Desc, PCBDecal, Package, Placed;
  int32_t SortNum = 0, XLocation = 0, YLocation = 0, Rotation = 0, InXLocation = 0,
          InYLocation = 0, InRotation = 0, PageNum = 0, PageColor = 0, BOMPntr = -1;
  bool SMT_Part = false, Stuffed = false, InBOM = false, InPCB = false, InSCH = false,
       BOM_Part = false, SCH_Part = false;
};

using TMember = std::variant<QString TPart::*, int32_t TPart::*, bool TPart::*>;
struct TColumn {
  const char *Name;
  TMember Member;
};

// The columns a comparison reads and a merge may write.
const std::array<TColumn, 27> Columns{{
    {"RefStr", &TPart::RefStr},
    {"RefType", &TPart::RefType},
    {"SortNum", &TPart::SortNum},
    {"PartNum", &TPart::PartNum},
    {"SCH_Value", &TPart::SCH_Value},
    {"BOM_Value", &TPart::BOM_Value},
    {"BOM_Part", &TPart::BOM_Part},
    {"SCH_Part", &TPart::SCH_Part},
    {"SMT_Part", &TPart::SMT_Part},
    {"XLocation", &TPart::XLocation},
    {"YLocation", &TPart::YLocation},
    {"Rotation", &TPart::Rotation},
    {"InXLocation", &TPart::InXLocation},
    {"InYLocation", &TPart::InYLocation},
    {"InRotation", &TPart::InRotation},
    {"Side", &TPart::Side},
    {"Stuffed", &TPart::Stuffed},
    {"InBOM", &TPart::InBOM},
    {"InPCB", &TPart::InPCB},
    {"InSCH", &TPart::InSCH},
    {"Placed", &TPart::Placed},
    {"Desc", &TPart::Desc},
    {"Package", &TPart::Package},
    {"PCBDecal", &TPart::PCBDecal},
    {"BOMPntr", &TPart::BOMPntr},
    {"PageNum", &TPart::PageNum},
    {"PageColor", &TPart::PageColor},
}};

// The columns of a table as fields, in the order of Columns.
std::vector<TDataField> FieldsOf(TDataTable &t) {
  std::vector<TDataField> fields;
  fields.reserve(Columns.size());
  for (const TColumn &c : Columns)
    fields.push_back(t.FieldByName(QLatin1String(c.Name)));
  return fields;
}

// Every row of the table in its current order: the values in one statement,
// the order from the cursor's index (a walk would read row by row).
std::vector<TPart> ReadParts(TDataTable &t) {
  if (!IsValidDataIdentifier(t.TableName()))
    throw EDataError(QStringLiteral("Invalid name: '%1'").arg(t.TableName()));
  QString sql = QStringLiteral("SELECT rowid");
  for (const TColumn &c : Columns)
    sql += QStringLiteral(", \"%1\"").arg(QLatin1String(c.Name));
  sql += QStringLiteral(" FROM \"%1\"").arg(t.TableName());
  std::vector<TPart> rows;
  QHash<int64_t, size_t> atRow;
  {
    SQLite::Statement q(t.Connection()->Db(), sql.toStdString());
    while (q.executeStep()) {
      TPart &p = rows.emplace_back();
      p.Row = q.getColumn(0).getInt64();
      atRow.insert(p.Row, rows.size() - 1);
      for (size_t c = 0; c < Columns.size(); ++c) {
        const SQLite::Column v = q.getColumn(int(c) + 1);
        std::visit(
            [&](auto member) {
              using T = std::remove_reference_t<decltype(p.*member)>;
              if (v.isNull())
                return; // the part's default: empty, 0, false, BOMPntr -1
              if constexpr (std::is_same_v<T, QString>) {
                p.*member = QString::fromUtf8(v.getText());
              } else if constexpr (std::is_same_v<T, bool>) {
                if (v.isText()) {
                  const QString text = QString::fromUtf8(v.getText());
                  p.*member = text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                              text == QLatin1String("1");
                } else {
                  p.*member = v.getInt() != 0;
                }
              } else {
                p.*member = v.getInt();
              }
            },
            Columns[c].Member);
      }
    }
  }
  std::vector<TPart> parts;
  const int count = t.RecordCount();
  parts.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const auto found = atRow.constFind(t.RowIdAt(i));
    if (found != atRow.constEnd())
      parts.push_back(std::move(rows[*found]));
  }
  return parts;
}

// Sets the fields whose values differ from before (all of them when before
// is null) on the table's current row, which is being edited or appended.
void WriteChanged(std::vector<TDataField> &fields, const TPart &after, const TPart *before) {
  for (size_t c = 0; c < Columns.size(); ++c) {
    std::visit(
        [&](auto member) {
          if (!before || before->*member != after.*member)
            fields[c].SetValue(QVariant::fromValue(after.*member));
        },
        Columns[c].Member);
  }
}

QString Upper(const QString &t) {
  return UpperCaseAscii(t);
}

// Values compared as a job file holds them, upper-cased; an input value
// longer than 20 characters with which the stored one begins (cut on its
// way) counts as the same.
bool SameValue(const QString &stored, const QString &input) {
  const QString s = Upper(JobStoredText(stored)), i = Upper(JobStoredText(input));
  return s == i || (i.size() > 20 && s.startsWith(i));
}

// A package or decal as a job file holds it.
QString StoredName(const QString &name) {
  return Upper(JobStoredText(name));
}

// The value of a part's schematic value: a job started from a netlist
// before its part type was split holds "value@decal".
QString ValueOf(const TPart &p) {
  return JobSchematicValue(p.SCH_Value, p.BOM_Value);
}

// A decal the design names: not "UNASSIGNED" (a netlist part type without
// "@", a parts list without a package) nor empty.
bool KnownDecal(const QString &decal) {
  const QString name = StoredName(decal);
  return !name.isEmpty() && name != Unassigned;
}

// Whether the decals differ; design input only where both sides know one.
bool DecalChanged(const TPart &s, const TPart &i, bool designInput) {
  if (StoredName(s.PCBDecal) == StoredName(i.PCBDecal))
    return false;
  return !designInput || (KnownDecal(s.PCBDecal) && KnownDecal(i.PCBDecal));
}

QString WasNow(const QString &was, const QString &stored, const QString &now,
               const QString &input) {
  return was + TildesToSpaces(stored) + now + TildesToSpaces(input);
}

QString Flag(bool stored, bool input, const QString &yes, const QString &no) {
  return QStringLiteral("Was: ") + (stored ? yes : no) + QStringLiteral("   Now: ") +
         (input ? yes : no);
}

QString PlacedWord(const QString &code) {
  const char16_t first = code.isEmpty() ? u'\0' : code.at(0).unicode();
  switch (first) {
  case 'H':
    return QStringLiteral("Hand Stuffed");
  case 'P':
    return QStringLiteral("Placed");
  case 'T':
    return QStringLiteral("Translated");
  case 'U':
    return QStringLiteral("Not Placed");
  default:
    return QStringLiteral("UnDefined Placed");
  }
}

void CopyXYRS(TPart &s, const TPart &i) {
  s.XLocation = i.XLocation;
  s.YLocation = i.YLocation;
  s.Rotation = i.Rotation;
  s.InXLocation = i.InXLocation;
  s.InYLocation = i.InYLocation;
  s.InRotation = i.InRotation;
  s.Side = i.Side;
}

void CopyPresence(TPart &s, const TPart &i) {
  s.Stuffed = i.Stuffed;
  s.InBOM = i.InBOM;
  s.InPCB = i.InPCB;
  s.InSCH = i.InSCH;
  s.Placed = i.Placed;
}

// Merge of a changed schematic value.
void MergeSchValue(TPart &s, const TPart &i, const TCompareOptions &o) {
  if (!o.DesignInput) {
    // Another job: its part as a whole, its part number only when it has one.
    s.SCH_Value = ValueOf(i);
    s.Desc = i.Desc;
    s.Package = i.Package;
    s.PCBDecal = i.PCBDecal;
    s.SMT_Part = i.SMT_Part;
    s.Stuffed = i.Stuffed;
    if (i.PartNum != Unassigned) {
      s.PartNum = i.PartNum;
      s.BOM_Value = i.BOM_Value;
    } else {
      s.PartNum = Unassigned;
      s.BOM_Value = ValueOf(i);
    }
    return;
  }
  s.PartNum = Unassigned;
  if (!o.IgnoreSCH) {
    s.SCH_Value = ValueOf(i);
    s.BOM_Value = i.BOM_Value;
  }
  if (!o.IgnoreMiscData) {
    // The designator stays as the job stores it (a netlist may write it in
    // lower case): the same part either way.
    s.BOM_Part = true;
    s.SCH_Part = true;
    s.SMT_Part = i.SMT_Part;
    // A netlist or a parts list holds no placement: the part keeps its own
    // (placement code, positions, rotations and side), whatever the boxes.
    const QString placed = s.Placed;
    CopyPresence(s, i);
    s.Placed = placed;
    s.PageNum = i.PageNum;
    s.PageColor = i.PageColor;
    s.BOMPntr = -1;
  }
  if (!o.IgnoreDesc)
    s.Desc = i.Desc;
  if (!o.IgnorePackDecal) {
    s.PartNum = i.PartNum;
    s.Package = i.Package;
    s.PCBDecal = i.PCBDecal;
  }
}

// One check on a part found on both sides.
struct TCheck {
  const char *Title;
  bool Error;
  bool (*Fires)(const TPart &s, const TPart &i, const TCompareOptions &o);
  QString (*Detail)(const TPart &s, const TPart &i);
  void (*Merge)(TPart &s, const TPart &i, const TCompareOptions &o);
};

using O = TCompareOptions;

// In the order they run; the first that fires is the part's one line.
const std::array<TCheck, 17> Checks{{
    {"Changed SCH Value", true,
     [](const TPart &s, const TPart &i, const O &o) {
       return !SameValue(ValueOf(s), ValueOf(i)) && (s.InSCH || !o.DesignInput) && !o.IgnoreSCH;
     },
     [](const TPart &s, const TPart &i) {
       return WasNow("Was: ", s.SCH_Value, "   Now: ", i.SCH_Value);
     },
     MergeSchValue},
    {"Bad Part Number", true,
     [](const TPart &s, const TPart &i, const O &o) {
       return s.PartNum != i.PartNum && i.PartNum != Unassigned && !o.IgnorePackDecal &&
              !o.DesignInput;
     },
     [](const TPart &s, const TPart &i) { return WasNow("Was: ", s.PartNum, "  Now:", i.PartNum); },
     [](TPart &s, const TPart &i, const O &o) {
       s.SMT_Part = i.SMT_Part;
       if (!o.IgnoreSCH) {
         s.SCH_Value = ValueOf(i);
         s.BOM_Value = i.BOM_Value;
       }
       if (!o.IgnoreXYRS)
         CopyXYRS(s, i);
       if (!o.IgnoreDesc)
         s.Desc = i.Desc;
       s.PartNum = i.PartNum;
       s.Package = i.Package;
       s.PCBDecal = i.PCBDecal;
       if (!o.IgnoreMiscData)
         CopyPresence(s, i);
     }},
    {"Bad PKG_TYPE", true,
     [](const TPart &s, const TPart &i, const O &o) {
       return StoredName(s.Package) != StoredName(i.Package) && i.Package != Unassigned &&
              !o.IgnorePackDecal && !o.DesignInput;
     },
     [](const TPart &s, const TPart &i) {
       return WasNow("Was: ", s.Package, "  Now: ", i.Package);
     },
     [](TPart &s, const TPart &i, const O &) {
       s.Package = i.Package;
       s.SMT_Part = i.SMT_Part;
       s.PCBDecal = i.PCBDecal;
     }},
    {"Changed BOM Value", false,
     [](const TPart &s, const TPart &i, const O &o) {
       return !SameValue(s.BOM_Value, i.BOM_Value) && !o.IgnoreSCH && !o.DesignInput;
     },
     [](const TPart &s, const TPart &i) {
       return WasNow("Was :", s.BOM_Value, "  Now: ", i.BOM_Value);
     },
     [](TPart &s, const TPart &i, const O &) {
       s.BOM_Value = i.BOM_Value;
       s.PartNum = Unassigned;
     }},
    {"Changed Description", false,
     [](const TPart &s, const TPart &i, const O &o) {
       return JobStoredDesc(s.Desc) != JobStoredDesc(i.Desc) && !o.IgnoreDesc && !o.DesignInput;
     },
     [](const TPart &s, const TPart &i) {
       return QStringLiteral("Was: ") + s.Desc + QStringLiteral("  Now: ") + i.Desc;
     },
     [](TPart &s, const TPart &i, const O &) { s.Desc = i.Desc; }},
    {"Different Stuffing", false,
     [](const TPart &s, const TPart &i, const O &o) {
       return s.Stuffed != i.Stuffed && !o.IgnoreMiscData && !o.DesignInput;
     },
     [](const TPart &s, const TPart &i) {
       return Flag(s.Stuffed, i.Stuffed, QStringLiteral("Stuffed"), QStringLiteral("Not Stuffed"));
     },
     [](TPart &s, const TPart &i, const O &) { s.Stuffed = i.Stuffed; }},
    {"Difference InBOM", false,
     [](const TPart &s, const TPart &i, const O &o) {
       return s.InBOM != i.InBOM && !o.IgnoreMiscData && !o.DesignInput;
     },
     [](const TPart &s, const TPart &i) {
       return Flag(s.InBOM, i.InBOM, QStringLiteral("InBOM"), QStringLiteral("Not InBOM"));
     },
     [](TPart &s, const TPart &i, const O &) { s.InBOM = i.InBOM; }},
    {"Difference InPCB", false,
     [](const TPart &s, const TPart &i, const O &o) {
       return s.InPCB != i.InPCB && !o.IgnoreMiscData && !o.DesignInput;
     },
     [](const TPart &s, const TPart &i) {
       return Flag(s.InPCB, i.InPCB, QStringLiteral("InPCB"), QStringLiteral("Not InPCB"));
     },
     [](TPart &s, const TPart &i, const O &) { s.InPCB = i.InPCB; }},
    {"Difference InSCH", false,
     [](const TPart &s, const TPart &i, const O &o) {
       return s.InSCH != i.InSCH && !o.IgnoreMiscData && !o.DesignInput;
     },
     [](const TPart &s, const TPart &i) {
       return Flag(s.InSCH, i.InSCH, QStringLiteral("InSCH"), QStringLiteral("Not InSCH"));
     },
     [](TPart &s, const TPart &i, const O &) {
       s.InSCH = i.InSCH;
       s.PartNum = Unassigned;
     }},
    {"Side Change", false,
     [](const TPart &s, const TPart &i, const O &o) {
       return s.Side != i.Side && !o.IgnoreXYRS && !o.DesignInput;
     },
     [](const TPart &, const TPart &) { return QStringLiteral("Part Changed Side"); },
     [](TPart &s, const TPart &i, const O &) { s.Side = i.Side; }},
    {"Type Change", false,
     [](const TPart &s, const TPart &i, const O &o) {
       return s.SMT_Part != i.SMT_Part && !o.IgnoreMiscData && !o.DesignInput;
     },
     [](const TPart &s, const TPart &i) {
       return Flag(s.SMT_Part, i.SMT_Part, QStringLiteral("SMT"), QStringLiteral("THT"));
     },
     [](TPart &s, const TPart &i, const O &) { s.SMT_Part = i.SMT_Part; }},
    // Design input names decals too (a netlist's part type, a parts list's
    // package column): a new one is a warning, and its merge takes the decal
    // alone, keeping what the user assigned.
    {"Changed PCB Decal", false,
     [](const TPart &s, const TPart &i, const O &o) {
       return DecalChanged(s, i, o.DesignInput) && !o.IgnorePackDecal;
     },
     [](const TPart &s, const TPart &i) {
       return QStringLiteral("Was: ") + s.PCBDecal + QStringLiteral("  Now: ") + i.PCBDecal;
     },
     [](TPart &s, const TPart &i, const O &) {
       s.PCBDecal = i.PCBDecal;
       s.SCH_Value = ValueOf(s); // no old decal left in a "value@decal"
     }},
    {"Location Change", false,
     [](const TPart &s, const TPart &i, const O &o) {
       return (s.XLocation != i.XLocation || s.YLocation != i.YLocation) && !o.IgnoreXYRS &&
              !o.DesignInput;
     },
     [](const TPart &, const TPart &) { return QStringLiteral("Change In Location"); },
     [](TPart &s, const TPart &i, const O &) {
       s.XLocation = i.XLocation;
       s.YLocation = i.YLocation;
       s.InXLocation = i.InXLocation;
       s.InYLocation = i.InYLocation;
     }},
    {"Rotation Change", false,
     [](const TPart &s, const TPart &i, const O &o) {
       return s.Rotation != i.Rotation && !o.IgnoreXYRS && !o.DesignInput;
     },
     [](const TPart &, const TPart &) { return QStringLiteral("Change In Rotation"); },
     [](TPart &s, const TPart &i, const O &) {
       s.Rotation = i.Rotation;
       s.InRotation = i.InRotation;
     }},
    {"Plot Page Change", false,
     [](const TPart &s, const TPart &i, const O &o) {
       return s.PageNum != i.PageNum && !o.IgnoreMiscData && !o.DesignInput;
     },
     [](const TPart &, const TPart &) { return QStringLiteral("Change In Plot Page"); },
     [](TPart &s, const TPart &i, const O &) { s.PageNum = i.PageNum; }},
    {"Plot Page Color", false,
     [](const TPart &s, const TPart &i, const O &o) {
       return s.PageColor != i.PageColor && !o.IgnoreMiscData && !o.DesignInput;
     },
     [](const TPart &, const TPart &) { return QStringLiteral("Change In Plot Color"); },
     [](TPart &s, const TPart &i, const O &) { s.PageColor = i.PageColor; }},
    {"Change in Placed", false,
     [](const TPart &s, const TPart &i, const O &o) {
       return s.Placed != i.Placed && !o.IgnoreMiscData && !o.DesignInput;
     },
     [](const TPart &s, const TPart &i) {
       return QStringLiteral("Was ") + PlacedWord(s.Placed) + QStringLiteral("  Now ") +
              PlacedWord(i.Placed);
     },
     [](TPart &s, const TPart &i, const O &) { s.Placed = i.Placed; }},
}};

// A new part as a merge inserts it.
TPart NewPart(const TPart &i, const TCompareOptions &o) {
  TPart p = i;
  p.SCH_Value = ValueOf(i);
  p.SortNum = RefDesSequence(i.RefStr);
  p.BOM_Part = true;
  p.SCH_Part = true;
  p.BOMPntr = -1;
  if (o.ForceUnassigned) {
    p.PartNum = Unassigned;
    p.Package = Unassigned;
  }
  return p;
}

// Runs SQL on the table's own database (the name is checked, never data).
void ExecOn(TDataTable &t, const char *sqlWithTable) {
  if (!IsValidDataIdentifier(t.TableName()))
    throw EDataError(QStringLiteral("Invalid name: '%1'").arg(t.TableName()));
  QString sql = QString::fromLatin1(sqlWithTable);
  sql.replace(QLatin1String("$T"), QLatin1Char('"') + t.TableName() + QLatin1Char('"'));
  t.Connection()->Execute(sql);
}

} // namespace

TCompareInput CompareInputOf(const QString &fileName) {
  const QString ext = QFileInfo(fileName).suffix().toUpper();
  if (ext == QLatin1String("QZV"))
    return TCompareInput::JobFile;
  if (ext == QLatin1String("ASC") || ext == QLatin1String("NET"))
    return TCompareInput::Netlist;
  return TCompareInput::PartsList;
}

bool IsCompareNetlist(const QString &fileName) {
  const QStringList lines = ReadTextLines(fileName);
  qsizetype i = 0;
  while (i < lines.size() && lines[i].size() < 2)
    ++i;
  if (i >= lines.size())
    return false;
  const QString &head = lines[i];
  if (!head.startsWith(QLatin1String("*PART")) && !head.startsWith(QLatin1String("*PADS")) &&
      !head.startsWith(u'!'))
    return false;
  for (; i < lines.size(); ++i)
    if (lines[i].startsWith(QLatin1String("*PART*")))
      return true;
  return false;
}

std::vector<TCompareCheckInfo> CompareChecks() {
  std::vector<TCompareCheckInfo> infos;
  for (const TCheck &c : Checks)
    infos.push_back({c.Title, c.Error});
  return infos;
}

QString CompareLine(const QString &refDes, const QString &title, const QString &detail) {
  return PadTo(refDes, 6) + PadTo(title, 20) + detail;
}

QString IncompleteInputText(const QString &why) {
  return QStringLiteral("Input Incomplete (") + why +
         QStringLiteral("): No Part was Deleted or Marked Missing.");
}

QString ErrorSummary(int count) {
  return count == 0 ? QStringLiteral("No Errors") : QString::number(count) + QStringLiteral("  Error(s)");
}

QString WarningSummary(int count) {
  return count == 0 ? QStringLiteral("No Warnings")
                    : QString::number(count) + QStringLiteral("  Warning(s)");
}

TCompareResult CompareParts(TDataTable &stored, TDataTable &input, TDataTable *mrp,
                            const TCompareOptions &o) {
  TCompareResult r;
  const auto error = [&](const QString &ref, const QString &title, const QString &detail) {
    ++r.ErrorCount;
    if (!o.Merge)
      r.Errors << CompareLine(ref, title, detail);
  };
  const auto warning = [&](const QString &ref, const QString &title, const QString &detail) {
    ++r.WarningCount;
    if (!o.Merge)
      r.Warnings << CompareLine(ref, title, detail);
  };

  std::vector<TPart> was = ReadParts(stored);
  const std::vector<TPart> now = ReadParts(input);
  QHash<QString, size_t> wasOfRef;
  wasOfRef.reserve(qsizetype(was.size()));
  for (size_t k = 0; k < was.size(); ++k) {
    was[k].BOM_Part = false;
    was[k].SCH_Part = false;
    wasOfRef.insert(Upper(was[k].RefStr), k);
  }
  // A part's fields as read, kept once a merge is about to change them.
  std::vector<std::optional<TPart>> original(was.size());

  // The input's parts: new ones, and the first difference of each other.
  std::vector<TPart> inserts;
  for (const TPart &in : now) {
    // A job stores its designators upper-cased, a netlist keeps them as
    // written: the same designator either way.
    const auto found = wasOfRef.constFind(Upper(in.RefStr));
    if (found == wasOfRef.constEnd()) {
      error(in.RefStr, QStringLiteral("New Part"), in.BOM_Value);
      if (o.Merge)
        inserts.push_back(NewPart(in, o));
      continue;
    }
    TPart &s = was[*found];
    s.BOM_Part = true;
    for (const TCheck &check : Checks) {
      if (!check.Fires(s, in, o))
        continue;
      if (check.Error)
        error(in.RefStr, QLatin1String(check.Title), check.Detail(s, in));
      else
        warning(in.RefStr, QLatin1String(check.Title), check.Detail(s, in));
      if (o.Merge) {
        original[*found] = s;
        check.Merge(s, in, o);
      }
      break;
    }
  }

  // The open job's parts that the input lacks, and the parts-database check.
  std::vector<size_t> deletes;
  const auto verify = [&](const TPart &p) {
    if (!o.Verify || p.PartNum == Unassigned || !mrp || !mrp->Active())
      return;
    if (!mrp->Locate(QStringLiteral("PartNum"), {p.PartNum}))
      error(p.RefStr, QStringLiteral("No MRP Data"), p.RefStr + QStringLiteral("    ") + p.PartNum);
    else if (mrp->FieldByName(QStringLiteral("Package")).AsString() != p.Package)
      error(p.RefStr, QStringLiteral("Bad PKG_TYPE"), p.RefStr + QStringLiteral("    ") + p.Package);
  };
  const QSet<QString> namedNotRead(o.NamedNotRead.begin(), o.NamedNotRead.end());
  for (size_t k = 0; k < was.size(); ++k) {
    TPart &s = was[k];
    if (!s.BOM_Part && namedNotRead.contains(Upper(s.RefStr))) {
      s.BOM_Part = true;
      warning(s.RefStr, QStringLiteral("Input Line Refused"),
              QStringLiteral("Kept: Named on a Line Not Read"));
      verify(s);
      continue;
    }
    if (!s.BOM_Part && !o.Incomplete.isEmpty()) {
      s.BOM_Part = true;
      warning(s.RefStr, QStringLiteral("Not in Input Read"),
              QStringLiteral("Kept: the Input is Incomplete"));
      verify(s);
      continue;
    }
    if (!s.BOM_Part) {
      if (!o.DesignInput || s.InSCH) {
        const QString number = s.PartNum == Unassigned ? s.BOM_Value : s.PartNum;
        error(s.RefStr, QStringLiteral("Deleted Part"),
              QStringLiteral(" was    ") + s.RefStr + QStringLiteral("  ") +
                  TildesToSpaces(number) + QStringLiteral("  ") + TildesToSpaces(s.Desc));
        // Collected first and deleted after the walk, so that no missing
        // part is passed over.
        if (o.Merge)
          deletes.push_back(k);
      } else {
        // Design input leaves parts that are not in the schematic as
        // BOM-only parts.
        s.BOM_Part = true;
        s.InSCH = false;
        r.JobChanged = true;
      }
      continue;
    }
    verify(s);
  }
  for (const TPart &p : inserts)
    verify(p);

  // The flags and the merge, as one change of the open job.
  std::vector<TDataField> fields = FieldsOf(stored);
  TControlsHold hold(stored);
  ExecOn(stored, "UPDATE $T SET BOM_Part = 1, SCH_Part = 0");
  stored.SetIndexName(stored.IndexName());
  const std::vector<size_t> &deleted = deletes;
  size_t nextDelete = 0;
  for (size_t k = 0; k < was.size(); ++k) {
    if (nextDelete < deleted.size() && deleted[nextDelete] == k) {
      ++nextDelete;
      continue;
    }
    const TPart &after = was[k];
    // Untouched by the merge and marked as the statement above marks it.
    if (!original[k] && after.BOM_Part && !after.SCH_Part)
      continue;
    TPart flagsSet = original[k] ? *original[k] : after;
    flagsSet.BOM_Part = true; // as the statement above left it
    flagsSet.SCH_Part = false;
    bool differs = false;
    for (const TColumn &c : Columns)
      std::visit([&](auto m) { differs = differs || flagsSet.*m != after.*m; }, c.Member);
    if (!differs)
      continue;
    if (!stored.GotoBookmark(after.Row))
      continue;
    stored.Edit();
    WriteChanged(fields, after, &flagsSet);
    stored.Post();
    // Flags alone are bookkeeping; a changed field of the part is a merge.
    TPart flagsOnly = after;
    flagsOnly.BOM_Part = flagsSet.BOM_Part;
    flagsOnly.SCH_Part = flagsSet.SCH_Part;
    bool partChanged = false;
    for (const TColumn &c : Columns)
      std::visit([&](auto m) { partChanged = partChanged || flagsSet.*m != flagsOnly.*m; },
                 c.Member);
    if (partChanged) {
      ++r.Updated;
      r.JobChanged = true;
    }
  }
  for (const TPart &p : inserts) {
    stored.Append();
    WriteChanged(fields, p, nullptr);
    stored.Post();
    ++r.Inserted;
    r.JobChanged = true;
  }
  for (const size_t k : deleted) {
    if (!stored.GotoBookmark(was[k].Row))
      continue;
    stored.Delete();
    r.DeletedRefs << was[k].RefStr;
    ++r.Deleted;
    r.JobChanged = true;
  }
  hold.Commit();
  stored.SetIndexName(stored.IndexName());
  stored.First();
  return r;
}
