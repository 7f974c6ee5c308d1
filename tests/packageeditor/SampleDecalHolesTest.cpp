// The decal written is the package shown: every sample package, as it comes,
// with its holes slotted and with a pad nudged off its pin, written as a PADS
// decal file and read back from it, has each hole at its pin and inside its
// pad; a nudge the decal can not carry is refused naming the pin.
#include "PackExchange.h"
#include "PackageEditorWindowSupport.h"
#include "PadsDecal.h"
#include "PinPad.h"
#include "SamplePackList.h"
#include "UtilFiles.h"

#include <QCheckBox>
#include <QTest>

#include <cmath>
#include <functional>
#include <map>

using namespace PackTest;

namespace {

// One pad or hole shape of a decal's pad stack, in micrometres, about its
// terminal: a stadium (two round ends and the line between), or a
// rectangle, turned by Angle degrees and moved along its length by Offset.
struct TDecalShape {
  bool Round = true; // a stadium; else a rectangle
  double Width = 0, Length = 0, Angle = 0, Offset = 0;
};

struct TDecalStack {
  TDecalShape Hole;
  TDecalShape Pad; // the top layer's
};

struct TReadDecal {
  std::vector<QPointF> Terminals;
  std::map<int, TDecalStack> Stacks; // 0 the default, else the terminal's
};

// Reads back the terminals and pad stacks of one decal file.
TReadDecal ReadDecal(const QString &path) {
  TReadDecal d;
  const QStringList lines = ReadTextLines(path);
  double scale = 1000; // millimetres
  int stack = -1;
  for (const QString &line : lines) {
    const QStringList f = line.split(' ', Qt::SkipEmptyParts);
    if (f.size() >= 2 && d.Terminals.empty() && stack < 0 && (f[1] == "M" || f[1] == "I"))
      scale = f[1] == "M" ? 1000 : 25.4;
    if (!f.isEmpty() && f[0].startsWith('T') && f.size() >= 4 && f[0].size() > 1) {
      d.Terminals.emplace_back(f[0].mid(1).toDouble() * scale, f[1].toDouble() * scale);
    } else if (f.size() >= 5 && f[0] == "PAD") {
      stack = f[1].toInt();
      TDecalShape &h = d.Stacks[stack].Hole;
      h.Width = f[4].toDouble() * scale;
      h.Length = h.Width;
      if (f.size() >= 7) {
        h.Angle = f[5].toDouble();
        h.Length = f[6].toDouble() * scale;
      }
    } else if (stack >= 0 && f.size() >= 3 && f[0] == "-2") {
      TDecalShape &p = d.Stacks[stack].Pad;
      p.Width = p.Length = f[1].toDouble() * scale;
      p.Round = f[2] == "R" || f[2] == "OF";
      if (f[2] == "OF" && f.size() >= 6) {
        p.Angle = f[3].toDouble();
        p.Length = f[4].toDouble() * scale;
        p.Offset = f[5].toDouble() * scale;
      } else if (f[2] == "RF" && f.size() >= 7) {
        p.Angle = f[4].toDouble();
        p.Length = f[5].toDouble() * scale;
        p.Offset = f[6].toDouble() * scale;
      }
    }
  }
  return d;
}

// The centres of a stadium's two round ends (one point for a circle).
std::pair<QPointF, QPointF> Ends(const TDecalShape &s) {
  const double a = qDegreesToRadians(s.Angle);
  const QPointF along(std::cos(a), std::sin(a));
  const double half = std::max(0.0, (s.Length - s.Width) / 2);
  const QPointF centre = along * s.Offset;
  return {centre - along * half, centre + along * half};
}

// The copper left between a disc (centre p, radius r) and the pad's edge;
// below 0 where the disc runs out of the pad.
double Copper(const TDecalShape &pad, QPointF p, double r) {
  const double a = qDegreesToRadians(pad.Angle);
  const QPointF q = p - QPointF(std::cos(a), std::sin(a)) * pad.Offset;
  // Into the pad's own axes: its length along u.
  const double u = q.x() * std::cos(a) + q.y() * std::sin(a);
  const double v = -q.x() * std::sin(a) + q.y() * std::cos(a);
  if (pad.Round) {
    const double half = std::max(0.0, (pad.Length - pad.Width) / 2);
    const double du = std::max(0.0, std::abs(u) - half);
    return pad.Width / 2 - std::hypot(du, v) - r;
  }
  return std::min(pad.Length / 2 - std::abs(u), pad.Width / 2 - std::abs(v)) - r;
}

class SampleDecalHolesTest : public EditorWindowTest {
public:
  QString In() const { return QDir(dir_.path()).filePath(QLatin1String(PackageEditorInFile)); }

  void Open(const QString &text, const QString &name) {
    F().hide();
    WriteTextFile(In(), text);
    F().PackageName = name;
    F().show();
    QApplication::processEvents();
  }
};

struct TVariant {
  const char *Name;
  bool ThroughHoleOnly;
  std::function<void(TPackageEditForm &)> Apply;
};

// A pad moved by the Pin & Pad window: the first pin's pad, by dx and dy.
void NudgePad(TPackageEditForm &f, int32_t dx, int32_t dy) {
  TPinPadForm window;
  window.show();
  f.PinShapeDetails->setChecked(true);
  window.PinSelect(0);
  const TLeadRec &l = f.Ed.CurPackage.Leads[size_t(window.CurrentLead)];
  const auto mm = [](int32_t um) { return QString::number(um / 1000.0, 'f', 3) + " mm"; };
  if (dx)
    Retype(window.PadXPosEdit, mm(l.PAD_XPos + dx));
  if (dy)
    Retype(window.PadYPosEdit, mm(l.PAD_YPos + dy));
  QTest::mouseClick(window.SaveBtn, Qt::LeftButton);
}

TEST_F(SampleDecalHolesTest, EveryHoleOfEveryWrittenDecalIsAtItsPinInsideItsPad) {
  const TVariant variants[] = {
      {"as it comes", false, [](TPackageEditForm &) {}},
      {"slotted", true,
       [](TPackageEditForm &f) {
         f.EditorTabCtrl->setCurrentWidget(f.PackagePage);
         QTest::mouseClick(f.LeadShapeSlot, Qt::LeftButton, {},
                           QPoint(6, f.LeadShapeSlot->height() / 2));
       }},
      {"pad nudged along X", false, [](TPackageEditForm &f) { NudgePad(f, 200, 0); }},
      {"pad nudged along Y", false, [](TPackageEditForm &f) { NudgePad(f, 0, 200); }},
  };
  QString error;
  int holes = 0, refused = 0;
  for (const TSamplePack &s : SamplePackList()) {
    TPackageRec rec;
    ASSERT_TRUE(MakeSamplePackage(s, dir_.path(), rec, error)) << error.toStdString();
    for (const TVariant &v : variants) {
      if (v.ThroughHoleOnly && rec.SMTPart)
        continue;
      SCOPED_TRACE(std::string(s.Name) + ", " + v.Name);
      Open(rec.PackData, rec.Package);
      v.Apply(F());
      QApplication::processEvents();
      const TID_Package &p = Pkg();
      TPadsDecalText text;
      if (!BuildPADSDecal("SAMPLE", p, 90, true, 46000, text, error)) {
        // A nudge into a neighbour is refused as Save refuses it; one across
        // a through-hole pad that can not carry it names the pin.
        if (error.contains("Off Its Hole")) {
          EXPECT_FALSE(rec.SMTPart);
          EXPECT_TRUE(error.contains("Pin " + p.Leads[0].Name + " ")) << error.toStdString();
        } else {
          EXPECT_TRUE(error.contains("touch or overlap")) << error.toStdString();
        }
        refused += error.contains("Off Its Hole");
        QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
        continue;
      }
      const QString file = QDir(dir_.path()).filePath("SAMPLE.d");
      QFile::remove(file);
      WriteBuiltPADSDecal(file, "SAMPLE", text, 90, true);
      const TReadDecal d = ReadDecal(file);
      std::vector<size_t> live;
      for (size_t i = 0; i < p.Leads.size(); ++i)
        if (!p.Leads[i].Deleted)
          live.push_back(i);
      ASSERT_EQ(d.Terminals.size(), live.size());
      for (size_t t = 0; t < live.size(); ++t) {
        const TLeadRec &l = p.Leads[live[t]];
        if (l.LeadSMT)
          continue;
        SCOPED_TRACE("pin " + l.Name.toStdString());
        // The hole is drilled at its pin.
        EXPECT_NEAR(d.Terminals[t].x(), l.XPosition, 10);
        EXPECT_NEAR(d.Terminals[t].y(), l.YPosition, 10);
        const auto stack = d.Stacks.count(int(t + 1)) ? d.Stacks.at(int(t + 1)) : d.Stacks.at(0);
        const auto [a, b] = Ends(stack.Hole);
        const double copper = std::min(Copper(stack.Pad, a, stack.Hole.Width / 2),
                                       Copper(stack.Pad, b, stack.Hole.Width / 2));
        EXPECT_GT(copper, 0) << "hole " << stack.Hole.Width << " x " << stack.Hole.Length << " at "
                             << stack.Hole.Angle << " in pad " << stack.Pad.Width << " x "
                             << stack.Pad.Length << " at " << stack.Pad.Angle << " offset "
                             << stack.Pad.Offset;
        ++holes;
      }
      QTest::mouseClick(F().CancelBtn, Qt::LeftButton);
    }
  }
  EXPECT_GT(holes, 0);
  EXPECT_GT(refused, 0); // a round pad nudged off its pin
}

} // namespace
