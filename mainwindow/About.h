#pragma once
// The About window and the hot-key list. Start-up fills the version and
// release-date labels and shows the About window as its reminder.

#include "StartUpWindows.h"

#include <QDialog>

class QLabel;
class TAboutForm;
class TAboutHotKeyForm;
extern TAboutForm *AboutForm;
extern TAboutHotKeyForm *AboutHotKeyForm;

class TAboutForm : public QDialog {
  Q_OBJECT
public:
  explicit TAboutForm(QWidget *parent = nullptr);

  QLabel *Label1; // "Tarnwick Ver: " and the version
  QLabel *Date;   // "Release Date " and the program file's date

  void ManualBtnClick();
  void ReleaseNotesBtnClick();

private:
  TInstanceSlot<TAboutForm> instance_{AboutForm, this};
};

class TAboutHotKeyForm : public QDialog {
  Q_OBJECT
public:
  explicit TAboutHotKeyForm(QWidget *parent = nullptr);

private:
  TInstanceSlot<TAboutHotKeyForm> instance_{AboutHotKeyForm, this};
};
