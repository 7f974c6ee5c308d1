#pragma once
// The part search window: finds parts of the job by designator or by a text
// of their line item, and reports the parts missing from the schematic, the
// PCB design or the bill of materials. A result leads to its node of the
// main tree.

#include "GlobalData.h"
#include "StartUpWindows.h"
#include "ui_PartSearch.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class TDataTable;

// One line of the results with its tree node (none for header and summary
// lines).
struct TSearchResultLine {
  QString Text;
  TTreeNode *Node = nullptr;
};

// True when the upper-cased text is contained in the current row's package,
// decal, description, value, part number or designator prefix. An empty
// text matches nothing.
bool RowContainsText(TDataTable &bom, const QString &upperText);

// The status report over the table: per presence column a header and the
// absent parts, or one summary line. nodeOf turns a NodePntr into a node.
std::vector<TSearchResultLine>
StatusReportLines(TDataTable &bom, const std::function<TTreeNode *(int32_t handle)> &nodeOf);

class TPartSearchForm;
extern TPartSearchForm *PartSearchForm;

class TPartSearchForm : public QWidget, public Ui::TPartSearchForm {
  Q_OBJECT
public:
  explicit TPartSearchForm(QWidget *parent = nullptr);
  ~TPartSearchForm() override;

  // Tree nodes of the results, parallel to the items of ResultText.
  std::vector<TTreeNode *> ResultNodes;

  // Forgets the results (their nodes die with the tree).
  void ClearNodes();
  // Runs the last search again after the tree was rebuilt.
  void RefreshSearch();
  // Selects the node of the designator in RefDesSrch and closes the window;
  // with a sender the editor and the assembly view follow.
  void GotoRefDes(QObject *sender);
  void SearchLineItemText();
  void StatusBtnClick();
  void ResultTextClick();
  void ResultTextChange(); // keys: the tree follows without a click
  TTreeNode *SelectedResultNode() const;
  void ResultTextDblClick();
  void FormShow();
  // A cleared job: no results, status errors not ignored.
  void ResetSearch();

  // The file the results are written to by a double click.
  static QString SearchLogPath();

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void AddResult(const QString &text, TTreeNode *node);
  bool sorted_ = true;
  TInstanceSlot<TPartSearchForm> instance_{PartSearchForm, this};
  THookBinder hooks_;
};
