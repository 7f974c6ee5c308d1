// The Read Gerbers and XY assignment windows as real widgets: the image's
// edits, zoom, colours and layer binding, Read All on sample files, and the
// points the XY window turns into job data.
#include "ReadGerbers.h"
#include "XYProcess.h"

#include "GlobalData.h"
#include "Messages.h"
#include "OptionData.h"
#include "TestSupport.h"
#include "UserInput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr TColor Grey192 = 0xC0C0C0;
constexpr TColor Yellow = 0x00FFFF; // 0x00BBGGRR

const QString Layer274X = QStringLiteral(TARNWICK_TEST_DATA "/gerber/layer_274x.gbr");
const QString Layer274D = QStringLiteral(TARNWICK_TEST_DATA "/gerber274d/layer_274d.pho");

// The numbers that make up a drawing, for comparing two of them.
std::vector<int32_t> Numbers(const TID_DrawFileFormat &d) {
  std::vector<int32_t> out{d.XMin, d.YMin, d.XMax, d.YMax, d.ShapeCount};
  for (int32_t i = 0; i < d.ShapeCount; ++i) {
    const TID_DrawRecord &s = d.Shapes[size_t(i)];
    out.insert(out.end(), {s.X, s.Y, s.XMin, s.XMax, s.YMin, s.YMax, s.Width});
    out.insert(out.end(), s.XYList.begin(), s.XYList.begin() + long(s.UsedValues()));
  }
  return out;
}

class ReadGerbersWindow : public ::testing::Test {
protected:
  void SetUp() override {
    ResetOptionRecords();
    ResetGerberTables();
    xy_ = std::make_unique<TXYEditForm>();
    form_ = std::make_unique<TRead274Form>();
    form_->RunFileDialog = [this](const TFileChoice &c) {
      asked_ << c.Title;
      return answers_.isEmpty() ? QString() : answers_.takeFirst();
    };
  }
  void TearDown() override {
    form_.reset();
    xy_.reset();
    ResetOptionRecords();
    ResetGerberTables();
  }
  // The window as the user opens it (its opening clears the image).
  void Open() {
    if (!form_->isVisible())
      form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }
  // The user picks the layer from the list.
  void Choose(int index) {
    Open();
    UserInput::Pick(form_->AssignLayer, index);
  }
  void Press(QAbstractButton *button) {
    Open();
    UserInput::Click(button);
  }
  // The user opens the layer list and clicks the row.
  void PickFromList(int index) {
    QComboBox *list = form_->AssignLayer;
    QTest::mouseClick(list, Qt::LeftButton);
    QAbstractItemView *view = list->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }));
    // A release right after the list opened is taken for the opening click's
    // and leaves the list open; how soon is soon depends on the machine's
    // load, so the user clicks the row again while the list stays open.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QRect row = view->visualRect(view->model()->index(index, 0));
    for (int tries = 0; tries < 20 && view->isVisible(); ++tries) {
      QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
      (void)QTest::qWaitFor([&] { return !view->isVisible(); }, 1000);
    }
    ASSERT_FALSE(view->isVisible());
  }
  // A small image of every kind of shape.
  static void MakeImage() {
    InitDrawFile(GerberImage);
    AddSolidCircle(GerberImage, 100, 50, 20);
    AddSolidRect(GerberImage, 300, 80, -10, -5, 30, 15);
    AddPolyLine(GerberImage, 8, 200, 200, {{-50, 0}, {0, 40}, {60, -10}});
    AddPolygon(GerberImage, 1, 400, 300, {{0, 0}, {50, 0}, {50, 70}});
    AddArc(GerberImage, 6, 150, 350, 40, 0, 0, 40);
    CalcFileExtent(GerberImage);
  }

  TestSupport::TempHome home_;
  TMessageRecorder messages_;
  std::unique_ptr<TXYEditForm> xy_;
  std::unique_ptr<TRead274Form> form_;
  QStringList asked_, answers_;
};

} // namespace

TEST_F(ReadGerbersWindow, MirrorTwiceAndRotateFourTimesGiveTheImageBack) {
  // The job holds the small image as its top copper layer; the user picks it.
  MakeImage();
  CopyDrawFile(GerberImage, TopCopperLayer);
  JobOptions.TopCopperFileName = home_.File("top.gbr");
  Choose(0);
  const std::vector<int32_t> before = Numbers(GerberImage);
  ASSERT_EQ(GerberImage.ShapeCount, 5);
  Press(form_->GerberMirror);
  // One mirror: about the vertical centre line, arcs keep their sense.
  const int32_t c = GerberImage.XMin + GerberImage.XMax;
  EXPECT_EQ(GerberImage.Shapes[0].X, c - 100);
  const TID_DrawRecord &arc = GerberImage.Shapes[4];
  EXPECT_EQ((std::vector<int32_t>(arc.XYList.begin(), arc.XYList.begin() + 4)),
            (std::vector<int32_t>{0, 40, -40, 0}));
  Press(form_->GerberMirror);
  EXPECT_EQ(Numbers(GerberImage), before);

  Press(form_->GerberRotate);
  // One turn: (x, y) becomes (y, -x), points and extents alike.
  const TID_DrawRecord &line = GerberImage.Shapes[2];
  EXPECT_EQ(line.X, 200);
  EXPECT_EQ(line.Y, -200);
  EXPECT_EQ((std::vector<int32_t>(line.XYList.begin(), line.XYList.begin() + 6)),
            (std::vector<int32_t>{0, 50, 40, 0, -10, -60}));
  TID_DrawFileFormat turned;
  CopyDrawFile(GerberImage, turned);
  CalcFileExtent(turned);
  EXPECT_EQ((std::array{GerberImage.XMin, GerberImage.YMin, GerberImage.XMax, GerberImage.YMax}),
            (std::array{turned.XMin, turned.YMin, turned.XMax, turned.YMax}));
  for (int i = 0; i < 3; ++i)
    Press(form_->GerberRotate);
  EXPECT_EQ(Numbers(GerberImage), before);
}

TEST_F(ReadGerbersWindow, ZoomKeysGoFromFitTo16AndActOnlyOnAnImage) {
  Choose(0);
  EXPECT_EQ(asked_, QStringList{"Read Gerber File"}); // empty layer: the dialog at once
  QTest::keyClick(form_.get(), Qt::Key_PageUp); // nothing read yet
  EXPECT_EQ(GerberZoomLevel, 1);
  EXPECT_EQ(form_->HelpComment->text(),
            "Help Comment: Read in a Gerber File using the Browse Button");

  answers_ << Layer274X;
  Press(form_->BrowseGerberBtn);
  ASSERT_GT(GerberImage.ShapeCount, 0);
  EXPECT_EQ(GerberZoomLevel, 1);
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers shift;
    int zoom;
  } keys[] = {
      {Qt::Key_PageUp, Qt::NoModifier, 2},    {Qt::Key_PageUp, Qt::NoModifier, 4},
      {Qt::Key_PageUp, Qt::NoModifier, 8},    {Qt::Key_PageUp, Qt::NoModifier, 16},
      {Qt::Key_PageUp, Qt::NoModifier, 16},   {Qt::Key_PageDown, Qt::NoModifier, 8},
      {Qt::Key_PageDown, Qt::NoModifier, 4},  {Qt::Key_PageDown, Qt::NoModifier, 2},
      {Qt::Key_PageDown, Qt::NoModifier, 1},  {Qt::Key_PageUp, Qt::ShiftModifier, 16},
      {Qt::Key_Home, Qt::NoModifier, 1},
  };
  for (const auto &k : keys) {
    QTest::keyClick(form_.get(), k.key, k.shift);
    EXPECT_EQ(GerberZoomLevel, k.zoom) << k.key;
  }
  // A key on a control that does not take it acts once, for the window.
  QTest::keyClick(form_->GerberMirror, Qt::Key_PageUp);
  EXPECT_EQ(GerberZoomLevel, 2);
  EXPECT_TRUE(form_->HelpComment->text().startsWith(
      "Help Comment: Select items and Right Click for Options"));
}

TEST_F(ReadGerbersWindow, LayerBindingAndColoursFromReadToSave) {
  answers_ << Layer274X;
  Choose(5); // Bottom Silkscreen, no file yet: the dialog opens at once
  EXPECT_EQ(asked_, QStringList{"Read Gerber File"});
  EXPECT_EQ(form_->BoundFileName, &TJobOptions::BotSilkscreenFileName);
  // Read, not yet saved: the job's name for the layer is still its own.
  EXPECT_EQ(JobOptions.BotSilkscreenFileName, QString());
  EXPECT_EQ(form_->GerberFileName->text(), Layer274X);
  EXPECT_TRUE(form_->GerberFileName->isReadOnly());
  ASSERT_GT(GerberImage.ShapeCount, 0);
  EXPECT_EQ(GerberImage.Color, Grey192); // freshly read

  // A pick on the image reaches the XY window.
  QTest::mouseClick(form_->RS274Image, Qt::LeftButton, Qt::NoModifier,
                    form_->RS274Image->rect().center());
  EXPECT_GE(GerberSelection.ShapeID, 0);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(GerberPickPoint(x, y));
  EXPECT_EQ(xy_->SelectedX->text(), QString::number(x));
  EXPECT_EQ(xy_->SelectedY->text(), QString::number(y));
  // Delete takes the picked shape out.
  const int32_t shapes = GerberImage.ShapeCount;
  QTest::keyClick(form_.get(), Qt::Key_Delete);
  EXPECT_EQ(GerberImage.ShapeCount, shapes - 1);
  EXPECT_EQ(GerberSelection.ShapeID, -1);

  Press(form_->SaveLayerBtn);
  EXPECT_EQ(JobOptions.BotSilkscreenFileName, Layer274X);
  EXPECT_EQ(GerberImage.Color, Yellow);
  EXPECT_EQ(BotSilkLayer.Color, Yellow);
  EXPECT_EQ(BotSilkLayer.ShapeCount, shapes - 1);
  EXPECT_TRUE(JobModified);

  asked_.clear();
  Choose(5); // the stored layer, drawn in white; its file is named, no dialog
  EXPECT_TRUE(asked_.isEmpty());
  EXPECT_EQ(GerberImage.Color, clWhite);
  EXPECT_EQ(GerberImage.ShapeCount, shapes - 1);
  Choose(6);
  EXPECT_EQ(form_->HelpComment->text(), "Help Comment: Select a layer to Start");
  EXPECT_FALSE(form_->BrowseGerberBtn->isEnabled());
}

// A job whose options name every layer's file, its layers not yet read:
// each layer picked shows its file at once, and no dialog opens; the file
// stays shown when the image is deleted.
TEST_F(ReadGerbersWindow, EachLayersFileShowsAsSoonAsTheLayerIsPicked) {
  QString TJobOptions::*const fields[GerberLayerCount] = {
      &TJobOptions::TopCopperFileName,      &TJobOptions::TopSolderPasteFileName,
      &TJobOptions::TopSilkScreenFileName,  &TJobOptions::BotCopperFileName,
      &TJobOptions::BotSolderpasteFileName, &TJobOptions::BotSilkscreenFileName};
  QTemporaryDir dir;
  for (int i = 0; i < GerberLayerCount; ++i) {
    const QString file = dir.filePath(QStringLiteral("layer%1.gbr").arg(i));
    ASSERT_TRUE(QFile::copy(Layer274X, file));
    JobOptions.*fields[i] = file;
  }
  for (int i = 0; i < GerberLayerCount; ++i) {
    SCOPED_TRACE(GerberLayer(i).Name);
    asked_.clear();
    Choose(i);
    EXPECT_TRUE(asked_.isEmpty());
    EXPECT_EQ(form_->GerberFileName->text(), JobOptions.*fields[i]);
    EXPECT_EQ(form_->BoundFileName, fields[i]);
    EXPECT_EQ(GerberImage.ShapeCount, 0);
  }
  // Read, then deleted: the layer's file is still the one shown.
  answers_ << JobOptions.BotSilkscreenFileName;
  Press(form_->BrowseGerberBtn);
  ASSERT_GT(GerberImage.ShapeCount, 0);
  Press(form_->DelBtn);
  EXPECT_EQ(GerberImage.ShapeCount, 0);
  EXPECT_EQ(form_->GerberFileName->text(), JobOptions.BotSilkscreenFileName);
}

// Another file read into a saved layer and left with Esc, unsaved: the job
// keeps the layer, its name for it and its unchanged mark, so the layer and
// the file the job names agree; picked again, the layer shows the job's
// file, and Read All reads that file. Save then takes the new file's name.
TEST_F(ReadGerbersWindow, AFileReadIsTheLayersOnlyOnceSaved) {
  QTemporaryDir dir;
  const QString other = dir.filePath(QStringLiteral("other.gbr"));
  TestSupport::WriteAll(other, "%FSLAX24Y24*%%MOIN*%%ADD10C,0.01*%D10*X0Y0D03*X1000Y0D03*"
                               "X2000Y0D03*M02*");
  answers_ << Layer274X;
  Choose(0);
  Press(form_->SaveLayerBtn);
  ASSERT_EQ(JobOptions.TopCopperFileName, Layer274X);
  const int32_t saved = TopCopperLayer.ShapeCount;
  ASSERT_NE(saved, 3);
  JobModified = false;

  answers_ << other;
  Press(form_->BrowseGerberBtn);
  ASSERT_EQ(GerberImage.ShapeCount, 3);
  EXPECT_EQ(form_->GerberFileName->text(), other);
  QTest::keyClick(form_->windowHandle(), Qt::Key_Escape);
  ASSERT_FALSE(form_->isVisible());
  EXPECT_EQ(JobOptions.TopCopperFileName, Layer274X);
  EXPECT_FALSE(JobModified);
  EXPECT_EQ(TopCopperLayer.ShapeCount, saved);

  asked_.clear();
  Choose(0);
  EXPECT_TRUE(asked_.isEmpty());
  EXPECT_EQ(form_->GerberFileName->text(), Layer274X);
  EXPECT_EQ(GerberImage.ShapeCount, saved);
  PickFromList(7); // Read All
  EXPECT_EQ(TopCopperLayer.ShapeCount, saved);
  EXPECT_EQ(JobOptions.TopCopperFileName, Layer274X);

  // Read and saved: now the job names the other file.
  answers_ << other;
  Choose(0);
  Press(form_->BrowseGerberBtn);
  Press(form_->SaveLayerBtn);
  EXPECT_EQ(JobOptions.TopCopperFileName, other);
  EXPECT_EQ(TopCopperLayer.ShapeCount, 3);
  form_->close();
}

// A job opened or made (File > New and every open end with this; the walk
// across jobs gives the menus): neither window keeps the image, layer, file,
// pick or reference points of the job before, and Save has nothing to put
// into the new job.
TEST_F(ReadGerbersWindow, AJobClearedLeavesNothingOfItInEitherWindow) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ResetOptionRecords(); // as the job cleared leaves them
    answers_ << Layer274X;
    Choose(2);
    ASSERT_GT(GerberImage.ShapeCount, 0);
    QTest::mouseClick(form_->RS274Image, Qt::LeftButton, Qt::NoModifier,
                      form_->RS274Image->rect().center());
    xy_->show();
    UserInput::Type(xy_->SelectedX, "50");
    UserInput::Type(xy_->SelectedY, "60");
    UserInput::Click(xy_->TopCompRefCB);
    UserInput::Click(xy_->ExecuteBut);
    ASSERT_TRUE(TopCompRefSet);
    ASSERT_EQ(xy_->TCRXLoc->text(), "50");
    UserInput::Click(xy_->BotFid1CB);
    xy_->SelectedX->setText("25");
    ASSERT_TRUE(form_->SaveLayerBtn->isEnabled());

    ClearJob();
    ResetGerberWindows();
    EXPECT_EQ(form_->LayerIndex(), -1);
    EXPECT_EQ(form_->GerberFileName->text(), "");
    EXPECT_EQ(form_->BoundFileName, nullptr);
    EXPECT_EQ(GerberImage.ShapeCount, 0);
    EXPECT_EQ(GerberSelection.ShapeID, -1);
    EXPECT_FALSE(form_->SaveLayerBtn->isEnabled());
    EXPECT_FALSE(form_->BrowseGerberBtn->isEnabled());
    EXPECT_EQ(xy_->TCRXLoc->text(), "0");
    EXPECT_EQ(xy_->TCRYLoc->text(), "0");
    EXPECT_FALSE(xy_->TCRLValid->isChecked());
    EXPECT_FALSE(xy_->BotFid1CB->isChecked());
    EXPECT_EQ(xy_->SelectedX->text(), "0");
    // The picture shows no image.
    const QImage &picture = form_->RS274Image->Picture;
    EXPECT_EQ(picture.pixel(picture.width() / 2, picture.height() / 2), qRgb(128, 128, 128));
  }
}

// Browse/Read opens its chooser in the folder of the window's file with
// that file selected, in the file dialog the user sees.
TEST_F(ReadGerbersWindow, BrowseOpensTheChooserWithTheFileSelected) {
  QTemporaryDir dir;
  const QString file = dir.filePath("top.gbr");
  ASSERT_TRUE(QFile::copy(Layer274X, file));
  TestSupport::WriteAll(dir.filePath("other.gbr"), "G04 another*M02*");
  JobOptions.TopCopperFileName = file;
  form_->RunFileDialog = [this](const TFileChoice &c) { return ChooseFile(form_.get(), c); };
  Choose(0);
  ASSERT_EQ(form_->GerberFileName->text(), file);
  QStringList selected;
  QString folder;
  QTimer::singleShot(0, [&] {
    QFileDialog *dialog = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
      return dialog != nullptr;
    }));
    if (!dialog)
      return;
    EXPECT_EQ(dialog->windowTitle(), "Read Gerber File");
    selected = dialog->selectedFiles();
    folder = dialog->directory().absolutePath();
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  UserInput::Click(form_->BrowseGerberBtn);
  EXPECT_EQ(selected, QStringList{file});
  EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
  EXPECT_EQ(form_->GerberFileName->text(), file); // cancelled: as it was
}

TEST_F(ReadGerbersWindow, AnRS274DFileWithAnUnknownListNotesTheDefaultApertures) {
  QDir().mkpath(home_.File("IntfTools"));
  TestSupport::WriteAll(home_.File("IntfTools/Gerb_Apertures.txt"),
                        "\"Aperture Table\" Marlune.so\r\n");
  const QString list = home_.File("board.gap");
  TestSupport::WriteAll(list, "GAPFile Version 1.0\r\nD10 ROUND 4.00\r\n");
  JobOptions.RS274D_Mode = QStringLiteral("%FSLAX23Y23*MOIN*%");
  answers_ << Layer274D << list;
  Choose(0);
  EXPECT_EQ(asked_, (QStringList{"Read Gerber File", "Read Aperture File"}));
  EXPECT_EQ(messages_.Texts(), QStringList{"Aperture File is Unknown. Aborting."});
  EXPECT_GT(GerberImage.ShapeCount, 0);
  EXPECT_TRUE(form_->HelpComment->text().contains("Default 40-mil apertures used for D10, D11"))
      << form_->HelpComment->text().toStdString();

  // Cancelling the list dialog keeps the image as read with the defaults.
  messages_.Clear();
  asked_.clear();
  answers_ << Layer274D << QString();
  form_->GerberFileName->clear();
  Press(form_->BrowseGerberBtn);
  EXPECT_EQ(asked_.size(), 2);
  EXPECT_TRUE(messages_.Texts().isEmpty());
  EXPECT_GT(GerberImage.ShapeCount, 0);
}

TEST_F(ReadGerbersWindow, ReadAllNamesWhatItCouldNotReadInFull) {
  SKIP_WITHOUT_SHARED("gerber");
  SKIP_WITHOUT_SHARED("gerber-d");
  const QDir gerber(TestSupport::SharedTestData("gerber"));
  const QDir gerberD(TestSupport::SharedTestData("gerber-d"));
  const QString bad = home_.File("bad.gbr"); // a coordinate beyond any board
  TestSupport::WriteAll(bad, "%FSLAX99Y99*%%MOIN*%%ADD10C,0.01*%D10*X999999999000000000Y0D03*M02*");
  JobOptions.TopCopperFileName = gerber.filePath("freepcb_Driver-01.TOP.gbr");
  JobOptions.TopSolderPasteFileName = home_.File("gone.gbr");
  JobOptions.TopSilkScreenFileName = gerberD.filePath("ekf_l1.off");
  JobOptions.BotCopperFileName = gerber.filePath("gerbv_dan_top_sr.gbx");
  JobOptions.BotSolderpasteFileName.clear();
  JobOptions.BotSilkscreenFileName = bad;
  JobOptions.RS274D_Mode = QStringLiteral("%FSLAX23Y23*MOIN*%");
  JobOptions.GerberOffsetsValid = true;
  JobOptions.GerberXOffset = QStringLiteral("100");
  JobOptions.GerberYOffset = QStringLiteral("200");
  InitDrawFile(BotPasteLayer);
  AddSolidCircle(BotPasteLayer, 0, 0, 10); // emptied by Read All

  Choose(7);
  ASSERT_EQ(messages_.Texts().size(), 1);
  const QString text = messages_.Texts()[0];
  EXPECT_TRUE(text.contains("3 layer(s) read: Top Copper, Top Silkscreen, Bottom Copper")) << text.toStdString();
  EXPECT_TRUE(text.contains("(40-mil default apertures): Top Silkscreen")) << text.toStdString();
  EXPECT_TRUE(text.contains("Bottom Copper (step and repeat (SR)")) << text.toStdString();
  EXPECT_TRUE(text.contains("File missing, layer emptied: Top Solder Paste")) << text.toStdString();
  EXPECT_TRUE(text.contains("Failed, layer left empty: Bottom Silkscreen")) << text.toStdString();

  EXPECT_GT(TopCopperLayer.ShapeCount, 0);
  EXPECT_EQ(TopCopperLayer.Color, Grey192);
  EXPECT_EQ(TopPasteLayer.ShapeCount, 0);
  EXPECT_GT(TopSilkLayer.ShapeCount, 0);
  EXPECT_EQ(TopSilkLayer.Color, Yellow);
  EXPECT_GT(BotCopperLayer.ShapeCount, 0);
  EXPECT_EQ(BotPasteLayer.ShapeCount, 0);
  EXPECT_EQ(BotSilkLayer.ShapeCount, 0);
  EXPECT_TRUE(JobModified);
  EXPECT_EQ(form_->LayerIndex(), -1);
  EXPECT_EQ(GerberImage.ShapeCount, 0);

  // The layer read with the default apertures lies where the offsets put it.
  ResetGerberTables();
  TID_DrawFileFormat raw;
  ReadGerberFile(JobOptions.TopSilkScreenFileName, raw, JobOptions.RS274D_Mode);
  CalcFileExtent(raw);
  EXPECT_EQ(TopSilkLayer.XMin, raw.XMin - 100);
  EXPECT_EQ(TopSilkLayer.YMin, raw.YMin - 200);
}

// ---- XY assignment ------------------------------------------------------------

TEST_F(ReadGerbersWindow, ExecuteTurnsThePickedPointIntoJobData) {
  struct TCase {
    const char *name;
    QString x, y;
    bool enabled; // the job's offsets on
    QCheckBox *TXYEditForm::*box1;
    QCheckBox *TXYEditForm::*box2;
  };
  const TCase cases[] = {
      {"not a number", "abc", "200", true, &TXYEditForm::AlignGerberCB, nullptr},
      {"align with offsets on", "100", "200", true, &TXYEditForm::AlignGerberCB, nullptr},
      {"align with offsets off", "100", "200", false, &TXYEditForm::AlignGerberCB, nullptr},
      {"top reference", "50", "50", true, &TXYEditForm::TopCompRefCB, nullptr},
      {"fiducial and test position", "-7", "9", true, &TXYEditForm::BotFid2CB,
       &TXYEditForm::TopBadMarkCB},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    MakeImage();
    const std::vector<int32_t> image = Numbers(GerberImage);
    JobModified = false;
    JobOptions.GerberOffsetsValid = c.enabled;
    JobOptions.GerberXOffset = "10";
    JobOptions.GerberYOffset = "20";
    TopCompRef = {};
    TopCompRefSet = false;
    OutlineCount = 2;
    OutlineX[1] = 0, OutlineY[1] = 0, OutlineX[2] = 1000, OutlineY[2] = 500;
    CalcOutlineExtent();
    BotFid2Set = TopBadMarkSet = false;
    xy_->SelectedX->setText(c.x);
    xy_->SelectedY->setText(c.y);
    if (!xy_->isVisible())
      xy_->show();
    UserInput::Click(xy_.get()->*c.box1);
    if (c.box2)
      UserInput::Click(xy_.get()->*c.box2);
    ASSERT_TRUE((xy_.get()->*c.box1)->isChecked());
    UserInput::Click(xy_->ExecuteBut);

    if (c.x == "abc") {
      EXPECT_FALSE(JobModified);
      EXPECT_EQ(Numbers(GerberImage), image);
      EXPECT_TRUE(xy_->AlignGerberCB->isChecked());
      xy_->AlignGerberCB->setChecked(false);
      continue;
    }
    EXPECT_TRUE(JobModified);
    EXPECT_FALSE((xy_.get()->*c.box1)->isChecked());
    if (c.box1 == &TXYEditForm::AlignGerberCB) {
      EXPECT_EQ(JobOptions.GerberXOffset, c.enabled ? "110" : "100");
      EXPECT_EQ(JobOptions.GerberYOffset, c.enabled ? "220" : "200");
      EXPECT_TRUE(JobOptions.GerberOffsetsValid);
      EXPECT_EQ(GerberImage.XMin, image[0] - 100);
      EXPECT_EQ(GerberImage.YMin, image[1] - 200);
      EXPECT_EQ(GerberImage.Shapes[0].X, 0);
      EXPECT_EQ(GerberImage.Shapes[0].Y, -150);
      EXPECT_EQ(xy_->SelectedX->text(), "0");
      EXPECT_EQ(xy_->SelectedY->text(), "0");
    } else if (c.box1 == &TXYEditForm::TopCompRefCB) {
      EXPECT_EQ(TopCompRef, (TPoint{50, 50}));
      EXPECT_TRUE(TopCompRefSet);
      EXPECT_EQ(OutlineX[2], 950);
      EXPECT_EQ(OutlineY[1], -50);
      EXPECT_EQ(xy_->TCRXLoc->text(), "50");
      EXPECT_TRUE(xy_->TCRLValid->isChecked());
    } else {
      EXPECT_EQ(BotFid2, (TPoint{-7, 9}));
      EXPECT_EQ(TopBadMark, (TPoint{-7, 9}));
      EXPECT_TRUE(BotFid2Set && TopBadMarkSet);
      EXPECT_FALSE(xy_->TopBadMarkCB->isChecked());
      EXPECT_EQ(OutlineX[2], 1000); // only the top reference moves the outline
    }
  }
}

TEST_F(ReadGerbersWindow, SelectedFieldsTakeOnlyDigitsAndMinus) {
  xy_->SelectedX->clear();
  QTest::keyClicks(xy_->SelectedX, "-1a2.3");
  EXPECT_EQ(xy_->SelectedX->text(), "-123");
  // The editing keys work as in any field: X copied into Y.
  xy_->SelectedY->setText("77");
  QTest::keyClick(xy_->SelectedX, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(xy_->SelectedX->selectedText(), "-123");
  QTest::keyClick(xy_->SelectedX, Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(xy_->SelectedY, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(xy_->SelectedY, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(xy_->SelectedY->text(), "-123");
}

// With no layer chosen there is nothing to delete; Esc closes the window.
TEST_F(ReadGerbersWindow, DeleteWaitsForALayerAndEscCloses) {
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    form_->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form_->DelBtn->isEnabled());
    MakeImage();
    Choose(0);
    EXPECT_TRUE(form_->DelBtn->isEnabled());
    // Esc closes; the next opening starts with no layer chosen again.
    QTest::keyClick(form_->AssignLayer, Qt::Key_Escape);
    EXPECT_FALSE(form_->isVisible());
  }
}

namespace {

// The pixel of the picture where a drawing point shows.
QPoint PixelOf(TRead274Form &form, int32_t x, int32_t y) {
  const int h = form.RS274Image->Picture.height();
  return QPoint(int(std::lround((x - GerberViewOffsetX) * GerberImageScale)),
                int(std::lround(h - (y - GerberViewOffsetY) * GerberImageScale)));
}

std::pair<QString, QString> ShownXY(const TXYEditForm &xy) {
  return {xy.SelectedX->text(), xy.SelectedY->text()};
}

std::pair<QString, QString> XYText(int32_t x, int32_t y) {
  return {QString::number(x), QString::number(y)};
}

} // namespace

// Mirror and Rotate carry the picked shape, vertex or free point with the
// image: the X/Y shown and the point Execute stores stay on the pad.
TEST_F(ReadGerbersWindow, MirrorAndRotateCarryThePickedPointWithTheImage) {
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    Choose(0); // empty layer: the file dialog, cancelled
    MakeImage();
    DrawGerberImage(1);
    ASSERT_TRUE(GerberViewPort.ViewPortActive);

    // The circle pad at (100, 50), then the polyline's middle vertex (200, 240).
    struct TPick {
      TPoint at;
      Qt::KeyboardModifiers shift;
      int32_t shape; // -1: a free point
    };
    const TPick picks[] = {{{100, 50}, Qt::NoModifier, 0},
                           {{200, 240}, Qt::NoModifier, 2},
                           {{320, 120}, Qt::AltModifier, -1}};
    for (const TPick &pick : picks) {
      SCOPED_TRACE(pick.shape);
      QTest::mouseClick(form_->RS274Image, Qt::LeftButton, pick.shift,
                        PixelOf(*form_, pick.at.X, pick.at.Y));
      int32_t x = 0, y = 0;
      ASSERT_TRUE(GerberPickPoint(x, y));
      if (pick.shape >= 0) {
        EXPECT_EQ(GerberSelection.ShapeID, pick.shape);
        EXPECT_EQ((TPoint{x, y}), pick.at);
      }
      EXPECT_EQ(ShownXY(*xy_), XYText(x, y));

      // Where the picked point goes: mirrored about the image's centre
      // line, then turned (x, y) -> (y, -x), twice.
      TPoint expected{x, y};
      const std::pair<QPushButton *, bool> clicks[] = {
          {form_->GerberMirror, true}, {form_->GerberRotate, false}, {form_->GerberRotate, false}};
      for (const auto &[button, mirror] : clicks) {
        const int32_t c = GerberImage.XMin + GerberImage.XMax;
        expected = mirror ? TPoint{c - expected.X, expected.Y} : TPoint{expected.Y, -expected.X};
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(GerberPickPoint(x, y));
        EXPECT_EQ((TPoint{x, y}), expected);
        EXPECT_EQ(ShownXY(*xy_), XYText(x, y));
        if (pick.shape == 0) {
          // The highlight and the cross are on the same pad.
          EXPECT_EQ(GerberSelection.ShapeID, 0);
          EXPECT_EQ((TPoint{GerberImage.Shapes[0].X, GerberImage.Shapes[0].Y}), expected);
        }
      }
      // Execute stores the point shown, on the pad.
      TopCompRef = {};
      TopCompRefSet = false;
      xy_->TopCompRefCB->setChecked(true);
      QTest::mouseClick(xy_->ExecuteBut, Qt::LeftButton);
      EXPECT_EQ(TopCompRef, expected);
      if (pick.shape >= 0) {
        const TID_DrawRecord &pad = GerberImage.Shapes[size_t(pick.shape)];
        const bool vertex = pick.shape == 2; // the polyline's middle point
        EXPECT_EQ(TopCompRef, (TPoint{pad.X + (vertex ? pad.XYList[2] : 0),
                                      pad.Y + (vertex ? pad.XYList[3] : 0)}));
      }
      MakeImage();
      DrawGerberImage(1);
    }
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("\n").toStdString();
    form_->close();
  }
}

// An image reaching near +-2e9 mils cannot be placed in the view: the read
// says what is wrong with the file and the image shown stays.
TEST_F(ReadGerbersWindow, FarCoordinatesAreRefusedWithAMessage) {
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  Choose(0);
  answers_ << Layer274X;
  QTest::mouseClick(form_->BrowseGerberBtn, Qt::LeftButton);
  ASSERT_GT(GerberImage.ShapeCount, 0);
  const std::vector<int32_t> before = Numbers(GerberImage);

  answers_ << QStringLiteral(TARNWICK_TEST_DATA "/gerber_hostile/far_coordinates.gbr");
  QTest::mouseClick(form_->BrowseGerberBtn, Qt::LeftButton);
  const QString text = messages_.Texts().join("\n");
  EXPECT_TRUE(text.contains("must lie within 500000000 mils")) << text.toStdString();
  EXPECT_TRUE(text.contains("X from -2000000005 to 2000000005")) << text.toStdString();
  EXPECT_FALSE(text.contains("Range check error")) << text.toStdString();
  EXPECT_EQ(Numbers(GerberImage), before);
  EXPECT_TRUE(GerberViewPort.ViewPortActive);

  // Such an image put there otherwise is not drawn, and nothing fails.
  messages_.Clear();
  InitDrawFile(GerberImage);
  AddSolidCircle(GerberImage, -2000000000, 0, 10);
  AddSolidCircle(GerberImage, 2000000000, 0, 10);
  CalcFileExtent(GerberImage);
  EXPECT_NO_THROW(DrawGerberImage(1));
  EXPECT_FALSE(GerberViewPort.ViewPortActive);
  QTest::keyClick(form_.get(), Qt::Key_PageUp);
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("\n").toStdString();
  form_->close();
}

// Notes of any length keep the controls and the image where they are: they
// scroll in a fixed area.
TEST_F(ReadGerbersWindow, LongNotesKeepTheControlsInPlace) {
  QTemporaryDir dir;
  const QString file = dir.filePath("many_notes.gbr");
  std::string text = "%FSLAX24Y24*%%MOIN*%%ADD10C,0.01*%%SRX2Y2I1J1*%%MIA1*%%IR90*%"
                     "%LPC*%D10*X0Y0D03*%LPD*%";
  for (int d = 11; d < 60; ++d) {
    text.append("D").append(std::to_string(d));
    text.append("*X").append(std::to_string(d * 10)).append("Y0D03*");
  }
  text += "M02*";
  TestSupport::WriteAll(file, QByteArray::fromStdString(text));

  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  Choose(0);
  answers_ << Layer274X;
  QTest::mouseClick(form_->BrowseGerberBtn, Qt::LeftButton);
  QApplication::processEvents();
  const QWidget *fixed[] = {form_->TitleLable,   form_->BrowseGerberBtn, form_->GerberMirror,
                            form_->GerberRotate, form_->DelBtn,          form_->SaveLable,
                            form_->SaveLayerBtn, form_->RS274Image,      form_->HelpScroll};
  std::vector<QRect> places;
  for (const QWidget *w : fixed)
    places.push_back(w->geometry());

  answers_ << file;
  QTest::mouseClick(form_->BrowseGerberBtn, Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_TRUE(form_->HelpComment->text().contains("Not drawn:"));
  ASSERT_TRUE(form_->HelpComment->text().contains("Default 40-mil apertures"));
  for (size_t i = 0; i < std::size(fixed); ++i) {
    SCOPED_TRACE(fixed[i]->objectName().toStdString());
    EXPECT_EQ(fixed[i]->geometry(), places[i]);
    EXPECT_TRUE(fixed[i]->isVisible());
  }
  // The notes are all there, the part beyond the area a scroll away, and
  // they never reach into "Save to BOM".
  EXPECT_GT(form_->HelpComment->height(), form_->HelpScroll->viewport()->height());
  EXPECT_TRUE(form_->HelpScroll->verticalScrollBar()->isVisible());
  const QRect notes(form_->HelpScroll->mapTo(form_.get(), QPoint(0, 0)), form_->HelpScroll->size());
  EXPECT_FALSE(notes.intersects(
      QRect(form_->SaveLable->mapTo(form_.get(), QPoint(0, 0)), form_->SaveLable->size())));
  form_->close();
}

// A file that is refused or cannot be read names no layer: the job keeps the
// layer's file name it had, empty or that of the last file read.
TEST_F(ReadGerbersWindow, ARefusedFileLeavesTheLayersFileNameAsItWas) {
  const QString refused[] = {
      QStringLiteral(TARNWICK_TEST_DATA "/gerber_hostile/far_coordinates.gbr"),
      QStringLiteral(TARNWICK_TEST_DATA "/gerber_hostile/long_coordinate_out_of_range.gbr"),
      home_.File("gone.gbr"),
  };
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  for (const QString &bad : refused) {
    SCOPED_TRACE(bad.toStdString());
    ResetOptionRecords();
    messages_.Clear();
    // A layer with no file yet: the dialog opens at once, the read fails.
    answers_ << bad;
    form_->AssignLayer->setCurrentIndex(1);
    QTest::keyClick(form_->AssignLayer, Qt::Key_Return);
    EXPECT_FALSE(messages_.Texts().isEmpty());
    EXPECT_EQ(JobOptions.TopSolderPasteFileName, QString());
    EXPECT_EQ(form_->GerberFileName->text(), QString());

    // A layer read from a good file, then Browse on a bad one.
    answers_ << Layer274X;
    QTest::mouseClick(form_->BrowseGerberBtn, Qt::LeftButton);
    QTest::mouseClick(form_->SaveLayerBtn, Qt::LeftButton);
    ASSERT_EQ(JobOptions.TopSolderPasteFileName, Layer274X);
    messages_.Clear();
    answers_ << bad;
    QTest::mouseClick(form_->BrowseGerberBtn, Qt::LeftButton);
    EXPECT_FALSE(messages_.Texts().isEmpty());
    EXPECT_EQ(JobOptions.TopSolderPasteFileName, Layer274X);
    EXPECT_EQ(form_->GerberFileName->text(), Layer274X);
    EXPECT_GT(GerberImage.ShapeCount, 0); // the image read before stays
    Choose(6);
  }
  form_->close();
}

// Each kind of thing the reader cannot draw, read with the window's own
// buttons, is named in the notes under the image; what it draws right
// (rings) leaves no note.
TEST_F(ReadGerbersWindow, TheNotesNameEachKindTheReaderLeavesOut) {
  struct TCase {
    const char *body; // after the format and the aperture D10
    const char *note; // "" for none
  };
  const TCase cases[] = {
      {"%ASAYBX*%D10*X0Y0D03*", "axis select (AS): 1"},
      {"%IJACBC*%D10*X0Y0D03*", "image justify (IJ): 1"},
      {"%IOA1B0*%D10*X0Y0D03*", "image offset (IO): 1"},
      {"%AMU*8,1,0.1,0,0*1,1,0.05,0,0*%%ADD11U*%D11*X0Y0D03*", "unknown macro primitives (AM 8): 1"},
      {"%AMCL*21,1,0.2,0.2,0,0,0*1,0,0.05,0,0*%%ADD11CL*%D11*X0Y0D03*",
       "clear macro primitives (AM exposure 0): 1"},
      {"%ADD11R,0.1X0.05X0.02*%D11*X0Y0D03*X100Y0D03*", "aperture holes (AD): 2"},
      {"%AMDN*1,1,0.1,0,0*1,0,0.04,0,0*%%ADD11DN*%%ADD12C,0.1X0.04*%D11*X0Y0D03*D12*X500Y0D03*",
       ""},
  };
  QTemporaryDir dir;
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  // Top Copper from the list: the layer has no file, the dialog opens at once.
  answers_ << Layer274X;
  PickFromList(0);
  ASSERT_EQ(form_->LayerIndex(), 0);
  ASSERT_GT(GerberImage.ShapeCount, 0);
  int n = 0;
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.body);
    const QString file = dir.filePath(QStringLiteral("kind%1.gbr").arg(++n));
    TestSupport::WriteAll(file, QByteArray("%FSLAX24Y24*%%MOIN*%%ADD10C,0.01*%") + c.body +
                                    QByteArray("M02*"));
    answers_ << file;
    QTest::mouseClick(form_->BrowseGerberBtn, Qt::LeftButton);
    EXPECT_EQ(form_->GerberFileName->text(), file);
    const QString notes = form_->HelpComment->text();
    if (*c.note) {
      EXPECT_TRUE(notes.contains(QStringLiteral("Not drawn: ") + QLatin1String(c.note)))
          << notes.toStdString();
    } else {
      EXPECT_FALSE(notes.contains(QStringLiteral("Not drawn"))) << notes.toStdString();
    }
  }
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("\n").toStdString();
  form_->close();
}

// A file that yields no shape is not read: Browse/Read says so and keeps the
// image, the shown name and the layer's file; Read All does not count it.
TEST_F(ReadGerbersWindow, AFileWithNoShapesIsSaidSoAndNotCountedAsRead) {
  struct TCase {
    const char *name;
    QByteArray text;
    const char *also; // more of the message, "" for nothing more
  };
  const TCase cases[] = {
      {"only_unknown.gbr", "%FSLAX24Y24*%%MOIN*%%AMU*8,1,0.1,0,0*%%ADD11U*%D11*X0Y0D03*M02*",
       " Not drawn: unknown macro primitives (AM 8): 1."},
      {"no_blocks.gbr", QByteArray(20000, 'X'), ""},
      {"format_only.gbr", "%FSLAX24Y24*%%MOIN*%%ADD10C,0.01*%M02*", ""},
  };
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  answers_ << Layer274X;
  PickFromList(0);
  QTest::mouseClick(form_->SaveLayerBtn, Qt::LeftButton);
  ASSERT_EQ(JobOptions.TopCopperFileName, Layer274X);
  const std::vector<int32_t> image = Numbers(GerberImage);
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = home_.File(QLatin1String(c.name));
    TestSupport::WriteAll(file, c.text);
    messages_.Clear();
    asked_.clear();
    answers_ << file;
    QTest::mouseClick(form_->BrowseGerberBtn, Qt::LeftButton);
    EXPECT_EQ(asked_, QStringList{"Read Gerber File"}); // no aperture list asked for
    ASSERT_EQ(messages_.Texts().size(), 1);
    EXPECT_EQ(messages_.Texts()[0],
              QStringLiteral("No shapes read from %1.").arg(file) + QLatin1String(c.also));
    EXPECT_EQ(Numbers(GerberImage), image);
    EXPECT_EQ(form_->GerberFileName->text(), Layer274X);
    EXPECT_EQ(JobOptions.TopCopperFileName, Layer274X);
  }

  // Read All, from the end of the list: the empty file's layer is left empty
  // and named among the failures, not among the layers read.
  messages_.Clear();
  const QString empty = home_.File(QLatin1String(cases[0].name));
  JobOptions.BotCopperFileName = empty;
  PickFromList(7);
  ASSERT_EQ(messages_.Texts().size(), 1);
  const QString text = messages_.Texts()[0];
  EXPECT_TRUE(text.contains("Read All: 1 layer(s) read: Top Copper\n")) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Failed, layer left empty: Bottom Copper: No shapes "
                                           "read from %1.")
                                .arg(empty)))
      << text.toStdString();
  EXPECT_GT(TopCopperLayer.ShapeCount, 0);
  EXPECT_EQ(BotCopperLayer.ShapeCount, 0);
  EXPECT_EQ(JobOptions.BotCopperFileName, empty); // the job's name for the layer stays
  form_->close();
}

// A round pad written as a stroke of no length, or as an obround aperture of
// equal sides flashed, is a disc at every zoom, also once the pen outgrows
// the picture.
TEST_F(ReadGerbersWindow, ARoundPadOfNoLengthShowsAtEveryZoom) {
  const struct {
    const char *name;
    const char *body;
  } cases[] = {
      {"obround of equal sides", "%ADD10O,0.5X0.5*%D10*X0Y0D03*"},
      {"stroke of no length", "%ADD10C,0.5*%D10*X0Y0D02*X0Y0D01*"},
  };
  QTemporaryDir dir;
  Choose(0); // the dialog opens at once: nothing chosen yet
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir.filePath(QStringLiteral("dot.gbr"));
    TestSupport::WriteAll(file, QByteArray("%FSLAX24Y24*%%MOIN*%") + c.body + "M02*");
    answers_ << file;
    Press(form_->BrowseGerberBtn);
    ASSERT_EQ(GerberImage.ShapeCount, 1);
    const QImage &picture = form_->RS274Image->Picture;
    const QPoint centre(picture.width() / 2, picture.height() / 2);
    // The zoom keeps the point under the mouse.
    QTest::mouseMove(form_->RS274Image, centre);
    for (int zoom : {1, 2, 4, 8, 16}) {
      if (zoom > 1)
        QTest::keyClick(form_.get(), Qt::Key_PageUp);
      ASSERT_EQ(GerberZoomLevel, zoom);
      EXPECT_NE(picture.pixelColor(centre), QColor(128, 128, 128)) << "zoom " << zoom;
    }
    QTest::keyClick(form_.get(), Qt::Key_Home);
  }
}

// Browse/Read and Read All name what they cannot take: a file cut before its
// end, bytes that are no Gerber, a drill file, D-codes drawn with the
// default aperture. A refused file leaves the image and the names as they were.
TEST_F(ReadGerbersWindow, WhatCannotBeReadInFullIsNamed) {
  QTemporaryDir dir;
  const QString cut = dir.filePath(QStringLiteral("cut.gbr"));
  TestSupport::WriteAll(cut, "%FSLAX24Y24*%%MOIN*%%ADD10C,0.01*%D10*X0Y0D03*X1000Y0D03*X20");
  const QString junk = dir.filePath(QStringLiteral("junk.gbr"));
  QByteArray bytes(300 * 1024, '\0');
  for (qsizetype i = 0; i < bytes.size(); ++i)
    bytes[i] = char((i * 7919 + (i >> 5) * 104729) & 0xFF);
  TestSupport::WriteAll(junk, bytes);
  const QString drill = dir.filePath(QStringLiteral("board.drl"));
  TestSupport::WriteAll(drill, "M48\nINCH,TZ\nT1C0.0157\n%\nG90\nG05\nT1\nX3.65Y-2.7\nT0\nM30\n");
  const QString undefined = dir.filePath(QStringLiteral("undefined.gbr"));
  TestSupport::WriteAll(undefined, "%FSLAX24Y24*%%MOIN*%%ADD10C,0.01*%D10*X0Y0D03*D12*X500Y0D03*M02*");

  answers_ << cut;
  Choose(0);
  EXPECT_EQ(GerberImage.ShapeCount, 2);
  EXPECT_TRUE(form_->HelpComment->text().contains(
      "The file ends before its end command (M02): it may be cut short."))
      << form_->HelpComment->text().toStdString();
  Press(form_->SaveLayerBtn);
  const std::vector<int32_t> image = Numbers(GerberImage);

  const struct {
    QString file;
    QString message;
  } refused[] = {
      {junk, junk + " is not a Gerber file: it holds binary data, not the text of Gerber "
                    "commands; it is not read"},
      {drill, "No shapes read from " + drill +
                  ". It is a drill (Excellon) file, not a Gerber layer."},
  };
  for (const auto &r : refused) {
    SCOPED_TRACE(r.file.toStdString());
    messages_.Clear();
    asked_.clear();
    answers_ << r.file;
    Press(form_->BrowseGerberBtn);
    EXPECT_EQ(asked_, QStringList{"Read Gerber File"}); // no aperture list asked for
    EXPECT_EQ(messages_.Texts(), QStringList{r.message});
    EXPECT_EQ(Numbers(GerberImage), image);
    EXPECT_EQ(form_->GerberFileName->text(), cut);
    EXPECT_EQ(JobOptions.TopCopperFileName, cut);
  }

  messages_.Clear();
  JobOptions.BotCopperFileName = undefined;
  JobOptions.BotSilkscreenFileName = junk;
  PickFromList(7);
  ASSERT_EQ(messages_.Texts().size(), 1);
  const QString text = messages_.Texts()[0];
  EXPECT_TRUE(text.contains("2 layer(s) read: Top Copper, Bottom Copper")) << text.toStdString();
  EXPECT_TRUE(text.contains("Default 40-mil apertures used for undefined D-codes: Bottom Copper "
                            "(D12)"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("Ending before their end command (M02), may be cut short: Top Copper"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("Failed, layer left empty: Bottom Silkscreen: " + junk +
                            " is not a Gerber file"))
      << text.toStdString();
  EXPECT_EQ(BotSilkLayer.ShapeCount, 0);
  form_->close();
}

// A picked shape or point goes with the image: after Delete (the button
// emptying the picture) the X/Y shown are 0 and Align, ticked then
// executed, leaves the job's offsets and their switch as they were.
TEST_F(ReadGerbersWindow, APickGoesWithTheDeletedImage) {
  const struct {
    const char *Name;
    Qt::KeyboardModifiers Shift;
  } picks[] = {{"a shape", Qt::NoModifier}, {"a free point", Qt::AltModifier}};
  for (const auto &pick : picks)
    for (const bool offsetsOn : {false, true}) {
      SCOPED_TRACE(std::string(pick.Name) + (offsetsOn ? ", offsets on" : ", offsets off"));
      Choose(0); // empty layer: the file dialog, cancelled
      MakeImage();
      DrawGerberImage(1);
      ASSERT_TRUE(GerberViewPort.ViewPortActive);
      JobOptions.GerberOffsetsValid = offsetsOn;
      JobOptions.GerberXOffset = "10";
      JobOptions.GerberYOffset = "20";
      QTest::mouseClick(form_->RS274Image, Qt::LeftButton, pick.Shift, PixelOf(*form_, 100, 50));
      int32_t x = 0, y = 0;
      ASSERT_TRUE(GerberPickPoint(x, y));
      ASSERT_NE(ShownXY(*xy_), XYText(0, 0));
      Press(form_->DelBtn);
      EXPECT_EQ(GerberImage.ShapeCount, 0);
      EXPECT_FALSE(GerberPickPoint(x, y));
      EXPECT_EQ(ShownXY(*xy_), XYText(0, 0));
      if (!xy_->isVisible())
        xy_->show();
      UserInput::Click(xy_->AlignGerberCB);
      messages_.Clear();
      UserInput::Click(xy_->ExecuteBut);
      EXPECT_EQ(messages_.Texts(),
                QStringList{"No Gerber image to align: pick a layer and a point on it first."});
      EXPECT_EQ(JobOptions.GerberXOffset, "10");
      EXPECT_EQ(JobOptions.GerberYOffset, "20");
      EXPECT_EQ(JobOptions.GerberOffsetsValid, offsetsOn);
      xy_->AlignGerberCB->setChecked(false);
    }
}

// A pick on one layer's image, then another layer chosen whose file dialog
// is cancelled (an empty layer): the image is gone and so is the pick; X/Y
// show none, and the reference box takes nothing of the old pick.
TEST_F(ReadGerbersWindow, AnEmptyLayerChosenLeavesNoPick) {
  const struct {
    const char *Name;
    Qt::KeyboardModifiers Shift;
  } picks[] = {{"a shape", Qt::NoModifier}, {"a free point", Qt::AltModifier}};
  for (const auto &pick : picks) {
    SCOPED_TRACE(pick.Name);
    Choose(0); // empty layer: the file dialog, cancelled
    MakeImage();
    DrawGerberImage(1);
    ASSERT_TRUE(GerberViewPort.ViewPortActive);
    QTest::mouseClick(form_->RS274Image, Qt::LeftButton, pick.Shift, PixelOf(*form_, 100, 50));
    int32_t x = 0, y = 0;
    ASSERT_TRUE(GerberPickPoint(x, y));
    ASSERT_NE(ShownXY(*xy_), XYText(0, 0));
    Choose(1); // another empty layer, its dialog cancelled
    EXPECT_EQ(GerberImage.ShapeCount, 0);
    EXPECT_FALSE(GerberPickPoint(x, y));
    EXPECT_EQ(ShownXY(*xy_), XYText(0, 0));
    if (!xy_->isVisible())
      xy_->show();
    TopCompRef = {};
    TopCompRefSet = false;
    UserInput::Click(xy_->TopCompRefCB);
    UserInput::Click(xy_->ExecuteBut);
    EXPECT_NE(TopCompRef.X, x);
    EXPECT_NE(TopCompRef.Y, y);
    TopCompRef = {};
    TopCompRefSet = false;
  }
}
