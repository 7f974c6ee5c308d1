#pragma once
// The program's own update. The update address names a control file
// "Tarnwick.INF" with the version on offer and the files that make it up:
//
//   VERSION=1.2.0.0
//   FILE {INTF}IPL_Orcad.so 48213 <sha256 in hex>
//
// Each file lies beside the control file under the last part of its target
// name. "Tarnwick.INF.sig" beside it holds the Ed25519 signature of the
// control file (64 bytes, or 128 hex digits) by the maker's key; the
// SHA-256 values then vouch for the files. Targets begin with a folder:
// "{DATA}" the base folder, "{PACKDATA}" the package library's folder,
// "{INTF}" the base folder's IntfTools/; a plain relative name means the
// running program's folder, when that can be written. An update that is
// not signed by the key this build carries, a file that fails its check, or
// a target outside those folders is never installed: the user is only told
// that a newer version exists.

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

class EUpdateError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TUpdateFile {
  QString Target; // as the control file writes it
  qint64 Size = 0;
  QString Sha256; // lower-case hex
};

struct TUpdateInfo {
  QString Version;
  std::vector<TUpdateFile> Files;
};

// Raises EUpdateError on a control file without a version or with a
// malformed FILE line.
TUpdateInfo ParseUpdateInfo(const QByteArray &text);

// "1.2.0.0" against "1.1.9.9", number by number; missing numbers count 0.
bool IsNewerVersion(const QString &offered, const QString &running);

// The folders a target may name, each with a trailing "/"; an empty one is
// refused.
struct TUpdateFolders {
  QString Data;     // {DATA}
  QString PackData; // {PACKDATA}
  QString Intf;     // {INTF}
  QString Program;  // no prefix
};

// The full path of a target; "" when it is refused (an unknown prefix, an
// absolute path, "..", a folder that is not set). Prefixes in any case.
QString ConvertUpdateTarget(const QString &target, const TUpdateFolders &folders);

// What the control file offers and whether this build may install it.
struct TUpdateOffer {
  bool Newer = false;
  QString Version;
  bool Installable = false;
  QString Refusal; // why not, for the user
  TUpdateInfo Info;
};

class TWebUpdate {
public:
  TWebUpdate();

  QString URL;       // the control file
  QString LogFile;   // the update's own log ("" none)
  QString TempDir;   // where files wait for their check, with a trailing "/"
  QString PublicKey; // hex; the build's key unless a test hands its own
  TUpdateFolders Folders;
  std::function<void(const QString &)> OnStatus;
  std::function<void()> OnProgress;

  // Fetches and checks the control file. Raises ENetError or EUpdateError
  // when it cannot be read.
  TUpdateOffer Check(const QString &runningVersion);
  // Downloads every file into TempDir, checks them all, then moves each into
  // place. Nothing is moved unless all passed (EUpdateError). Returns
  // whether a file of the program's own folder was replaced.
  bool Install(const TUpdateOffer &offer);

private:
  void Status(const QString &text);
  QString FileUrl(const TUpdateFile &file) const;
};
