// The KiCad viewer window: what it lists when shown, its file dialog, and
// the grey image.
#include "KiCAD_IO.h"
#include "KiCAD_Test.h"
#include "MainScrnImport.h"
#include "Messages.h"
#include "TestSupport.h"

#include <QAction>
#include <QPixmap>
#include <QTemporaryDir>
#include <QToolButton>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

class KiCadViewerTest : public ::testing::Test {
protected:
  void SetUp() override {
    KiCadParts.clear();
    KiCadApplication.clear();
    KiCadVersion.clear();
    KiCadGenerator.clear();
    SetFileChoiceHook([this](const TFileChoice &c) {
      asked_.push_back(c);
      return answers_.isEmpty() ? QString() : answers_.takeFirst();
    });
    form_ = std::make_unique<TKiCADForm>();
  }
  void TearDown() override {
    form_.reset();
    SetFileChoiceHook(nullptr);
    KiCadParts.clear();
  }

  QStringList MemoLines() const { return form_->Memo1->toPlainText().split(u'\n'); }
  QString Write(const QString &name, const QByteArray &text) {
    const QString path = dir_.filePath(name);
    TestSupport::WriteAll(path, text);
    return path;
  }
  // A click on the file-name edit's own dialog button.
  void ClickEditDialog() {
    for (QToolButton *b : form_->KiCADFileNameEdit->findChildren<QToolButton *>())
      if (b->defaultAction() == form_->KiCADFileNameEditDialog) {
        b->click();
        return;
      }
    form_->KiCADFileNameEditDialog->trigger();
  }

  QTemporaryDir dir_;
  TMessageRecorder messages_;
  std::vector<TFileChoice> asked_;
  QStringList answers_;
  std::unique_ptr<TKiCADForm> form_;
};

TEST_F(KiCadViewerTest, ShowingListsTheHeaderAndEveryPartBehindWhatTheMemoHolds) {
  KiCadApplication = "kicad_sch";
  KiCadVersion = "20250114";
  KiCadGenerator = "eeschema";
  TKC_Part r;
  r.RefDes = "R1";
  r.Value = "10k";
  r.Desc = "Device:R";
  r.Decal = "Resistor_SMD:R_0603";
  TKC_Part c;
  c.RefDes = "C1";
  KiCadParts = {r, c};
  form_->Memo1->setPlainText("earlier");
  form_->show();
  const QStringList expected = {
      "earlier", "Application:  kicad_sch", "Version    :  20250114",      "Generator  :  eeschema",
      "",        "R1  10k  Device:R",       "        Resistor_SMD:R_0603", "C1    ",
      "        "};
  EXPECT_EQ(MemoLines(), expected);
  EXPECT_EQ(form_->Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);

  const QImage image = form_->InImage->pixmap().toImage();
  ASSERT_FALSE(image.isNull());
  for (const QPoint p : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1)})
    EXPECT_EQ(image.pixelColor(p), QColor(0x80, 0x80, 0x80));
}

// The viewer keeps no place of its own: it opens whole on the screen,
// centred on the main window, and again so after the user closed it.
TEST_F(KiCadViewerTest, OpensWholeOnTheScreenCentredOnTheMainWindow) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget main;
  main.setObjectName("MainForm");
  main.setGeometry(area.left() + 20, area.top() + 20, area.width() - 60, area.height() - 60);
  main.show();
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    form_->move(0, area.bottom() - 40); // where a window manager put it last
    form_->show();
    QCoreApplication::processEvents();
    const QRect frame(form_->pos(), form_->frameGeometry().size().expandedTo(form_->size()));
    EXPECT_TRUE(area.contains(frame));
    EXPECT_LE((frame.center() - main.frameGeometry().center()).manhattanLength(), 2);
    form_->close();
  }
}

TEST_F(KiCadViewerTest, EditDialogReadsTheFileAndAddsItBelow) {
  const QString board = Write("b.kicad_pcb", R"((kicad_pcb (version 20241229) (generator "pcbnew")
  (footprint "Conn:PinHeader_1x02" (layer "F.Cu") (property "Reference" "J1") (property "Value" "HDR"))
))");
  const QString lib = Write("l.kicad_sym", R"((kicad_symbol_lib (version 20220914)
  (symbol "CH340N" (property "Reference" "U") (property "Value" "CH340N")
    (property "Footprint" "Package_SO:SOIC-8"))
))");
  answers_ << board;
  ClickEditDialog();
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_FALSE(asked_[0].Save);
  EXPECT_TRUE(asked_[0].Filter.contains("*.kicad_pcb *.kicad_mod *.kicad_sch *.kicad_sym"));
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(form_->KiCADFileNameEdit->text(), board);
  const QStringList first = MemoLines();
  EXPECT_EQ(first,
            QStringList({"Application:  kicad_pcb", "Version    :  20241229",
                         "Generator  :  pcbnew", "", "J1  HDR  PinHeader_1x02 HDR", "        "}));

  // A second file while the window is open: its parts follow the first.
  answers_ << lib;
  ClickEditDialog();
  EXPECT_EQ(asked_[1].Folder, dir_.path());
  EXPECT_EQ(form_->KiCADFileNameEdit->text(), lib);
  EXPECT_EQ(MemoLines(),
            first + QStringList({"Application:  kicad_symbol_lib", "Version    :  20220914",
                                 "Generator  :  ", "", "J1  HDR  PinHeader_1x02 HDR", "        ",
                                 "U  CH340N  ", "        Package_SO:SOIC-8"}));

  // Cancel changes nothing.
  ClickEditDialog();
  EXPECT_EQ(asked_.size(), 3u);
  EXPECT_EQ(form_->KiCADFileNameEdit->text(), lib);
  EXPECT_EQ(MemoLines().size(), first.size() + 8);
  EXPECT_EQ(KiCadParts.size(), 2);
  EXPECT_TRUE(messages_.Messages().empty());
}

// A board of an older KiCad keeps its parts in module lists, which the
// viewer does not read: it says that no footprint list was found.
TEST_F(KiCadViewerTest, ABoardWithoutFootprintListsIsSaid) {
  const QString old = Write("old.kicad_pcb", R"((kicad_pcb (version 20171130) (host pcbnew 5.1.9)
  (module Resistor_SMD:R_0603 (layer F.Cu) (at 100 50) (fp_text reference R1 (at 0 0) (layer F.SilkS)))
  (module Resistor_SMD:R_0603 (layer F.Cu) (at 110 50) (fp_text reference R2 (at 0 0) (layer F.SilkS)))
))");
  const QString empty = Write("empty.kicad_pcb", "(kicad_pcb (version 20241229) (generator \"pcbnew\"))");
  const struct {
    QString file;
    QString message;
  } cases[] = {
      {old, "KiCad board \"" + old +
                "\": no footprint list was found; no part is listed. Its 2 parts are in module "
                "lists, as an older KiCad writes them: open and save the board in a newer KiCad "
                "to list them."},
      {empty, "KiCad board \"" + empty + "\": no footprint list was found; no part is listed."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    messages_.Clear();
    answers_ << c.file;
    ClickEditDialog();
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(messages_.Texts()[0], c.message);
    EXPECT_TRUE(KiCadParts.isEmpty());
  }
}

TEST_F(KiCadViewerTest, UnreadableFileIsAMessageAndAppendsNothing) {
  answers_ << dir_.filePath("missing.kicad_pcb");
  ClickEditDialog();
  ASSERT_EQ(messages_.Messages().size(), 1u);
  EXPECT_EQ(messages_.Messages()[0].Type, TMsgDlgType::mtError);
  EXPECT_TRUE(messages_.Texts()[0].contains("missing.kicad_pcb"));
  EXPECT_TRUE(KiCadParts.isEmpty());
}

} // namespace
