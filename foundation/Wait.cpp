#include "Wait.h"

#include "FormPlace.h"

#include <QApplication>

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
    move(frame.center() - rect().center());
  } else {
    // The note made at start-up has no owner: not at 0,0 over the menu bar.
    CentreOnMainWindow(this);
  }
  QWidget::showEvent(event);
}
