// Every test of a program that uses the foundation starts from a clean
// settings registry and the foundation's module state as the program starts
// with it, whatever order the tests run in (ctest runs one at a time, a
// whole program may run shuffled). The rooms above reset theirs in
// FreshAppState.cpp.
#include "GlobalData.h"
#include "GuardedApplication.h"
#include "Messages.h"
#include "Settings.h"

#include <gtest/gtest.h>

namespace {

class TFreshState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override {
    ResetSettingTargets();
    ResetFoundationState();
    // A later start's count, past the reminders: a main window a test shows
    // starts no reminder that could fire into the test's steps on a busy
    // machine (StartTimers.h). Tests of the reminder set their own count.
    StartUpCount = 12;
  }
};

const bool registered = [] {
  // Errors caught by the application object go to the message routine, as
  // in the program, so tests can record them.
  TGuardedApplication::SetErrorReporter(&ShowException);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TFreshState);
  return true;
}();

} // namespace
