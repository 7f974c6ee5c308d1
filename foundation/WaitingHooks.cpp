/*
 * The waiting-hook table is empty, so WaitingHookWindow returns an empty string for every hook.
 */
#include "WaitingHooks.h"

const std::vector<TWaitingHook> &WaitingHooks() {
  static const std::vector<TWaitingHook> hooks{};
  return hooks;
}

QString WaitingHookWindow(const QString &hook) {
  for (const TWaitingHook &waiting : WaitingHooks())
    if (hook == QLatin1String(waiting.Hook))
      return QLatin1String(waiting.Window);
  return QString();
}
