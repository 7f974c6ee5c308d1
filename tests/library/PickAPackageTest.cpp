/*
 * Drives the package picker window and the free functions it uses for rows, drawing, view text and
 * decal output. The fixture opens a package database and search index in a temporary base folder.
 * It sets the globals the picker reads (HomeDir, CurrentUserName, PVData) and swaps the preview,
 * nudge and main-window key hooks for recorders. Tests store packages with Put, show the window
 * and pick rows with real mouse clicks or keys. The editor, file chooser, shell open and message
 * boxes run through hooks or TMessageRecorder, so each command's effect is read from files, the
 * table, the index and recorded messages.
 */
#include "PickAPackage.h"
#include "QuestionGestures.h"

#include "FileChoice.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "Messages.h"
#include "NewPackName.h"
#include "OptionData.h"
#include "PDFViewer.h"
#include "PV_DMod.h"
#include "PackRec.h"
#include "PackageIO.h"
#include "RunScratch.h"
#include "SrchEngUtils.h"
#include "TestSupport.h"
#include "TextIndex.h"
#include "UserInput.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Reads a text fixture from the test data's package folder.
QString FixtureText(const QString &name) {
  return ReadTextFile(TestSupport::DataPath("package/" + name));
}

// Texts of a list's rows in order. The name list and the description list run row for row, so one
// row index serves both.
QStringList Items(const QListWidget *list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i)
    texts << list->item(i)->text();
  return texts;
}

// A package of pins in a row, its extent around them; pin 2 is "A1".
TPackageRec Package(const QString &name, const QString &desc, int pins = 8) {
  TPackageRec r;
  r.Package = name;
  r.Desc = desc;
  r.PinCount = pins;
  r.PinPitch = 1270;
  r.PitchType = "Centers";
  // The extent reaches 10 past the first and last pins in X and 40 either side in Y. For 8 pins
  // that is MinX -10 and MaxX 410.
  r.MinX = -10;
  r.MaxX = 50 * pins + 10;
  r.MinY = -40;
  r.MaxY = 40;
  for (int k = 0; k < pins; ++k) {
    // Pin centres lie 50 apart along the X axis.
    r.PinXY += QString("%1 0 ").arg(50 * k);
    // Names run 1, A1, 3, 4 and on. Pin 2 is A1, so a label that shows a pin's name differs from
    // one that shows its number.
    r.PinNameStr += (k ? " " : "") + (k == 1 ? QString("A1") : QString::number(k + 1));
    r.Pins += QString("SR %1 -20 %2 20 ").arg(50 * k - 10).arg(50 * k + 10);
  }
  r.Pads = r.Pins;
  r.OutLine = QString("V 5 -10 -40 %1 -40 %1 40 -10 40 -10 -40 ").arg(50 * pins + 10);
  r.BodyLine = r.OutLine;
  r.SMTPart = true;
  r.CreateDate = 45000;
  r.UserName = "Maker";
  // Every package made here carries the same fixture text, whatever its name or pin count.
  r.PackData = FixtureText("package_0.52.txt");
  return r;
}

class PickerTest : public ::testing::Test {
protected:
  // The Data folder must exist before the database file and the index are made in it.
  void SetUp() override {
    QDir().mkpath(home_.File("Data"));
    HomeDir = home_.Path() + "/";
    CurrentUserName = "tester";
    const QString pk = home_.File("Data/PackData.db");
    // VACUUM on a path with no file makes SQLite create an empty database, which PK_Connect then
    // opens.
    TestSupport::ExecSql(pk, "VACUUM");
    data_.PK_FileNameSet(pk);
    ASSERT_TRUE(data_.PK_Connect());
    // The picker reaches the library through this global; TearDown sets it back to null.
    PVData = &data_;
    bool rebuilt = false;
    // Opens the search index in the same Data folder; rebuilt reports whether it had to be made
    // anew.
    ASSERT_TRUE(SrchEngOpen(home_.File("Data"), QString(), false, rebuilt));
    names_ = std::make_unique<TPackNameForm>();
    picker_ = std::make_unique<TPickPackageForm>();
    // Stopped at once, so the search runs only when a test ticks it or starts the timer itself.
    picker_->SrchTimer->stop();
    picker_->resize(800, 600);
    // The preview, nudge and main-key hooks only record their calls, for later checks against
    // previews_, nudges_ and keys_.
    PickerHooks.SetPreviewPackage = [this](const QString &name) { previews_ << name; };
    PickerHooks.NudgePreviewPackage = [this](int dx, int dy, int turn) {
      nudges_.push_back({dx, dy, turn});
    };
    PickerHooks.MainKeyDown = [this](int key, Qt::KeyboardModifiers) { keys_ << key; };
  }

  // Destroys the forms first, then puts back the hooks, the file chooser, the index and PVData, so
  // nothing set here reaches the next test.
  void TearDown() override {
    picker_.reset();
    names_.reset();
    PickerHooks = TPickerHooks();
    SetFileChoiceHook(nullptr);
    SrchEngClose();
    PVData = nullptr;
  }

  void Put(const TPackageRec &r) {
    // A package goes into the Pack table and into the search index, so both the table listings and
    // searches find it.
    ASSERT_TRUE(PackRecWrite(data_, r));
    ASSERT_TRUE(Index_Insert(PackageIndexer(), PackageIndexPath(), r.Package,
                             PackageIndexText(r.Package, r.Desc)));
  }

  // A row left by a library from before the store checked names and read
  // its texts back: the name and the memo are whatever it was given.
  void PutOldRow(const TPackageRec &r) {
    // A valid copy is written under a placeholder name. SQL then renames it and swaps in the info
    // blob of r, so the given name and texts reach the row without passing PackRecWrite.
    TPackageRec sound = r;
    sound.Package = "OLD-ROW";
    sound.PackData.clear();
    data_.PKDataConnection.Execute("DELETE FROM Pack WHERE PackageName = ?", {r.Package});
    ASSERT_TRUE(PackRecWrite(data_, sound));
    data_.PKDataConnection.Execute(
        "UPDATE Pack SET PackageName = ?, PackInfo = ? WHERE PackageName = 'OLD-ROW'",
        {r.Package, PackInfoToBlob(r)});
    // Closing and reopening the table picks up the row changed underneath it by SQL.
    data_.PackTable->Close();
    data_.PackTable->Open();
    ASSERT_TRUE(Index_Insert(PackageIndexer(), PackageIndexPath(), r.Package,
                             PackageIndexText(r.Package, r.Desc)));
  }

  void Show() {
    // processEvents lets the show-time handling run. The timer it may start is stopped again, so
    // no search tick fires during the test.
    picker_->show();
    QCoreApplication::processEvents();
    picker_->SrchTimer->stop();
  }

  // Clicks the row as the user does, in the shown window.
  void Pick(const QString &name) {
    if (!picker_->isVisible())
      Show();
    Click(name);
  }

  // A click on the row as the window system delivers it.
  void Click(const QString &name, bool twice = false) {
    QListWidget *list = picker_->PackDescList;
    // The row is found by name in the name list and clicked in the description list. A name not in
    // the list fails the test here.
    const int row = int(Items(picker_->PackNameList).indexOf(name));
    ASSERT_GE(row, 0) << name.toStdString();
    // Scrolled into view first, so the item's rectangle lies inside the viewport and the click
    // lands on it.
    list->scrollToItem(list->item(row));
    const QPoint at = list->visualItemRect(list->item(row)).center();
    if (twice)
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    else
      QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }

  // A one-page PDF in the PackPDFs folder (made when missing); its full path.
  QString WriteDatasheet(const QString &fileName) {
    QDir().mkpath(home_.File("PackPDFs"));
    const QString path = home_.File("PackPDFs/" + fileName);
    // The painter is destroyed before the writer when this returns, which ends the page and
    // finishes the file.
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.drawText(100, 100, "datasheet");
    return path;
  }

  // The package the row, the name field, the preview and the drawing show.
  void ExpectPicked(const QString &name) {
    const int row = picker_->PackDescList->currentRow();
    ASSERT_GE(row, 0);
    EXPECT_EQ(picker_->PackNameList->item(row)->text(), name);
    EXPECT_TRUE(picker_->PackDescList->item(row)->isSelected());
    EXPECT_EQ(picker_->TargetPack->text(), name);
    // value() gives an empty string when no preview was recorded, so the check fails instead of
    // indexing an empty list.
    EXPECT_EQ(previews_.value(previews_.size() - 1), name);
    EXPECT_TRUE(picker_->DrawnTexts.contains(name)) << picker_->DrawnTexts.join('|').toStdString();
  }

  // Answers the name dialog when it shows: with the name and Save, or
  // Cancel; a showing after that (the name asked again) is cancelled.
  void AnswerName(const QString &name, bool save = true) {
    // Starts the count at zero. Assigning a new watcher destroys any earlier one, and Qt drops a
    // destroyed object's event filter.
    nameShowings_ = 0;
    nameWatch_ = std::make_unique<TShowWatch>(names_.get(), [this, name, save] {
      ++nameShowings_;
      const bool first = nameShowings_ == 1;
      // Only the first showing records the offered name and description and types the answer. A
      // later showing only records the name offered again.
      if (first) {
        shownName_ = names_->PackName->text();
        shownDesc_ = names_->NewDescLabel->text();
      } else {
        againName_ = names_->PackName->text();
      }
      if (first)
        names_->PackName->setText(name);
      (first && save ? names_->SaveBtn : names_->CancelBtn)->click();
    });
  }
  // Runs the action once the watched window has shown, from its loop.
  class TShowWatch : public QObject {
  public:
    TShowWatch(QWidget *watched, std::function<void()> act) : act_(std::move(act)) {
      watched->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override {
      // A zero-time timer runs the action from the dialog's own event loop after it has shown, not
      // inside the show event.
      if (event->type() == QEvent::Show)
        QTimer::singleShot(0, this, act_);
      // Returning false lets every event go on to the watched widget.
      return false;
    }

  private:
    std::function<void()> act_;
  };

  // The package editor as the picker sees it: reads what it was given,
  // writes the package of the fixture with a new description.
  void StubEditor(const QString &description, const QString &viewText = QString()) {
    PickerHooks.RunPackageEditor = [this, description, viewText](
                                         const QString &dir, const QString &name,
                                         const TStoreEdited &) {
      editorDir_ = dir;
      editorIn_ = QFileInfo::exists(RunScratchPath(PackageEditorInFile))
                      ? ReadTextFile(RunScratchPath(PackageEditorInFile))
                      : QString("<none>");
      TID_Package p;
      InitPackage(p);
      QString version;
      // The output is built from the fixture, not from the input, with only the description
      // replaced.
      TextToPackage(FixtureText("package_0.52.txt"), p, version);
      p.Desc = description;
      QString text, view;
      PackageToText(p, text, view);
      // outText_ keeps the written text, so tests can compare it with what the picker stores.
      outText_ = text;
      WriteTextFile(RunScratchPath(PackageEditorOutFile), text);
      // The generated view text is written unless a test passes its own, for example a broken one.
      WriteTextFile(RunScratchPath(PackageViewFile), viewText.isEmpty() ? view : viewText);
      // The stub returns the name it was given.
      return name;
    };
  }

  QStringList Search(const QString &text) {
    TSrchResultArray hits;
    // Collects the keys of the hits in the order the search returns them.
    SrchPackages(text, 1, hits);
    QStringList keys;
    for (const TSrchResultRec &h : hits)
      keys << h.PartNum;
    return keys;
  }

  // One preview nudge as the hook received it: a move in X and Y and a turn. Defaulted equality
  // lets a whole recorded list be compared at once.
  struct TNudge {
    int Dx, Dy, Turn;
    friend bool operator==(const TNudge &, const TNudge &) = default;
  };

  TestSupport::TempHome home_;
  // Records every message and question the picker shows, and answers questions from its queue or
  // its answerer.
  TMessageRecorder messages_;
  TPVData data_;
  std::unique_ptr<TPackNameForm> names_;
  std::unique_ptr<TPickPackageForm> picker_;
  QStringList previews_;
  std::vector<TNudge> nudges_;
  QList<int> keys_;
  // What the editor stub and the name-dialog watcher saw during an edit, for later checks.
  QString editorDir_, editorIn_, outText_, shownName_, shownDesc_, againName_;
  int nameShowings_ = 0;
  std::unique_ptr<TShowWatch> nameWatch_;
};

} // namespace

// ---- Lists and search ---------------------------------------------------------

TEST(PickerRows, HitsGroupByWeightInNameOrderWithBlankRowsBetween) {
  // Weights 7, 7, 3 and 0. Hits of one weight sort by name, a blank row follows each group, and
  // the weight-0 hit is left out of both lists.
  TSrchResultArray hits{{7, "soic-8", "Small outline"},
                        {7, "QFN-16", "Quad"},
                        {3, "SOT-23", "Three"},
                        {0, "ZERO", "none"}};
  SortPackResults(hits);
  QStringList names, rows;
  PackResultRows(hits, names, rows);
  EXPECT_EQ(names, QStringList({"QFN-16", "soic-8", "", "SOT-23", ""}));
  // The name is padded to 25 characters, and two blanks come before the description.
  EXPECT_EQ(rows[0], "QFN-16                     Quad");
  EXPECT_EQ(rows[2], "");
  EXPECT_EQ(rows[3], PadTo("SOT-23", 25) + "  Three");
  // A name longer than 25 characters is cut to 25.
  EXPECT_EQ(PackListRow(QString(30, 'X'), "d"), QString(25, 'X') + "  d");
}

TEST_F(PickerTest, SearchRowsNothingFoundAndSlashBetweenWords) {
  Put(Package("SOIC-8", "small outline eight"));
  Put(Package("SOIC-14", "small outline fourteen"));
  Put(Package("QFN-16", "quad flat sixteen"));
  // A search without hits leaves one row in each list: the message in the descriptions and a blank
  // in the names.
  picker_->FillPackListsBySearch("zzzqqq");
  EXPECT_EQ(Items(picker_->PackDescList), QStringList{"Nothing Found"});
  EXPECT_EQ(Items(picker_->PackNameList), QStringList{""});

  picker_->FillPackListsBySearch("outline eight");
  const QStringList blank = Items(picker_->PackNameList);
  // A slash between words searches the same as a blank does.
  picker_->FillPackListsBySearch("outline/eight");
  EXPECT_EQ(Items(picker_->PackNameList), blank);
  EXPECT_EQ(blank.value(0), "SOIC-8");
}

TEST_F(PickerTest, OpeningSearchesOnlyForTwoCharactersOrMore) {
  Put(Package("SOIC-8", "small outline eight"));
  Put(Package("QFN-16", "quad flat sixteen"));
  // One character is too short to search, so the opening lists every package, sorted by name.
  picker_->PickDesc->setText("q");
  Show();
  EXPECT_EQ(Items(picker_->PackNameList), QStringList({"QFN-16", "SOIC-8"}));
  EXPECT_EQ(picker_->PackCntrLbl->text(), "Avail Packs: 2");
  // Nothing is picked on opening, and the preview hook is told to show nothing.
  EXPECT_EQ(picker_->TargetPack->text(), "UNASSIGNED");
  EXPECT_EQ(previews_.value(0), "");
  picker_->hide();
  // Four characters are enough, so this opening searches and lists only the hit.
  picker_->PickDesc->setText("quad");
  Show();
  EXPECT_EQ(Items(picker_->PackNameList), QStringList{"QFN-16"});
}

TEST_F(PickerTest, DebouncedSearchRunsOnTheFourthTickAndRefillsOnTheFifth) {
  Put(Package("SOIC-8", "small outline eight"));
  Put(Package("QFN-16", "quad flat sixteen"));
  // Fills the lists with both packages, so a search that has not yet run leaves a count of two.
  picker_->FillPackLists();
  // A search without hits says so, typed as with Enter.
  const struct {
    const char *Text;
    QStringList Names, Rows;
  } cases[] = {{"quad", {"QFN-16"}, {"QFN-16                     quad flat sixteen"}},
                 {"zzzqqq", {""}, {"Nothing Found"}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Text);
    picker_->FillPackLists();
    picker_->PickDesc->clear();
    QTest::keyClicks(picker_->PickDesc, c.Text);
    // Stopped so only the explicit calls below tick.
    picker_->SrchTimer->stop();
    // The first three ticks leave the full list of two. The fourth shows the hits, and a fifth
    // shows the same rows again, not a second search's result.
    for (int tick = 1; tick <= 3; ++tick) {
      picker_->SrchTimerTimer();
      EXPECT_EQ(picker_->PackNameList->count(), 2) << tick;
    }
    picker_->SrchTimerTimer();
    EXPECT_EQ(Items(picker_->PackNameList), c.Names);
    picker_->SrchTimerTimer();
    EXPECT_EQ(Items(picker_->PackNameList), c.Names);
    EXPECT_EQ(Items(picker_->PackDescList), c.Rows);
  }
}

TEST_F(PickerTest, ShowAllByAgeListsNewestFirst) {
  // Creation dates, not the order of insertion, decide the age order.
  for (auto [name, date] :
       {std::pair{"OLD", 40000.0}, std::pair{"NEW", 46000.0}, std::pair{"MID", 43000.0}}) {
    TPackageRec r = Package(name, "d");
    r.CreateDate = date;
    Put(r);
  }
  picker_->AgeSortBox->setChecked(true);
  picker_->ShowAllBtn->click();
  EXPECT_EQ(Items(picker_->PackNameList), QStringList({"NEW", "MID", "OLD"}));
  // The row made for the age list has one blank between name and description, where search rows
  // have two.
  EXPECT_EQ(Items(picker_->PackDescList).value(0), PadTo("NEW", 25) + " d");
  picker_->AgeSortBox->setChecked(false);
  // Unchecked, Show All lists by name.
  picker_->ShowAllBtn->click();
  EXPECT_EQ(Items(picker_->PackNameList), QStringList({"MID", "NEW", "OLD"}));
}

TEST_F(PickerTest, WithoutLibraryTheListsStayEmptyAndCounterUntouched) {
  // With the library closed, both fills return without touching the lists or the counter.
  data_.Close();
  picker_->PackCntrSet("7 of 9");
  picker_->FillPackLists();
  picker_->FillPackListsByDate();
  EXPECT_EQ(picker_->PackNameList->count(), 0);
  // The counter keeps the text set before, after its label.
  EXPECT_EQ(picker_->PackCntrLbl->text(), "Avail Packs: 7 of 9");
}

// ---- Picking and drawing ---------------------------------------------------------

TEST_F(PickerTest, PickHandsTheNameOverAndBlankRowResetsThePreview) {
  Put(Package("SOIC-8", "small outline eight"));
  Put(Package("SOT-23", "small outline transistor"));
  QLineEdit target;
  // The main window's edit field receives every pick until it is cleared.
  SetPackTargetEdit(&target);
  Show();
  // Two weights give a blank separator row at index 1, between the two packages.
  picker_->ShowPackResults({{9, "SOIC-8", "small outline eight"}, {4, "SOT-23", "x"}});
  Pick("SOIC-8");
  EXPECT_EQ(target.text(), "SOIC-8");
  EXPECT_EQ(picker_->TargetPack->text(), "SOIC-8");
  EXPECT_EQ(previews_.last(), "SOIC-8");
  EXPECT_EQ(picker_->desc->text(), "small outline eight");
  // The pitch of 1270 shows as 1.27mm followed by its type.
  EXPECT_EQ(picker_->Pitch->text(), "1.27mm  Centers");
  EXPECT_TRUE(picker_->EditBtn->isEnabled());

  picker_->PackDescList->setCurrentRow(1); // the blank row between the weights
  EXPECT_EQ(picker_->TargetPack->text(), "UNASSIGNED");
  EXPECT_EQ(picker_->PickedPackName, "UNASSIGNED");
  EXPECT_EQ(previews_.last(), "");
  EXPECT_EQ(picker_->DrawnTexts, QStringList{"No Package Found"});
  // The blank row resets the picker but leaves the main field on the last real pick.
  EXPECT_EQ(target.text(), "SOIC-8");
  // Cleared before the stack field goes out of scope, so the picker holds no pointer to it.
  SetPackTargetEdit(nullptr);
}

TEST_F(PickerTest, SamePackageTwiceSwitchesMillimetresAndMils) {
  Put(Package("SOIC-8", "a")); // 420 x 80 mils
  Put(Package("SOT-23", "b", 3));
  Show();
  Pick("SOIC-8");
  EXPECT_EQ(picker_->PartWidth->text(), "10.4mm x 1.8mm");
  // Clicking the picked package again switches the size to mils.
  Pick("SOIC-8");
  EXPECT_EQ(picker_->PartWidth->text(), "411mil x 71mil");
  // A different package switches back to millimetres.
  Pick("SOT-23");
  EXPECT_EQ(picker_->PartWidth->text(), "4.1mm x 1.8mm");
}

TEST_F(PickerTest, SixtyPinsAreLabelledOnlyAtPinOneUntilZoomedIn) {
  TPackageRec r = Package("QFP-60", "sixty pins", 60);
  std::vector<QString> unzoomed;
  // Unzoomed, a 60-pin package labels only pin 1 and the pin named A1. With 8 pins every pin is
  // labelled.
  for (const TPinLabel &l : PickPinLabels(r, false))
    unzoomed.push_back(l.Name);
  EXPECT_EQ(unzoomed, std::vector<QString>({"1", "A1"}));
  EXPECT_EQ(PickPinLabels(r, true).size(), 60u);
  EXPECT_EQ(PickPinLabels(Package("SO-8", "", 8), false).size(), 8u);

  Put(r);
  Show();
  Pick("QFP-60");
  // The drawn texts begin with the pin labels, followed by the package name.
  EXPECT_EQ(picker_->DrawnTexts.mid(0, 3), QStringList({"1", "A1", "QFP-60"}));
  const QPoint middle = picker_->CompScreen->rect().center();
  // A press on the drawing zooms in about that point, and a second press zooms out again.
  QTest::mousePress(picker_->CompScreen, Qt::LeftButton, Qt::NoModifier, middle);
  EXPECT_TRUE(picker_->PickZoomed);
  // 62 texts zoomed are 60 pin names plus the two other texts. Unzoomed, 4 are the two labels plus
  // the same two.
  EXPECT_EQ(picker_->DrawnTexts.size(), 62);
  QTest::mousePress(picker_->CompScreen, Qt::LeftButton, Qt::NoModifier, middle);
  EXPECT_FALSE(picker_->PickZoomed);
  EXPECT_EQ(picker_->DrawnTexts.size(), 4);
}

// A package with deleted leads (a tab that replaced two of them) shows and
// stores only its live pins; a record stored with them counted too shows
// no pin beyond those it has coordinates for.
TEST_F(PickerTest, DeletedLeadsAreNoPinsOfThePickedPackage) {
  TID_Package p;
  InitPackage(p);
  QString version;
  TextToPackage(FixtureText("package_0.52.txt"), p, version);
  // The fixture holds two leads, and the second is marked deleted.
  ASSERT_EQ(p.Leads.size(), 2u);
  ASSERT_TRUE(p.Leads[1].Deleted);
  QString text, view;
  PackageToText(p, text, view);
  ASSERT_EQ(view.split("\r\n").value(1), "2"); // the view text keeps counting it

  TPackageRec edited = Package("EDITED", "one live pin", 1);
  // Reading the view text counts only the live lead, though the text counts two.
  ASSERT_TRUE(ReadPackageViewText(view, edited));
  EXPECT_EQ(edited.PinCount, 1);
  TPackageRec stored = Package("STORED", "stored with the deleted lead", 1);
  // STORED claims two pins but has coordinates for only one.
  stored.PinCount = 2;
  Put(edited);
  Put(stored);
  Show();
  // Each package shows pin 1 and then its name, with no label for a second pin.
  for (const QString name : {"EDITED", "STORED"}) {
    SCOPED_TRACE(name.toStdString());
    Pick(name);
    EXPECT_EQ(picker_->DrawnTexts.mid(0, 2), QStringList({"1", name}))
        << picker_->DrawnTexts.join('|').toStdString();
  }
  TPackageRec read;
  // The count stored for EDITED is the live one as well.
  PackFind(data_, "EDITED", read);
  EXPECT_EQ(read.PinCount, 1);
}

TEST_F(PickerTest, PictureStaysWithThePickedPackageWhenOthersWalkTheTable) {
  Put(Package("PICKED", "a"));
  Put(Package("OTHER", "b"));
  Show();
  Pick("PICKED");
  TPackageRec other;
  PackFind(data_, "OTHER", other); // the main window's lookups use the same table
  // A redraw after that lookup still shows the picked package and its description.
  picker_->ShowPackage(1, 0, 0);
  EXPECT_TRUE(picker_->DrawnTexts.contains("PICKED"));
  EXPECT_EQ(picker_->desc->text(), "a");
}

// A ball grid seen whole in a small preview: balls closer than their names
// are wide keep only the names that do not cover another, A1 always; in a
// large preview every ball is named.
TEST(PickerDrawing, BallNamesNeverCoverEachOther) {
  TPackageRec r;
  r.Package = "BGA49";
  r.PinCount = 49;
  const int32_t pitch = 20;
  // A 7 by 7 grid 20 apart. Rows are named A to G downward and columns 1 to 7, so A1 is at the top
  // left.
  for (int row = 0; row < 7; ++row)
    for (int col = 0; col < 7; ++col) {
      r.PinXY += QString("%1 %2 ").arg(col * pitch).arg(-row * pitch);
      r.PinNameStr += QString("%1%2%3").arg(r.PinNameStr.isEmpty() ? "" : " ").arg(QChar('A' + row)).arg(col + 1);
    }
  // The extent reaches one pitch past the outer balls on every side.
  r.MinX = -pitch, r.MaxX = 7 * pitch, r.MinY = -7 * pitch, r.MaxY = pitch;
  const struct {
    int Width, Height;
    bool All;
  } cases[] = {{160, 120, false}, {1000, 800, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Width);
    QImage image(c.Width, c.Height, QImage::Format_RGB32);
    const TPickView view =
        PickViewGeometry(c.Width, c.Height, r.MinX, r.MaxX, r.MinY, r.MaxY, 1, 0, 0, false);
    TID_ViewPort vp;
    QStringList names = DrawPickedPackage(image, vp, r, view);
    // Drops the package name and the grid caption, leaving only ball names.
    names.removeIf([](const QString &t) { return t == "BGA49" || t.endsWith("Mil Grid"); });
    EXPECT_TRUE(names.contains("A1"));
    // Only the large picture names all 49 balls. The small one keeps more than A1 alone.
    EXPECT_EQ(names.size() == 49, c.All) << names.join(' ').toStdString();
    EXPECT_GT(names.size(), 1);
  }
}

TEST(PickerDrawing, GridStepFollowsTheScale) {
  const struct {
    double Scale;
    int32_t Step;
  } cases[] = {{2.0, 10},  {0.7, 10},   {0.69, 50}, {0.5, 50},   {0.35, 50},
               {0.2, 100}, {0.16, 100}, {0.1, 200}, {0.03, 200}, {0.029, 1000}};
  for (const auto &c : cases)
    EXPECT_EQ(PickGridStep(c.Scale), c.Step) << c.Scale;

  TPackageRec r = Package("SQ", "square", 2);
  r.MinX = -400, r.MaxX = 400, r.MinY = -400, r.MaxY = 400;
  QImage image(500, 500, QImage::Format_RGB32);
  const TPickView view = PickViewGeometry(500, 500, r.MinX, r.MaxX, r.MinY, r.MaxY, 1, 0, 0, false);
  EXPECT_DOUBLE_EQ(view.Scale, 0.5);
  // A screen x is (world x plus OffX) times Scale, so the world origin lands at 500 × 0.5 = 250,
  // the middle of 500 pixels.
  EXPECT_DOUBLE_EQ(view.OffX, 500.0);
  TID_ViewPort vp;
  // At scale 0.5 the grid step is 50 mils. Its caption is the last text drawn.
  EXPECT_EQ(DrawPickedPackage(image, vp, r, view).last(), "50 Mil Grid");
  // The package's centre lands in the middle; the origin cross is blue there.
  EXPECT_EQ(image.pixelColor(250, 250 - 5), QColor(Qt::blue));
}

TEST(PickerDrawing, ZoomCentresThePressedPoint) {
  const TPickView whole = PickViewGeometry(400, 300, 0, 1000, 0, 500, 1, 0, 0, false);
  // Zoom factor 6 about the press at 100, 150.
  const TPickView zoomed = PickViewGeometry(400, 300, 0, 1000, 0, 500, 6, 100, 150, false);
  EXPECT_TRUE(zoomed.Zoomed);
  EXPECT_DOUBLE_EQ(zoomed.Scale, whole.Scale * 6);
  // The point under the press is now the picture's centre.
  const double wx = 100 / whole.Scale - whole.OffX;
  EXPECT_NEAR(200 / zoomed.Scale - zoomed.OffX, wx, 1e-9);
  // The last argument turns the zoom off, whatever factor is given.
  EXPECT_FALSE(PickViewGeometry(400, 300, 0, 1000, 0, 500, 6, 100, 150, true).Zoomed);
}

// A package without an extent shows "No Decal" with its own description,
// pitch and date, never those of the package picked before it.
TEST_F(PickerTest, PackageWithoutWidthShowsNoDecal) {
  TPackageRec drawn = Package("DRAWN", "drawn first");
  // DRAWN differs from the others in pitch and date, so anything left over from it would show.
  drawn.PinPitch = 500;
  drawn.CreateDate = 40000;
  Put(drawn);
  TPackageRec flat = Package("FLAT", "no width");
  // Zero width.
  flat.MaxX = flat.MinX;
  Put(flat);
  TPackageRec none = Package("NONE", "no extent");
  // MaxX far below MinX: no extent at all.
  none.MaxX = -100000;
  Put(none);
  Show();
  for (const char *name : {"FLAT", "NONE"}) {
    Pick("DRAWN");
    const QString drawnDate = picker_->TimeStamp->text();
    Pick(name);
    EXPECT_EQ(picker_->DrawnTexts, QStringList{"No Decal"}) << name;
    EXPECT_EQ(picker_->desc->text(), name == QLatin1String("FLAT") ? "no width" : "no extent");
    // The pitch shown is the 1270 that Package gave FLAT and NONE, not DRAWN's 500.
    EXPECT_EQ(picker_->Pitch->text(), PickPitchText(1270, "Centers"));
    EXPECT_NE(picker_->TimeStamp->text(), drawnDate);
    EXPECT_EQ(picker_->PartWidth->text(), QString());
  }
  // A pitch type other than Centers leaves the two blanks with nothing after them.
  EXPECT_EQ(PickPitchText(500, "OTHER"), "0.50mm  ");
  // Here both sizes drop to the ten below: 409 gives 400 and 89 gives 80.
  EXPECT_EQ(PickSizeText(409, 89, true), "400mil x 80mil");
}

TEST_F(PickerTest, KeysReachTheMainWindowAndThePreview) {
  Put(Package("SOIC-8", "a"));
  Show();
  // F4 to F8 pressed on the list reach the main window's hook, in order.
  for (int key : {Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8})
    QTest::keyClick(picker_->PackDescList, Qt::Key(key));
  EXPECT_EQ(keys_, QList<int>({Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8}));

  // Alt moves the preview by 1 and Alt+Shift by 5, with up as plus Y. A right press on the list
  // turns it by 90.
  QTest::keyClick(picker_->PackDescList, Qt::Key_Left, Qt::AltModifier);
  QTest::keyClick(picker_->PickDesc, Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier);
  QTest::keyClick(picker_->PackDescList, Qt::Key_Down, Qt::AltModifier);
  QTest::keyClick(picker_->PackDescList, Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
  QTest::mousePress(picker_->PackDescList->viewport(), Qt::RightButton);
  EXPECT_EQ(nudges_,
            std::vector<TNudge>({{-1, 0, 0}, {0, 5, 0}, {0, -1, 0}, {5, 0, 0}, {0, 0, 90}}));

  // Typed letters go into the name field in upper case.
  QTest::keyClicks(picker_->TargetPack, "ab1");
  EXPECT_TRUE(picker_->TargetPack->text().endsWith("AB1"));

  // Esc takes the preview away and closes the picker, as its close box does.
  previews_.clear();
  QTest::keyClick(picker_->PackDescList, Qt::Key_Escape);
  EXPECT_EQ(previews_, QStringList{""});
  EXPECT_FALSE(picker_->isVisible());
}

// ---- Editing and saving ---------------------------------------------------------

TEST(PickerViewText, LinesBecomeRecordFieldsByVersion) {
  const QString good = FixtureText("view_0.52.txt");
  TPackageRec r;
  ASSERT_TRUE(ReadPackageViewText(good, r));
  // Fields are read from the 0.52 fixture. Pins, pads and both outlines come from their own lines.
  EXPECT_EQ(r.PinCount, 1); // the text counts 2 leads, one of them deleted
  EXPECT_EQ(r.PinPitch, 1270);
  EXPECT_EQ(r.PitchType, "Centers");
  EXPECT_EQ(r.Desc, "Small outline, 8 pins");
  EXPECT_EQ(r.MaxX, 118);
  EXPECT_EQ(r.MinY, -157);
  EXPECT_EQ(r.PinXY, "-75 -100 ");
  EXPECT_EQ(r.Pin1X, -75);
  EXPECT_EQ(r.PinNameStr, "1");
  EXPECT_TRUE(r.SMTPart);
  // The outline and the body line read as the same text.
  EXPECT_EQ(r.OutLine, r.BodyLine);
  EXPECT_TRUE(r.Pads.startsWith("SRR"));

  const QStringList lines = good.split("\r\n");
  // with() returns the fixture with one line replaced.
  auto with = [&lines](int at, const QString &line) {
    QStringList l = lines;
    l[at] = line;
    return l.join("\r\n");
  };
  // An older 0.15 layout, ending with THT and its pad line.
  const QStringList older{"VER 0.15", "3",   "old", "SR 0 0 1 1 ", "V 1 0 0 1 1 ",
                          "10",       "-10", "10",  "-10",         "0 0 ",
                          "0",        "0",   "1",   "THT",         "SC 0 0 5 "};
  const struct {
    const char *What;
    QString Text;
    bool Good;
  } cases[] = {
      {"18 lines", good + "\r\nextra", false},
      {"a number that is none", with(2, "12x"), false},
      {"SMT or THT", with(15, "SMD"), false},
      {"not VER", with(0, "VIEW 0.3"), false},
      {"short", lines.mid(0, 16).join("\r\n"), false},
      {"empty pads at the end", lines.mid(0, 16).join("\r\n") + "\r\n", true},
      {"0.15", older.join("\r\n"), true},
      {"0.05", (QStringList{"VER 0.05"} + older.mid(1, 12) + QStringList{"SC 0 0 5 "}).join("\r\n"),
       true},
      {"0.05 ending early", (QStringList{"VER 0.05"} + older.mid(1, 6)).join("\r\n"), true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ReadPackageViewText(c.Text, r), c.Good) << c.What;

  TPackageRec o;
  ASSERT_TRUE(ReadPackageViewText(older.join("\r\n"), o));
  // The 0.15 text gives no pitch: zero with type Other, and through-hole mounting.
  EXPECT_EQ(o.PinPitch, 0);
  EXPECT_EQ(o.PitchType, "Other");
  EXPECT_EQ(o.Desc, "old");
  EXPECT_FALSE(o.SMTPart);
  EXPECT_EQ(o.Pads, "SC 0 0 5 ");
  TPackageRec v;
  // cases[7] is the 0.05 text. It reads as surface mount, with its last line as the pads.
  ASSERT_TRUE(ReadPackageViewText(cases[7].Text, v));
  EXPECT_TRUE(v.SMTPart);
  EXPECT_EQ(v.Pads, "SC 0 0 5 ");
}

// Exchange files of another copy of the program under the old fixed names
// in Data/ are neither read nor removed by an edit; a search index that
// cannot take the saved package is said, and the package is saved.
TEST_F(PickerTest, EditKeepsToItsOwnExchangeFilesAndSaysAnIndexNotWritten) {
  Put(Package("SOIC-8", "small outline eight"));
  // Files under the fixed names another copy of the program would use.
  const QStringList others{"Data/PackageEditorIn.txt", "Data/PackageEditorOut.txt",
                           "Data/PackageView.txt"};
  for (const QString &name : others)
    TestSupport::WriteAll(home_.File(name), "another copy's " + name.toUtf8());
  Show();
  Pick("SOIC-8");
  // The index file is no index any more (a disk fault, another program).
  Index_Close();
  TestSupport::WriteAll(PackageIndexPath() + ".JFD", QByteArray(4096, 'x'));
  StubEditor("Edited outline");
  AnswerName("SOIC-8-OWN");
  messages_.Clear();
  // One click runs the editor stub, the name dialog and the save.
  picker_->EditBtn->click();

  TPackageRec saved;
  PackFind(data_, "SOIC-8-OWN", saved);
  // The text carries the name it is stored under.
  EXPECT_EQ(saved.PackData, PackageTextNamed(outText_ + "\r\n", "SOIC-8-OWN"));
  EXPECT_EQ(saved.PackData.split("\r\n").value(1), "SOIC-8-OWN");
  for (const QString &name : others)
    EXPECT_EQ(TestSupport::ReadAll(home_.File(name)), "another copy's " + name.toUtf8()) << name.toStdString();
  // Exactly one message, the index failure, naming both the index file and the saved package.
  ASSERT_EQ(messages_.Texts().size(), 1) << messages_.Texts().join("|").toStdString();
  EXPECT_TRUE(messages_.Texts()[0].startsWith("The search index could not be written (" +
                                              PackageIndexPath() + ".JFD: "))
      << messages_.Texts()[0].toStdString();
  EXPECT_TRUE(messages_.Texts()[0].contains("Search does not find the package SOIC-8-OWN until"));
}

TEST_F(PickerTest, EditSavesTheEditorsPackageThroughTheExchangeFiles) {
  TPackageRec src = Package("SOIC-8", "small outline eight");
  Put(src);
  QLineEdit mainField;
  SetPackTargetEdit(&mainField);
  Show();
  Pick("SOIC-8");
  EXPECT_EQ(previews_.value(previews_.size() - 1), "SOIC-8");
  StubEditor("Edited outline");
  AnswerName("SOIC-8-EDIT");
  picker_->EditBtn->click();

  // The editor runs in the Packages folder, which the edit creates.
  EXPECT_EQ(editorDir_, home_.File("Packages/"));
  EXPECT_TRUE(QFileInfo(home_.File("Packages")).isDir());
  // The editor is given the text under the name the package is stored as.
  EXPECT_EQ(editorIn_, PackageTextNamed(src.PackData, "SOIC-8"));
  EXPECT_EQ(editorIn_.split("\r\n").value(1), "SOIC-8");
  // The name dialog opens with the picked name and the description the editor wrote.
  EXPECT_EQ(shownName_, "SOIC-8");
  EXPECT_EQ(shownDesc_, "Edited outline");
  // Every exchange file is gone after the save, from the scratch folder and from Data alike.
  for (const char *f : {PackageEditorInFile, PackageEditorOutFile, PackageViewFile}) {
    EXPECT_FALSE(QFileInfo::exists(RunScratchPath(f)));
    EXPECT_FALSE(QFileInfo::exists(home_.File(QStringLiteral("Data/") + f)));
  }

  TPackageRec saved;
  PackFind(data_, "SOIC-8-EDIT", saved);
  ASSERT_EQ(saved.Package, "SOIC-8-EDIT");
  EXPECT_EQ(saved.Desc, "Edited outline");
  EXPECT_EQ(saved.PinCount, 1); // its live pin; the deleted lead is none
  EXPECT_EQ(saved.PinPitch, 1270);
  // The current user and a fresh date are recorded, with status 0 and no PDF.
  EXPECT_EQ(saved.UserName, "tester");
  EXPECT_EQ(saved.Status, 0);
  EXPECT_TRUE(saved.PackPDF.isEmpty());
  EXPECT_GT(saved.CreateDate, 45000);
  EXPECT_EQ(saved.PackData, PackageTextNamed(outText_ + "\r\n", "SOIC-8-EDIT"));
  EXPECT_EQ(saved.PackData.split("\r\n").value(1), "SOIC-8-EDIT");
  // The index finds the new description under the new name.
  EXPECT_EQ(Search("Edited"), QStringList{"SOIC-8-EDIT"});
  EXPECT_EQ(picker_->TargetPack->text(), "SOIC-8-EDIT");
  // The lists are refilled with the saved package, highlighted in row 1.
  EXPECT_EQ(Items(picker_->PackNameList), QStringList({"SOIC-8", "SOIC-8-EDIT"}));
  EXPECT_EQ(picker_->PackDescList->currentRow(), 1);
  // The saved package, highlighted, is the pick: the assembly view's
  // preview and the main window's field show it, as after a click.
  ExpectPicked("SOIC-8-EDIT");
  EXPECT_EQ(mainField.text(), "SOIC-8-EDIT");
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join("|").toStdString();
  SetPackTargetEdit(nullptr);
}

TEST_F(PickerTest, NameDialogRefusesAPastedNameWithABlankInside) {
  // Two rounds, to show a second opening after an accepted save behaves like the first.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    messages_.Clear();
    // Set before open, so each round starts from the name OLD.
    names_->PackName->setText("OLD");
    names_->open();
    ASSERT_TRUE(names_->isVisible());
    names_->PackName->selectAll();
    // Pasted text is trimmed and put in upper case, but the blank inside it stays.
    QGuiApplication::clipboard()->setText(" r 0603 ");
    QTest::keyClick(names_->PackName, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(names_->PackName->text(), "R 0603");
    // Save refuses the name, says why and keeps the dialog open.
    QTest::mouseClick(names_->SaveBtn, Qt::LeftButton);
    EXPECT_EQ(messages_.Texts(), QStringList{"Bad Package Name. No Blanks Allowed: \"R 0603\""});
    EXPECT_TRUE(names_->isVisible());
    names_->PackName->selectAll();
    // Typing replaces the selected text, and its letters go upper case.
    QTest::keyClicks(names_->PackName, "r0603");
    QTest::mouseClick(names_->SaveBtn, Qt::LeftButton);
    EXPECT_FALSE(names_->isVisible());
    EXPECT_EQ(names_->result(), QDialog::Accepted);
    EXPECT_EQ(names_->PackName->text(), "R0603");
  }
}

TEST_F(PickerTest, NamesDecideWhereTheEditedPackageGoes) {
  TPackageRec exist = Package("EXIST", "existing");
  exist.PackPDF = "exist.pdf";
  const struct {
    const char *What;
    QString Answer;
    TModalResult Replace;
    QString SavedAs;
    QStringList Messages;
    int Gesture = -1; // >= 0: the question answered by that gesture on the box
    bool MadeUpExists = false;
  } cases[] = {
      // Nothing is stored under a name the user did not give: a bad name
      // and every answer but Yes ask the name again (here cancelled).
      {"empty", "", mrNone, "", {"Bad Package Name. A Package Needs a Name."}},
      {"existing, No", "EXIST", mrNo, "", {"Existing Package Name Found: EXIST. Replace Existing?"}},
      {"existing, Yes",
       "exist",
       mrYes,
       "EXIST",
       {"Existing Package Name Found: EXIST. Replace Existing?"}},
      // Enter, Esc and the close box keep the existing package.
      {"existing, Enter", "EXIST", mrNone, "", {"Existing Package Name Found: EXIST. Replace Existing?"}, 0},
      {"existing, Esc", "EXIST", mrNone, "", {"Existing Package Name Found: EXIST. Replace Existing?"}, 1},
      {"existing, close box", "EXIST", mrNone, "",
       {"Existing Package Name Found: EXIST. Replace Existing?"}, 2},
      {"named as once made up", "$$_NEW", mrNone, "$$_NEW", {}},
      {"made-up name existing, No", "$$_NEW", mrNo, "",
       {"Existing Package Name Found: $$_NEW. Replace Existing?"}, -1, true},
      {"80 characters",
       QString(80, 'L'),
       mrNone,
       "",
       {"Package Name Too Long (79 characters at most), Not Saved: " + QString(80, 'L')}},
      // A name that would reach into other folders when written as a file.
      {"a slash",
       "../HDR/OFF",
       mrNone,
       "",
       {"Package Name May Not Hold \"/\" or \"..\", Not Saved: ../HDR/OFF"}},
      {"two dots", "HDR..OFF", mrNone, "",
       {"Package Name May Not Hold \"/\" or \"..\", Not Saved: HDR..OFF"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    // Each case starts from an empty table and index, then stores EXIST and SRC.
    data_.PKDataConnection.Execute("DELETE FROM Pack");
    ASSERT_TRUE(Index_Open(PackageIndexer(), PackageIndexPath()));
    Index_SyncStart(); // an empty batch empties the index
    Index_SyncFinish();
    Put(exist);
    Put(Package("SRC", "source"));
    if (c.MadeUpExists)
      Put(Package("$$_NEW", "made up"));
    // The row count before the edit. A case that saves nothing must leave it unchanged.
    const int rows = data_.PackTable->RecordCount();
    // Hiding and showing reopens the picker, so no pick carries over from the last case.
    picker_->hide();
    Show();
    Pick("SRC");
    messages_.Clear();
    // Only Yes or No are queued. The other cases leave the question to a gesture, or have none.
    if (c.Replace != mrNone)
      messages_.QueueAnswer(c.Replace);
    StubEditor("from the editor");
    AnswerName(c.Answer);
    if (c.Gesture >= 0)
      messages_.SetAnswerer(QuestionGestures::Answering(QuestionGestures::AllGestures[c.Gesture]));
    picker_->EditBtn->click();
    messages_.SetAnswerer(nullptr);
    EXPECT_EQ(messages_.Texts(), c.Messages);
    if (c.Gesture >= 0) {
      // That gesture must keep the existing package, and EXIST keeps its description.
      EXPECT_TRUE(QuestionGestures::KeepsWork(messages_.Messages().front()));
      TPackageRec kept;
      PackFind(data_, "EXIST", kept);
      EXPECT_EQ(kept.Desc, "existing");
    }
    // Any answer but Save and Yes goes back to the name, as typed.
    const bool askedAgain = c.SavedAs.isEmpty() && !c.Messages.isEmpty() &&
                            !c.Messages[0].startsWith(QLatin1String("Package Name "));
    EXPECT_EQ(nameShowings_, askedAgain ? 2 : 1);
    if (nameShowings_ == 2) {
      // The name offered the second time is the typed answer, upper-cased.
      EXPECT_EQ(againName_, UpperCaseAscii(c.Answer));
    }
    if (c.SavedAs.isEmpty()) {
      EXPECT_EQ(data_.PackTable->RecordCount(), rows);
      EXPECT_TRUE(Search("editor").isEmpty());
      // With nothing saved, the pick stays on SRC and the index holds nothing from the editor.
      EXPECT_EQ(picker_->TargetPack->text(), "SRC");
      continue;
    }
    TPackageRec saved;
    PackFind(data_, c.SavedAs, saved);
    EXPECT_EQ(saved.Desc, "from the editor");
    EXPECT_EQ(picker_->TargetPack->text(), c.SavedAs);
    // Replacing EXIST keeps one row for it (two in all with SRC), keeps its PDF and gives a newer
    // date.
    if (c.SavedAs == "EXIST") {
      EXPECT_EQ(data_.PackTable->RecordCount(), 2);
      EXPECT_EQ(saved.PackPDF, "exist.pdf");
      EXPECT_GT(saved.CreateDate, exist.CreateDate);
    }
  }
}

TEST_F(PickerTest, BadViewFileOrCancelSavesNothing) {
  Put(Package("SRC", "source"));
  Show();
  Pick("SRC");
  // View text whose second line is not a number fails to read.
  StubEditor("x", "VER 0.3\r\nnot a number");
  picker_->EditBtn->click();
  EXPECT_EQ(messages_.Texts(), QStringList{"Bad Package File."});
  messages_.Clear();
  StubEditor("y");
  // The editor succeeds, but Cancel answers the name dialog.
  AnswerName("OTHER", false);
  picker_->EditBtn->click();
  EXPECT_TRUE(messages_.Texts().isEmpty());
  EXPECT_EQ(names_->PackName->text(), "SRC"); // Cancel gives the shown name back
  EXPECT_EQ(data_.PackTable->RecordCount(), 1);

  // The editor wrote nothing: nothing is saved, nothing is said.
  PickerHooks.RunPackageEditor = [](const QString &, const QString &name,
                                    const TStoreEdited &) { return name; };
  picker_->EditBtn->click();
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

TEST_F(PickerTest, EditNeedsAnExistingPackageAndLockedDataStartsEmpty) {
  Show();
  // A typed name with no package behind it, with the button forced on.
  picker_->TargetPack->setText("NOWHERE");
  picker_->EditBtn->setEnabled(true);
  picker_->EditBtn->click();
  EXPECT_EQ(messages_.Texts(), QStringList{"Select an Existing Package as a Starting Point."});

  TPackageRec locked = Package("LOCKED", "locked");
  // A PackData of exactly 100 characters disables Edit once picked.
  locked.PackData = QString(100, 'x');
  PutOldRow(locked);
  picker_->FillPackLists();
  Pick("LOCKED");
  EXPECT_FALSE(picker_->EditBtn->isEnabled()); // exactly 100 characters
  messages_.Clear();
  PickerHooks.RunPackageEditor = [this](const QString &, const QString &name,
                                          const TStoreEdited &) {
    editorIn_ = QFileInfo::exists(RunScratchPath(PackageEditorInFile)) ? "there" : "none";
    return name;
  };
  // Called directly, past the disabled button, EditPackage still writes the 100-character text as
  // the editor's input.
  picker_->EditPackage();
  EXPECT_EQ(editorIn_, "there");
  // With 99 characters the editor starts without an input file, and a message says so.
  locked.PackData = QString(99, 'x');
  PutOldRow(locked);
  picker_->EditPackage();
  EXPECT_EQ(messages_.Texts(),
            QStringList{"Locked Package. Starting Editor without Initial Package Data."});
  EXPECT_EQ(editorIn_, "none");
}

// ---- Picking by mouse and keys --------------------------------------------------

TEST_F(PickerTest, ClickedRowIsThePackageThatIsWrittenEditedAndDeleted) {
  for (const char *name : {"AAA", "BBB", "CCC"})
    Put(Package(name, QString("pack ") + name));
  QLineEdit mainField;
  SetPackTargetEdit(&mainField);
  // Decals are written to the base folder through the file-choice hook.
  PCBDecalPath = home_.Path();
  SystemOptions.DecalVersion = "90";
  SetFileChoiceHook([this](const TFileChoice &) { return home_.File("out.d"); });
  QStringList edited;
  PickerHooks.RunPackageEditor = [&edited](const QString &, const QString &name,
                                             const TStoreEdited &) {
    edited << name;
    return name;
  };
  Show();

  // Clicks in a mixed order. Each one becomes the pick and reaches the main field.
  for (const char *name : {"AAA", "CCC", "BBB"}) {
    SCOPED_TRACE(name);
    Click(name);
    ExpectPicked(name);
    EXPECT_EQ(mainField.text(), name);
  }
  // Keys move the pick as clicks do.
  QTest::keyClick(picker_->PackDescList, Qt::Key_Down);
  ExpectPicked("CCC");
  QTest::keyClick(picker_->PackDescList, Qt::Key_Up);
  ExpectPicked("BBB");

  picker_->WriteDecal->click();
  ASSERT_TRUE(QFileInfo::exists(home_.File("out.d")));
  // The third line of the written decal starts with the picked package's name.
  EXPECT_TRUE(ReadTextLines(home_.File("out.d")).value(2).startsWith("BBB   "));
  QTest::mouseClick(picker_->EditBtn, Qt::LeftButton);
  EXPECT_EQ(edited, QStringList{"BBB"});

  // Enter, Esc and the close box keep the package.
  for (const QuestionGestures::TGesture g : QuestionGestures::AllGestures) {
    SCOPED_TRACE(QuestionGestures::Name(g));
    messages_.Clear();
    messages_.SetAnswerer(QuestionGestures::Answering(g));
    QTest::mouseClick(picker_->DeleteBtn, Qt::LeftButton);
    messages_.SetAnswerer(nullptr);
    ASSERT_EQ(messages_.Texts(), QStringList{"Delete Package BBB?"});
    EXPECT_TRUE(QuestionGestures::KeepsWork(messages_.Messages()[0]));
    EXPECT_EQ(Items(picker_->PackNameList), QStringList({"AAA", "BBB", "CCC"}));
  }
  messages_.Clear();
  // Yes deletes BBB. The list is refilled without it, and the other two packages stay stored.
  messages_.QueueAnswer(mrYes);
  QTest::mouseClick(picker_->DeleteBtn, Qt::LeftButton);
  EXPECT_EQ(messages_.Texts(), QStringList{"Delete Package BBB?"});
  messages_.Clear();
  EXPECT_EQ(Items(picker_->PackNameList), QStringList({"AAA", "CCC"}));
  for (const char *kept : {"AAA", "CCC"}) {
    TPackageRec rec;
    PackFind(data_, kept, rec);
    EXPECT_EQ(rec.Package, kept);
  }
  TPackageRec gone;
  PackFind(data_, "BBB", gone);
  EXPECT_TRUE(gone.Package.isEmpty());
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
  SetPackTargetEdit(nullptr);
  SystemOptions = TSystemOptions();
}

TEST_F(PickerTest, SearchHitsArePickedByClicksOneAfterAnother) {
  for (const char *name : {"AAA", "BBB", "CCC"})
    Put(Package(name, QString("pack ") + name));
  Show();
  Click("AAA");
  // Typing and Enter search, and the hits list all three.
  QTest::keyClicks(picker_->PickDesc, "pack");
  QTest::keyClick(picker_->PickDesc, Qt::Key_Return);
  ASSERT_EQ(Items(picker_->PackNameList), QStringList({"AAA", "BBB", "CCC"}));
  // The search keeps the earlier pick in the name field.
  EXPECT_EQ(picker_->TargetPack->text(), "AAA");
  for (const char *name : {"CCC", "AAA", "BBB"}) {
    SCOPED_TRACE(name);
    Click(name);
    ExpectPicked(name);
  }
}

TEST_F(PickerTest, DoubleClickSearchesForTheRowAndKeepsItsPackage) {
  for (const char *name : {"AAA", "BBB", "CCC"})
    Put(Package(name, QString("pack ") + name));
  Show();
  Click("AAA");
  // A double click searches for the row's package and keeps that package as the pick.
  Click("CCC", true);
  EXPECT_EQ(picker_->TargetPack->text(), "CCC");
  EXPECT_EQ(previews_.last(), "CCC");
  EXPECT_TRUE(picker_->DrawnTexts.contains("CCC"));
  // The list of hits highlights only the picked package, if any.
  const int row = picker_->PackDescList->currentRow();
  if (row >= 0) {
    EXPECT_EQ(picker_->PackNameList->item(row)->text(), "CCC");
  }
}

TEST_F(PickerTest, RestoreFromMinimisedKeepsThePickAndAReopeningStartsAfresh) {
  for (const char *name : {"AAA", "BBB"})
    Put(Package(name, QString("pack ") + name));
  PCBDecalPath = home_.Path();
  SystemOptions.DecalVersion = "50";
  SetFileChoiceHook([this](const TFileChoice &) { return home_.File("out.d"); });
  // Two openings. Each starts with nothing picked and nothing drawn.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    Show();
    EXPECT_EQ(picker_->TargetPack->text(), "UNASSIGNED");
    EXPECT_EQ(picker_->PackDescList->currentRow(), -1);
    EXPECT_EQ(picker_->DrawnTexts, QStringList{"No Package Found"});
    Click("AAA");
    Click("BBB");
    // Minimising and restoring keeps the pick, as ExpectPicked then checks.
    picker_->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    picker_->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    ExpectPicked("BBB");
    QFile::remove(home_.File("out.d"));
    QFile::remove(home_.File("out.p")); // written beside it at version 50
    // Writing acts on the restored pick without any message.
    picker_->WriteDecal->click();
    EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
    EXPECT_TRUE(ReadTextLines(home_.File("out.d")).value(2).startsWith("BBB   "));
    picker_->hide();
  }
  SystemOptions = TSystemOptions();
}

// F4 sets the search text and opens the picker: the opening searches it
// once, the count reads the library, and the search timer running on does
// not search the same text again: "Nothing Found" stays, and a row picked
// at once stays highlighted. A minimised picker comes back from F4.
TEST_F(PickerTest, F4SearchesItsTextOnceAndTheCountReadsTheLibrary) {
  for (const char *name : {"AAA", "BBB"})
    Put(Package(name, QString("pack ") + name));
  picker_->PackCntrSet("2 of 2"); // what the start-up's index sync leaves
  // Counts real timer ticks, so the debounce is run by the event loop, not by direct calls.
  QSignalSpy ticks(picker_->SrchTimer, &QTimer::timeout);
  const auto ticksRunOut = [&] {
    // The debounce searches on the third tick and shows on the fourth.
    const qsizetype until = ticks.size() + 6;
    // Runs the real timer for six ticks, waiting up to a minute for each, then stops it again.
    picker_->SrchTimer->start();
    while (ticks.size() < until)
      ASSERT_TRUE(ticks.wait(60000));
    picker_->SrchTimer->stop();
  };
  const struct {
    const char *Text;
    QStringList Rows;
  } cases[] = {{"nothing such", {"Nothing Found"}}, {"pack", {"AAA", "BBB"}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Text);
    picker_->SetPickDesc(c.Text);
    picker_->ShowPicker();
    ASSERT_TRUE(picker_->isVisible());
    EXPECT_EQ(picker_->PackCntrLbl->text(), "Avail Packs: 2");
    // One row means the Nothing Found message, read from the descriptions. More rows are hits,
    // read from the names.
    const bool hits = c.Rows.size() > 1;
    EXPECT_EQ(Items(hits ? picker_->PackNameList : picker_->PackDescList), c.Rows);
    if (hits)
      Click("BBB");
    ticksRunOut();
    EXPECT_EQ(Items(hits ? picker_->PackNameList : picker_->PackDescList), c.Rows);
    if (hits)
      ExpectPicked("BBB");
  }
  // Minimised, then F4: back, opened anew on the new text.
  picker_->setWindowState(picker_->windowState() | Qt::WindowMinimized);
  QCoreApplication::processEvents();
  picker_->SetPickDesc("AAA");
  picker_->ShowPicker();
  QCoreApplication::processEvents();
  EXPECT_TRUE(picker_->isVisible());
  EXPECT_FALSE(picker_->isMinimized());
  EXPECT_EQ(picker_->TargetPack->text(), "UNASSIGNED");
  EXPECT_EQ(picker_->PackDescList->currentRow(), -1);
  EXPECT_EQ(picker_->DrawnTexts, QStringList{"No Package Found"});
}

TEST_F(PickerTest, HugeExtentDrawsNoDotsCloserThanAFewPixels) {
  TPackageRec huge = Package("HUGE", "four million mils");
  // Eight million mils each way.
  huge.MinX = huge.MinY = -4000000;
  huge.MaxX = huge.MaxY = 4000000;
  QImage image(400, 300, QImage::Format_RGB32);
  TID_ViewPort vp;
  const TPickView view =
      PickViewGeometry(400, 300, huge.MinX, huge.MaxX, huge.MinY, huge.MaxY, 1, 0, 0, false);
  const QStringList texts = DrawPickedPackage(image, vp, huge, view);
  // The largest grid step, 1000 mils.
  EXPECT_EQ(texts.last(), "1000 Mil Grid");
  // Counts white pixels inside the margins. Fewer than one in sixteen means the grid dots are not
  // drawn densely.
  int white = 0;
  for (int y = 30; y < 270; ++y)
    for (int x = 20; x < 380; ++x)
      white += image.pixelColor(x, y) == QColor(Qt::white);
  EXPECT_LT(white, 360 * 240 / 16);
  // The size text of an extent past the 32-bit range.
  EXPECT_EQ(PickSizeText(4000000009LL, 9, true), "4000000000mil x 0mil");
}

// ---- Deleting --------------------------------------------------------------------

TEST_F(PickerTest, DeleteSelectsTheNextRowAndRecordsTheDeletion) {
  for (const char *name : {"AAA", "BBB", "CCC"})
    Put(Package(name, QString("pack ") + name));
  Show();
  const struct {
    const char *Delete;
    QStringList Left;
    const char *Then;
  } cases[] = {{"AAA", {"BBB", "CCC"}, "BBB"}, {"CCC", {"BBB"}, "BBB"}, {"BBB", {}, "UNASSIGNED"}};
  int deleted = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Delete);
    Pick(c.Delete);
    messages_.QueueAnswer(mrYes);
    picker_->DeleteBtn->click();
    ++deleted;
    EXPECT_EQ(Items(picker_->PackNameList), c.Left);
    EXPECT_EQ(picker_->TargetPack->text(), c.Then);
    TPackageRec gone;
    PackFind(data_, c.Delete, gone);
    EXPECT_TRUE(gone.Package.isEmpty());
    EXPECT_TRUE(Search(QString("pack ") + c.Delete).isEmpty());
    // Each deletion appends three lines to PackageDeltas.txt, a *PACKAGEINFO* header first and a
    // line with Delete last.
    const QStringList deltas = ReadTextLines(home_.File("Data/PackageDeltas.txt"));
    ASSERT_EQ(deltas.size(), 3 * deleted);
    EXPECT_EQ(deltas[3 * deleted - 3], "*PACKAGEINFO*");
    EXPECT_TRUE(deltas[3 * deleted - 1].contains("  Delete  ")) << deltas.last().toStdString();
  }
  EXPECT_EQ(picker_->DrawnTexts, QStringList{"No Package Found"});
}

// A search that leaves no row highlighted leaves nothing to delete or
// write, though the package clicked before is still drawn; Delete asks
// before it deletes, and No keeps the package.
TEST_F(PickerTest, DeleteAndWriteDecalActOnlyOnAHighlightedRowAndDeleteAsks) {
  Put(Package("SOD-323", "diode small outline"));
  Put(Package("HDR-2X5", "header two rows"));
  PCBDecalPath = home_.Path();
  SystemOptions.DecalVersion = "90";
  int chosen = 0;
  // Counts how often the chooser opens.
  SetFileChoiceHook([&](const TFileChoice &) {
    ++chosen;
    return home_.File("out.d");
  });
  Show();
  Click("SOD-323");
  ExpectPicked("SOD-323");
  QTest::keyClicks(picker_->PickDesc, "header");
  QTest::keyClick(picker_->PickDesc, Qt::Key_Return);
  // The search lists HDR-2X5 unhighlighted, while SOD-323 stays drawn.
  ASSERT_EQ(Items(picker_->PackNameList), QStringList{"HDR-2X5"});
  ASSERT_EQ(picker_->PackDescList->selectedItems().size(), 0);
  ASSERT_TRUE(picker_->DrawnTexts.contains("SOD-323"));

  QTest::mouseClick(picker_->WriteDecal, Qt::LeftButton);
  QTest::mouseClick(picker_->DeleteBtn, Qt::LeftButton);
  // Both commands refuse with the same message, and the chooser never opens.
  EXPECT_EQ(messages_.Texts(), QStringList(2, "Select a package in the list first."));
  EXPECT_EQ(chosen, 0);
  EXPECT_FALSE(QFileInfo::exists(home_.File("out.d")));
  TPackageRec kept;
  PackFind(data_, "SOD-323", kept);
  EXPECT_EQ(kept.Package, "SOD-323");

  Click("HDR-2X5");
  ExpectPicked("HDR-2X5");
  messages_.Clear();
  QTest::mouseClick(picker_->WriteDecal, Qt::LeftButton);
  EXPECT_EQ(chosen, 1);
  EXPECT_TRUE(ReadTextLines(home_.File("out.d")).value(2).startsWith("HDR-2X5 "));
  // No keeps the package and Yes deletes it, each after one question.
  for (const TModalResult answer : {mrNo, mrYes}) {
    SCOPED_TRACE(int(answer));
    messages_.Clear();
    messages_.QueueAnswer(answer);
    QTest::mouseClick(picker_->DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(messages_.Texts(), QStringList{"Delete Package HDR-2X5?"});
    ASSERT_EQ(messages_.Messages().size(), 1u);
    TPackageRec rec;
    PackFind(data_, "HDR-2X5", rec);
    EXPECT_EQ(rec.Package.isEmpty(), answer == mrYes);
  }
  SystemOptions = TSystemOptions();
}

// Delete clicked on the picked package: the count follows, and nothing goes
// on naming the package that is gone (the editor's Package field would
// otherwise hand it to UpDate). A new opening starts empty, the size of the
// first package shown in millimetres.
TEST_F(PickerTest, DeleteLeavesNoFieldNamingThePackageAndAReopeningStartsEmpty) {
  for (const char *name : {"AAA", "BBB", "CCC"})
    Put(Package(name, QString("pack ") + name));
  QLineEdit mainField;
  SetPackTargetEdit(&mainField);
  Show();
  EXPECT_EQ(picker_->PackCntrLbl->text(), "Avail Packs: 3");
  const struct {
    const char *Delete;
    const char *Count;
  } cases[] = {{"BBB", "Avail Packs: 2"}, {"CCC", "Avail Packs: 1"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Delete);
    Click(c.Delete);
    ExpectPicked(c.Delete);
    EXPECT_EQ(mainField.text(), c.Delete);
    messages_.QueueAnswer(mrYes);
    QTest::mouseClick(picker_->DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(picker_->PackCntrLbl->text(), c.Count);
    // The main field is set back to UNASSIGNED.
    EXPECT_EQ(mainField.text(), "UNASSIGNED");
    EXPECT_NE(picker_->TargetPack->text(), c.Delete);
    EXPECT_NE(previews_.value(previews_.size() - 1), c.Delete);
    EXPECT_NE(picker_->desc->text(), QString("pack ") + c.Delete);
    EXPECT_FALSE(picker_->DrawnTexts.contains(c.Delete));
  }

  // AAA, shown after the last Delete, clicked: in mils now; the window
  // closed and opened again.
  EXPECT_EQ(picker_->TargetPack->text(), "AAA");
  Click("AAA");
  ASSERT_TRUE(picker_->PartWidth->text().endsWith("mil"));
  // Two openings. Each clears the fields and shows the first pick's size in millimetres again.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    picker_->hide();
    Show();
    EXPECT_EQ(picker_->TargetPack->text(), "UNASSIGNED");
    for (QLineEdit *field :
         {picker_->desc, picker_->PartWidth, picker_->Pitch, picker_->TimeStamp})
      EXPECT_EQ(field->text(), "") << field->objectName().toStdString();
    EXPECT_EQ(picker_->DrawnTexts, QStringList{"No Package Found"});
    Click("AAA");
    ExpectPicked("AAA");
    EXPECT_TRUE(picker_->PartWidth->text().endsWith("mm")) << picker_->PartWidth->text().toStdString();
  }
  SetPackTargetEdit(nullptr);
}

// ---- The datasheet -----------------------------------------------------------------

TEST_F(PickerTest, ViewPdfOpensTheDatasheetOnTheDesktopOrWithAltInThePdfWindow) {
  WriteDatasheet("SO_8.pdf");
  TPDFViewForm pdf;
  pdf.StorePackPdfDir(home_.File("PackPDFs"));
  // A slash in the name needs PutOldRow. The PDF file name is stored on its own.
  TPackageRec withPdf = Package("SO/8", "with datasheet");
  withPdf.PackPDF = "SO_8.pdf";
  PutOldRow(withPdf);
  Put(Package("NOPDF", "without"));
  QStringList opened;
  const TShellOpenHook previous =
      SetShellOpenHook([&opened](const QString &, const QString &doc) { opened << doc; });
  Show();
  Pick("NOPDF");
  // Without a PDF, View PDF is disabled, yet the PDF window's label still follows the pick.
  EXPECT_FALSE(picker_->ViewPackPDFBtn->isEnabled());
  EXPECT_EQ(pdf.PackNameLbl->text(), "NOPDF");
  Pick("SO/8");
  ASSERT_TRUE(picker_->ViewPackPDFBtn->isEnabled());
  EXPECT_EQ(pdf.PackNameLbl->text(), "SO/8");

  QTest::mouseClick(picker_->ViewPackPDFBtn, Qt::LeftButton);
  // A plain click opens the file on the desktop through the shell hook.
  EXPECT_EQ(opened, QStringList{home_.File("PackPDFs/SO_8.pdf")});
  // Alt opens it in the PDF window instead, and the shell hook gets nothing new.
  QTest::mouseClick(picker_->ViewPackPDFBtn, Qt::LeftButton, Qt::AltModifier);
  EXPECT_EQ(opened.size(), 1);
  EXPECT_TRUE(pdf.isVisible());
  EXPECT_EQ(pdf.PackPDFDoc->pageCount(), 1);
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
  pdf.hide();
  SetShellOpenHook(previous);
}

// The file the package's PDF field names is opened, whatever the package's
// name; a file gone since the pick is said, not passed over.
TEST_F(PickerTest, ViewPdfOpensTheFileThePdfFieldNamesOrSaysWhyNot) {
  const QString sheet = WriteDatasheet("soic-family.pdf");
  TPDFViewForm pdf;
  pdf.StorePackPdfDir(home_.File("PackPDFs"));
  TPackageRec rec = Package("SOIC-8", "named datasheet");
  rec.PackPDF = "soic-family.pdf";
  Put(rec);
  QStringList opened;
  const TShellOpenHook previous =
      SetShellOpenHook([&opened](const QString &, const QString &doc) { opened << doc; });
  Show();
  Pick("SOIC-8");
  ASSERT_TRUE(picker_->ViewPackPDFBtn->isEnabled());
  QTest::mouseClick(picker_->ViewPackPDFBtn, Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{home_.File("PackPDFs/soic-family.pdf")});
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();

  // The file is removed after the pick, so the next click reports it instead of opening it.
  ASSERT_TRUE(QFile::remove(sheet));
  QTest::mouseClick(picker_->ViewPackPDFBtn, Qt::LeftButton);
  EXPECT_EQ(opened.size(), 1);
  EXPECT_EQ(messages_.Texts(),
            QStringList{"PDF File Not Found: " + home_.File("PackPDFs/soic-family.pdf")});
  SetShellOpenHook(previous);
}

// A long description set into the search field is shown from its start.
TEST_F(PickerTest, ALongDescriptionShowsItsStart) {
  Show();
  picker_->SetPickDesc(QString(200, QLatin1Char('x')));
  // The cursor at 0 shows the text from its start.
  EXPECT_EQ(picker_->PickDesc->cursorPosition(), 0);
}

// ---- Writing a decal -------------------------------------------------------------

TEST_F(PickerTest, DecalVersionChoosesTheOutput) {
  // A slash in the name needs PutOldRow. The suggested file name has an underscore in its place.
  PutOldRow(Package("SO/8", "slash in the name"));
  PCBDecalPath = home_.Path();
  std::vector<TFileChoice> asked;
  SetFileChoiceHook([&](const TFileChoice &c) {
    asked.push_back(c);
    return home_.File("out.d");
  });
  Show();
  Pick("SO/8");
  const struct {
    const char *Version;
    QStringList Messages;
    bool Decal, PartType;
  } cases[] = {
      {"50", {}, true, true},
      {"90", {}, true, false},
      {"kicad", {"KiCAD Footprint Output Not Available. Nothing Written."}, false, false},
      {"9", {"Bad Decal Version: 9"}, false, false},
      {"abc", {"Bad Decal Version: abc"}, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Version);
    QFile::remove(home_.File("out.d"));
    QFile::remove(home_.File("out.p"));
    messages_.Clear();
    asked.clear();
    SystemOptions.DecalVersion = c.Version;
    picker_->WriteDecal->click();
    EXPECT_EQ(messages_.Texts(), c.Messages);
    EXPECT_EQ(QFileInfo::exists(home_.File("out.d")), c.Decal);
    EXPECT_EQ(QFileInfo::exists(home_.File("out.p")), c.PartType);
    ASSERT_EQ(asked.size(), c.Decal ? 1u : 0u);
    if (c.Decal) {
      EXPECT_EQ(asked[0].FileName, "SO_8.d");
      EXPECT_EQ(asked[0].Folder, home_.Path());
      EXPECT_EQ(asked[0].Title, "Select .d File for Output: ");
      EXPECT_TRUE(asked[0].Save);
    }
  }
  // A name typed into the field above the drawing changes nothing: the
  // highlighted package is written.
  messages_.Clear();
  asked.clear();
  SystemOptions.DecalVersion = "50";
  UserInput::Type(picker_->TargetPack, "MISSING");
  picker_->WriteDecal->click();
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].FileName, "SO_8.d");

  // The distributed setting names a Windows folder: the chooser starts in
  // the base folder, and next time in the folder last written to.
  PCBDecalPath = "C:\\Pads_Projects\\_HlV_Decals\\";
  asked.clear();
  QDir().mkpath(home_.File("decals"));
  SetFileChoiceHook([&](const TFileChoice &c) {
    asked.push_back(c);
    return home_.File("decals/out.d");
  });
  picker_->WriteDecal->click();
  picker_->WriteDecal->click();
  ASSERT_EQ(asked.size(), 2u);
  // With a stored folder that does not exist here, the chooser starts in the base folder.
  EXPECT_EQ(asked[0].Folder, RemoveBackslash(HomeDir));
  // The second write starts in the folder the first one wrote to.
  EXPECT_EQ(asked[1].Folder, home_.File("decals"));
  EXPECT_TRUE(QFileInfo::exists(home_.File("decals/out.d")));
  SystemOptions = TSystemOptions();
}

// A package no decal can be made of (stored before the library checked
// what it stores) is named before the file dialog opens, and nothing is written.
TEST_F(PickerTest, WritePCBDecalNamesAnUnbuildablePackageBeforeTheFileDialog) {
  TPackageRec rec = Package("OVER", "pads over each other");
  Put(rec);
  TID_Package p;
  QString version;
  TextToPackage(rec.PackData, p, version);
  // At least two pad shapes are needed, so one can be moved onto the other.
  ASSERT_GE(p.Pads.UsedShapes(), 2);
  // Moves pad shape 1 onto shape 0 and revives the deleted lead. The changed text is then stored
  // by SQL, past the store.
  p.Pads.Shapes[1].X = p.Pads.Shapes[0].X;
  p.Pads.Shapes[1].Y = p.Pads.Shapes[0].Y;
  p.Leads[1].Deleted = false;
  QString viewText;
  PackageToText(p, rec.PackData, viewText);
  data_.PKDataConnection.Execute("UPDATE Pack SET PackInfo = ? WHERE PackageName = ?",
                                 {PackInfoToBlob(rec), rec.Package});
  PCBDecalPath = home_.Path();
  SystemOptions.DecalVersion = "90";
  std::vector<TFileChoice> asked;
  SetFileChoiceHook([&](const TFileChoice &c) {
    asked.push_back(c);
    return home_.File("out.d");
  });
  Show();
  Pick("OVER");
  messages_.Clear();
  QTest::mouseClick(picker_->WriteDecal, Qt::LeftButton);
  ASSERT_EQ(messages_.Texts().size(), 1) << messages_.Texts().join('|').toStdString();
  // The message ends by saying pads touch or overlap, and it comes before any chooser opens.
  EXPECT_TRUE(messages_.Texts()[0].endsWith("touch or overlap")) << messages_.Texts()[0].toStdString();
  EXPECT_TRUE(asked.empty());
  EXPECT_FALSE(QFileInfo::exists(home_.File("out.d")));
  SystemOptions = TSystemOptions();
}

// Edit, Delete, Write PCB Decal and View PDF from each state of the list,
// with real clicks and keys: they act on the highlighted package, whatever
// the name field above the drawing or the PDF window's label says; with no
// package highlighted they say why and act on nothing. Delete's question
// names the package it deletes.
TEST_F(PickerTest, CommandsActOnTheHighlightedPackageNotOnTheNameField) {
  for (const char *name : {"0402", "QFN-16", "SOIC-8"}) {
    TPackageRec rec = Package(name, QString("pack ") + name);
    rec.PackPDF = QString(name) + ".pdf";
    WriteDatasheet(rec.PackPDF);
    Put(rec);
  }
  TPDFViewForm pdf;
  pdf.StorePackPdfDir(home_.File("PackPDFs"));
  QStringList opened;
  const TShellOpenHook previousOpen =
      SetShellOpenHook([&opened](const QString &, const QString &doc) { opened << doc; });
  PCBDecalPath = home_.Path();
  SystemOptions.DecalVersion = "90";
  QStringList chosen, edited;
  SetFileChoiceHook([&](const TFileChoice &c) {
    chosen << c.FileName;
    return home_.File("out.d");
  });
  PickerHooks.RunPackageEditor = [&edited](const QString &, const QString &name,
                                             const TStoreEdited &) {
    edited << name;
    return name;
  };
  const struct {
    const char *State;
    std::function<void()> Make;
    QString ActsOn; // empty: on nothing
  } states[] = {
      {"a row clicked", [&] { Click("SOIC-8"); }, "SOIC-8"},
      {"a row clicked, another name typed into the name field",
       [&] {
         Click("SOIC-8");
         UserInput::Type(picker_->TargetPack, "0402");
       },
       "SOIC-8"},
      {"a row clicked, then moved to with the arrow keys",
       [&] {
         Click("QFN-16");
         QTest::keyClick(picker_->PackDescList, Qt::Key_Down);
       },
       "SOIC-8"},
      {"a row clicked, the list filled again (Show All)",
       [&] {
         Click("SOIC-8");
         UserInput::Click(picker_->ShowAllBtn);
       },
       "SOIC-8"},
      {"a row clicked, another name typed, the list filled again (Show All)",
       [&] {
         Click("SOIC-8");
         UserInput::Type(picker_->TargetPack, "0402");
         UserInput::Click(picker_->ShowAllBtn);
       },
       "SOIC-8"},
      {"a row clicked, then a search that highlights nothing",
       [&] {
         Click("SOIC-8");
         UserInput::Type(picker_->PickDesc, "pack");
         QTest::keyClick(picker_->PickDesc, Qt::Key_Return);
       },
       ""},
      {"a row clicked, then Ctrl+click on it",
       [&] {
         Click("SOIC-8");
         QListWidget *list = picker_->PackDescList;
         QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                           list->visualItemRect(list->item(2)).center());
       },
       ""},
      {"nothing clicked since the opening", [] {}, ""},
  };
  enum TCommand { Edit, Write, Delete, ViewPdf };
  // Every command is run from every state, after a hide and a show with an empty search text.
  for (const TCommand command : {Edit, Write, Delete, ViewPdf})
    for (const auto &state : states) {
      SCOPED_TRACE(std::string(state.State) + ", command " + std::to_string(int(command)));
      picker_->hide();
      picker_->PickDesc->clear();
      Show();
      state.Make();
      messages_.Clear();
      chosen.clear();
      edited.clear();
      opened.clear();
      if (command == Delete && !state.ActsOn.isEmpty())
        messages_.QueueAnswer(mrNo); // the question of Delete
      QAbstractButton *button = command == Edit    ? static_cast<QAbstractButton *>(picker_->EditBtn)
                                : command == Write ? picker_->WriteDecal
                                : command == Delete ? picker_->DeleteBtn
                                                    : picker_->ViewPackPDFBtn;
      // View PDF is offered once a package with a datasheet was shown.
      const bool offered = button->isEnabled();
      UserInput::Click(button);
      const QString none = command == Edit ? "Select an Existing Package as a Starting Point."
                                           : "Select a package in the list first.";
      // With nothing highlighted, an offered command says why. Only View PDF may be not offered.
      if (state.ActsOn.isEmpty()) {
        EXPECT_EQ(messages_.Texts(), offered ? QStringList{none} : QStringList());
        EXPECT_TRUE(command == ViewPdf || offered);
        EXPECT_TRUE(chosen.isEmpty());
        EXPECT_TRUE(edited.isEmpty());
        EXPECT_TRUE(opened.isEmpty());
        continue;
      }
      switch (command) {
      case Edit:
        EXPECT_EQ(edited, QStringList{state.ActsOn});
        break;
      case Write:
        EXPECT_EQ(chosen, QStringList{state.ActsOn + ".d"});
        break;
      case Delete:
        EXPECT_EQ(messages_.Texts(), QStringList{"Delete Package " + state.ActsOn + "?"});
        break;
      case ViewPdf:
        EXPECT_EQ(opened, QStringList{home_.File("PackPDFs/" + state.ActsOn + ".pdf")});
        EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
        break;
      }
    }
  SetShellOpenHook(previousOpen);
  for (const char *kept : {"0402", "QFN-16", "SOIC-8"}) {
    TPackageRec rec;
    PackFind(data_, kept, rec);
    EXPECT_EQ(rec.Package, kept) << "No deleted a package";
  }

  // Yes deletes the highlighted package, not the one typed into the field.
  picker_->hide();
  Show();
  Click("SOIC-8");
  UserInput::Type(picker_->TargetPack, "0402");
  messages_.Clear();
  messages_.QueueAnswer(mrYes);
  UserInput::Click(picker_->DeleteBtn);
  EXPECT_EQ(messages_.Texts(), QStringList{"Delete Package SOIC-8?"});
  TPackageRec gone, kept;
  PackFind(data_, "SOIC-8", gone);
  PackFind(data_, "0402", kept);
  EXPECT_TRUE(gone.Package.isEmpty());
  EXPECT_EQ(kept.Package, "0402");
  const QStringList deltas = ReadTextLines(home_.File("Data/PackageDeltas.txt"));
  EXPECT_TRUE(deltas.join('\n').contains("SOIC-8")) << deltas.join('|').toStdString();
  EXPECT_FALSE(deltas.join('\n').contains("0402")) << deltas.join('|').toStdString();
  SystemOptions = TSystemOptions();
}

// F4 while the picker is open opens it anew: no row highlighted, and
// nothing of the package picked before (size, pitch, description, date,
// drawing), whether the search text found it or not.
TEST_F(PickerTest, F4WhileOpenStartsWithoutAPackage) {
  for (const char *name : {"AAA", "BBB"})
    Put(Package(name, QString("pack ") + name));
  // An empty text, one that finds AAA, and one that finds nothing.
  for (const char *text : {"", "pack", "nothing such"}) {
    SCOPED_TRACE(text);
    picker_->SetPickDesc("");
    Show();
    Click("AAA");
    ExpectPicked("AAA");
    ASSERT_FALSE(picker_->desc->text().isEmpty());
    picker_->SetPickDesc(text);
    // ShowPicker on an open picker resets it, as F4 does.
    picker_->ShowPicker();
    QCoreApplication::processEvents();
    picker_->SrchTimer->stop();
    EXPECT_EQ(picker_->PackDescList->currentRow(), -1);
    EXPECT_TRUE(picker_->PackDescList->selectedItems().isEmpty());
    for (QLineEdit *field : {picker_->desc, picker_->PartWidth, picker_->TimeStamp, picker_->Pitch})
      EXPECT_EQ(field->text(), "") << field->objectName().toStdString();
    EXPECT_EQ(picker_->TargetPack->text(), "UNASSIGNED");
    EXPECT_EQ(picker_->DrawnTexts, QStringList{"No Package Found"});
    picker_->hide();
  }
}
