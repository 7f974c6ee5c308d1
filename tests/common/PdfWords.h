#pragma once
// The words of a PDF with their boxes, as poppler's text tool finds them
// (pdftotext -bbox), read independently of the code that wrote the file:
// to check that a printed text is whole and inside its column, label and
// page. Boxes are in points from the page's top left corner.

#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

struct TPdfWord {
  QString Text;
  QRectF Box;
};

struct TPdfPage {
  QSizeF Size;
  std::vector<TPdfWord> Words;
};

inline bool PdfToTextPresent() {
  return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// The pages of the file; empty when the tool failed.
inline std::vector<TPdfPage> ReadPdfWords(const QString &file) {
  std::vector<TPdfPage> pages;
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
  if (!p.waitForFinished(120000) || p.exitCode() != 0)
    return pages;
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  static const QRegularExpression tag(QStringLiteral(
      R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  for (auto it = tag.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (!m.captured(1).isEmpty()) {
      pages.push_back({QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}});
      continue;
    }
    if (pages.empty())
      continue;
    QString text = m.captured(7);
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    const double x0 = m.captured(3).toDouble(), y0 = m.captured(4).toDouble();
    pages.back().Words.push_back(
        {text, QRectF(x0, y0, m.captured(5).toDouble() - x0, m.captured(6).toDouble() - y0)});
  }
  return pages;
}

// Points on a page of a rectangle in hundredths of an inch, the unit the
// reports are laid out in.
inline QRectF PdfPoints(double x, double y, double w, double h) {
  return QRectF(x * 0.72, y * 0.72, w * 0.72, h * 0.72);
}

// The areas of a bill's page (the purchasing bill's; the assembly bill is
// laid out alike): the header band within the margins first, then each
// column of the rows below it, left to right.
inline std::vector<QRectF> PurchasingBillAreas() {
  std::vector<QRectF> areas{PdfPoints(25, 40, 800, 96)};
  const struct {
    double x, w;
  } columns[] = {{2, 62}, {66, 50}, {120, 178}, {300, 128}, {430, 138}, {570, 230}};
  for (const auto &c : columns)
    areas.push_back(PdfPoints(25 + c.x, 136, c.w, 1060 - 136));
  return areas;
}

// Whether the box lies inside the area, give or take a quarter point.
inline bool BoxInside(const QRectF &box, const QRectF &area) {
  return area.adjusted(-0.25, -0.25, 0.25, 0.25).contains(box);
}

// The words of the page whose middle is inside the area, in the order they
// are read (line by line, top down, left to right), run together without
// blanks: a word broken over lines reads whole.
inline QString TextIn(const TPdfPage &page, const QRectF &area) {
  std::vector<TPdfWord> in;
  for (const TPdfWord &w : page.Words)
    if (area.contains(w.Box.center()))
      in.push_back(w);
  std::stable_sort(in.begin(), in.end(), [](const TPdfWord &a, const TPdfWord &b) {
    return a.Box.center().y() < b.Box.center().y();
  });
  // A word whose middle is less than half its height below the line's first
  // word is on that line.
  QString text;
  for (size_t i = 0; i < in.size();) {
    size_t end = i + 1;
    while (end < in.size() &&
           in[end].Box.center().y() - in[i].Box.center().y() < in[i].Box.height() / 2)
      ++end;
    std::stable_sort(in.begin() + qsizetype(i), in.begin() + qsizetype(end),
                     [](const TPdfWord &a, const TPdfWord &b) { return a.Box.left() < b.Box.left(); });
    for (size_t k = i; k < end; ++k)
      text += in[k].Text;
    i = end;
  }
  return text;
}

// The words of the page that lie inside none of the areas: text that ran
// out of its column, label or page.
inline QStringList WordsOutside(const TPdfPage &page, const std::vector<QRectF> &areas) {
  QStringList out;
  for (const TPdfWord &w : page.Words)
    if (std::none_of(areas.begin(), areas.end(),
                     [&w](const QRectF &a) { return BoxInside(w.Box, a); }))
      out << w.Text;
  return out;
}

// The words whose middle is inside the area but not the whole word: text
// that ran over the area's edge.
inline QStringList WordsSpilling(const TPdfPage &page, const QRectF &area) {
  QStringList out;
  for (const TPdfWord &w : page.Words)
    if (area.contains(w.Box.center()) && !BoxInside(w.Box, area))
      out << w.Text;
  return out;
}
