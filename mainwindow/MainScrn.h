#pragma once
// The main window: tree of line items and parts, line-item editor, commands.
//
// The class is spread over several source files by concern; each concern
// keeps its members in its own block below.

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>

class QListWidget;
class QPushButton;
class QTimer;
class TInstanceServer;

// Calls into the modules that provide them; an empty entry is skipped (and
// the user told where something was asked for).
struct TMainFormHooks {
  std::function<void(const QString &fileName)> LoadJob; // a job file or a netlist
  std::function<void()> Save;                           // File > Save; clears JobModified
  std::function<bool()> BOMCSV1Click;                   // the CSV bill; true when written
  std::function<void()> UserFileUpdate;                 // changed attachments back into the job
};
extern TMainFormHooks MainFormHooks;

// The caption's start: version, build and parts database; the job file's
// path follows it.
extern QString CaptionPrefix;

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget *parent = nullptr);
  ~TMainForm() override;

  // ==== Life cycle: creation, first showing, hand-over, closing ===========

  // The program's arguments (without its name), read at the first showing.
  QStringList CommandLine;
  // An open request: the job file, optionally "/SPN" and a part number.
  QString PendingCommand;
  QTimer *MsgTimer;  // runs PendingCommand, 100 ms after it was set
  QTimer *TestTimer; // the reminder to read the manual
  // Hidden list of the job's attached files, one entry per file (its name
  // first).
  QListWidget *AttachedList;
  QPushButton *KiCADBtn; // development copies only

  // Main-window state of the tree and the editor, reset at creation.
  bool SideChanged = false;
  bool PartKindChanged = false;
  QString NeighbourRefDes;
  int SelectedAttachment = -1;

  // Listens for a second start under the class name; false when another
  // copy already listens there.
  bool StartInstanceServer(const QString &className);

  void FormCreate();
  void FormShow();
  void FormCloseQuery(bool &CanClose);
  void FormClose();
  void FormPaint();
  // Mouse over the window (the tree and the editor box call it too): takes
  // the focus back from the assembly view.
  void FormMouseMove();
  // A second start: restore and raise; hand over its arguments.
  void WMActivateInstance();
  void WMCopyData(const QStringList &arguments);
  void MsgTimerTimer();
  void TestTimerTimer();
  void KiCADBtnClick();

  // Names of attached files whose working copy is open in another program,
  // joined by LF CR; "" when none.
  QString GetAttachedFileNames() const;

  // ==== Tree and line-item editor =========================================

  // ==== Job file and commands =============================================

  // ==== Imports ===========================================================

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;

private:
  bool firstShowDone_ = false;
  TInstanceServer *instanceServer_ = nullptr;
};

extern TMainForm *MainForm;
