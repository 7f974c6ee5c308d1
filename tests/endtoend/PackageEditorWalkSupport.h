#pragma once
// What the package editor walks share: a line typed into the command window
// as a user types it.

#include "PackModeless.h"
#include "PackageEditor.h"

#include <QTest>
#include <QTimer>

namespace PackWalk {

// Types the letter in the editor and the rest of the line in the command window.
inline void Command(const QString &line) {
  auto *timer = new QTimer;
  timer->setInterval(5);
  const QString rest = line.mid(1);
  QObject::connect(timer, &QTimer::timeout, [timer, rest] {
    if (!PackModelessForm->isVisible())
      return;
    timer->stop();
    timer->deleteLater();
    QTest::keyClicks(PackModelessForm->UserText, rest);
    QTest::keyClick(PackModelessForm->UserText, Qt::Key_Return);
  });
  timer->start();
  PackageEditForm->setFocus();
  QTest::keyClicks(PackageEditForm, line.left(1));
}

} // namespace PackWalk
