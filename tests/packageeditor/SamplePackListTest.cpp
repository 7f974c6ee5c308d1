// The sample packages of a fresh installation: one for every package the
// sample parts database names, each made valid by the editor's own
// generation, and each readable back from its library record.
#include "SamplePackList.h"

#include "DistributedPadRules.h"
#include "Messages.h"
#include "PackageIO.h"
#include "PadRules.h"
#include "PickAPackage.h"
#include "UtilFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The live rule files in a data folder, as the editor reads them.
class SamplePackTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(PackTest::CopyDistributedPadRules(dir_.path())); }
  QTemporaryDir dir_;
  TMessageRecorder messages_;
};

// The package column of every component part in the sample database: the
// second quoted-or-plain word of PNUser7 ("Decal Package").
QSet<QString> PackagesOfSampleParts() {
  QSet<QString> names;
  const QRegularExpression user7(QStringLiteral("'([^' ]+) ([^' ]+)'\\);$"));
  for (const QString &line : ReadTextLines(QStringLiteral(TARNWICK_SOURCE_DIR "/dist/Data/Sample.sql"))) {
    if (!line.startsWith("INSERT INTO PN ") || !line.contains("'QV'"))
      continue;
    const QRegularExpressionMatch m = user7.match(line);
    if (m.hasMatch())
      names.insert(m.captured(2));
  }
  return names;
}

TEST_F(SamplePackTest, EveryPackageOfTheSamplePartsIsShipped) {
  const QSet<QString> wanted = PackagesOfSampleParts();
  ASSERT_GE(wanted.size(), 15);
  QSet<QString> shipped;
  for (const TSamplePack &s : SamplePackList()) {
    EXPECT_FALSE(shipped.contains(s.Name)) << "twice: " << s.Name;
    shipped.insert(s.Name);
  }
  // The micro-B receptacle's shell and mounting pads differ from maker to
  // maker: its package is drawn from the chosen part's own data sheet.
  const QSet<QString> drawnForThePart = {QStringLiteral("USB-MICROB")};
  for (const QString &name : wanted)
    EXPECT_NE(shipped.contains(name), drawnForThePart.contains(name)) << name.toStdString();
}

TEST_F(SamplePackTest, EachIsGeneratedValidAndItsRecordReadsBack) {
  for (const TSamplePack &s : SamplePackList()) {
    SCOPED_TRACE(s.Name);
    TPackageRec rec;
    QString error;
    ASSERT_TRUE(MakeSamplePackage(s, dir_.path(), rec, error)) << error.toStdString();
    EXPECT_EQ(rec.Package, s.Name);
    EXPECT_EQ(rec.Desc, s.Desc);
    // The view text counts every lead, a deleted one too; the record, whose
    // count the picker shows, counts and names only the live ones.
    EXPECT_EQ(rec.PinCount, SampleLiveLeads(s));
    // The picker labels each live pin once, by its name.
    QStringList labels;
    for (const TPinLabel &l : PickPinLabels(rec, true))
      labels << l.Name;
    EXPECT_EQ(labels, rec.PinNameStr.split(' ', Qt::SkipEmptyParts));
    EXPECT_EQ(rec.SMTPart, QLatin1String(s.Group.LeadType) != QLatin1String(""));
    EXPECT_EQ(rec.PinNameStr.split(' ', Qt::SkipEmptyParts).size(), SampleLiveLeads(s));
    EXPECT_FALSE(rec.Pads.isEmpty());
    EXPECT_LT(rec.MinX, rec.MaxX);
    EXPECT_LT(rec.MinY, rec.MaxY);
    // The package text opens in the editor as the same package.
    TID_Package back;
    QString version;
    TextToPackage(rec.PackData, back, version);
    EXPECT_FALSE(PackageReadFailed);
    EXPECT_EQ(back.PackageName, s.Name);
    EXPECT_EQ(back.LeadGroups.at(0).PinCount, s.Group.Pins);
  }
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
}

} // namespace

namespace {

// Every sample as the picker draws it whole, at the size of its drawing in
// a small picker and a large one: no two pin names written over each other
// (their inked boxes apart), and pin 1's name among them.
TEST_F(SamplePackTest, ThePickersDrawingWritesNoPinNameOverAnother) {
  for (const TSamplePack &s : SamplePackList()) {
    SCOPED_TRACE(s.Name);
    TPackageRec rec;
    QString error;
    ASSERT_TRUE(MakeSamplePackage(s, dir_.path(), rec, error)) << error.toStdString();
    for (const QSize size : {QSize(260, 220), QSize(520, 440)}) {
      SCOPED_TRACE(size.width());
      QImage image(size, QImage::Format_RGB32);
      TID_ViewPort vp;
      const TPickView view =
          PickViewGeometry(size.width(), size.height(), rec.MinX, rec.MaxX, rec.MinY, rec.MaxY, 1, 0, 0, false);
      const QStringList written = DrawPickedPackage(image, vp, rec, view);
      EXPECT_TRUE(written.contains(QStringLiteral("1")));
      QFont font;
      font.setPixelSize(18);
      const QFontMetrics metrics(font);
      std::vector<QRect> inked;
      for (const TPinLabel &label : PickPinLabels(rec, false)) {
        if (!written.contains(label.Name))
          continue;
        // Written from the top left at the pin, one line above it.
        const int x = WorldToScreenX(vp, label.X);
        const int top = WorldToScreenY(vp, label.Y) - metrics.height();
        const QRect ink = metrics.tightBoundingRect(label.Name).translated(x, top + metrics.ascent());
        for (const QRect &other : inked)
          EXPECT_FALSE(ink.intersects(other)) << label.Name.toStdString();
        inked.push_back(ink);
      }
    }
  }
}

} // namespace
