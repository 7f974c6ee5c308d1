#include "ReportEngine.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <memory>
#include <zint.h>

namespace {

// The painter works in thousandths of an inch, so fonts sized in pixels of
// that unit measure the same with and without a device.
constexpr double Fine = 10.0; // thousandths per hundredth

// Font sizes are pixels of that unit.
int ItemPixels(const TReportItem &item) {
  return std::max(1, int(item.FontSize * 1000.0 / 72.0 + 0.5));
}

QFont ItemFont(const TReportItem &item, int pixels) {
  QFont f(item.Family);
  f.setPixelSize(pixels);
  f.setBold(item.Bold);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

QRectF FineRect(const QRectF &r) {
  return QRectF(r.x() * Fine, r.y() * Fine, r.width() * Fine, r.height() * Fine);
}

// The smallest font a text that keeps inside its rectangle is made (points).
constexpr double SmallestFont = 3.0;

// A text broken into lines of a width: at blanks and, where a word is
// longer than the width, inside the word. Lengths in thousandths.
struct TTextLines {
  std::unique_ptr<QTextLayout> Layout;
  double Height = 0;
  double Widest = 0;
};

TTextLines LayOutText(const QString &text, const QFont &font, double width, int align) {
  TTextLines t;
  QString shown = text;
  shown.replace(u'\n', QChar::LineSeparator);
  t.Layout = std::make_unique<QTextLayout>(shown, font);
  QTextOption option(Qt::Alignment(align) & Qt::AlignHorizontal_Mask);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  t.Layout->setTextOption(option);
  t.Layout->setCacheEnabled(true);
  t.Layout->beginLayout();
  for (;;) {
    QTextLine line = t.Layout->createLine();
    if (!line.isValid())
      break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, t.Height));
    t.Height += line.height();
    t.Widest = std::max(t.Widest, line.naturalTextWidth());
  }
  t.Layout->endLayout();
  return t;
}

// The lines of an item's text in a box of that width and height: a growing
// text at its size, any other at the largest size that fits the box.
TTextLines FitText(const TReportItem &item, const QString &text, double width, double height) {
  int pixels = ItemPixels(item);
  TTextLines t = LayOutText(text, ItemFont(item, pixels), width, item.Align);
  if (item.Grow)
    return t;
  const int smallest = std::max(1, int(SmallestFont * 1000.0 / 72.0));
  while ((t.Height > height || t.Widest > width) && pixels > smallest) {
    pixels = std::max(smallest, std::min(pixels - 1, pixels * 9 / 10));
    t = LayOutText(text, ItemFont(item, pixels), width, item.Align);
  }
  return t;
}

// How far down the box the text starts for its vertical alignment.
double TextOffset(int align, double boxHeight, double textHeight) {
  if (align & Qt::AlignBottom)
    return boxHeight - textHeight;
  if (align & Qt::AlignVCenter)
    return (boxHeight - textHeight) / 2;
  return 0;
}

// Height a growing text needs, in hundredths.
double ItemHeight(const TReportItem &item, const QString &text) {
  if (item.Kind != TReportItemKind::Text || !item.Grow || item.Turned || text.isEmpty())
    return item.Rect.bottom();
  const TTextLines t = FitText(item, text, item.Rect.width() * Fine, 1e9);
  return item.Rect.top() + std::max(item.Rect.height(), t.Height / Fine + 1);
}

// Where an item starts down its band: what a band cut beside it leaves it to.
double ItemTop(const TReportItem &item) {
  return std::min(item.Rect.top(), item.Rect.bottom());
}

} // namespace

TReportItem &TReportBand::AddText(const QRectF &rect, const QString &text, double fontSize,
                                  bool bold) {
  TReportItem item;
  item.Text = text;
  item.Rect = rect;
  item.FontSize = fontSize;
  item.Bold = bold;
  Items.push_back(item);
  return Items.back();
}

TReportItem &TReportBand::AddVar(const QRectF &rect, const QString &var, double fontSize,
                                 bool bold) {
  TReportItem &item = AddText(rect, QString(), fontSize, bold);
  item.Var = var;
  return item;
}

TReportItem &TReportBand::AddBarCode(const QRectF &rect, const QString &var, double narrow) {
  TReportItem item;
  item.Kind = TReportItemKind::BarCode;
  item.Var = var;
  item.Rect = rect;
  item.Narrow = narrow;
  Items.push_back(item);
  return Items.back();
}

TReportItem &TReportBand::AddBox(const QRectF &rect, double radius) {
  TReportItem item;
  item.Kind = TReportItemKind::Box;
  item.Rect = rect;
  item.Radius = radius;
  Items.push_back(item);
  return Items.back();
}

TReportItem &TReportBand::AddLine(const QPointF &from, const QPointF &to) {
  TReportItem item;
  item.Kind = TReportItemKind::Line;
  item.Rect = QRectF(from, to);
  Items.push_back(item);
  return Items.back();
}

std::vector<TBarCodeBar> BarCodeBars(const QString &digits, double narrow) {
  std::vector<TBarCodeBar> bars;
  if (digits.isEmpty() || digits.size() > 80)
    return bars;
  for (QChar c : digits)
    if (c < u'0' || c > u'9')
      return bars;
  std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(),
                                                                ZBarcode_Delete);
  if (!symbol)
    return bars;
  symbol->symbology = BARCODE_C25INTER;
  symbol->show_hrt = 0;
  symbol->whitespace_width = 0;
  symbol->border_width = 0;
  const QByteArray data = digits.toLatin1();
  if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                      int(data.size())) >= ZINT_ERROR)
    return bars;
  if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector)
    return bars;
  for (zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
    bars.push_back({r->x, r->width});
  if (bars.empty())
    return bars;
  std::sort(bars.begin(), bars.end(),
            [](const TBarCodeBar &a, const TBarCodeBar &b) { return a.X < b.X; });
  double unit = bars.front().Width;
  for (const TBarCodeBar &b : bars)
    unit = std::min(unit, b.Width);
  const double left = bars.front().X;
  for (TBarCodeBar &b : bars) {
    b.X = (b.X - left) / unit * narrow;
    b.Width = b.Width / unit * narrow;
  }
  return bars;
}

void SetReportPageLayout(QPagedPaintDevice *device, const TReportPageSetup &page) {
  const bool landscape = page.Width > page.Height;
  const QSizeF paper = landscape ? QSizeF(page.Height / 100.0, page.Width / 100.0)
                                 : QSizeF(page.Width / 100.0, page.Height / 100.0);
  device->setPageLayout(QPageLayout(QPageSize(paper, QPageSize::Inch, QString(),
                                              QPageSize::ExactMatch),
                                    landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                    QMarginsF(0, 0, 0, 0), QPageLayout::Inch));
}

int TReport::Run(QPagedPaintDevice *device, bool twoPass) {
  if (twoPass) {
    firstPass_ = true;
    Pass(nullptr);
  }
  firstPass_ = false;
  Pass(device);
  return pageCount_;
}

int TReport::Count() {
  firstPass_ = true;
  Pass(nullptr);
  firstPass_ = false;
  return pageCount_;
}

QString TReport::ItemText(const TReportItem &item) const {
  return item.Var.isEmpty() ? item.Text : Var(item.Var);
}

double TReport::BandHeight(const TReportBand &band) const {
  double h = band.Height;
  for (const TReportItem &item : band.Items)
    if (item.Grow)
      h = std::max(h, ItemHeight(item, ItemText(item)));
  return h;
}

double TReport::BandCut(const TReportBand &band, double height, double from, double room) const {
  double cut = from + room;
  for (const TReportItem &item : band.Items) {
    const QString text = ItemText(item);
    if (item.Kind != TReportItemKind::Text || !item.Grow || item.Turned || text.isEmpty())
      continue;
    const QRectF r = FineRect(item.Rect);
    const TTextLines t = FitText(item, text, r.width(), 1e9);
    const double boxHeight = std::max(r.height(), (height - item.Rect.top()) * Fine);
    const double top = r.top() + TextOffset(item.Align, boxHeight, t.Height);
    for (int i = 0; i < t.Layout->lineCount(); ++i) {
      const QTextLine line = t.Layout->lineAt(i);
      const double lineTop = (top + line.y()) / Fine, lineBottom = lineTop + line.height() / Fine;
      if (lineTop > from && lineTop < cut && lineBottom > cut)
        cut = lineTop;
    }
  }
  return cut;
}

void TReport::DrawBand(QPainter *p, const TReportBand &band, double top, double height,
                       double from, double to) const {
  if (!p)
    return;
  const bool whole = from <= 0 && to >= height;
  // An item that is not cut belongs to the part of the band it starts in.
  const auto here = [&](double at) { return whole || (at >= from && at < to); };
  p->save();
  p->translate(Page.LeftMargin * Fine, (top - from) * Fine);
  const double width = Page.Width - Page.LeftMargin - Page.RightMargin;
  if (band.Color.isValid())
    p->fillRect(QRectF(0, from * Fine, width * Fine, (std::min(to, height) - from) * Fine),
                band.Color);
  for (const TReportItem &item : band.Items) {
    if (!item.ShownWith.isEmpty() && Var(item.ShownWith).isEmpty())
      continue;
    const QRectF r = FineRect(item.Rect);
    const QString text = ItemText(item);
    if (item.Kind != TReportItemKind::Text || !item.Grow || item.Turned) {
      if (!here(ItemTop(item)))
        continue;
    }
    switch (item.Kind) {
    case TReportItemKind::Text: {
      if (text.isEmpty())
        break;
      p->setPen(Qt::black);
      if (item.Turned) {
        // Read from the bottom up: the box's height is the lines' width.
        const TTextLines t = FitText(item, text, r.height(), r.width());
        const bool over = t.Height > r.width() || t.Widest > r.height();
        p->save();
        if (over)
          p->setClipRect(r);
        p->translate(r.left(), r.bottom());
        p->rotate(-90);
        t.Layout->draw(p, QPointF(0, TextOffset(item.Align, r.width(), t.Height)));
        p->restore();
      } else if (!item.Grow) {
        const TTextLines t = FitText(item, text, r.width(), r.height());
        const bool over = t.Height > r.height() || t.Widest > r.width();
        p->save();
        if (over) // at the smallest font: never across the rectangle's edge
          p->setClipRect(r);
        t.Layout->draw(p, QPointF(r.left(), r.top() + TextOffset(item.Align, r.height(), t.Height)));
        p->restore();
      } else {
        const TTextLines t = FitText(item, text, r.width(), 1e9);
        const double boxHeight = std::max(r.height(), (height - item.Rect.top()) * Fine);
        const QPointF at(r.left(), r.top() + TextOffset(item.Align, boxHeight, t.Height));
        for (int i = 0; i < t.Layout->lineCount(); ++i) {
          const QTextLine line = t.Layout->lineAt(i);
          if (here((at.y() + line.y()) / Fine))
            line.draw(p, at);
        }
      }
      break;
    }
    case TReportItemKind::BarCode: {
      const std::vector<TBarCodeBar> bars = BarCodeBars(text, item.Narrow);
      for (const TBarCodeBar &b : bars)
        p->fillRect(QRectF(r.left() + b.X * Fine, r.top(), b.Width * Fine, r.height()),
                    Qt::black);
      break;
    }
    case TReportItemKind::Box: {
      p->setPen(QPen(Qt::black, 10));
      p->setBrush(Qt::NoBrush);
      p->drawRoundedRect(r, item.Radius * Fine, item.Radius * Fine);
      break;
    }
    case TReportItemKind::Line:
      p->setPen(QPen(Qt::black, 10));
      p->drawLine(r.topLeft(), r.bottomRight());
      break;
    }
  }
  p->restore();
}

void TReport::StartPage(QPainter *p, QPagedPaintDevice *device, double &y) {
  if (page_ > 0 && device)
    device->newPage();
  ++page_;
  y = Page.TopMargin;
  if (PageHeader.BeforePrint)
    PageHeader.BeforePrint();
  // A report without a page header has an empty one that takes no room.
  const double h = PageHeader.Items.empty() ? 0 : BandHeight(PageHeader);
  DrawBand(p, PageHeader, y, h, 0, h);
  y += h;
  if (PageHeader.AfterPrint)
    PageHeader.AfterPrint();
}

void TReport::Pass(QPagedPaintDevice *device) {
  page_ = 0;
  detailBands_ = 0;
  BandLog.clear();
  std::unique_ptr<QPainter> painter;
  if (device) {
    SetReportPageLayout(device, Page);
    painter = std::make_unique<QPainter>();
    if (!painter->begin(device))
      throw std::runtime_error("The report could not be started on its printer or file.");
    const double dpi = device->logicalDpiX();
    painter->scale(dpi / 1000.0, device->logicalDpiY() / 1000.0);
  }
  QPainter *p = painter.get();
  const double bottom = Page.Height - Page.BottomMargin;
  double y = 0;
  bool hasData = DataStart ? DataStart() : false;
  StartPage(p, device, y);
  bool pageHasDetail = false;
  while (hasData) {
    if (DataFetch && !DataFetch())
      break;
    if (Detail.BeforePrint)
      Detail.BeforePrint();
    const double h = BandHeight(Detail);
    if (pageHasDetail && (Detail.NewPage || y + h > bottom)) {
      StartPage(p, device, y);
      pageHasDetail = false;
    }
    // A band grown taller than what is left of a fresh page goes on over
    // the next pages, cut between the lines of its texts. (A band of its
    // own height, a label, is drawn whole as it is.)
    double from = 0;
    while (h > Detail.Height && y + (h - from) > bottom) {
      double cut = BandCut(Detail, h, from, bottom - y);
      if (cut <= from) // a line taller than the room: cut it rather than loop
        cut = from + std::max(bottom - y, 1.0);
      DrawBand(p, Detail, y, h, from, cut);
      from = cut;
      StartPage(p, device, y);
    }
    DrawBand(p, Detail, y, h, from, h);
    y += h - from;
    pageHasDetail = true;
    Detail.NewPage = false; // a request is used up by the band it was for
    ++detailBands_;
    if (KeepBandLog)
      BandLog.push_back(Vars);
    if (Detail.AfterPrint)
      Detail.AfterPrint();
    if (DataSkip)
      DataSkip();
    if (!DataFetch)
      break;
  }
  pageCount_ = page_;
  // A printer that could not take the last pages says so only here.
  if (painter && !painter->end())
    throw std::runtime_error("The report could not be finished on its printer or file.");
}
