#pragma once
// Another program working on a database file: the sqlite3 shell in its own
// process, so that its locks are SQLite's own POSIX locks of another
// process, as a second program's would be. Statements are sent one batch at
// a time and answered before the next.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

class TOtherSqliteProgram {
public:
  // The shell's path, or "" when it is not installed (tests then skip).
  static QString Shell() { return QStandardPaths::findExecutable(QStringLiteral("sqlite3")); }

  explicit TOtherSqliteProgram(const QString &database) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(Shell(), {QStringLiteral("-batch"), database});
    process_.waitForStarted(10000);
  }
  ~TOtherSqliteProgram() {
    if (process_.state() == QProcess::NotRunning)
      return;
    process_.closeWriteChannel();
    if (!process_.waitForFinished(10000))
      process_.kill();
    process_.waitForFinished(10000);
  }
  TOtherSqliteProgram(const TOtherSqliteProgram &) = delete;
  TOtherSqliteProgram &operator=(const TOtherSqliteProgram &) = delete;

  bool Running() const { return process_.state() == QProcess::Running; }

  // Runs the statements and answers what the shell printed for them, its
  // error messages too. The connection stays open, and a transaction begun
  // here stays open until a later batch ends it.
  QString Run(const QString &sql) {
    static const QByteArray done = "--batch done--";
    process_.write(sql.toUtf8() + "\n.print " + done + "\n");
    QByteArray out;
    while (!out.contains(done) && process_.waitForReadyRead(10000))
      out += process_.readAll();
    return QString::fromUtf8(out.left(out.indexOf(done))).trimmed();
  }

private:
  QProcess process_;
};
