// Report > "Smart .PDF" and Report > "Board Image" as the user runs them:
// the menu items, the real assembly drawing, the file as qpdf reads it,
// the printer's PDF, and the assembly view afterwards.

#include "FullDisk.h"
#include "LineItemFixture.h"
#include "PdfJson.h"

#include "BoardView.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "PrintOptions.h"
#include "SmartPdf.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QMenu>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QSet>
#include <QTimer>

namespace {

// Fixture for the two Report commands. It builds a main form, a board view and a print-options
// window over the line-item job data, with a 4000 x 3000 mil board and one R0603 package. The
// job-file dialog is replaced by a hook that records each request. A timer answers the modal
// windows, so each command runs through without a person at the keyboard.
class SmartPdfCommandTest : public LineItemJobTest {
protected:
  void SetUp() override {
    LineItemJobTest::SetUp();
    // The skip comes before any form is made, so TearDown's resets then act on empty pointers.
    if (!QpdfToolPresent())
      GTEST_SKIP() << "the qpdf tool is not installed (scripts/setup installs it)";
    main_ = std::make_unique<TMainForm>();
    view_ = std::make_unique<TBoardForm>();
    options_ = std::make_unique<TPrintOptionForm>();
    // The view is shown and events are processed, so the tests can check that each command leaves
    // the view visible with its RefreshTimer running.
    view_->resize(600, 400);
    view_->show();
    QApplication::processEvents();
    InitLayerFiles();
    // Outline points are stored from index 1: the corners (0,0), (0,3000), (4000,3000) and
    // (4000,0) make a board 4000 mils wide and 3000 high, wider than high, so its pages lie
    // landscape.
    OutlineCount = 4;
    const int32_t xs[] = {0, 0, 4000, 4000}, ys[] = {0, 3000, 3000, 0};
    for (int i = 0; i < 4; ++i) {
      OutlineX[i + 1] = xs[i];
      OutlineY[i + 1] = ys[i];
    }
    // The extent is worked out only after all four points are set; the page scale and part
    // positions checked later depend on it.
    CalcOutlineExtent();
    AddDecal();
    // Each request for a file name is kept in dialogs_ and answered with answer_. An empty answer_
    // is taken as a cancelled dialog. The hook that was there before is kept so TearDown can put
    // it back.
    previousDialog_ = SetJobFileDialogHook([this](const TJobFileDialog &d) {
      dialogs_.push_back(d);
      return answer_;
    });
    // The modal windows of the board image are answered as the user would.
    modals_.setInterval(5);
    QObject::connect(&modals_, &QTimer::timeout, [this] {
      QWidget *w = QApplication::activeModalWidget();
      if (auto *print = qobject_cast<QPrintDialog *>(w)) {
        ++printDialogs_;
        print->done(printAnswer_); // the printer keeps the test's settings
      } else if (w && w == options_.get()) {
        ++optionWindows_;
        options_->done(optionsAnswer_);
      }
    });
    modals_.start();
  }
  void TearDown() override {
    // The timer is stopped first so it cannot reach options_ after options_ is destroyed. The
    // forms are then destroyed in the reverse order of their making.
    modals_.stop();
    SetJobFileDialogHook(previousDialog_);
    options_.reset();
    view_.reset();
    main_.reset();
    LineItemJobTest::TearDown();
  }

  // One R0603 row. Its extents, -110..110 by -60..60, give the 220 x 120 mil box that R1's PDF
  // button is later measured against. Pins and Pads share one text describing two pads.
  void AddDecal() {
    TDataTable &t = *data_.LocalDecals;
    t.Append();
    const auto set = [&t](const char *f, const QVariant &v) { t.FieldByName(f).SetValue(v); };
    const QString pins = QStringLiteral("SR -100 -50 -40 50 SR 40 -50 100 50 ");
    set("PackageName", QStringLiteral("R0603"));
    set("MinX", -110);
    set("MaxX", 110);
    set("MinY", -60);
    set("MaxY", 60);
    for (const char *f : {"PinCount", "PinPitch", "Pin1X", "Pin1Y"})
      set(f, 0);
    set("PitchType", QString());
    set("Desc", QStringLiteral("R0603"));
    set("TimeStamp", QDateTime::currentDateTime());
    set("SMTPart", true);
    set("Pins", pins);
    set("Pads", pins);
    t.Post();
  }

  // The sample job: parts on both sides, one turned, one "UNASSIGNED", one
  // not in the bill.
  void SampleJob() {
    // R1 has a part number with brackets. R2 is turned 45 degrees. R3's "UNASSIGNED" number makes
    // its button show the value. R4 is left out of the bill, so it gets no button. C1 sits on side
    // "B", so it lands on page 2.
    AddPart({.Ref = QStringLiteral("R1"), .PartNum = QStringLiteral("PN-(1)"), .X = 1000,
             .Y = 1000});
    AddPart({.Ref = QStringLiteral("R2"), .X = 2000, .Y = 1000, .Rot = 45});
    AddPart({.Ref = QStringLiteral("R3"), .PartNum = QStringLiteral("UNASSIGNED"),
             .Desc = QStringLiteral("desc"), .X = 3000, .Y = 1000});
    AddPart({.Ref = QStringLiteral("R4"), .X = 3000, .Y = 2000, .InBOM = false});
    AddPart({.Ref = QStringLiteral("C1"), .Value = QStringLiteral("100n"),
             .Side = QStringLiteral("B"), .Desc = QStringLiteral("CAP 100n (X7R)"), .X = 500,
             .Y = 2500, .Rot = 90});
    // The tree, extents and board view are refreshed after all parts are added. Messages are
    // cleared so each test sees only what its own command says.
    main_->RefreshTree();
    ComputeBoardExtents();
    RefreshBoardView();
    messages_.Clear();
  }

  // The action is looked up on the global MainForm by object name. Events are then processed so
  // that work the command queues has run before the test checks anything. A failed ASSERT here
  // only leaves this helper.
  static void Trigger(const char *name) {
    auto *item = MainForm->findChild<QAction *>(QLatin1String(name));
    ASSERT_NE(item, nullptr) << name;
    item->trigger();
    QCoreApplication::processEvents();
  }

  std::unique_ptr<TMainForm> main_;
  std::unique_ptr<TBoardForm> view_;
  std::unique_ptr<TPrintOptionForm> options_;
  TJobFileDialogHook previousDialog_;
  std::vector<TJobFileDialog> dialogs_;
  QString answer_;
  QTimer modals_;
  int printDialogs_ = 0, optionWindows_ = 0;
  int printAnswer_ = QDialog::Accepted, optionsAnswer_ = QDialog::Accepted;
};

TEST_F(SmartPdfCommandTest, MenuItemsWithTheirHints) {
  struct Case {
    const char *Name, *Caption, *Hint;
  };
  const Case cases[] = {
      {"PringPartPages1", "Board Image", "Print Image of Board"},
      {"eDocPrint", "Smart .PDF", "Generate .PDF Image of Board with BOM Data"},
  };
  // Each item must also be one of the Report menu's actions, not just a child of the form.
  QMenu *report = main_->findChild<QMenu *>(QStringLiteral("ReportMenu"));
  ASSERT_NE(report, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    auto *item = main_->findChild<QAction *>(QLatin1String(c.Name));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QLatin1String(c.Caption));
    EXPECT_EQ(item->statusTip(), QLatin1String(c.Hint));
    EXPECT_TRUE(report->actions().contains(item));
  }
}

TEST_F(SmartPdfCommandTest, SmartPdfOfTheSampleJobHasOneButtonPerPartOnItsSidesPage) {
  SampleJob();
  QTemporaryDir dir;
  const QString job = dir.filePath(QStringLiteral("board.qzv"));
  // An empty job file is enough for the default name "board_SMT.pdf" to come from the job's name
  // and folder.
  QFile(job).open(QIODevice::WriteOnly);
  JobFileName = job;
  // The box is unchecked beforehand so the later check proves the command turns it back on.
  options_->HandSMT->setChecked(false);
  answer_ = dir.filePath(QStringLiteral("board_SMT.pdf"));
  QFile old(answer_);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("an older file");
  old.close();
  ASSERT_TRUE(view_->RefreshTimer->isActive());

  // The existing board_SMT.pdf makes the command ask before replacing it; the queued Yes lets the
  // write go ahead.
  messages_.QueueAnswer(mrYes); // the older file is replaced
  Trigger("eDocPrint");
  EXPECT_EQ(messages_.Texts(),
            QStringList{answer_ + QStringLiteral(" already exists.\nDo you want to replace it?")});
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0].FileName, QStringLiteral("board_SMT.pdf"));
  EXPECT_EQ(QFileInfo(dialogs_[0].Folder), QFileInfo(dir.path()));
  EXPECT_EQ(dialogs_[0].Title, QStringLiteral("Output .PDF File"));
  EXPECT_TRUE(dialogs_[0].Save);
  // All four kinds of parts, and the boxes stay checked.
  EXPECT_TRUE(options_->HandSMT->isChecked());
  EXPECT_TRUE(view_->isVisible());
  EXPECT_TRUE(view_->RefreshTimer->isActive());

  const TPdfJson pdf = ReadPdfJson(answer_);
  ASSERT_TRUE(pdf.Ok) << pdf.Error.toStdString();
  // Two pages: one for each side that has parts.
  ASSERT_EQ(pdf.PageSizes.size(), 2u);
  // 792 x 612 points is 11 x 8.5 inches at 72 points per inch.
  for (const QSizeF &s : pdf.PageSizes) { // 4000 x 3000 mils: landscape Letter
    EXPECT_NEAR(s.width(), 792, 0.5);
    EXPECT_NEAR(s.height(), 612, 0.5);
  }
  // Four buttons for five parts, because R4 is not in the bill. The number after each label is the
  // page: C1, on the bottom side, is on page 2.
  const std::vector<TExpectedButton> expected = {
      {QStringLiteral("R1  PN-(1)\r\nRES 10K"), 1},
      {QStringLiteral("R2  PN-1\r\nRES 10K"), 1},
      {QStringLiteral("R3  10K\r\n10K"), 1},
      {QStringLiteral("C1  PN-1\r\nCAP 100n (X7R)"), 2},
  };
  ASSERT_EQ(pdf.Fields.size(), expected.size());
  ExpectPartButtons(pdf, expected);

  // R1's button lies over R1 as drawn: its box (220 x 120 mils) at the
  // drawing's scale, around the part's place on the page.
  QPdfDocument doc;
  ASSERT_EQ(doc.load(answer_), QPdfDocument::Error::None);
  EXPECT_TRUE(doc.getAllText(0).text().contains(QStringLiteral("board.qzv")));
  const auto r1 = std::find_if(pdf.Fields.begin(), pdf.Fields.end(), [](const TPdfJsonField &f) {
    return f.AlternativeName.startsWith(QStringLiteral("R1 "));
  });
  const QJsonArray rect = PdfJsonRect(pdf, r1->Object);
  ASSERT_EQ(rect.size(), 4);
  // The board's 4000 mils take 0.9 of the 11000-mil page width, and 0.072 points make a mil. That
  // gives 0.9 * 11000 / 4000 * 0.072 = 0.1782 points per mil, so R1's 220 mils come to about 39.2
  // points.
  const double scale = 0.9 * 11000 / 4000 * 0.072; // points per mil: the board by width
  EXPECT_NEAR(rect.at(2).toDouble() - rect.at(0).toDouble(), 220 * scale, 0.2);
  EXPECT_NEAR(rect.at(3).toDouble() - rect.at(1).toDouble(), 120 * scale, 0.2);
  // The board's centre, x = 2000, sits at the page's middle, 5500 mils. R1 is 1000 mils left of
  // it, so 5500 - 1000 * 2.475 = 3025 mils, which is about 217.8 points.
  EXPECT_NEAR((rect.at(0).toDouble() + rect.at(2).toDouble()) / 2,
              (11000 / 2.0 + (1000 - 2000) * 0.9 * 11000 / 4000) * 0.072, 0.5);
}

TEST_F(SmartPdfCommandTest, CancelledOrNothingToOutputWritesNothingAndTheViewRunsOn) {
  SampleJob();
  QTemporaryDir dir;
  // Cancelled in the save dialog.
  answer_.clear();
  Trigger("eDocPrint");
  EXPECT_EQ(dialogs_.size(), 1u);
  // With no job file name, the dialog is offered the bare "*.pdf" pattern.
  EXPECT_EQ(dialogs_[0].FileName, QStringLiteral("*.pdf")) << "no job file yet";
  EXPECT_TRUE(view_->isVisible());
  EXPECT_TRUE(view_->RefreshTimer->isActive()) << "never left frozen";

  // No part and no layer drawing on either side.
  data_.BOMTable->EmptyTable();
  answer_ = dir.filePath(QStringLiteral("none.pdf"));
  Trigger("eDocPrint");
  EXPECT_EQ(messages_.Texts(), QStringList{NoSmartPdfSideMessage});
  EXPECT_EQ(dialogs_.size(), 1u) << "no file name asked for nothing";
  EXPECT_FALSE(QFile::exists(answer_));
  EXPECT_TRUE(view_->RefreshTimer->isActive());
}

TEST_F(SmartPdfCommandTest, BoardImageOnAPrinterWritingAPdfGivesAPagePerSide) {
  SampleJob();
  QTemporaryDir dir;
  QPrinter *printer = data_.PrinterDialog()->printer();
  printer->setOutputFormat(QPrinter::PdfFormat);
  const QString file = dir.filePath(QStringLiteral("image.pdf"));
  printer->setOutputFileName(file);

  // Not confirmed: nothing is printed, the view is not touched.
  for (int *answer : {&printAnswer_, &optionsAnswer_}) {
    printAnswer_ = optionsAnswer_ = QDialog::Accepted;
    *answer = QDialog::Rejected;
    Trigger("PringPartPages1");
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(view_->isVisible());
    EXPECT_TRUE(view_->RefreshTimer->isActive());
  }
  EXPECT_EQ(printDialogs_, 2);
  EXPECT_EQ(optionWindows_, 1);

  printAnswer_ = optionsAnswer_ = QDialog::Accepted;
  Trigger("PringPartPages1");
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join(u'\n').toStdString();
  EXPECT_TRUE(view_->isVisible());
  EXPECT_TRUE(view_->RefreshTimer->isActive());
  QPdfDocument doc;
  ASSERT_EQ(doc.load(file), QPdfDocument::Error::None);
  ASSERT_EQ(doc.pageCount(), 2);
  for (int page = 0; page < 2; ++page) {
    const QSizeF size = doc.pagePointSize(page);
    EXPECT_GT(size.width(), size.height()) << "a board wider than high lies across";
    EXPECT_TRUE(doc.getAllText(page).text().contains(QStringLiteral("X=no-stuff")));
  }

  // A job with top parts only gives one page.
  data_.BOMTable->EmptyTable();
  AddPart({.Ref = QStringLiteral("R1"), .X = 1000, .Y = 1000});
  QFile::remove(file);
  Trigger("PringPartPages1");
  QPdfDocument one;
  ASSERT_EQ(one.load(file), QPdfDocument::Error::None);
  EXPECT_EQ(one.pageCount(), 1);
}

// With no part and no layer drawing on either side, Board Image says what
// Smart .PDF says and prints nothing: no dialog, no blank page.
TEST_F(SmartPdfCommandTest, BoardImageWithNothingToOutputSaysSoAndPrintsNothing) {
  SampleJob();
  data_.BOMTable->EmptyTable();
  QTemporaryDir dir;
  QPrinter *printer = data_.PrinterDialog()->printer();
  printer->setOutputFormat(QPrinter::PdfFormat);
  const QString file = dir.filePath(QStringLiteral("image.pdf"));
  printer->setOutputFileName(file);
  printAnswer_ = optionsAnswer_ = QDialog::Accepted;
  // The command is run twice, so a second attempt shows the same message and still opens no
  // dialog.
  for (int run = 0; run < 2; ++run) {
    messages_.Clear();
    Trigger("PringPartPages1");
    EXPECT_EQ(messages_.Texts(), QStringList{NoSmartPdfSideMessage});
    EXPECT_EQ(printDialogs_, 0);
    EXPECT_EQ(optionWindows_, 0);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(view_->isVisible());
    EXPECT_TRUE(view_->RefreshTimer->isActive());
  }
}

// Report > Board Image on "Print to File (PDF)" when the disk is full:
// over an old PDF the old one stays byte for byte, a new one is not made,
// nothing is left beside it, and the user reads why; with room again the
// file is whole.
TEST_F(SmartPdfCommandTest, BoardImageToAPdfFileOnAFullDiskKeepsTheOldFileAndSaysWhy) {
  SampleJob();
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("disk"));
  QDir().mkpath(folder);
  // The folder is backed by a 1 MiB disk that the test can fill and free; the test is skipped
  // where no such disk can be made.
  TestSupport::TFullDisk disk(folder, 1 << 20);
  SKIP_WITHOUT_FULL_DISK(disk);
  QPrinter *printer = data_.PrinterDialog()->printer();
  printer->setOutputFormat(QPrinter::PdfFormat);
  const QString file = folder + QStringLiteral("/image.pdf");
  printer->setOutputFileName(file);
  // The first run, with room, leaves the old PDF that the full-disk runs must not harm.
  Trigger("PringPartPages1");
  ASSERT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join(u'\n').toStdString();
  const QByteArray old = TestSupport::ReadAll(file);
  ASSERT_TRUE(old.startsWith("%PDF"));

  for (const bool over : {true, false}) {
    SCOPED_TRACE(over ? "over an old PDF" : "a new file");
    if (!over)
      QFile::remove(file);
    ASSERT_TRUE(disk.Fill());
    messages_.Clear();
    Trigger("PringPartPages1");
    // The disk is freed right after the command, before the checks, so a failing check cannot
    // leave it full for the next pass or the final run.
    disk.Free();
    EXPECT_EQ(TestSupport::ReadAll(file), over ? old : QByteArray());
    EXPECT_EQ(QFile::exists(file), over);
    // Hidden files are listed too, so any partly written file left beside image.pdf would show up.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              over ? QStringList{QStringLiteral("image.pdf")} : QStringList());
    ASSERT_EQ(messages_.Texts().size(), 1);
    // The one message must name the file and give the system's text for "no space left on device".
    EXPECT_TRUE(messages_.Texts()[0].contains(file) &&
                messages_.Texts()[0].contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << messages_.Texts()[0].toStdString();
    EXPECT_TRUE(view_->isVisible());
    EXPECT_TRUE(view_->RefreshTimer->isActive());
  }
  messages_.Clear();
  // With room again, the same command writes the whole two-page file.
  Trigger("PringPartPages1");
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join(u'\n').toStdString();
  QPdfDocument doc;
  ASSERT_EQ(doc.load(file), QPdfDocument::Error::None);
  EXPECT_EQ(doc.pageCount(), 2);
}

} // namespace
