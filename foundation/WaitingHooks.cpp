#include "WaitingHooks.h"

const std::vector<TWaitingHook> &WaitingHooks() {
  // Every hook is filled by its window now; a hook added for a window still
  // to come is listed here until that window lands.
  static const std::vector<TWaitingHook> hooks{};
  return hooks;
}

QString WaitingHookWindow(const QString &hook) {
  for (const TWaitingHook &waiting : WaitingHooks())
    if (hook == QLatin1String(waiting.Hook))
      return QLatin1String(waiting.Window);
  return QString();
}
