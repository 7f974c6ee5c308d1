#pragma once
// The package picker: searches the package library, shows the picked
// package, hands its name to the edit of the main window that asked, and
// edits, saves, deletes and exports packages.

#include "GlobalData.h"
#include "ID_Draw.h"
#include "PackRec.h"
#include "SearchDebounce.h"
#include "StartUpWindows.h"
#include "TextIndex.h"
#include "ui_PickAPackage.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QLineEdit;
class QListWidget;
class QTimer;
class TDataConnection;
class TDataTable;

// The picker's store for a package the editor changed, called while the
// editor is still open with the name it holds: true when the package went
// into the library, false when the user went back to the editor.
using TStoreEdited = std::function<bool(const QString &packageName)>;

// Calls from the picker into windows of other layers, filled by them at
// start-up; an empty entry is skipped.
struct TPickerHooks {
  // The assembly view's preview of the picked package ("" turns it off).
  std::function<void(const QString &name)> SetPreviewPackage;
  std::function<void(int dx, int dy, int dRot)> NudgePreviewPackage;
  // The main window's hot keys (F4 to F8).
  std::function<void(int key, Qt::KeyboardModifiers modifiers)> MainKeyDown;
  // Whether the window of the edit that takes a pick shows an item now (the
  // line-item editor shows nothing while nothing is highlighted); unset:
  // always. A pick goes into the edit only then.
  std::function<bool()> PackTargetShown;
  // Shows the package editor modally on the exchange files of the data
  // folder, with packIODir for its ".pkg" files; answers the package name
  // the editor holds when it closes. The editor calls store once it has
  // written a changed package to the exchange files.
  std::function<QString(const QString &packIODir, const QString &packageName,
                        const TStoreEdited &store)>
      RunPackageEditor;
};
extern TPickerHooks PickerHooks;

// The name of a picker row that is no package.
extern const QString UnassignedPackage; // "UNASSIGNED"

// ---- Lists ------------------------------------------------------------------

// One row as the lists show it: the name padded or cut to 25 characters,
// the gap, the description.
QString PackListRow(const QString &name, const QString &description, int gap = 2);

// Every package of the library in name order (names and rows).
void PackListRows(TDataConnection &library, QStringList &names, QStringList &rows);
// The same, newest first (equal dates keep name order), rows with a gap of one.
void PackListRowsByDate(TDataConnection &library, QStringList &names, QStringList &rows);

// Runs of equal weight keep their order; inside a run the hits go by key,
// compared upper-cased (a to z), ascending, equal keys in their order.
void SortPackResults(TSrchResultArray &results);
// The rows of sorted hits: an empty row between weights, nothing for a hit
// of weight 0 or less.
void PackResultRows(const TSrchResultArray &results, QStringList &names, QStringList &rows);

// ---- Drawing ----------------------------------------------------------------

// Where the package sits on the picture: pixels per mil and the offsets in
// mils, after the zoom of a press at (x, y).
struct TPickView {
  double Scale = 0;
  double OffX = 0;
  double OffY = 0;
  bool Zoomed = false;
};
// mode 1 shows the whole package; a mode above 1 is a press at (x, y) that
// zooms in by that factor, or out again when the view was zoomed.
TPickView PickViewGeometry(int imageWidth, int imageHeight, int32_t minX, int32_t maxX,
                           int32_t minY, int32_t maxY, int mode, int x, int y, bool wasZoomed);
// The grid step in mils at that scale.
int32_t PickGridStep(double scale);
// "0.50mm  Centers": the pitch and its kind ("Other" is not shown).
QString PickPitchText(int32_t pinPitch, const QString &pitchType);
// "1.3mm x 3.2mm" or "51mil x 127mil": the extent less 9 mils each way.
QString PickSizeText(int64_t width, int64_t height, bool mils);

// A pin name drawn on the picture, at its pin (mils).
struct TPinLabel {
  QString Name;
  int32_t X = 0;
  int32_t Y = 0;
};
// The labels drawn: every pin while zoomed or below 50 pins, else only the
// pins named "1" and "A1". A pin without a name is called by its number.
std::vector<TPinLabel> PickPinLabels(const TPackageRec &rec, bool zoomed);

// Draws the package on the image in the view; answers the texts written.
QStringList DrawPickedPackage(QImage &image, TID_ViewPort &viewPort, const TPackageRec &rec,
                              const TPickView &view);
// The image gray with the message in white (no package found, no decal).
void DrawPickMessage(QImage &image, const QString &text, bool centredAtTop, QColor background);

// ---- Edited packages ------------------------------------------------------

// The editor's view text into the record's fields (count, pitch, kind,
// description, drawings, extent, pin positions and names, SMT). Versions
// below "0.2" lack the pitch lines; below "0.1" also the SMT line. False for
// a bad file: not "VER", a number that is none, a kind neither "SMT" nor
// "THT", a line too many, or a version "0.2" or later with a line missing.
// The record's pin count is that of the live pins, those with coordinates.
bool ReadPackageViewText(const QString &text, TPackageRec &rec);

// Makes the edit the one that receives the picked name (none: nullptr).
void SetPackTargetEdit(QLineEdit *edit);

class TPickPackageForm;
extern TPickPackageForm *PickPackageForm;

class TPickPackageForm : public QWidget, public Ui::TPickPackageForm {
  Q_OBJECT
public:
  explicit TPickPackageForm(QWidget *parent = nullptr);
  ~TPickPackageForm() override;

  QTimer *SrchTimer; // debounce of the search text, 100 ms

  // Module state.
  QString PickedPackName = UnassignedPackage;
  QString LastShownPack;
  bool SizeInMils = false;
  bool PickZoomed = false;
  TSrchResultArray PackSrchResults;
  TSearchDebounce SrchDebounce;
  TID_ViewPort PickViewPort;
  QImage CompImage;       // the drawing shown on CompScreen
  QStringList DrawnTexts; // what the last drawing wrote on it

  // Size, pitch, description and date emptied.
  void ClearPackFields();
  // "Avail Packs: " and the text.
  void PackCntrSet(const QString &text);
  // The search text, set by the main window before it shows the picker.
  void SetPickDesc(const QString &text);
  // Hidden and shown again, so it comes to the front.
  void ShowPicker();

  // The library changed under an open window (a package download): the
  // list and the count shown again as an opening shows them, and the
  // picture says "No Package Found" when its package is gone.
  void LibraryChanged();

  void FillPackLists();
  void FillPackListsByDate();
  void FillPackListsBySearch(const QString &text);
  void ShowPackResults(const TSrchResultArray &results);
  void SelectPackage(const QString &name);
  // mode 1 shows the package of the current row; 6 is a press at (x, y).
  void ShowPackage(int mode, int x, int y);

  void PackDescListClick();
  void PackDescListDblClick();
  void SrchButnClick();
  void ShowAllBtnClick();
  void SrchTimerTimer();

  void EditPackage();
  // The name the editor held when it closed: the name the dialog offers.
  QString EditorPackageName;
  // Saves what the editor left in the exchange files under the name the
  // user gives; savedName is empty when nothing was saved. False when the
  // user cancelled the name, so the editor that asked stays open.
  bool SaveEditedPackage(QString &savedName);
  void DeleteBtnClick();
  void WriteDecalClick();
  void ViewPackPDFBtnClick();
  Qt::KeyboardModifiers ViewPdfShift;

protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void FormShow();
  bool KeyDown(QKeyEvent *event);
  void NoPackageFound();
  void ShowImage();
  void Redraw();
  void FillFrom(const QStringList &names, const QStringList &rows);
  void RestoreSelection(int selected);
  bool FindRow(const QString &name);
  int HighlightedListRow() const;
  QString HighlightedPackage() const;
  bool FindHighlighted(const QString &noneText);
  QString CurrentRowName();
  int RowOfName(const QString &name) const;
  void SetPdfLabel(const QString &name);

  QString rowName_;     // the package library row the picture shows
  QString pdfName_;     // the package label of the PDF window
  int rowAtPress_ = -1; // the current row when the mouse went down on the list
  TInstanceSlot<TPickPackageForm> instance_{PickPackageForm, this};
};
