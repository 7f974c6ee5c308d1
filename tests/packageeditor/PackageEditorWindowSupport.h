#pragma once
// The package editor window on a data folder with the distributed rule
// files, shown offscreen at a fixed size; messages are recorded.

#include "DistributedPadRules.h"
#include "Messages.h"
#include "PackageEditor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace PackTest {

// Replaces a field's text as a user does: the field takes the focus, what
// it holds is selected and deleted, the keys type the new text.
inline void Retype(QLineEdit *field, const QString &text) {
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, text);
}

class EditorWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(CopyDistributedPadRules(dir_.path()));
    form_ = std::make_unique<TPackageEditForm>();
    form_->PackDataDir = dir_.path();
    form_->ExchangeDir = dir_.path();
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
