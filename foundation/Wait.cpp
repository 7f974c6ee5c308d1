#include "Wait.h"

#include "FormPlace.h"
#include "Settings.h"

#include <QApplication>
#include <QWindow>

TWaitForm *WaitForm = nullptr;

TWaitForm::TWaitForm(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
  setupUi(this);
  WaitForm = this;
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(0xFF, 0xDF, 0xE0)); // light red
  setPalette(p);
}

TWaitForm::~TWaitForm() {
  if (WaitForm == this)
    WaitForm = nullptr;
}

void TWaitForm::ShowNote(const QString &TextNote) {
  WaitNoteLbl->setText(TextNote);
  QApplication::processEvents();
}

void TWaitForm::showEvent(QShowEvent *event) {
  WaitNoteLbl->clear();
  adjustSize();
  if (const QWidget *owner = parentWidget()) {
    const QRect frame = owner->window()->frameGeometry();
    MoveFrameTo(this, frame.center() - rect().center());
  } else {
    // The note has no owner: centred on the main window (on the screen
    // before it shows), never at 0,0 over the menu bar, and kept above a
    // maximised main window.
    CentreOnMainWindow(this);
    if (const QWidget *main = MainWindowOf(this); main && windowHandle())
      windowHandle()->setTransientParent(main->windowHandle());
  }
  QWidget::showEvent(event);
}
