#pragma once
// The one way the program writes a file: whole or not at all.
//
// The bytes go to a temporary file beside the target. Commit writes out what
// is still buffered, forces it to the disk, checks that every byte arrived
// and only then renames the temporary file over the target. On any failure
// the old file stays byte for byte, the temporary file is removed and
// Reason() gives the system's own words ("No space left on device").
//
// QSaveFile is not enough here: its commit can report success after its last
// buffered write failed, leaving the target cut short or empty.

#include <QByteArray>
#include <QIODevice>
#include <QString>

enum class TWriteSync {
  Durable, // forced to the disk before it replaces the old file
  Scratch, // a working file the program makes again itself: no wait for the disk
};

class TCheckedFile : public QIODevice {
public:
  explicit TCheckedFile(const QString &path, TWriteSync sync = TWriteSync::Durable);
  ~TCheckedFile() override; // a file not committed is dropped
  TCheckedFile(const TCheckedFile &) = delete;
  TCheckedFile &operator=(const TCheckedFile &) = delete;

  // Write only. False, with Reason(), when the target is read-only or the
  // temporary file cannot be made.
  bool open(OpenMode mode) override;
  // Puts the written bytes in place of the target. False, with Reason(),
  // when anything failed since open; the target is then untouched.
  bool Commit();
  // Drops what was written; the target is untouched.
  void Cancel();

  const QString &FileName() const { return path_; }
  // Why the last open, write or commit failed (empty when none did).
  const QString &Reason() const { return reason_; }

  bool seek(qint64 pos) override;
  // Closing without Commit drops what was written, as Cancel does.
  void close() override;

protected:
  qint64 readData(char *data, qint64 maxSize) override;
  qint64 writeData(const char *data, qint64 size) override;

private:
  bool Fail(int code);
  bool FailWith(const QString &reason);
  bool WriteOut();
  void Drop();

  QString path_;
  QString target_; // the file the path names, through a symbolic link
  QString temp_;
  TWriteSync sync_;
  int fd_ = -1;
  QByteArray buffer_;
  qint64 bufferAt_ = 0; // file offset of the buffer's first byte
  qint64 end_ = 0;      // the file's length as written so far
  QString reason_;
};

// Writes the bytes through a TCheckedFile. False, with the system's reason in
// *reason, when the file could not be written; the old file is then whole.
bool WriteFileChecked(const QString &path, const QByteArray &bytes, QString *reason = nullptr,
                      TWriteSync sync = TWriteSync::Durable);

// Makes a file that is not there yet for every user its folder is shared
// with: the access the umask gives and the folder's group (when the user is
// in it; a setgid folder gives it by itself). For files that are not written
// through the checked writer (a lock, a database). The open descriptor
// (read-write, close-on-exec), or -1 with errno when the file is there
// already or cannot be made.
int CreateFileForFolder(const QString &path);

// Gives an open file its folder's group when the user may; nothing else.
void TakeFolderGroup(int fd, const QString &path);
