// The main window's plug-in commands over the job state: the file question,
// the binding to the job and the rebuild afterwards.
#include "MainScrnImport.h"
#include "GlobalData.h"
#include "ImportParts.h"
#include "Messages.h"
#include "OptionData.h"
#include "PluginHost.h"
#include "PluginTestSupport.h"
#include "TW_Data.h"
#include "UserInput.h"
#include "UtilFiles.h"

#include <QAction>
#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

using PluginTest::Install;

namespace {

// Each test gets fresh BOM and user-decal tables and an empty job; every file question is recorded
// in asked_ and answered from the front of answers_, and tree refreshes are counted, so a test can
// check what was asked, what was read and whether the view was rebuilt.
class MainScrnImportTest : public ::testing::Test {
protected:
  void SetUp() override {
    // ImportHooks is process-wide and a test may replace one of its members, so the whole set is
    // kept here and put back in TearDown.
    saved_ = ImportHooks;
    data_ = std::make_unique<TTW_Data>();
    TW_Data = data_.get();
    CreateBOMTable(*TW_Data->BOMTable);
    CreateUserDecalMapTable(*TW_Data->UDMTable);
    SetShellOpenHook([](const QString &, const QString &) {});
    // An empty queue answers with an empty string, which the commands take as a cancelled
    // question; the cancel test queues no answers and relies on this.
    SetFileChoiceHook([this](const TFileChoice &c) {
      asked_.push_back(c);
      return answers_.isEmpty() ? QString() : answers_.takeFirst();
    });
    ResetOptionRecords();
    // The parts-list question is expected at this folder without its trailing slash, while the
    // placement question opens at DefOutNetListDir below.
    SystemOptions.DefaultDir = home_.File(QStringLiteral("in")) + QLatin1Char('/');
    SystemOptions.DefOutNetListDir = home_.File(QStringLiteral("out"));
    // Each successful import should rebuild the tree exactly once, so the count must stay 0 after
    // a cancel or a refusal.
    FoundationHooks.RefreshTree = [this] { ++refreshes_; };
    JobModified = false;
    JobFileName.clear();
    // The actions are made children of owner_, so Pick can find each one by its object name and
    // trigger it as the user would.
    CreateImportActions(&owner_); // File > Import's items
  }
  // Every global a test may touch is reset here, so no plug-in setting, column map or hook carries
  // into the next test.
  void TearDown() override {
    ImportHooks = saved_;
    ResetOptionRecords();
    FoundationHooks = TFoundationHooks();
    SetFileChoiceHook(nullptr);
    SetShellOpenHook(nullptr);
    TW_Data = nullptr;
    IPL_FileName.clear();
    XYRS_FileName.clear();
    ONL_FileName.clear();
    IPLColumnMap.clear();
    XYRSColumnMap.clear();
    // The first test sets this variable for the XYRS test plug-in; unsetting it keeps it from
    // reaching later tests.
    qunsetenv("TARNWICK_TEST_XYRS_VERSION");
  }
  // The user picks the File > Import item of that object name.
  void Pick(const char *item) { ASSERT_TRUE(UserInput::Trigger(&owner_, item)) << item; }

  // Files are written under in/, the DefaultDir set in SetUp, and the full path is returned so it
  // can be queued as a file-question answer.
  QString Input(const QString &name, const QByteArray &bytes) {
    const QString path = home_.File(QStringLiteral("in/") + name);
    TestSupport::WriteAll(path, bytes);
    return path;
  }

  TestSupport::TempHome home_;
  QWidget owner_;
  std::unique_ptr<TTW_Data> data_;
  TImportHooks saved_;
  std::vector<TFileChoice> asked_;
  QStringList answers_;
  int refreshes_ = 0;
};

} // namespace

TEST_F(MainScrnImportTest, PartsListThenPlacementIntoTheJob) {
  Install(home_, QStringLiteral("IPL_Fenwold.so"));
  Install(home_, QStringLiteral("XYRS_Test.so"));
  // The stored setting names another folder and another suffix, yet the import reads through the
  // installed plug-in, and the question's title keeps the stored file name with its suffix.
  IPL_FileName = QStringLiteral("C:\\Tarnwick\\IntfTools\\IPL_Fenwold.dll");
  XYRS_FileName = PluginFolder() + QStringLiteral("XYRS_Test.so");
  answers_ << Input(QStringLiteral("board.txt"), "R12        10K              0805_R12\r\n"
                                                 "C1         100nF            0603\r\n");
  TMessageRecorder messages;
  Pick("PartsList1");
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].Title, QStringLiteral("Parts List Read: IPL_Fenwold.dll"));
  EXPECT_EQ(asked_[0].Folder, home_.File(QStringLiteral("in")));
  EXPECT_FALSE(asked_[0].Save);
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(TW_Data->BOMTable->RecordCount(), 2);
  EXPECT_TRUE(JobModified);
  EXPECT_EQ(refreshes_, 1);
  EXPECT_TRUE(JobOptions.IPL_FileStamp.startsWith(QStringLiteral("board.txt ")));
  EXPECT_EQ(IPLColumnMap, QString()); // what the plug-in left in the hand-over file

  // The values checked after this pick depend on it: ForceCWTop is expected to stay false and
  // ForceCWBot to become true.
  qputenv("TARNWICK_TEST_XYRS_VERSION", "1 CCW CW");
  answers_ << Input(QStringLiteral("xy.txt"), "R12 100 200 90 BOTTOM\r\nC1 10 20 0 TOP\r\n");
  Pick("XYRotSide1");
  EXPECT_EQ(asked_.back().Title, QStringLiteral("XYRS List Read: XYRS_Test.so"));
  EXPECT_EQ(asked_.back().Folder, home_.File(QStringLiteral("out")));
  EXPECT_FALSE(JobOptions.ForceCWTop);
  EXPECT_TRUE(JobOptions.ForceCWBot);
  EXPECT_TRUE(JobOptions.XYRS_FileStamp.startsWith(QStringLiteral("xy.txt ")));
  TDataTable &bom = *TW_Data->BOMTable;
  ASSERT_TRUE(bom.Locate(QStringLiteral("RefStr"), {QStringLiteral("R12")}));
  // R12's 90 on BOTTOM is stored as 270 (360 - 90) once ForceCWBot is set, and its side as "B".
  EXPECT_EQ(bom.FieldByName(QStringLiteral("Rotation")).AsInteger(), 270);
  EXPECT_EQ(bom.FieldByName(QStringLiteral("Side")).AsString(), QStringLiteral("B"));
  EXPECT_EQ(refreshes_, 2);
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(MainScrnImportTest, CancelledQuestionsAndRefusedPluginsChangeNothing) {
  for (const char *plugin : {"IPL_Test.so", "XYRS_Test.so", "ONL_Test.so"})
    Install(home_, QLatin1String(plugin));
  IPL_FileName = QStringLiteral("IPL_Test.so");
  XYRS_FileName = QStringLiteral("XYRS_Test.so");
  ONL_FileName = QStringLiteral("ONL_Test.so");
  TMessageRecorder messages;
  // With no answers queued, each of the three commands asks once, gets an empty answer and must
  // leave the job untouched.
  Pick("PartsList1"); // no answer: cancelled
  Pick("XYRotSide1");
  Pick("DrivePCB");
  EXPECT_EQ(asked_.size(), 3u);
  EXPECT_TRUE(messages.Texts().isEmpty());
  EXPECT_EQ(refreshes_, 0);
  EXPECT_FALSE(JobModified);

  // A job that names a plug-in elsewhere is refused before any file is asked for.
  IPL_FileName = home_.File(QStringLiteral("IPL_Test.so"));
  // The plug-in file exists and is a real built plug-in, so the refusal comes from where it lies,
  // outside the plug-in folder; no fourth question is asked.
  QFile::copy(PluginTest::BuiltPlugin(QStringLiteral("IPL_Test.so")), IPL_FileName);
  Pick("PartsList1");
  EXPECT_EQ(asked_.size(), 3u);
  ASSERT_EQ(messages.Texts().size(), 1);
  EXPECT_TRUE(
      messages.Texts().first().startsWith(QStringLiteral("Plug-in missing or not loadable: ") + IPL_FileName));
  EXPECT_EQ(TW_Data->BOMTable->RecordCount(), 0);
  EXPECT_EQ(refreshes_, 0);
}

// Without a plug-in of its kind a command says which setting and folder,
// and asks for no file it could not read.
TEST_F(MainScrnImportTest, WithoutItsPluginACommandAsksForNoFile) {
  // Each case pairs a command with the setting it reads and that setting's name, so one loop
  // checks all three kinds.
  const struct {
    void (*Command)(QWidget *);
    QString *Setting;
    const char *Name;
  } cases[] = {{&PartsList1Click, &IPL_FileName, "IPL_FileName"},
               {&XYRotSide1Click, &XYRS_FileName, "XYRS_FileName"},
               {&DrivePCBClick, &ONL_FileName, "ONL_FileName"}};
  for (const auto &c : cases) {
    // Both an empty setting and a name with no installed file must give exactly one message that
    // names the setting and the plug-in folder.
    for (const QString &stored : {QString(), QStringLiteral("Missing.so")}) {
      SCOPED_TRACE(std::string(c.Name) + " " + stored.toStdString());
      *c.Setting = stored;
      TMessageRecorder messages;
      // The command is called directly with no parent, bypassing the menu, so nothing but the
      // missing plug-in decides the outcome.
      c.Command(nullptr);
      EXPECT_TRUE(asked_.empty());
      ASSERT_EQ(messages.Texts().size(), 1);
      EXPECT_TRUE(messages.Texts().first().contains(QLatin1String(c.Name)));
      EXPECT_TRUE(messages.Texts().first().contains(PluginFolder()));
      EXPECT_FALSE(JobModified);
    }
  }
}

TEST_F(MainScrnImportTest, OutputNetlistAsksForMissingFilesAndRemembersTheOutput) {
  Install(home_, QStringLiteral("ONL_Test.so"));
  ONL_FileName = QStringLiteral("ONL_Test.so");
  const QString in = Input(QStringLiteral("board.asc"), "*PADS*\r\n");
  QDir().mkpath(home_.File(QStringLiteral("out")));
  const QString out = home_.File(QStringLiteral("out/new.asc"));
  // Two answers are queued because the netlist command asks for the input file first and then for
  // the output file.
  answers_ << in << out;
  TMessageRecorder messages;
  Pick("DrivePCB");
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asked_[0].Title, QStringLiteral("Open Net List File for Input"));
  EXPECT_EQ(asked_[1].Title, QStringLiteral("Select Netlist File (*.asc) for Output"));
  EXPECT_TRUE(asked_[1].Save);
  EXPECT_EQ(JobOptions.OutputNetlistFileName, out);
  EXPECT_TRUE(JobModified);
  // The ONL test plug-in writes one line naming its input file, which shows that the chosen input
  // path reached it unchanged.
  EXPECT_EQ(TestSupport::ReadAll(out), "INPUT " + in.toUtf8() + "\r\n");
}

TEST_F(MainScrnImportTest, MenuItemsAndMrp) {
  QWidget owner;
  // A separate owner gives a fresh set of actions whose order is checked: index 2 is MRP.
  const QList<QAction *> actions = CreateImportActions(&owner);
  QStringList names;
  for (QAction *a : actions)
    names << a->objectName() + QLatin1Char('=') + a->text();
  EXPECT_EQ(names, QStringList({QStringLiteral("PartsList1=Parts List"),
                                QStringLiteral("XYRotSide1=X/Y Rot Side"),
                                QStringLiteral("MRPImport=MRP Data"),
                                QStringLiteral("DrivePCB=Netlist to PCB Design")}));
  EXPECT_EQ(actions[0]->statusTip(),
            QStringLiteral("Read Input Parts List using the chosen parts-list plug-in"));
  TMessageRecorder messages;
  // MRP import only shows a message; nothing is read.
  actions[2]->trigger();
  EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("We Don't Do MRP Import Right Now!")});
}

TEST_F(MainScrnImportTest, AFailureMidwayKeepsWhatWasWrittenMarkedForSaving) {
  Install(home_, QStringLiteral("XYRS_Test.so"));
  XYRS_FileName = QStringLiteral("XYRS_Test.so");
  for (const char *ref : {"R1", "R2"}) {
    TDataTable &bom = *TW_Data->BOMTable;
    bom.Append();
    bom.FieldByName(QStringLiteral("RefStr")).SetAsString(QString::fromLatin1(ref));
    bom.Post();
  }
  // R2's package is one whose lookup fails.
  TDataTable &bom = *TW_Data->BOMTable;
  ASSERT_TRUE(bom.Locate(QStringLiteral("RefStr"), {QStringLiteral("R2")}));
  bom.Edit();
  bom.FieldByName(QStringLiteral("Package")).SetAsString(QStringLiteral("GONE"));
  bom.Post();
  // Only the package "GONE" throws; every other lookup reports not found, so R1 goes through
  // before R2 fails.
  ImportHooks.FindPackageSMT = [](const QString &package, bool &) -> bool {
    if (package == QLatin1String("GONE"))
      throw std::runtime_error("package library gone");
    return false;
  };
  answers_ << Input(QStringLiteral("xy.txt"), "R1 10 20 0 TOP\r\nR2 5 1 0 TOP\r\n");
  TMessageRecorder messages;
  Pick("XYRotSide1");
  // One error message is expected, and R1's coordinates, written before the failure, stay in the
  // table with the job marked modified so they can still be saved.
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_EQ(messages.Messages()[0].Type, TMsgDlgType::mtError);
  EXPECT_TRUE(JobModified);
  ASSERT_TRUE(TW_Data->BOMTable->Locate(QStringLiteral("RefStr"), {QStringLiteral("R1")}));
  EXPECT_EQ(TW_Data->BOMTable->FieldByName(QStringLiteral("XLocation")).AsInteger(), 10);
}
