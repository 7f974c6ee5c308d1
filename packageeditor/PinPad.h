#pragma once
// The package editor's pin and pad window: the grids, and every value and
// lock of one lead of the package being edited. Buttons and lock boxes act
// at once; typed sizes and positions are written, with their lock, by
// "Save Edits".
//
// A tracked edit keeps the lead's index and which field it shows, looked up
// again when saving: the editor's rebuilds replace the leads and layers.

#include "PackageDetails.h"
#include "StartUpWindows.h"
#include "ui_PinPad.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class QScrollArea;
class TPinPadForm;
extern TPinPadForm *PinPadForm;

// Which lock a saved edit sets.
enum TLockFlag : int {
  lfPinSize,
  lfPinPos,
  lfConn,
  lfDrill,
  lfPadPos,
  lfTHS,
  lfAnnRing,
  lfAppSize,
  lfPastePos,
  lfPasteGasket,
  lfPasteMinSize,
  lfPasteMinSpace,
};

// The value a tracked edit shows.
enum TPinPadField : int {
  pfXPosition,
  pfYPosition,
  pfXSize,
  pfYSize,
  pfConOffsetX,
  pfConOffsetY,
  pfDrill,
  pfPadX,
  pfPadY,
  pfToe,
  pfHeel,
  pfSide,
  pfAnnularRing,
  pfPasteGasket,
  pfPasteMinApp,
  pfPasteMinSpace,
  pfPasteX,
  pfPasteY,
};

// The field of lead in package, nullptr when the lead (or its paste shape) is gone.
int32_t *PinPadFieldOf(TID_Package &package, int lead, TPinPadField field);

struct TUserInputRec {
  QLineEdit *InField = nullptr;
  int Lead = -1;
  TPinPadField Field = pfXPosition;
  QString InString;
  int32_t InValue = 0;
  int32_t CurValue = 0;
  bool BadInput = false;
  bool NeedsSave = false;
  TLockFlag LockFlag = lfPinPos;
};

class TPinPadForm : public QWidget, public Ui::TPinPadForm {
  Q_OBJECT
public:
  explicit TPinPadForm(QWidget *parent = nullptr);

  // Shows the lead named in "Pin:" again (after every rebuild of the package).
  void Update();
  // Shows lead pinID (a Ctrl+click on a pin).
  void PinSelect(int pinID);
  void VerifyText();
  void Setup() {}
  // A package freshly loaded: its pin 1 shown, no mouse position of the last one.
  void ShowPackageAfresh();
  // The editor's cursor, written by its refresh tick.
  void ShowMouse(const QString &x, const QString &y);

  void SaveBtnClick();
  void UnitBtnClick();

  int CurrentLead = -1;
  std::vector<TUserInputRec> UserInputs;

  // All its controls without scrolling, with room for the scroll bar that a
  // screen shorter than that brings.
  QSize sizeHint() const override;

protected:
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  void BindControls();
  // Narrow enough to stand beside the editor: long rows of choices wrapped
  // at three.
  void CompactLayout();
  // On a screen shorter than the window needs, its controls scroll.
  void ScrollWhenShort();
  // A button or box of the lead: runs change on the current lead, then the
  // editor marks the package changed and rebuilds.
  void LeadChange(const std::function<void(TLeadRec &)> &change);
  bool updating_ = false;
  // Each lead's size lock as it was before its Slot box was ticked here.
  std::map<int, bool> sizeLockBeforeSlot_;
  // The lead last shown, by its place: a rename does not lose it.
  struct TShownLead {
    int32_t Group = -1;
    int32_t GroupPin = -1;
    TPinType Type = ptAuto;
    int32_t X = 0;
    int32_t Y = 0;
    QString Text; // what "Pin:" said of it
  } ShownLead_;
  QScrollArea *scroll_ = nullptr;
  TInstanceSlot<TPinPadForm> instance_{PinPadForm, this};
};
