#pragma once
// The About window and the hot-key list. Start-up fills the version and
// release-date labels and shows the About window as its reminder.

#include "StartUpWindows.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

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

protected:
  // Each opening centres the window on the main window.
  void showEvent(QShowEvent *event) override;

private:
  TInstanceSlot<TAboutForm> instance_{AboutForm, this};
};

// The installed manual and release notes in the base folder.
QString ManualPath();
QString ReleaseNotesPath();
// Opens an installed document with the desktop; a missing one is named in a
// message instead.
void OpenInstalledDocument(QWidget *owner, const QString &path);

// One group of the hot-key list: its title and lines.
struct THotKeyGroup {
  QString Title;
  QStringList Lines;
};
const std::vector<THotKeyGroup> &HotKeyGroups();

// "Hot Key Descriptions": the hot keys of the main tree and the assembly
// view, static text in groups.
class TAboutHotKeyForm : public QDialog {
  Q_OBJECT
public:
  explicit TAboutHotKeyForm(QWidget *parent = nullptr);

private:
  TInstanceSlot<TAboutHotKeyForm> instance_{AboutHotKeyForm, this};
};
