#pragma once
// Menu items of the commands that live outside the main window class.

#include <QAction>
#include <QList>
#include <functional>

struct TMenuItemSpec {
  const char *name;    // the item's object name
  const char *caption;
  const char *hint;    // status tip and tool tip
  std::function<void()> command;
};

// One QAction per entry, owned by the owner, its command run on trigger.
QList<QAction *> MakeMenuActions(QObject *owner, std::initializer_list<TMenuItemSpec> items);
