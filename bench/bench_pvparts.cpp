// Parts-database operations on the sample database plus 50,000 component
// parts, each with three sources of three price breaks (150,000 links,
// 450,000 price breaks). Targets: FindPN with an unchanged SavePN_QV, a
// one-price change and DeletePart each under 20 ms; LocatePN (25 parts) and
// LookUpVendPN under 10 ms; KitSave of 100 items under 300 ms.
//
//   bench_pvparts [--keep DIR] [benchmark options]
//
// Measured (8 cores shared with other builds, load average about 34; wall
// time, then CPU time): one row written and committed 15-21 ms / 2 ms (the
// disk's floor under every write); FindPN + unchanged save 2.7 / 2.1 ms; a
// one-price change 18-24 / 3.5-4.9 ms; DeletePart 22-26 / 3.4-3.9 ms;
// LocatePN 1.0-1.4 ms; LookUpVendPN 0.04-0.06 ms; KitSave of 100 items
// 21-28 / 6-7 ms. Over the floor every operation stays within its target.
//
// --keep DIR keeps the database as it was built, before any benchmark ran,
// as DIR/PartsBench.db: a parts database to try the program with (System
// Options, parts database).
#include "PV_Batch.h"
#include "PV_DMod.h"
#include "PV_Kits.h"
#include "PV_Parts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>

namespace {

constexpr int PartCount = 50000;
constexpr int KitItems = 100;

QString KeepDir;

QString PartNumber(int i) { return QStringLiteral("BP-%1").arg(i, 6, 10, QLatin1Char('0')); }

// The sample database's schema and rows, then the many parts.
void BuildDatabase(const QString &file) {
  QFile::remove(file);
  SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  QFile sample(QStringLiteral(TARNWICK_SOURCE_DIR "/dist/Data/Sample.sql"));
  if (!sample.open(QIODevice::ReadOnly))
    throw std::runtime_error("dist/Data/Sample.sql not found");
  db.exec(sample.readAll().toStdString());
  SQLite::Transaction transaction(db);
  SQLite::Statement pn(db, "INSERT INTO PN (PNType, PNPartNumber, PNRevision, PNTitle, PNDetail, PNDate, "
                           "PNStatus, PNUser6, PNUser7) VALUES ('QV', ?, 'A', ?, 'THICK FILM 1/10W', 46000, "
                           "'R', ?, 'R0603 0603')");
  SQLite::Statement mfrpn(db, "INSERT INTO MFRPN (MFRPNMFRID, MFRPNPart) VALUES (?, ?)");
  SQLite::Statement lnk(db, "INSERT INTO LNK (LNKPNID, LNKSUID, LNKMFRID, LNKMFRPNID, LNKUNID, LNKVendorPN, "
                            "LNKVendorDesc, LNKAtQty, LNKCurrentCost, LNKMinIncrement, LNKUse) "
                            "VALUES (?, ?, ?, ?, 1, ?, ?, 1, ?, 1, 1)");
  SQLite::Statement cost(db, "INSERT INTO COST (COSTLNKID, COSTAtQty, COSTCost) VALUES (?, ?, ?)");
  auto run = [](SQLite::Statement &s) {
    s.exec();
    s.reset();
  };
  for (int i = 1; i <= PartCount; ++i) {
    const std::string number = PartNumber(i).toStdString();
    const int ohms = 10 + i % 990;
    pn.bind(1, number);
    pn.bind(2, "RES " + std::to_string(ohms) + "R 1% 0603");
    pn.bind(3, "RES|" + std::to_string(ohms) + "R|A1");
    run(pn);
    const int64_t pnid = db.getLastInsertRowid();
    for (int s = 1; s <= 3; ++s) {
      const int manf = 1 + (i + s) % 6;
      mfrpn.bind(1, manf);
      mfrpn.bind(2, "MP-" + std::to_string(s) + "-" + number);
      run(mfrpn);
      lnk.bind(1, pnid);
      lnk.bind(2, s);
      lnk.bind(3, manf);
      lnk.bind(4, db.getLastInsertRowid());
      // Built by appending: "V" + a temporary trips GCC 12's -Wrestrict at -O3.
      std::string vendorPart = "V";
      vendorPart.append(std::to_string(s)).append("-").append(number);
      lnk.bind(5, vendorPart);
      lnk.bind(6, "RES " + std::to_string(ohms) + "R");
      lnk.bind(7, 100 * s);
      run(lnk);
      const int64_t lnkid = db.getLastInsertRowid();
      for (const auto &[qty, price] : {std::pair{1, 100 * s}, std::pair{100, 80 * s}, std::pair{5000, 50 * s}}) {
        cost.bind(1, lnkid);
        cost.bind(2, qty);
        cost.bind(3, price);
        run(cost);
      }
    }
  }
  transaction.commit();
}

struct TSetup {
  QTemporaryDir work;
  TPVData pv;
  TSetup() {
    qputenv("TARNWICK_HOME", work.path().toUtf8());
    const QString file = work.filePath(QStringLiteral("PartsBench.db"));
    BuildDatabase(file);
    if (!KeepDir.isEmpty()) {
      QDir().mkpath(KeepDir);
      const QString kept = QDir(KeepDir).filePath(QStringLiteral("PartsBench.db"));
      QFile::remove(kept);
      if (!QFile::copy(file, kept))
        throw std::runtime_error("cannot write " + kept.toStdString());
      std::cerr << "Parts database kept as " << kept.toStdString() << std::endl;
    }
    pv.PV_FileNameSet(file);
    if (!pv.PV_Connect())
      throw std::runtime_error("the benchmark database does not connect");
  }
};

TSetup &Setup() {
  static TSetup setup;
  return setup;
}

// The floor under every write: one row changed and committed to disk.
void BM_OneRowWrite(benchmark::State &state) {
  TSetup &s = Setup();
  int i = 0;
  for (auto _ : state)
    PVWriting(s.pv, [&] {
      PVUpdate(s.pv, s.pv.PNTable, QStringLiteral("PNID"), PVKey(500), {{"PNUser3", QString::number(i++)}});
    });
}
BENCHMARK(BM_OneRowWrite)->Unit(benchmark::kMillisecond);

void BM_FindPNAndUnchangedSave(benchmark::State &state) {
  TSetup &s = Setup();
  // Saved once, untimed: the parts' columns are then in the program's form.
  for (int i = 0; i < 1000; ++i) {
    TPVPNRec rec;
    FindPN(s.pv, PartNumber(1000 + i), rec);
    SavePN_QV(s.pv, rec);
  }
  int i = 0;
  for (auto _ : state) {
    TPVPNRec rec;
    FindPN(s.pv, PartNumber(1000 + i++ % 1000), rec);
    SavePN_QV(s.pv, rec);
  }
}
BENCHMARK(BM_FindPNAndUnchangedSave)->Unit(benchmark::kMillisecond);

void BM_OnePriceChange(benchmark::State &state) {
  TSetup &s = Setup();
  int i = 0;
  for (auto _ : state) {
    TPVPNRec rec;
    FindPN(s.pv, PartNumber(3000 + i % 1000), rec);
    rec.Sources[0].Costs[1].Cost += (i++ / 1000) % 2 == 0 ? 1 : -1;
    SavePN_QV(s.pv, rec);
  }
}
BENCHMARK(BM_OnePriceChange)->Unit(benchmark::kMillisecond);

void BM_DeletePart(benchmark::State &state) {
  TSetup &s = Setup();
  int i = 10000;
  for (auto _ : state) {
    DeletePart(s.pv, PartNumber(i++));
    if (i > PartCount)
      state.SkipWithError("out of parts to delete");
  }
}
BENCHMARK(BM_DeletePart)->Unit(benchmark::kMillisecond)->Iterations(500);

void BM_LocatePN(benchmark::State &state) {
  TSetup &s = Setup();
  int i = 0;
  TPVPNList list;
  for (auto _ : state)
    LocatePN(s.pv, QStringLiteral("BP-0%1").arg(20 + i++ % 20), 25, list);
  state.counters["found"] = double(list.PRecs.size());
}
BENCHMARK(BM_LocatePN)->Unit(benchmark::kMillisecond);

void BM_LookUpVendPN(benchmark::State &state) {
  TSetup &s = Setup();
  int i = 0;
  TPVPartList found;
  for (auto _ : state)
    LookUpVendPN(s.pv, QStringLiteral("V2-") + PartNumber(40000 + i++ % 1000), found);
  state.counters["found"] = double(found.size());
}
BENCHMARK(BM_LookUpVendPN)->Unit(benchmark::kMillisecond);

// A kit of 100 items of the sample's parts list, saved again and again:
// each save replaces the kit list and draws 101 new bar codes.
void BM_KitSave100(benchmark::State &state) {
  TSetup &s = Setup();
  static TPVKitLRec kit; // kept between the runs: each save replaces the last
  kit.PNID = 39;
  kit.Revision = QStringLiteral("B");
  kit.Release = 1;
  kit.BuildQty = 10;
  kit.Items.clear();
  for (int i = 0; i < KitItems; ++i) {
    TPVKitIRec item;
    item.PNID = 20000 + i;
    item.Qty = 10;
    item.TrayPos = QStringLiteral("T%1").arg(i);
    kit.Items.push_back(item);
  }
  for (auto _ : state)
    KitSave(s.pv, kit);
}
BENCHMARK(BM_KitSave100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // --keep DIR is ours; the rest goes to the benchmark library.
  std::vector<char *> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
      KeepDir = QString::fromLocal8Bit(argv[++i]);
      continue;
    }
    args.push_back(argv[i]);
  }
  int count = int(args.size());
  args.push_back(nullptr);
  QApplication app(count, args.data());
  try {
    Setup(); // built (and kept) even when no benchmark is chosen
  } catch (const std::exception &e) {
    std::cerr << e.what() << std::endl;
    return 1;
  }
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
