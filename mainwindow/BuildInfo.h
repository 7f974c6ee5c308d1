#pragma once
// The board information window: parts per board and for the boards to
// build, and the build choices (board count, sides and kinds of parts) that
// the printed bills and the kitting labels use.

#include "GlobalData.h"
#include "StartUpWindows.h"
#include "ui_BuildInfo.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>

class TDataTable;

// Which parts a build takes.
struct TBuildChoices {
  int32_t Boards = 1;
  bool Top = true, Bottom = true;
  bool Machine = true, HandSmt = true, HandTht = true;
};

// The counts of one board and of the build.
struct TBuildCounts {
  int32_t Parts = 0; // stuffed
  int32_t Machine =
      0; // stuffed machine parts of the included sides, when machine parts are included
  int32_t HandSmt = 0;
  int32_t HandTht = 0;
  int32_t NoStuff = 0;
  bool TopSeen = false, BottomSeen = false;
  int32_t TotalMachine = 0; // Machine x boards
  int32_t TotalHandSmt = 0; // HandSmt x boards
  int32_t TotalHand = 0;    // included hand parts x boards
  QString Sides() const;    // "Top", "Bottom", "Top and Bottom" or "No Parts"
};

// Counts every row of the bill-of-materials table (none without a table).
// Products that overflow raise EIntOverflow.
TBuildCounts CountBuild(TDataTable *bom, const TBuildChoices &choices);

// The largest board count whose totals fit, whatever the build includes:
// no total exceeds the stuffed parts of a board times the boards. Never
// more than the count field takes as a number (nine digits).
int32_t LargestBoardCount(const TBuildCounts &perBoard);

class TBuildInfoForm;
extern TBuildInfoForm *BuildInfoForm;

class TBuildInfoForm : public QDialog, public Ui::TBuildInfoForm {
  Q_OBJECT
public:
  explicit TBuildInfoForm(QWidget *parent = nullptr);
  ~TBuildInfoForm() override;

  // Recounts and fills the window; a board count that is no integer stops
  // with a beep. A count whose totals would not fit is refused with a
  // message, the last good count (or the largest allowed) put back first.
  void CalcBuildInfo();
  // The board count as the last count left it (1 when it is no integer).
  int32_t Boards() const;
  TBuildChoices Choices() const;
  // Whether the board count is an integer; the focus goes there.
  bool BoardCountValid() const;
  void FocusBoardCount();
  // A cleared job: one board, every kind of part included.
  void ResetBuild();

  // Refused (beep, focus on the board count, BadCountMessage) while the
  // count is no integer.
  void done(int result) override;
  // What a refused count says; a report that opens the window sets its own.
  QString BadCountMessage = QStringLiteral("Invalid Board Count in Board Information Screen.");

protected:
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The count in the field as a number (digits too many for one: the
  // largest); nothing when it is no integer.
  std::optional<int64_t> TypedCount() const;
  // "" when the typed count's totals fit; else the field is put back to the
  // last good count (at most the largest allowed) and the answer says why.
  QString FitBoardCount(const TBuildCounts &perBoard, int64_t typed);

  int32_t lastGoodCount_ = 1;
  TInstanceSlot<TBuildInfoForm> instance_{BuildInfoForm, this};
  THookBinder hooks_;
};
