#pragma once
// Banded reports drawn with QPainter on any paged device (printer, PDF).
//
// A report is a page set-up, a page-header band and a detail band. Bands
// hold items (texts, possibly turned by 90 degrees, rounded boxes, lines
// and interleaved 2-of-5 bar codes) that show fixed texts or the values of
// the report's variables, which the caller's events set. All lengths are in
// hundredths of an inch.
//
// Every text is printed whole: its lines break at blanks and, where a word
// is longer than the item is wide, inside the word. A growing text makes its
// band as tall as it needs (a band taller than a page goes on over the next
// pages, cut between lines); any other text keeps inside its rectangle, its
// font made smaller as far as that takes.
//
// The data events drive the detail bands: DataStart before the first band,
// DataFetch before each band (false ends the data), DataSkip after each
// band. A two-pass run first lays the pages out without a device, so that
// the events can learn the page total, then draws them.

#include <QColor>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;

struct TReportPageSetup {
  double Width = 850; // the paper as it lies when read
  double Height = 1100;
  double LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
};

enum class TReportItemKind { Text, BarCode, Box, Line };

struct TReportItem {
  TReportItemKind Kind = TReportItemKind::Text;
  QString Var;  // the variable shown; empty for a fixed text
  QString Text; // the fixed text
  QRectF Rect;  // relative to the band's top left corner
  double FontSize = 9; // points
  bool Bold = false;
  bool Grow = false;  // the band grows to hold the text; else the font shrinks to fit
  bool Turned = false; // turned by 90 degrees, read from the bottom up
  int Align = 0x0001 | 0x0020; // Qt::AlignLeft | Qt::AlignTop
  double Narrow = 2; // bar codes: the narrow bar; the wide bar is three times it
  double Radius = 0; // boxes: corner radius
  QString Family = QStringLiteral("DejaVu Sans");
  // When set, the item is drawn only while that variable holds a text (a
  // label's frame and titles go with its values).
  QString ShownWith;
};

struct TReportBand {
  QString Name;
  double Height = 20;
  std::vector<TReportItem> Items;
  QColor Color; // filled behind the band when valid
  bool NewPage = false; // the band starts a new page (unless the page is empty)
  std::function<void()> BeforePrint;
  std::function<void()> AfterPrint;

  TReportItem &AddText(const QRectF &rect, const QString &text, double fontSize = 9,
                       bool bold = false);
  TReportItem &AddVar(const QRectF &rect, const QString &var, double fontSize = 9,
                      bool bold = false);
  TReportItem &AddBarCode(const QRectF &rect, const QString &var, double narrow = 2);
  TReportItem &AddBox(const QRectF &rect, double radius = 0);
  TReportItem &AddLine(const QPointF &from, const QPointF &to);
};

// One bar of a bar code: left edge and width, in the narrow bar's units
// times the narrow width asked for.
struct TBarCodeBar {
  double X = 0;
  double Width = 0;
};

// The bars of an interleaved 2-of-5 bar code of the digits, from 0 at the
// left (quiet zones left out). An odd count of digits gets a leading zero.
// Empty for a text that is not all digits or empty.
std::vector<TBarCodeBar> BarCodeBars(const QString &digits, double narrow);

class TReport {
public:
  TReportPageSetup Page;
  TReportBand PageHeader;
  TReportBand Detail;
  QMap<QString, QString> Vars;

  std::function<bool()> DataStart; // false: no data
  std::function<bool()> DataFetch; // false: the data ended
  std::function<void()> DataSkip;

  // While a run lays out without a device (the first of two passes).
  bool FirstPass() const { return firstPass_; }
  int PageNumber() const { return page_; }
  // The pages of the last laid-out pass.
  int PageCount() const { return pageCount_; }
  // Detail bands printed in the last pass.
  int DetailBands() const { return detailBands_; }
  // Set to keep a copy of the variables at every printed detail band.
  bool KeepBandLog = false;
  std::vector<QMap<QString, QString>> BandLog;

  QString Var(const QString &name) const { return Vars.value(name); }
  void SetVar(const QString &name, const QString &value) { Vars.insert(name, value); }

  // Lays out and draws on the device (its page layout is set here). With
  // twoPass a counting pass without a device runs first. Answers the pages.
  int Run(QPagedPaintDevice *device, bool twoPass);
  // A pass without a device; answers the pages.
  int Count();

private:
  void Pass(QPagedPaintDevice *device);
  QString ItemText(const TReportItem &item) const;
  double BandHeight(const TReportBand &band) const;
  // Draws the part of the band from its offset `from` to `to` at `top` of
  // the page (the whole band when it fits on the page).
  void DrawBand(QPainter *p, const TReportBand &band, double top, double height, double from,
                double to) const;
  // Where a band that does not fit in `room` from `from` on is cut: before
  // the first line of a growing text that would not fit whole.
  double BandCut(const TReportBand &band, double height, double from, double room) const;
  void StartPage(QPainter *p, QPagedPaintDevice *device, double &y);

  bool firstPass_ = false;
  int page_ = 0;
  int pageCount_ = 0;
  int detailBands_ = 0;
};

// Page set-up of the device for the report's paper, margins 0 (the report
// keeps its own margins).
void SetReportPageLayout(QPagedPaintDevice *device, const TReportPageSetup &page);
