#include "AttachedFiles.h"

#include "GlobalData.h"
#include "HomeFiles.h"
#include "JobFile.h"
#include "Messages.h"
#include "RunScratch.h"
#include "StartUp.h"
#include "UtilFiles.h"
#include "UtilText.h"
#include "PrivateFolders.h"
#include "WorkingFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <unistd.h>

namespace {

constexpr int Base64LineLength = 76;

QString EntryField(const QStringList &list, int n, int field) {
  if (n < 0 || n >= list.size())
    return QString();
  QString entry = list.at(n);
  QString value = NextField(entry);
  for (int i = 0; i < field; ++i)
    value = NextField(entry);
  return value;
}

void GrowTimes(size_t count) {
  if (AttachedFileTimes.size() < count)
    AttachedFileTimes.resize(count);
}

QDateTime TimeOf(int n) {
  return size_t(n) < AttachedFileTimes.size() ? AttachedFileTimes[size_t(n)] : QDateTime();
}

void SetTimeOf(int n, const QDateTime &time) {
  GrowTimes(size_t(n) + 1);
  AttachedFileTimes[size_t(n)] = time;
}

QString CopyOf(int n) {
  return n >= 0 && size_t(n) < AttachedFileCopies.size() ? AttachedFileCopies[size_t(n)] : QString();
}

void SetCopyOf(int n, const QString &copy) {
  if (AttachedFileCopies.size() < size_t(n) + 1)
    AttachedFileCopies.resize(size_t(n) + 1);
  AttachedFileCopies[size_t(n)] = copy;
}

// Another entry than n has this working copy out (letter case ignored: the
// base folder may lie on a file system that ignores it).
bool CopyTakenByAnother(const QString &copy, int n) {
  for (size_t k = 0; k < AttachedFileCopies.size(); ++k)
    if (int(k) != n && AttachedFileCopies[k].compare(copy, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// Entry n's place among the entries of its name: 1 for the first.
int RankOfName(const QStringList &list, int n, const QString &name) {
  int rank = 1;
  for (int k = 0; k < n; ++k)
    if (AttachmentName(list, k).compare(name, Qt::CaseInsensitive) == 0)
      ++rank;
  return rank;
}

QDateTime FileTime(const QString &path) {
  return QFileInfo(path).lastModified();
}

// Decoded files are documents, never programs; a new one takes the mode
// the user's umask gives.
void WriteWhole(const QString &target, const QByteArray &bytes) {
  WriteBytesAtomically(target, bytes);
  QFile::setPermissions(target, QFile::permissions(target) &
                                    ~(QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                      QFileDevice::ExeGroup | QFileDevice::ExeOther));
}

// A working copy in the attachments folder, its folder made when missing.
QString CopyPathFor(const QStringList &list, int n) {
  const QString path = WorkingCopyPath(list, n);
  if (!path.isEmpty())
    QDir().mkpath(QFileInfo(path).absolutePath());
  return path;
}

const std::optional<QByteArray> *KeptText(int n) {
  if (n < 0 || size_t(n) >= AttachedFileKeptTexts.size() || !AttachedFileKeptTexts[size_t(n)])
    return nullptr;
  return &AttachedFileKeptTexts[size_t(n)];
}

QByteArray DecodedLines(const QStringList &lines) {
  QString joined;
  for (const QString &line : lines)
    joined += line.trimmed();
  return joined.isEmpty() ? QByteArray() : Base64Decode(joined);
}

// What the program last wrote to each working copy (a digest of its bytes),
// kept across job switches: a copy of one job's file may still be open in an
// editor when another job's file of the same name is opened.
QHash<QString, QByteArray> &WrittenCopies() {
  static QHash<QString, QByteArray> written;
  return written;
}

QByteArray Digest(const QByteArray &bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// True when the working copy may be written with these bytes: none is
// there, it holds what the program last wrote there or these very bytes,
// or the user agrees to lose what was changed in it.
bool MayReplaceCopy(const QString &copy, const QByteArray &bytes) {
  QFile file(copy);
  if (!file.exists() || !file.open(QIODevice::ReadOnly))
    return true; // nothing to lose, or a write that will say why it failed
  const QByteArray there = Digest(file.readAll());
  if (there == Digest(bytes) || there == WrittenCopies().value(copy))
    return true;
  return MessageDlg(QStringLiteral("Working Copy Changed: ") + QFileInfo(copy).fileName() +
                        QStringLiteral("\n\rIt holds changes not taken back into a job. Replace "
                                       "it with this job's file and lose them?"),
                    TMsgDlgType::mtWarning, mbYesNo, mbNo) == mrYes;
}

// Decodes entry n into its working copy, asking first when the copy there
// holds changes; false when the user keeps them.
bool DecodeInto(int n, const QString &copy) {
  const QByteArray bytes = DecodedLines(AttachmentTextLines(n));
  if (!MayReplaceCopy(copy, bytes))
    return false;
  // Made afresh: a copy in place would keep the mode of the one before.
  QFile::remove(copy); // removal: attachment-working-copy
  WriteWhole(copy, bytes);
  WrittenCopies().insert(copy, Digest(bytes));
  NoteRunCopy(copy, Digest(bytes));
  SetTimeOf(n, FileTime(copy));
  SetCopyOf(n, copy);
  return true;
}

QByteArray Base64TextOf(const QString &source) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly))
    throw EFOpenError(("Cannot open file " + source + ": " + in.errorString()).toStdString());
  const QByteArray encoded = in.readAll().toBase64();
  QByteArray text;
  text.reserve(encoded.size() + encoded.size() / Base64LineLength * 2 + 2);
  for (qsizetype at = 0; at < encoded.size(); at += Base64LineLength)
    text += encoded.mid(at, Base64LineLength) + "\r\n";
  return text;
}

void DecodeLinesTo(const QStringList &lines, const QString &target) {
  WriteWhole(target, DecodedLines(lines));
}

} // namespace

QString PlainAttachmentName(const QString &name) {
  QString plain = ExtractFileName(name);
  // A drive letter left without a separator ("c:x").
  if (plain.size() > 2 && plain.at(1) == u':' && plain.at(0).isLetter())
    plain = plain.mid(2);
  if (plain.isEmpty() || plain == QStringLiteral(".") || plain == QStringLiteral(".."))
    return QString();
  for (const QChar c : plain)
    if (c.unicode() < 32 || c.unicode() == 127)
      return QString();
  return plain;
}

QString AttachedFilesFolder() {
  // In the run's own folder: no other user's copy (nor another run's) can
  // stand where this run decodes one.
  QString runReason;
  try {
    const QString run = RunScratchPath(QLatin1String(RunCopiesFolder));
    if (QDir().mkpath(run) && QFileInfo(run).isWritable())
      return run;
    runReason = QStringLiteral("the folder %1 cannot be written").arg(QDir::toNativeSeparators(run));
  } catch (const EInOutError &e) {
    runReason = QString::fromStdString(e.what());
  }
  // The temporary folder is full or closed: a folder of the user's own in
  // the base folder, private to them and in a folder where no other user
  // can rename or replace it (never reached through a link).
  const QString user = PlainAttachmentName(GetWindowsUserName());
  const QString name = user.isEmpty() ? QStringLiteral("user") : user;
  const QString parent = HomePath(THomeFile::AttachedFilesDir);
  QString reason;
  if (!MakePrivateFolderIn(parent, name, &reason))
    throw EInOutError(("No folder for working copies. " + runReason + "; and in the base folder " +
                       reason)
                          .toStdString());
  return parent + name + u'/';
}

QString AttachmentName(const QStringList &list, int n) {
  return PlainAttachmentName(EntryField(list, n, 0));
}

QString AttachmentDescription(const QStringList &list, int n) {
  return EntryField(list, n, 1);
}

QString WorkingCopyPath(const QStringList &list, int n) {
  const QString out = CopyOf(n);
  if (!out.isEmpty())
    return out;
  const QString name = AttachmentName(list, n);
  if (name.isEmpty())
    return QString();
  // A received job may hold two files of one name ("C:\a\notes.txt" and
  // "C:\b\notes.txt"): the first of a name has its copy in the folder
  // itself, a later one in a numbered folder below it, so that each copy
  // goes back only into its own entry. A number another entry's copy holds
  // (entries deleted meanwhile) is passed over.
  for (int k = RankOfName(list, n, name);; ++k) {
    const QString copy = AttachedFilesFolder() +
                         (k == 1 ? QString() : QString::number(k) + u'/') + name;
    if (!CopyTakenByAnother(copy, n))
      return copy;
  }
}

QString MakeAttachmentEntry(const QString &name, const QString &description) {
  return QuoteStr(name) + QStringLiteral("  ") + QuoteStr(description);
}

void EncodeFileToBase64Text(const QString &source, const QString &textPath) {
  const QByteArray text = Base64TextOf(source);
  QDir().mkpath(QFileInfo(textPath).absolutePath());
  WriteBytesAtomically(textPath, text);
}

void DecodeBase64TextToFile(const QString &textPath, const QString &target) {
  DecodeLinesTo(ReadTextLines(textPath), target);
}

bool AttachmentHasText(int n) {
  return KeptText(n) || QFileInfo::exists(AttachedFileTextPath(n));
}

QStringList AttachmentTextLines(int n) {
  const std::optional<QByteArray> *kept = KeptText(n);
  if (!kept)
    return ReadTextLines(AttachedFileTextPath(n));
  QStringList lines = QString::fromUtf8(**kept).split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.constLast().isEmpty())
    lines.removeLast();
  return lines;
}

void DecodeAttachmentTo(int n, const QString &target) {
  DecodeLinesTo(AttachmentTextLines(n), target);
}

bool AttachUserFile(QStringList &list, const QString &path) {
  const QFileInfo info(path);
  if (!info.isFile())
    return false;
  // One that cannot be read is refused by the read, with its reason.
  if (info.isReadable() && IsFileLocked(path)) {
    ShowMessage(QStringLiteral("File In Use. Can not add file: ") + path);
    return false;
  }
  const QString name = PlainAttachmentName(info.fileName());
  if (name.isEmpty())
    return false;
  for (int i = 0; i < list.size(); ++i)
    if (UpperCaseAscii(EntryField(list, i, 0)) == UpperCaseAscii(name)) {
      ShowMessage(QStringLiteral("File Alread Attached. Can Not Attach Twice: ") + name);
      return false;
    }
  const int n = int(list.size());
  // The text first: a file that cannot be read leaves no entry behind.
  EncodeFileToBase64Text(path, AttachedFileTextPath(n));
  NoteWorkingFile(AttachedFileTextPath(n));
  if (size_t(n) < AttachedFileKeptTexts.size())
    AttachedFileKeptTexts[size_t(n)].reset();
  list << MakeAttachmentEntry(name, QStringLiteral("No Description"));
  GrowTimes(size_t(n) + 1);
  return true;
}

int AttachUserFiles(QStringList &list, const QStringList &paths) {
  int attached = 0;
  for (const QString &path : paths)
    if (AttachUserFile(list, path))
      ++attached;
  return attached;
}

QString PrepareWorkingCopy(const QStringList &list, int n) {
  if (!AttachmentHasText(n))
    return QString();
  const QString copy = CopyPathFor(list, n);
  if (copy.isEmpty())
    return QString();
  if (IsFileLocked(copy)) {
    ShowMessage(QStringLiteral("No Way. File Already Open: ") + AttachmentName(list, n));
    return QString();
  }
  // A copy deleted outside the program is decoded again as well; one that
  // holds changes is written over only when the user agrees.
  if ((!TimeOf(n).isValid() || !QFileInfo::exists(copy)) && !DecodeInto(n, copy))
    return QString();
  return copy;
}

bool ExportAttachment(const QStringList &list, int n, const QString &target) {
  if (n < 0 || n >= list.size() || !AttachmentHasText(n))
    return false;
  DecodeAttachmentTo(n, target);
  return true;
}

void DeleteAttachment(QStringList &list, int n) {
  if (n < 0 || n >= list.size())
    return;
  // The texts behind it move up one place (a rename never replaces a file).
  QFile::remove(AttachedFileTextPath(n)); // removal: attachment-texts
  for (int k = n + 1; k < list.size(); ++k) {
    QFile::remove(AttachedFileTextPath(k - 1)); // removal: attachment-texts
    const QString next = AttachedFileTextPath(k);
    if (QFile::rename(next, AttachedFileTextPath(k - 1))) // removal: attachment-texts
      NoteWorkingFile(AttachedFileTextPath(k - 1));
    SetTimeOf(k - 1, TimeOf(k));
    SetCopyOf(k - 1, CopyOf(k));
  }
  if (size_t(n) < AttachedFileKeptTexts.size())
    AttachedFileKeptTexts.erase(AttachedFileKeptTexts.begin() + n);
  list.removeAt(n);
  AttachedFileTimes.resize(size_t(list.size()));
  AttachedFileCopies.resize(size_t(list.size()));
}

void ForgetWrittenCopies() {
  WrittenCopies().clear();
}

QStringList RemoveWorkingCopies() {
  QStringList kept;
  // The run folder's copies go with that folder.
  const QString baseCopies = HomePath(THomeFile::AttachedFilesDir);
  for (auto it = WrittenCopies().cbegin(); it != WrittenCopies().cend(); ++it) {
    const QString &copy = it.key();
    if (!copy.startsWith(baseCopies) || !QFileInfo::exists(copy))
      continue;
    QFile file(copy);
    if (file.open(QIODevice::ReadOnly) && Digest(file.readAll()) == it.value()) {
      file.close();
      QFile::remove(copy); // removal: attachment-working-copy
    } else {
      kept << copy;
    }
  }
  WrittenCopies().clear();
  return kept;
}

bool TakeBackChangedCopies(const QStringList &list) {
  bool changed = false;
  for (int n = 0; n < list.size(); ++n) {
    const QDateTime stored = TimeOf(n);
    if (!stored.isValid())
      continue;
    // Only the copy made from this entry: another entry's of the same name
    // would put that file's content in here.
    const QString copy = CopyOf(n);
    if (copy.isEmpty() || !QFileInfo::exists(copy) || IsFileLocked(copy) ||
        FileTime(copy) <= stored)
      continue;
    // Encoded beside the text and renamed over it: a failure keeps the old
    // text. A text held in memory stays there.
    if (KeptText(n))
      AttachedFileKeptTexts[size_t(n)] = Base64TextOf(copy);
    else {
      EncodeFileToBase64Text(copy, AttachedFileTextPath(n));
      NoteWorkingFile(AttachedFileTextPath(n));
    }
    changed = true;
    QFile::remove(copy); // removal: attachment-working-copy
    SetTimeOf(n, QDateTime());
    SetCopyOf(n, QString());
  }
  return changed;
}

QStringList AttachmentsOpenElsewhere(const QStringList &list) {
  QStringList names;
  for (int n = 0; n < list.size(); ++n) {
    QString copy;
    try {
      copy = WorkingCopyPath(list, n);
    } catch (const std::exception &) {
      continue; // no folder for working copies: this run has no copy of it out
    }
    if (!copy.isEmpty() && IsFileLocked(copy))
      names << AttachmentName(list, n);
  }
  return names;
}

bool IsOrdinaryDocument(const QString &name) {
  static const QStringList kinds = {
      QStringLiteral("txt"),  QStringLiteral("text"), QStringLiteral("csv"),  QStringLiteral("log"),
      QStringLiteral("rtf"),  QStringLiteral("pdf"),  QStringLiteral("png"),  QStringLiteral("jpg"),
      QStringLiteral("jpeg"), QStringLiteral("gif"),  QStringLiteral("bmp"),  QStringLiteral("tif"),
      QStringLiteral("tiff"), QStringLiteral("doc"),  QStringLiteral("docx"), QStringLiteral("xls"),
      QStringLiteral("xlsx"), QStringLiteral("ppt"),  QStringLiteral("pptx"), QStringLiteral("odt"),
      QStringLiteral("ods"),  QStringLiteral("odp")};
  return kinds.contains(QFileInfo(name).suffix().toLower());
}

QStringList PrepareAssemblyNotes(const QStringList &list) {
  QStringList copies;
  for (int n = 0; n < list.size(); ++n) {
    if (!AttachmentName(list, n).startsWith(u'_') || !AttachmentHasText(n))
      continue;
    // No folder for working copies: the job stays open with its notes in
    // it, and the user is told why none is opened.
    QString copy;
    try {
      copy = CopyPathFor(list, n);
    } catch (const EInOutError &e) {
      const QString said = QStringLiteral("Assembly Notes Not Opened, Held in the Job: ") +
                           QString::fromStdString(e.what());
      ShowMessage(said);
      return copies;
    }
    if (!DecodeInto(n, copy))
      continue;
    StartUpLog(QStringLiteral("Open Asm Note: ") + copy);
    copies << copy;
  }
  return copies;
}
