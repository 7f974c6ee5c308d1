#pragma once
// The system options window: its controls are the live store of the system
// settings (the settings ini reads and writes them), and it holds the
// reference-designator map, the list that gives the component type of each
// designator letter, kept in a map file of "letter=type" lines.

#include "GlobalData.h"
#include "ui_Options.h"

#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

class TDataTable;

using TRefDesMapRows = std::vector<std::pair<QString, QString>>;

// The rows of a map file (a line without "=" is a letter with no type).
// Raises EFOpenError.
TRefDesMapRows ReadRefDesMapFile(const QString &fileName);
// Writes the rows as "letter=type" lines. Raises EFCreateError.
void WriteRefDesMapFile(const QString &fileName, const TRefDesMapRows &rows);

// Empties PartType in every row of a bill-of-materials table.
void ResetPartTypes(TDataTable &bom);

class TOptionForm : public QWidget, public Ui::TOptionForm {
  Q_OBJECT
public:
  explicit TOptionForm(QWidget *parent = nullptr);
  ~TOptionForm() override;

  TRefDesMapRows RefDesMapRows() const;
  void SetRefDesMapRows(const TRefDesMapRows &rows);

  // Loads the list from the map file when it exists; clears RefDesMapEdited.
  void LoadRefDesMap();
  // Writes an edited list to its map file. A missing file keeps the edits
  // and RefDesMapEdited, and the user is told.
  void SaveRefDesMap();
  // Writes an edited list, then loads the map file again.
  void ReloadRefDesMap();

  void LoadDefPartListFileBtnClick();
  void SavePTBtnClick();
  void ResetPTBtnClick();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void ChooseFile(QLineEdit *field, const QString &title, const QString &filter);
  QString MapFileName() const;
  THookBinder hooks_;
};

extern TOptionForm *OptionForm;
