// The manual the About window opens holds every heading and word of its
// Markdown source, section by section, whatever the text holds: read back
// with poppler's text tool, independently of the writer.

#include "PdfWords.h"
#include "TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

struct TToken {
  QString Text;
  bool LineStart = false;
  bool LineEnd = false;
};

// Words as letters and digits; a hyphen inside a word is dropped, since the
// text tool joins a word the page broke at its hyphen. Ligatures and the
// micro sign are folded by compatibility normalisation on both sides.
std::vector<TToken> Words(const QString &text) {
  static const QRegularExpression word(QStringLiteral(R"(\w+(?:-\w+)*)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
  std::vector<TToken> tokens;
  const QString folded = text.normalized(QString::NormalizationForm_KC);
  for (const QString &line : folded.split(QLatin1Char('\n'))) {
    const size_t first = tokens.size();
    for (auto it = word.globalMatch(line); it.hasNext();)
      tokens.push_back({it.next().captured(0).remove(QLatin1Char('-'))});
    if (tokens.size() > first) {
      tokens[first].LineStart = true;
      tokens.back().LineEnd = true;
    }
  }
  return tokens;
}

struct TSection {
  QString Heading;
  QString Body;
};

std::vector<TSection> MarkdownSections(const QString &markdown) {
  static const QRegularExpression heading(QStringLiteral(R"(^#{1,6}\s+(.*)$)"));
  std::vector<TSection> sections{{QString(), QString()}};
  bool fenced = false;
  for (const QString &line : markdown.split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1String("```")))
      fenced = !fenced;
    const QRegularExpressionMatch m = heading.match(line);
    if (!fenced && m.hasMatch())
      sections.push_back({m.captured(1), QString()});
    else
      sections.back().Body += line + QLatin1Char('\n');
  }
  return sections;
}

// The PDF's text, line by line as the words stand on the pages, without
// the page numbers under each page's text; a word the page broke at its
// hyphen is joined again.
QString PdfText(const QString &pdf) {
  QString text;
  int number = 0;
  for (const TPdfPage &page : ReadPdfWords(pdf)) {
    ++number;
    double lineTop = -1;
    for (const TPdfWord &w : page.Words) {
      if (&w == &page.Words.back() && w.Text == QString::number(number))
        continue; // the page's number, printed last
      if (lineTop >= 0 && std::abs(w.Box.top() - lineTop) > w.Box.height() / 2)
        text += QLatin1Char('\n');
      else if (lineTop >= 0)
        text += QLatin1Char(' ');
      lineTop = w.Box.top();
      text += w.Text;
    }
    text += QLatin1Char('\n');
  }
  static const QRegularExpression broken(QStringLiteral(R"((\w)-\n(\w))"),
                                         QRegularExpression::UseUnicodePropertiesOption);
  return text.replace(broken, QStringLiteral("\\1\\2"));
}

// What of the source the PDF lacks: a line per heading not found on lines
// of its own (in order), and per section the words it is short of.
QStringList Missing(const QString &markdown, const QString &pdfText) {
  QStringList missing;
  const std::vector<TToken> pdf = Words(pdfText);
  const std::vector<TSection> sections = MarkdownSections(markdown);
  std::vector<size_t> starts(sections.size(), 0), ends(sections.size(), 0);
  size_t from = 0;
  for (size_t s = 1; s < sections.size(); ++s) {
    const std::vector<TToken> head = Words(sections[s].Heading);
    bool found = false;
    for (size_t i = from; !found && !head.empty() && i + head.size() <= pdf.size(); ++i) {
      if (!pdf[i].LineStart || !pdf[i + head.size() - 1].LineEnd)
        continue;
      found = true;
      for (size_t k = 0; found && k < head.size(); ++k)
        found = pdf[i + k].Text == head[k].Text;
      if (found) {
        ends[s - 1] = i;
        starts[s] = i + head.size();
        from = starts[s];
      }
    }
    if (!found) {
      missing << QStringLiteral("heading: ") + sections[s].Heading;
      return missing; // the sections after it cannot be told apart
    }
  }
  ends.back() = pdf.size();
  for (size_t s = 0; s < sections.size(); ++s) {
    std::map<QString, int> have;
    for (size_t i = starts[s]; i < ends[s]; ++i)
      ++have[pdf[i].Text];
    std::map<QString, int> want;
    for (const TToken &t : Words(sections[s].Body))
      ++want[t.Text];
    QStringList shortOf;
    for (const auto &[w, n] : want)
      if (have[w] < n)
        shortOf << QStringLiteral("%1 (%2 of %3)").arg(w).arg(have[w]).arg(n);
    if (!shortOf.isEmpty())
      missing << (sections[s].Heading.isEmpty() ? QStringLiteral("(title)") : sections[s].Heading) +
                     QStringLiteral(": ") + shortOf.join(QStringLiteral(", "));
  }
  return missing;
}

QString ReadText(const QString &path) {
  return QString::fromUtf8(TestSupport::ReadAll(path));
}

} // namespace

TEST(ManualPdf, TheBuiltManualHoldsEveryHeadingAndWordOfItsSource) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const QString source = ReadText(QStringLiteral(TARNWICK_SOURCE_DIR "/docs/manual.md"));
  ASSERT_FALSE(source.isEmpty());
  const QString text = PdfText(QStringLiteral(TARNWICK_BUILD_DIR "/Docs/TW_Manual.pdf"));
  ASSERT_FALSE(text.isEmpty());
  EXPECT_EQ(Missing(source, text), QStringList());
}

// Whatever a manual's text holds is printed as it stands: what looks like
// markup of another language is text too.
TEST(ManualPdf, TextThatLooksLikeMarkupIsPrintedAsItStands) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const char *texts[] = {
      "When the printer is not there, \"Default Printer: <name> Not Found.\" is said.",
      "The layer \"<file>\" is read.",
      "<div>\nA block that opens like a tag\n</div>\n\nand the paragraph after it.",
      "<!-- a remark that is never closed\n\nstill printed",
      "<script>nothing here runs</script> and what follows",
      "<?processing instruction\n\nkept as written",
      "<![CDATA[ raw data\n\nstays]]> visible",
      "Bold <b>open and <i>nested tags</b> in a line",
      "A lone < and a lone > and <= and <> between words",
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  int n = 0;
  for (const char *body : texts) {
    const QString markdown = QStringLiteral("# Heading %1\n\n").arg(++n) +
                             QString::fromUtf8(body) +
                             QStringLiteral("\n\n## The next section\n\nIts closing words.\n");
    const QString md = dir.filePath(QStringLiteral("part%1.md").arg(n));
    const QString pdf = dir.filePath(QStringLiteral("part%1.pdf").arg(n));
    TestSupport::WriteAll(md, markdown.toUtf8());
    QProcess tool;
    tool.start(QStringLiteral(TARNWICK_MANUAL_TOOL), {pdf, md});
    ASSERT_TRUE(tool.waitForFinished(120000)) << body;
    ASSERT_EQ(tool.exitCode(), 0) << body;
    EXPECT_EQ(Missing(markdown, PdfText(pdf)), QStringList()) << body;
  }
}
