#pragma once
// Hooks that wait for a window not built yet. Every other hook is filled by
// the window that owns its command when start-up creates it; a hook listed
// here stays empty, and calling it does nothing, until its window comes and
// fills it (and leaves this list). A test holds the hook tables to this list.

#include <QString>
#include <vector>

struct TWaitingHook {
  const char *Hook;   // "table.entry", as "MainTreeHooks.ShowTreeNodeInView"
  const char *Window; // the window that will fill it
};

const std::vector<TWaitingHook> &WaitingHooks();

// The window the hook waits for; "" when it waits for none.
QString WaitingHookWindow(const QString &hook);
