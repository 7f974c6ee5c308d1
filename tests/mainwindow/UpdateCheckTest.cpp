// "Check for Updates" and "Rebuild Srch Engines" on the installed program,
// against an FTP and an HTTP server on 127.0.0.1.
#include "AVL_View.h"
#include "GlobalData.h"
#include "HomeFiles.h"
#include "LoopbackServers.h"
#include "MainScrn.h"
#include "Messages.h"
#include "PDFViewer.h"
#include "PV_DMod.h"
#include "PackRec.h"
#include "Settings.h"
#include "StartUp.h"
#include "SoundPackage.h"
#include "TestArchives.h"
#include "TestSigning.h"
#include "TestSupport.h"
#include "UpdateSignature.h"
#include "UtilFiles.h"
#include "VA4_Import.h"
#include "Wait.h"
#include "WebUpdate.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using TestSupport::ReadAll;
using TestSupport::WriteAll;

// The advice line that closes a failed check's message when the network is at fault; tests look
// for it to tell a failed transfer from an archive that arrived but was refused.
const QString FtpFailed = "FTP Failed. Check Network and Retry.";

// Each test runs the installed program from a temporary home against a loopback FTP root in
// `server`, with `messages` answering every box and `opened` collecting every document the program
// hands to the shell.
class UpdateCheck : public ::testing::Test {
protected:
  // The order matters: HomeDir must point at the installed base before settings are reset and the
  // first-start shuffle runs. That shuffle must report a fresh install, or the test stops.
  void SetUp() override {
    QString output;
    ASSERT_TRUE(TestSupport::InstallIntoHome(home.Path(), &output)) << output.toStdString();
    HomeDir = BaseFolder();
    ResetSettingTargets();
    ASSERT_EQ(FirstStartShuffle(HomeDir), TFirstStart::FreshInstall);
    FreshInstall = true;
    // Installed before the windows are created, so every document opened from here on lands in
    // `opened` instead of reaching the desktop; the returned hook is put back in TearDown.
    previousShell = SetShellOpenHook([this](const QString &, const QString &doc) { opened << doc; });
    windows = std::make_unique<TStartUpWindows>();
    windows->Create();
    windows->PrepareRun();
    // The served tree gets a PackPDFs folder up front. NewerPdfsAreFetchedAskingFromTen empties it
    // and makes it again for each of its cases.
    ASSERT_TRUE(QDir().mkpath(server.filePath("PackPDFs")));
    // Nothing answers on the update address unless a test serves it.
    UpdateInfoURL = TestSupport::ClosedLoopbackUrl("http") + "/Tarnwick.INF";
    // Drops whatever the start-up showed, so each test's expected message lists hold only what its
    // own clicks caused.
    messages.Clear();
  }

  // The windows go first, while the test's hook is still in place; TARNWICK_DEV is unset because
  // ADevelopmentCopyDownloadsOnlyWithAlt sets it and later tests must see an ordinary install.
  void TearDown() override {
    windows.reset();
    SetShellOpenHook(previousShell);
    qunsetenv("TARNWICK_DEV");
  }

  // Starts the FTP server on the `server` folder and points the program's FTP globals at it; -1
  // leaves the transfer whole, while ACutTransferKeepsTheLastArchive passes 1000.
  void Serve(int cutAfter = -1) {
    ASSERT_TRUE(ftp.Start(server.path(), cutAfter)) << ftp.Output().toStdString();
    FTPServer = ftp.Url();
    FTPUser = ftp.User;
    FTPPassword = ftp.Password;
  }
  // Writes `name`.zip into the served root, holding exactly one entry, `name`.txt, with the given
  // packages; the default name is the ordinary package archive, and
  // ADevelopmentCopyDownloadsOnlyWithAlt also serves WebPackDataTest.
  void ServeArchive(const QStringList &packages, const QString &name = "WebPackData") {
    ASSERT_TRUE(TestSupport::WriteZip(server.filePath(name + ".zip"),
                                      {{name + ".txt", TestSupport::PackDataText(packages)}}));
  }
  // HomeDir already ends in a separator, so Data("Log.txt") gives HomeDir + "Data/Log.txt".
  QString Data(const QString &name) const { return HomeDir + "Data/" + name; }
  // Clicks the real button so its own handler runs; Alt is the modifier the full-read tests pass.
  void Click(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(MainForm->UpdateCheckBtn, Qt::LeftButton, modifiers);
  }
  // True only when the record PackFind filled from PVData carries the very name asked for.
  static bool HasPackage(const QString &name) {
    TPackageRec rec;
    PackFind(*PVData, name, rec);
    return rec.Package == name;
  }

  TestSupport::TempHome home;
  QTemporaryDir server;
  TestSupport::TLoopbackFtp ftp;
  TMessageRecorder messages;
  std::unique_ptr<TStartUpWindows> windows;
  TShellOpenHook previousShell;
  // Each document the program asked the shell to open, in order.
  QStringList opened;
};

TEST_F(UpdateCheck, DownloadsUnpacksAndMergesThePackageData) {
  ServeArchive({"UPD_A", "UPD_B", "UPD_C"});
  FTPLogging = true;
  Serve();
  // Answers Yes to "Show Log File?", so the log is expected in `opened`.
  messages.QueueAnswer(mrYes); // show the log
  Click();
  EXPECT_EQ(messages.Texts(),
            (QStringList{"3 New Packages. 0 Deleted. Show Log File?",
                         "3 New Packages Found.  \r\n0 Packages Deleted"}));
  EXPECT_EQ(opened, QStringList{Data("Log_PackReadIn.txt")});
  EXPECT_TRUE(ReadAll(Data("Log_PackReadIn.txt")).startsWith("              Input Packages Read\r\n\r\n"));
  EXPECT_TRUE(HasPackage("UPD_A") && HasPackage("UPD_C"));
  EXPECT_TRUE(QFileInfo(Data("WebPackData.txt")).isFile());
  EXPECT_FALSE(WaitForm->isVisible());
  EXPECT_FALSE(UpdateRunning);
  const QByteArray log = ReadAll(Data("Log_FTP_ReadPackData.txt"));
  // The FTP log must show the password masked, and no file under Data or PackPDFs may hold it in
  // clear.
  EXPECT_TRUE(log.contains("PASS ****")) << log.toStdString();
  for (const QString &folder : {HomeDir + "Data/", HomeDir + "PackPDFs/"})
    for (const QString &file : QDir(folder).entryList(QDir::Files))
      EXPECT_FALSE(ReadAll(folder + file).contains(ftp.Password.toUtf8())) << file.toStdString();

  // Once more: nothing new.
  messages.Clear();
  // The same archive is still served, so a second check finds no new packages.
  Click();
  EXPECT_EQ(messages.Texts(), QStringList{"No New Packages Found."});
}

TEST_F(UpdateCheck, ServerDownUsesTheLastArchive) {
  ASSERT_TRUE(TestSupport::WriteZip(Data("WebPackData.zip"),
                                    {{"WebPackData.txt", TestSupport::PackDataText({"OLD_1"})}}));
  // Nothing listens at this address, so both FTP steps fail while the archive written above is
  // still read.
  FTPServer = TestSupport::ClosedLoopbackUrl("ftp");
  Click();
  // What was read from the last archive, then one message with all that failed.
  EXPECT_EQ(messages.Texts(),
            (QStringList{"1 New Packages. 0 Deleted. Show Log File?",
                         "1 New Packages Found.  \r\n0 Packages Deleted",
                         "Check for Updates Failed:\r\nFailed FTP Connection for PackPDFs\r\n"
                         "Failed FTP Connection for Package Data\r\n" + FtpFailed}));
  EXPECT_TRUE(HasPackage("OLD_1"));
  EXPECT_FALSE(WaitForm->isVisible());
}

TEST_F(UpdateCheck, ACutTransferKeepsTheLastArchive) {
  ASSERT_TRUE(TestSupport::WriteZip(Data("WebPackData.zip"),
                                    {{"WebPackData.txt", TestSupport::PackDataText({"OLD_1"})}}));
  // Kept to prove the cut download never replaced the last good archive.
  const QByteArray lastGood = ReadAll(Data("WebPackData.zip"));
  QStringList many;
  // 400 package names make the archive large enough that the cut falls inside the transfer.
  for (int i = 0; i < 400; ++i)
    many << QString("NEW_%1").arg(i);
  ServeArchive(many);
  // Guards the test itself: an archive of 2000 bytes or fewer might not be cut at all by
  // Serve(1000).
  ASSERT_GT(QFileInfo(server.filePath("WebPackData.zip")).size(), 2000);
  Serve(1000);
  Click();
  ASSERT_EQ(messages.Texts().size(), 1) << messages.Texts().join("|").toStdString();
  EXPECT_TRUE(messages.Texts()[0].startsWith("Check for Updates Failed:\r\n"));
  EXPECT_TRUE(messages.Texts()[0].contains("WebPackData.zip")) << messages.Texts()[0].toStdString();
  EXPECT_TRUE(messages.Texts()[0].endsWith(FtpFailed));
  EXPECT_EQ(ReadAll(Data("WebPackData.zip")), lastGood);
  // No partial download file may be left next to the archive.
  EXPECT_TRUE(QDir(QFileInfo(Data("WebPackData.zip")).path()).entryList({"*.part"}).isEmpty());
  EXPECT_FALSE(HasPackage("NEW_1"));
  EXPECT_FALSE(WaitForm->isVisible());
  EXPECT_FALSE(UpdateRunning);
}

// A refused archive changes nothing: the last good archive and the last
// text file stay, no package is read, the user is told why; with the server
// down later, the last good archive is read.
TEST_F(UpdateCheck, BadArchivesAreRefused) {
  ASSERT_TRUE(TestSupport::WriteZip(Data("WebPackData.zip"),
                                    {{"WebPackData.txt", TestSupport::PackDataText({"OLD_1"})}}));
  const QByteArray lastGood = ReadAll(Data("WebPackData.zip"));
  const QByteArray packages = TestSupport::PackDataText({"EVIL_1"});
  // Each case is an archive that transfers fine but must be refused: entries that leave the
  // folder, an absolute path, a symlink, no package entry, or bytes that only begin like a zip.
  const struct {
    const char *what;
    std::vector<TestSupport::TZipEntry> entries;
    const char *message;
  } cases[] = {
      {"escape", {{"WebPackData.txt", packages}, {"../../escaped.txt", "x"}}, "Unsafe Entry"},
      {"absolute", {{"WebPackData.txt", packages}, {"/tmp/tarnwick-abs.txt", "x"}}, "Unsafe Entry"},
      {"symlink", {{"WebPackData.txt", "/etc/passwd", true}}, "Unsafe Entry"},
      {"missing entry", {{"Other.txt", packages}}, "Holds No WebPackData.txt"},
      {"damaged", {}, "Package Data Archive Damaged"},
  };
  Serve();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Written before every case, so each one proves the refused archive did not overwrite the last
    // text file.
    WriteAll(Data("WebPackData.txt"), "last text");
    // An empty entry list stands for the damaged case: a header-like start followed by no archive.
    if (c.entries.empty())
      WriteAll(server.filePath("WebPackData.zip"), "PK\x03\x04 not an archive at all");
    else
      ASSERT_TRUE(TestSupport::WriteZip(server.filePath("WebPackData.zip"), c.entries));
    messages.Clear();
    Click();
    ASSERT_EQ(messages.Texts().size(), 1) << messages.Texts().join("|").toStdString();
    EXPECT_TRUE(messages.Texts()[0].contains(c.message)) << messages.Texts()[0].toStdString();
    // The transfer worked: no network advice.
    EXPECT_FALSE(messages.Texts()[0].contains(FtpFailed)) << messages.Texts()[0].toStdString();
    EXPECT_EQ(ReadAll(Data("WebPackData.txt")), "last text");
    EXPECT_FALSE(HasPackage("EVIL_1"));
    EXPECT_FALSE(QFileInfo::exists(HomeDir + "escaped.txt"));
    EXPECT_FALSE(WaitForm->isVisible());
    EXPECT_EQ(ReadAll(Data("WebPackData.zip")), lastGood);
    // Exactly these two files may remain, so nothing refused was left behind under a WebPackData
    // name.
    EXPECT_EQ(QDir(HomeDir + "Data").entryList({"WebPackData*"}, QDir::Files),
              (QStringList{"WebPackData.txt", "WebPackData.zip"}));
  }
  // With the server gone, the check falls back to the last good archive, which still yields OLD_1
  // and never EVIL_1.
  FTPServer = TestSupport::ClosedLoopbackUrl("ftp");
  messages.Clear();
  Click();
  EXPECT_TRUE(HasPackage("OLD_1"));
  EXPECT_FALSE(HasPackage("EVIL_1"));
}

TEST_F(UpdateCheck, ADevelopmentCopyDownloadsOnlyWithAlt) {
  // Marks the run as a development copy for this test only; TearDown removes it.
  qputenv("TARNWICK_DEV", "1");
  ServeArchive({"REAL_1"});
  ServeArchive({"TEST_1"}, "WebPackDataTest");
  // A newer program on offer: a development copy never looks.
  QTemporaryDir web;
  WriteAll(web.filePath("Tarnwick.INF"), "VERSION=99.0.0.0\r\n");
  TestSupport::TLoopbackHttp http;
  ASSERT_TRUE(http.Start(web.path()));
  UpdateInfoURL = http.Url() + "/Tarnwick.INF";
  Serve();
  Click();
  // A plain click refuses outright and fetches no archive.
  EXPECT_EQ(messages.Texts(), QStringList{"Development Users Cannot Download."});
  EXPECT_FALSE(QFileInfo::exists(Data("WebPackData.zip")));

  messages.Clear();
  // Yes to the full read; the development copy then reads the test archive, not the real one, and
  // keeps no WebPackData.zip.
  messages.QueueAnswer(mrYes); // full package read
  Click(Qt::AltModifier);
  EXPECT_EQ(messages.Texts(),
            (QStringList{"Full Package Read? Takes several minutes.",
                         "1 New Packages. 0 Deleted. Show Log File?",
                         "1 New Packages Found.  \r\n0 Packages Deleted"}));
  EXPECT_TRUE(HasPackage("TEST_1"));
  EXPECT_FALSE(HasPackage("REAL_1"));
  EXPECT_FALSE(QFileInfo::exists(Data("WebPackData.zip")));
  EXPECT_FALSE(QFileInfo::exists(Data("Log_UpdateCode.txt")));
}

// No to the full-read question must stop before any file is fetched and leave no trace for the
// next click.
TEST_F(UpdateCheck, AltAndNoToTheFullReadStopsBeforeTheDownload) {
  ServeArchive({"REAL_1"});
  Serve();
  messages.QueueAnswer(mrNo);
  Click(Qt::AltModifier);
  EXPECT_EQ(messages.Texts(), QStringList{"Full Package Read? Takes several minutes."});
  EXPECT_FALSE(QFileInfo::exists(Data("WebPackData.zip")));
  EXPECT_FALSE(QFileInfo::exists(Data("Log_UpdateCode.txt")));
  // The next click without Alt is an ordinary one.
  messages.Clear();
  Click();
  // Without Alt the question does not come back; the first box is the ordinary result of reading
  // REAL_1.
  EXPECT_EQ(messages.Texts().value(0), "1 New Packages. 0 Deleted. Show Log File?");
}

// Nine newer PDFs come without a question; ten or more ask, with a minute
// for every 40 begun. Only the small counts are fetched: a No leaves the
// large ones on the server, their question is what is checked.
TEST_F(UpdateCheck, NewerPdfsAreFetchedAskingFromTen) {
  ServeArchive({});
  Serve();
  // The expected minutes match count / 40 + 1 with whole-number division: 10 and 39 give 1, 40
  // gives 2, 80 gives 3.
  const struct {
    int count;
    const char *question;
    std::vector<TModalResult> answers;
  } cases[] = {{9, nullptr, {mrYes}},
               {10, "Download of 10  ( 1 Minutes.)", {mrNo, mrYes}},
               {39, "Download of 39  ( 1 Minutes.)", {mrNo}},
               {40, "Download of 40  ( 2 Minutes.)", {mrNo}},
               {80, "Download of 80  ( 3 Minutes.)", {mrNo}}};
  const QString local = HomeDir + "PackPDFs/";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.count);
    // Both folders start empty for each case, so `fetched` counts only this case's files.
    QDir(server.filePath("PackPDFs")).removeRecursively();
    QDir(local).removeRecursively();
    QDir().mkpath(server.filePath("PackPDFs"));
    for (int i = 0; i < c.count; ++i)
      WriteAll(server.filePath(QString("PackPDFs/P%1.pdf").arg(i)), "pdf");
    for (TModalResult answer : c.answers) {
      messages.Clear();
      // An answer is queued only where a question is expected; the nine-file case must download
      // with no box to answer.
      if (c.question)
        messages.QueueAnswer(answer);
      Click();
      EXPECT_EQ(messages.Texts().value(0), c.question ? c.question : "No New Packages Found.");
      const int fetched = QDir(local).entryList({"P*.pdf"}, QDir::Files).size();
      // Yes, or no question at all, must bring every file over; No must bring none.
      EXPECT_EQ(fetched, answer == mrYes ? c.count : 0);
    }
  }
}

TEST_F(UpdateCheck, RebuildSrchEnginesAsksThenRebuilds) {
  QAction *item = MainForm->findChild<QAction *>("RebuildSrch");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->text(), "Rebuild Srch Engines");
  WriteAll(Data("Log_StartUp.txt"), "");
  // No answer is queued, so the recorder answers with its default, recorded as No, and nothing may
  // be rebuilt.
  item->trigger();
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_EQ(messages.Messages()[0].Text,
            "Full Search Engine Rebuild can take several minutes.\n\r                    Continue?");
  EXPECT_EQ(messages.Messages()[0].Answer, mrNo);
  EXPECT_FALSE(ReadAll(Data("Log_StartUp.txt")).contains("Indexers OkToRun"));
  messages.Clear();
  messages.QueueAnswer(mrYes);
  ASSERT_TRUE(SearchForm);
  // Started by hand so the test can show a confirmed rebuild stops the pending lookup.
  SearchForm->SrchTimer->start();
  item->trigger();
  EXPECT_FALSE(SearchForm->SrchTimer->isActive()) << "the lookup's debounce stopped";
  const QByteArray log = ReadAll(Data("Log_StartUp.txt"));
  EXPECT_TRUE(log.contains("Deleting all previous Indexing")) << log.toStdString();
  EXPECT_TRUE(log.contains("Indexers OkToRun"));
  EXPECT_TRUE(log.contains("PVData Read Done"));
  EXPECT_TRUE(log.contains("Completed Resync of PackageData"));
  // The import window showed the count and went again.
  ASSERT_TRUE(VA4_Form);
  EXPECT_FALSE(VA4_Form->isVisible());
}

// ---- The program's own code ------------------------------------------------

class CodeUpdate : public UpdateCheck {
protected:
  void SetUp() override {
    UpdateCheck::SetUp();
    ASSERT_TRUE(http.Start(web.path())) << http.Output().toStdString();
    UpdateInfoURL = http.Url() + "/Tarnwick.INF";
    MainForm->WebUpdate1.PublicKey = maker.PublicHex();
  }
  // The control file (signed by the given key, or not at all) and the file.
  void Offer(const QString &target, const QByteArray &bytes, const TestSupport::TKeyPair *signer,
             const QString &sha = QString()) {
    // The file is served under the last part of its target, with backslashes read as separators:
    // "{INTF}IPL_New.so" is served as is, "{INTF}../IPL_New.so" as "IPL_New.so".
    WriteAll(web.filePath(QFileInfo(QString(target).replace('\\', '/')).fileName()), bytes);
    // The control file names one file with its size and SHA-256; a given `sha` replaces the true
    // hash, which is how the mismatch case is made.
    const QByteArray control = "VERSION=99.1.0.0\r\nFILE " + target.toUtf8() + " " +
                               QByteArray::number(bytes.size()) + " " +
                               (sha.isEmpty() ? Sha256Hex(bytes) : sha).toLatin1() + "\r\n";
    WriteAll(web.filePath("Tarnwick.INF"), control);
    // Removed every time, so an unsigned offer never reuses the signature left by an earlier case
    // in the same folder.
    QFile::remove(web.filePath("Tarnwick.INF.sig"));
    if (signer)
      WriteAll(web.filePath("Tarnwick.INF.sig"), signer->Sign(control));
  }

  QTemporaryDir web;
  TestSupport::TLoopbackHttp http;
  TestSupport::TKeyPair maker, stranger;
};

TEST_F(CodeUpdate, ASignedUpdateInstallsIntoIntfTools) {
  ServeArchive({});
  Serve();
  Offer("{INTF}IPL_New.so", "new plug-in", &maker);
  // The replaced file keeps its run bit.
  WriteAll(HomeDir + "IntfTools/IPL_New.so", "old plug-in");
  QFile::setPermissions(HomeDir + "IntfTools/IPL_New.so",
                        QFile::permissions(HomeDir + "IntfTools/IPL_New.so") | QFile::ExeOwner);
  // OK to the package result, then Yes to downloading the new code.
  messages.QueueAnswer(mrOk); // "No New Packages Found."
  messages.QueueAnswer(mrYes);
  Click();
  EXPECT_EQ(messages.Texts(), (QStringList{"No New Packages Found.",
                                           "New Code Detected. Download and Execute?",
                                           "Tarnwick Code Version 99.1.0.0 Installed."}));
  EXPECT_EQ(ReadAll(HomeDir + "IntfTools/IPL_New.so"), "new plug-in");
  EXPECT_TRUE(QFile::permissions(HomeDir + "IntfTools/IPL_New.so") & QFile::ExeOwner);
  // Neither leftover download names nor working files may remain once the update is in place.
  EXPECT_TRUE(QDir(HomeDir + "IntfTools").entryList({"*.update", "*.tarnwick-new"}).isEmpty());
  EXPECT_TRUE(QDir(HomeDir + "Data").entryList({"Update_*", "Update-*"}).isEmpty());
  EXPECT_TRUE(ReadAll(Data("Log_UpdateCode.txt")).contains("Installed"));
  EXPECT_TRUE(ReadAll(Data("Log_StartUp.txt")).contains("Newer Version Offered: 99.1.0.0"));
}

// A copy failing half-way installs nothing: the file copied before the
// failure is not swapped in either.
TEST_F(CodeUpdate, AFailedCopyLeavesEveryInstalledFileAsItWas) {
  WriteAll(HomeDir + "IntfTools/IPL_Old.so", "old plug-in");
  // A plain file where the second target needs a folder makes the second copy fail after the first
  // has succeeded.
  WriteAll(HomeDir + "IntfTools/blocked", "a file where a folder is needed");
  const QByteArray first = "new plug-in", second = "other plug-in";
  WriteAll(web.filePath("{INTF}IPL_Old.so"), first);
  WriteAll(web.filePath("IPL_X.so"), second);
  // Written by hand because Offer names only one file; served names follow the same last-part rule
  // as in Offer.
  const QByteArray control =
      "VERSION=99.1.0.0\r\nFILE {INTF}IPL_Old.so " + QByteArray::number(first.size()) + " " +
      Sha256Hex(first).toLatin1() + "\r\nFILE {INTF}blocked/IPL_X.so " +
      QByteArray::number(second.size()) + " " + Sha256Hex(second).toLatin1() + "\r\n";
  WriteAll(web.filePath("Tarnwick.INF"), control);
  WriteAll(web.filePath("Tarnwick.INF.sig"), maker.Sign(control));
  messages.QueueAnswer(mrYes);
  // Called directly, so the code step runs without the package check in front of it.
  EXPECT_FALSE(MainForm->CheckForNewCode());
  ASSERT_FALSE(messages.Texts().isEmpty());
  EXPECT_TRUE(messages.Texts().last().contains("Not Installed")) << messages.Texts().last().toStdString();
  EXPECT_EQ(ReadAll(HomeDir + "IntfTools/IPL_Old.so"), "old plug-in");
  EXPECT_TRUE(QDir(HomeDir + "IntfTools").entryList({"*.update", "*.tarnwick-new"}).isEmpty());
  EXPECT_TRUE(QDir(HomeDir + "Data").entryList({"Update_*", "Update-*"}).isEmpty());
}

// What cannot be trusted is never installed; the user only hears that a
// newer version exists.
TEST_F(CodeUpdate, AnUntrustedUpdateIsOnlyAnnounced) {
  const struct {
    const char *what;
    const char *target;
    bool signedByMaker, signedByStranger, badHash;
    bool asked;
  } cases[] = {
      {"unsigned", "{INTF}IPL_New.so", false, false, false, false},
      {"wrong key", "{INTF}IPL_New.so", false, true, false, false},
      {"hash mismatch", "{INTF}IPL_New.so", true, false, true, true},
      {"escape", "{INTF}../IPL_New.so", true, false, false, false},
      {"escape without prefix", "../IPL_New.so", true, false, false, false},
      {"absolute", "/tmp/IPL_New.so", true, false, false, false},
      {"unknown prefix", "{WINDIR}IPL_New.so", true, false, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Signed by maker, by stranger, or not at all; the bad hash is 64 hex digits, the right length
    // but not the file's hash.
    Offer(c.target, "new plug-in", c.signedByMaker ? &maker : c.signedByStranger ? &stranger : nullptr,
          c.badHash ? QString(64, 'a') : QString());
    messages.Clear();
    messages.QueueAnswer(mrYes);
    MainForm->CheckForNewCode();
    const QStringList texts = messages.Texts();
    ASSERT_FALSE(texts.isEmpty());
    // Only the hash case gets as far as asking: its signature and target pass, and the hash is
    // checked only after the Yes.
    EXPECT_EQ(texts.contains("New Code Detected. Download and Execute?"), c.asked);
    EXPECT_TRUE(texts.last().startsWith("New Tarnwick Code Detected: Version 99.1.0.0."))
        << texts.last().toStdString();
    EXPECT_FALSE(QFileInfo::exists(HomeDir + "IntfTools/IPL_New.so"));
    EXPECT_FALSE(QFileInfo::exists(HomeDir + "IPL_New.so"));
    EXPECT_FALSE(QFileInfo::exists("/tmp/IPL_New.so"));
    EXPECT_TRUE(QDir(HomeDir + "Data").entryList({"Update_*", "Update-*"}).isEmpty());
  }
}

TEST(UpdateTargets, PrefixesInAnyCaseAndNothingOutside) {
  // The four folders are, in order, the base, the package folder, the interface-tools folder and
  // the program folder.
  const TUpdateFolders f{"/base/", "/packs/", "/base/IntfTools/", "/prog/"};
  const struct {
    const char *target;
    const char *path;
  } cases[] = {
      {"{DATA}Data\\Rules.txt", "/base/Data/Rules.txt"},
      {"{data}Data/Rules.txt", "/base/Data/Rules.txt"},
      {"{DaTa}\\readme.txt", "/base/readme.txt"},
      {"{PACKDATA}PackData.db", "/packs/PackData.db"},
      {"{PackData}PackData.db", "/packs/PackData.db"},
      {"{INTF}IPL_X.so", "/base/IntfTools/IPL_X.so"},
      {"{intf}IPL_X.so", "/base/IntfTools/IPL_X.so"},
      {"tarnwick", "/prog/tarnwick"},
      {"{INTF}../x", ""},
      {"{DATA}Data/../../x", ""},
      {"../x", ""},
      {"/etc/x", ""},
      {"\\\\server\\x", ""},
      {"c:\\x", ""},
      {"{OTHER}x", ""},
      {"{DATA}", ""},
      {"{DATA", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ConvertUpdateTarget(c.target, f), c.path) << c.target;
  // With no program folder, a target without a prefix has nowhere to go and is refused.
  EXPECT_EQ(ConvertUpdateTarget("tarnwick", {"/base/", "", "/i/", ""}), "");
  EXPECT_TRUE(IsNewerVersion("1.0.0.1", "1.0.0.0"));
  EXPECT_TRUE(IsNewerVersion("1.10", "1.9.9.9"));
  EXPECT_FALSE(IsNewerVersion("1.0", "1.0.0.0"));
  EXPECT_FALSE(IsNewerVersion("0.9.9.9", "1.0.0.0"));
}

} // namespace
