#pragma once
// A plug-in library loaded and called in the plug-in runner, a process of
// the program's own beside it (PluginRunner.h): a plug-in that crashes or
// hangs ends the runner, never the program, and the host hears which call
// failed and how. Every host of a plug-in calls it through this class.

#include "PluginHost.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <initializer_list>

// The runner's file: TARNWICK_PLUGIN_RUNNER in the program's own folder
// (never looked up through PATH).
QString PluginRunnerPath();
// Tests run from a folder of their own: the folder the runner is built in.
void SetPluginRunnerFolder(const QString &folder);
// How long a call may take before the plug-in is taken as hung and stopped.
inline constexpr int PluginAnswerTimeoutMs = 60000;
// For tests: another limit, or 0 for PluginAnswerTimeoutMs.
void SetPluginAnswerTimeoutMs(int ms);

class TPluginProcess {
public:
  TPluginProcess() = default;
  ~TPluginProcess();
  TPluginProcess(const TPluginProcess &) = delete;
  TPluginProcess &operator=(const TPluginProcess &) = delete;

  // Starts the runner on the library a stored path stands for. False when
  // the path is refused, the file is missing, the runner cannot start or the
  // library cannot be loaded; ErrorString says why.
  bool Load(const QString &storedPath);
  // Ends the runner; the library is freed with it.
  void Unload();
  QString ErrorString() const { return error_; }

  // Whether the library has the export of that name.
  bool Has(const char *exportName) const;
  // The exports of the list that the library lacks, by name.
  QStringList Missing(std::initializer_list<const char *> exportNames) const;

  // The plug-in's calls. Texts it returns are copied at once, GetStr's
  // control characters as blanks; isEnd tells which texts end the read.
  // After a fault every call fails at once.
  QString SetFile(const QString &path);
  TPluginRead GetStr(QString &text, bool (*isEnd)(const QString &) = IsEndOfRead);
  QString GetVersion(const QString &hostVersion);
  bool SetFiles(const QString &inputPath, const QString &outputPath);
  bool PutPart(const QString &refDes, const QString &decal);
  bool Doit();

  // How the plug-in failed ("crashed (Segmentation fault) in GetStr"), ""
  // while it has not.
  QString Fault() const { return fault_; }
  // "The plug-in IPL_X.so crashed (...) in GetStr." for messages and logs.
  QString FaultText() const;

private:
  // Sends one request and waits for its answer; false on a fault.
  bool Call(char request, const QByteArray &payload, const char *what, char &tag,
            QByteArray &answer);
  bool ReadAnswer(const char *what, char &tag, QByteArray &answer);
  // A call the plug-in answers with a text; empty when it failed.
  QString TextCall(char request, const QByteArray &payload, const char *what);
  bool WaitForBytes(qint64 count, const char *what);
  void SetFault(const char *what, bool timedOut);

  QProcess process_;
  QString name_;  // the library's file name, for messages
  QString error_; // why Load failed
  QString fault_;
  QByteArray found_; // '1' or '0' per export of PluginRunner::Exports
};
