#pragma once
// The large job the benchmarks share: 20,000 parts on an 8000 by 6000 mil
// board, six Gerber layers of 50,000 shapes each with their clip grids, and
// the job's packages, from a 2-pad chip to a 100-pin QFP, in the local
// decals (and, when asked, in a package library of its own).

#include "GlobalData.h"
#include "JobFile.h"
#include "PV_DMod.h"
#include "PackRec.h"
#include "TW_Data.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace BenchJob {

constexpr int PartCount = 20000;
constexpr int ShapesPerLayer = 50000;
constexpr int BoardWidth = 8000; // mils
constexpr int BoardHeight = 6000;

// The board outline of the job: the rectangle the parts are spread over.
inline void SetBoardOutline() {
  const int32_t xs[] = {0, 0, BoardWidth, BoardWidth};
  const int32_t ys[] = {0, BoardHeight, BoardHeight, 0};
  OutlineCount = 4;
  for (int i = 0; i < 4; ++i) {
    OutlineX[i + 1] = xs[i];
    OutlineY[i + 1] = ys[i];
  }
  CalcOutlineExtent();
}

// Both sides of the board, drawn by draw(painter, topSide) on an 11 x 8.5
// inch page each, as a PDF at 1000 dots per inch.
template <class Draw> QByteArray TwoPagePdf(Draw &&draw) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(1000);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter painter(&writer);
    draw(painter, true);
    writer.newPage();
    draw(painter, false);
    painter.end();
  }
  return buffer.data();
}

inline QString Num(int v) {
  return QString::number(v) + QLatin1Char(' ');
}

// A rectangle pad as a drawing command, centred at (x, y).
inline QString Pad(int x, int y, int w, int h) {
  return QStringLiteral("SR ") + Num(x - w / 2) + Num(y - h / 2) + Num(x + w / 2) + Num(y + h / 2);
}

// A closed body outline of line width 5.
inline QString Body(int halfW, int halfH) {
  return QStringLiteral("V 5 ") + Num(-halfW) + Num(-halfH) + Num(halfW) + Num(-halfH) +
         Num(halfW) + Num(halfH) + Num(-halfW) + Num(halfH) + Num(-halfW) + Num(-halfH);
}

inline TPackageRec MakePackage(const QString &name, int pinCount, const QString &pads, int halfW,
                               int halfH, int bodyW, int bodyH) {
  TPackageRec r;
  r.Package = name;
  r.MinX = -halfW;
  r.MaxX = halfW;
  r.MinY = -halfH;
  r.MaxY = halfH;
  r.PinCount = pinCount;
  r.Pads = pads;
  r.Pins = pads;
  r.OutLine = Body(bodyW, bodyH);
  r.BodyLine = r.OutLine + QStringLiteral("SC ") + Num(-bodyW + 10) + Num(bodyH - 10) + Num(4);
  r.Desc = name;
  r.SMTPart = true;
  return r;
}

// Two-row package: pins per side at the pitch, rows span apart.
inline TPackageRec DualPackage(const QString &name, int pins, int pitch, int span) {
  QString pads;
  const int perSide = pins / 2;
  const int first = -(perSide - 1) * pitch / 2;
  for (int i = 0; i < perSide; ++i) {
    pads += Pad(first + i * pitch, -span / 2, pitch / 2, 40);
    pads += Pad(first + i * pitch, span / 2, pitch / 2, 40);
  }
  const int halfW = -first + pitch / 2, halfH = span / 2 + 20;
  return MakePackage(name, pins, pads, halfW, halfH, halfW - 5, span / 2 - 25);
}

// Four-sided package of pins per side.
inline TPackageRec QuadPackage(const QString &name, int perSide, int pitch) {
  QString pads;
  const int first = -(perSide - 1) * pitch / 2;
  const int edge = -first + 60;
  for (int i = 0; i < perSide; ++i) {
    pads += Pad(first + i * pitch, -edge, pitch / 2, 50);
    pads += Pad(edge, first + i * pitch, 50, pitch / 2);
    pads += Pad(-first - i * pitch, edge, pitch / 2, 50);
    pads += Pad(-edge, -first - i * pitch, 50, pitch / 2);
  }
  return MakePackage(name, 4 * perSide, pads, edge + 25, edge + 25, edge - 40, edge - 40);
}

// From a 2-pad chip to a 100-pin QFP; the first ones are the common ones.
inline const std::vector<TPackageRec> &Packages() {
  static const std::vector<TPackageRec> packages = [] {
    std::vector<TPackageRec> p;
    p.push_back(MakePackage("C0402", 2, Pad(-20, 0, 20, 20) + Pad(20, 0, 20, 20), 30, 10, 20, 10));
    p.push_back(MakePackage("R0603", 2, Pad(-30, 0, 30, 30) + Pad(30, 0, 30, 30), 45, 15, 30, 15));
    p.push_back(MakePackage("C0805", 2, Pad(-40, 0, 40, 50) + Pad(40, 0, 40, 50), 60, 25, 40, 25));
    p.push_back(MakePackage("SOT23", 3,
                            Pad(-37, -45, 30, 40) + Pad(37, -45, 30, 40) + Pad(0, 45, 30, 40), 55,
                            65, 55, 30));
    p.push_back(DualPackage("SOIC8", 8, 50, 210));
    p.push_back(DualPackage("SOIC16", 16, 50, 210));
    p.push_back(DualPackage("TSSOP20", 20, 26, 250));
    p.push_back(QuadPackage("QFP44", 11, 32));
    p.push_back(QuadPackage("QFP64", 16, 20));
    p.push_back(QuadPackage("QFP100", 25, 20));
    return p;
  }();
  return packages;
}

// The package of part i: mostly chips, a few large ones.
inline const TPackageRec &PackageOfPart(int i) {
  static const int weights[] = {30, 30, 15, 8, 5, 4, 3, 2, 2, 1}; // of 100
  int k = (i * 37) % 100;
  for (size_t p = 0; p < Packages().size(); ++p) {
    if (k < weights[p])
      return Packages()[p];
    k -= weights[p];
  }
  return Packages().front();
}

inline void FillParts(TDataTable &t, int count = PartCount) {
  t.DisableControls();
  for (int i = 0; i < count; ++i) {
    const TPackageRec &pack = PackageOfPart(i);
    t.Append();
    t.FieldByName("RefStr").SetAsString(QStringLiteral("R%1").arg(i + 1));
    t.FieldByName("RefType").SetAsString(QStringLiteral("R"));
    t.FieldByName("SortNum").SetAsInteger(i + 1);
    t.FieldByName("PartNum").SetAsString(
        QStringLiteral("PN-%1").arg(i % 400, 5, 10, QLatin1Char('0')));
    t.FieldByName("SCH_Value").SetAsString(QStringLiteral("10K"));
    t.FieldByName("BOM_Value").SetAsString(QStringLiteral("10k"));
    t.FieldByName("Package").SetAsString(pack.Package);
    t.FieldByName("PCBDecal").SetAsString(pack.Package);
    t.FieldByName("Side").SetAsString(i % 3 ? QStringLiteral("T") : QStringLiteral("B"));
    t.FieldByName("Placed").SetAsString(QStringLiteral("P"));
    t.FieldByName("Stuffed").SetAsBoolean(true);
    t.FieldByName("SMT_Part").SetAsBoolean(true);
    t.FieldByName("InPCB").SetAsBoolean(true);
    t.FieldByName("InBOM").SetAsBoolean(true);
    t.FieldByName("XLocation").SetAsInteger(200 + (i * 7919) % (BoardWidth - 400));
    t.FieldByName("YLocation").SetAsInteger(200 + (i * 104729) % (BoardHeight - 400));
    t.FieldByName("Rotation").SetAsInteger(90 * (i % 4));
    t.FieldByName("Desc").SetAsString(QStringLiteral("RES 10K 1% 0603"));
    t.FieldByName("PartType").SetAsString(QStringLiteral("RESISTOR"));
    t.Post();
  }
  t.EnableControls();
}

inline void FillLayer(TID_DrawFileFormat &layer, int seed, int shapes = ShapesPerLayer) {
  InitDrawFile(layer);
  for (int i = 0; i < shapes; ++i) {
    const int32_t x = (i * 37 + seed) % BoardWidth;
    const int32_t y = (i * 91 + seed) % BoardHeight;
    switch (i % 3) {
    case 0:
      AddSolidCircle(layer, x, y, 20);
      break;
    case 1:
      AddSolidRect(layer, x, y, -10, -5, 10, 5);
      break;
    default:
      AddPolyLine(layer, 6, x, y, {{0, 0}, {40, 0}, {40, 25}});
      break;
    }
  }
  CalcFileExtent(layer);
  BuildClipArray(layer);
}

// The packages into the job's local decals.
inline void FillLocalDecals(TDataTable &t) {
  t.DisableControls();
  for (const TPackageRec &r : Packages()) {
    t.Append();
    const auto set = [&t](const char *field, const QVariant &v) {
      t.FieldByName(field).SetValue(v);
    };
    set("PackageName", r.Package);
    set("MinX", r.MinX);
    set("MaxX", r.MaxX);
    set("MinY", r.MinY);
    set("MaxY", r.MaxY);
    set("PinCount", r.PinCount);
    set("PinPitch", 0);
    set("PitchType", QString());
    set("Pin1X", 0);
    set("Pin1Y", 0);
    set("Outline", r.OutLine);
    set("Bodyline", r.BodyLine);
    set("Pads", r.Pads);
    set("Pins", r.Pins);
    set("Desc", r.Desc);
    set("TimeStamp", 0.0);
    set("SMTPart", r.SMTPart);
    t.Post();
  }
  t.EnableControls();
}

// The packages into a package library.
inline void WritePackages(TPVData &data) {
  for (const TPackageRec &r : Packages())
    PackRecWrite(data, r);
}

// One job in the tables and layers, in a private base folder.
struct TBigJob {
  explicit TBigJob(int parts = PartCount, int shapes = ShapesPerLayer) {
    qputenv("TARNWICK_HOME", dir.path().toUtf8());
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    TW_Data = &data;
    CreateBOMTable(*data.BOMTable);
    CreatePackageTable(*data.LocalDecals);
    CreateMRPTable(*data.MRPTable);
    FillParts(*data.BOMTable, parts);
    FillLocalDecals(*data.LocalDecals);
    int seed = 0;
    for (TID_DrawFileFormat *layer : {&TopSilkLayer, &TopPasteLayer, &TopCopperLayer, &BotSilkLayer,
                                      &BotPasteLayer, &BotCopperLayer})
      FillLayer(*layer, seed += 11, shapes);
    path = dir.filePath(QStringLiteral("big.qzv"));
  }
  ~TBigJob() {
    if (PVData == library.get())
      PVData = nullptr;
    TW_Data = nullptr;
  }

  // A package library of the job's packages in the private folder, as
  // PVData.
  void OpenPackageLibrary() {
    const QString file = dir.filePath(QStringLiteral("Data/PackData.db"));
    library = std::make_unique<TPVData>();
    {
      TDataConnection create;
      create.Open(file, true);
    }
    library->PK_FileNameSet(file);
    if (library->PK_Connect()) {
      PVData = library.get();
      WritePackages(*library);
    }
  }

  QTemporaryDir dir;
  TTW_Data data;
  QString path;
  std::unique_ptr<TPVData> library;
};

} // namespace BenchJob
