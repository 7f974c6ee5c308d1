// A new user opens the installation's own sample packages in the package
// editor: Packages > Edit Packages, a click on the package's row, Edit. The
// lead-group form shows the package's real count, pitch and sizes, its pads
// stand apart, and the view shows the whole package.
#include "GlobalData.h"
#include "MainScrn.h"
#include "Messages.h"
#include "PackageEditor.h"
#include "PickAPackage.h"
#include "SamplePackList.h"
#include "UtilText.h"
#include "WalkSupport.h"

#include <QListWidget>
#include <algorithm>

namespace {

int32_t Length(const QLineEdit *field) {
  int32_t microns = 0;
  QChar unit;
  EXPECT_TRUE(ParseDimension(field->text(), microns, unit)) << field->objectName().toStdString();
  return microns;
}

const TSamplePack &Sample(const char *name) {
  const std::vector<TSamplePack> &list = SamplePackList();
  const auto it = std::find_if(list.begin(), list.end(),
                               [name](const TSamplePack &s) { return qstrcmp(s.Name, name) == 0; });
  EXPECT_NE(it, list.end()) << name;
  return *it;
}

// What the editor shows of the sample, checked inside its modal loop.
void CheckOpened(const TSamplePack &s) {
  TPackageEditForm &f = *PackageEditForm;
  ASSERT_TRUE(f.isVisible());
  EXPECT_EQ(f.NameEdit->text(), s.Name);
  EXPECT_EQ(f.PinCount->text(), QString::number(s.Group.Pins));
  EXPECT_EQ(f.RowCount->text(), QString::number(s.Group.Rows));
  EXPECT_EQ(Length(f.PinPitch), s.Group.Pitch);
  EXPECT_EQ(Length(f.XSize), s.Group.XSize);
  EXPECT_EQ(Length(f.YSize), s.Group.YSize);
  EXPECT_EQ(Length(f.CenterWidth), s.CenterPad);
  EXPECT_TRUE(f.Ed.PackageValid);

  // The pads of the live leads, one per pin, none over another.
  const TID_Package &p = f.Ed.CurPackage;
  std::vector<QRect> pads;
  for (const TLeadRec &l : p.Leads)
    if (!l.Deleted && l.ShapeID >= 0 && l.ShapeID < p.Pads.UsedShapes()) {
      const TID_DrawRecord &r = p.Pads.Shapes[size_t(l.ShapeID)];
      pads.push_back(QRect(QPoint(r.X + r.XMin, r.Y + r.YMin), QPoint(r.X + r.XMax, r.Y + r.YMax)));
    }
  EXPECT_EQ(int(pads.size()), s.Group.Pins + (s.CenterPad > 0 ? 1 : 0));
  for (size_t i = 0; i < pads.size(); ++i)
    for (size_t j = i + 1; j < pads.size(); ++j)
      EXPECT_FALSE(pads[i].adjusted(0, 0, -1, -1).intersects(pads[j].adjusted(0, 0, -1, -1)))
          << "pads " << i << " and " << j;

  // The whole land pattern in the view, filling most of it.
  const TID_ViewPort &vp = f.PackageViewPort;
  const QRect drawn = QRect(QPoint(ViewPortX(vp, p.Pads.XMin), ViewPortY(vp, p.Pads.YMin)),
                            QPoint(ViewPortX(vp, p.Pads.XMax), ViewPortY(vp, p.Pads.YMax)))
                          .normalized();
  const QRect image = f.PackageImage->rect();
  EXPECT_TRUE(image.contains(drawn)) << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x"
                                     << drawn.height();
  EXPECT_GT(std::max(double(drawn.width()) / image.width(), double(drawn.height()) / image.height()),
            0.5);
}

TEST(SamplePackageEditWalk, SamplesPickedInThePickerOpenInTheEditorAsDrawn) {
  TMessageRecorder messages;
  // The first start's reminder to read the manual comes before the walk.
  WalkSupport::TWalkSession session({.RunStartTimers = true});
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();

  // Packages > Edit Packages: the installed samples.
  WalkSupport::MenuItem("EditPackages1")->trigger();
  QCoreApplication::processEvents();
  ASSERT_TRUE(PickPackageForm->isVisible());
  const QStringList names = WalkSupport::ListLines(PickPackageForm->PackNameList);
  ASSERT_EQ(names.size(), int(SamplePackList().size()));

  QListWidget *rows = PickPackageForm->PackDescList;
  for (const char *name : {"LQFP-48", "SOIC-8", "QFN-24", "LQFP-48"}) {
    SCOPED_TRACE(name);
    const int row = int(names.indexOf(QString::fromLatin1(name)));
    ASSERT_GE(row, 0);
    rows->scrollToItem(rows->item(row));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                      rows->visualItemRect(rows->item(row)).center());
    ASSERT_EQ(PickPackageForm->TargetPack->text(), name);

    bool checked = false;
    QTimer::singleShot(0, PackageEditForm, [&] {
      CheckOpened(Sample(name));
      checked = true;
      QTest::mouseClick(PackageEditForm->CancelBtn, Qt::LeftButton);
    });
    QTimer stop; // a walk that fails halfway still ends
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, PackageEditForm, [] { PackageEditForm->close(); });
    stop.start(60000);
    messages.Clear();
    QTest::mouseClick(PickPackageForm->EditBtn, Qt::LeftButton);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(PackageEditForm->isVisible());
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();
  }

  PickPackageForm->hide();
  MainForm->close();
}

} // namespace
