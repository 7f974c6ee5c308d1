// Every hook table, after start-up has created its windows: each entry is
// filled by the window that owns its command, or listed as waiting for a
// named later window. A hook that is called but never filled would make its
// command do nothing without a word.

#include "AOT.h"
#include "AVL_View.h"
#include "GlobalData.h"
#include "ImportParts.h"
#include "JobFile.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "Messages.h"
#include "NetList.h"
#include "PartIndex.h"
#include "PickAPackage.h"
#include "Settings.h"
#include "SmartPdf.h"
#include "StartUp.h"
#include "TestSupport.h"
#include "WaitingHooks.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using THookSlots = std::vector<std::pair<QString, bool>>;

// A hook table is a record of std::function entries only; the size checks
// below make a new entry fail to compile here until it is listed.
constexpr size_t HookSize = sizeof(std::function<void()>);

// HOOK turns a table and an entry into a pair: the name "Table.Entry" (both parts stringized, the
// literals joined) and whether that std::function holds a target at the moment of the call. For
// example, HOOK(AOTHooks, AlignFileName) gives "AOTHooks.AlignFileName" and false while nothing
// has filled it.
#define HOOK(table, entry) {QStringLiteral(#table "." #entry), bool(table.entry)}

// AllHooks reads each entry's state when it is called, so it must run after the windows have
// filled their tables. Each static_assert ties a table's size to the number of its entries listed
// below, e.g. 14 FoundationHooks lines and 25 MainTreeHooks lines. A count and its list must
// change together.
THookSlots AllHooks() {
  static_assert(sizeof(TFoundationHooks) == 14 * HookSize);
  static_assert(sizeof(TAOTHooks) == 1 * HookSize);
  static_assert(sizeof(TPartIndexHooks) == 2 * HookSize);
  static_assert(sizeof(TImportHooks) == 3 * HookSize);
  static_assert(sizeof(TJobFileHooks) == 9 * HookSize);
  static_assert(sizeof(TMainFileHooks) == 5 * HookSize);
  static_assert(sizeof(TMainFormHooks) == 4 * HookSize);
  // MainTreeHooks is the largest table, with 25 entries, each listed below in the same group.
  static_assert(sizeof(TMainTreeHooks) == 25 * HookSize);
  static_assert(sizeof(TNetListHooks) == 4 * HookSize);
  static_assert(sizeof(TPickerHooks) == 5 * HookSize);
  static_assert(sizeof(TPartLookupHooks) == 1 * HookSize);
  static_assert(sizeof(TBoardPrintHooks) == 2 * HookSize);
  // The list is built fresh on each call, so the filled flags show the tables as they stand now.
  return {
      HOOK(FoundationHooks, SaveRefDesMap),
      HOOK(FoundationHooks, ReloadRefDesMap),
      HOOK(FoundationHooks, ResetBoardView),
      HOOK(FoundationHooks, ResetJobOptions),
      HOOK(FoundationHooks, ClearGroupPlacement),
      HOOK(FoundationHooks, SaveAOTFile),
      HOOK(FoundationHooks, ClearAOT),
      HOOK(FoundationHooks, SetAlignFileName),
      HOOK(FoundationHooks, ResetBuildInfo),
      HOOK(FoundationHooks, ResetPartSearch),
      HOOK(FoundationHooks, ResetMainCounters),
      HOOK(FoundationHooks, RefreshTree),
      HOOK(FoundationHooks, RefreshBoardView),
      HOOK(FoundationHooks, SetPackPdfDir),
      HOOK(AOTHooks, AlignFileName),
      HOOK(PartIndexHooks, PartsDatabaseFile),
      HOOK(PartIndexHooks, ShowCount),
      HOOK(ImportHooks, FindPackageSMT),
      HOOK(ImportHooks, LoadLocalDecals),
      HOOK(ImportHooks, ComputeBoardExtents),
      HOOK(JobFileHooks, GetOptions),
      HOOK(JobFileHooks, SetOptions),
      HOOK(JobFileHooks, SystemRS274DMode),
      HOOK(JobFileHooks, ClearGroupPlacement),
      HOOK(JobFileHooks, RefDesMapFileName),
      HOOK(JobFileHooks, SaveRefDesMap),
      HOOK(JobFileHooks, ApplyRefDesMap),
      HOOK(JobFileHooks, RefDesMapInUse),
      HOOK(JobFileHooks, PackRenameBOM),
      HOOK(MainFileHooks, ComputeBoardExtents),
      HOOK(MainFileHooks, ShowTreeNodeInView),
      HOOK(MainFileHooks, ReadNetlist),
      HOOK(MainFileHooks, JudgeNetlist),
      HOOK(MainFileHooks, AutoAsmNote),
      HOOK(MainFormHooks, LoadJob),
      HOOK(MainFormHooks, Save),
      HOOK(MainFormHooks, BOMCSV1Click),
      HOOK(MainFormHooks, UserFileUpdate),
      HOOK(MainTreeHooks, ShowTreeNodeInView),
      HOOK(MainTreeHooks, RedrawBoardParts),
      HOOK(MainTreeHooks, RefreshBoardView),
      HOOK(MainTreeHooks, ComputeBoardExtents),
      HOOK(MainTreeHooks, ClearPreviewPackage),
      HOOK(MainTreeHooks, SetPreviewPackage),
      HOOK(MainTreeHooks, NudgePreviewPackage),
      HOOK(MainTreeHooks, SetPreviewRefDes),
      HOOK(MainTreeHooks, BoardViewVisible),
      HOOK(MainTreeHooks, ShowAutoZoom),
      HOOK(MainTreeHooks, ClearSearchNodes),
      HOOK(MainTreeHooks, IgnoreStatusErrors),
      HOOK(MainTreeHooks, PartSearchVisible),
      HOOK(MainTreeHooks, ShowPartSearch),
      HOOK(MainTreeHooks, RefreshSearch),
      HOOK(MainTreeHooks, ClearRefDesSrch),
      HOOK(MainTreeHooks, BuildInfoVisible),
      HOOK(MainTreeHooks, CalcBuildInfo),
      HOOK(MainTreeHooks, SetPickDesc),
      HOOK(MainTreeHooks, SetPackTargetEdit),
      HOOK(MainTreeHooks, ShowPackagePicker),
      HOOK(MainTreeHooks, ShowPartLookup),
      HOOK(MainTreeHooks, FindTrayLabel),
      HOOK(MainTreeHooks, ExplorerCommand),
      HOOK(MainTreeHooks, FileSave),
      HOOK(NetListHooks, LoadJob),
      HOOK(NetListHooks, SaveJob),
      HOOK(NetListHooks, OpenAttachments),
      HOOK(NetListHooks, TakeBackEdits),
      HOOK(PickerHooks, SetPreviewPackage),
      HOOK(PickerHooks, NudgePreviewPackage),
      HOOK(PickerHooks, MainKeyDown),
      HOOK(PickerHooks, PackTargetShown),
      HOOK(PickerHooks, RunPackageEditor),
      HOOK(PartLookupHooks, SetLineItemEdits),
      HOOK(BoardPrintHooks, Drawing),
      HOOK(BoardPrintHooks, ViewControl),
  };
}

#undef HOOK

} // namespace

// Start-up runs as far as creating its windows, in a temporary home with settings reset. Then each
// hook's state is checked against the waiting list in both directions.
TEST(HookTables, EveryHookIsFilledOrWaitsForANamedWindow) {
  TestSupport::TempHome home;
  // HomeDir ends in a slash because other code appends file and folder names straight onto it.
  HomeDir = home.Path() + QLatin1Char('/');
  ResetSettingTargets();
  TMessageRecorder recorder;
  TStartUpWindows windows;
  // Create must come before AllHooks: the windows it makes are what fill the hooks.
  windows.Create();
  QSet<QString> names;
  // names gathers every listed hook name, so the second loop can check the waiting list against
  // it.
  for (const auto &[name, filled] : AllHooks()) {
    names.insert(name);
    // An empty window name means the hook waits for nothing and must be filled now. A named window
    // means the hook must still be empty, so a waiting entry fails as soon as some window starts
    // filling it.
    const QString window = WaitingHookWindow(name);
    if (window.isEmpty())
      EXPECT_TRUE(filled) << name.toStdString() << " is called but nothing fills it";
    else
      EXPECT_FALSE(filled) << name.toStdString() << " is filled: it waits no longer for the "
                           << window.toStdString();
  }
  // Each waiting entry must name a real hook and a window. This way a misspelt or removed hook in
  // the waiting list cannot hide an empty one.
  for (const TWaitingHook &waiting : WaitingHooks()) {
    EXPECT_TRUE(names.contains(QLatin1String(waiting.Hook)))
        << waiting.Hook << " is listed as waiting but is no hook";
    // EXPECT_STRNE compares C strings, so a waiting entry whose Window is empty text fails here.
    EXPECT_STRNE(waiting.Window, "") << waiting.Hook;
  }
}
