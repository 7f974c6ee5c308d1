#include "PackDataFile.h"

#include "Messages.h"
#include "PV_DMod.h"
#include "PartLookup.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QDateTime>
#include <QFileInfo>
#include <QIODevice>

#include <cstdlib>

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
struct TDropped {}; // the record breaks the layout

class TPackDataReader {
public:
  TPackDataReader(TPVData &data, const QString &fileName, bool keepOld, bool deepSync,
                  const TPackNote &note)
      : data_(data), table_(data.PackTable), keepOld_(keepOld), deepSync_(deepSync), note_(note) {
    log_ = AddBackslash(QFileInfo(fileName).absolutePath()) + PackReadInLogName;
    lines_ = ReadTextLines(fileName);
  }

  void Run() {
    data_.PKDataConnection.Execute(QStringLiteral("UPDATE Pack SET Status = 0"));
    table_->First();
    while (at_ < lines_.size()) {
      if (lines_.at(at_++) != Header)
        continue;
      try {
        ReadRecord();
      } catch (const TCutOff &) {
        cutOff_ = true;
      } catch (const TDropped &) {
      }
    }
    // Only a complete file tells which packages are gone: an empty or cut
    // off file, or one of a newer version, deletes nothing.
    if (!newerVersion_ && !cutOff_ && complete_ > 0)
      SweepUnseen();
    table_->First();
    if (written_ > 0 || deleted_ > 0)
      data_.PackDataChanged = true;
    if (!refused_.isEmpty())
      ShowMessage(
          QStringLiteral("Package Extent Beyond +/-%1 mil. Not Read: ").arg(PackExtentLimit) +
          refused_.join(QStringLiteral(", ")));
  }

  int Written() const { return written_; }
  int Deleted() const { return deleted_; }

private:
  QString Take() {
    if (at_ >= lines_.size())
      throw TCutOff();
    return lines_.at(at_++);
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
    const QString second = UpperCaseAscii(NextField(line));
    const QString third = NextField(line);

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
    QStringList packData;
    for (line = Take(); !line.startsWith(Esc); line = Take())
      packData << line;
    // Files put an empty line between the date and the package text.
    if (!packData.isEmpty() && packData.first().isEmpty())
      packData.removeFirst();
    rec.PackData = packData.join(QStringLiteral("\r\n"));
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
      Log(QStringLiteral("Package Name Too Long, Not Read: ") + rec.Package);
      return;
    }
    rec.Status = 2;
    if (FindRow(rec.Package)) {
      if (deepSync_) {
        if (PackRecWrite(data_, rec))
          ++written_;
        Log(QStringLiteral("Update Package: ") + rec.Package);
      } else {
        MarkRow(&rec.UserName);
      }
    }
    if (!FindRow(rec.Package) || rec.CreateDate > RowDate()) {
      if (PackRecWrite(data_, rec))
        ++written_;
      Log(QStringLiteral("New Package: ") + rec.Package);
    } else {
      Log(QStringLiteral("Update Package: ") + rec.Package);
    }
    Note(rec.Package);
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
  QStringList lines_;
  qsizetype at_ = 0;
  int written_ = 0;
  int deleted_ = 0;
  int complete_ = 0;    // records read to their end (or ended by their name line)
  QStringList refused_; // packages whose extent was out of range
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
