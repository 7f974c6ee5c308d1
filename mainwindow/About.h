#pragma once
// The About window and the hot-key list. Start-up fills the version and
// release-date labels and shows the About window as its reminder.

#include <QDialog>

class QLabel;

class TAboutForm : public QDialog {
  Q_OBJECT
public:
  explicit TAboutForm(QWidget *parent = nullptr);
  ~TAboutForm() override;

  QLabel *Label1; // "Tarnwick Ver: " and the version
  QLabel *Date;   // "Release Date " and the program file's date

  void ManualBtnClick();
  void ReleaseNotesBtnClick();
};

class TAboutHotKeyForm : public QDialog {
  Q_OBJECT
public:
  explicit TAboutHotKeyForm(QWidget *parent = nullptr);
  ~TAboutHotKeyForm() override;
};

extern TAboutForm *AboutForm;
extern TAboutHotKeyForm *AboutHotKeyForm;
