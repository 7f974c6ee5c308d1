#include "PackDataFile.h"

#include "Messages.h"
#include "PV_DMod.h"
#include "PartLookup.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringDecoder>

#include <cstdlib>
#include <utility>

const QString PackReadInLogName = QStringLiteral("Log_PackReadIn.txt");

namespace {

const QString Header = QStringLiteral("*PACKAGEINFO*");
const QString NewestVersion = QStringLiteral("1.5");
const QChar Esc(27);

// Versions are compared as texts, character by character.
bool VersionBelow(const QString &v, const char *than) {
  return v.compare(QLatin1String(than)) < 0;
}

// A name as the first field of a line: plain names stand as they are, names
// that the field reader would split or unquote are written quoted.
QString NameField(const QString &name) {
  if (name.isEmpty() || name.contains(QLatin1Char(' ')) || name.contains(QLatin1Char(',')) ||
      name.contains(QLatin1Char('"')))
    return QuoteStr(name);
  return name;
}

void WriteLines(QIODevice &file, const QStringList &lines) {
  const QByteArray bytes = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
  if (file.write(bytes) != bytes.size())
    throw EInOutError(
        QStringLiteral("I/O error writing package data. %1").arg(file.errorString()).toStdString());
}

// How reading a record ended before its closing line.
struct TCutOff {};  // the file ended inside the record
struct TCutShort {}; // the next record's header came before this record's closing line
struct TDropped {}; // the record breaks the layout
struct TTooLarge {}; // the record is larger than any package's

// The lines of a text file, one at a time: memory follows the longest line
// (up to the limit), not the file. Lines end in CR LF, LF or CR; the file
// is read as UTF-8 unless it is not valid UTF-8, then as Windows-1252, as
// ReadTextLines reads it.
class TLineStream {
public:
  TLineStream(const QString &path, qsizetype limit) : file_(path), limit_(limit) {
    if (!file_.open(QIODevice::ReadOnly))
      throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                            .arg(path, file_.errorString())
                            .toStdString());
    // The encoding is the whole file's: one pass that keeps nothing.
    QStringDecoder check(QStringDecoder::Utf8);
    while (!file_.atEnd() && !check.hasError()) {
      const QByteArray chunk = file_.read(ChunkSize);
      if (chunk.isEmpty())
        break;
      (void)QString(check(chunk));
    }
    utf8_ = !check.hasError();
    file_.seek(0);
  }

  // False at the end of the file. A line longer than the limit comes back
  // empty with tooLong set; the rest of it is skipped.
  bool Next(QString &line, bool &tooLong) {
    QByteArray bytes;
    tooLong = false;
    for (;;) {
      if (at_ >= buffer_.size()) {
        if (!Fill()) {
          if (bytes.isEmpty() && !tooLong)
            return false;
          break;
        }
      }
      const char *data = buffer_.constData() + at_;
      const qsizetype n = buffer_.size() - at_;
      qsizetype i = 0;
      while (i < n && data[i] != '\r' && data[i] != '\n')
        ++i;
      if (!tooLong) {
        if (bytes.size() + i > limit_) {
          tooLong = true;
          bytes.clear();
          bytes.squeeze();
        } else {
          bytes.append(data, i);
        }
      }
      at_ += i;
      if (i < n) {
        // A CR LF pair is one line end, also across two reads.
        const bool cr = buffer_.at(at_) == '\r';
        ++at_;
        if (cr && (at_ < buffer_.size() || Fill()) && buffer_.at(at_) == '\n')
          ++at_;
        break;
      }
    }
    line = tooLong ? QString() : Decode(bytes);
    return true;
  }

private:
  static constexpr qint64 ChunkSize = 1 << 20;

  bool Fill() {
    buffer_ = file_.read(ChunkSize);
    at_ = 0;
    if (buffer_.isEmpty() && !file_.atEnd())
      throw EInOutError(QStringLiteral("I/O error on \"%1\". %2")
                            .arg(file_.fileName(), file_.errorString())
                            .toStdString());
    return !buffer_.isEmpty();
  }

  QString Decode(const QByteArray &bytes) {
    if (!utf8_)
      return DecodeWindows1252(bytes);
    // One decoder for the whole file: a byte order mark goes at its start only.
    return decoder_(bytes);
  }

  QFile file_;
  qsizetype limit_;
  bool utf8_ = true;
  QStringDecoder decoder_{QStringDecoder::Utf8};
  QByteArray buffer_;
  qsizetype at_ = 0;
};

class TPackDataReader {
public:
  TPackDataReader(TPVData &data, const QString &fileName, bool keepOld, bool deepSync,
                  const TPackNote &note)
      : data_(data), table_(data.PackTable), keepOld_(keepOld), deepSync_(deepSync), note_(note),
        lines_(fileName, PackRecordLimit) {
    log_ = AddBackslash(QFileInfo(fileName).absolutePath()) + PackReadInLogName;
  }

  void Run() {
    data_.PKDataConnection.Execute(QStringLiteral("UPDATE Pack SET Status = 0"));
    table_->First();
    QString line;
    bool tooLong = false;
    // A header that ended the record before it is not read again.
    while (headerWaiting_ || lines_.Next(line, tooLong)) {
      if (!std::exchange(headerWaiting_, false) && (tooLong || line != Header))
        continue;
      ++records_;
      recordBytes_ = 0;
      recordName_.clear();
      try {
        ReadRecord();
      } catch (const TCutOff &) {
        cutOff_ = true;
        CutShort();
      } catch (const TCutShort &) {
        CutShort();
      } catch (const TDropped &) {
        NotReadWhole();
      } catch (const TTooLarge &) {
        TooLarge();
      }
    }
    // Only a complete file tells which packages are gone: an empty or cut
    // off file, one of a newer version or one with a record too large to
    // read or a record whose package is not known, deletes nothing.
    if (!newerVersion_ && !cutOff_ && !unknownRecord_ && tooLarge_.isEmpty() && complete_ > 0)
      SweepUnseen();
    table_->First();
    if (written_ > 0 || deleted_ > 0)
      data_.PackDataChanged = true;
    if (!refused_.isEmpty())
      ShowMessage(
          QStringLiteral("Package Extent Beyond +/-%1 mil. Not Read: ").arg(PackExtentLimit) +
          refused_.join(QStringLiteral(", ")));
    if (!unbuildable_.isEmpty())
      ShowMessage(QStringLiteral("Packages That Can Not Be Built Not Read (see ") +
                  PackReadInLogName + QStringLiteral("): ") +
                  unbuildable_.join(QStringLiteral(", ")));
    if (!unreadable_.isEmpty())
      ShowMessage(QStringLiteral("Package Data Unreadable, Library Copies Kept (see ") +
                  PackReadInLogName + QStringLiteral("): ") +
                  unreadable_.join(QStringLiteral(", ")));
    if (!notStored_.isEmpty())
      ShowMessage(QStringLiteral("Packages Not Stored, Library Copies Kept (see ") +
                  PackReadInLogName + QStringLiteral("): ") +
                  notStored_.join(QStringLiteral(", ")));
    if (!tooLarge_.isEmpty())
      ShowMessage(QStringLiteral("Package Records Larger Than %1 MB Not Read: ")
                      .arg(PackRecordLimit >> 20) +
                  tooLarge_.join(QStringLiteral(", ")));
    if (!cutShort_.isEmpty())
      ShowMessage(QStringLiteral("Package Records Cut Short, Library Copies Kept (see ") +
                  PackReadInLogName + QStringLiteral("): ") + cutShort_.join(QStringLiteral(", ")));
    if (!badNames_.isEmpty())
      ShowMessage(QStringLiteral("Package Names Refused, Not Read (see ") + PackReadInLogName +
                  QStringLiteral("): ") + badNames_.join(QStringLiteral(", ")));
    if (!usersOwn_.isEmpty())
      ShowMessage(QStringLiteral("Your Own Packages Kept, the Download's Packages of the Same "
                                 "Name Not Read (see ") +
                  PackReadInLogName + QStringLiteral("): ") + usersOwn_.join(QStringLiteral(", ")));
  }

  int Written() const { return written_; }
  int Deleted() const { return deleted_; }

private:
  QString Take() {
    QString line;
    bool tooLong = false;
    if (!lines_.Next(line, tooLong))
      throw TCutOff();
    // A record ends where the next one begins, whatever its closing line.
    if (!tooLong && line == Header) {
      headerWaiting_ = true;
      throw TCutShort();
    }
    recordBytes_ += line.size() + 2;
    if (tooLong || recordBytes_ > PackRecordLimit)
      throw TTooLarge();
    return line;
  }

  // A record too large for any package is not read; its package, when the
  // name was read, keeps the library's copy.
  void TooLarge() {
    NotReadWhole();
    const QString name = RecordName();
    Log(QStringLiteral("Package Record Too Large, Not Read: ") + name);
    tooLarge_ << name;
  }

  // A record that ended before its closing line: its package, when the
  // name was read, keeps the library's copy.
  void CutShort() {
    NotReadWhole();
    const QString name = RecordName();
    Log(QStringLiteral("Package Record Cut Short, Not Read: ") + name);
    cutShort_ << name;
  }

  // A record not read whole changes nothing: the library's copy of its
  // package is seen, so the sweep leaves it; when its name was not read,
  // any package may be the one, and the sweep does not run.
  void NotReadWhole() {
    if (recordName_.isEmpty())
      unknownRecord_ = true;
    else if (FindRow(recordName_))
      MarkRow(nullptr);
  }

  // The record's package, or its place in the file when its name was not read.
  QString RecordName() const {
    return recordName_.isEmpty() ? QStringLiteral("(record %1)").arg(records_) : recordName_;
  }
  int32_t TakeInt() {
    QString line = Take();
    int32_t value = 0;
    bool error = false;
    if (NextIntField(line, value, error))
      throw TDropped();
    return value;
  }
  double TakeFloat() {
    QString line = Take();
    double value = 0;
    bool error = false;
    if (NextFloatField(line, value, error))
      throw TDropped();
    return value;
  }

  void Log(const QString &line) { AppendToLog(log_, line, false); }
  void Note(const QString &name) {
    if (note_)
      note_(name + QStringLiteral("   New = ") + QString::number(written_));
  }

  bool FindRow(const QString &name) { return table_->FindKey({name}); }
  double RowDate() { return table_->FieldByName(QStringLiteral("CreateDate")).AsFloat(); }
  QString RowUser() { return table_->FieldByName(QStringLiteral("UserName")).AsString(); }

  void MarkRow(const QString *userName) {
    table_->Edit();
    table_->FieldByName(QStringLiteral("Status")).SetAsInteger(1);
    if (userName)
      table_->FieldByName(QStringLiteral("UserName"))
          .SetValue(userName->isEmpty() ? QVariant() : QVariant(*userName));
    table_->Post();
  }

  void ReadRecord() {
    QString line = Take();
    if (NextField(line) != QLatin1String("VER"))
      throw TDropped();
    const QString version = NextField(line);
    if (version.compare(NewestVersion) > 0) {
      if (!newerVersion_)
        ShowMessage(QStringLiteral(
            "New Package Data Version. Can Not Read\n\rUpdated Application Required."));
      newerVersion_ = true;
      throw TDropped();
    }

    TPackageRec rec;
    line = Take();
    rec.Package = NextField(line);
    recordName_ = rec.Package;
    const QString second = UpperCaseAscii(NextField(line));
    const QString third = NextField(line);

    // The user's own package stays as it is, whatever the file says of it.
    if (keepOld_ && FindRow(rec.Package) && PackMadeByUser(RowUser())) {
      ++complete_;
      UsersOwn(rec.Package);
      return;
    }
    if (second == QLatin1String("DELETE") && IsFloatStr(third)) {
      if (FindRow(rec.Package) && RowDate() <= third.toDouble()) {
        table_->Delete();
        ++deleted_;
        Log(QStringLiteral("Deleted Package: ") + rec.Package);
      }
      ++complete_;
      return;
    }
    // A dated record: a newer copy that the user made stays as it is. A copy
    // of the package service's own is brought up to date from the file.
    if (IsFloatStr(second) && !deepSync_ && FindRow(rec.Package) &&
        RowDate() >= second.toDouble() && RowUser() != PackServiceUserName) {
      MarkRow(nullptr);
      Note(rec.Package);
      ++complete_;
      return;
    }

    rec.MinX = TakeInt();
    rec.MinY = TakeInt();
    rec.MaxX = TakeInt();
    rec.MaxY = TakeInt();
    const bool extentOutOfRange = !PackExtentInRange(rec);
    rec.PinCount = TakeInt();
    if (VersionBelow(version, "1.4")) {
      rec.PinPitch = 0;
      rec.PitchType = QStringLiteral("Other");
    } else {
      rec.PinPitch = TakeInt();
      rec.PitchType = Take();
    }
    rec.Pin1X = TakeInt();
    rec.Pin1Y = TakeInt();
    rec.OutLine = Take();
    rec.BodyLine = Take();
    rec.Pads = Take();
    rec.Pins = Take();
    rec.PinXY = Take();
    rec.Desc = Take();
    if (VersionBelow(version, "1.3")) {
      rec.UserName = QStringLiteral("USER");
    } else {
      rec.UserName = Take();
      if (!VersionBelow(version, "1.5"))
        rec.PackPDF = Take();
    }
    rec.PinNameStr = Take();
    if (VersionBelow(version, "1.1"))
      rec.Package = Take();
    if (VersionBelow(version, "1.2")) {
      rec.SMTPart = true;
    } else {
      const QString kind = Take();
      if (kind == QLatin1String("SMT"))
        rec.SMTPart = true;
      else if (kind == QLatin1String("THT"))
        rec.SMTPart = false;
      else
        throw TDropped();
    }
    rec.CreateDate = TakeFloat();
    // Files put an empty line between the date and the package text.
    bool first = true;
    bool any = false;
    for (line = Take(); !line.startsWith(Esc); line = Take()) {
      if (std::exchange(first, false) && line.isEmpty())
        continue;
      if (std::exchange(any, true))
        rec.PackData += QStringLiteral("\r\n");
      rec.PackData += line;
    }
    if (extentOutOfRange)
      Refuse(rec);
    else
      Store(rec);
  }

  // A package whose extent no board can hold is not read; a copy already in
  // the library stays as it is.
  void Refuse(const TPackageRec &rec) {
    if (rec.Package.isEmpty())
      throw TDropped();
    ++complete_;
    if (FindRow(rec.Package))
      MarkRow(nullptr);
    Log(QStringLiteral("Package Extent Out of Range, Not Read: ") + rec.Package);
    refused_ << rec.Package;
  }

  void Store(TPackageRec &rec) {
    if (rec.Package.isEmpty())
      throw TDropped();
    ++complete_;
    if (rec.Package.size() > MaxPackageNameLength) {
      Keep(rec.Package, QStringLiteral("Package Name Too Long, Not Read: ") + rec.Package);
      badNames_ << rec.Package;
      return;
    }
    if (const QString fault = PackageNameFault(rec.Package); !fault.isEmpty()) {
      Keep(rec.Package, fault + QStringLiteral(", Not Read: ") + rec.Package);
      badNames_ << rec.Package;
      return;
    }
    // A record of version 1.0 names its package again at its end.
    if (keepOld_ && FindRow(rec.Package) && PackMadeByUser(RowUser())) {
      UsersOwn(rec.Package);
      return;
    }
    rec.Status = 2;
    // A text that does not read replaces nothing: the library's copy stays.
    const TPackTextFaults text = PackRecTextFaults(rec);
    if (const QString &why = text.Unreadable; !why.isEmpty()) {
      Keep(rec.Package, QStringLiteral("Package Data Unreadable, Not Read: ") + rec.Package +
                            QStringLiteral(": ") + why);
      unreadable_ << rec.Package + QStringLiteral(" (") + why + QLatin1Char(')');
      return;
    }
    // The store refuses a package no board can take; a copy already in the
    // library stays as it is.
    if (const QString &fault = text.Unbuildable; !fault.isEmpty()) {
      Keep(rec.Package, QStringLiteral("Package Can Not Be Built, Not Read: ") + rec.Package +
                            QStringLiteral(": ") + fault);
      unbuildable_ << rec.Package;
      return;
    }
    if (FindRow(rec.Package)) {
      if (deepSync_) {
        Write(rec, QStringLiteral("Update Package: "));
        Note(rec.Package);
        return;
      }
      MarkRow(&rec.UserName);
    }
    if (!FindRow(rec.Package) || rec.CreateDate > RowDate())
      Write(rec, QStringLiteral("New Package: "));
    else
      Log(QStringLiteral("Update Package: ") + rec.Package);
    Note(rec.Package);
  }

  // A record of the name of a package the user made: the user's package is
  // seen and kept as it is, and named so the user can rename it and
  // download again.
  void UsersOwn(const QString &name) {
    Keep(name, QStringLiteral("Your Own Package Kept, the Download's Package Not Read: ") + name);
    if (!usersOwn_.contains(name))
      usersOwn_ << name;
    Note(name);
  }

  // A record that is not stored: the library's copy, if any, is kept (seen,
  // so the sweep leaves it) and the log says why.
  void Keep(const QString &name, const QString &logLine) {
    if (FindRow(name))
      MarkRow(nullptr);
    Log(logLine);
  }

  void Write(const TPackageRec &rec, const QString &logLine) {
    QString refused;
    if (!PackRecWrite(data_, rec, &refused)) {
      Keep(rec.Package, refused);
      notStored_ << rec.Package;
      return;
    }
    ++written_;
    Log(logLine + rec.Package);
  }

  void SweepUnseen() {
    table_->First();
    while (!table_->Eof()) {
      const bool unseen = table_->FieldByName(QStringLiteral("Status")).AsInteger() == 0;
      if (unseen && (!keepOld_ || RowUser() == PackServiceUserName)) {
        const QString name = table_->FieldByName(QStringLiteral("PackageName")).AsString();
        table_->Delete(); // the next row becomes current
        ++deleted_;
        Log(QStringLiteral("Delete of Package: ") + name);
      } else {
        table_->Next();
      }
    }
  }

  TPVData &data_;
  TDataTable *table_;
  bool keepOld_;
  bool deepSync_;
  const TPackNote &note_;
  QString log_;
  TLineStream lines_;
  qsizetype recordBytes_ = 0; // of the record being read, line ends counted as two
  QString recordName_;
  QStringList tooLarge_; // records not read for their size
  QStringList cutShort_; // records that ended before their closing line
  QStringList badNames_; // records whose package name is refused
  QStringList usersOwn_; // records of the names of the user's own packages
  int records_ = 0;      // headers found so far
  bool headerWaiting_ = false; // the line read last is the next record's header
  bool unknownRecord_ = false; // a record not read whole whose name was not read
  int written_ = 0;
  int deleted_ = 0;
  int complete_ = 0;    // records read to their end (or ended by their name line)
  QStringList refused_; // packages whose extent was out of range
  QStringList unbuildable_; // packages the store refuses
  QStringList unreadable_;  // packages whose text does not read, with the reason
  QStringList notStored_;   // packages the store refused on writing
  bool cutOff_ = false;
  bool newerVersion_ = false;
};

} // namespace

bool PackExtentInRange(const TPackageRec &rec) {
  for (const int32_t v : {rec.MinX, rec.MinY, rec.MaxX, rec.MaxY})
    if (std::abs(int64_t(v)) > PackExtentLimit)
      return false;
  return true;
}

int PackReadAllDecals(TPVData &Data, const QString &FileName, bool KeepOld, int &DelCntr,
                      bool DeepSync, const TPackNote &Note) {
  DelCntr = 0;
  Data.RequirePK();
  SelectTableIndex(Data.PackTable, QStringLiteral("PrimaryKey"));
  TPackDataReader reader(Data, FileName, KeepOld, DeepSync, Note);
  TDataConnection &db = Data.PKDataConnection;
  db.Execute(QStringLiteral("BEGIN"));
  try {
    reader.Run();
  } catch (...) {
    // What was merged so far stays; the error still reaches the caller.
    try {
      db.Execute(QStringLiteral("COMMIT"));
    } catch (...) {
    }
    DelCntr = reader.Deleted();
    throw;
  }
  db.Execute(QStringLiteral("COMMIT"));
  DelCntr = reader.Deleted();
  return reader.Written();
}

void PackSyncUp(TPVData &Data, const QString &InFileName, double &LastDate, bool ForceResync) {
  const QFileInfo info(InFileName);
  if (!info.isFile() || !info.lastModified().isValid())
    return;
  const double fileDate = DateTimeToDays(info.lastModified());
  if (ForceResync) {
    Data.RequirePK();
    Data.PackTable->EmptyTable();
  }
  if (ForceResync || LastDate < fileDate) {
    int deleted = 0;
    PackReadAllDecals(Data, InFileName, false, deleted, false);
    LastDate = fileDate + 0.00001;
  }
}

QString PackDateText(double days) {
  return QString::asprintf("%8.5f", days);
}

void PackRecExport(const TPackageRec &Rec, QIODevice &File) {
  QStringList lines{Header,
                    QStringLiteral("VER  ") + NewestVersion,
                    NameField(Rec.Package),
                    QString::number(Rec.MinX),
                    QString::number(Rec.MinY),
                    QString::number(Rec.MaxX),
                    QString::number(Rec.MaxY),
                    QString::number(Rec.PinCount),
                    QString::number(Rec.PinPitch),
                    Rec.PitchType,
                    QString::number(Rec.Pin1X),
                    QString::number(Rec.Pin1Y),
                    Rec.OutLine,
                    Rec.BodyLine,
                    Rec.Pads,
                    Rec.Pins,
                    Rec.PinXY,
                    Rec.Desc,
                    Rec.UserName,
                    Rec.PackPDF,
                    Rec.PinNameStr,
                    Rec.SMTPart ? QStringLiteral("SMT") : QStringLiteral("THT"),
                    PackDateText(Rec.CreateDate)};
  lines << Rec.PackData.split(QStringLiteral("\r\n")) << QString(Esc);
  WriteLines(File, lines);
}

void WritePackageInfo(const TPackageRec &Rec, QIODevice &File) {
  WriteLines(File, {Header, QStringLiteral("VER  1.4"),
                    NameField(Rec.Package) + QStringLiteral("  Delete  ") +
                        PackDateText(Rec.CreateDate) + QStringLiteral("  ") +
                        PackDateText(DateTimeToDays(QDateTime::currentDateTime()))});
}
