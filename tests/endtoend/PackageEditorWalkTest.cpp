// A new user in the package editor on the installed layout: the editor is
// opened as the program opens it (modal, over the main window), the lead
// array style switched, a pitch typed in millimetres and in mils, a lead
// group added and deleted, the view zoomed with the wheel and fitted with
// Home. The view follows every key at once.
#include "GlobalData.h"
#include "HomeFiles.h"
#include "MainScrn.h"
#include "MainScrnFile.h"
#include "Messages.h"
#include "PackageEditor.h"
#include "PackageEditorWalkSupport.h"
#include "StartTimers.h"
#include "StartUp.h"
#include "TestSupport.h"
#include "UtilFiles.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// What the user sees change: the package's pins and the view's picture.
struct TSeen {
  size_t Leads = 0;
  int32_t Pitch = 0;
  QImage Picture;
};

TSeen Seen() {
  TPackageEditForm &f = *PackageEditForm;
  TSeen s;
  s.Leads = f.Ed.CurPackage.Leads.size();
  s.Pitch = f.Ed.HasGroup(f.Ed.CurLG) ? f.Ed.Group().PinPitch : 0;
  s.Picture = f.PackageImage->Picture;
  return s;
}

// Types the text into the field one key at a time, as the user does, and
// checks that each key reached the package and its view before the next.
void TypeInto(QLineEdit *field, const QString &text) {
  PackWalk::Retype(field, QString());
  for (const QChar c : text) {
    const TSeen before = Seen();
    QTest::keyClick(field->window()->windowHandle(), c.toLatin1());
    const TSeen after = Seen();
    EXPECT_TRUE(after.Picture != before.Picture || after.Pitch != before.Pitch)
        << "after " << field->text().toStdString();
  }
  EXPECT_EQ(field->text(), text);
}

void Wheel(int delta) {
  TPackageImage *image = PackageEditForm->PackageImage;
  const QPointF at(image->width() / 3.0, image->height() / 3.0);
  QWheelEvent wheel(at, image->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(image, &wheel);
}

// The walk, run inside the editor's modal loop.
void Walk() {
  TPackageEditForm &f = *PackageEditForm;
  ASSERT_TRUE(f.isVisible());
  EXPECT_EQ(f.windowModality(), Qt::ApplicationModal);
  // A new package: the gull-wing defaults, drawn.
  EXPECT_EQ(f.LeadGroupBox->currentText(), "LG  1: Main Group");
  EXPECT_TRUE(f.GullWingBtn->isChecked());
  EXPECT_EQ(Seen().Leads, 16u);
  EXPECT_TRUE(f.PackageBackValid);

  // Quad, then BGA.
  TSeen before = Seen();
  QTest::mouseClick(f.QuadBtn, Qt::LeftButton);
  EXPECT_EQ(Seen().Leads, 32u);
  EXPECT_EQ(f.RowCntLab->text(), "Pins in Row");
  EXPECT_NE(Seen().Picture, before.Picture);
  before = Seen();
  QTest::mouseClick(f.BGABtn, Qt::LeftButton);
  EXPECT_EQ(Seen().Leads, 64u);
  EXPECT_NE(Seen().Picture, before.Picture);

  // A pitch of 1.27 (millimetres) and of 50 (mils): the same 1270 µm.
  TypeInto(f.PinPitch, "1.27");
  EXPECT_EQ(Seen().Pitch, 1270);
  const QImage metric = Seen().Picture;
  TypeInto(f.PinPitch, "50");
  EXPECT_EQ(Seen().Pitch, 1270);
  EXPECT_EQ(Seen().Picture, metric);
  EXPECT_TRUE(f.Ed.PackageValid);

  // A second lead group, then gone again.
  QTest::mouseClick(f.LeadGroupNewBtn, Qt::LeftButton);
  EXPECT_EQ(f.LeadGroupBox->count(), 2);
  EXPECT_EQ(f.LeadGroupBox->currentText(), "LG  2: ");
  EXPECT_EQ(Seen().Leads, 66u);
  QTest::mouseClick(f.LeadGroupDelBtn, Qt::LeftButton);
  EXPECT_EQ(f.LeadGroupBox->count(), 1);
  EXPECT_EQ(f.Ed.CurLG, 0);
  EXPECT_EQ(Seen().Leads, 64u);
  EXPECT_EQ(Seen().Pitch, 1270);

  // Wheel towards the user zooms in, away zooms out; Home fits.
  const QImage fitted = Seen().Picture;
  Wheel(-120);
  EXPECT_EQ(f.PackageZoomLevel, 8);
  EXPECT_NE(Seen().Picture, fitted);
  Wheel(-120);
  EXPECT_EQ(f.PackageZoomLevel, 16);
  Wheel(120);
  EXPECT_EQ(f.PackageZoomLevel, 8);
  PackWalk::EditorKey(Qt::Key_Home);
  EXPECT_EQ(f.PackageZoomLevel, 4);
  EXPECT_EQ(Seen().Picture, fitted);
}

TEST(PackageEditorWalk, NewUserShapesAPackageAndTheViewFollows) {
  TestSupport::TempHome home;
  QString output;
  ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
  HomeDir = BaseFolder();
  TMessageRecorder messages;
  FreshInstall = FirstStartShuffle(HomeDir) == TFirstStart::FreshInstall;
  ASSERT_TRUE(FreshInstall);
  auto run = std::make_unique<TStartUpWindows>();
  run->Create();
  run->PrepareRun();
  MainForm->show();
  ASSERT_TRUE(TestSupport::RunStartTimers()); // the first start's reminder comes first
  QCoreApplication::processEvents();
  ASSERT_TRUE(PackageEditForm);
  EXPECT_EQ(QDir(PackageEditForm->PackDataDir), QDir(HomePath(HomeDir, THomeFile::DataDir)));

  // The editor as the program opens it: modal until the user closes it.
  bool walked = false;
  QTimer::singleShot(0, PackageEditForm, [&] {
    Walk();
    walked = true;
    QTest::mouseClick(PackageEditForm->CancelBtn, Qt::LeftButton);
  });
  QTimer stop; // a walk that fails halfway still ends
  stop.setSingleShot(true);
  QObject::connect(&stop, &QTimer::timeout, PackageEditForm, [] { PackageEditForm->close(); });
  stop.start(120000);
  PackageEditForm->ShowModal();
  EXPECT_TRUE(walked);
  EXPECT_FALSE(PackageEditForm->isVisible());
  // The installed rule files were read (the manual's reminder may come meanwhile).
  EXPECT_FALSE(messages.Texts().contains("Missing IPC or Thru Hole Rules."));
  EXPECT_GT(PackageEditForm->IPCLeadType->count(), 3);

  MainForm->close();
  run.reset();
}

} // namespace
