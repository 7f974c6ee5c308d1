#pragma once
// The package editor window on a data folder with the distributed rule
// files, shown offscreen at a fixed size; messages are recorded.

#include "Messages.h"
#include "PackageEditor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace PackTest {

class EditorWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    const QDir dist(QStringLiteral(TARNWICK_SOURCE_DIR "/dist/Data"));
    const QDir data(dir_.path());
    for (const auto &[from, to] : {std::pair{"_Dist_IPC7351Rules.txt", "IPC7351Rules.txt"},
                                   std::pair{"_Dist_ThruRules.txt", "ThruRules.txt"},
                                   std::pair{"_Dist_DrillRules.txt", "DrillRules.txt"}})
      ASSERT_TRUE(QFile::copy(dist.filePath(QLatin1String(from)), data.filePath(QLatin1String(to))));
    form_ = std::make_unique<TPackageEditForm>();
    form_->PackDataDir = dir_.path();
    form_->resize(1200, 800);
    form_->show();
    QApplication::processEvents();
    ASSERT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
  }
  void TearDown() override { form_.reset(); }

  TPackageEditForm &F() { return *form_; }
  TID_Package &Pkg() { return form_->Ed.CurPackage; }
  TLeadGroupRec &Group(int lg = 0) { return form_->Ed.CurPackage.LeadGroups[size_t(lg)]; }
  // The view's pixel of a package point, as the last drawing placed it.
  QPoint Pixel(int32_t x, int32_t y) {
    return QPoint(ViewPortX(form_->PackageViewPort, x), ViewPortY(form_->PackageViewPort, y));
  }
  QRgb PixelAt(QPoint p) { return form_->PackageImage->Picture.pixel(p); }

  QTemporaryDir dir_;
  TMessageRecorder messages_;
  std::unique_ptr<TPackageEditForm> form_;
};

} // namespace PackTest
