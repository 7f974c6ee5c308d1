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
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();

  const QString boms = HomePath(THomeFile::BOMsDir);
  const QString netlist = boms + "board.net";
  ASSERT_TRUE(WalkSupport::OpenNetlist(session, netlist,
                                       "*PADS-PCB*\r\n*PART*\r\n"
                                       "R1 10K@0805\r\nR2 10K@0805\r\nC1 100N@0603\r\n*END*\r\n"));
  ASSERT_EQ(TW_Data->BOMTable->RecordCount(), 3);
  const QString job = boms + "board.QZV";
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
      QTest::keyClick(w, Qt::Key_Escape);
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
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_X);
    QTest::keyClick(field, Qt::Key_Backspace);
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

} // namespace
