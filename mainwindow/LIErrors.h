#pragma once
// The line-item errors window: the differences the line-item check found,
// one per line; a click leads to the part in the main tree.

#include "GlobalData.h"
#include "ui_LIErrors.h"

#include <QStringList>
#include <QWidget>

class TLIErrorsForm : public QWidget, public Ui::TLIErrorsForm {
  Q_OBJECT
public:
  explicit TLIErrorsForm(QWidget *parent = nullptr);

  void SetLines(const QStringList &lines);
  QStringList Lines() const;

  void LIErrorsListClick();
  void LIErrorsListChange(); // keys: the tree follows without a click
  TTreeNode *SelectedLineNode() const;
  void EditBtnClick();
  void IgnorBtnClick();
  void ClearBtnClick();
  void CloseBtnClick();
};

// Made by the start-up, or by the first check that needs it.
extern TLIErrorsForm *LIErrorsForm;
TLIErrorsForm *LIErrorsWindow();
