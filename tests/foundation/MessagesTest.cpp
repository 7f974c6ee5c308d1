/*
 * Checks the message routines under a TMessageRecorder, which takes each MessageDlg, ShowMessage
 * and ShowException call instead of a box and records its text, type, default button and answer.
 * An answer comes from the recorder's queue first, then from its answerer callback, then from
 * DefaultAnswer. Recorders nest: the newest one takes the calls until it is destroyed. Batch mode
 * writes messages to a log file and returns without waiting, and PrepareMessageBox sets up a real
 * QMessageBox.
 */
#include "Messages.h"
#include "TestSupport.h"
#include "UtilFiles.h"

#include <QPushButton>
#include <QMessageBox>
#include <gtest/gtest.h>

TEST(Messages, RecorderRecordsAndAnswersFromQueue) {
  TMessageRecorder recorder;
  recorder.QueueAnswer(mrNo);
  // The queued No answers although Cancel is the default.
  EXPECT_EQ(MessageDlg("Save?", TMsgDlgType::mtConfirmation, mbYesNoCancel, mbCancel), mrNo);
  // Queue empty: the default button answers.
  EXPECT_EQ(MessageDlg("Again?", TMsgDlgType::mtWarning, mbYesNoCancel, mbNo), mrNo);
  ShowMessage("Done");
  // Recorded as an error message that carries the exception's text.
  ShowException(EInOutError("disk full"));

  ASSERT_EQ(recorder.Messages().size(), 4u);
  EXPECT_EQ(recorder.Texts(), QStringList({"Save?", "Again?", "Done", "disk full"}));
  EXPECT_EQ(recorder.Messages()[0].Type, TMsgDlgType::mtConfirmation);
  EXPECT_EQ(recorder.Messages()[0].Answer, mrNo);
  EXPECT_EQ(recorder.Messages()[3].Type, TMsgDlgType::mtError);
}

TEST(Messages, NestedRecorderTakesOverAndHandsBack) {
  TMessageRecorder outer;
  {
    TMessageRecorder inner;
    ShowMessage("inner");
    EXPECT_EQ(inner.Texts(), QStringList{"inner"});
  }
  // The inner recorder is gone, so the outer one takes the call again.
  ShowMessage("outer");
  EXPECT_EQ(outer.Texts(), QStringList{"outer"});
}

TEST(Messages, DefaultAnswerIsTheNamedButtonAndNeverFallsToYes) {
  // A named default wins when it is offered; one that is not offered (or
  // none) falls to the button that changes least: Cancel, No, OK.
  struct Row {
    TMsgDlgButtons buttons;
    unsigned named;
    TModalResult answer;
  } rows[] = {{mbYesNo, mbNo, mrNo},          {mbYesNo, mbYes, mrYes},
              {mbYesNoCancel, mbNo, mrNo},    {mbYesNo, 0, mrNo},
              {mbYesNoCancel, 0, mrCancel},   {mbYesNo, mbCancel, mrNo},
              {mbOKCancel, mbNo, mrCancel},   {mbOKCancel, mbOK, mrOk},
              {mbYes | mbAll, 0, mrYes},      {0, 0, mrOk}};
  // Worked rows: Yes/No with Cancel named gives No, since Cancel is not offered. OK/Cancel with No
  // named gives Cancel. Yes plus All with none named gives Yes, as none of Cancel, No or OK is
  // there. No buttons at all gives OK.
  for (const Row &r : rows)
    EXPECT_EQ(DefaultAnswer(r.buttons, r.named), r.answer) << r.buttons << " " << r.named;
  TMessageRecorder recorder;
  EXPECT_EQ(MessageDlg("Delete?", TMsgDlgType::mtWarning, mbYesNo, mbNo), mrNo);
  EXPECT_EQ(recorder.Messages()[0].DefaultButton, unsigned(mbNo));
}

TEST(Messages, BatchModeLogsInsteadOfBlocking) {
  TestSupport::TempHome home;
  const QString log = home.File("batch.txt");
  SetMessageBatchMode(true, log);
  EXPECT_TRUE(MessageBatchMode());
  // The default OK answers at once and the message goes to the log.
  EXPECT_EQ(MessageDlg("Aborting Write: File In Use", TMsgDlgType::mtError, mbOKCancel, mbOK), mrOk);
  SetMessageBatchMode(false);
  EXPECT_FALSE(MessageBatchMode());
  const QStringList lines = ReadTextLines(log);
  ASSERT_EQ(lines.size(), 1);
  // Only the line's end is checked: the type and the text after " : ".
  EXPECT_TRUE(lines[0].endsWith(" : Error: Aborting Write: File In Use")) << lines[0].toStdString();
}

TEST(Messages, BoxShowsItsWholeCaptionAndEscapeNeverConfirms) {
  struct Case {
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    unsigned defaultButton;
    QMessageBox::StandardButton expectDefault, expectEscape;
  } cases[] = {
      {TMsgDlgType::mtCustom, mbOK, mbOK, QMessageBox::Ok, QMessageBox::Ok},
      {TMsgDlgType::mtConfirmation, mbYesNo, mbNo, QMessageBox::No, QMessageBox::No},
      {TMsgDlgType::mtConfirmation, mbYesNoCancel, mbCancel, QMessageBox::Cancel,
       QMessageBox::Cancel},
      {TMsgDlgType::mtWarning, mbYesNo, 0, QMessageBox::No, QMessageBox::No},
  };
  for (const Case &c : cases) {
    QMessageBox box;
    PrepareMessageBox(box, "Done", c.type, c.buttons, c.defaultButton);
    box.show();
    const int titleWidth = box.fontMetrics().horizontalAdvance(box.windowTitle());
    // The box must be wider than its title by more than 60 pixels, so the caption is not cut off.
    EXPECT_GT(box.width(), titleWidth + 60) << box.windowTitle().toStdString();
    ASSERT_TRUE(box.defaultButton());
    EXPECT_EQ(box.standardButton(box.defaultButton()), c.expectDefault);
    // With OK alone the box may have no escape button; when one is set it must be the expected
    // one.
    if (c.expectEscape != QMessageBox::Ok || box.escapeButton()) {
      EXPECT_EQ(box.standardButton(box.escapeButton()), c.expectEscape);
    }
    box.hide();
  }
}

// Queued answers come first; then the answerer, when set, answers as a
// test's gesture on the box would; without either, the default.
TEST(Messages, RecorderAnswersFromQueueThenAnswererThenDefault) {
  TMessageRecorder recorder;
  recorder.QueueAnswer(mrYes);
  recorder.SetAnswerer([](const TRecordedMessage &m) {
    return m.Text == "Second?" ? mrCancel : mrNo;
  });
  // The queued Yes wins although an answerer is set.
  EXPECT_EQ(MessageDlg("First?", TMsgDlgType::mtWarning, mbYesNoCancel, mbCancel), mrYes);
  EXPECT_EQ(MessageDlg("Second?", TMsgDlgType::mtWarning, mbYesNoCancel, mbNo), mrCancel);
  recorder.SetAnswerer(nullptr);
  // Without the answerer, the named default No answers.
  EXPECT_EQ(MessageDlg("Third?", TMsgDlgType::mtWarning, mbYesNoCancel, mbNo), mrNo);
  ASSERT_EQ(recorder.Messages().size(), 3u);
  EXPECT_EQ(recorder.Messages()[1].Answer, mrCancel);
  EXPECT_EQ(recorder.Messages()[1].DefaultButton, unsigned(mbNo));
}
