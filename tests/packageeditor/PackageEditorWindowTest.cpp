#include "PackageEditorWindowSupport.h"

using namespace PackTest;

namespace {

TEST_F(EditorWindowTest, Smoke) {
  EXPECT_EQ(F().LeadGroupBox->itemText(0), "LG  1: Main Group");
  EXPECT_TRUE(F().GullWingBtn->isChecked());
  EXPECT_EQ(Pkg().Leads.size(), 16u);
  EXPECT_TRUE(F().Ed.PackageValid);
  F().grab().save("/tmp/i31/editor.png");
  F().PackageImage->Picture.save("/tmp/i31/view.png");
}

} // namespace
