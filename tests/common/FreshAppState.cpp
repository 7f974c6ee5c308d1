// Every test of a program that holds the rooms above the foundation starts
// from their module state as the program starts with it, as from the
// foundation's (FreshState.cpp), whatever order the tests run in.
#include "AssemblyState.h"
#include "LibraryState.h"
#include "MainWindowState.h"
#include "PackageEditorState.h"
#include "PluginProcess.h"

#include <gtest/gtest.h>

namespace {

class TFreshAppState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override {
    ResetLibraryState();
    ResetAssemblyState();
    ResetMainWindowState();
    ResetPackageEditorState();
  }
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshAppState);
  // The plug-in runner is built beside the program, not beside the tests.
  SetPluginRunnerFolder(QStringLiteral(TARNWICK_BUILD_DIR));
  return true;
}();

} // namespace
