// The FTP and HTTP client against servers on 127.0.0.1.
#include "NetClient.h"

#include "LoopbackServers.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <utime.h>

namespace {

// Sets both access and modification time of a file to the given instant, so the server has a known
// time to report.
void SetTime(const QString &path, const QDateTime &utc) {
  struct utimbuf times;
  // utime takes whole seconds, so the compared time must have no milliseconds to come back exactly
  // equal.
  times.actime = times.modtime = time_t(utc.toSecsSinceEpoch());
  ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0);
}

// root is the tree the loopback FTP server serves and local is where downloads go; each test gets
// fresh temporary folders.
class NetClientTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The empty sub folder is there so that listings must leave out directories.
    ASSERT_TRUE(QDir(root.path()).mkpath("PackPDFs/sub"));
    TestSupport::WriteAll(root.filePath("PackPDFs/A Sheet.pdf"), "first");
    TestSupport::WriteAll(root.filePath("PackPDFs/b.PDF"), "second");
    // 200000 bytes is far more than the 1000 used below both for cutting the transfer and as a
    // size limit.
    TestSupport::WriteAll(root.filePath("archive.zip"), QByteArray(200000, 'z'));
    SetTime(root.filePath("PackPDFs/A Sheet.pdf"), when);
  }

  QTemporaryDir root, local;
  // A UTC time with whole seconds, so the round trip through utime and the server keeps it exact.
  const QDateTime when = QDateTime(QDate(2024, 10, 27), QTime(1, 10, 5), Qt::UTC);
};

// Both ways of listing give the plain files with their UTC times.
TEST_F(NetClientTest, ListsPlainFilesWithTheirTimesWithAndWithoutMlsd) {
  // The same checks run against a server offering MLSD and one started without it, where the
  // client must fall back to NLST and MDTM per file.
  for (bool noMlsd : {false, true}) {
    SCOPED_TRACE(noMlsd ? "NLST and MDTM" : "MLSD");
    TestSupport::TLoopbackFtp ftp;
    ASSERT_TRUE(ftp.Start(root.path(), -1, noMlsd)) << ftp.Output().toStdString();
    TNetClient client;
    client.SetAccount({ftp.Url(), ftp.User, ftp.Password});
    // Connect reports failure by its result and LastError rather than by throwing.
    ASSERT_TRUE(client.Connect()) << client.LastError().toStdString();
    const QList<TRemoteFile> files = client.List("PackPDFs");
    ASSERT_EQ(files.size(), 2);
    // Listing order is not fixed, so the entry is picked by name.
    const TRemoteFile &a = files[0].Name == "A Sheet.pdf" ? files[0] : files[1];
    EXPECT_EQ(a.Name, "A Sheet.pdf");
    EXPECT_EQ(a.Modified, when);
    // QDateTime equality compares instants only, so the UTC spec is checked on its own.
    EXPECT_EQ(a.Modified.timeSpec(), Qt::UTC);
    QStringList top;
    // An empty folder name lists the server's root.
    for (const TRemoteFile &f : client.List(QString()))
      top << f.Name;
    EXPECT_EQ(top, QStringList{"archive.zip"}); // the folder is not a file
  }
}

TEST_F(NetClientTest, DownloadsIntoPlaceAndKeepsTheOldFileWhenCut) {
  const QString target = local.filePath("archive.zip");
  {
    TestSupport::TLoopbackFtp ftp;
    ASSERT_TRUE(ftp.Start(root.path()));
    TNetClient client;
    client.SetAccount({ftp.Url(), ftp.User, ftp.Password});
    ASSERT_TRUE(client.Connect());
    // A null folder means the root.
    client.Download(QString(), "archive.zip", target);
    EXPECT_EQ(QFileInfo(target).size(), 200000);
    client.Download("PackPDFs", "A Sheet.pdf", local.filePath("A Sheet.pdf"));
    EXPECT_EQ(TestSupport::ReadAll(local.filePath("A Sheet.pdf")), "first");
  }
  // The target is rewritten after the good download, so the cut transfer is tested against an
  // existing file.
  TestSupport::WriteAll(target, "last good archive");
  TestSupport::WriteAll(target + ".part", "the user's own part file");
  TestSupport::TLoopbackFtp cutting;
  // 1000 is far less than the archive's 200000 bytes, so this server ends the transfer before its
  // end.
  ASSERT_TRUE(cutting.Start(root.path(), 1000));
  TNetClient client;
  client.SetAccount({cutting.Url(), cutting.User, cutting.Password});
  ASSERT_TRUE(client.Connect());
  // The cut surfaces as ENetError rather than as a short file.
  EXPECT_THROW(client.Download(QString(), "archive.zip", target), ENetError);
  EXPECT_EQ(TestSupport::ReadAll(target), "last good archive");
  // The cut transfer's own file is gone; a file of that kind the user keeps stays.
  EXPECT_EQ(TestSupport::ReadAll(target + ".part"), "the user's own part file");
  // Only the user's own file matches *.part, so the client's partial file had another name and was
  // removed.
  EXPECT_EQ(QDir(local.path()).entryList({"*.part"}, QDir::Files), QStringList{"archive.zip.part"});
}

TEST_F(NetClientTest, RefusesANameWithAFolderAndAFileOverItsLimit) {
  TestSupport::TLoopbackFtp ftp;
  ASSERT_TRUE(ftp.Start(root.path()));
  TNetClient client;
  client.SetAccount({ftp.Url(), ftp.User, ftp.Password});
  ASSERT_TRUE(client.Connect());
  // "../archive.zip" would reach root/archive.zip from PackPDFs, so a name holding a folder part
  // is refused.
  EXPECT_THROW(client.Download("PackPDFs", "../archive.zip", local.filePath("x")), ENetError);
  // The last argument caps the size at 1000 bytes, below the archive's 200000.
  EXPECT_THROW(client.Download(QString(), "archive.zip", local.filePath("x"), 1000), ENetError);
  EXPECT_FALSE(QFileInfo::exists(local.filePath("x")));
  // No file starting with x is left either, so neither refusal leaves a partial file.
  EXPECT_TRUE(QDir(local.path()).entryList({"x*"}, QDir::Files).isEmpty());
}

TEST_F(NetClientTest, NoConnectionIsAnAnswerNotAnError) {
  TestSupport::TLoopbackFtp ftp;
  ASSERT_TRUE(ftp.Start(root.path()));
  // The cases are a port with nothing listening, a wrong password and an address that is not FTP.
  const struct {
    const char *what;
    TNetAccount account;
  } cases[] = {
      {"nothing listens", {TestSupport::ClosedLoopbackUrl("ftp"), ftp.User, ftp.Password}},
      {"wrong password", {ftp.Url(), ftp.User, "not it"}},
      {"not an ftp address", {"http://127.0.0.1:9", ftp.User, ftp.Password}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TNetClient client;
    client.SetAccount(c.account);
    EXPECT_FALSE(client.Connect());
    EXPECT_FALSE(client.LastError().isEmpty());
    // Only later use of the unconnected client throws.
    EXPECT_THROW(client.List(QString()), ENetError);
  }
}

TEST_F(NetClientTest, TheLogNeverHoldsThePassword) {
  const QString log = local.filePath("ftp.log");
  TestSupport::TLoopbackFtp ftp;
  ASSERT_TRUE(ftp.Start(root.path()));
  TNetClient client;
  client.SetAccount({ftp.Url(), ftp.User, ftp.Password});
  client.SetLogFile(log);
  ASSERT_TRUE(client.Connect());
  client.List("PackPDFs");
  const QByteArray text = TestSupport::ReadAll(log);
  // The log keeps the USER line but masks whatever follows PASS.
  EXPECT_TRUE(text.contains("PASS ****")) << text.toStdString();
  EXPECT_TRUE(text.contains("USER " + ftp.User.toUtf8()));
  EXPECT_FALSE(text.contains(ftp.Password.toUtf8()));
  // MaskSecrets also masks everything after an Authorization header name, the scheme word
  // included.
  EXPECT_EQ(TNetClient::MaskSecrets("Sent: PASS Lantern$58"), "Sent: PASS ****");
  EXPECT_EQ(TNetClient::MaskSecrets("Authorization: Basic abc"), "Authorization: ****");
}

TEST_F(NetClientTest, HttpFetchesOnlyHttpWithinItsLimit) {
  TestSupport::WriteAll(root.filePath("Tarnwick.INF"), "VERSION=1.0.0.0\r\n");
  TestSupport::TLoopbackHttp http;
  ASSERT_TRUE(http.Start(root.path())) << http.Output().toStdString();
  TNetClient client;
  // HttpGet returns the body when it fits the limit.
  EXPECT_EQ(client.HttpGet(http.Url() + "/Tarnwick.INF", 1000), "VERSION=1.0.0.0\r\n");
  // The body is 17 bytes, so a limit of 5 throws.
  EXPECT_THROW(client.HttpGet(http.Url() + "/Tarnwick.INF", 5), ENetError);
  // A missing file throws rather than returning an empty body.
  EXPECT_THROW(client.HttpGet(http.Url() + "/missing.INF", 1000), ENetError);
  // Schemes other than HTTP are refused, both file and ftp.
  EXPECT_THROW(client.HttpGet("file:///etc/passwd", 1000), ENetError);
  EXPECT_THROW(client.HttpGet("ftp://127.0.0.1:9/x", 1000), ENetError);
  // A limit of 300000 leaves room for the 200000-byte archive.
  client.HttpDownload(http.Url() + "/archive.zip", local.filePath("a.zip"), 300000);
  EXPECT_EQ(QFileInfo(local.filePath("a.zip")).size(), 200000);
}

} // namespace
