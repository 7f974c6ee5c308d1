#pragma once
// The tray-label window: gives every part number of the build a cell of the
// job's tray, keeps the cells in TrayLabelList, lists sort codes and prints
// one pill-box label per cell.

#include "GlobalData.h"
#include "LabelEngPB.h"
#include "StartUpWindows.h"
#include "ui_TrayLabels.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <cstdint>
#include <vector>

// The cell after a cell code: the next digit up to 8, then digit 1 of the
// next row. "" for a code that is not a letter A-Z and a digit, and after
// the tray's last cell Y8 (the tray has 20 rows of 8 cells).
QString NextTrayCell(const QString &cell);
// The cell the next new part number gets: the one after the greatest cell of
// the list in text order (A1 for an empty list); "" when the tray is full.
QString FirstFreeTrayCell(const TTrayLabelArray &list);
// The cell of the first entry of TrayLabelList with the part number; the
// text is left unchanged when there is none.
void FindTrayLabel(const QString &PartNum, QString &TLabel);

// One row of the window's grid.
struct TTrayRow {
  QString Cell;
  QString SortCode;   // as shown
  QString RawSortCode; // the report table's sort code
  QString PartNum;
  int64_t Qty = 0;
  QString Desc;
  QString RefDes;
  QColor Color; // invalid: none
};

class TTrayLabelForm;
extern TTrayLabelForm *TrayLabelForm;

class TTrayLabelForm : public QDialog, public Ui::TTrayLabelForm {
  Q_OBJECT
public:
  explicit TTrayLabelForm(QWidget *parent = nullptr);
  ~TTrayLabelForm() override;

  QString FirstNewCell;    // the cell the next new part number gets
  QString OpeningNewCell;  // FirstNewCell as the window opened
  std::vector<TTrayRow> Rows; // in grid order
  int32_t Boards = 1; // the board count of the run that opened the window

  void FormShow();
  // The highlighted row of the grid, which "Selected" prints; -1 when none.
  int HighlightedTrayRow() const;
  void PrintAllBtnClick();
  void PrintSelectedBtnClick();
  void ReportBadBtnClick();
  void ReportAllBtnClick();
  void PrintBtnClick();
  // The labels Print would print now.
  std::vector<TLabFormatPBRec> LabelsToPrint() const;
  // Why Print found nothing to print, in the words the user sees.
  QString NothingToPrintReason() const;
  // The log lines written for the rows ("TrayLabelLog.txt").
  static QStringList SortCodeLog(const std::vector<const TTrayRow *> &rows);

protected:
  void showEvent(QShowEvent *event) override;

private:
  void FillGrid();
  void WriteSortCodes(bool badOnly);
  TInstanceSlot<TTrayLabelForm> instance_{TrayLabelForm, this};
  THookBinder hooks_; // the tray-cell lookup it fills
};
