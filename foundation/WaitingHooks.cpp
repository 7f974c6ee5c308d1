#include "WaitingHooks.h"

const std::vector<TWaitingHook> &WaitingHooks() {
  static const std::vector<TWaitingHook> hooks{
      {"FoundationHooks.ResetBoardView", "assembly view"},
      {"FoundationHooks.ClearGroupPlacement", "assembly view"},
      {"FoundationHooks.RefreshBoardView", "assembly view"},
      {"ImportHooks.ComputeBoardExtents", "assembly view"},
      {"MainFileHooks.ComputeBoardExtents", "assembly view"},
      {"MainFileHooks.ShowTreeNodeInView", "assembly view"},
      {"MainTreeHooks.ShowTreeNodeInView", "assembly view"},
      {"MainTreeHooks.RedrawBoardParts", "assembly view"},
      {"MainTreeHooks.RefreshBoardView", "assembly view"},
      {"MainTreeHooks.ComputeBoardExtents", "assembly view"},
      {"MainTreeHooks.ClearPreviewPackage", "assembly view"},
      {"MainTreeHooks.SetPreviewPackage", "assembly view"},
      {"MainTreeHooks.NudgePreviewPackage", "assembly view"},
      {"MainTreeHooks.SetPreviewRefDes", "assembly view"},
      {"MainTreeHooks.BoardViewVisible", "assembly view"},
      {"MainTreeHooks.ShowAutoZoom", "assembly view"},
      {"MainTreeHooks.SetPickDesc", "package picker"},
      {"MainTreeHooks.SetPackTargetEdit", "package picker"},
      {"MainTreeHooks.ShowPackagePicker", "package picker"},
      {"JobFileHooks.PackRenameBOM", "package rename map"},
  };
  return hooks;
}

QString WaitingHookWindow(const QString &hook) {
  for (const TWaitingHook &waiting : WaitingHooks())
    if (hook == QLatin1String(waiting.Hook))
      return QLatin1String(waiting.Window);
  return QString();
}
