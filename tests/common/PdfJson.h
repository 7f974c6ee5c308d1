#pragma once
// A PDF as Debian's qpdf tool reports it (qpdf --json=2): pages, their
// sizes and the form fields, read independently of the code that wrote it.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSizeF>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

struct TPdfJsonField {
  QString FullName;
  QString FieldType;
  qint64 FieldFlags = 0;
  qint64 AnnotationFlags = 0;
  int Page = 0; // from 1
  QString AlternativeName;
  QString Object;
};

struct TPdfJson {
  bool Ok = false;
  QString Error;
  std::vector<QSizeF> PageSizes; // points, as the media box gives them
  std::vector<TPdfJsonField> Fields;
  QJsonObject Objects; // "obj:N 0 R" -> {"value": ...}
};

inline bool QpdfToolPresent() {
  return !QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty();
}

inline TPdfJson ReadPdfJson(const QString &file) {
  TPdfJson r;
  QProcess p;
  p.start(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=pages"),
                                   QStringLiteral("--json-key=acroform"),
                                   QStringLiteral("--json-key=qpdf"), file});
  if (!p.waitForFinished(60000)) {
    r.Error = QStringLiteral("qpdf did not finish");
    return r;
  }
  // Exit code 3 means warnings only.
  if (p.exitCode() != 0 && p.exitCode() != 3) {
    r.Error = QString::fromUtf8(p.readAllStandardError());
    return r;
  }
  const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  const QJsonArray qpdf = root.value(QStringLiteral("qpdf")).toArray();
  if (qpdf.size() > 1)
    r.Objects = qpdf.at(1).toObject();
  for (const QJsonValue &v : root.value(QStringLiteral("pages")).toArray()) {
    const QString obj = v.toObject().value(QStringLiteral("object")).toString();
    const QJsonObject dict = r.Objects.value(QStringLiteral("obj:") + obj)
                                 .toObject()
                                 .value(QStringLiteral("value"))
                                 .toObject();
    const QJsonArray box = dict.value(QStringLiteral("/MediaBox")).toArray();
    if (box.size() == 4)
      r.PageSizes.emplace_back(box.at(2).toDouble() - box.at(0).toDouble(),
                               box.at(3).toDouble() - box.at(1).toDouble());
    else
      r.PageSizes.emplace_back();
  }
  const QJsonObject form = root.value(QStringLiteral("acroform")).toObject();
  for (const QJsonValue &v : form.value(QStringLiteral("fields")).toArray()) {
    const QJsonObject f = v.toObject();
    TPdfJsonField x;
    x.FullName = f.value(QStringLiteral("fullname")).toString();
    x.FieldType = f.value(QStringLiteral("fieldtype")).toString();
    x.FieldFlags = f.value(QStringLiteral("fieldflags")).toInteger();
    x.AnnotationFlags = f.value(QStringLiteral("annotation"))
                            .toObject()
                            .value(QStringLiteral("annotationflags"))
                            .toInteger();
    x.Page = f.value(QStringLiteral("pageposfrom1")).toInt();
    x.AlternativeName = f.value(QStringLiteral("alternativename")).toString();
    x.Object = f.value(QStringLiteral("object")).toString();
    r.Fields.push_back(x);
  }
  r.Ok = true;
  return r;
}

// The /Rect of a field object, in points.
inline QJsonArray PdfJsonRect(const TPdfJson &pdf, const QString &object) {
  return pdf.Objects.value(QStringLiteral("obj:") + object)
      .toObject()
      .value(QStringLiteral("value"))
      .toObject()
      .value(QStringLiteral("/Rect"))
      .toArray();
}

// A part's push button as the smart PDF must hold it.
struct TExpectedButton {
  QString Tip; // the tool tip, the field's alternative name
  int Page;    // from 1
};

// The fields are exactly the expected buttons: each tip once, on its page, a
// push button neither hidden nor unprintable, every name its own. Gives the
// names back.
inline QSet<QString> ExpectPartButtons(const TPdfJson &pdf,
                                       const std::vector<TExpectedButton> &expected) {
  QSet<QString> names;
  if (pdf.Fields.size() != expected.size()) {
    ADD_FAILURE() << pdf.Fields.size() << " fields, expected " << expected.size();
    return names;
  }
  for (const TExpectedButton &e : expected) {
    SCOPED_TRACE(e.Tip.toStdString());
    const auto f = std::find_if(pdf.Fields.begin(), pdf.Fields.end(),
                                [&](const TPdfJsonField &x) { return x.AlternativeName == e.Tip; });
    if (f == pdf.Fields.end()) {
      ADD_FAILURE() << "no field with this tool tip";
      continue;
    }
    EXPECT_EQ(f->Page, e.Page);
    EXPECT_EQ(f->FieldType, QStringLiteral("/Btn"));
    EXPECT_TRUE(f->FieldFlags & 65536);
    EXPECT_EQ(f->AnnotationFlags & (2 | 32), 0);
    names.insert(f->FullName);
  }
  EXPECT_EQ(names.size(), qsizetype(expected.size()));
  return names;
}
