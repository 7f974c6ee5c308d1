#include "UtilFiles.h"

#include "BackupNames.h"

#include "HomeFiles.h"

#include "CheckedFile.h"
#include "Checked.h"
#include "Messages.h"
#include "TarnwickVersion.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStringDecoder>
#include <QTime>
#include <QUrl>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

bool IsSeparator(QChar c) {
  return c == u'/' || c == u'\\';
}

// Length of the path once trailing blanks and control characters are cut.
qsizetype TrimmedRightLength(const QString &path) {
  qsizetype n = path.size();
  while (n > 0 && path.at(n - 1).unicode() <= 32)
    --n;
  return n;
}

qsizetype LastSeparator(const QString &path) {
  return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
}

// The extension with its dot, "" when the name part has none.
QString ExtractFileExt(const QString &path) {
  const qsizetype dot = path.lastIndexOf(u'.');
  return dot > LastSeparator(path) ? path.mid(dot) : QString();
}

// The folder part without a final separator, "" when there is none.
QString ExtractFileDir(const QString &path) {
  const qsizetype sep = LastSeparator(path);
  if (sep < 0)
    return QString();
  return sep == 0 ? path.left(1) : path.left(sep);
}

// Windows-1252 characters of the bytes 0x80 to 0x9F; the five unassigned
// bytes keep their own code, as the Windows conversion does.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte of a character in the compressed-text form; -1 when it has none.
int Cp1252Byte(char16_t c) {
  if (c < 0x100)
    return c;
  for (int i = 0; i < 32; ++i)
    if (Cp1252High[i] == c)
      return 0x80 + i;
  return -1;
}

[[noreturn]] void RaiseCreate(const QString &path, const QString &reason) {
  throw EFCreateError(
      QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason).toStdString());
}

[[noreturn]] void RaiseWrite(const QString &path, const QString &reason) {
  throw EFCreateError(
      QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason).toStdString());
}

[[noreturn]] void RaiseOpen(const QString &path, const QString &reason) {
  throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason).toStdString());
}

// A Windows file mask as a Qt name filter ("*.*" means every file there).
QString NameFilter(const QString &mask) {
  return mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
}

// Pipes, sockets, device files and broken links count as files too.
QFileInfoList MatchingFiles(const QString &folder, const QString &mask, bool includeHidden) {
  QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  QDir::Filters filters = QDir::Files | QDir::System;
  if (includeHidden)
    filters |= QDir::Hidden;
  return dir.entryInfoList({NameFilter(mask)}, filters, QDir::Unsorted | QDir::IgnoreCase);
}

} // namespace

// ---- Base folder and stored paths -------------------------------------------

QString BaseFolder() {
  QString folder = qEnvironmentVariable("TARNWICK_HOME");
  if (folder.isEmpty())
    folder = QDir::homePath() + QStringLiteral("/.local/share/Tarnwick");
  folder = QDir::cleanPath(folder);
  if (!folder.endsWith(u'/'))
    folder += u'/';
  return folder;
}

QString MapStoredPath(const QString &path) {
  QString result = path;
  result.replace(u'\\', u'/');
  static const QString install = QStringLiteral("c:/tarnwick");
  if (result.startsWith(install, Qt::CaseInsensitive)) {
    const QString rest = result.mid(install.size());
    if (rest.isEmpty())
      return RemoveBackslash(BaseFolder());
    // Names written for a case-blind file system find the entry as spelt here.
    if (rest.startsWith(u'/'))
      return FindCaseBlind(BaseFolder() + rest.mid(1));
  }
  return result;
}

// ---- Paths and names ---------------------------------------------------------

QString AddBackslash(const QString &path) {
  const qsizetype n = TrimmedRightLength(path);
  if (n > 1 && !IsSeparator(path.at(n - 1)))
    return path.left(n) + u'/';
  return path;
}

QString RemoveBackslash(const QString &path) {
  const qsizetype n = TrimmedRightLength(path);
  if (n > 1 && IsSeparator(path.at(n - 1)))
    return path.left(n - 1);
  return path;
}

QString ExtractFileName(const QString &path) {
  return path.mid(LastSeparator(path) + 1);
}

QString ExtractFilePath(const QString &path) {
  return path.left(LastSeparator(path) + 1);
}

QString MakeSafeFileName(const QString &text) {
  static const QString forbidden = QStringLiteral("\"%*/:<>?\\|");
  QString result = text;
  for (QChar &c : result)
    if (c.unicode() < 32 || forbidden.contains(c))
      c = u'_';
  return result;
}

QString RevisionBaseName(const QString &fileName) {
  const QString ext = ExtractFileExt(fileName);
  return fileName.left(fileName.size() - ext.size());
}

int RevisionNumber(const QString &stem) {
  if (stem.size() < 4)
    return -1;
  int value = 0;
  for (qsizetype i = stem.size() - 3; i < stem.size(); ++i) {
    const char16_t c = stem.at(i).unicode();
    if (c < u'0' || c > u'9')
      return -1;
    value = value * 10 + (c - u'0');
  }
  return value;
}

QString NextRevisionFileName(const QString &path) {
  if (path.isEmpty())
    return QString();
  const QString folder = RemoveBackslash(ExtractFileDir(path));
  const QString ext = ExtractFileExt(path);
  const QString stem = RevisionBaseName(ExtractFileName(path));
  const QString upperStem = stem.toUpper();

  int highest = 0;
  for (const QFileInfo &info : MatchingFiles(folder, QStringLiteral("*"), true)) {
    const QString name = info.fileName();
    if (ExtractFileExt(name).compare(ext, Qt::CaseInsensitive) != 0)
      continue;
    const QString otherStem = RevisionBaseName(name).toUpper();
    if (otherStem.startsWith(upperStem))
      highest = std::max(highest, RevisionNumber(otherStem));
  }
  const int next = std::min(highest + 1, 999);
  QString result = folder.isEmpty() ? QString() : AddBackslash(folder);
  result += stem;
  if (!stem.endsWith(u'_'))
    result += u'_';
  return result + QStringLiteral("%1").arg(next, 3, 10, QLatin1Char('0')) + ext;
}

// ---- Files and folders ------------------------------------------------------

static const QDate DayZero(1899, 12, 30);

double DateTimeToDays(const QDateTime &dateTime) {
  if (!dateTime.isValid())
    return 0;
  const QDateTime local = dateTime.toLocalTime();
  return double(DayZero.daysTo(local.date())) +
         double(local.time().msecsSinceStartOfDay()) / 86400000.0;
}

QDateTime DaysToDateTime(double days) {
  // The fraction is the time of day on the clock, not time elapsed since
  // midnight: on a day that changes to or from summer time they differ by
  // an hour.
  double whole = std::floor(days);
  qint64 msecs = std::llround((days - whole) * 86400000.0);
  if (msecs >= 86400000) {
    whole += 1;
    msecs -= 86400000;
  }
  return QDateTime(DayZero.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

bool IsNewerFileDate(double candidate, double reference) {
  return candidate > 0 && candidate - reference > 3.0 / 86400.0;
}

bool IsNewerFileDate(const QDateTime &candidate, const QDateTime &reference) {
  // Instants, not clock readings: a file written in the hour that repeats
  // when summer time ends is not older than one written just before it.
  if (!candidate.isValid())
    return false;
  if (!reference.isValid())
    return true;
  return reference.toUTC().msecsTo(candidate.toUTC()) > 3000;
}

bool IsExistingFile(const QString &path) {
  return !path.isEmpty() && QFileInfo(path).isFile();
}

// A lock, or a program running from the file, makes it "in use": a file the
// user may not write is not in use, and its write says why (a permission); a
// lock on it is still looked for through reading. Both kinds of lock count:
// flock, and the record locks (fcntl) office suites take. A file that cannot
// be looked at, or whose locks cannot be asked about, may be in use: it
// counts as in use.
bool IsFileInUse(const QString &path) {
  const QFileInfo info(path);
  if (!info.exists() || info.isDir())
    return false;
  const QByteArray native = QFile::encodeName(path);
  int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ETXTBSY)
    return true; // a program running from it
  if (fd < 0)
    fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return errno != ENOENT; // gone meanwhile: nothing holds it
  // A record lock of another process on any part of the file.
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  bool busy = ::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
  if (!busy)
    busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd); // also drops the probe's own lock
  return busy;
}

bool IsFileLocked(const QString &path) {
  return IsFileInUse(path);
}

void CopyFileStream(const QString &source, const QString &destination) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly))
    RaiseOpen(source, in.errorString());
  TCheckedFile out(destination);
  if (!out.open(QIODevice::WriteOnly))
    RaiseCreate(destination, out.Reason());
  char buffer[65536];
  for (;;) {
    const qint64 got = in.read(buffer, sizeof buffer);
    if (got < 0)
      throw EInOutError(
          QStringLiteral("Read error on \"%1\". %2").arg(source, in.errorString()).toStdString());
    if (got == 0)
      break;
    if (out.write(buffer, got) != got)
      RaiseWrite(destination, out.Reason());
  }
  if (!out.Commit())
    RaiseWrite(destination, out.Reason());
}

T_StringArray ListFiles(const QString &pathMask) {
  const QString folder = ExtractFilePath(pathMask);
  const QString prefix = folder.isEmpty() ? QString() : AddBackslash(folder);
  T_StringArray list;
  for (const QFileInfo &info : MatchingFiles(folder, ExtractFileName(pathMask), true))
    list << prefix + info.fileName();
  return list;
}

namespace {

// Generation g of a file's backups: 0 is the file itself.
QString GenerationPath(const QString &path, const QString &backupDir, int g) {
  return g == 0 ? path : BackupGenerationPath(path, backupDir, g);
}

// Moves generation g into g + 1 when it is old enough to, making room first.
// Copies and renames replace their target in one step, so no generation is
// removed before its successor exists.
// True when generation g + 1 was written.
// A copy that fails raises: the caller must not go on as if the file were
// backed up. The old generation 1 stays as it was.
void CopyBackupGeneration(const QFileInfo &from, const QString &to) {
  CopyFileStream(from.filePath(), to);
  // The copy carries the file's date, so the ages compare contents.
  QFile copy(to);
  if (copy.open(QIODevice::ReadWrite))
    copy.setFileTime(from.lastModified(), QFileDevice::FileModificationTime);
}

// Whether the two files hold the same bytes.
bool SameContent(const QString &a, const QString &b) {
  QFile fa(a), fb(b);
  if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
    return false;
  while (!fa.atEnd()) {
    const QByteArray chunk = fa.read(1 << 20);
    if (chunk.isEmpty() || fb.read(chunk.size()) != chunk)
      return false;
  }
  return true;
}

// Moves a first backup newer than its file out of the rotation, to the next
// revision name that no file has; its name, or a raise.
QString KeepGenerationAside(const QString &path, const QString &backupDir, const QString &first) {
  const QString kept = NextRevisionFileName(backupDir + ExtractFileName(path));
  const QByteArray from = QFile::encodeName(first);
  const QByteArray to = QFile::encodeName(kept);
  // Never over a file that is there (the revision names used up, or a file
  // made meanwhile).
  // removal: backup-kept-aside
  int result = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
  if (result != 0 && errno == EINVAL) { // a file system without it
    if (QFileInfo::exists(kept))
      errno = EEXIST;
    else // removal: backup-kept-aside
      result = ::rename(from.constData(), to.constData());
  }
  if (result != 0)
    throw EInOutError(QStringLiteral("Backup %1 is newer than the file and could not be kept as %2: %3")
                          .arg(first, kept, QString::fromLocal8Bit(std::strerror(errno)))
                          .toStdString());
  return kept;
}

bool ShiftGeneration(const QString &path, const QString &backupDir, int g, QString *keptAside) {
  static constexpr double MinAgeDays[BackupGenerations] = {0, 2, 7, 30};
  const QString from = GenerationPath(path, backupDir, g);
  const QString to = GenerationPath(path, backupDir, g + 1);
  const QFileInfo fromInfo(from);
  if (!fromInfo.exists())
    return false;
  const QFileInfo toInfo(to);
  // A missing next generation is filled at once.
  if (toInfo.exists()) {
    const double age =
        DateTimeToDays(fromInfo.lastModified()) - DateTimeToDays(toInfo.lastModified());
    if (g == 0 && age < 0) {
      if (SameContent(from, to)) {
        // A first backup newer than the file but holding its bytes is what a
        // copy stopped before its time stamp leaves: it is current, and
        // takes the file's time stamp.
        QFile copy(to);
        if (copy.open(QIODevice::ReadWrite))
          copy.setFileTime(fromInfo.lastModified(), QFileDevice::FileModificationTime);
        return true;
      }
      // An older copy put back in place of the file: it is backed up like
      // any other, and the first backup, the only copy of what the file
      // held before, goes aside whole instead of down the rotation.
      const QString kept = KeepGenerationAside(path, backupDir, to);
      if (keptAside)
        *keptAside = kept;
      CopyBackupGeneration(fromInfo, to);
      return true;
    }
    if (age < MinAgeDays[g])
      return false;
  }
  if (g + 1 < BackupGenerations)
    ShiftGeneration(path, backupDir, g + 1, nullptr);
  if (g == 0) {
    CopyBackupGeneration(fromInfo, to);
  } else {
    std::error_code ec;
    // removal: backup-generations
    std::filesystem::rename(QFile::encodeName(from).toStdString(),
                            QFile::encodeName(to).toStdString(), ec);
    return !ec;
  }
  return true;
}

} // namespace

QString BackupFolderOf(const QString &path, const QString &backupFolder) {
  const QString base = backupFolder.isEmpty()
                           ? AddBackslash(ExtractFileDir(QFileInfo(path).absoluteFilePath()))
                           : AddBackslash(backupFolder);
  return base + QStringLiteral("Backup/");
}

QString BackupGenerationPath(const QString &path, const QString &backupDir, int g) {
  const QString name = ExtractFileName(path);
  return AddBackslash(backupDir) + RevisionBaseName(name) +
         QStringLiteral("-%1").arg(g, 3, 10, QLatin1Char('0')) + ExtractFileExt(name);
}

bool MakeBackup(const QString &path, const QString &backupFolder, QString *keptAside) {
  if (!QFileInfo::exists(path))
    return false;
  if (!backupFolder.isEmpty() && !QFileInfo(backupFolder).isDir()) {
    ShowMessage(QStringLiteral("Backup Directory Not Found: ") + backupFolder);
    return false;
  }
  const QString backupDir = BackupFolderOf(path, backupFolder);
  if (!QDir().mkpath(backupDir))
    throw EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(backupDir).toStdString());
  return ShiftGeneration(path, backupDir, 0, keptAside);
}

void AppendToLog(const QString &path, const QString &line, bool withTime) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
    throw EInOutError(
        QStringLiteral("I/O error on \"%1\". %2").arg(path, file.errorString()).toStdString());
  QString text;
  if (withTime)
    text = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" : ");
  text += line + QStringLiteral("\r\n");
  const QByteArray bytes = text.toUtf8();
  if (file.write(bytes) != bytes.size() || !file.flush())
    throw EInOutError(
        QStringLiteral("I/O error on \"%1\". %2").arg(path, file.errorString()).toStdString());
}

// ---- Text files ---------------------------------------------------------

QString DecodeWindows1252(const QByteArray &bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  QChar *out = text.data();
  for (const char b : bytes) {
    const unsigned char u = static_cast<unsigned char>(b);
    *out++ = (u >= 0x80 && u < 0xA0) ? QChar(Cp1252High[u - 0x80]) : QChar(u);
  }
  return text;
}

QString DecodeText(const QByteArray &bytes) {
  // A UTF-16 text says so by its mark (as Windows editors save "Unicode").
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                       : QStringDecoder::Utf16BE);
    const QString text = utf16(bytes.mid(2));
    if (!utf16.hasError())
      return text;
  }
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  if (utf8.hasError())
    return DecodeWindows1252(bytes);
  return text;
}

QString ReadTextFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    RaiseOpen(path, file.errorString());
  return DecodeText(file.readAll());
}

QStringList SplitTextLines(const QString &text) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c != u'\r' && c != u'\n')
      continue;
    lines << text.mid(start, i - start);
    if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
      ++i;
    start = i + 1;
  }
  if (start < n)
    lines << text.mid(start);
  return lines;
}

QStringList ReadTextLines(const QString &path) {
  return SplitTextLines(ReadTextFile(path));
}

void WriteTextFile(const QString &path, const QString &text, TWriteSync sync) {
  QString normalized;
  normalized.reserve(text.size() + text.size() / 32);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == u'\n' && (i == 0 || text.at(i - 1) != u'\r'))
      normalized += u'\r';
    normalized += c;
  }
  WriteBytesAtomically(path, normalized.toUtf8(), sync);
}

QString CutForLog(const QString &line) {
  if (line.size() <= LogLineLimit)
    return line;
  return line.left(LogLineLimit) + QStringLiteral(" ... (cut, %1 characters in all)").arg(line.size());
}

void WriteTextLines(const QString &path, const QStringList &lines, TWriteSync sync) {
  QString text;
  for (const QString &line : lines)
    text += line + QStringLiteral("\r\n");
  WriteBytesAtomically(path, text.toUtf8(), sync);
}

void WriteBytesAtomically(const QString &path, const QByteArray &bytes, TWriteSync sync) {
  QString reason;
  if (!WriteFileChecked(path, bytes, &reason, sync))
    RaiseWrite(path, reason);
}

// ---- System -----------------------------------------------------------------

QString GetFileVersionStr(const QString &) {
  return QStringLiteral("%1.%2.%3.0")
      .arg(TARNWICK_VERSION_MAJOR)
      .arg(TARNWICK_VERSION_MINOR)
      .arg(TARNWICK_VERSION_PATCH);
}

QString GetWindowsUserName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd *found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_name || !*found->pw_name)
    return QStringLiteral("Unknown");
  return QString::fromLocal8Bit(found->pw_name).left(255);
}

static TShellOpenHook &ShellOpenHook() {
  static TShellOpenHook hook;
  return hook;
}

TShellOpenHook SetShellOpenHook(TShellOpenHook hook) {
  TShellOpenHook previous = std::move(ShellOpenHook());
  ShellOpenHook() = std::move(hook);
  return previous;
}

static TShellLaunchHook &ShellLaunchHook() {
  static TShellLaunchHook hook;
  return hook;
}

TShellLaunchHook SetShellLaunchHook(TShellLaunchHook hook) {
  TShellLaunchHook previous = std::move(ShellLaunchHook());
  ShellLaunchHook() = std::move(hook);
  return previous;
}

void ShellOpen(QWidget *, const QString &program, const QString &document) {
  if (ShellOpenHook()) {
    ShellOpenHook()(program, document);
    return;
  }
  if (!ShellLaunchHook() && IsHeadless()) {
    qInfo("ShellOpen skipped without a display: %s %s", qUtf8Printable(program),
          qUtf8Printable(document));
    return;
  }
  // A web or mail address goes to its handler, anything else is a file.
  const QUrl url(document);
  const bool isAddress =
      program.isEmpty() && url.isValid() && url.scheme().size() > 1 &&
      (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") ||
       url.scheme() == QLatin1String("mailto"));
  const bool isFolder = QFileInfo(document).isDir();
  if (program.isEmpty() && !isAddress && !QFileInfo::exists(document)) {
    MessageDlg((isFolder ? QStringLiteral("Cannot open the folder ")
                         : QStringLiteral("Cannot open the file ")) +
                   QDir::toNativeSeparators(document) + QStringLiteral(": it does not exist."),
               TMsgDlgType::mtError);
    return;
  }
  bool started = false;
  if (ShellLaunchHook())
    started = ShellLaunchHook()(program, document);
  else if (program.isEmpty())
    started = QDesktopServices::openUrl(isAddress ? url : QUrl::fromLocalFile(document));
  else
    started = QProcess::startDetached(program,
                                      document.isEmpty() ? QStringList() : QStringList{document});
  if (started)
    return;
  // The desktop had no program for it; it would fail silently otherwise.
  QString what;
  if (!program.isEmpty())
    what = QStringLiteral("Cannot start ") + program +
           (document.isEmpty() ? QString() : QStringLiteral(" for ") + document) +
           QStringLiteral(".");
  else
    what = (isAddress ? QStringLiteral("Cannot open ") + document
                      : (isFolder ? QStringLiteral("Cannot open the folder ")
                                  : QStringLiteral("Cannot open the file ")) +
                            QDir::toNativeSeparators(document)) +
           QStringLiteral(": no program on this desktop is set up to open it.");
  MessageDlg(what, TMsgDlgType::mtError);
}

void CopyFileToClipboard(const QString &path) {
  if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
    return;
  auto *data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())});
  QGuiApplication::clipboard()->setMimeData(data);
}

// ---- Data ----------------------------------------------------------------

QString CompressString(const QString &text) {
  const QByteArray plain = text.toUtf8();
  uLongf size = compressBound(uLong(plain.size()));
  QByteArray packed(qsizetype(size), Qt::Uninitialized);
  if (compress2(reinterpret_cast<Bytef *>(packed.data()), &size,
                reinterpret_cast<const Bytef *>(plain.constData()), uLong(plain.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::bad_alloc();
  packed.truncate(qsizetype(size));
  return DecodeWindows1252(packed);
}

QString DecompressString(const QString &compressed, qsizetype limit) {
  if (compressed.isEmpty())
    return QString();
  QByteArray packed;
  packed.reserve(compressed.size());
  for (const QChar c : compressed) {
    const int b = Cp1252Byte(c.unicode());
    if (b < 0)
      throw EDecompressionError("Invalid compressed text");
    packed.append(char(b));
  }

  z_stream zs{};
  if (inflateInit(&zs) != Z_OK)
    throw std::bad_alloc();
  zs.next_in = reinterpret_cast<Bytef *>(packed.data());
  zs.avail_in = uInt(packed.size());
  QByteArray plain;
  char buffer[16384];
  int rc;
  do {
    zs.next_out = reinterpret_cast<Bytef *>(buffer);
    zs.avail_out = sizeof buffer;
    rc = inflate(&zs, Z_NO_FLUSH);
    const qsizetype got = qsizetype(sizeof buffer - zs.avail_out);
    if (plain.size() + got > limit) {
      inflateEnd(&zs);
      throw EDecompressionError(
          QStringLiteral("Compressed text inflates past %1 bytes").arg(limit).toStdString());
    }
    plain.append(buffer, got);
  } while (rc == Z_OK);
  inflateEnd(&zs);
  if (rc != Z_STREAM_END)
    throw EDecompressionError("Invalid compressed text");
  return DecodeText(plain);
}

QByteArray Base64Decode(const QString &text) {
  if (text.isEmpty())
    return QByteArray();
  QString padded = text;
  while (padded.size() % 4 != 0)
    padded += u'=';
  auto value = [](QChar c) -> uint32_t {
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
      return u - u'A';
    if (u >= u'a' && u <= u'z')
      return u - u'a' + 26;
    if (u >= u'0' && u <= u'9')
      return u - u'0' + 52;
    if (u == u'+')
      return 62;
    return 63; // "/", and anything outside the alphabet
  };
  QByteArray bytes;
  bytes.reserve(padded.size() / 4 * 3);
  for (qsizetype i = 0; i < padded.size(); i += 4) {
    const uint32_t group = value(padded.at(i)) << 18 | value(padded.at(i + 1)) << 12 |
                           value(padded.at(i + 2)) << 6 | value(padded.at(i + 3));
    int count = 3;
    if (i + 4 == padded.size()) {
      if (padded.at(i + 2) == u'=')
        count = 1;
      else if (padded.at(i + 3) == u'=')
        count = 2;
    }
    bytes.append(char(group >> 16));
    if (count > 1)
      bytes.append(char(group >> 8));
    if (count > 2)
      bytes.append(char(group));
  }
  return bytes;
}

int32_t ReadBlobInt(const QByteArray &bytes, int &cursor) {
  if (cursor < 1 || qsizetype(cursor) - 1 + 4 > bytes.size())
    return 0;
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes.at(cursor - 1 + i));
  cursor += 4;
  return static_cast<int32_t>(value);
}

double ReadBlobDouble(const QByteArray &bytes, int &cursor) {
  if (cursor < 1 || qsizetype(cursor) - 1 + 8 > bytes.size())
    return 0.0;
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i)
    bits = bits << 8 | static_cast<unsigned char>(bytes.at(cursor - 1 + i));
  double value;
  std::memcpy(&value, &bits, sizeof value);
  cursor += 8;
  return value;
}

int32_t MilsToMicrons(int32_t mils) {
  return RoundToInt(mils * 25.4);
}

// ---- Line scrambler ----------------------------------------------------------

namespace {

uint16_t NextScrambleKey(uint16_t key, char16_t scrambled) {
  return uint16_t((uint32_t(scrambled) + key) * ScrambleMultiplier + ScrambleAddend);
}

} // namespace

QString ScrambleString(const QString &text, int64_t key) {
  uint16_t k = uint16_t(key);
  QString result = text;
  for (QChar &c : result) {
    c = QChar(char16_t(c.unicode() ^ ((k >> 8) & 0xF)));
    k = NextScrambleKey(k, c.unicode());
  }
  return result;
}

QString UnscrambleString(const QString &text, int64_t key) {
  uint16_t k = uint16_t(key);
  QString result = text;
  for (QChar &c : result) {
    const char16_t scrambled = c.unicode();
    c = QChar(char16_t(scrambled ^ ((k >> 8) & 0xF)));
    k = NextScrambleKey(k, scrambled);
  }
  return result;
}
