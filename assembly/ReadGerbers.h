#pragma once
// The Read Gerbers window: reads Gerber files for the job's six layer
// drawings, shows the image being worked on, lets the user pick points for
// the XY assignment window, delete, mirror and rotate the image, and saves
// it into the chosen layer.

#include "FileChoice.h"
#include "GlobalData.h"
#include "ID_Draw.h"
#include "OptionData.h"
#include "Read274.h"
#include "StartUpWindows.h"
#include "ui_ReadGerbers.h"

#include <QString>
#include <QWidget>
#include <functional>

// ---- Module state -------------------------------------------------------------

extern TID_DrawFileFormat GerberImage; // the image being read or edited
extern TID_FindRec GerberSelection;    // the picked shape (ShapeID -1: none)
extern bool GerberFreePick;            // a point picked with Alt
extern int32_t GerberFreePickX, GerberFreePickY;
extern TID_ViewPort GerberViewPort; // on the picture of RS274Image
extern int32_t GerberZoomLevel;     // 1 (fit) to 16
extern double GerberImageScale;     // pixels per mil
// Drawing coordinates (mils) of the picture's left and bottom edges.
extern double GerberViewOffsetX, GerberViewOffsetY;
extern int32_t GerberAnchorX, GerberAnchorY; // pixel that a zoom keeps in view
extern bool GerberHasData;
extern QString GerberLastFolder;
// What the last Browse/Read left to the 40-mil default apertures or did not
// draw; shown under the image while it stays.
extern QString GerberReadNote;

// One of the six layers the window reads.
struct TGerberLayerInfo {
  const char *Name;
  TID_DrawFileFormat *Layer;
  QString TJobOptions::*FileName;
  TColor SaveColor;
};
constexpr int GerberLayerCount = 6;
const TGerberLayerInfo &GerberLayer(int index);

// What one layer read gave.
struct TLayerRead {
  bool Complete = false; // the file had its own format statement and apertures
  TGerberLeftOut LeftOut;
};

// No shape and no point picked; X/Y show none.
void ResetGerberSelection();
void UpdateRead274Controls();
void EnableGerberButtons(bool enable);
// Extent of source, then source copied into target.
void CopyGerberLayer(TID_DrawFileFormat &source, TID_DrawFileFormat &target);
// 1 fits, above 1 zooms about the anchor, -1 keeps the view.
void SetGerberZoom(int32_t zoom);
void DrawGerberImage(int32_t zoom);
// Reads a file into GerberImage with the job's format text, applies the
// job's Gerber offsets and gives it the colour. Raises EGerberError when the
// file cannot be read or yields no shape; GerberImage then stays as it was.
TLayerRead ReadLayerGerber(const QString &fileName, TColor color);
// The job's Gerber offsets, when they are on and integers, off the image.
void ApplyGerberOffsets();
// Raises EGerberError "No shapes read from <file>" (with what the read left
// out) when the read drawing holds no shape to show: such a file is not read.
void CheckGerberShapesRead(const TID_DrawFileFormat &read, const QString &fileName,
                           const TGerberLeftOut &leftOut);
// Makes a drawing just read the image: the job's offsets off, its extent
// computed. Raises EGerberError, with GerberImage as it was, when the image
// lies beyond what the view can show.
void AdoptGerberImage(TID_DrawFileFormat &read, const QString &fileName);
// The image lies within the range the view can show.
bool GerberImageInRange(const TID_DrawFileFormat &image);
void CheckGerberImageRange(const TID_DrawFileFormat &image, const QString &fileName);
// Turns the shape's points 90 degrees clockwise about its own origin.
void RotateShapePoints(TID_DrawRecord &shape);
// The image mirrored about its vertical centre line / turned 90 degrees
// clockwise about the origin; the picked shape or point goes with it.
void MirrorGerberImage();
void RotateGerberImage();
// The pick point of the present selection (false when none).
bool GerberPickPoint(int32_t &x, int32_t &y);

// A job opened or made: Read Gerbers and XY Assignment keep nothing of the
// job before (no image, layer, file or pick) and show the job's reference
// points.
void ResetGerberWindows();

// ---- The window ---------------------------------------------------------------

class TRead274Form;
extern TRead274Form *Read274Form;

class TRead274Form : public QWidget, public Ui::TRead274Form {
  Q_OBJECT
public:
  explicit TRead274Form(QWidget *parent = nullptr);
  ~TRead274Form() override;

  // Asks for a file (the Gerber file, then the aperture list); "" when
  // cancelled. Replaceable for tests.
  std::function<QString(const TFileChoice &)> RunFileDialog;

  void FormCreate();
  void FormShow();
  void FormClose();
  void FormKeyDown(int key, Qt::KeyboardModifiers shift);
  void AssignLayerExit();
  void BrowseGerberBtnClick();
  void SaveLayerBtnClick();
  void GerberMirrorClick();
  void GerberRotateClick();
  void DelBtnClick();
  void RS274ImageMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void RS274ImageMouseMove(int x, int y);
  // A job opened or made: nothing of the job before stays shown or saved.
  void ResetForJob();

  // The selected layer, 0 to 7, or -1.
  int LayerIndex() const { return AssignLayer->currentIndex(); }
  // The job-options field of the selected layer (nullptr: none).
  QString TJobOptions::*BoundFileName = nullptr;
  // The file the shown image was read from by Browse/Read, "" when it shows
  // the layer as the job holds it: the job's name for the layer becomes
  // this file only when Save Layer puts the image into the job.
  QString ReadFileName;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  void ReadAll();
  TInstanceSlot<TRead274Form> instance_{Read274Form, this};
};
