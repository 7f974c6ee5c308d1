// The part lookup window on the sample parts database: its rows, the
// search as the text is typed, activation with and without a database, the
// range buttons, the pick into the line-item editor and the notice to the
// sibling application.
#include "AVL_View.h"

#include "GlobalData.h"
#include "OptionData.h"
#include "UtilFiles.h"
#include "Messages.h"
#include "PV_DMod.h"
#include "PartIndex.h"
#include "RunOnce.h"
#include "TW_Data.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "TextIndex.h"
#include "VA4_Import.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <functional>

#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

using TStep = TSearchDebounce::TStep;

TSrchResultRec Hit(int32_t weight, const QString &partNum, const QString &desc = "part") {
  return TSrchResultRec{weight, partNum, desc};
}

QStringList Rows(const TSearchForm &form) {
  QStringList rows;
  for (int i = 0; i < form.SearchList->count(); ++i)
    rows << form.SearchList->item(i)->text();
  return rows;
}

// Part numbers of the rows, "" for a blank row.
QStringList RowParts(const TSearchForm &form) {
  QStringList parts;
  for (int i = 0; i < form.SearchList->count(); ++i) {
    TSrchResultRec hit;
    parts << (form.HitOfRow(i, hit) ? hit.PartNum : QString());
  }
  return parts;
}

// The job's parts-database copy and part index from the sample database of
// a fresh installation, the import window and the lookup window.
class AVL_ViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    pv_ = home_.File("Data/Sample.db");
    ASSERT_TRUE(TestSupport::BuildSampleDatabase(pv_));
    TW_Data = &tw_;
    PVData = &data_;
    CreateMRPTable(*tw_.MRPTable);
    PartIndexHooks.PartsDatabaseFile = [] { return QStringLiteral("c:\\Tarnwick\\Data\\Sample.db"); };
    data_.PV_FileNameSet(pv_);
    va4_ = std::make_unique<TPV4_Form>();
    form_ = std::make_unique<TSearchForm>();
    PartLookupHooks.SetLineItemEdits = [this](const TPartPick &pick) { picks_.push_back(pick); };
  }
  void TearDown() override {
    form_.reset();
    va4_.reset();
    Index_Close();
    PartLookupHooks = {};
    PartIndexHooks = {};
    PVData = nullptr;
    TW_Data = nullptr;
  }

  void Connect() { ASSERT_TRUE(data_.PV_Connect()); }
  void Import() {
    Connect();
    va4_->SynctoPV();
    ASSERT_GT(tw_.MRPTable->RecordCount(), 30);
  }
  void Activate() {
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(form_.get(), &activate);
  }
  void Deactivate() {
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(form_.get(), &deactivate);
  }
  // A row of the copy that no import makes: gone after the next import.
  void AddMarker() {
    ASSERT_EQ(AddMRPPart(*tw_.MRPTable, "ZZ-MARKER", "P", "D", "marker"), QString());
  }
  bool HasMarker() { return tw_.MRPTable->Locate("PartNum", {"ZZ-MARKER"}); }
  // Sets the search text without the timer running the debounce by itself.
  void Type(const QString &text) {
    form_->SearchStr->setText(text);
    form_->SrchTimer->stop();
  }
  void Select(int row) { form_->SearchList->setCurrentRow(row); }

  TestSupport::TempHome home_;
  QString pv_;
  TTW_Data tw_;
  TPVData data_;
  std::unique_ptr<TPV4_Form> va4_;
  std::unique_ptr<TSearchForm> form_;
  std::vector<TPartPick> picks_;
  TMessageRecorder messages_;
};

TEST(AVL_View, ShowSrchResultsPutsABlankRowBetweenWeights) {
  struct Case {
    std::vector<int32_t> weights;
    QStringList parts; // "" a blank row
  } cases[] = {
      {{9, 9, 4, 0}, {"A", "B", "", "C", ""}},
      {{7, 3, 3, 1}, {"A", "", "B", "C", "", "D"}},
      {{5, 5, 5}, {"A", "B", "C"}},
      {{0}, {}},
      {{}, {}},
  };
  for (const Case &c : cases) {
    TSearchForm form;
    TSrchResultArray hits;
    for (int32_t w : c.weights)
      hits.push_back(Hit(w, QString(QChar('A' + int(hits.size())))));
    form.ShowSrchResults(hits);
    EXPECT_EQ(RowParts(form), c.parts) << c.weights.size();
  }
}

TEST(AVL_View, ARowCutsItsNumberOnScreenOnlyAndKeepsItsHit) {
  const QString longNumber = QString(35, 'X').replace(34, 1, 'Z');
  TSearchForm form;
  form.ShowSrchResults({Hit(9, "100-0001", "RES 10K"), Hit(9, longNumber, "LONG ONE")});
  EXPECT_EQ(Rows(form), (QStringList{"100-0001" + QString(22, ' ') + "  RES 10K",
                                     longNumber.left(30) + "  LONG ONE"}));
  TSrchResultRec hit;
  ASSERT_TRUE(form.HitOfRow(1, hit));
  EXPECT_EQ(hit.PartNum, longNumber);
  EXPECT_EQ(hit.Desc, "LONG ONE");
}

// Each heading starts where its column's text starts in the rows below,
// whatever the window's width; a second opening shows them the same way.
TEST(AVL_View, EachHeadingStandsOverItsColumn) {
  TSearchForm form;
  form.ShowSrchResults({Hit(9, "100-0001", "RES 10K")});
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    form.resize(opening == 0 ? 700 : 1100, 500);
    form.show();
    QCoreApplication::processEvents();
    QListWidget *list = form.SearchList;
    const QFontMetrics fm(list->font());
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    const int rowText = list->viewport()->mapTo(&form, list->visualItemRect(list->item(0)).topLeft()).x() + margin;
    const int descText = rowText + fm.horizontalAdvance(QString(LookupPartNumWidth + 2, ' '));
    const auto textX = [&form](QLabel *label) {
      return label->mapTo(&form, label->contentsRect().topLeft()).x();
    };
    EXPECT_NEAR(textX(form.PartNumberLabel), rowText, 1);
    EXPECT_NEAR(textX(form.DescriptionLabel), descText, 1);
    EXPECT_EQ(form.PartNumberLabel->font(), list->font());
    form.hide();
  }
}

TEST_F(AVL_ViewTest, TypingSearchesOnTheThirdTickAfterTheChangeAndShowsOnTheFourth) {
  Import();
  Type("res 10k");
  form_->SrchTimerTimer(); // notices the change
  for (int tick = 1; tick <= 2; ++tick)
    form_->SrchTimerTimer();
  EXPECT_TRUE(form_->PartSrchResults.empty());
  form_->SrchTimerTimer(); // third: searches
  EXPECT_FALSE(form_->PartSrchResults.empty());
  EXPECT_EQ(form_->SearchList->count(), 0);
  form_->SrchTimerTimer(); // fourth: shows
  EXPECT_TRUE(RowParts(*form_).contains("100-0001"));

  // A change between search and show restarts: no stale rows.
  form_->SearchList->clear();
  Type("cap cer");
  for (int tick = 0; tick < 4; ++tick)
    form_->SrchTimerTimer();
  Type("cap cer 0603");
  form_->SrchTimerTimer();
  EXPECT_EQ(form_->SearchList->count(), 0);
  for (int tick = 0; tick < 4; ++tick)
    form_->SrchTimerTimer();
  EXPECT_EQ(form_->SearchList->count(), 0);
  form_->SrchTimerTimer();
  EXPECT_TRUE(RowParts(*form_).contains("110-0001"));
}

TEST_F(AVL_ViewTest, TheTextStartsTheTimer) {
  EXPECT_FALSE(form_->SrchTimer->isActive());
  EXPECT_EQ(form_->SrchTimer->interval(), 50);
  form_->SearchStr->setText("res");
  EXPECT_TRUE(form_->SrchTimer->isActive());
  EXPECT_TRUE(form_->Debounce.Changed());
  form_->close();
  EXPECT_FALSE(form_->SrchTimer->isActive());
}

TEST_F(AVL_ViewTest, ActivationWithAnEmptyTextImportsAndLeavesTheListEmpty) {
  Connect();
  form_->SearchList->addItem("old row");
  Activate();
  EXPECT_EQ(tw_.MRPTable->RecordCount(), 38);
  EXPECT_EQ(form_->SearchList->count(), 0);
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
  // The index was rebuilt from the copy.
  EXPECT_FALSE(SearchPartIndex("res 10k", 5).empty());
  EXPECT_FALSE(va4_->isVisible());

  // With a text the same activation shows the hits.
  AddMarker();
  Type("res 10k");
  Activate();
  EXPECT_FALSE(HasMarker());
  EXPECT_TRUE(RowParts(*form_).contains("100-0001"));
}

TEST_F(AVL_ViewTest, WithoutADatabaseActivationSaysSoOncePerShowing) {
  // Not connected; the file set in the system options is not there. The
  // message names it, and no index is made for it.
  const TSystemOptions kept = SystemOptions;
  SystemOptions.PVFile = "c:\\Tarnwick\\Data\\Gone.db";
  EXPECT_EQ(ExistingPartsDatabaseSetting(), "");
  SystemOptions.PVFile = pv_;
  EXPECT_EQ(ExistingPartsDatabaseSetting(), pv_);
  SystemOptions.PVFile = "c:\\Tarnwick\\Data\\Gone.db";
  Type("res 10k");
  for (int i = 0; i < 3; ++i)
    Activate();
  ASSERT_EQ(messages_.Texts().size(), 1);
  EXPECT_EQ(messages_.Texts()[0], "P&V Database not Found: " + QDir(BaseFolder()).filePath("Data/Gone.db"));
  EXPECT_TRUE(QDir(home_.File("Data")).entryList({"Gone*"}).isEmpty());
  SystemOptions = kept;
  EXPECT_EQ(form_->SearchList->count(), 0);

  form_->show();
  form_->hide();
  Activate();
  EXPECT_EQ(messages_.Texts().size(), 2);
  // The button asks each time it is pressed.
  form_->SrchDataBtn->click();
  EXPECT_EQ(messages_.Texts().size(), 3);
}

TEST_F(AVL_ViewTest, TheActivationThatItsOwnBoxGivesBackDoesNotImportAgain) {
  Connect();
  // A box of the import takes the activation while the handler runs.
  PartIndexHooks.ShowCount = [this](const QString &) { Deactivate(); };
  Activate();
  PartIndexHooks.ShowCount = nullptr;
  AddMarker();
  Activate(); // the box closed
  EXPECT_TRUE(HasMarker());
  Deactivate(); // the user goes elsewhere and comes back
  Activate();
  EXPECT_FALSE(HasMarker());
}

// The click that activates the window reaches it behind the activation, as
// the window system queues them; the activation imports (which lets no input
// through), and the click still acts: on "1%", on a row.
TEST_F(AVL_ViewTest, TheClickThatActivatesTheWindowIsNotLost) {
  Connect();
  form_->resize(700, 400);
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  Type("res 10k");
  Activate(); // a first activation fills the list
  ASSERT_GT(form_->SearchList->count(), 0);
  QWindow *window = form_->windowHandle();
  ASSERT_TRUE(window);
  const auto at = [this](QWidget *widget, QPoint point) {
    return widget->mapTo(form_.get(), point);
  };
  const auto rowPoint = [&](int row) {
    QListWidget *list = form_->SearchList;
    return at(list->viewport(), list->visualItemRect(list->item(row)).center());
  };
  const struct {
    const char *What;
    int Clicks;
    bool Row; // else the "1%" button
  } cases[] = {{"1%", 1, false}, {"row", 1, true}, {"row again", 1, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    form_->P5Btn->click();
    form_->Selection->clear();
    picks_.clear();
    Deactivate();
    AddMarker();
    const QPoint point = c.Row ? rowPoint(0) : at(form_->P1Btn, QPoint(6, form_->P1Btn->height() / 2));
    for (int i = 0; i < c.Clicks; ++i)
      TestSupport::QueueUserClick(window, point);
    Activate();
    TestSupport::DeliverQueuedInput();
    QCoreApplication::processEvents();
    EXPECT_FALSE(HasMarker()); // the activation imported
    if (!c.Row) {
      EXPECT_TRUE(form_->P1Btn->isChecked());
      EXPECT_EQ(form_->SrchRange, 1);
    } else {
      EXPECT_EQ(form_->Selection->text(), form_->SearchList->item(0)->text());
      EXPECT_TRUE(form_->SearchList->item(0)->isSelected());
    }
  }
  form_->hide();
}

// A double click that activates the window is held through the import,
// which fills the list anew: a part added to the database meanwhile moves
// the rows, and the double click still picks the part it was aimed at; with
// that part gone from the database it picks nothing.
TEST_F(AVL_ViewTest, AHeldDoubleClickPicksThePartItWasAimedAt) {
  Connect();
  form_->resize(700, 400);
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  Type("res");
  Activate();
  QWindow *window = form_->windowHandle();
  ASSERT_TRUE(window);
  const auto rowPoint = [this](int row) {
    QListWidget *list = form_->SearchList;
    return list->viewport()->mapTo(form_.get(), list->visualItemRect(list->item(row)).center());
  };
  const struct {
    const char *What;
    const char *Sql;
    QStringList Picked;
  } cases[] = {
      {"parts added", "INSERT INTO PN (PNType, PNPartNumber, PNTitle) VALUES "
                      "('QV', '099-0001', 'RES 1R 1% 0603'), ('QV', '099-0002', 'RES 2R 1% 0603');",
       {"100-0003"}},
      {"the part gone", "DELETE FROM PN WHERE PNPartNumber = '100-0003';", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    const int row = RowParts(*form_).indexOf("100-0003");
    ASSERT_GE(row, 0) << RowParts(*form_).join(u' ').toStdString();
    const QPoint point = rowPoint(row);
    picks_.clear();
    Deactivate();
    TestSupport::ExecSql(pv_, QString::fromLatin1(c.Sql));
    TestSupport::QueueUserClick(window, point); // a double click
    TestSupport::QueueUserClick(window, point);
    Activate();
    TestSupport::DeliverQueuedInput();
    QCoreApplication::processEvents();
    const int now = RowParts(*form_).indexOf("100-0003");
    if (c.Picked.isEmpty())
      ASSERT_EQ(now, -1);
    else
      ASSERT_NE(now, row) << "the rows did not move";
    QStringList picked;
    for (const TPartPick &pick : picks_)
      picked << pick.PartNum;
    EXPECT_EQ(picked, c.Picked);
  }
  form_->hide();
}

// The two clicks of a double click on an inactive window as the window
// system delivers them: the first activates the window, whose import fills
// the list anew while that click is held; the second comes only after the
// refill, to the same pixel. A part added to the database meanwhile moves
// the rows. Where the list can scroll, the part aimed at stays under the
// mouse and the double click picks it; where it cannot, the second click is
// dropped. Never is another part highlighted or picked.
TEST_F(AVL_ViewTest, ADoubleClickWhoseSecondClickComesAfterTheRefillActsOnlyOnTheAimedPart) {
  Connect();
  QWindow *window = nullptr;
  const auto rowPoint = [this](int row) {
    QListWidget *list = form_->SearchList;
    return list->viewport()->mapTo(form_.get(), list->visualItemRect(list->item(row)).center());
  };
  // Explicit times, a double click's interval apart at most, whatever the
  // speed of the machine.
  ulong time = 50'000'000;
  const auto queueClick = [&](QPoint at) { TestSupport::QueueUserClickAt(window, at, time); };
  const struct {
    const char *What;
    int Height;          // of the window
    const char *Added;   // part number added, its description matching the search
    bool Picked;         // the double click picks the part, else only highlights it
  } cases[] = {
      {"a list that scrolls", 260, "099-0001", true},
      {"a list that cannot scroll", 1400, "099-0002", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.What);
    form_->resize(700, c.Height);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    window = form_->windowHandle();
    ASSERT_TRUE(window);
    Type("res");
    Activate();
    QCoreApplication::processEvents(); // the list lays out its rows
    QListWidget *list = form_->SearchList;
    ASSERT_EQ(list->verticalScrollBar()->maximum() > 0, c.Picked)
        << "the list does not suit the case: " << list->count() << " rows, " << list->viewport()->height() << " high, row at " << RowParts(*form_).indexOf("100-0003");
    const int row = RowParts(*form_).indexOf("100-0003");
    ASSERT_GE(row, 0) << RowParts(*form_).join(u' ').toStdString();
    const QPoint point = rowPoint(row);
    picks_.clear();
    Deactivate();
    TestSupport::ExecSql(pv_, QString("INSERT INTO PN (PNType, PNPartNumber, PNTitle) VALUES "
                                      "('QV', '%1', 'RES 1R 1% 0603');")
                                  .arg(c.Added));
    time += 1000;
    queueClick(point); // the first click activates the window
    Activate();
    TestSupport::DeliverQueuedInput();
    QCoreApplication::processEvents();
    ASSERT_NE(RowParts(*form_).indexOf("100-0003"), row) << "the rows did not move";
    queueClick(point); // the second click, after the refill
    TestSupport::DeliverQueuedInput();
    QCoreApplication::processEvents();

    QStringList picked;
    for (const TPartPick &pick : picks_)
      picked << pick.PartNum;
    EXPECT_EQ(picked, c.Picked ? QStringList{"100-0003"} : QStringList{});
    QStringList highlighted;
    for (const QListWidgetItem *item : list->selectedItems())
      highlighted << RowParts(*form_).value(list->row(item));
    EXPECT_EQ(highlighted, QStringList{"100-0003"});
    form_->hide();
  }
}

TEST_F(AVL_ViewTest, RangeButtonsSearchAgainWithoutImporting) {
  Import();
  AddMarker();
  Type("res 10k");
  struct Case {
    QRadioButton *button;
    int32_t range;
  } cases[] = {{form_->P1Btn, 1}, {form_->P25Btn, 25}, {form_->P5Btn, 5}};
  for (const Case &c : cases) {
    form_->SearchList->addItem("old row");
    c.button->click();
    EXPECT_EQ(form_->SrchRange, c.range);
    EXPECT_TRUE(RowParts(*form_).contains("100-0001")) << c.range;
    EXPECT_FALSE(Rows(*form_).contains("old row"));
  }
  EXPECT_TRUE(HasMarker());
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

TEST_F(AVL_ViewTest, AShowingSearchesWithFivePercentAndShowsIt) {
  form_->show();
  form_->P25Btn->click();
  EXPECT_EQ(form_->SrchRange, 25);
  form_->close();
  form_->show();
  EXPECT_EQ(form_->SrchRange, 5);
  EXPECT_TRUE(form_->P5Btn->isChecked());
  EXPECT_FALSE(form_->P25Btn->isChecked());
}

TEST_F(AVL_ViewTest, TakeSearchSelectionHandsTheWholePickToTheEditor) {
  Import();
  const QString longNumber = "LONG-" + QString(30, '9'); // 35 characters
  TDataTable &mrp = *tw_.MRPTable;
  for (const auto &[partNum, package, decal] :
       {std::tuple{longNumber, "SOT23", "SOT23-3"}, std::tuple{QString("EMPTY-PKG"), "", "D1"}}) {
    mrp.Append();
    mrp.FieldByName("PartNum").SetAsString(partNum);
    mrp.FieldByName("SortCode").SetAsString(" None");
    mrp.FieldByName("Package").SetAsString(package);
    mrp.FieldByName("PCBDecal").SetAsString(decal);
    mrp.FieldByName("Desc").SetAsString("x");
    mrp.Post();
  }
  struct Case {
    const char *name;
    QString partNum;
    int row; // row 1 is the blank row between the two weights
    std::optional<TPartPick> pick;
  } cases[] = {
      {"found", "100-0001", 0, TPartPick{"100-0001", "DESC", "R0603", "0603"}},
      {"unknown", "NO-SUCH", 0, TPartPick{"NO-SUCH", "DESC", "UNASSIGNED", "UNASSIGNED"}},
      {"empty package", "EMPTY-PKG", 0, TPartPick{"EMPTY-PKG", "DESC", "D1", "UNASSIGNED"}},
      {"35 characters", longNumber, 0, TPartPick{longNumber, "DESC", "SOT23-3", "SOT23"}},
      {"blank row", "100-0001", 1, std::nullopt},
      {"no row", "100-0001", -1, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    form_->SearchList->clear();
    form_->ShowSrchResults({Hit(9, c.partNum, "DESC"), Hit(4, "100-0002", "OTHER")});
    Select(c.row);
    if (c.row < 0)
      form_->SearchList->clearSelection();
    picks_.clear();
    TakeSearchSelection();
    ASSERT_EQ(picks_.size(), c.pick ? 1u : 0u);
    if (!c.pick)
      continue;
    EXPECT_EQ(picks_[0].PartNum, c.pick->PartNum);
    EXPECT_EQ(picks_[0].Description, c.pick->Description);
    EXPECT_EQ(picks_[0].PCBDecal, c.pick->PCBDecal);
    EXPECT_EQ(picks_[0].Package, c.pick->Package);
    EXPECT_EQ(form_->Selection->text(), form_->SearchList->item(c.row)->text());
  }

  // Enter in the list and a double click pick too.
  form_->SearchList->clear();
  form_->ShowSrchResults({Hit(9, "100-0001", "DESC")});
  Select(0);
  picks_.clear();
  QTest::keyClick(form_->SearchList, Qt::Key_Return);
  emit form_->SearchList->itemDoubleClicked(form_->SearchList->item(0));
  ASSERT_EQ(picks_.size(), 2u);
  EXPECT_EQ(picks_[1].PartNum, "100-0001");
}

TEST_F(AVL_ViewTest, SearchTextWithQueryCharactersSearchesAsText) {
  Import();
  ASSERT_EQ(AddMRPPart(*tw_.MRPTable, "CAB-1", "P", "D", "CABLE 12\" NEAR(5) OR-GATE*"), QString());
  RebuildPartIndex();
  const auto keys = [](const QString &text) {
    QStringList k;
    for (const auto &h : SearchPartIndex(text, 1))
      k << h.PartNum;
    return k;
  };
  struct Case {
    QString text;
    QStringList found;
  } cases[] = {
      {"12\"", {"CAB-1"}},
      {"NEAR(5)", {"CAB-1"}},
      {"gate*", {"CAB-1"}},
      {"\"RES 10K\"", {}}, // a quote is a character to find, not a phrase
      {"RES\" OR \"CAP", {}},
      {"'; DROP TABLE items; --", {}},
      {"RES*", {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(keys(c.text), c.found) << c.text.toStdString();
  for (const char *text : {"(", "\"", "*", "^RES", "RES:10K", "{} [] %", "-RES", "AND"}) {
    Type(text);
    form_->SrchDataBtn->click();
  }
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
  // The index is whole afterwards.
  EXPECT_TRUE(keys("res 10k").contains("100-0001"));
}

TEST_F(AVL_ViewTest, AnIndexThatCannotBeOpenedLeavesTheListEmpty) {
  Import();
  // Another index is current: it must not answer for the part index.
  const QString packages = home_.File("Data/PackSrchData");
  ASSERT_TRUE(Index_Create("Sorlex_P1", packages));
  ASSERT_TRUE(Index_Insert("Sorlex_P1", packages, "PKG-1", "RES 10K PACKAGE"));
  ASSERT_TRUE(Index_Open("Sorlex_P1", packages));
  TestSupport::WriteAll(home_.File("Data/Broken.JFD"), "not an index");
  for (const char *file : {"Missing.db", "Broken.db"}) {
    SCOPED_TRACE(file);
    PartIndexHooks.PartsDatabaseFile = [file] { return QString::fromLatin1(file); };
    EXPECT_TRUE(SearchPartIndex("res 10k", 5).empty());
    Type("res 10k");
    form_->P5Btn->click();
    EXPECT_EQ(form_->SearchList->count(), 0);
  }
  EXPECT_TRUE(messages_.Texts().isEmpty()) << messages_.Texts().join('|').toStdString();
}

// The sibling application: a listener on a thread of its own, since the
// sender waits for its answer.
class TSibling : public QThread {
public:
  TSibling() {
    start();
    ready_.acquire();
  }
  ~TSibling() override {
    quit();
    wait();
  }
  bool Listening() const { return listening_; }
  QStringList Received() {
    QMutexLocker lock(&mutex_);
    return received_;
  }

protected:
  void run() override {
    TInstanceServer server(SiblingClassName, HandOverId, [this](const TInstanceMessage &m) {
      QMutexLocker lock(&mutex_);
      received_ << m.Texts;
    });
    listening_ = server.Listen();
    ready_.release();
    exec();
  }

private:
  QSemaphore ready_;
  bool listening_ = false;
  QMutex mutex_;
  QStringList received_;
};

TEST_F(AVL_ViewTest, AClickTellsTheSiblingTheWholePartNumber) {
  // A runtime folder of this test's own: no other test's sibling meets it.
  QTemporaryDir runtime;
  ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
  const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  struct TRestore {
    QByteArray value;
    ~TRestore() { qputenv("XDG_RUNTIME_DIR", value); }
  } restore{previous};
  ASSERT_TRUE(InstanceSocketPath(SiblingClassName).startsWith(runtime.path()));

  TSibling sibling;
  ASSERT_TRUE(sibling.Listening());
  const QString longNumber = "LONG-" + QString(30, '9');
  form_->resize(600, 300);
  form_->show();
  form_->ShowSrchResults({Hit(9, longNumber, "LONG"), Hit(4, "100-0002", "OTHER")});
  const auto click = [this](int row) {
    QListWidget *list = form_->SearchList;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(row)).center());
  };
  click(0);
  EXPECT_EQ(form_->Selection->text(), form_->SearchList->item(0)->text());
  click(1); // the blank row
  EXPECT_EQ(form_->Selection->text(), "");
  NoSiblingNotify = true;
  click(2);
  NoSiblingNotify = false;
  click(2);
  EXPECT_EQ(sibling.Received(), (QStringList{longNumber, "100-0002"}));
}

} // namespace

// Enter and a double click from each state of the list, with real clicks
// and keys: they take the highlighted part and no other; with no part
// highlighted (none clicked, the blank row, Ctrl+click on the highlighted
// row, the list filled anew by a search or an activation) they take nothing.
TEST_F(AVL_ViewTest, EnterAndDoubleClickTakeOnlyTheHighlightedPart) {
  Connect();
  form_->resize(700, 600);
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  QListWidget *list = form_->SearchList;
  const auto rowPoint = [list](int row) {
    list->scrollToItem(list->item(row));
    return list->visualItemRect(list->item(row)).center();
  };
  const auto click = [&](const QString &partNum, Qt::KeyboardModifiers modifiers = {}) {
    const int row = RowParts(*form_).indexOf(partNum);
    ASSERT_GE(row, 0) << partNum.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rowPoint(row));
  };
  const struct {
    const char *State;
    std::function<void()> Make;
    QString Takes; // empty: nothing
  } states[] = {
      {"a part clicked", [&] { click("100-0003"); }, "100-0003"},
      {"a part clicked, then Down to the next part",
       [&] {
         const QStringList parts = RowParts(*form_);
         const int row = parts.indexOf("100-0003");
         ASSERT_EQ(parts.value(row + 1), "100-0004") << "the next row is another part";
         click("100-0003");
         QTest::keyClick(list, Qt::Key_Down);
       },
       "100-0004"},
      {"nothing clicked", [] {}, ""},
      {"a part clicked, then Ctrl+click on it",
       [&] {
         click("100-0003");
         click("100-0003", Qt::ControlModifier);
       },
       ""},
      {"a part clicked, then a search", [&] {
         click("100-0003");
         form_->P1Btn->click();
       },
       ""},
      {"a part clicked, then the window activated again",
       [&] {
         click("100-0003");
         Deactivate();
         Activate();
       },
       ""},
  };
  for (const bool enter : {true, false})
    for (const auto &state : states) {
      SCOPED_TRACE(state.State + std::string(enter ? ", Enter" : ", double click"));
      Type("res");
      form_->P5Btn->click();
      Activate();
      state.Make();
      picks_.clear();
      messages_.Clear();
      if (enter) {
        QTest::keyClick(list, Qt::Key_Return);
        // With none highlighted, Enter says why it takes nothing.
        EXPECT_EQ(messages_.Texts(), state.Takes.isEmpty()
                                         ? QStringList{"Select a part in the list first."}
                                         : QStringList{});
      } else if (!state.Takes.isEmpty()) {
        const int row = RowParts(*form_).indexOf(state.Takes);
        UserInput::DoubleClick(list->viewport(), rowPoint(row));
      } else {
        continue; // a double click always lands on a row it then highlights
      }
      QStringList taken;
      for (const TPartPick &pick : picks_)
        taken << pick.PartNum;
      EXPECT_EQ(taken, state.Takes.isEmpty() ? QStringList{} : QStringList{state.Takes});
    }
  form_->hide();
}

// Esc closes the window, as in the program's other windows, wherever the
// focus is in it: the search text, the hit list, a range button.
TEST_F(AVL_ViewTest, EscClosesTheWindowWhereverTheFocusIs) {
  Import();
  const struct {
    const char *Name;
    std::function<QWidget *()> Focus;
  } places[] = {{"search text", [this] { return static_cast<QWidget *>(form_->SearchStr); }},
                {"hit list", [this] { return static_cast<QWidget *>(form_->SearchList); }},
                {"5% button", [this] { return static_cast<QWidget *>(form_->P5Btn); }}};
  for (const auto &place : places) {
    SCOPED_TRACE(place.Name);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    QWidget *focus = place.Focus();
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form_->isVisible());
  }
}
