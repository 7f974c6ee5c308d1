// A user saves a job on the installed layout, then only looks: each report
// command started and cancelled (Esc on Board Information, on the printer
// chooser, on Print Options, on the preview), the same again with a default
// printer, Print Options cancelled behind a chosen printer; QZV Options
// opened, its plug-in fields clicked through with nothing typed, closed;
// a key typed and taken back in each System Options field.
// File > Exit then asks nothing, for nothing was changed.
#include "BuildInfo.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "MainScrn.h"
#include "Messages.h"
#include "OptionJob.h"
#include "Options.h"
#include "Reports.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "TrayLabels.h"
#include "WalkSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using WalkSupport::TWalkSession;

TEST(SavedJobStaysSavedWalk, CancelledReportsAndOptionsLeaveTheJobUnchanged) {
  TMessageRecorder messages;
  TWalkSession session;
  ASSERT_NO_FATAL_FAILURE(WalkSupport::StartWithNetlist(
      session, "board.net",
      "*PADS-PCB*\r\n*PART*\r\nR1 10K@0805\r\nR2 10K@0805\r\nC1 100N@0603\r\n*END*\r\n"));
  ASSERT_EQ(TW_Data->BOMTable->RecordCount(), 3);
  const QString job = HomePath(THomeFile::BOMsDir) + "board.QZV";
  session.JobAnswers << job;
  MainForm->SaveBtn->trigger();
  ASSERT_EQ(JobFileName, job);
  ASSERT_FALSE(JobModified);

  // Every window a report command opens is closed with Esc, as the user
  // cancels it.
  QStringList cancelled;
  bool acceptPrinter = false; // to reach Print Options behind the chooser
  QTimer modals;
  modals.setInterval(5);
  QObject::connect(&modals, &QTimer::timeout, [&] {
    QWidget *w = QApplication::activeModalWidget();
    if (!w || !w->isVisible())
      return;
    cancelled << w->metaObject()->className();
    if (auto *print = qobject_cast<QPrintDialog *>(w); print && acceptPrinter)
      print->accept();
    else
      QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
  });
  modals.start();

  const char *commands[] = {"PrintBOM",     "PrintProdBOM",    "PrintBarCode",
                            "TrayLabels1",  "PringPartPages1", "eDocPrint"};
  for (const bool withDefaultPrinter : {false, true}) {
    DefaultPrinter = withDefaultPrinter ? PdfPrinterName : QString();
    for (const char *command : commands) {
      SCOPED_TRACE(std::string(command) + (withDefaultPrinter ? " with a default printer" : ""));
      cancelled.clear();
      ASSERT_TRUE(WalkSupport::Trigger(command));
      EXPECT_FALSE(JobModified) << cancelled.join(u' ').toStdString();
    }
  }

  // Report > Board Image: the printer chosen, Print Options cancelled.
  TW_Data->PrinterDialog()->printer()->setOutputFormat(QPrinter::PdfFormat);
  acceptPrinter = true;
  cancelled.clear();
  ASSERT_TRUE(WalkSupport::Trigger("PringPartPages1"));
  EXPECT_EQ(cancelled.size(), 2) << cancelled.join(u' ').toStdString();
  EXPECT_FALSE(JobModified);
  modals.stop();
  DefaultPrinter.clear();

  // Edit > QZV Options: a click into the plug-in field, then into another
  // field, typing nothing; closed.
  ASSERT_TRUE(WalkSupport::Trigger("JobOptions1"));
  ASSERT_TRUE(JobOptionForm && JobOptionForm->isVisible());
  JobOptionForm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(JobOptionForm));
  for (QLineEdit *field : {JobOptionForm->InputProc, JobOptionForm->XYRS_Proc,
                           JobOptionForm->GerberXOffset})
    QTest::mouseClick(field, Qt::LeftButton);
  JobOptionForm->close();
  EXPECT_FALSE(JobModified) << messages.Texts().join(u'|').toStdString();

  // Edit > System Options: a key typed into each field and taken back,
  // minimised, closed.
  ASSERT_TRUE(WalkSupport::Trigger("Option1"));
  ASSERT_TRUE(OptionForm && OptionForm->isVisible());
  OptionForm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(OptionForm));
  for (QLineEdit *field : OptionForm->findChildren<QLineEdit *>()) {
    if (!field->isVisible() || !field->isEnabled() || field->isReadOnly())
      continue;
    QTest::mouseClick(field, Qt::LeftButton);
    for (const Qt::Key key : {Qt::Key_End, Qt::Key_X, Qt::Key_Backspace})
      UserInput::KeyIn(field, key);
  }
  OptionForm->setWindowState(OptionForm->windowState() | Qt::WindowMinimized);
  QCoreApplication::processEvents();
  OptionForm->close();
  EXPECT_FALSE(JobModified) << messages.Texts().join(u'|').toStdString();

  // File > Exit asks nothing.
  messages.Clear();
  ASSERT_TRUE(WalkSupport::Trigger("Exit1"));
  EXPECT_FALSE(messages.Texts().contains("QZV has changed. Do you want to Save?"))
      << messages.Texts().join(u'\n').toStdString();
}

// Report > Tray Labels gives the parts their tray cells as the window
// opens, which changes the job; once the job holds them and is saved,
// opening the window again and leaving it (Esc or its close box, Board
// Information before it taken with OK or left with Esc) changes nothing,
// and File > Exit asks nothing.
TEST(SavedJobStaysSavedWalk, TrayLabelsLeftWithoutNewCellsLeaveTheJobUnchanged) {
  TMessageRecorder messages;
  TWalkSession session;
  ASSERT_NO_FATAL_FAILURE(WalkSupport::StartWithNetlist(session, "tray.net",
                                                        "*PADS-PCB*\r\n*PART*\r\n"
                                                        "R1 10K@0805|PN TRAY-R10K\r\n"
                                                        "R2 10K@0805|PN TRAY-R10K\r\n"
                                                        "C1 100N@0603|PN TRAY-C100N\r\n*END*\r\n"));
  ASSERT_EQ(TW_Data->BOMTable->RecordCount(), 3);
  // The parts database knows both numbers with a sort code; any number
  // format is taken.
  TDataTable &mrp = *TW_Data->MRPTable;
  const char *numbers[][2] = {{"TRAY-R10K", "RES|10K|C4"}, {"TRAY-C100N", "CAP|100N|D2"}};
  for (const auto &n : numbers) {
    mrp.Append();
    mrp.FieldByName(QStringLiteral("PartNum")).SetAsString(QLatin1String(n[0]));
    mrp.FieldByName(QStringLiteral("SortCode")).SetAsString(QLatin1String(n[1]));
    mrp.Post();
  }
  IniPartNumberFormat.clear();
  const QString job = HomePath(THomeFile::BOMsDir) + "tray.QZV";
  session.JobAnswers << job;
  MainForm->SaveBtn->trigger();
  ASSERT_EQ(JobFileName, job);
  ASSERT_FALSE(JobModified);

  // How the user leaves each window: Board Information taken with OK (or
  // left with Esc too), the tray window left with Esc or its close box.
  enum class TLeave { Escape, CloseBox, EscapeOnBoth };
  TLeave leave = TLeave::Escape;
  QStringList seen;
  QTimer modals;
  modals.setInterval(5);
  QObject::connect(&modals, &QTimer::timeout, [&] {
    QWidget *w = QApplication::activeModalWidget();
    if (!w || !w->isVisible())
      return;
    seen << w->metaObject()->className();
    if (w == BuildInfoForm && leave != TLeave::EscapeOnBoth)
      QTest::mouseClick(BuildInfoForm->OKBtn, Qt::LeftButton);
    else if (w == TrayLabelForm && leave == TLeave::CloseBox)
      w->close();
    else
      QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
  });
  modals.start();

  // The first opening gives both numbers a cell: the job has changed.
  ASSERT_TRUE(WalkSupport::Trigger("TrayLabels1"));
  ASSERT_TRUE(seen.contains("TTrayLabelForm")) << seen.join(u' ').toStdString();
  ASSERT_EQ(TrayLabelList.size(), 2u);
  EXPECT_TRUE(JobModified);
  session.JobAnswers << job;
  MainForm->SaveBtn->trigger();
  ASSERT_FALSE(JobModified);
  const TTrayLabelArray cells = TrayLabelList;

  for (const TLeave how : {TLeave::Escape, TLeave::CloseBox, TLeave::EscapeOnBoth}) {
    SCOPED_TRACE(int(how));
    leave = how;
    seen.clear();
    ASSERT_TRUE(WalkSupport::Trigger("TrayLabels1"));
    EXPECT_EQ(seen, QStringList({"TBuildInfoForm", "TTrayLabelForm"}));
    ASSERT_EQ(TrayLabelList.size(), cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      EXPECT_EQ(TrayLabelList[i].CellCode, cells[i].CellCode);
      EXPECT_EQ(TrayLabelList[i].PartNum, cells[i].PartNum);
    }
    EXPECT_FALSE(JobModified);
  }
  modals.stop();

  // File > Exit asks nothing.
  messages.Clear();
  ASSERT_TRUE(WalkSupport::Trigger("Exit1"));
  EXPECT_FALSE(messages.Texts().contains("QZV has changed. Do you want to Save?"))
      << messages.Texts().join(u'\n').toStdString();
}

} // namespace
