#pragma once
// The pad rule files the installation ships, copied into a data folder under
// the live names the package editor reads.

#include "PadRules.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace PackTest {

// False when one of the files could not be copied (one there already
// included).
inline bool CopyDistributedPadRules(const QString &folder) {
  const QDir dist(QStringLiteral(TARNWICK_SOURCE_DIR "/dist/Data"));
  for (const QString &name : {IPCRulesFileName, ThruRulesFileName, DrillRulesFileName})
    if (!QFile::copy(dist.filePath("_Dist_" + name), QDir(folder).filePath(name)))
      return false;
  return true;
}

} // namespace PackTest
