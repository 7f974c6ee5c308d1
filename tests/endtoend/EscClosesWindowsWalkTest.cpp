// The program's windows that are no dialogs close on Esc as their close box
// closes them, on the installed layout: opened as the user opens them, Esc
// pressed where the focus is, twice each; the package editor's Esc asks
// first when its package has changed.
#include "AVL_View.h"
#include "DecalMap.h"
#include "FormEvents.h"
#include "LineItemEditor.h"
#include "MainScrn.h"
#include "Messages.h"
#include "OutLine.h"
#include "PackageEditor.h"
#include "PickAPackage.h"
#include "QuestionGestures.h"
#include "VA4_Import.h"
#include "WalkSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <functional>

namespace {

// Esc to the window, where the focus is.
void PressEsc(QWidget *window) {
  ASSERT_TRUE(window->windowHandle());
  QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
}

TEST(EscClosesWindowsWalk, EscClosesEachWindowAsItsCloseBoxDoes) {
  TMessageRecorder messages;
  WalkSupport::TWalkSession session({.RunStartTimers = true});
  QString why;
  ASSERT_TRUE(session.Start(&why)) << why.toStdString();
  messages.Clear(); // the first start's own messages

  const struct {
    const char *Name;
    std::function<QWidget *()> Open;
  } windows[] = {
      {"Decal Map Table",
       [] {
         WalkSupport::Trigger("DecalMap1");
         return static_cast<QWidget *>(DecalMapForm);
       }},
      {"Pick A Package",
       [] {
         WalkSupport::Trigger("EditPackages1");
         return static_cast<QWidget *>(PickPackageForm);
       }},
      {"Define Outline",
       [] {
         WalkSupport::Trigger("DefineOutline1");
         return static_cast<QWidget *>(OutLineForm);
       }},
      {"parts import",
       [] {
         ShowRestored(VA4_Form);
         return static_cast<QWidget *>(VA4_Form);
       }},
      {"Part Lookup",
       [] {
         // Alt+click on the line item editor's description, as the user opens it.
         QTest::mouseClick(MainForm->LineItemEditBox->Description, Qt::LeftButton, Qt::AltModifier);
         return static_cast<QWidget *>(SearchForm);
       }},
  };
  for (const auto &w : windows) {
    for (int opening = 0; opening < 2; ++opening) {
      SCOPED_TRACE(std::string(w.Name) + " opening " + std::to_string(opening));
      QWidget *window = w.Open();
      QCoreApplication::processEvents();
      ASSERT_TRUE(window && window->isVisible());
      QWidget *focus = QApplication::focusWidget();
      SCOPED_TRACE(focus ? std::string(focus->metaObject()->className()) + " " +
                               focus->objectName().toStdString() + " in " +
                               focus->window()->objectName().toStdString()
                         : std::string("no focus"));
      // In a cell's editor the first Esc ends the edit only.
      QWidget *cellView = focus && focus->parentWidget() ? focus->parentWidget()->parentWidget()
                                                         : nullptr;
      if (qobject_cast<QAbstractItemView *>(cellView) && focus->window() == window) {
        PressEsc(window);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->isVisible());
      }
      PressEsc(window);
      QCoreApplication::processEvents();
      EXPECT_FALSE(window->isVisible());
    }
  }
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();

  // The package editor on a sample: Esc with nothing changed closes it; after
  // an edit it asks, and Esc at the question keeps the editor and the edit.
  WalkSupport::Trigger("EditPackages1");
  QCoreApplication::processEvents();
  QListWidget *rows = PickPackageForm->PackDescList;
  const int row = int(WalkSupport::ListLines(PickPackageForm->PackNameList).indexOf("0603"));
  ASSERT_GE(row, 0);
  rows->scrollToItem(rows->item(row));
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                    rows->visualItemRect(rows->item(row)).center());
  TPackageEditForm &f = *PackageEditForm;
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    messages.Clear();
    bool kept = false;
    QTimer::singleShot(0, &f, [&] {
      QTest::mouseClick(f.Desc, Qt::LeftButton);
      PressEsc(&f);
      if (!f.isVisible())
        return; // closed on Esc, as it should be on the first step
      kept = true;
      f.CancelBtn->click();
    });
    QTest::mouseClick(PickPackageForm->EditBtn, Qt::LeftButton);
    EXPECT_FALSE(kept) << "Esc left the editor open";
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join('|').toStdString();

    messages.Clear();
    messages.SetAnswerer([](const TRecordedMessage &m) {
      return QuestionGestures::AnswerOf(
          QuestionGestures::Outcome(m, QuestionGestures::TGesture::Escape));
    });
    QString desc;
    QTimer::singleShot(0, &f, [&] {
      QTest::mouseClick(f.Desc, Qt::LeftButton);
      UserInput::KeyIn(f.Desc, Qt::Key_End);
      QTest::keyClicks(f.Desc, QStringLiteral("Q"));
      PressEsc(&f);
      desc = f.isVisible() ? f.Desc->text() : QStringLiteral("<closed>");
      f.CancelBtn->click();
    });
    QTest::mouseClick(PickPackageForm->EditBtn, Qt::LeftButton);
    messages.SetAnswerer(nullptr);
    EXPECT_EQ(messages.Texts(), QStringList{"Package has changed. Do you want to SAVE?"});
    EXPECT_TRUE(desc.endsWith(QLatin1Char('Q'))) << desc.toStdString();
    EXPECT_FALSE(f.isVisible());
  }
  PickPackageForm->hide();
  MainForm->close();
}

} // namespace
