#pragma once
// The decal map window: edits the job's decal map table, kept in a decal
// map file (".dmf").

#include "StartUpWindows.h"
#include "ui_DecalMap.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class TDataTable;
class TDataTableModel;
class TDecalMapForm;
extern TDecalMapForm *DecalMapForm;

// Defines the decal map table anew, empty and open, ordered by the name it
// maps (MyDecalNameIndex, without regard to letter case): KeyField,
// MyDecalName (a designator, a designator prefix "*" decal key, or a decal)
// and UsrDecalName (the decal to use instead).
void CreateDecalNameMapTable(TDataTable &table);

// One row of the map.
struct TDecalMapRow {
  QString MyDecalName;
  QString UsrDecalName;
  friend bool operator==(const TDecalMapRow &, const TDecalMapRow &) = default;
};

// The longest name a field of the table holds.
constexpr int DecalMapFieldLength = 80;

// A ".dmf" line: the local name trimmed, blanks as "~", padded to 35
// characters (a longer name is kept whole), one blank, the target name the
// same way.
QString DecalMapLine(const TDecalMapRow &row);

// The rows of ".dmf" lines: two fields each ("~" reads as a blank). Lines
// with fewer than two fields are skipped; so are lines with a field longer
// than the table holds, which longLines counts, and lines of more than two
// fields (no map line: its writer turns blanks into "~"), which moreFields
// counts when given.
std::vector<TDecalMapRow> ParseDecalMapLines(const QStringList &lines, int &longLines,
                                             int *moreFields = nullptr);

// The table's rows in its order.
std::vector<TDecalMapRow> DecalMapRows(TDataTable &table);

// Reads the file aside and replaces the table with its rows only when it
// reads as a map: a file of another kind (FileKind), one without a map
// line, or one most of whose lines are no map lines is refused by name and
// changes nothing (false); so does a file that cannot be read. Skipped
// lines are reported in one message each kind.
bool ReadDecalMapFile(const QString &fileName, TDataTable &table);
// Writes every row of the table that holds both names, in its order, to
// the file (made anew): a line without both would not be read back. Rows
// with one name only are counted in a message.
void WriteDecalMapFile(const QString &fileName, TDataTable &table);

class TDecalMapForm : public QWidget, public Ui::TDecalMapForm {
  Q_OBJECT
public:
  explicit TDecalMapForm(QWidget *parent = nullptr);
  ~TDecalMapForm() override;

  void ReadDecalMapClick();
  void WriteDecalMapClick();
  void ResetMapClick();
  void DecalMapGridExit();

  // The folder both file dialogs open in.
  QString MapFolder() const;

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

  // The highlighted row of the grid; invalid when none is highlighted.
  QModelIndex HighlightedRow() const;

private:
  TDataTable *Table() const;
  // Runs a command of the window once the open cell edit has ended.
  void Command(const std::function<void()> &command);
  void Step(int by);
  void DeleteHighlightedRow();
  void Bind();
  void SetColumns();
  void PostEdit();
  void Navigate(int row);
  void DropBlankNewRow();

  TDataTableModel *model_ = nullptr;
  int64_t newRecord_ = -1; // the row "+" added, until its first edit ends
  TInstanceSlot<TDecalMapForm> instance_{DecalMapForm, this};
};
