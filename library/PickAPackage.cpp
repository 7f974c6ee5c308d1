#include "PickAPackage.h"

#include "FileChoice.h"
#include "FormEvents.h"
#include "HomeFiles.h"
#include "Messages.h"
#include "NewPackName.h"
#include "OptionData.h"
#include "PDFViewer.h"
#include "PV_DMod.h"
#include "PackDataFile.h"
#include "PackageIO.h"
#include "PartIndex.h"
#include "PadsDecal.h"
#include "PartLookup.h"
#include "RunScratch.h"
#include "Settings.h"
#include "SrchEngUtils.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cmath>
#include <memory>

TPickerHooks PickerHooks;
TPickPackageForm *PickPackageForm = nullptr;
const QString UnassignedPackage = QStringLiteral("UNASSIGNED");

namespace {

// The decal chooser starts in the folder last written to; a setting that
// names no folder here (the distributed one names a Windows folder) gives
// the base folder.
QString DecalStartFolder() {
  const QString stored = RemoveBackslash(MapStoredPath(PCBDecalPath));
  if (!stored.isEmpty() && QFileInfo(stored).isDir())
    return stored;
  return RemoveBackslash(HomeDir);
}

QPointer<QLineEdit> PackTargetEdit;

constexpr int RowNameWidth = 25;
constexpr int LockedDataLength = 100; // package data this short cannot be edited
constexpr int TextPixels = 18;
constexpr int MinGridDotPixels = 4; // closer grid dots are not drawn
constexpr TColor clPickGray = 0x808080;
constexpr TColor clPickYellow = 0x00FFFF;
constexpr TColor clPickSkyBlue = 0xF0CAA6;
constexpr TColor clPickRed = 0x0000FF;
constexpr TColor clPickLime = 0x00FF00;
constexpr TColor clPickBlue = 0xFF0000;

const QString PrimaryKey = QStringLiteral("PrimaryKey");
const QString SelectPackageFirst = QStringLiteral("Select a package in the list first.");

QFont PickFont() {
  QFont font;
  font.setPixelSize(TextPixels);
  return font;
}

// The package library's table while its connection is open.
TDataTable *OpenPackTable() {
  if (!PVData || !PVData->PKDataConnection.Connected() || !PVData->PackTable->Active())
    return nullptr;
  return PVData->PackTable;
}

QString Text(TDataTable &t, const char *field) {
  return t.FieldByName(QString::fromLatin1(field)).AsString();
}
int32_t Int(TDataTable &t, const char *field) {
  return t.FieldByName(QString::fromLatin1(field)).AsInteger();
}

void Preview(const QString &name) {
  CallHook(PickerHooks.SetPreviewPackage, name);
}

int64_t Round64(double value) {
  return std::llround(value);
}

// Rounded and held inside the drawing's coordinate range.
int32_t Round(double value) {
  return int32_t(std::clamp<double>(std::round(value), INT32_MIN, INT32_MAX));
}

// Writes a text with its top left at (x, y), as the drawing's texts are placed.
void TextAt(QPainter &p, int x, int y, const QString &text) {
  p.drawText(x, y + QFontMetrics(p.font()).ascent(), text);
}

// The exchange files live in this run's own scratch folder: no other copy
// of the program reads, replaces or removes them.
void DeleteExchangeFiles() {
  for (const char *name : {PackageEditorInFile, PackageEditorOutFile, PackageViewFile})
    QFile::remove(RunScratchPath(QLatin1String(name))); // removal: package-exchange-files
}

// The pins a record has coordinates for: a deleted lead counts in the view
// text's pin count but has none.
int32_t CoordinatePinCount(const QString &pinXY) {
  return int32_t(pinXY.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() / 2);
}

} // namespace

// ---- Lists ------------------------------------------------------------------

QString PackListRow(const QString &name, const QString &description, int gap) {
  return PadTo(name, RowNameWidth) + QString(gap, QLatin1Char(' ')) + description;
}

namespace {

struct TListEntry {
  QString Name;
  QString Row;
  double Date;
};

// Every package of the library in name order (the table's own order), read
// in one pass over the columns the lists show.
std::vector<TListEntry> ReadPackList(TDataConnection &library, int gap) {
  return library.Translating([&] {
    std::vector<TListEntry> entries;
    SQLite::Statement q(library.Db(), "SELECT PackageName, Description, CreateDate FROM Pack "
                                      "ORDER BY PackageName, rowid");
    while (q.executeStep()) {
      const QString name = QString::fromUtf8(q.getColumn(0).getText());
      entries.push_back({name, PackListRow(name, QString::fromUtf8(q.getColumn(1).getText()), gap),
                         q.getColumn(2).getDouble()});
    }
    return entries;
  });
}

void TakeEntries(const std::vector<TListEntry> &entries, QStringList &names, QStringList &rows) {
  names.clear();
  rows.clear();
  names.reserve(qsizetype(entries.size()));
  rows.reserve(qsizetype(entries.size()));
  for (const TListEntry &e : entries) {
    names << e.Name;
    rows << e.Row;
  }
}

} // namespace

void PackListRows(TDataConnection &library, QStringList &names, QStringList &rows) {
  TakeEntries(ReadPackList(library, 2), names, rows);
}

void PackListRowsByDate(TDataConnection &library, QStringList &names, QStringList &rows) {
  std::vector<TListEntry> entries = ReadPackList(library, 1);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TListEntry &a, const TListEntry &b) { return a.Date > b.Date; });
  TakeEntries(entries, names, rows);
}

void SortPackResults(TSrchResultArray &results) {
  auto run = results.begin();
  while (run != results.end()) {
    auto end = std::find_if(run, results.end(),
                            [w = run->Weight](const TSrchResultRec &r) { return r.Weight != w; });
    std::stable_sort(run, end, [](const TSrchResultRec &a, const TSrchResultRec &b) {
      return UpperCaseAscii(a.PartNum).compare(UpperCaseAscii(b.PartNum)) < 0;
    });
    run = end;
  }
}

void PackResultRows(const TSrchResultArray &results, QStringList &names, QStringList &rows) {
  names.clear();
  rows.clear();
  if (results.empty())
    return;
  int32_t current = results.front().Weight;
  for (const TSrchResultRec &hit : results) {
    if (hit.Weight != current) {
      names << QString();
      rows << QString();
      current = hit.Weight;
    }
    if (hit.Weight <= 0)
      continue;
    names << hit.PartNum;
    rows << PackListRow(hit.PartNum, hit.Desc);
  }
}

// ---- Drawing ----------------------------------------------------------------

TPickView PickViewGeometry(int imageWidth, int imageHeight, int32_t minX, int32_t maxX,
                           int32_t minY, int32_t maxY, int mode, int x, int y, bool wasZoomed) {
  TPickView v;
  const double w = double(maxX) - minX, h = double(maxY) - minY;
  const double iw = imageWidth, ih = imageHeight;
  v.Scale = iw / ih >= w / h ? 0.8 * ih / h : 0.8 * iw / w;
  v.OffX = iw / v.Scale / 2 - (double(maxX) + minX) / 2;
  v.OffY = ih / v.Scale / 2 - (double(maxY) + minY) / 2;
  v.Zoomed = mode > 1 && !wasZoomed;
  if (v.Zoomed) {
    v.OffX = iw / (2 * v.Scale * mode) - x / v.Scale + v.OffX;
    v.OffY = ih / (2 * v.Scale * mode) - (ih - y) / v.Scale + v.OffY;
    v.Scale *= mode;
  }
  return v;
}

int32_t PickGridStep(double scale) {
  if (scale >= 0.7)
    return 10;
  if (scale >= 0.35)
    return 50;
  if (scale >= 0.16)
    return 100;
  if (scale >= 0.03)
    return 200;
  return 1000;
}

QString PickPitchText(int32_t pinPitch, const QString &pitchType) {
  QString text = QString::number(pinPitch / 1000.0, 'f', 2) + QStringLiteral("mm  ");
  if (pitchType.toUpper() != QLatin1String("OTHER"))
    text += pitchType;
  return text;
}

QString PickSizeText(int64_t width, int64_t height, bool mils) {
  const int64_t w = width - 9, h = height - 9;
  if (mils)
    return QString::number(w) + QStringLiteral("mil x ") + QString::number(h) +
           QStringLiteral("mil");
  return QString::number(w * 25.4 / 1000, 'f', 1) + QStringLiteral("mm x ") +
         QString::number(h * 25.4 / 1000, 'f', 1) + QStringLiteral("mm");
}

std::vector<TPinLabel> PickPinLabels(const TPackageRec &rec, bool zoomed) {
  std::vector<TPinLabel> labels;
  QString xy = rec.PinXY, names = rec.PinNameStr;
  // Records stored before the count left out deleted leads count them too.
  const int32_t pins = std::min(rec.PinCount, CoordinatePinCount(rec.PinXY));
  for (int32_t k = 1; k <= pins; ++k) {
    bool error = false;
    int32_t x = 0, y = 0;
    NextIntField(xy, x, error);
    NextIntField(xy, y, error);
    QString name = NextField(names);
    if (name.isEmpty())
      name = QString::number(k);
    if (IsPin1Name(name) || zoomed || pins < 50)
      labels.push_back({name, x, y});
  }
  return labels;
}

void DrawPickMessage(QImage &image, const QString &text, bool centredAtTop, QColor background) {
  image.fill(background);
  QPainter p(&image);
  p.setFont(PickFont());
  p.setPen(Qt::white);
  if (centredAtTop) {
    const int free = image.width() - QFontMetrics(p.font()).horizontalAdvance(text);
    TextAt(p, std::max(free / 2, 0), 3, text);
  } else {
    TextAt(p, image.width() / 2 - 80, image.height() / 2, text);
  }
}

QStringList DrawPickedPackage(QImage &image, TID_ViewPort &vp, const TPackageRec &rec,
                              const TPickView &view) {
  QStringList written;
  const int iw = image.width(), ih = image.height();
  InitViewPortBitmap(vp, image, std::max(Round(iw / view.Scale), 1),
                     std::max(Round(ih / view.Scale), 1), Round(-view.OffX), Round(-view.OffY));
  FillBackground(vp, clPickGray);
  auto draw = [&vp](TColor color, const QString &commands) {
    SetColors(vp, color, color);
    DrawCommandString(vp, commands);
  };
  draw(clPickYellow, rec.OutLine);
  draw(clPickSkyBlue, rec.Pads);
  draw(clPickRed, rec.Pins);
  SetOverrideWidth(vp, 1);
  draw(clWhite, rec.BodyLine);
  SetColors(vp, clPickLime, clPickLime);
  DrawRectOutline(vp, rec.MinX, rec.MinY, rec.MaxX, rec.MaxY);
  SetColors(vp, clPickBlue, clPickBlue);
  const int32_t armX = Round(iw / 20.0 / view.Scale), armY = Round(ih / 20.0 / view.Scale);
  DrawLine(vp, -armX, 0, armX, 0);
  DrawLine(vp, 0, -armY, 0, armY);
  SetOverrideWidth(vp, 0);

  QPainter &p = *vp.VPCanvas;
  p.save();
  p.setFont(PickFont());
  p.setBrush(Qt::NoBrush);
  const QFontMetrics metrics(p.font());
  const int textHeight = metrics.height();
  p.setPen(ColorToQColor(clPickYellow));
  // Pins closer than their names are wide (a ball grid seen whole) would
  // write the names over each other: a name that would cover one already
  // written is left out. Pin 1's names come first and are always written.
  std::vector<TPinLabel> labels = PickPinLabels(rec, view.Zoomed);
  std::stable_partition(labels.begin(), labels.end(),
                        [](const TPinLabel &l) { return IsPin1Name(l.Name); });
  std::vector<QRect> taken;
  for (const TPinLabel &label : labels) {
    const int x = WorldToScreenX(vp, label.X), y = WorldToScreenY(vp, label.Y) - textHeight;
    const QRect box(x, y, metrics.horizontalAdvance(label.Name), textHeight);
    if (!IsPin1Name(label.Name) &&
        std::any_of(taken.begin(), taken.end(), [&box](const QRect &r) { return r.intersects(box); }))
      continue;
    taken.push_back(box);
    TextAt(p, x, y, label.Name);
    written << label.Name;
  }
  p.setPen(Qt::white);
  const int free = iw - QFontMetrics(p.font()).horizontalAdvance(rec.Package);
  TextAt(p, std::max(free / 2, 0), 3, rec.Package);
  written << rec.Package;

  const int32_t g = PickGridStep(view.Scale);
  // Dots closer than a few pixels only grey the picture, and their number
  // grows with the square of the extent: a huge package draws none.
  if (g * view.Scale >= MinGridDotPixels) {
    const int64_t top = Round64(20 / view.Scale) - Round64(view.OffY);
    const int64_t left = Round64(10 / view.Scale) - Round64(view.OffX);
    const double yEnd = std::min((ih - 20) / view.Scale - view.OffY, double(INT32_MAX));
    const double xEnd = std::min((iw - 10) / view.Scale - view.OffX, double(INT32_MAX));
    const QColor dot = Qt::white;
    for (int64_t y = std::max<int64_t>(top / g * g, INT32_MIN); y < yEnd; y += g) {
      const int py = WorldToScreenY(vp, int32_t(y));
      for (int64_t x = std::max<int64_t>(left / g * g, INT32_MIN); x < xEnd; x += g)
        image.setPixelColor(WorldToScreenX(vp, int32_t(x)), py, dot);
    }
  }
  const QString gridText = QString::number(g) + QStringLiteral(" Mil Grid");
  TextAt(p, 2, ih - textHeight, gridText);
  written << gridText;
  p.restore();
  ReleaseViewPortBitmap(vp);
  return written;
}

// ---- Edited packages ------------------------------------------------------

bool ReadPackageViewText(const QString &text, TPackageRec &rec) {
  QStringList lines = SplitTextLines(text);
  if (lines.isEmpty())
    return false;
  QString first = lines.first();
  if (UpperCaseAscii(NextField(first)) != QLatin1String("VER"))
    return false;
  const QString version = NextField(first);
  const bool pitchLines = version.compare(QLatin1String("0.2")) >= 0;
  const bool smtLine = version.compare(QLatin1String("0.1")) >= 0;

  enum class K { Int, Text, Smt };
  struct TLine {
    K Kind;
    int32_t *Int = nullptr;
    QString *Text = nullptr;
  };
  std::vector<TLine> layout{{K::Int, &rec.PinCount}};
  if (pitchLines) {
    layout.push_back({K::Int, &rec.PinPitch});
    layout.push_back({K::Text, nullptr, &rec.PitchType});
  } else {
    rec.PinPitch = 0;
    rec.PitchType = QStringLiteral("Other");
  }
  layout.push_back({K::Text, nullptr, &rec.Desc});
  layout.push_back({K::Text, nullptr, &rec.Pins});
  layout.push_back({K::Text, nullptr, &rec.OutLine});
  for (int32_t *value : {&rec.MaxX, &rec.MinX, &rec.MaxY, &rec.MinY})
    layout.push_back({K::Int, value});
  layout.push_back({K::Text, nullptr, &rec.PinXY});
  layout.push_back({K::Int, &rec.Pin1X});
  layout.push_back({K::Int, &rec.Pin1Y});
  layout.push_back({K::Text, nullptr, &rec.PinNameStr});
  if (smtLine)
    layout.push_back({K::Smt});
  else
    rec.SMTPart = true;
  layout.push_back({K::Text, nullptr, &rec.Pads});

  const int expected = int(layout.size()) + 1;
  // A text that ends with a line end has its last line there, empty.
  if (lines.size() < expected &&
      (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))))
    lines << QString();
  if (lines.size() > expected || (pitchLines && lines.size() < expected))
    return false;
  for (int i = 1; i < lines.size(); ++i) {
    const TLine &l = layout[size_t(i - 1)];
    const QString &line = lines.at(i);
    switch (l.Kind) {
    case K::Int:
      if (!IsIntStr(line))
        return false;
      *l.Int = TrimBlanks(line).toInt();
      break;
    case K::Text:
      *l.Text = line;
      break;
    case K::Smt:
      if (line == QLatin1String("SMT"))
        rec.SMTPart = true;
      else if (line == QLatin1String("THT"))
        rec.SMTPart = false;
      else
        return false;
      break;
    }
  }
  rec.BodyLine = rec.OutLine;
  // The record counts the pins the package has; the view text's count also
  // holds its deleted leads.
  rec.PinCount = std::min(rec.PinCount, CoordinatePinCount(rec.PinXY));
  return true;
}

void SetPackTargetEdit(QLineEdit *edit) {
  PackTargetEdit = edit;
}

// ---- The window -------------------------------------------------------------

TPickPackageForm::TPickPackageForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  setupUi(this);
  SetUpStartUpWindow(this, "PickPackageForm", QStringLiteral("Pick A Package"), "PickPack");
  PackNameList->setVisible(false);
  // The rows are columns of padded names.
  QFont fixed(QStringLiteral("Courier New"));
  fixed.setStyleHint(QFont::TypeWriter);
  PackDescList->setFont(fixed);
  CompScreen->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  for (QLineEdit *edit : {desc, PartWidth, TimeStamp, Pitch})
    edit->clear();
  // The form sees the keys of its controls first.
  for (QWidget *child : findChildren<QWidget *>())
    child->installEventFilter(this);
  PackDescList->viewport()->installEventFilter(this);

  SrchTimer = new QTimer(this);
  SrchTimer->setObjectName(QStringLiteral("SrchTimer"));
  SrchTimer->setInterval(100);
  connect(SrchTimer, &QTimer::timeout, this,
          [this] { ShowingErrors([this] { SrchTimerTimer(); }); });
  SrchTimer->start();

  connect(PickDesc, &QLineEdit::textChanged, this, [this] {
    SrchDebounce.TextChanged();
    if (!SrchTimer->isActive())
      SrchTimer->start();
  });
  connect(SrchButn, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { SrchButnClick(); }); });
  connect(ShowAllBtn, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { ShowAllBtnClick(); }); });
  // A click or a key that highlights another row picks it (once the
  // highlight has followed: a click makes its row current first); a click
  // on the highlighted row only clicks. A Ctrl+click that took the
  // highlight away picks nothing.
  connect(PackDescList, &QListWidget::itemSelectionChanged, this, [this] {
    if (HighlightedListRow() >= 0)
      ShowingErrors([this] { PackDescListClick(); });
  });
  connect(PackDescList, &QListWidget::itemClicked, this, [this] {
    const int row = HighlightedListRow();
    if (row >= 0 && row == rowAtPress_)
      ShowingErrors([this] { PackDescListClick(); });
  });
  connect(PackDescList, &QListWidget::itemDoubleClicked, this,
          [this] { ShowingErrors([this] { PackDescListDblClick(); }); });
  connect(EditBtn, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { EditPackage(); }); });
  connect(DeleteBtn, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { DeleteBtnClick(); }); });
  connect(WriteDecal, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { WriteDecalClick(); }); });
  connect(ViewPackPDFBtn, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { ViewPackPDFBtnClick(); }); });
  connect(Splitter1, &QSplitter::splitterMoved, this, [this] {
    if (isVisible())
      ShowingErrors([this] { Redraw(); });
  });
  RegisterSettingTarget(SettingTargets::PickPackSplit,
                        {[this] { return QVariant(Splitter1->sizes().value(0)); },
                         [this](const QVariant &v) {
                           const int left = std::max(v.toInt(), 50);
                           Splitter1->setSizes({left, std::max(width() - left, 50)});
                         }});
}

TPickPackageForm::~TPickPackageForm() {
  UnregisterSettingTarget(SettingTargets::PickPackSplit);
  ReleaseViewPortBitmap(PickViewPort);
}

void TPickPackageForm::PackCntrSet(const QString &text) {
  PackCntrLbl->setText(QStringLiteral("Avail Packs: ") + text);
}

void TPickPackageForm::SetPickDesc(const QString &text) {
  PickDesc->setText(text);
  // A long description is read from its start.
  PickDesc->setCursorPosition(0);
}

void TPickPackageForm::ShowPicker() {
  // Hidden and shown again, the picker opens anew with the new search text;
  // a minimised one comes back as well.
  hide();
  ShowRestored(this);
}

void TPickPackageForm::showEvent(QShowEvent *event) {
  // A pick fills the main window's editor and the assembly view, which may
  // come to the front: the picker stays above the main window.
  KeepAboveMainWindow(this);
  QWidget::showEvent(event);
  // A restore from minimised keeps the pick.
  if (IsFormOpening(event))
    ShowingErrors([this] { FormShow(); });
}

void TPickPackageForm::FormShow() {
  Preview(QString());
  TargetPack->setText(UnassignedPackage);
  PickedPackName = UnassignedPackage;
  // A new opening starts without a package: nothing of the last one shown,
  // and the first package shown comes in millimetres.
  LastShownPack.clear();
  SizeInMils = false;
  PickZoomed = false;
  ClearPackFields();
  CompImage = QImage(CompScreen->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  CompImage.fill(ColorToQColor(clPickGray));
  ShowImage();
  ShowPackage(1, 0, 0);
  // The count of the library, not what the start-up's index sync left.
  if (TDataTable *t = OpenPackTable())
    PackCntrSet(QString::number(t->RecordCount()));
  if (PickDesc->text().size() >= 2)
    FillPackListsBySearch(PickDesc->text());
  else
    FillPackLists();
  // The text set before the opening is searched now: its pending debounce
  // would search it again and empty "Nothing Found" or a highlight.
  SrchDebounce.Reset();
}

void TPickPackageForm::Redraw() {
  CompImage = QImage(CompScreen->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  CompImage.fill(ColorToQColor(clPickGray));
  ShowPackage(1, 0, 0);
}

void TPickPackageForm::ShowImage() {
  CompScreen->setPixmap(QPixmap::fromImage(CompImage));
}

void TPickPackageForm::ClearPackFields() {
  for (QLineEdit *edit : {desc, PartWidth, TimeStamp, Pitch})
    edit->clear();
}

void TPickPackageForm::NoPackageFound() {
  ClearPackFields();
  if (CompImage.isNull())
    CompImage = QImage(CompScreen->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  DrawPickMessage(CompImage, QStringLiteral("No Package Found"), false, ColorToQColor(clPickGray));
  DrawnTexts = {QStringLiteral("No Package Found")};
  ShowImage();
}

// The list row of the package: the current row when it holds it, else the
// first row that does; -1 when none.
int TPickPackageForm::RowOfName(const QString &name) const {
  const int current = HighlightedListRow();
  auto holds = [&](int row) {
    const QListWidgetItem *item = PackNameList->item(row);
    return item && item->text().compare(name, Qt::CaseInsensitive) == 0;
  };
  if (current >= 0 && holds(current))
    return current;
  for (int row = 0; row < PackNameList->count(); ++row)
    if (holds(row))
      return row;
  return -1;
}

bool TPickPackageForm::FindRow(const QString &name) {
  TDataTable *t = OpenPackTable();
  if (!t || name.isEmpty())
    return false;
  SelectTableIndex(t, PrimaryKey);
  if (!t->FindKey({name}))
    return false;
  rowName_ = Text(*t, "PackageName");
  return true;
}

QString TPickPackageForm::CurrentRowName() {
  TDataTable *t = OpenPackTable();
  if (!t || rowName_.isEmpty())
    return QString();
  // Other windows walk the same table; the picture stays with its own row.
  if (t->Eof() || Text(*t, "PackageName").compare(rowName_, Qt::CaseInsensitive) != 0) {
    SelectTableIndex(t, PrimaryKey);
    if (!t->FindKey({rowName_})) {
      rowName_.clear();
      return QString();
    }
  }
  return Text(*t, "PackageName");
}

// The package PDF window names the package whose datasheet it would show.
void TPickPackageForm::SetPdfLabel(const QString &name) {
  if (PDFViewForm)
    PDFViewForm->PackNameLbl->setText(name);
}

void TPickPackageForm::FillFrom(const QStringList &names, const QStringList &rows) {
  const QSignalBlocker block(PackDescList);
  PackNameList->clear();
  PackDescList->clear();
  PackNameList->addItems(names);
  PackDescList->addItems(rows);
}

void TPickPackageForm::RestoreSelection(int selected) {
  TDataTable *t = OpenPackTable();
  const int count = PackNameList->count();
  if (selected >= count)
    selected = count - 1;
  // The highlight comes back only on the picked package (not on a name typed
  // into the field above the drawing), so the row shown and the package the
  // commands act on never differ.
  if (selected >= 0 && t &&
      PackNameList->item(selected)->text().compare(PickedPackName, Qt::CaseInsensitive) == 0) {
    SelectTableIndex(t, PrimaryKey);
    if (t->FindKey({PackNameList->item(selected)->text()})) {
      const QSignalBlocker block(PackDescList);
      PackDescList->setCurrentRow(selected);
      QScrollBar *bar = PackDescList->verticalScrollBar();
      bar->setValue(bar->value() + 7 * bar->singleStep());
      return;
    }
  }
  if (t)
    t->First();
}

void TPickPackageForm::LibraryChanged() {
  if (!isVisible())
    return; // the next opening fills the window afresh
  TDataTable *t = OpenPackTable();
  if (!t)
    return;
  if (PickDesc->text().size() >= 2)
    FillPackListsBySearch(PickDesc->text());
  else if (AgeSortBox->isChecked())
    FillPackListsByDate();
  else
    FillPackLists();
  PackCntrSet(QString::number(t->RecordCount()));
  if (!LastShownPack.isEmpty() && !FindRow(LastShownPack)) {
    LastShownPack.clear();
    NoPackageFound();
  }
}

void TPickPackageForm::FillPackLists() {
  TDataTable *t = OpenPackTable();
  if (!t)
    return;
  const int selected = HighlightedListRow();
  QStringList names, rows;
  PackListRows(PVData->PKDataConnection, names, rows);
  FillFrom(names, rows);
  RestoreSelection(selected);
  PackCntrSet(QString::number(t->RecordCount()));
}

void TPickPackageForm::FillPackListsByDate() {
  TDataTable *t = OpenPackTable();
  if (!t)
    return;
  const int selected = HighlightedListRow();
  QStringList names, rows;
  PackListRowsByDate(PVData->PKDataConnection, names, rows);
  FillFrom(names, rows);
  RestoreSelection(selected);
}

void TPickPackageForm::FillPackListsBySearch(const QString &text) {
  FillFrom({}, {});
  PackSrchResults.clear();
  QString words = text;
  words.replace(QLatin1Char('/'), QLatin1Char(' '));
  SrchPackages(words, 5, PackSrchResults);
  SortPackResults(PackSrchResults);
  ShowPackResults(PackSrchResults);
}

// Every search shows here: one that found nothing says so.
void TPickPackageForm::ShowPackResults(const TSrchResultArray &results) {
  if (results.empty()) {
    FillFrom({QString()}, {QStringLiteral("Nothing Found")});
    return;
  }
  QStringList names, rows;
  PackResultRows(results, names, rows);
  FillFrom(names, rows);
}

void TPickPackageForm::SrchButnClick() {
  EditBtn->setEnabled(true);
  DeleteBtn->setEnabled(true);
  FillPackListsBySearch(PickDesc->text());
}

void TPickPackageForm::ShowAllBtnClick() {
  EditBtn->setEnabled(true);
  DeleteBtn->setEnabled(true);
  if (AgeSortBox->isChecked()) {
    FillPackListsByDate();
    PackDescList->scrollToTop();
  } else {
    FillPackLists();
  }
}

void TPickPackageForm::SrchTimerTimer() {
  switch (SrchDebounce.Tick(PickDesc->text().isEmpty())) {
  case TSearchDebounce::TStep::Search:
    PackSrchResults.clear();
    FillPackListsBySearch(PickDesc->text());
    break;
  case TSearchDebounce::TStep::Show:
    ShowPackResults(PackSrchResults);
    break;
  case TSearchDebounce::TStep::None:
    break;
  }
}

void TPickPackageForm::PackDescListClick() {
  const int row = HighlightedListRow();
  if (row < 0)
    return;
  const QString name = PackNameList->item(row) ? PackNameList->item(row)->text() : QString();
  if (!FindRow(name)) {
    rowName_.clear();
    Preview(QString());
    TargetPack->setText(UnassignedPackage);
    PickedPackName = UnassignedPackage;
    NoPackageFound();
    return;
  }
  TDataTable *t = OpenPackTable();
  const QString found = Text(*t, "PackageName");
  TargetPack->setText(found);
  TPackageRec rec;
  PackFind(*PVData, found, rec);
  Preview(found);
  PickedPackName = found;
  if (PackTargetEdit && (!PickerHooks.PackTargetShown || PickerHooks.PackTargetShown()))
    PackTargetEdit->setText(found);
  ShowPackage(1, 0, 0);
  EditBtn->setEnabled(rec.PackData.size() > LockedDataLength);
}

void TPickPackageForm::PackDescListDblClick() {
  const int row = HighlightedListRow();
  if (row < 0) {
    ShowMessage(SelectPackageFirst);
    return;
  }
  FillPackListsBySearch(PackDescList->item(row)->text());
}

void TPickPackageForm::SelectPackage(const QString &name) {
  int row = -1;
  for (int i = 0; i < PackNameList->count(); ++i)
    if (PackNameList->item(i)->text() == name) {
      row = i;
      break;
    }
  if (FindRow(name)) {
    if (row >= 0) {
      TargetPack->setText(rowName_);
      {
        const QSignalBlocker block(PackDescList);
        PackDescList->setCurrentRow(row);
      }
      if (row < 5) {
        QScrollBar *bar = PackDescList->verticalScrollBar();
        bar->setValue(bar->value() - 11 * bar->singleStep());
      }
      // The highlighted row is the pick, as after a click: the assembly
      // view's preview and the main window's field follow it.
      PackDescListClick();
      return;
    }
  } else {
    TargetPack->setText(UnassignedPackage);
  }
  ShowPackage(1, 0, 0);
}

void TPickPackageForm::ShowPackage(int mode, int x, int y) {
  ViewPackPDFBtn->setEnabled(false);
  SetPdfLabel(QString());
  TDataTable *t = OpenPackTable();
  if (!t)
    return;
  const QString name = CurrentRowName();
  if (name.isEmpty() || PickedPackName == UnassignedPackage || PickedPackName.isEmpty()) {
    Preview(QString());
    TargetPack->setText(UnassignedPackage);
    PickedPackName = UnassignedPackage;
    NoPackageFound();
    return;
  }
  SetPdfLabel(name);
  const QString pdf = Text(*t, "PackPDF");
  if (!pdf.isEmpty() && PDFViewForm && !PDFViewForm->PackPdfDir().isEmpty() &&
      QFileInfo(PDFViewForm->PackPdfDir() + MakeSafeFileName(pdf)).isFile())
    ViewPackPDFBtn->setEnabled(true);

  const int32_t minX = Int(*t, "MinX"), maxX = Int(*t, "MaxX");
  const int32_t minY = Int(*t, "MinY"), maxY = Int(*t, "MaxY");
  if (CompImage.size() != CompScreen->size() && !CompScreen->size().isEmpty())
    CompImage = QImage(CompScreen->size(), QImage::Format_RGB32);
  if (CompImage.isNull())
    CompImage = QImage(QSize(1, 1), QImage::Format_RGB32);
  // The picked package's own data, drawn or not: never the last one's.
  TPackageRec rec;
  PackFind(*PVData, name, rec);
  desc->setText(rec.Desc);
  Pitch->setText(PickPitchText(rec.PinPitch, rec.PitchType));
  TimeStamp->setText(QLocale().toString(DaysToDateTime(rec.CreateDate), QLocale::ShortFormat));
  // Without an extent there is nothing to scale the drawing by.
  if (maxX <= -100000 || maxY <= -100000 || int64_t(maxX) - minX <= 0 ||
      int64_t(maxY) - minY <= 0) {
    PartWidth->clear();
    DrawPickMessage(CompImage, QStringLiteral("No Decal"), true, Qt::black);
    DrawnTexts = {QStringLiteral("No Decal")};
    ShowImage();
    return;
  }
  SizeInMils = name == LastShownPack ? !SizeInMils : false;
  LastShownPack = name;
  PartWidth->setText(
      PickSizeText(int64_t(rec.MaxX) - rec.MinX, int64_t(rec.MaxY) - rec.MinY, SizeInMils));

  const TPickView view = PickViewGeometry(CompImage.width(), CompImage.height(), rec.MinX, rec.MaxX,
                                          rec.MinY, rec.MaxY, mode, x, y, PickZoomed);
  PickZoomed = view.Zoomed;
  DrawnTexts = DrawPickedPackage(CompImage, PickViewPort, rec, view);
  ShowImage();
}

// ---- Keys and mouse -------------------------------------------------------------

bool TPickPackageForm::KeyDown(QKeyEvent *event) {
  const int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (key >= Qt::Key_F4 && key <= Qt::Key_F8) {
    ShowingErrors([&] { CallHook(PickerHooks.MainKeyDown, key, mods); });
    return true;
  }
  if (mods.testFlag(Qt::AltModifier)) {
    const int n = mods.testFlag(Qt::ShiftModifier) ? 5 : 1;
    int dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Left:
      dx = -n;
      break;
    case Qt::Key_Right:
      dx = n;
      break;
    case Qt::Key_Up:
      dy = n;
      break;
    case Qt::Key_Down:
      dy = -n;
      break;
    default:
      return false;
    }
    CallHook(PickerHooks.NudgePreviewPackage, dx, dy, 0);
    return true;
  }
  // Esc takes the preview away and closes the picker, as its close box does.
  if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
    Preview(QString());
    close();
    return true;
  }
  return false;
}

void TPickPackageForm::keyPressEvent(QKeyEvent *event) {
  if (KeyDown(event))
    return;
  QWidget::keyPressEvent(event);
}

bool TPickPackageForm::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
  case QEvent::KeyPress: {
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    if (KeyDown(keyEvent))
      return true;
    if (watched == PackDescList && keyEvent->matches(QKeySequence::Copy)) {
      QGuiApplication::clipboard()->setImage(CompImage);
      QApplication::beep();
      return true;
    }
    if (watched == PickDesc &&
        (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter)) {
      ShowingErrors([this] { FillPackListsBySearch(PickDesc->text()); });
      return true;
    }
    const QString typed = keyEvent->text();
    if (watched == TargetPack && typed.size() == 1 && typed.at(0) >= u'a' && typed.at(0) <= u'z') {
      TargetPack->insert(typed.toUpper());
      return true;
    }
    break;
  }
  case QEvent::MouseButtonPress: {
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (watched == PackDescList->viewport()) {
      rowAtPress_ = HighlightedListRow();
      if (mouse->button() == Qt::RightButton) {
        ShowingErrors([] { CallHook(PickerHooks.NudgePreviewPackage, 0, 0, 90); });
        return true;
      }
    } else if (watched == CompScreen) {
      const QPoint at = mouse->position().toPoint();
      ShowingErrors([this, at] { ShowPackage(6, at.x(), at.y()); });
      return true;
    } else if (watched == ViewPackPDFBtn) {
      ViewPdfShift = mouse->modifiers();
    }
    break;
  }
  case QEvent::Resize:
    if (watched == CompScreen && isVisible())
      ShowingErrors([this] { Redraw(); });
    break;
  default:
    break;
  }
  return QWidget::eventFilter(watched, event);
}

// ---- Editing, saving, deleting, exporting ---------------------------------------

void TPickPackageForm::EditPackage() {
  const QString ioDir = HomePath(THomeFile::PackagesDir);
  if (!QFileInfo(ioDir).isDir() && !QDir().mkpath(ioDir))
    throw EInOutError(("Cannot create the folder " + ioDir).toStdString());
  DeleteExchangeFiles();
  if (!FindHighlighted(QStringLiteral("Select an Existing Package as a Starting Point.")))
    return;
  const QString name = rowName_;
  TPackageRec rec;
  PackFind(*PVData, name, rec);
  const QString inFile = RunScratchPath(QLatin1String(PackageEditorInFile));
  // The editor shows the name the package is stored under, whatever an
  // older save left in its text.
  WriteTextFile(inFile, PackageTextNamed(rec.PackData, name));
  if (rec.PackData.size() < LockedDataLength) {
    ShowMessage(QStringLiteral("Locked Package. Starting Editor without Initial Package Data."));
    QFile::remove(inFile); // removal: package-exchange-files
  }
  EditorPackageName = name;
  QString saved;
  // The editor asks for the name while it is still open, so a Cancel goes
  // back to it with every edit; the files are taken once, whatever the answer.
  const TStoreEdited store = [this, &saved](const QString &held) {
    EditorPackageName = held.isEmpty() ? EditorPackageName : held;
    const auto drop = qScopeGuard([] {
      for (const char *file : {PackageEditorOutFile, PackageViewFile})
        QFile::remove(RunScratchPath(QLatin1String(file))); // removal: package-exchange-files
    });
    return SaveEditedPackage(saved);
  };
  try {
    if (PickerHooks.RunPackageEditor)
      EditorPackageName = PickerHooks.RunPackageEditor(ioDir, name, store);
    // An editor that left its package without asking hands it over now.
    SaveEditedPackage(saved);
  } catch (...) {
    DeleteExchangeFiles();
    throw;
  }
  DeleteExchangeFiles();
  PackDescList->setFocus();
}

bool TPickPackageForm::SaveEditedPackage(QString &savedName) {
  savedName.clear();
  const QString outFile = RunScratchPath(QLatin1String(PackageEditorOutFile));
  const QString viewFile = RunScratchPath(QLatin1String(PackageViewFile));
  if (!QFileInfo::exists(outFile) || !QFileInfo::exists(viewFile))
    return true;
  TPackageRec rec;
  if (!ReadPackageViewText(ReadTextFile(viewFile), rec)) {
    ShowMessage(QStringLiteral("Bad Package File."));
    return false;
  }

  std::unique_ptr<TPackNameForm> ownDialog;
  if (!PackNameForm)
    ownDialog = std::make_unique<TPackNameForm>(this);
  TPackNameForm *dialog = PackNameForm;
  dialog->NewDescLabel->setText(rec.Desc);
  dialog->PackName->setText(EditorPackageName);
  // Nothing is stored under a name the user did not give, and a stored
  // package is replaced only on its own Yes; any other answer asks again.
  QString name;
  TPackageRec existing;
  for (;;) {
    if (dialog->exec() != QDialog::Accepted)
      return false;
    name = dialog->PackName->text();
    if (name.isEmpty()) {
      ShowMessage(QStringLiteral("Bad Package Name. A Package Needs a Name."));
      continue;
    }
    if (!FindRow(name))
      break;
    if (MessageDlg(QStringLiteral("Existing Package Name Found: ") + rowName_ +
                       QStringLiteral(". Replace Existing?"),
                   TMsgDlgType::mtWarning, mbYesNo, mbNo) == mrYes) {
      PackFind(*PVData, name, existing);
      break;
    }
  }

  rec.Package = name;
  rec.UserName = CurrentUserName;
  rec.CreateDate = DateTimeToDays(QDateTime::currentDateTime());
  rec.Status = 0;
  // A replaced package keeps the link to its datasheet.
  rec.PackPDF = existing.PackPDF;
  rec.PackData.clear();
  for (const QString &line : ReadTextLines(outFile))
    rec.PackData += line + QStringLiteral("\r\n");
  // The text carries the name it is stored under, for the editor, the
  // save dialog and every export made from it later.
  rec.PackData = PackageTextNamed(rec.PackData, name);
  PVData->RequirePK();
  if (!PackRecWrite(*PVData, rec))
    return false;
  PVData->PackTable->Close();
  PVData->PackTable->Open();

  savedName = name;
  EditorPackageName = name;
  EditBtn->setEnabled(true);
  DeleteBtn->setEnabled(true);
  FillPackLists();
  const QString indexDesc = rec.Desc.isEmpty() ? QStringLiteral("None") : rec.Desc;
  Index_Open(PackageIndexer(), PackageIndexPath());
  const bool indexed =
      Index_Insert(PackageIndexer(), PackageIndexPath(), name, PackageIndexText(name, indexDesc));
  SelectPackage(name);
  // The package is saved; only Search misses it.
  if (!indexed)
    ShowIndexNotWritten(QStringLiteral("Search does not find the package ") + name);
  return true;
}

// The one place that says which row the list's commands act on: the
// highlighted one; -1 when no row is highlighted (a Ctrl+click took the
// highlight away).
int TPickPackageForm::HighlightedListRow() const {
  const int row = PackDescList->currentRow();
  const QListWidgetItem *shown = PackDescList->item(row);
  return shown && shown->isSelected() ? row : -1;
}

// The package Edit, Delete, Write PCB Decal and View PDF act on: the
// highlighted row's, never the name field, which the user may have typed
// over, nor the PDF window's label. Empty when no row is highlighted, or the
// highlighted row is a blank or message row.
QString TPickPackageForm::HighlightedPackage() const {
  const QListWidgetItem *name = PackNameList->item(HighlightedListRow());
  return name ? name->text() : QString();
}

// The highlighted package found in the library (rowName_ then holds its
// stored name); says why and is false when there is none.
bool TPickPackageForm::FindHighlighted(const QString &noneText) {
  const QString name = HighlightedPackage();
  if (name.isEmpty()) {
    ShowMessage(noneText);
    return false;
  }
  if (!FindRow(name)) {
    ShowMessage(QStringLiteral("Package Not Found: ") + name);
    return false;
  }
  return true;
}

void TPickPackageForm::DeleteBtnClick() {
  if (!FindHighlighted(SelectPackageFirst))
    return;
  const QString name = rowName_;
  if (MessageDlg(QStringLiteral("Delete Package ") + name + QStringLiteral("?"),
                 TMsgDlgType::mtConfirmation, mbYesNo, mbNo) != mrYes)
    return;
  EditBtn->setEnabled(false);
  if (FindRow(name)) {
    TDataTable *t = PVData->PackTable;
    TPackageRec rec;
    PackRecRead(*PVData, rec);
    t->Delete();
    PVData->PackDataChanged = true;
    rowName_.clear();

    const QString deltas =
        ExtractFilePath(PVData->PK_FilePathName) + QStringLiteral("PackageDeltas.txt");
    QFile file(deltas);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
      throw EInOutError(("Cannot write " + deltas).toStdString());
    WritePackageInfo(rec, file);
    file.close();

    if (Index_Open(PackageIndexer(), PackageIndexPath()) && !Index_DeleteItem(rec.Package))
      ShowIndexNotWritten(QStringLiteral("Search still finds the deleted package ") + rec.Package);

    const int row = RowOfName(rec.Package);
    if (row >= 0) {
      const QSignalBlocker block(PackDescList);
      delete PackNameList->takeItem(row);
      delete PackDescList->takeItem(row);
      const int count = PackNameList->count();
      bool found = false;
      if (count > 0) {
        const int next = std::min(row, count - 1);
        PackDescList->setCurrentRow(next);
        if (FindRow(PackNameList->item(next)->text())) {
          found = true;
          TargetPack->setText(rowName_);
          TPackageRec shown;
          PackFind(*PVData, rowName_, shown);
          EditBtn->setEnabled(shown.PackData.size() > LockedDataLength);
        }
      }
      if (!found)
        TargetPack->setText(UnassignedPackage);
    }
    // Nothing goes on naming the package that is gone: the pick, the
    // preview in the assembly view, the line-item editor's Package field.
    if (PickedPackName.compare(rec.Package, Qt::CaseInsensitive) == 0) {
      PickedPackName = rowName_.isEmpty() ? UnassignedPackage : rowName_;
      Preview(QString());
    }
    if (LastShownPack.compare(rec.Package, Qt::CaseInsensitive) == 0)
      LastShownPack.clear();
    if (PackTargetEdit && PackTargetEdit->text().compare(rec.Package, Qt::CaseInsensitive) == 0)
      PackTargetEdit->setText(UnassignedPackage);
    PackCntrSet(QString::number(t->RecordCount()));
  }
  ShowPackage(1, 0, 0);
}

void TPickPackageForm::WriteDecalClick() {
  if (HighlightedPackage().isEmpty()) {
    ShowMessage(SelectPackageFirst);
    return;
  }
  const QString versionText = SystemOptions.DecalVersion;
  const bool kicad = UpperCaseAscii(versionText) == QLatin1String("KICAD");
  int32_t version = 0;
  if (!kicad) {
    if (IsIntStr(versionText))
      version = TrimBlanks(versionText).toInt();
    if (version != 50 && version != 90) {
      ShowMessage(QStringLiteral("Bad Decal Version: ") + versionText);
      return;
    }
  }
  if (!FindHighlighted(SelectPackageFirst))
    return;
  const QString name = rowName_;
  TPackageRec rec;
  PackFind(*PVData, name, rec);
  TID_Package package;
  QString textVersion;
  PackageReadFailed = false;
  TextToPackage(rec.PackData, package, textVersion);
  if (PackageReadFailed)
    return; // the reader has said why
  if (kicad) {
    WriteKiCadFootprint(QString(), name, package, rec.CreateDate);
    return;
  }
  // A package no decal can be made of is named before a file is chosen.
  TPadsDecalText text;
  QString error;
  if (!BuildPADSDecal(name, package, version, true, rec.CreateDate, text, error)) {
    ShowMessage(error);
    return;
  }
  TFileChoice choice{true, DecalStartFolder(), MakeSafeFileName(name) + QStringLiteral(".d"),
                     QStringLiteral("PadsLib Decal Lib (*.d)"),
                     QStringLiteral("Select .d File for Output: ")};
  choice.Suffix = QStringLiteral("d");
  // Versions up to 50 write the part types beside the decal (PartTypeFileName).
  if (DecalWritesPartTypes(version))
    choice.AlsoWritten << QStringLiteral("p");
  const QString file = ChooseFile(this, choice);
  if (file.isEmpty())
    return;
  WriteBuiltPADSDecal(file, name, text, version, true);
  if (QFileInfo::exists(file)) {
    PCBDecalPath = AddBackslash(QFileInfo(file).absolutePath()); // the next one starts here
    CopyFileToClipboard(file);
  }
}

void TPickPackageForm::ViewPackPDFBtnClick() {
  if (!PDFViewForm || !FindHighlighted(SelectPackageFirst))
    return;
  const QString name = rowName_;
  // The file the package's PDF field names, in the package PDF folder.
  TDataTable *t = OpenPackTable();
  const QString pdf = t ? Text(*t, "PackPDF") : QString();
  if (pdf.isEmpty()) {
    ShowMessage(QStringLiteral("No PDF File Named for Package: ") + name);
    return;
  }
  if (PDFViewForm->PackPdfDir().isEmpty()) {
    ShowMessage(QStringLiteral("No Package PDF Folder Set."));
    return;
  }
  const QString file = PDFViewForm->PackPdfDir() + MakeSafeFileName(pdf);
  if (!QFileInfo(file).isFile()) {
    ShowMessage(QStringLiteral("PDF File Not Found: ") + file);
    return;
  }
  if (ViewPdfShift.testFlag(Qt::AltModifier)) {
    ShowRestored(PDFViewForm);
    PDFViewForm->PackPDFLoad(file, name);
  } else {
    ShellOpen(this, QString(), file);
  }
}
