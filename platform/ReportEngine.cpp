#include "ReportEngine.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <memory>
#include <zint.h>

namespace {

// The painter works in thousandths of an inch, so fonts sized in pixels of
// that unit measure the same with and without a device.
constexpr double Fine = 10.0; // thousandths per hundredth

QFont ItemFont(const TReportItem &item) {
  QFont f(item.Family);
  f.setPixelSize(std::max(1, int(item.FontSize * 1000.0 / 72.0 + 0.5)));
  f.setBold(item.Bold);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

QRectF FineRect(const QRectF &r) {
  return QRectF(r.x() * Fine, r.y() * Fine, r.width() * Fine, r.height() * Fine);
}

int TextFlags(const TReportItem &item) {
  return item.Align | (item.Wrap ? Qt::TextWordWrap : 0);
}

// Height the item needs, in hundredths.
double ItemHeight(const TReportItem &item, const QString &text) {
  if (item.Kind != TReportItemKind::Text || !item.Wrap || item.Turned || text.isEmpty())
    return item.Rect.bottom();
  const QFontMetricsF fm(ItemFont(item));
  const QRectF need = fm.boundingRect(QRectF(0, 0, item.Rect.width() * Fine, 1e7),
                                      TextFlags(item), text);
  return item.Rect.top() + std::max(item.Rect.height(), need.height() / Fine + 1);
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

double TReport::BandHeight(const TReportBand &band) const {
  double h = band.Height;
  for (const TReportItem &item : band.Items)
    if (item.Wrap)
      h = std::max(h, ItemHeight(item, item.Var.isEmpty() ? item.Text : Var(item.Var)));
  return h;
}

void TReport::DrawBand(QPainter *p, const TReportBand &band, double top, double height) const {
  if (!p)
    return;
  p->save();
  p->translate(Page.LeftMargin * Fine, top * Fine);
  const double width = Page.Width - Page.LeftMargin - Page.RightMargin;
  if (band.Color.isValid())
    p->fillRect(QRectF(0, 0, width * Fine, height * Fine), band.Color);
  for (const TReportItem &item : band.Items) {
    const QRectF r = FineRect(item.Rect);
    const QString text = item.Var.isEmpty() ? item.Text : Var(item.Var);
    switch (item.Kind) {
    case TReportItemKind::Text: {
      if (text.isEmpty())
        break;
      p->setFont(ItemFont(item));
      p->setPen(Qt::black);
      if (item.Turned) {
        p->save();
        p->translate(r.left(), r.bottom());
        p->rotate(-90);
        p->drawText(QRectF(0, 0, r.height(), r.width()), TextFlags(item), text);
        p->restore();
      } else {
        QRectF box = r;
        if (item.Wrap)
          box.setHeight(std::max(r.height(), (height - item.Rect.top()) * Fine));
        p->drawText(box, TextFlags(item), text);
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
  DrawBand(p, PageHeader, y, h);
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
    DrawBand(p, Detail, y, h);
    y += h;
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
  if (painter)
    painter->end();
  pageCount_ = page_;
}
