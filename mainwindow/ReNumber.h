#pragma once
// Renaming the job's reference designators from a WAS/IS list: one pair per
// line, old name then new one. All old names are taken before any new one is
// given, so swaps and chains work.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TDataTable;

struct TReNumberResult {
  int Errors = 0;
  int Lines = 0;          // lines of the list that are not blank
  bool Changed = false; // some part was renamed, restored or deleted
  bool Cancelled = false; // the user kept the parts a run would delete
  // The file holds no WAS/IS pair, or most of its lines are none of this
  // job's parts (a parts list, a netlist, any other file): nothing changed.
  bool Refused = false;
  QString RefusedWhy; // a file refused for what it is, not for its count of errors
  QStringList ErrorLines;
};

// Applies the list file to the table (BOMTable layout) and rewrites the
// error file with one line per error. The whole file is judged before any
// part is touched: a refused file (see Refused) changes nothing, and its
// error file ends with the judgement. The error file is written before any
// part is touched; failing that raises EFCreateError. Designators are
// matched without regard to letter case. A new name that is already given
// to another part of the list, or that does not fit the designator field,
// is refused and reported. A part that the list leaves alone but whose name
// it gives to another part is deleted. A line of more than two fields, or
// one that gives a part a name that is no designator (RefDesFault), refuses
// the file whole, as does a file of another format (FileKind). Before any
// part changes, confirm (when set) is asked with the renames ("R1 to R5")
// and the names of the parts to be deleted; false leaves the table as it was.
using TReNumberConfirm =
    std::function<bool(const QStringList &renames, const QStringList &deleted)>;
TReNumberResult ReNumberFromList(const QString &listFileName, const QString &errorFileName,
                                 TDataTable &table, const TReNumberConfirm &confirm = {});

// The question before a run changes the job (No is the default).
QString ReNumberQuestion(const QStringList &renames, const QStringList &deleted);

// The message of a refused file, naming it and the error file.
QString ReNumberRefusedText(const TReNumberResult &r, const QString &listFile,
                            const QString &errorFile);

// The error file of a run: ErrFile.TXT in the base folder's BOMs folder.
QString ReNumberErrorFileName();

// Edit > ReNumber: asks for the list, applies it to the job, reports.
void ReNumber1Click(QWidget *owner);
