#include "ReNumber.h"

#include "DataLayer.h"
#include "FileKind.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "ImportParts.h"
#include "MainScrnImport.h"
#include "Messages.h"
#include "NetList.h"
#include "TW_Data.h"
#include "UtilFiles.h"
#include "UtilRefDes.h"
#include "UtilText.h"

#include <QFileInfo>
#include <QSet>
#include <vector>

namespace {

struct TPart {
  int64_t Key = 0;
  QString Name;    // as stored before the run
  QString NewName; // given by the list
  bool ReNumbered = false;
  bool Deleted = false;
};

// The error file, created (emptied) before anything else happens.
// The error file's lines gathered as the list is read; the file is written
// whole, through the checked writer, before the job's table changes.
class TErrorFile {
public:
  TErrorFile(const QString &path, TReNumberResult &r) : path_(path), r_(r) {}
  void Line(const QString &text) {
    ++r_.Errors;
    r_.ErrorLines << text;
  }
  void Write() const { WriteTextLines(path_, r_.ErrorLines); }

private:
  QString path_;
  TReNumberResult &r_;
};

const QString KeyField = QStringLiteral("KeyField");
const QString RefStrField = QStringLiteral("RefStr");

std::vector<TPart> ReadParts(TDataTable &t) {
  std::vector<TPart> parts;
  for (t.First(); !t.Eof(); t.Next())
    parts.push_back({t.FieldByName(KeyField).AsLargeInt(), t.FieldByName(RefStrField).AsString(),
                     QString(), false, false});
  return parts;
}

void GoTo(TDataTable &t, int64_t key) {
  if (!t.Locate(KeyField, {QVariant::fromValue<qlonglong>(key)}))
    throw EDataError(QStringLiteral("Part record %1 not found").arg(key));
}

void SetName(TDataTable &t, const QString &name) {
  t.FieldByName(RefStrField).SetAsString(name);
  t.FieldByName(QStringLiteral("SortNum")).SetAsInteger(RefDesSequence(name));
  t.FieldByName(QStringLiteral("RefType")).SetAsString(RefDesPrefix(name));
}

// Writes the outcome into the table: deletions first, then the renamed
// parts through temporary names (the designator index is unique, and a swap
// would otherwise collide halfway).
void WriteParts(TDataTable &t, const std::vector<TPart> &parts) {
  QSet<QString> names;
  for (const TPart &p : parts)
    if (p.Deleted) {
      GoTo(t, p.Key);
      t.Delete();
    } else {
      names.insert(p.Name);
    }
  int n = 0;
  for (const TPart &p : parts) {
    if (!p.ReNumbered || p.Deleted)
      continue;
    QString temporary;
    do
      temporary = QStringLiteral("~%1").arg(++n);
    while (names.contains(temporary));
    GoTo(t, p.Key);
    t.Edit();
    t.FieldByName(RefStrField).SetAsString(temporary);
    t.Post();
  }
  for (const TPart &p : parts) {
    if (p.Deleted)
      continue;
    GoTo(t, p.Key);
    t.Edit();
    if (p.ReNumbered)
      SetName(t, p.NewName);
    t.FieldByName(QStringLiteral("BOM_Part")).SetAsBoolean(true);
    t.Post();
  }
}

// The judgement of a refused file, the last line of its error file.
QString RefusedJudgement(const TReNumberResult &r) {
  if (!r.RefusedWhy.isEmpty())
    return QStringLiteral("No Part ReNumbered: ") + r.RefusedWhy;
  if (r.Lines == 0)
    return QStringLiteral("No Part ReNumbered: the File holds no WAS/IS Pair.");
  return QStringLiteral("No Part ReNumbered: %1 of %2 Lines of the File are no WAS/IS Pair of "
                        "this Job's Parts.")
      .arg(r.Errors)
      .arg(r.Lines);
}

} // namespace

QString ReNumberRefusedText(const TReNumberResult &r, const QString &listFile,
                            const QString &errorFile) {
  return RefusedJudgement(r) + QStringLiteral("\nFile: ") + listFile +
         QStringLiteral("\nErrors: ") + errorFile;
}

QString ReNumberQuestion(const QStringList &renames, const QStringList &deleted) {
  // A long list is shown in part; the error file and the tree show the rest.
  constexpr int shown = 20;
  QString renamed = renames.mid(0, shown).join(QStringLiteral(", "));
  if (renames.size() > shown)
    renamed += QStringLiteral(" and %1 more").arg(renames.size() - shown);
  const QString renameLine =
      QStringLiteral("ReNumber renames %1 Parts: ").arg(renames.size()) + renamed;
  if (deleted.isEmpty())
    return renameLine + QStringLiteral("\nReNumber them?");
  return QStringLiteral("The WAS/IS list gives designators the job already has to other parts. "
                        "These parts will be deleted: ") +
         deleted.join(QStringLiteral(", ")) + QLatin1Char('\n') + renameLine +
         QStringLiteral("\nReNumber and delete them?");
}

QString ReNumberErrorFileName() {
  return HomePath(THomeFile::ReNumberErrors);
}

TReNumberResult ReNumberFromList(
    const QString &listFileName, const QString &errorFileName, TDataTable &table,
    const TReNumberConfirm &confirm) {
  TReNumberResult r;
  TErrorFile errors(errorFileName, r);
  // Judged whole before anything changes: a file of another format, or one
  // whose lines are no pairs of designators (a parts list, whose values
  // would become the parts' names), renames nothing.
  const auto refuse = [&](const QString &why) {
    r.Refused = true;
    r.RefusedWhy = why;
    r.ErrorLines << RefusedJudgement(r);
    errors.Write();
    return r;
  };
  if (const TFileKind kind = ForeignKind(listFileName); kind != TFileKind::Text)
    return refuse(ForeignFileText(listFileName, kind, QStringLiteral("WAS/IS List")));
  const QStringList lines = ReadTextLines(listFileName);
  const int refWidth = table.FieldByName(RefStrField).Size();
  std::vector<TPart> parts = ReadParts(table);

  // The new names given so far, upper-cased, to the part that got each.
  QHash<QString, const TPart *> given;
  int lineNumber = 0;
  for (const QString &line : lines) {
    ++lineNumber;
    if (TrimBlanks(line).isEmpty())
      continue;
    ++r.Lines;
    QString rest = line;
    const QString oldName = UpperCaseAscii(NextField(rest));
    const QString newName = UpperCaseAscii(NextField(rest));
    const QString lineNo = QStringLiteral("Line %1 ('").arg(lineNumber) + line +
                           QStringLiteral("')");
    if (!TrimBlanks(rest).isEmpty())
      return refuse(lineNo + QStringLiteral(" has More than Two Fields: the File is No WAS/IS "
                                            "List."));
    if (RefDesFault(oldName).isEmpty() && !newName.isEmpty() && !RefDesFault(newName).isEmpty())
      return refuse(lineNo + QStringLiteral(": the New Name ") + newName +
                    QStringLiteral(" is No Reference Designator (") + RefDesFault(newName) +
                    QStringLiteral("): the File is No WAS/IS List."));
    if (!RefDesFault(oldName).isEmpty() || newName.isEmpty() ||
        (refWidth > 0 && newName.length() > refWidth)) {
      errors.Line(QLatin1Char('\'') + line + QStringLiteral("'   Not Valid Input"));
      continue;
    }
    // Only names not yet taken count: an old name is found once.
    TPart *part = nullptr;
    for (TPart &p : parts)
      if (!p.ReNumbered && p.Name.compare(oldName, Qt::CaseInsensitive) == 0) {
        part = &p;
        break;
      }
    if (!part) {
      errors.Line(oldName + QStringLiteral("   Not Found in BOM"));
      continue;
    }
    if (given.contains(newName)) {
      errors.Line(oldName + QStringLiteral("   Not ReNumbered: ") + newName +
                         QStringLiteral(" already given to ") + given.value(newName)->Name);
      continue;
    }
    part->ReNumbered = true;
    part->NewName = newName;
    given.insert(newName, part);
  }

  // Judged whole before anything changes: a file that is no WAS/IS list of
  // this job (the job's own parts list chosen by mistake) renames nothing.
  if (r.Lines == 0 || MostLinesRefused(r.Errors, r.Lines)) {
    r.Refused = true;
    r.ErrorLines << RefusedJudgement(r);
    errors.Write();
    return r;
  }

  // A part the list left alone keeps its name unless a renumbered part took
  // it; then it is deleted, once the user agrees.
  QStringList doomed;
  for (TPart &p : parts)
    if (!p.ReNumbered && given.contains(p.Name.toUpper())) {
      p.Deleted = true;
      doomed << p.Name;
    }
  QStringList renames;
  for (const TPart &p : parts)
    if (p.ReNumbered)
      renames << p.Name + QStringLiteral(" to ") + p.NewName;
  // The error file is written before the question: a folder that takes no
  // file ends the run with nothing asked and nothing changed.
  errors.Write();
  if (confirm && !renames.isEmpty() && !confirm(renames, doomed)) {
    r.Cancelled = true;
    return r;
  }
  for (const QString &name : doomed)
    errors.Line(name + QStringLiteral(" in BOM not ReNumbered but now in BOM. Must be deleted"));
  errors.Write();

  TControlsHold hold(table);
  WriteParts(table, parts);
  hold.Commit();
  r.Changed = !parts.empty();
  return r;
}

void ReNumber1Click(QWidget *owner) {
  try {
    if (!JobTablesReady())
      return;
    QString folder = JobFolder();
    if (folder.isEmpty())
      folder = DefaultFolder(&TSystemOptions::DefaultDir);
    const QString listFile =
        ChooseFile(owner, {false, RemoveBackslash(folder), QStringLiteral("*.*"),
                       QStringLiteral("All Files (*.*)"), QStringLiteral("Open WAS IS file")});
    if (listFile.isEmpty())
      return;
    const QString errorFile = ReNumberErrorFileName();
    const auto confirm = [](const QStringList &renames, const QStringList &deleted) {
      return MessageDlg(ReNumberQuestion(renames, deleted), TMsgDlgType::mtWarning, mbYes | mbNo,
                        mbNo) == mrYes;
    };
    const TReNumberResult r =
        ReNumberFromList(listFile, errorFile, *TW_Data->BOMTable, confirm);
    if (r.Cancelled)
      return;
    if (r.Refused) {
      ShowMessage(ReNumberRefusedText(r, listFile, errorFile));
      ShellOpen(owner, QString(), errorFile);
      return;
    }
    if (r.Changed)
      JobModified = true;
    if (r.Errors > 0) {
      ShowMessage(QString::number(r.Errors) + QStringLiteral(" Errors Detected."));
      ShellOpen(owner, QString(), errorFile);
    }
    CallHook(FoundationHooks.RefreshTree);
  } catch (const std::exception &e) {
    ShowException(e);
  }
}
