#pragma once
// The part lookup window: finds parts of the job's parts-database copy by a
// fuzzy search of their descriptions in the part index. A pick fills the
// main window's line-item editor (nothing enters the job before its
// "UpDate"); a click tells the sibling application the part number.

#include "SearchDebounce.h"
#include "StartUpWindows.h"
#include "TextIndex.h"
#include "ui_AVL_View.h"

#include <QPoint>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

class QListWidgetItem;
class QTimer;
class TDataTable;

// What a pick writes into the line-item editor.
struct TPartPick {
  QString PartNum;
  QString Description;
  QString PCBDecal;
  QString Package;
};

// What the part lookup needs of the main window above it; filled by the
// main window, an empty entry is skipped.
struct TPartLookupHooks {
  // Writes the pick into the editor's Kelt_PNum, Description, PCBDecal and
  // Package.
  std::function<void(const TPartPick &pick)> SetLineItemEdits;
};
extern TPartLookupHooks PartLookupHooks;

// Width of the part-number column of a result row.
constexpr int LookupPartNumWidth = 30;

// The text of a result row: the part number padded or cut to the column,
// two blanks, the description.
QString LookupRowText(const TSrchResultRec &hit);

// The pick of a part: package and decal of its row in the job's
// parts-database copy, each "UNASSIGNED" when empty or when the part is not
// there.
TPartPick PartPickOf(TDataTable &mrp, const QString &partNum, const QString &description);

// The hits of the part index for a text. None when the index cannot be
// opened: another index that happens to be current is never searched.
TSrchResultArray SearchPartIndex(const QString &text, int32_t range);

// Hands the selected hit of the lookup window to the line-item editor. A
// blank row (or none selected) hands nothing.
void TakeSearchSelection();

class TSearchForm;
extern TSearchForm *SearchForm;

class TSearchForm : public QWidget, public Ui::TSearchForm {
  Q_OBJECT
public:
  explicit TSearchForm(QWidget *parent = nullptr);
  ~TSearchForm() override;

  QTimer *SrchTimer; // 50 ms, from the first change of the search text

  // The range passed to the search: 1, 5 or 25 (percent).
  int32_t SrchRange = 5;
  // The hits of the last search.
  TSrchResultArray PartSrchResults;
  TSearchDebounce Debounce;

  // Appends the hits to SearchList, a blank row between weights; a hit of
  // weight 0 or less adds nothing else. Each row keeps its hit, so a pick
  // takes the whole part number also when the row shows it cut.
  void ShowSrchResults(const TSrchResultArray &results);

  // Opens the window on a description: an empty list, the description
  // upper-cased (a to z) as the search text and unchanged in Selection.
  void ShowLookup(const QString &description);

  // The first selected row, -1 when none is.
  int SelectedRow() const;
  // The hit of a row; false for a blank row or no row.
  bool HitOfRow(int row, TSrchResultRec &hit) const;

  void FormShow();
  void FormActivate();
  void SrchDataBtnClick();
  void RangeBtnClick(int32_t range); // P1BtnClick, P5BtnClick, P25BtnClick
  void SearchStrChange();
  void SrchTimerTimer();
  void SearchListClick();
  void SearchListDblClick();
  void FormClose();

  // A part the user clicked, found again in a list filled anew: the rows
  // scroll so that it stands where it stood at the click (was, in the
  // window's coordinates), and the click goes there; when the list cannot
  // scroll so far, the click goes where the part is now, and the rest of a
  // double click that still comes to the old place is dropped.
  QPoint KeepRowAt(QListWidgetItem *item, QPoint was);

protected:
  bool event(QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // "Srch Items": the import (when asked), then the search of the text.
  void SearchWithImport(bool import);
  // True for the press, double click and release of the second click of a
  // double click whose part moved away from under the mouse (KeepRowAt).
  bool DropsRestOfMovedClick(QEvent *event);
  std::optional<QPoint> movedAim_;
  ulong lastPressTime_ = 0;
  bool droppingClick_ = false;
  void Activated();

  // The activation handler runs (its import lets messages through).
  bool activating_ = false;
  // The window lost the activation while its handler ran: a box of its own
  // took it, and the activation that comes back when the box closes must
  // not import again.
  bool lostWhileActivating_ = false;
  bool skipNextActivation_ = false;
  // "P&V Database not Found" was shown during this showing of the window.
  bool missingDatabaseShown_ = false;
  TInstanceSlot<TSearchForm> instance_{SearchForm, this};
};
