/*
 * Opens a ZIP with libzip, checks every entry's name and type before anything is written, then
 * streams one wanted entry into a TCheckedFile whose Commit puts it in place. Each failure goes
 * through Refuse as an EArchiveError. The unique_ptr deleters close the entry and discard the
 * archive on every way out, throws included.
 */
#include "ZipArchive.h"

#include "CheckedFile.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <zip.h>

namespace {

struct TZipCloser {
  // zip_discard closes without writing anything back.
  void operator()(zip_t *z) const { zip_discard(z); }
};
struct TZipFileCloser {
  void operator()(zip_file_t *f) const { zip_fclose(f); }
};

[[noreturn]] void Refuse(const QString &text) {
  throw EArchiveError(text.toStdString());
}

bool IsSymbolicLink(zip_t *zip, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes) != 0)
    return false;
  // Only Unix-made entries keep their file mode in the upper 16 bits of the external attributes.
  // For other entries, or when the attributes cannot be read, the entry counts as no link.
  return opsys == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

} // namespace

bool IsSafeArchiveEntryName(const QString &name) {
  if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
    return false;
  // A drive-relative name such as "C:x.txt" is refused as well.
  if (name.size() >= 2 && name.at(1) == QLatin1Char(':')) // a drive letter
    return false;
  // Backslashes count as separators, so "a\..\b" splits into a, .., b and is refused. A part such
  // as "..." still passes.
  QString unified = name;
  unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
  for (const QString &part : unified.split(QLatin1Char('/')))
    if (part == QLatin1String(".."))
      return false;
  // Any control character (code below 32) refuses the name.
  return std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 32; });
}

void ExtractZipEntry(const QString &archive, const QString &entryName, const QString &target,
                     qint64 maxBytes) {
  int error = 0;
  std::unique_ptr<zip_t, TZipCloser> zip(
      zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error));
  if (!zip)
    Refuse(QStringLiteral("Package Data Archive Damaged or Missing: ") + archive);

  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  zip_int64_t wanted = -1;
  // Every entry is checked, not only the wanted one, so one unsafe entry refuses the whole
  // archive. With repeated names, the last match wins.
  for (zip_int64_t i = 0; i < count; ++i) {
    const char *raw = zip_get_name(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
    // A name libzip cannot give becomes empty, which IsSafeArchiveEntryName refuses.
    const QString name = raw ? QString::fromUtf8(raw) : QString();
    if (!IsSafeArchiveEntryName(name) || IsSymbolicLink(zip.get(), zip_uint64_t(i)))
      Refuse(QStringLiteral("Package Data Archive Refused. Unsafe Entry: ") + name);
    if (name == entryName)
      wanted = i;
  }
  if (wanted < 0)
    Refuse(QStringLiteral("Package Data Archive Holds No ") + entryName + QStringLiteral(": ") +
           archive);

  std::unique_ptr<zip_file_t, TZipFileCloser> entry(
      zip_fopen_index(zip.get(), zip_uint64_t(wanted), 0));
  if (!entry)
    Refuse(QStringLiteral("Package Data Archive Damaged: ") + archive);
  // Whole or not at all: a full disk or a damaged entry leaves the file
  // that was there before.
  TCheckedFile out(target);
  const auto cannotWrite = [&] {
    Refuse(QStringLiteral("Cannot write ") + target + QStringLiteral(": ") + out.Reason());
  };
  if (!out.open(QIODevice::WriteOnly))
    cannotWrite();
  qint64 total = 0;
  char buffer[64 * 1024];
  for (;;) {
    const zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
    if (n == 0)
      break;
    if (n < 0)
      Refuse(QStringLiteral("Package Data Archive Damaged: ") + archive);
    // The count is checked before the chunk is written. With the 512 MB default, the chunk that
    // passes 536870912 bytes is refused unwritten.
    total += n;
    if (total > maxBytes)
      Refuse(QStringLiteral("Package Data Archive Refused. Entry Larger Than ") +
             QString::number(maxBytes / (1024 * 1024)) + QStringLiteral(" MB: ") + entryName);
    if (out.write(buffer, n) != n)
      cannotWrite();
  }
  // Every Refuse above leaves Commit unreached, which keeps the earlier target.
  if (!out.Commit())
    cannotWrite();
}
