// Board > Board Info on a 113-part job, as a user enters a board count the
// totals cannot hold: it is refused once, naming the largest count the job
// allows, and the window keeps the count before it. Closing the message
// gives the window the focus back without a new one; OK and Esc close it,
// the main window is reached, and the window opens again as it was left.
#include "BuildInfo.h"
#include "GlobalData.h"
#include "MainScrn.h"
#include "Messages.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "WalkSupport.h"

#include <QApplication>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace WalkSupport;

// A board of that many resistors.
QByteArray Netlist(int parts) {
  QByteArray text = "*PADS-PCB*\r\n*PART*\r\n";
  for (int i = 1; i <= parts; ++i)
    text += "R" + QByteArray::number(i) + " 10K@0805\r\n";
  return text + "*END*\r\n";
}

// The count typed into the field and entered with Enter.
void EnterCount(const QString &count) {
  UserInput::Type(BuildInfoForm->BrdCount, count);
  UserInput::KeyIn(BuildInfoForm->BrdCount, Qt::Key_Return);
  QCoreApplication::processEvents();
}

// The window loses the focus to another and gets it back, as when a message
// box over it closes.
void ActivateAgain(QWidget *other) {
  other->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(other));
  BuildInfoForm->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(BuildInfoForm));
  QCoreApplication::processEvents();
}

QStringList Totals() {
  return {BuildInfoForm->TotMachParts->text(), BuildInfoForm->HandSMTParts->text(),
          BuildInfoForm->TotHandParts->text()};
}

TEST(BoardInfoWalk, ACountTooLargeIsRefusedOnceAndTheWindowStaysUsable) {
  TMessageRecorder messages;
  TWalkSession session;
  ASSERT_NO_FATAL_FAILURE(StartWithNetlist(session, "board.net", Netlist(113)));
  ASSERT_TRUE(Trigger("PartStatus1")); // Board > Board Info
  ASSERT_TRUE(BuildInfoForm && BuildInfoForm->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowActive(BuildInfoForm));
  EXPECT_EQ(BuildInfoForm->TotalParts->text(), "113");
  EnterCount("5");
  // The netlist's resistors have no package in the library: through-hole
  // by their flags, counted with the THT parts, as the kitting labels list them.
  const QStringList five = Totals();
  EXPECT_EQ(five, (QStringList{"0", "0", "565"}));
  messages.Clear();

  // 113 parts x 19,004,280 boards is the most a count holds.
  // A click on OK refuses the count as the field is left; on a display the
  // box then takes the click, here nothing holds it and the window closes
  // with the count that stays.
  const struct {
    const char *Count;
    std::function<void()> Enter;
    bool MayClose;
  } refusals[] = {
      {"20000000", [] { UserInput::KeyIn(BuildInfoForm->BrdCount, Qt::Key_Return); }, false},
      {"99999999999", [] { UserInput::Click(BuildInfoForm->CalcBtn); }, false},
      {"19004281", [] { UserInput::Click(BuildInfoForm->OKBtn); }, true},
      {"20000000", [] { UserInput::KeyIn(BuildInfoForm->BrdCount, Qt::Key_Escape); }, false},
  };
  for (const auto &r : refusals) {
    SCOPED_TRACE(r.Count);
    messages.Clear();
    UserInput::Type(BuildInfoForm->BrdCount, QString::fromLatin1(r.Count));
    r.Enter();
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.Texts().size(), 1) << messages.Texts().join('|').toStdString();
    EXPECT_EQ(messages.Texts()[0],
              QStringLiteral("Too Many Boards: %1\n\rThe totals of this job's 113 parts per board "
                             "would not fit. The largest count this job allows is 19004280; the "
                             "count stays 5.")
                  .arg(QLatin1String(r.Count)));
    EXPECT_TRUE(BuildInfoForm->isVisible() || r.MayClose);
    if (!BuildInfoForm->isVisible()) {
      ASSERT_TRUE(Trigger("PartStatus1"));
      ASSERT_TRUE(QTest::qWaitForWindowActive(BuildInfoForm));
    }
    EXPECT_EQ(BuildInfoForm->BrdCount->text(), "5");
    EXPECT_EQ(Totals(), five);
    // The message closes: the window is active again and says nothing more.
    ActivateAgain(MainForm);
    ActivateAgain(MainForm);
    EXPECT_EQ(messages.Texts().size(), 1) << messages.Texts().join('|').toStdString();
  }

  // The largest count is taken; OK closes the window and the main window
  // has the focus.
  EnterCount("19004280");
  EXPECT_EQ(Totals(), (QStringList{"0", "0", "2147483640"}));
  EnterCount("5");
  UserInput::Click(BuildInfoForm->OKBtn);
  EXPECT_FALSE(BuildInfoForm->isVisible());
  MainForm->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(MainForm));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // Opened again, as it was left; Esc closes it.
  ASSERT_TRUE(Trigger("PartStatus1"));
  ASSERT_TRUE(QTest::qWaitForWindowActive(BuildInfoForm));
  EXPECT_EQ(BuildInfoForm->BrdCount->text(), "5");
  EXPECT_EQ(Totals(), five);
  QTest::keyClick(BuildInfoForm->windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(BuildInfoForm->isVisible());
  EXPECT_EQ(messages.Texts().size(), 1) << messages.Texts().join('|').toStdString();
  messages.QueueAnswer(mrNo); // the netlist's job is not kept
  MainForm->close();
}

} // namespace
