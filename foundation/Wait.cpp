#include "Wait.h"

#include "Settings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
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
  // Centred on its owner, or on the main window; before the main window is
  // shown, on the screen.
  const QWidget *owner = parentWidget() ? parentWidget()->window() : MainWindowOf(this);
  adjustSize();
  const QScreen *shownOn = owner ? owner->screen() : QGuiApplication::primaryScreen();
  const QRect around = owner ? owner->frameGeometry() : shownOn ? shownOn->availableGeometry() : QRect();
  if (around.isValid())
    move(around.center() - rect().center());
  // Kept above the main window (even a maximised one) while it is shown.
  if (owner && !parentWidget() && windowHandle())
    windowHandle()->setTransientParent(owner->windowHandle());
  QWidget::showEvent(event);
}
