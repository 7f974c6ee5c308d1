/*
 * Builds one QAction per spec, parented to the owner so it is deleted with the owner. The spec's
 * hint serves as both status tip and tool tip, and the command is connected to triggered with the
 * owner as context.
 */
#include "MenuActions.h"

QList<QAction *> MakeMenuActions(QObject *owner, std::initializer_list<TMenuItemSpec> items) {
  QList<QAction *> actions;
  for (const TMenuItemSpec &item : items) {
    auto *action = new QAction(QString::fromLatin1(item.caption), owner);
    action->setObjectName(QString::fromLatin1(item.name));
    action->setStatusTip(QString::fromLatin1(item.hint));
    action->setToolTip(QString::fromLatin1(item.hint));
    QObject::connect(action, &QAction::triggered, owner, item.command);
    actions << action;
  }
  return actions;
}
