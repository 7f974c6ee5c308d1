#pragma once
// The system options window: it edits the system options record
// (OptionData.h), changes acting at once, and shows the reference-designator
// map, the list that gives the component type of each designator letter,
// kept in a map file of "letter=type" lines.

#include "OptionBinding.h"
#include "OptionData.h"
#include "GlobalData.h"
#include "ui_Options.h"

#include <QString>
#include <QWidget>

class TDataTable;

// Empties PartType in every row of a bill-of-materials table.
void ResetPartTypes(TDataTable &bom);

class TOptionForm : public QWidget, public Ui::TOptionForm {
  Q_OBJECT
public:
  explicit TOptionForm(QWidget *parent = nullptr);
  ~TOptionForm() override;

  // The rows of the list as shown, and the map set from rows.
  TRefDesMapRows RefDesMapRows() const;
  void SetRefDesMapRows(const TRefDesMapRows &rows);

  // The map routines of OptionData.h, for the buttons.
  void LoadRefDesMap();
  void SaveRefDesMap();
  void ReloadRefDesMap();

  // Shows the record (on show, and when code elsewhere changed it).
  void LoadFromRecord();

  void LoadDefPartListFileBtnClick();
  void SavePTBtnClick();
  void ResetPTBtnClick();

  // The highlighted row of the part type list; -1 when none is.
  int HighlightedRefDesRow() const;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  void ChooseFile(QLineEdit *field, const QString &title, const QString &filter);
  void StoreRefDesMapRows();
  void DeleteHighlightedRefDesRow();

  TOptionBinding<TSystemOptions> binding_{SystemOptions};
  THookBinder hooks_;
};

extern TOptionForm *OptionForm;
