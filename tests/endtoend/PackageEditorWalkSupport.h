#pragma once
// What the package walks share: a line typed into the command window,
// keys pressed in the editor and a field's text replaced, each as a user
// gives it: keys go to the window, which hands them to the control with the
// focus.

#include "PackModeless.h"
#include "PackageEditor.h"
#include "UserInput.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace PackWalk {

// A key pressed in the editor, the focus where the user left it.
inline void EditorKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWindow *window = PackageEditForm->windowHandle();
  ASSERT_TRUE(window && PackageEditForm->isVisible()) << "a key to an editor that is not shown";
  QTest::keyClick(window, key, modifiers);
  QCoreApplication::processEvents();
}

// Typed in the editor, the focus where the user left it.
inline void EditorType(const QString &text) {
  for (const QChar c : text)
    QTest::keyClick(PackageEditForm->windowHandle(), c.toLatin1());
  QCoreApplication::processEvents();
}

// Types the letter in the editor's view and the rest of the line in the
// command window, ended with Enter.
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
    UserInput::KeyIn(PackModelessForm->UserText, Qt::Key_Return);
  });
  timer->start();
  PackageEditForm->setFocus();
  EditorType(line.left(1));
}

// Replaces a field's text as a user does: a click into the field, Ctrl+A
// and Delete, then the new text typed.
inline void Retype(QLineEdit *field, const QString &text) {
  ASSERT_TRUE(field);
  QTest::mouseClick(field, Qt::LeftButton);
  UserInput::KeyIn(field, Qt::Key_A, Qt::ControlModifier);
  UserInput::KeyIn(field, Qt::Key_Delete);
  QTest::keyClicks(field, text);
}

} // namespace PackWalk
