#pragma once
// The program's file chooser driven as a user drives it: the next file
// dialog shown gets the name typed into its name field and its Save (or
// Open) button clicked; a dialog still open after that (a replace question
// answered No) is closed with Esc.
#include "FileChoice.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace SaveDialogs {

class TTypeIntoFileDialog {
public:
  explicit TTypeIntoFileDialog(QString name) : name_(std::move(name)) {
    ShowFileDialogsHeadless(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Step(); });
    timer_.start(0);
  }
  ~TTypeIntoFileDialog() { ShowFileDialogsHeadless(false); }
  TTypeIntoFileDialog(const TTypeIntoFileDialog &) = delete;
  TTypeIntoFileDialog &operator=(const TTypeIntoFileDialog &) = delete;

  bool Typed = false;      // a dialog was shown and the name typed into it
  bool StayedOpen = false; // the dialog was still open after Save
  QString Title;           // the dialog's title

private:
  void Step() {
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
      return;
    timer_.stop();
    Typed = true;
    Title = dialog->windowTitle();
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    if (!edit || !buttons) {
      dialog->reject();
      return;
    }
    // The name field has the focus, as when a user types into it: only then
    // does the dialog let go of a file it had selected.
    dialog->activateWindow();
    edit->setFocus();
    if (!QTest::qWaitFor([edit] { return edit->hasFocus(); }, 5000)) {
      dialog->reject(); // Typed tells it: nothing was typed
      Typed = false;
      return;
    }
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, name_);
    // The name typed is taken as it stands, not a completion offered.
    if (QCompleter *completer = edit->completer(); completer && completer->popup()->isVisible())
      completer->popup()->hide();
    QPushButton *accept = buttons->button(QDialogButtonBox::Save);
    if (!accept)
      accept = buttons->button(QDialogButtonBox::Open);
    if (accept)
      QTest::mouseClick(accept, Qt::LeftButton);
    if (dialog->isVisible()) {
      StayedOpen = true;
      QTest::keyClick(dialog, Qt::Key_Escape);
    }
  }

  QString name_;
  QTimer timer_;
};

} // namespace SaveDialogs
