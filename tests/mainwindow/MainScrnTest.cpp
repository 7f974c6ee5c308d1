#include "MainScrn.h"
#include "Messages.h"
#include "StartTimers.h"
#include "TarnwickVersion.h"

#include <gtest/gtest.h>

TEST(MainForm, CaptionNamesProgramAndVersion) {
  TMainForm form;
  EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("Tarnwick")));
  EXPECT_TRUE(form.windowTitle().contains(QStringLiteral(TARNWICK_VERSION)));
}

// The first showing starts the reminder on the first, fifth and eleventh
// start only; a test's own main window, at the count every test begins
// with, starts none.
TEST(MainForm, FirstShowingStartsTheReminderOnTheStartsThatAskForIt) {
  struct TCase {
    int Count;
    QString Reminder; // empty: no timer started
  };
  const TCase cases[] = {
      {1, QStringLiteral("PLEASE Read the Manual.")},
      {2, QString()},
      {5, QStringLiteral("You Read the Manual, Right?")},
      {11, QStringLiteral("If you did not read the Manual then there is no Hope")},
      {StartUpCount, QString()},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Count);
    StartUpCount = c.Count;
    TMessageRecorder messages;
    TMainForm form;
    form.show();
    EXPECT_EQ(form.TestTimer->isActive(), !c.Reminder.isEmpty());
    ASSERT_TRUE(TestSupport::RunStartTimers());
    EXPECT_EQ(messages.Texts(), c.Reminder.isEmpty() ? QStringList() : QStringList{c.Reminder});
  }
}
