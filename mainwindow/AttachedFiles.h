#pragma once
// Files attached to the job: the entries of the main window's attached list
// ("name"  "description"), the Base64 text of entry n in AttFile_<n>.txt of
// the run's scratch folder (the lines the job file carries; held in
// AttachedFileKeptTexts instead when that file cannot be written) and the
// working copies, with their decode times in AttachedFileTimes and their paths in AttachedFileCopies.
// No window is needed here; the main window's commands
// (AttachedFilesMain.cpp) call these.
//
// The working copies live in the run's folder in the system's temporary
// folder; when that cannot be made, in AttachedFiles/<login>/ of the base
// folder, used only while it is private to the user (no link, theirs, mode
// 0700) in an AttachedFiles/ where no other user can rename or replace it.
// Without either no working copy is made and the reason is said; the texts
// stay with the job.
//
// Names come from job files written elsewhere, so every use reduces a name
// to a plain file name first: a working copy can never land outside the
// attachments folder.

#include <QByteArray>
#include <QString>
#include <QStringList>

// "../x" and "c:\docs\x" give "x"; "" when nothing usable is left (empty,
// ".", "..", or a NUL or control character in it).
QString PlainAttachmentName(const QString &name);

// The attachments folder of the base folder, with a trailing "/".
QString AttachedFilesFolder();

// The plain name of entry n ("" when n is out of range or the name unusable).
QString AttachmentName(const QStringList &list, int n);
// The description of entry n.
QString AttachmentDescription(const QStringList &list, int n);
// The working copy of entry n: the one it has out, else where it would be
// decoded, which no other entry's copy shares ("" when its name is
// unusable).
QString WorkingCopyPath(const QStringList &list, int n);
// The entry as the list holds it.
QString MakeAttachmentEntry(const QString &name, const QString &description);

// The file's bytes in standard Base64, lines of 76 characters, CR LF, to the
// text file. Raises EFOpenError / EFCreateError.
void EncodeFileToBase64Text(const QString &source, const QString &textPath);
// The text file's Base64 decoded into the file (replaced as a whole; never
// executable). Raises EFOpenError / EFCreateError.
void DecodeBase64TextToFile(const QString &textPath, const QString &target);

// Entry n has its Base64 text: held in memory (AttachedFileKeptTexts) or in
// its file.
bool AttachmentHasText(int n);
// The lines of entry n's Base64 text, from memory or from its file.
QStringList AttachmentTextLines(int n);
// Entry n's text decoded into the file, as DecodeBase64TextToFile.
void DecodeAttachmentTo(int n, const QString &target);

// Attaches one file: nothing for a missing file; refuses one in use or one
// whose name is attached already (letter case ignored), with a message.
// True when the file was attached.
bool AttachUserFile(QStringList &list, const QString &path);

// Attaches each file in the given order; answers how many were attached.
int AttachUserFiles(QStringList &list, const QStringList &paths);

// Working copy of entry n for opening: decoded unless a copy of this
// session is there already. "" (nothing to open) when the entry has no
// Base64 text or no usable name; shows "No Way. File Already Open: " when the
// copy is in use. A copy there that differs from what the program last wrote
// to it (an edit not taken back, perhaps of another job's file of that name)
// is written over only when the user says so; otherwise "" too.
QString PrepareWorkingCopy(const QStringList &list, int n);

// Decodes entry n into the chosen file. False when the entry has no text.
bool ExportAttachment(const QStringList &list, int n, const QString &target);

// Removes entry n: its text, the later texts moved down by one with their
// times. A working copy stays where it is.
void DeleteAttachment(QStringList &list, int n);

// Re-encodes every working copy that was changed since it was decoded and is
// no longer in use, and deletes that copy. True when anything was taken back
// (the job has changed).
bool TakeBackChangedCopies(const QStringList &list);

// The names of the entries whose working copy is open in another program.
QStringList AttachmentsOpenElsewhere(const QStringList &list);

// Forgets what the program last wrote to each working copy (the room's
// reset).
void ForgetWrittenCopies();

// At the end of a run: removes the working copies the run wrote in the
// base folder's AttachedFiles/<login>/ (used when the temporary folder is
// unusable) that still hold what it wrote; answers those that hold changes
// not taken back into a job, which stay. (The run folder's copies go with
// that folder: RemoveRunScratchFolder.)
QStringList RemoveWorkingCopies();

// Documents that may open by themselves after a load: text, PDF, images and
// office documents.
bool IsOrdinaryDocument(const QString &name);

// Assembly notes (names beginning "_") decoded afresh (asking first about a
// copy with changes, as PrepareWorkingCopy does); answers their working
// copies in list order. Each one is noted in the start-up log. Without a
// folder for working copies none is made and the reason is shown.
QStringList PrepareAssemblyNotes(const QStringList &list);
