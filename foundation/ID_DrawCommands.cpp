// The drawing-command language of package pictures: "SC 100 200 25 V 5 0 0
// 50 0 " and the like. The interpreter draws a text on a view port; the
// writer turns a draw file into such a text.

#include "Checked.h"
#include "ID_Draw.h"

#include <QPainter>
#include <QStringView>
#include <array>
#include <vector>

namespace {

enum class TCommand { None, V, P, PG, SR, SRR, A, AP, C, SC };

TCommand MatchWord(QStringView word) {
  static const struct {
    const char16_t *text;
    TCommand command;
  } words[] = {{u"V", TCommand::V},   {u"P", TCommand::P},     {u"PG", TCommand::PG},
               {u"SR", TCommand::SR}, {u"SRR", TCommand::SRR}, {u"A", TCommand::A},
               {u"AP", TCommand::AP}, {u"C", TCommand::C},     {u"SC", TCommand::SC}};
  for (const auto &w : words)
    if (word == QStringView(w.text))
      return w.command;
  return TCommand::None;
}

constexpr int kMaxNumbers = 8000;

bool IsTokenChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

// Inside a number list every character below '0' that cannot belong to a
// number separates like a blank (commas, tabs and line breaks included), so
// the reader always moves on.
bool IsSeparator(char16_t c) {
  return c < u'0' && c != u'-' && c != u'.';
}

// Takes a text apart into its commands and their numbers; the words and
// numbers are read exactly as the painter below needs them, so a text drawn
// from its parsed form gives the same pixels as the text itself.
class TCommandParser {
public:
  explicit TCommandParser(const QString &text)
      : text_(text + QLatin1Char(' ')), last_(text_.size() - 1) {}

  TDrawCommands Run() {
    TDrawCommands out;
    while (pos_ < last_) {
      while (pos_ < last_ && text_[pos_].unicode() <= 64)
        ++pos_;
      const qsizetype start = pos_;
      while (pos_ < last_ && text_[pos_].unicode() >= 65)
        ++pos_;
      if (pos_ == start)
        break;
      const TCommand command = MatchWord(QStringView(text_).mid(start, pos_ - start));
      if (command == TCommand::None)
        continue; // its numbers are skipped by the next word search
      const int32_t first = int32_t(out.Numbers.size());
      ReadNumbers(out.Numbers);
      const int32_t count = int32_t(out.Numbers.size()) - first;
      out.Entries.push_back({uint8_t(command), first, count});
      if (command == TCommand::PG && count / 2 < 3)
        break; // drawing stops there
    }
    return out;
  }

private:
  void ReadNumbers(std::vector<int32_t> &numbers) {
    int count = 0;
    while (pos_ < last_ && count < kMaxNumbers && text_[pos_].unicode() <= u'9') {
      while (pos_ < last_ && IsSeparator(text_[pos_].unicode()))
        ++pos_;
      const qsizetype start = pos_;
      while (pos_ < last_ && IsTokenChar(text_[pos_].unicode()))
        ++pos_;
      if (pos_ == start)
        continue;
      bool ok = false;
      const int value = QStringView(text_).mid(start, pos_ - start).toInt(&ok, 10);
      if (ok) {
        numbers.push_back(value);
        ++count;
      }
    }
  }

  const QString text_;
  const qsizetype last_;
  qsizetype pos_ = 0;
};

class TCommandPainter {
public:
  explicit TCommandPainter(TID_ViewPort &vp) : vp_(vp) {}

  void Run(const TDrawCommands &commands) {
    for (const TDrawCommands::TEntry &e : commands.Entries) {
      numbers_ = commands.Numbers.data() + e.First;
      count_ = e.Count;
      if (!Execute(TCommand(e.Command)))
        return;
    }
  }

private:
  int32_t SX(int32_t v) const { return RoundToInt(v * vp_.CLI_Scale + vp_.CLI_XOffset); }
  int32_t SY(int32_t v) const { return RoundToInt(v * vp_.CLI_Scale + vp_.CLI_YOffset); }
  int32_t SW(int32_t v) const { return RoundToInt(v * vp_.CLI_Scale); }

  void SetCanvasPen(int32_t px) {
    QPainter &p = *vp_.VPCanvas;
    if (p.pen().width() == px)
      return;
    QPen pen(p.pen());
    pen.setWidth(std::max(px, 0));
    p.setPen(pen);
  }

  int32_t N(int i) const { return numbers_[i]; }

  // Draws one command; false ends the whole text (a polygon of fewer than
  // three points).
  bool Execute(TCommand command) {
    const bool lineWidth = command == TCommand::V || command == TCommand::A ||
                           command == TCommand::AP || command == TCommand::C;
    if (!lineWidth)
      SetCanvasPen(1);
    const int k = count_;
    if (lineWidth && k >= 1)
      SetCanvasPen(vp_.OR_Width != 0 ? vp_.OR_Width : ScaleWidth(vp_, SW(N(0))));
    switch (command) {
    case TCommand::V:
      for (int i = 3; i + 1 < k; i += 2)
        DrawLine(vp_, SX(N(i - 2)), SY(N(i - 1)), SX(N(i)), SY(N(i + 1)));
      break;
    case TCommand::P: {
      const TColor color = QColorToColor(vp_.VPCanvas->pen().color());
      for (int i = 0; i + 1 < k; i += 2)
        DrawPixel(vp_, SX(N(i)), SY(N(i + 1)), color);
      break;
    }
    case TCommand::PG: {
      if (k / 2 < 3)
        return false;
      TPointArray points(size_t(k / 2));
      for (int i = 0; i < k / 2; ++i)
        points[size_t(i)] = {SX(N(2 * i)), SY(N(2 * i + 1))};
      DrawPolygon(vp_, points);
      break;
    }
    case TCommand::SR:
    case TCommand::SRR:
      for (int i = 0; i + 3 < k; i += 4) {
        const int32_t x1 = SX(N(i)), y1 = SY(N(i + 1)), x2 = SX(N(i + 2)), y2 = SY(N(i + 3));
        if (command == TCommand::SR)
          DrawSolidRect(vp_, x1, y1, x2, y2);
        else
          DrawSolidRoundRect(vp_, x1, y1, x2, y2);
      }
      break;
    case TCommand::A: // two numbers of each group are not used
      for (int i = 1; i + 6 < k; i += 7)
        DrawArcAngles(vp_, SX(N(i + 2)), SY(N(i + 3)), SW(N(i + 4)), N(i + 5), N(i + 6));
      break;
    case TCommand::AP:
      for (int i = 1; i + 5 < k; i += 6)
        DrawArcPoints(vp_, SX(N(i)), SY(N(i + 1)), SX(N(i + 2)), SY(N(i + 3)), SX(N(i + 4)),
                      SY(N(i + 5)));
      break;
    case TCommand::C:
      for (int i = 1; i + 2 < k; i += 3)
        DrawCircle(vp_, SX(N(i)), SY(N(i + 1)), SW(N(i + 2)));
      break;
    case TCommand::SC:
      for (int i = 0; i + 2 < k; i += 3)
        DrawSolidCircle(vp_, SX(N(i)), SY(N(i + 1)), SW(N(i + 2)));
      break;
    case TCommand::None:
      break;
    }
    return true;
  }

  TID_ViewPort &vp_;
  const int32_t *numbers_ = nullptr;
  int count_ = 0;
};

void Put(QString &out, int32_t value) {
  out += QString::number(value);
  out += QLatin1Char(' ');
}

} // namespace

void DrawCommandString(TID_ViewPort &vp, const QString &text) {
  DrawParsedCommands(vp, ParseDrawCommands(text));
}

TDrawCommands ParseDrawCommands(const QString &text) {
  return TCommandParser(text).Run();
}

void DrawParsedCommands(TID_ViewPort &vp, const TDrawCommands &commands) {
  TCommandPainter(vp).Run(commands);
}

QString DrawFileToCommands(const TID_DrawFileFormat &drawing) {
  QString out;
  const int32_t count = drawing.UsedShapes();
  for (int32_t i = 0; i < count; ++i) {
    const TID_DrawRecord &s = drawing.Shapes[size_t(i)];
    if (s.Deleted) // not part of the picture
      continue;
    const TID_XYList &L = s.XYList;
    const size_t n = s.UsedValues();
    auto points = [&](size_t values) {
      for (size_t k = 0; k + 1 < values; k += 2) {
        Put(out, CheckedAdd(s.X, L[k]));
        Put(out, CheckedAdd(s.Y, L[k + 1]));
      }
    };
    switch (s.GraphicType) {
    case TID_GraphicType::SolidCircle:
      out += QLatin1String("SC ");
      Put(out, s.X);
      Put(out, s.Y);
      Put(out, s.Width / 2);
      break;
    case TID_GraphicType::SolidRect:
    case TID_GraphicType::SolidRRect:
      if (L.size() < 4)
        break;
      out += s.GraphicType == TID_GraphicType::SolidRect ? QLatin1String("SR ")
                                                         : QLatin1String("SRR ");
      points(4);
      break;
    case TID_GraphicType::Polygon:
      if (n / 2 < 3) // a shorter PG would end the reading of the whole text
        break;
      out += QLatin1String("PG ");
      points(n);
      break;
    case TID_GraphicType::PolyLine:
      out += QLatin1String("V ");
      Put(out, s.Width);
      points(n);
      break;
    case TID_GraphicType::ArcPoints:
      if (L.size() < 4)
        break;
      out += QLatin1String("AP ");
      Put(out, s.Width);
      points(4);
      Put(out, s.X);
      Put(out, s.Y);
      break;
    }
  }
  return out;
}
