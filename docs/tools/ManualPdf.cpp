// Build tool: turns the manual's Markdown parts, joined in the order given,
// into one PDF with Qt's own text document and PDF writer.
//
//   ManualPdf <output.pdf> <part.md>...
//
// The PDF is written beside its target and renamed over it, so a failed run
// never leaves half a manual.

#include <QFile>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: ManualPdf <output.pdf> <part.md>...\n");
    return 2;
  }

  QString markdown;
  for (const QString &part : args.mid(1)) {
    QFile file(part);
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "ManualPdf: cannot read %s\n", qUtf8Printable(part));
      return 1;
    }
    markdown += QString::fromUtf8(file.readAll()) + QStringLiteral("\n\n");
  }

  QTextDocument document;
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(10);
  document.setDefaultFont(font);
  // The manual is plain Markdown: a "<name>" in its text is text, never the
  // start of an HTML tag or block that would swallow what follows.
  document.setMarkdown(markdown,
                       QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                       QTextDocument::MarkdownNoHTML));

  QSaveFile out(args.first());
  if (!out.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "ManualPdf: cannot write %s\n", qUtf8Printable(args.first()));
    return 1;
  }
  {
    QPdfWriter writer(&out);
    writer.setTitle(QStringLiteral("Tarnwick User Manual"));
    writer.setCreator(QStringLiteral("Tarnwick"));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter));
    document.print(&writer);
  }
  if (!out.commit()) {
    std::fprintf(stderr, "ManualPdf: cannot write %s\n", qUtf8Printable(args.first()));
    return 1;
  }
  return 0;
}
