#pragma once
// The main window: tree of line items and parts, line-item editor, commands.

#include <QMainWindow>

#include "MainScrnTree.h" // line-item tree and editor

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget *parent = nullptr);

  // Line-item tree and editor (MainScrnTree.cpp, MainScrnEdit.cpp) ---------
public:
  TMainTree *MainTree = nullptr;
  TLineItemEditor *LineItemEditBox = nullptr;
  QStringList AttachedList; // hidden list of attached files: "name"  "description"

  void CreateLineItemArea(); // the tree and the editor, with their bindings
  void RefreshTree();
  void BuildLineItems(uint8_t Mode);
  int32_t CheckLineItemErrors();
  void RememberNeighbourNode();
  void RestoreNeighbourNode();
  TTreeNode *NodeOfHandle(int32_t handle) const; // NodePntr -> node
  static int NodeLevel(const TTreeNode *node);
  QString NodeRefDes(const TTreeNode *node) const; // first designator of a line item or part

  void ClearLineItemPanel();
  void MainTreeClick();
  void MainTreeChange();
  void MainTreeKeyDown(int &Key);
  void MainTreeDragDrop(TTreeNode *target);
  void UpDateButtonClick();
  bool FormKeyDown(int &Key, Qt::KeyboardModifiers Shift);
  void StuffedClick();
  void ToppartClick();
  void SMTPartClick();
  void THTPartClick();
  void PCBColorSelectClick();
  void RefreshBtnClick();
  void DescriptionMouseDown();
  void PackageMouseDown();
  void DeletePart1Click();
  void DeleteALLParts1Click();
  void DeleteALLGerbers1Click();
  void DeleteOrientationMarks1Click();
  void DeleteAllHolesClick();
  void RestPartTypeListClick();
  void CheckLineItems1Click();

  int32_t SelectedAttachment = -1;
  bool SideChanged = false;
  bool PartKindChanged = false;
  bool TreeKeyNav = false;
  int LastTreeKey = 0;
  bool ItemStepMode = false;
  TTreeNode *ExpandedItemNode = nullptr;
  int PrevSelectedLevel = 0;
  bool SkipNextTreeClick = false;
  QString NeighbourRefDes;
  int NeighbourLevel = 0;
  // Adds "Delete Part" ... "Check Line Items" to the window's Edit menu.
  void AddLineItemEditMenuItems(QMenu *editMenu);
  // Enables the presence boxes and design-mode buttons by AdvDesignMode
  // (after the settings are read).
  void ApplyAdvDesignMode();
  // Memo1 and Kelt_PNum typing, Alt+click on Description and Package;
  // true when the event was consumed.
  bool EditorEvent(QObject *watched, QEvent *event);

private:
  void LoadEditorFromRow();
  void ShowCounts();
  std::vector<TTreeNode *> treeNodes_; // handle n is entry n - 1
  // End of line-item tree and editor ---------------------------------------
};

extern TMainForm *MainForm;
