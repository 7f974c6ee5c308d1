/*
 * Lays invisible push-button fields with tool tips over the pages of a PDF held in memory, using
 * qpdf. Run parses the input, gives the form a font resource when any button is asked for, builds
 * one widget field per button on its page and hands a QPDFWriter to a callback. The two public
 * functions differ only in that callback: one writes to memory, the other streams through
 * TPlCheckedFile into a checked file. Guarded turns every other failure into EPdfFormError but
 * lets the write error through, so the file can be cancelled.
 */
#include "PdfFormButtons.h"

#include "CheckedFile.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace {

// Bit 17 of /Ff counted from 1 is bit 16 counted from 0, hence the shift.
constexpr int PushButtonFlag = 1 << 16; // field flag bit 17
// 50 pixels at 1000 per inch, in points.
const char *const RedFont = "/Helv 3.6 Tf 1 0 0 rg";

// Canvas units are thousandths of an inch and a point is 1/72 inch: 1000 units give 72 points, 500
// give 36.
double Points(int32_t canvasUnits) {
  return canvasUnits * 72.0 / 1000.0;
}

QPDFObjectHandle Name(const char *name) {
  return QPDFObjectHandle::newName(name);
}

// The form's default resources: the font the fields' appearance string names.
void EnsureFormResources(QPDF &pdf) {
  // Only missing or wrongly typed entries are made; an existing /DA, /DR or /Helv font is left as
  // the file has it, so the document's own fields keep their look.
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle form = root.getKey("/AcroForm");
  if (!form.isDictionary()) {
    form = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    root.replaceKey("/AcroForm", form);
  }
  if (!form.getKey("/Fields").isArray())
    form.replaceKey("/Fields", QPDFObjectHandle::newArray());
  if (!form.getKey("/DA").isString())
    form.replaceKey("/DA", QPDFObjectHandle::newString(RedFont));
  QPDFObjectHandle dr = form.getKey("/DR");
  if (!dr.isDictionary()) {
    dr = QPDFObjectHandle::newDictionary();
    form.replaceKey("/DR", dr);
  }
  QPDFObjectHandle fonts = dr.getKey("/Font");
  if (!fonts.isDictionary()) {
    fonts = QPDFObjectHandle::newDictionary();
    dr.replaceKey("/Font", fonts);
  }
  // The font name must match the /Helv that the appearance strings select.
  if (!fonts.hasKey("/Helv")) {
    QPDFObjectHandle helv = QPDFObjectHandle::newDictionary();
    helv.replaceKey("/Type", Name("/Font"));
    helv.replaceKey("/Subtype", Name("/Type1"));
    helv.replaceKey("/BaseFont", Name("/Helvetica"));
    helv.replaceKey("/Encoding", Name("/WinAnsiEncoding"));
    fonts.replaceKey("/Helv", pdf.makeIndirectObject(helv));
  }
}

// An appearance that draws nothing: a viewer without one makes its own from
// the caption, and that would show on the page and on paper.
QPDFObjectHandle EmptyAppearance(QPDF &pdf, double width, double height) {
  // The bounding box is the button's own width and height, so the empty stream covers exactly the
  // field's rectangle.
  QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
  dict.replaceKey("/Type", Name("/XObject"));
  dict.replaceKey("/Subtype", Name("/Form"));
  dict.replaceKey("/BBox", QPDFObjectHandle::newFromRectangle(
                               QPDFObjectHandle::Rectangle(0, 0, width, height)));
  dict.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
  QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, std::string());
  stream.replaceDict(dict);
  QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
  ap.replaceKey("/N", stream);
  return ap;
}

QPDFObjectHandle MakeButton(QPDF &pdf, QPDFObjectHandle page, const QPDFObjectHandle::Rectangle &box,
                            const TPdfFormButton &b, int number) {
  // min and max order the corners, so a button given with Right before Left or Bottom above Top
  // still gets a proper rectangle. PDF y grows upward, so canvas y is measured down from the media
  // box's top: with ury 792, Top 1000 gives 792 - 72 = 720.
  const double l = box.llx + Points(std::min(b.Left, b.Right));
  const double r = box.llx + Points(std::max(b.Left, b.Right));
  const double t = box.ury - Points(std::min(b.Top, b.Bottom));
  const double bot = box.ury - Points(std::max(b.Top, b.Bottom));

  QPDFObjectHandle mk = QPDFObjectHandle::newDictionary();
  // The caption is kept here; the empty appearance stops viewers from drawing it.
  mk.replaceKey("/CA", QPDFObjectHandle::newString("Btn"));

  QPDFObjectHandle field = QPDFObjectHandle::newDictionary();
  field.replaceKey("/Type", Name("/Annot"));
  field.replaceKey("/Subtype", Name("/Widget"));
  field.replaceKey("/FT", Name("/Btn"));
  field.replaceKey("/Ff", QPDFObjectHandle::newInteger(PushButtonFlag));
  // No print flag: the button is for the screen's tool tip alone.
  field.replaceKey("/F", QPDFObjectHandle::newInteger(0));
  // Run counts number over all pages, so every field name is unique in the document.
  field.replaceKey("/T", QPDFObjectHandle::newString("Btn" + std::to_string(number)));
  // qpdf writes the text as a PDF text string (PDFDocEncoding or UTF-16),
  // escaping whatever it holds.
  field.replaceKey("/TU", QPDFObjectHandle::newUnicodeString(b.ToolTip.toStdString()));
  field.replaceKey("/Rect", QPDFObjectHandle::newFromRectangle(
                                QPDFObjectHandle::Rectangle(l, bot, r, t)));
  field.replaceKey("/MK", mk);
  field.replaceKey("/AP", EmptyAppearance(pdf, r - l, t - bot));
  field.replaceKey("/DA", QPDFObjectHandle::newString(RedFont));
  // /P links the widget back to its page; Run appends the same handle to that page's /Annots.
  field.replaceKey("/P", page);
  return pdf.makeIndirectObject(field);
}

// A write to the output file failed; what() is the system's reason.
class EPdfWriteError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The output of qpdf written as it is made, into the checked file: the new
// PDF is never held whole in memory.
class TPlCheckedFile : public Pipeline {
public:
  explicit TPlCheckedFile(TCheckedFile &file) : Pipeline("checked file", nullptr), file_(file) {}
  void write(unsigned char const *data, size_t len) override {
    // A short write is thrown as EPdfWriteError, which Guarded passes on unchanged so that the
    // caller can cancel the file.
    if (len > 0 && file_.write(reinterpret_cast<const char *>(data), qint64(len)) != qint64(len))
      throw EPdfWriteError(file_.Reason().toStdString());
  }
  // Nothing to flush: WritePdfFormButtons commits or cancels the checked file itself.
  void finish() override {}

private:
  TCheckedFile &file_;
};

// The buttons added to the PDF read from memory; written through `write`.
void Run(const QByteArray &input, const std::vector<TPdfPageButtons> &pages,
         const std::function<void(QPDFWriter &)> &write) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  // Read in place: qpdf copies nothing of the buffer.
  pdf.processMemoryFile("PDF", input.constData(), size_t(input.size()));
  QPDFPageDocumentHelper pageHelper(pdf);
  std::vector<QPDFPageObjectHelper> all = pageHelper.getAllPages();
  // Fewer entries than pages is allowed: the later pages simply get no buttons.
  if (pages.size() > all.size())
    throw EPdfFormError("The PDF has " + std::to_string(all.size()) + " pages, buttons are for " +
                        std::to_string(pages.size()));

  bool any = false;
  for (const TPdfPageButtons &p : pages)
    any = any || !p.empty();
  // A run with no buttons at all leaves the form dictionary as it was.
  if (any)
    EnsureFormResources(pdf);

  QPDFAcroFormDocumentHelper form(pdf);
  int number = 0;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].empty())
      continue;
    QPDFObjectHandle page = all[i].getObjectHandle();
    // The page's media box, from which every button of this page is placed.
    const QPDFObjectHandle::Rectangle box = all[i].getMediaBox(false).getArrayAsRectangle();
    QPDFObjectHandle annots = page.getKey("/Annots");
    // A page without an /Annots array gets a new one; an existing one is extended in place.
    if (!annots.isArray()) {
      annots = QPDFObjectHandle::newArray();
      page.replaceKey("/Annots", annots);
    }
    for (const TPdfFormButton &b : pages[i]) {
      QPDFObjectHandle field = MakeButton(pdf, page, box, b, ++number);
      annots.appendItem(field);
      // addFormField also lists the field in the form's /Fields, so it is both a page annotation
      // and a form field.
      form.addFormField(QPDFFormFieldObjectHelper(field));
    }
  }

  QPDFWriter writer(pdf);
  // The page streams are copied as they stand, never unpacked and packed
  // again.
  writer.setDecodeLevel(qpdf_dl_none);
  write(writer);
}

// Both own error types are caught before std::exception, from which they derive, so they pass
// unchanged; any qpdf or other standard exception becomes EPdfFormError with its text appended.
void Guarded(const std::function<void()> &run) {
  try {
    run();
  } catch (const EPdfFormError &) {
    throw;
  } catch (const EPdfWriteError &) {
    throw;
  } catch (const std::exception &e) {
    throw EPdfFormError(std::string("Cannot add the buttons to the PDF: ") + e.what());
  }
}

} // namespace

QByteArray AddPdfFormButtons(const QByteArray &pdf, const std::vector<TPdfPageButtons> &pages) {
  QByteArray bytes;
  Guarded([&] {
    // The whole output is copied out of qpdf's buffer into bytes while the writer still exists.
    Run(pdf, pages, [&bytes](QPDFWriter &writer) {
      writer.setOutputMemory();
      writer.write();
      std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
      bytes = QByteArray(reinterpret_cast<const char *>(out->getBuffer()),
                         qsizetype(out->getSize()));
    });
  });
  return bytes;
}

void WritePdfFormButtons(const QByteArray &pdf, const std::vector<TPdfPageButtons> &pages,
                         const QString &fileName) {
  const auto cannotWrite = [&fileName](const QString &reason) {
    return EPdfFormError("Cannot write " + fileName.toStdString() + ": " + reason.toStdString());
  };
  TCheckedFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    throw cannotWrite(file.Reason());
  try {
    Guarded([&] {
      Run(pdf, pages, [&file](QPDFWriter &writer) {
        TPlCheckedFile out(file);
        writer.setOutputPipeline(&out);
        writer.write();
      });
    });
  } catch (const EPdfWriteError &e) {
    file.Cancel();
    throw cannotWrite(QString::fromStdString(e.what()));
  }
  // Commit can still fail after every byte was accepted, and is reported the same way.
  if (!file.Commit())
    throw cannotWrite(file.Reason());
}
