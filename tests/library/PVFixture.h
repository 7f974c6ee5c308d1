#pragma once
// The sample parts database of a fresh installation, built into a temporary
// base folder and connected as the program connects it, with a fixed clock,
// user name and scripted random draws; rows are compared as snapshots.

#include "DataLayer.h"
#include "Messages.h"
#include "PV_Batch.h"
#include "PV_DMod.h"
#include "TestSupport.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <deque>
#include <map>

class PVFixture : public ::testing::Test {
public: // the cases of a table reach the fixture
  void SetUp() override {
    pv_ = home_.File("Data/Sample.db");
    ASSERT_TRUE(TestSupport::BuildSampleDatabase(pv_));
    previous_ = SetPVEnvironment({[this] { return now_; }, [] { return QStringLiteral("tester"); },
                                  [this](int64_t low, int64_t high) {
                                    if (draws_.empty())
                                      return low + (next_++ % (high - low + 1));
                                    const int64_t d = draws_.front();
                                    draws_.pop_front();
                                    return d;
                                  }});
  }

  void TearDown() override { SetPVEnvironment(previous_); }

  void Connect() {
    data_.PV_FileNameSet(pv_);
    ASSERT_TRUE(data_.PV_Connect());
  }

  // A fresh sample database under another name, connected.
  void Reconnect(const QString &name) {
    data_.Close();
    pv_ = home_.File("Data/" + name + ".db");
    ASSERT_TRUE(TestSupport::BuildSampleDatabase(pv_));
    Connect();
  }

  // Statements of a test: before Connect on the file, afterwards on the
  // connection (the cursors are refreshed).
  void Sql(const QString &sql) {
    if (!data_.PV6Connection.Connected()) {
      TestSupport::ExecSql(pv_, sql);
      return;
    }
    data_.PV6Connection.Db().exec(sql.toStdString());
    RefreshPVCursors(data_);
  }

  QVariant Value(const QString &sql) { return data_.PV6Connection.QueryValue(sql); }
  int Count(const QString &table, const QString &where = QStringLiteral("1")) {
    return Value(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where)).toInt();
  }

  // Every row of the table in row-id order, its values joined by "|"
  // ("~" for no value).
  QStringList Rows(const QString &table, const QString &where = QStringLiteral("1")) {
    QStringList rows;
    SQLite::Statement q(data_.PV6Connection.Db(),
                        QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY rowid").arg(table, where).toStdString());
    while (q.executeStep()) {
      QStringList values;
      for (int i = 0; i < q.getColumnCount(); ++i)
        values << (q.getColumn(i).isNull() ? QStringLiteral("~") : QString::fromUtf8(q.getColumn(i).getText()));
      rows << values.join(QLatin1Char('|'));
    }
    return rows;
  }

  std::map<QString, QStringList> Snapshot() {
    std::map<QString, QStringList> all;
    for (const char *t : {"PN", "LNK", "SU", "MFR", "MFRPN", "PL", "PLL", "FIL", "COST", "LIN", "UN", "MF",
                          "HPREF", "KitL", "KitI", "LI", "Decal"})
      all[QString::fromLatin1(t)] = Rows(QString::fromLatin1(t));
    return all;
  }

  // The tables whose rows differ between two snapshots.
  static QStringList Changed(const std::map<QString, QStringList> &a, const std::map<QString, QStringList> &b) {
    QStringList changed;
    for (const auto &[table, rows] : a)
      if (b.at(table) != rows)
        changed << table;
    return changed;
  }

  TestSupport::TempHome home_;
  QString pv_;
  TPVData data_;
  TMessageRecorder messages_;
  QDateTime now_{QDate(2026, 3, 4), QTime(10, 30)};
  std::deque<int64_t> draws_; // scripted draws, then a counter
  int64_t next_ = 0;
  TPVEnvironment previous_;
};
