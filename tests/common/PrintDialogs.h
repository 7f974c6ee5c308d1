#pragma once
// Report > Board Image as a user confirms it: the print dialog and then the
// print options window answered once each runs its own loop.

#include "PrintOptions.h"

#include <QApplication>
#include <QPrintDialog>
#include <QTimer>

#include <functional>

namespace TestSupport {

// Runs the command, pressing OK in the print dialog and Print in the print
// options window when each is up; returns how many of the two were answered.
// (The timer only looks for the modal window; it waits for nothing.)
inline int RunConfirmingPrint(const std::function<void()> &command) {
  int answered = 0;
  QTimer modals;
  modals.setInterval(1);
  QObject::connect(&modals, &QTimer::timeout, [&answered] {
    QWidget *w = QApplication::activeModalWidget();
    if (auto *dialog = qobject_cast<QPrintDialog *>(w)) {
      ++answered;
      dialog->done(QDialog::Accepted);
    } else if (w && w == PrintOptionForm) {
      ++answered;
      PrintOptionForm->PrintBtn->click();
    }
  });
  modals.start();
  command();
  modals.stop();
  return answered;
}

} // namespace TestSupport
