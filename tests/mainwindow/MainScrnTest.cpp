#include "MainScrn.h"
#include "TarnwickVersion.h"

#include <gtest/gtest.h>

TEST(MainForm, CaptionNamesProgramAndVersion) {
  TMainForm form;
  EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("Tarnwick")));
  EXPECT_TRUE(form.windowTitle().contains(QStringLiteral(TARNWICK_VERSION)));
}
