/*
 * Runs the KiCad viewer window. The trailing folder button on the file-name edit asks for a file,
 * and ReadKiCadFile appends that file's parts to the shared KiCadParts list. FormShow then writes
 * the header lines and every part collected so far into the memo. KiCadParts only grows, so each
 * later fill repeats the earlier parts below the text already in the memo. The window is centred
 * and filled on its first show only.
 */
#include "KiCAD_Test.h"

#include "FormEvents.h"
#include "FormPlace.h"

#include "ID_Draw.h"
#include "KiCAD_IO.h"
#include "MainScrnImport.h"
#include "Messages.h"

#include <QAction>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QShowEvent>
#include <QStyle>

TKiCADForm *KiCADForm = nullptr;

namespace {
// Background colour of the placeholder image, in the TColor form that FillBackground takes.
constexpr TColor clGray = 0x808080;
}

TKiCADForm::TKiCADForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  setupUi(this);
  SetUpStartUpWindow(this, "KiCADForm", QStringLiteral("KiCAD"), nullptr);
  KiCADFileNameEditDialog = KiCADFileNameEdit->addAction(
      style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  KiCADFileNameEditDialog->setObjectName(QStringLiteral("KiCADFileNameEditDialog"));
  KiCADFileNameEditDialog->setToolTip(QStringLiteral("Open a KiCad file"));
  // Errors thrown while choosing or reading, such as ReadKiCadFile's file errors, are caught by
  // ShowingErrors and not left to the event loop.
  connect(KiCADFileNameEditDialog, &QAction::triggered, this,
          [this] { ShowingErrors([this] { ChooseAndRead(this); }); });
  // The window is not modal, so Accept has nothing to close.
  AcceptBtn->setAutoDefault(false);
}

void TKiCADForm::ChooseAndRead(QWidget *owner) {
  const QString current = KiCADFileNameEdit->text();
  const QString fileName = ChooseFile(
      owner, {false, current.isEmpty() ? QString() : QFileInfo(current).absolutePath(),
              QStringLiteral("*.kicad_pcb;*.kicad_mod;*.kicad_sch;*.kicad_sym"),
              QStringLiteral("KiCad Files (*.kicad_pcb *.kicad_mod *.kicad_sch *.kicad_sym)"),
              QStringLiteral("Open KiCad File")});
  if (!fileName.isEmpty()) {
    KiCADFileNameEdit->setText(fileName);
    // A file that cannot be opened throws here, so neither the edit's reload nor the show below
    // runs, and KiCadParts keeps what it held.
    ReadKiCadFile(fileName);
    // An open window lists the new read below what it shows.
    if (isVisible())
      FormShow();
  }
  // Also reached on Cancel, so the window comes to the front whether or not a file was read.
  show();
  raise();
  activateWindow();
}

void TKiCADForm::showEvent(QShowEvent *event) {
  // Centring happens before the base handler runs; the first fill happens after it.
  if (IsFormOpening(event))
    CentreOnMainWindow(this); // no stored place: whole on the screen, over the main window
  QWidget::showEvent(event);
  if (IsFormOpening(event))
    ShowingErrors([this] { FormShow(); });
}

void TKiCADForm::FormShow() {
  // Only a grey placeholder: an image of the label's minimum size, filled through a viewport and
  // handed over as a pixmap.
  QImage image(InImage->minimumSize(), QImage::Format_RGB32);
  TID_ViewPort vp;
  InitViewPortBitmap(vp, image, image.width(), image.height(), 0, 0);
  FillBackground(vp, clGray);
  ReleaseViewPortBitmap(vp);
  InImage->setPixmap(QPixmap::fromImage(image));

  QStringList lines;
  // Four header lines (the last one blank) plus two lines per part.
  lines.reserve(4 + 2 * KiCadParts.size());
  lines << QStringLiteral("Application:  ") + KiCadApplication
        << QStringLiteral("Version    :  ") + KiCadVersion
        << QStringLiteral("Generator  :  ") + KiCadGenerator << QString();
  for (const TKC_Part &part : KiCadParts) {
    lines << part.RefDes + QStringLiteral("  ") + part.Value + QStringLiteral("  ") + part.Desc;
    lines << QStringLiteral("        ") + part.Decal;
  }
  // Appended, not replaced, so earlier output stays above the new lines.
  Memo1->appendPlainText(lines.join(u'\n'));
}
