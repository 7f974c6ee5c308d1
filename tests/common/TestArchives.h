#pragma once
// ZIP archives made by tests.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <zip.h>

namespace TestSupport {

struct TZipEntry {
  QString Name;
  QByteArray Bytes;
  bool SymbolicLink = false; // the bytes are the link's target
};

// Writes the archive (replacing a file of that name); false on failure.
inline bool WriteZip(const QString &path, const std::vector<TZipEntry> &entries) {
  QFile::remove(path);
  int error = 0;
  zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip)
    return false;
  for (const TZipEntry &e : entries) {
    // The buffer must outlive zip_close: libzip gets its own copy to free.
    void *copy = malloc(size_t(e.Bytes.size()) + 1);
    memcpy(copy, e.Bytes.constData(), size_t(e.Bytes.size()));
    zip_source_t *source = zip_source_buffer(zip, copy, zip_uint64_t(e.Bytes.size()), 1);
    const zip_int64_t index =
        zip_file_add(zip, e.Name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      zip_discard(zip);
      return false;
    }
    if (e.SymbolicLink)
      zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                       zip_uint32_t(S_IFLNK | 0777) << 16);
  }
  return zip_close(zip) == 0;
}

} // namespace TestSupport
