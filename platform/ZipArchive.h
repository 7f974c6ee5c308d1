#pragma once
// Reading one expected file out of a ZIP archive from outside (the package
// data service): an archive with an entry that could write outside the
// target folder (absolute, "..", a symbolic link) is refused as a whole,
// and the entry is streamed to "<target>.part" with its bytes counted (the
// sizes in the archive's headers are not trusted) and renamed over the
// target only when complete.

#include <QString>
#include <stdexcept>

class EArchiveError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The largest entry taken out of a package-data archive.
constexpr qint64 ArchiveEntryLimit = 512LL * 1024 * 1024;

// Extracts the entry named exactly `entryName` (at the archive's top) into
// `target`. Raises EArchiveError; the target is then untouched.
void ExtractZipEntry(const QString &archive, const QString &entryName, const QString &target,
                     qint64 maxBytes = ArchiveEntryLimit);

// True for an entry name that stays inside the folder it is unpacked into.
bool IsSafeArchiveEntryName(const QString &name);
