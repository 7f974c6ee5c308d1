#pragma once
// Shared file and system routines: the base folder, path shaping, revision
// names for logs, rotating backups, the log writer, text files, compression,
// Base64, blob readers and the line scrambler.
//
// Paths use "/" here; routines that take a folder also accept "\" on input,
// since stored files written on Windows carry such paths.

#include "CheckedFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <stdexcept>

class QWidget;

// A dynamic array of texts (file lists).
using T_StringArray = QStringList;

// Input-output failure of a log, a copy or a folder creation.
class EInOutError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A file that cannot be opened for reading.
class EFOpenError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A file that cannot be created or written.
class EFCreateError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// An external program that cannot be started.
class EExecuteError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A compressed text that is not a valid zlib stream, or one that would
// inflate past DecompressedTextLimit.
class EDecompressionError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// ---- Base folder and stored paths -------------------------------------------

// The install folder: $TARNWICK_HOME when set, else ~/.local/share/Tarnwick;
// always with a trailing "/".
QString BaseFolder();

// A path read from a stored file (ini, job, alignment file) made usable here:
// a leading "c:\Tarnwick\" in any letter case becomes the base folder and
// every "\" becomes "/"; below the base folder an existing entry spelt in another
// letter case is found (FindCaseBlind).
QString MapStoredPath(const QString &path);

// ---- Paths and names ---------------------------------------------------------

// The path with trailing blanks and control characters removed and a "/"
// appended, when it is longer than one character and does not already end in
// "/" or "\"; otherwise the path exactly as given.
QString AddBackslash(const QString &path);

// The path with trailing blanks and control characters and one final "/" or
// "\" removed, when it is longer than one character and ends in one;
// otherwise the path exactly as given.
QString RemoveBackslash(const QString &path);

// The name after the last "/" or "\" (the whole path when there is none).
QString ExtractFileName(const QString &path);

// The folder part up to and with the last "/" or "\" ("" when there is none).
QString ExtractFilePath(const QString &path);

// Control characters and the characters file names cannot hold replaced by "_".
QString MakeSafeFileName(const QString &text);

// The file name without its extension.
QString RevisionBaseName(const QString &fileName);

// The number formed by the last three characters of a stem of at least four
// characters when these are digits, else -1.
int RevisionNumber(const QString &stem);

// The next free revision name beside a file ("IPL_Log.txt" gives
// "IPL_Log_001.txt", then "_002", ... up to "_999"); "" for an empty path.
QString NextRevisionFileName(const QString &path);

// ---- Files and folders ------------------------------------------------------

// Dates as the original platform counted them: days since 30 December 1899,
// the fraction being the time of day (local time).
double DateTimeToDays(const QDateTime &dateTime);
QDateTime DaysToDateTime(double days);

// True when the candidate is set (above 0, or valid) and later than the
// reference by more than 3 seconds; a time without a date (invalid) counts
// as 0. Date-times are compared as instants (UTC), whatever their zones.
bool IsNewerFileDate(double candidate, double reference);
bool IsNewerFileDate(const QDateTime &candidate, const QDateTime &reference);

// True for the name of an existing file (not a folder); false for "".
bool IsExistingFile(const QString &path);

// "In use" on this platform means: the file exists and a program runs from
// it, or another open file holds an advisory flock on it (every database
// connection of ours keeps a shared one), or another process holds a record
// lock (fcntl) on it. A file that cannot be opened even for reading counts
// as in use: nothing tells that it is free. False for a missing file.
bool IsFileInUse(const QString &path);
bool IsFileLocked(const QString &path);

// Copies the whole source over the destination (written beside it and
// renamed, so a failed copy leaves the old destination byte for byte).
// Raises EFOpenError, or EFCreateError with the system's reason.
void CopyFileStream(const QString &source, const QString &destination);

// Every file (not folder) matching the mask, hidden files included, as the
// mask's folder plus the file name. Masks ignore letter case.
T_StringArray ListFiles(const QString &pathMask);

// Rotates the backup copies of a file in "Backup/" of the backup folder (or
// of the file's own folder when none is given): generations 1 to 4 named
// stem-001.ext to stem-004.ext. True when generation 1 now holds the file's
// bytes (a generation 1 newer than the file counts when its bytes are the
// file's); false when nothing was copied (no file, or a missing backup
// folder, which is reported). A file older than its generation 1 and not
// the same (an older copy put back) is backed up too: that generation 1 is
// first moved out of the rotation to the next free revision name
// (NextRevisionFileName, "stem_005.ext"), given in keptAside. A copy or
// move that fails raises its file error; no backup is ever overwritten.
bool MakeBackup(const QString &path, const QString &backupFolder = QString(),
                QString *keptAside = nullptr);

// Appends one line with CR LF, behind "hh:mm:ss : " when withTime is set.
// The file is opened and closed for every line. Raises EInOutError.
void AppendToLog(const QString &path, const QString &line, bool withTime = true);

// A line of an input text longer than any a user's file holds (a job, a
// parts list): such a file is refused, naming the line, rather than read.
constexpr qsizetype TextLineLimit = qsizetype(8) << 20;

// A line as a log takes it: cut after LogLineLimit characters with a note of
// its full length, so a hostile input cannot fill the disk through the log.
constexpr qsizetype LogLineLimit = 1000;
QString CutForLog(const QString &line);

// ---- Text files ---------------------------------------------------------

// Bytes of a text file as text: UTF-16 after its byte-order mark, UTF-8
// when valid (a byte-order mark is dropped), otherwise Windows-1252.
QString DecodeText(const QByteArray &bytes);

// The Windows-1252 reading of bytes; every byte gives one character.
QString DecodeWindows1252(const QByteArray &bytes);

// Whole file as text (DecodeText). Raises EFOpenError.
QString ReadTextFile(const QString &path);

// Whole file as lines; CR LF, LF and a lone CR end a line. Raises EFOpenError.
QStringList ReadTextLines(const QString &path);

// Splits a text into lines the same way.
QStringList SplitTextLines(const QString &text);

// Writes the bytes whole or not at all (TCheckedFile): on any failure the old
// file stays byte for byte and EFCreateError carries the system's reason
// ("No space left on device").
void WriteBytesAtomically(const QString &path, const QByteArray &bytes,
                          TWriteSync sync = TWriteSync::Durable);

// Writes the text in UTF-8 with CR LF line ends (a bare LF becomes CR LF)
// through WriteBytesAtomically. Raises EFCreateError.
void WriteTextFile(const QString &path, const QString &text,
                   TWriteSync sync = TWriteSync::Durable);

// Writes each line followed by CR LF, in the same way.
void WriteTextLines(const QString &path, const QStringList &lines,
                    TWriteSync sync = TWriteSync::Durable);

// ---- System -----------------------------------------------------------------

// The program's version as four numbers ("1.0.0.0"); every program file of
// ours carries the project version.
QString GetFileVersionStr(const QString &path = QString());

// The login name, "Unknown" when it cannot be found.
QString GetWindowsUserName();

// Opens a document with its associated program, or starts a program with the
// document as its one argument. Never goes through a shell string. A missing
// file or folder, or one that no program on the desktop takes, is reported
// in a message naming it. While a hook is installed (tests) or no display is
// there, nothing is started.
void ShellOpen(QWidget *owner, const QString &program, const QString &document);

// Replaces what ShellOpen does (tests); returns the previous hook.
using TShellOpenHook = std::function<void(const QString &program, const QString &document)>;
TShellOpenHook SetShellOpenHook(TShellOpenHook hook);

// Replaces only the start of the program (tests), so that ShellOpen's checks
// and its message on failure still run: the hook answers whether a program
// took the document. Returns the previous hook.
using TShellLaunchHook = std::function<bool(const QString &program, const QString &document)>;
TShellLaunchHook SetShellLaunchHook(TShellLaunchHook hook);

// Puts the one file on the clipboard as a file list.
void CopyFileToClipboard(const QString &path);

// ---- Data ----------------------------------------------------------------

// The text's UTF-8 bytes as one zlib stream (RFC 1950, default level), one
// character per compressed byte through Windows-1252.
QString CompressString(const QString &text);

// The largest inflated text accepted: far above any package description
// (a package of thousands of pins inflates to a few hundred kilobytes), far
// below what a small field crafted to inflate without end would cost.
constexpr qsizetype DecompressedTextLimit = 16 * 1024 * 1024;

// The inverse; the inflated bytes are read as UTF-8, or as Windows-1252 when
// they are not valid UTF-8 (older texts). Raises EDecompressionError, also
// when the text would inflate past the limit (nothing is kept of it).
QString DecompressString(const QString &compressed, qsizetype limit = DecompressedTextLimit);

// Base64 by the stored format's rule: "=" appended to a multiple of 4, any
// character outside the alphabet (padding included) counts as 63, the last
// group's "=" decide how many bytes it gives. Never raises.
QByteArray Base64Decode(const QString &text);

// The 32-bit little-endian integer / 8-byte double at the 1-based cursor,
// which advances; 0 with the cursor unchanged when too few bytes remain.
int32_t ReadBlobInt(const QByteArray &bytes, int &cursor);
double ReadBlobDouble(const QByteArray &bytes, int &cursor);

// Mils to micrometres, rounded by RoundToInt.
int32_t MilsToMicrons(int32_t mils);

// ---- Line scrambler ----------------------------------------------------------

// Fixed values shared by every writer and reader of scrambled lines.
constexpr uint16_t ScrambleMultiplier = 0x6F2D;
constexpr uint16_t ScrambleAddend = 0x3A95;
// Job file: the first BOM line is scrambled under the start key, each later
// line under the previous key plus the step (modulo 65536).
constexpr uint16_t JobLineKeyStart = 0x52C7;
constexpr uint16_t JobLineKeyStep = 0x0139;

// Each UTF-16 unit has its low four bits changed by the running key, so a
// line keeps its length, gains no control character and stays valid UTF-16.
// Only the key's low 16 bits take part.
QString ScrambleString(const QString &text, int64_t key);
QString UnscrambleString(const QString &text, int64_t key);
