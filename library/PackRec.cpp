/*
 * Stores and reads rows of the table Pack through TPVData. Seven drawing and text fields are
 * packed into the compressed memo PackInfo and read back out of it. PackRecWrite is the way in: it
 * checks the name, the package text and the column widths, then writes the row and the memo under
 * a savepoint (TPackWriteGuard). It keeps the write only when PackRecRead gives the record back
 * unchanged. PackFind and PackRecRead are the way out and rely on OpenOnPrimaryKey having put the
 * table on its primary index; ReportPackagesByDate and ResyncPackageIndex each walk every row,
 * moving the table's cursor.
 */
#include "PackRec.h"

#include "HomeFiles.h"
#include "LoopEvents.h"
#include "Messages.h"
#include "PV_DMod.h"
#include "PackageChecks.h"
#include "PackageIO.h"
#include "PartIndex.h"
#include "PartLookup.h"
#include "SrchEngUtils.h"
#include "StartUpLog.h"
#include "TextIndex.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

const QString PackServiceUserName = QStringLiteral("Quorvel");
const QString SamplePackUserName = QStringLiteral("Tarnwick");

bool PackMadeByUser(const QString &userName) {
  return userName != PackServiceUserName && userName != SamplePackUserName;
}

namespace {

const QString PrimaryKey = QStringLiteral("PrimaryKey");

// The memo's fields and the record's fields they come from, in memo order.
const std::pair<QString TPackString::*, QString TPackageRec::*> MemoFields[] = {
    {&TPackString::Outline, &TPackageRec::OutLine},
    {&TPackString::BodyLine, &TPackageRec::BodyLine},
    {&TPackString::Pads, &TPackageRec::Pads},
    {&TPackString::Pins, &TPackageRec::Pins},
    {&TPackString::PinXY, &TPackageRec::PinXY},
    {&TPackString::PinNameStr, &TPackageRec::PinNameStr},
    {&TPackString::PackData, &TPackageRec::PackData}};

// The compressed text carries one byte per character (Windows-1252); this
// gives the bytes back, using the files module's own reading of the bytes
// 0x80 to 0x9F so both directions share one table.
QByteArray CompressedTextToBytes(const QString &text) {
  // Built once: the characters the shared Windows-1252 decoder gives for bytes 0x80 to 0x9F, so
  // position k in this text stands for byte 0x80 + k.
  static const QString high = [] {
    QByteArray bytes;
    for (int b = 0x80; b < 0xA0; ++b)
      bytes.append(char(b));
    return DecodeWindows1252(bytes);
  }();
  QByteArray bytes;
  bytes.reserve(text.size());
  for (const QChar c : text) {
    // A character below U+0100 is written as its own code; only the others need the table.
    if (c.unicode() < 0x100) {
      bytes.append(char(c.unicode()));
      continue;
    }
    // Example: the character at index 5 of high is written as byte 0x80 + 5 = 0x85. A character
    // found in neither range has no byte and throws.
    const qsizetype at = high.indexOf(c);
    if (at < 0)
      throw EDecompressionError("Invalid compressed text");
    bytes.append(char(0x80 + at));
  }
  return bytes;
}

// Requires the primary data, then selects the primary-key index so the FindKey calls that follow
// search by package name.
void OpenOnPrimaryKey(TPVData &data) {
  data.RequirePK();
  SelectTableIndex(data.PackTable, PrimaryKey);
}

// Runs the statements of one write under a savepoint, so a failure leaves
// neither a row without its memo nor an open edit.
class TPackWriteGuard {
public:
  // The savepoint opens at construction; every statement until Commit or destruction belongs to
  // it.
  explicit TPackWriteGuard(TPVData &data) : data_(data) {
    data_.PKDataConnection.Execute(QStringLiteral("SAVEPOINT PackRecWrite"));
  }
  // Without Commit, an unfinished edit or insert is cancelled, the savepoint rolled back and
  // released, and the table reopened. Errors are swallowed because this runs in a destructor,
  // possibly while an exception is already leaving the write.
  ~TPackWriteGuard() {
    if (done_)
      return;
    try {
      TDataTable *t = data_.PackTable;
      if (t->State() == TDataState::Edit || t->State() == TDataState::Insert)
        t->Cancel();
      data_.PKDataConnection.Execute(QStringLiteral("ROLLBACK TO PackRecWrite"));
      data_.PKDataConnection.Execute(QStringLiteral("RELEASE PackRecWrite"));
      t->Close(); // its row list may name a row that was rolled back
      t->Open();
    } catch (...) {
    }
  }
  // Releasing the savepoint keeps everything written since construction; done_ then stops the
  // destructor from rolling back.
  void Commit() {
    data_.PKDataConnection.Execute(QStringLiteral("RELEASE PackRecWrite"));
    done_ = true;
  }
  TPackWriteGuard(const TPackWriteGuard &) = delete;
  TPackWriteGuard &operator=(const TPackWriteGuard &) = delete;

private:
  TPVData &data_;
  bool done_ = false;
};

// An empty text goes into its column as NULL rather than as an empty string.
QVariant TextOrNull(const QString &text) {
  return text.isEmpty() ? QVariant() : QVariant(text);
}

// The description as stored: "None" stands for none.
QString StoredDesc(const QString &desc) {
  return desc.isEmpty() ? QStringLiteral("None") : desc;
}

// The record's texts that go into columns of a fixed width, with the names
// the user knows them by.
struct TTextColumn {
  const char *Column;
  const char *Said;
  QString TPackageRec::*Field;
};
const TTextColumn TextColumns[] = {
    {"PitchType", "Pitch Type", &TPackageRec::PitchType},
    {"Description", "Description", &TPackageRec::Desc},
    {"UserName", "User Name", &TPackageRec::UserName},
    {"PackPDF", "PDF File Name", &TPackageRec::PackPDF},
};

// The first text of the record longer than its column, said with the
// column's width; empty when every text fits. The table would cut it.
QString TextTooLong(TDataTable &table, const TPackageRec &rec) {
  // Widths come from the table's own fields; a width of 0 or less is not checked. Example: a
  // PitchType of 25 characters in a 20-wide column gives "Package Pitch Type Longer Than 20
  // Characters".
  for (const TTextColumn &c : TextColumns) {
    const int width = table.FieldByName(QString::fromLatin1(c.Column)).Size();
    if (width > 0 && (rec.*c.Field).size() > width)
      return QStringLiteral("Package %1 Longer Than %2 Characters")
          .arg(QString::fromLatin1(c.Said))
          .arg(width);
  }
  return QString();
}

// The current row read back as the store reads it, compared with the record
// written, column by column: nothing stored may differ from what was given.
bool ReadsBackAs(TPVData &data, const TPackageRec &rec) {
  // Reads through PackRecRead itself, so the memo's decompression and every column conversion are
  // tested as any later reader would meet them.
  TPackageRec back;
  try {
    PackRecRead(data, back);
  } catch (...) { // a memo that does not decompress
    return false;
  }
  for (const auto &[memo, field] : MemoFields)
    if (back.*field != rec.*field)
      return false;
  // The description is compared with its stored form: an empty Desc was written as "None" and
  // reads back as "None".
  return back.Package == rec.Package && back.MinX == rec.MinX && back.MaxX == rec.MaxX &&
         back.MinY == rec.MinY && back.MaxY == rec.MaxY && back.PinCount == rec.PinCount &&
         back.PinPitch == rec.PinPitch && back.PitchType == rec.PitchType &&
         back.Pin1X == rec.Pin1X && back.Pin1Y == rec.Pin1Y && back.SMTPart == rec.SMTPart &&
         back.Desc == StoredDesc(rec.Desc) && back.UserName == rec.UserName &&
         back.PackPDF == rec.PackPDF && back.CreateDate == rec.CreateDate &&
         back.Status == rec.Status;
}

} // namespace

// Resets every field to its default: empty texts, zero numbers, SMTPart false.
void TPackageRec::Clear() {
  *this = TPackageRec();
}

// Fields go out in MemoFields order, the same order PackStrDecode reads them back in.
QString TPackString::PackStrGet() const {
  QString result;
  for (const auto &[memo, field] : MemoFields)
    result += QuoteStr(this->*memo) + QLatin1Char(' ');
  return result;
}

void TPackString::PackStrDecode(const QString &text) {
  // NextField takes one field off the front of rest on each pass.
  QString rest = text;
  for (const auto &[memo, field] : MemoFields)
    this->*memo = NextField(rest);
}

QByteArray PackInfoToBlob(const TPackageRec &rec) {
  TPackString s;
  for (const auto &[memo, field] : MemoFields)
    s.*memo = rec.*field;
  // The joined fields are compressed, then turned into one byte per character;
  // CompressedTextToBytes throws for a character it has no byte for.
  return CompressedTextToBytes(CompressString(s.PackStrGet()));
}

void PackInfoFromValue(const QVariant &value, TPackageRec &rec) {
  TPackString s;
  // Bytes are decoded as Windows-1252 before decompressing; an empty byte array leaves all seven
  // fields empty.
  if (value.typeId() == QMetaType::QByteArray) {
    const QByteArray bytes = value.toByteArray();
    if (!bytes.isEmpty())
      s.PackStrDecode(DecompressString(DecodeWindows1252(bytes)));
  } else if (value.isValid() && !value.isNull()) {
    // Any other non-null value is taken as the memo already in text form.
    s.PackStrDecode(DecompressString(value.toString()));
  }
  // All seven fields are overwritten, so a null memo also clears any earlier values in rec.
  for (const auto &[memo, field] : MemoFields)
    rec.*field = s.*memo;
}

void PackFind(TPVData &Data, const QString &MyPackName, TPackageRec &MyPackage) {
  // Cleared first, so a name that is not found leaves an empty record rather than an earlier one.
  MyPackage.Clear();
  OpenOnPrimaryKey(Data);
  if (Data.PackTable->FindKey({MyPackName}))
    PackRecRead(Data, MyPackage);
}

void PackRecRead(TPVData &Data, TPackageRec &myRec) {
  TDataTable *t = Data.PackTable;
  auto Int = [t](const char *name) {
    return t->FieldByName(QString::fromLatin1(name)).AsInteger();
  };
  auto Text = [t](const char *name) {
    return t->FieldByName(QString::fromLatin1(name)).AsString();
  };
  myRec.Package = Text("PackageName");
  myRec.MinX = Int("MinX");
  myRec.MinY = Int("MinY");
  myRec.MaxX = Int("MaxX");
  myRec.MaxY = Int("MaxY");
  myRec.PinCount = Int("PinCount");
  myRec.PinPitch = Int("PinPitch");
  myRec.PitchType = Text("PitchType");
  myRec.Pin1X = Int("Pin1X");
  myRec.Pin1Y = Int("Pin1Y");
  myRec.PackPDF = Text("PackPDF");
  // The memo goes through PackInfoFromValue, which can throw when it does not decompress.
  PackInfoFromValue(t->FieldByName(QStringLiteral("PackInfo")).Value(), myRec);
  myRec.Desc = Text("Description");
  myRec.UserName = Text("UserName");
  myRec.SMTPart = t->FieldByName(QStringLiteral("SMTPart")).AsBoolean();
  myRec.CreateDate = t->FieldByName(QStringLiteral("CreateDate")).AsFloat();
  myRec.Status = Int("Status");
}

QString PackageNameFault(const QString &name) {
  // Example: an 80-character name is refused, while one of 79 characters passes.
  if (name.size() > MaxPackageNameLength)
    return QStringLiteral("Package Name Too Long (%1 characters at most)")
        .arg(MaxPackageNameLength);
  if (name.contains(QLatin1Char('/')) || name.contains(QStringLiteral("..")))
    return QStringLiteral("Package Name May Not Hold \"/\" or \"..\"");
  return QString();
}

TPackTextFaults PackRecTextFaults(const TPackageRec &rec) {
  TID_Package package;
  QString version, why;
  // One reading serves both checks: only a text that reads is then tested for buildability.
  if (ReadPackageText(rec.PackData, package, version, why))
    return {QString(), UnbuildablePackageText(package)};
  // The newer-version reason spans two lines.
  return {rec.PackData.isEmpty() ? QString() : why.simplified(), QString()};
}

bool PackRecWrite(TPVData &Data, const TPackageRec &myRec, QString *refused) {
  // Cleared first, so the caller sees an empty text after a successful write. A record without a
  // name also returns false here, with no text and no message.
  if (refused)
    refused->clear();
  if (myRec.Package.isEmpty())
    return false;
  // Every refusal goes to *refused when the caller gave one, else to a message box, and makes the
  // write return false.
  const auto refuse = [&](const QString &text) {
    if (refused)
      *refused = text;
    else
      ShowMessage(text);
    return false;
  };
  if (const QString fault = PackageNameFault(myRec.Package); !fault.isEmpty())
    return refuse(fault + QStringLiteral(", Not Saved: ") + myRec.Package);
  const TPackTextFaults text = PackRecTextFaults(myRec);
  if (!text.Unreadable.isEmpty())
    return refuse(QStringLiteral("Package Data Unreadable, Not Saved: ") + myRec.Package +
                  QStringLiteral(": ") + text.Unreadable);
  if (!text.Unbuildable.isEmpty())
    return refuse(QStringLiteral("Package Can Not Be Built, Not Saved: ") + myRec.Package +
                  QStringLiteral(": ") + text.Unbuildable);
  // Built before the savepoint opens, so a memo that cannot become bytes throws before anything is
  // written.
  const QByteArray packInfo = PackInfoToBlob(myRec);
  OpenOnPrimaryKey(Data);
  TDataTable *t = Data.PackTable;
  // Widths are checked before the savepoint, so an over-long text never starts an edit.
  if (const QString tooLong = TextTooLong(*t, myRec); !tooLong.isEmpty())
    return refuse(tooLong + QStringLiteral(", Not Saved: ") + myRec.Package);
  // From here, each return before Commit leaves through the guard's destructor, which rolls the
  // row back.
  TPackWriteGuard guard(Data);
  // An existing row of this name is edited in place; otherwise a new row is appended.
  if (t->FindKey({myRec.Package}))
    t->Edit();
  else
    t->Append();
  auto Set = [t](const char *name, const QVariant &value) {
    t->FieldByName(QString::fromLatin1(name)).SetValue(value);
  };
  Set("PackageName", myRec.Package);
  Set("MinX", myRec.MinX);
  Set("MinY", myRec.MinY);
  Set("MaxX", myRec.MaxX);
  Set("MaxY", myRec.MaxY);
  Set("PinCount", myRec.PinCount);
  Set("PinPitch", myRec.PinPitch);
  Set("SMTPart", myRec.SMTPart);
  Set("CreateDate", myRec.CreateDate);
  Set("Pin1X", myRec.Pin1X);
  Set("Pin1Y", myRec.Pin1Y);
  Set("Status", myRec.Status);
  Set("PitchType", TextOrNull(myRec.PitchType));
  Set("UserName", TextOrNull(myRec.UserName));
  Set("PackPDF", TextOrNull(myRec.PackPDF));
  Set("Description", StoredDesc(myRec.Desc));
  // Post writes the columns; the memo follows in its own statement inside the same savepoint.
  t->Post();
  // The memo is bytes; the table's fields hold texts, so it goes in by itself.
  Data.PKDataConnection.Execute(
      QStringLiteral("UPDATE Pack SET PackInfo = ? WHERE PackageName = ?"),
      {packInfo, myRec.Package});
  // Only what reads back as the record is kept; otherwise the savepoint
  // gives the row back as it was.
  if (!t->FindKey({myRec.Package}) || !ReadsBackAs(Data, myRec))
    return refuse(QStringLiteral("Package Does Not Read Back As Saved, Not Saved: ") +
                  myRec.Package);
  guard.Commit();
  t->FindKey({myRec.Package}); // the cursor's copy of the row now holds the memo too
  // Set only on success, after the commit.
  Data.PackDataChanged = true;
  return true;
}

void ReportPackagesByDate(TPVData &Data, const QString &FileName) {
  // Requires a file name, an existing folder for it and an open table; otherwise it returns with
  // nothing written.
  if (FileName.isEmpty() || !QFileInfo(QFileInfo(FileName).absolutePath()).isDir() ||
      !Data.PackTable->Active())
    return;
  std::vector<PackRec> entries;
  TDataTable *t = Data.PackTable;
  // Walks every row, leaving the table's cursor past the last one.
  for (t->First(); !t->Eof(); t->Next()) {
    PackRec e;
    e.Name = t->FieldByName(QStringLiteral("PackageName")).AsString();
    e.Date = t->FieldByName(QStringLiteral("CreateDate")).AsFloat();
    e.Desc = t->FieldByName(QStringLiteral("Description")).AsString();
    entries.push_back(e);
  }
  // Newest first; stable_sort keeps rows of equal dates in table order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const PackRec &a, const PackRec &b) { return a.Date > b.Date; });
  const QLocale locale;
  QStringList lines;
  for (const PackRec &e : entries) {
    // CreateDate counts days with the time as the fraction; it is shown with the locale's short
    // date and long time.
    const QDateTime when = DaysToDateTime(e.Date);
    // Each package makes three lines: the name padded to 40 with its date and time, the
    // description indented by five blanks, and a blank line.
    lines << PadTo(e.Name, 40) + QStringLiteral("    ") +
                 locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                 locale.toString(when.time(), QLocale::LongFormat) + QStringLiteral("  ")
          << QStringLiteral("     ") + e.Desc << QString();
  }
  WriteTextLines(FileName, lines);
  ShellOpen(nullptr, QString(), FileName);
}

void ResyncPackageIndex(TPVData &Data, const TPackNote &Counter) {
  const QString indexer = PackageIndexer();
  const QString basePath = PackageIndexPath();
  StartUpLog(QStringLiteral("Start PackageData ReSync"));
  Data.RequirePK();
  TDataTable *t = Data.PackTable;
  if (!t->Active())
    t->Open();
  // An index that will not open is created at the same path.
  if (!Index_Open(indexer, basePath))
    Index_Create(indexer, basePath);
  Index_SyncStart();
  StartUpLog(QStringLiteral("PackageData: ReSync All "));
  const int total = t->RecordCount();
  // Example: with 25 packages, Counter gets "10 of 25" and "20 of 25", then "25 of 25" from the
  // call after the loop.
  auto Show = [&](int done) {
    if (Counter)
      Counter(QString::number(done) + QStringLiteral(" of ") + QString::number(total));
  };
  int done = 0;
  // Counts the packages the index refused; any one of them marks the whole resync as not written.
  int notWritten = 0;
  for (t->First(); !t->Eof(); t->Next()) {
    const QString name = t->FieldByName(QStringLiteral("PackageName")).AsString();
    const QString desc = t->FieldByName(QStringLiteral("Description")).AsString();
    if (!Index_Insert(indexer, basePath, name, PackageIndexText(name, desc)))
      ++notWritten;
    if (++done % 10 == 0)
      Show(done);
    // Keeps the window painted; user input waits until the batch is done.
    ProcessEventsDroppingInput();
  }
  Show(done);
  StartUpLog(QStringLiteral("Do Finish-Sync of PackageData"));
  // A failed finish or any refused insert is logged with the index's last error and reported
  // through ShowIndexKept; the completion line is logged only when neither happened.
  if (!Index_SyncFinish() || notWritten > 0) {
    StartUpLog(QStringLiteral("Resync of PackageData not written: ") + Index_LastError());
    ShowIndexKept();
    return;
  }
  StartUpLog(QStringLiteral("Completed Resync of PackageData"));
}
