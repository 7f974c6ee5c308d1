#pragma once
// Shared set-up of the host tests: a private base folder with plug-ins in
// its IntfTools/, and an in-memory job with a parts table and a user decal
// map of the job's layout.
#include "DataLayer.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <memory>

namespace PluginTest {

// Where the build puts the shipped and the test-only plug-ins.
inline QString BuiltPlugin(const QString &file) {
  const QString shipped = QStringLiteral(TARNWICK_BUILD_DIR "/IntfTools/") + file;
  return QFile::exists(shipped) ? shipped
                                : QStringLiteral(TARNWICK_BUILD_DIR "/TestPlugins/") + file;
}

// Copies a built plug-in into IntfTools/ of the base folder.
inline QString Install(const TestSupport::TempHome &home, const QString &file) {
  QDir().mkpath(home.File(QStringLiteral("IntfTools")));
  const QString target = home.File(QStringLiteral("IntfTools/") + file);
  QFile::remove(target);
  QFile::copy(BuiltPlugin(file), target);
  return target;
}

struct TJobTables {
  TDataConnection Connection;
  std::unique_ptr<TDataTable> Bom;
  std::unique_ptr<TDataTable> Udm;
  std::unique_ptr<TDataTable> DecalMap;
  TJobTables();
  // Adds a part as the job reader would leave it.
  void AddPart(const QString &refDes, const QString &value, const QString &partNum,
               const QString &decal, bool inSch = true);
  // A field of the part with that designator ("<absent>" when none).
  QString Field(const QString &refDes, const QString &field);
  int Count() { return Bom->RecordCount(); }
};

} // namespace PluginTest
