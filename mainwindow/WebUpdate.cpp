/*
 * Checks a web location for a newer release and installs its files. Check downloads a size-capped
 * control file, parses it, compares versions, verifies the signature over the raw control bytes
 * and maps every target with ConvertUpdateTarget; only an offer that passes all of these is
 * Installable. Install downloads each file into a private temporary folder, checks its size and
 * SHA-256, and stages a copy beside each target. Only when every copy is staged are they renamed
 * over their targets. Status sends each step to the optional log file and to OnStatus.
 */
#include "WebUpdate.h"

#include "CheckedTemps.h"
#include "NetClient.h"
#include "UpdateSignature.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QUrl>
#include <filesystem>
#include <memory>

#ifndef TARNWICK_UPDATE_PUBKEY
#define TARNWICK_UPDATE_PUBKEY ""
#endif

namespace {

// Caps on the bytes HttpGet accepts for the control file and for its signature.
constexpr qint64 ControlFileLimit = 64 * 1024;
constexpr qint64 SignatureLimit = 1024;

QString LastPart(const QString &target) {
  // Either separator counts: "{DATA}\sub/x.dat" gives "x.dat", and a name with no separator comes
  // back whole.
  QString t = target;
  t.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return t.mid(t.lastIndexOf(QLatin1Char('/')) + 1);
}

QByteArray SignatureBytes(const QByteArray &file) {
  // A file of exactly 64 bytes is taken as the raw signature.
  if (file.size() == 64)
    return file;
  const QByteArray text = file.trimmed();
  // Otherwise the trimmed text must be exactly 128 hex digits, decoded to 64 bytes; anything else
  // gives an empty array.
  static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{128}$"));
  if (hex.match(QString::fromLatin1(text)).hasMatch())
    return QByteArray::fromHex(text);
  return QByteArray();
}

} // namespace

TUpdateInfo ParseUpdateInfo(const QByteArray &text) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  static const QRegularExpression sha(QStringLiteral("^[0-9A-Fa-f]{64}$"));
  TUpdateInfo info;
  for (const QString &raw : SplitTextLines(QString::fromUtf8(text))) {
    const QString line = raw.trimmed();
    // Blank lines and lines starting with ';' or '#' are skipped; other unknown lines are ignored
    // as well.
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
      continue;
    if (line.startsWith(QLatin1String("VERSION="), Qt::CaseInsensitive)) {
      // A later VERSION= line overrides an earlier one.
      info.Version = line.mid(8).trimmed();
      continue;
    }
    if (!line.startsWith(QLatin1String("FILE "), Qt::CaseInsensitive))
      continue;
    // The size and hash are the last two fields, and the fields before them are rejoined with
    // single spaces as the target. "FILE {DATA}\a b.dat 120 hash" gives target "{DATA}\a b.dat"
    // and size 120.
    QStringList fields = line.mid(5).trimmed().split(blanks);
    bool sizeOk = false;
    if (fields.size() < 3)
      throw EUpdateError(("Update control file line not valid: " + line).toStdString());
    TUpdateFile file;
    file.Sha256 = fields.takeLast().toLower();
    file.Size = fields.takeLast().toLongLong(&sizeOk);
    file.Target = fields.join(QLatin1Char(' '));
    if (!sizeOk || file.Size < 0 || !sha.match(file.Sha256).hasMatch())
      throw EUpdateError(("Update control file line not valid: " + line).toStdString());
    info.Files.push_back(file);
  }
  static const QRegularExpression version(QStringLiteral("^\\d+(\\.\\d+){0,3}$"));
  if (!version.match(info.Version).hasMatch())
    throw EUpdateError("Update control file without a valid VERSION");
  return info;
}

bool IsNewerVersion(const QString &offered, const QString &running) {
  const QStringList a = offered.split(QLatin1Char('.'));
  const QStringList b = running.split(QLatin1Char('.'));
  // Parts compare as numbers, and a missing part reads as 0. "2.10" is newer than "2.9", while
  // "2.0" against "2" is equal and so not newer.
  for (int i = 0; i < std::max(a.size(), b.size()); ++i) {
    const qlonglong x = a.value(i).toLongLong();
    const qlonglong y = b.value(i).toLongLong();
    if (x != y)
      return x > y;
  }
  return false;
}

QString ConvertUpdateTarget(const QString &target, const TUpdateFolders &folders) {
  QString rest = target.trimmed();
  rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QString base;
  if (rest.startsWith(QLatin1Char('{'))) {
    const qsizetype end = rest.indexOf(QLatin1Char('}'));
    if (end < 0)
      return QString();
    // The prefix matches regardless of case; an unknown prefix or a missing '}' rejects the
    // target.
    const QString prefix = UpperCaseAscii(rest.left(end + 1));
    if (prefix == QLatin1String("{DATA}"))
      base = folders.Data;
    else if (prefix == QLatin1String("{PACKDATA}"))
      base = folders.PackData;
    else if (prefix == QLatin1String("{INTF}"))
      base = folders.Intf;
    else
      return QString();
    rest = rest.mid(end + 1);
    // The folder ends in a separator already; "{INTF}\name" means the same.
    if (rest.startsWith(QLatin1Char('/')))
      rest = rest.mid(1);
  } else {
    // A target with no prefix lands in the program folder.
    base = folders.Program;
  }
  // Rejects an empty folder or path, a rooted path, and a drive path such as "C:x".
  if (base.isEmpty() || rest.isEmpty() || rest.startsWith(QLatin1Char('/')) ||
      (rest.size() >= 2 && rest.at(1) == QLatin1Char(':')))
    return QString();
  // "a//b", "./x" and "sub/../x" are all refused.
  for (const QString &part : rest.split(QLatin1Char('/')))
    if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String("."))
      return QString();
  // Any control character below 32 rejects the path.
  if (std::any_of(rest.begin(), rest.end(), [](QChar c) { return c.unicode() < 32; }))
    return QString();
  // Forward slashes are kept: "{DATA}/sub/a.dat" gives the Data folder, then "sub/a.dat".
  return AddBackslash(base) + rest;
}

TWebUpdate::TWebUpdate() : PublicKey(QStringLiteral(TARNWICK_UPDATE_PUBKEY)) {}

void TWebUpdate::Status(const QString &text) {
  // A log write that throws a std::exception is swallowed, so logging does not stop a check or an
  // install.
  if (!LogFile.isEmpty()) {
    try {
      AppendToLog(LogFile, text);
    } catch (const std::exception &) {
    }
  }
  if (OnStatus)
    OnStatus(text);
}

QString TWebUpdate::FileUrl(const TUpdateFile &file) const {
  // With URL ".../upd/update.txt" and target "{DATA}\a b.dat", this gives ".../upd/a%20b.dat".
  const qsizetype slash = URL.lastIndexOf(QLatin1Char('/'));
  return URL.left(slash + 1) + QString::fromLatin1(QUrl::toPercentEncoding(LastPart(file.Target)));
}

TUpdateOffer TWebUpdate::Check(const QString &runningVersion) {
  TUpdateOffer offer;
  TNetClient client;
  client.SetProgress(OnProgress);
  Status(QStringLiteral("Checking for Update at ") + URL);
  // A control file that does not parse throws out of Check before any signature is fetched.
  const QByteArray control = client.HttpGet(URL, ControlFileLimit);
  offer.Info = ParseUpdateInfo(control);
  offer.Version = offer.Info.Version;
  offer.Newer = IsNewerVersion(offer.Version, runningVersion);
  if (!offer.Newer) {
    Status(QStringLiteral("No Newer Version: ") + offer.Version);
    return offer;
  }
  Status(QStringLiteral("Newer Version Offered: ") + offer.Version);
  if (PublicKey.trimmed().isEmpty()) {
    offer.Refusal = QStringLiteral("This build carries no update key.");
    Status(offer.Refusal);
    return offer;
  }
  QByteArray signature;
  try {
    // Only a network error is caught here; the empty signature then goes to the verifier.
    signature = SignatureBytes(client.HttpGet(URL + QStringLiteral(".sig"), SignatureLimit));
  } catch (const ENetError &e) {
    Status(QStringLiteral("No Signature: ") + QString::fromUtf8(e.what()));
  }
  if (!VerifyUpdateSignature(control, signature, PublicKey)) {
    offer.Refusal = QStringLiteral("The update is not signed by the maker.");
    Status(offer.Refusal);
    return offer;
  }
  // Install maps the targets again in the same way, so every target must map now.
  for (const TUpdateFile &file : offer.Info.Files)
    if (ConvertUpdateTarget(file.Target, Folders).isEmpty()) {
      offer.Refusal = QStringLiteral("The update names a target outside the program's folders: ") +
                      file.Target;
      Status(offer.Refusal);
      return offer;
    }
  offer.Installable = true;
  return offer;
}

bool TWebUpdate::Install(const TUpdateOffer &offer) {
  // Installing a refused offer throws with its refusal text.
  if (!offer.Installable)
    throw EUpdateError(offer.Refusal.toStdString());
  TNetClient client;
  client.SetProgress(OnProgress);
  // The downloads wait in a folder made for this update alone, which goes
  // with all it holds when the update ends: no file of the user's is in it.
  QDir().mkpath(TempDir);
  QTemporaryDir fetchDir(TempDir + QStringLiteral("Update-XXXXXX"));
  if (!fetchDir.isValid())
    throw EUpdateError(
        ("Cannot make a folder in " + TempDir + ": " + fetchDir.errorString()).toStdString());
  std::vector<QString> fetched;
  int n = 0;
  for (const TUpdateFile &file : offer.Info.Files) {
    // The running number keeps two targets with the same last part from sharing a download name.
    const QString local =
        fetchDir.filePath(QStringLiteral("Update_") + QString::number(++n) + QLatin1Char('_') +
                          MakeSafeFileName(LastPart(file.Target)));
    Status(QStringLiteral("Downloading ") + FileUrl(file));
    client.HttpDownload(FileUrl(file), local, file.Size);
    fetched.push_back(local);
    // A mismatch throws before anything is staged, and the temporary folder goes with it.
    if (QFileInfo(local).size() != file.Size || FileSha256Hex(local) != file.Sha256)
      throw EUpdateError(("File check failed: " + LastPart(file.Target)).toStdString());
  }
  // Every file is first copied beside its target, under a name made for it
  // alone; only when all copies are in place are they swapped in, so a copy
  // failing half-way (disk full, a folder not writable) leaves the installed
  // files as they were. A copy not swapped in goes with its name.
  std::vector<QString> targets;
  std::vector<std::unique_ptr<QTemporaryFile>> staged;
  try {
    for (size_t i = 0; i < offer.Info.Files.size(); ++i) {
      const QString target = ConvertUpdateTarget(offer.Info.Files[i].Target, Folders);
      QDir().mkpath(QFileInfo(target).absolutePath());
      // open creates a name of its own beside the target, which is removed when the object is
      // destroyed unless auto-remove is turned off.
      auto stage = std::make_unique<QTemporaryFile>(target + QStringLiteral(".XXXXXX") +
                                                    QLatin1String(CheckedTempSuffix));
      if (!stage->open())
        throw EUpdateError(
            ("Cannot write beside " + target + ": " + stage->errorString()).toStdString());
      stage->close();
      CopyFileStream(fetched[i], stage->fileName()); // over the empty name just made
      // A replaced program or tool keeps its permissions (the run bit).
      if (QFileInfo::exists(target))
        QFile::setPermissions(stage->fileName(), QFile::permissions(target));
      staged.push_back(std::move(stage));
      targets.push_back(target);
    }
  } catch (const std::exception &e) {
    // Any staging failure leaves as EUpdateError, and the copies staged so far are removed as
    // staged is destroyed.
    throw EUpdateError(e.what());
  }
  bool programReplaced = false;
  for (size_t i = 0; i < targets.size(); ++i) {
    std::error_code failed;
    // removal: update-install (the user chose Install)
    std::filesystem::rename(QFile::encodeName(staged[i]->fileName()).toStdString(),
                            QFile::encodeName(targets[i]).toStdString(), failed);
    if (failed)
      throw EUpdateError(("Cannot replace " + targets[i] + ": " +
                          QString::fromStdString(failed.message()))
                             .toStdString());
    staged[i]->setAutoRemove(false); // its name is gone with the rename
    Status(QStringLiteral("Installed ") + targets[i]);
    const TUpdateFile &file = offer.Info.Files[i];
    // Only a target in the program folder with no folder prefix counts as a program file.
    if (!Folders.Program.isEmpty() && targets[i].startsWith(Folders.Program) &&
        !file.Target.trimmed().startsWith(QLatin1Char('{')))
      programReplaced = true;
  }
  return programReplaced;
}
