#include "PackageEditor.h"

#include "Checked.h"
#include "LeadCarry.h"
#include "PackOutline.h"
#include "PackageChecks.h"
#include "FormEvents.h"
#include "Messages.h"
#include "PackModeless.h"
#include "FormPlace.h"
#include "PackWindowPlace.h"
#include "PadRules.h"
#include "PinPad.h"
#include "Settings.h"
#include "StartUpWindows.h"
#include "UtilFiles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

TPackageEditForm *PackageEditForm = nullptr;
bool PinWizardRunning = false;

// The view's icons live in this static library; linking alone does not pull them in.
static void LoadEditorResources() {
  Q_INIT_RESOURCE(PackageEditor);
}

TPackageEditForm::TPackageEditForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  LoadEditorResources();
  setupUi(this);
  SetUpStartUpWindow(this, "PackageEditForm", QStringLiteral("Package Editor"), "Package");
  setMinimumSize(480, 360); // the settings' default size is 0 by 0
  setFocusPolicy(Qt::StrongFocus);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  NameEdit->setFont(fixed);
  Desc->setFont(fixed);
  LeadGroupBox->lineEdit()->setPlaceholderText(QStringLiteral("Add Group Description"));
  RefreshTimer = new QTimer(this);
  RefreshTimer->setInterval(100);
  connect(RefreshTimer, &QTimer::timeout, this, [this] {
    bool failed = true;
    ShowingErrors([&] {
      RefreshTimerTimer();
      failed = false;
    });
    // The tick stops the timer while it works: after an error it ticks on,
    // and the view is not redrawn into the same error at every tick.
    if (failed && isVisible() && !Ed.ClosePending) {
      ViewRefreshPending = false;
      RefreshTimer->start();
    }
  });
  RegisterSettingTarget(SettingTargets::PinPadDetailsShow,
                        {[this] { return QVariant(PinPadDetailsShow); },
                         [this](const QVariant &v) { PinPadDetailsShow = v.toBool(); }});
  SliderScaleLab->SetSlider(ToeBar, {QStringLiteral(".1"), QStringLiteral(".2"), QStringLiteral(".5"),
                                     QStringLiteral("1.0"), QStringLiteral("2"), QStringLiteral("5"),
                                     QStringLiteral("10")});
  BindControls();
  BindLifeCycle();
  SetupInteraction();
  // The view boxes and the pin and pad box are set by every opening itself;
  // the drop-downs are refilled.
  initialControls_.Capture(this, {PinShapeDetails, LeadGroupBox, PinWizBox, IPCLeadType});
}

TPackageEditForm::~TPackageEditForm() {
  // The fields outlive this part of the form until QWidget deletes them: a
  // field that loses the focus meanwhile must not call into a form gone.
  for (QObject *child : findChildren<QObject *>())
    QObject::disconnect(child, nullptr, this, nullptr);
  UnregisterSettingTarget(SettingTargets::PinPadDetailsShow);
  // The pin and pad window has an owner of its own.
  if (PinPadForm && PinPadForm->parentWidget() == this)
    PinPadForm->setParent(nullptr, PinPadForm->windowFlags());
}

namespace {

QRect AvailableArea(const QWidget *w) {
  const QScreen *s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect();
}

// The frame around a window. Qt knows it while the window manager frames
// the window and forgets it some time after the window is hidden, sooner or
// later as the machine is busy: the last frame known stands for it then, so
// that every opening places the windows alike. None is known before the
// first framing: a title bar and border as the style draws them are assumed,
// so that a window placed then does not run off the screen by its frame.
QMargins FrameMargins(QWidget *w) {
  static const char *const KnownFrame = "tarnwickKnownFrame";
  const QRect outer = w->frameGeometry(), inner = w->geometry();
  if (outer != inner) {
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    w->setProperty(KnownFrame, QVariant::fromValue(frame));
    return frame;
  }
  const QVariant known = w->property(KnownFrame);
  if (known.isValid())
    return known.value<QMargins>();
  const int border = w->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, w);
  const int title = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
  return {border, title + border, border, border};
}

// A window cut to the screen's area with an assumed frame: once the window
// manager has framed it, its size is fitted again with the real frame, as at
// every later opening, so that its frame ends at the area's edge.
class TFrameRefit : public QObject {
public:
  // frameSize: the frame's size it was given; cut: the sides fitted to the area.
  TFrameRefit(QWidget *w, const QSize &frameSize, Qt::Orientations cut)
      : QObject(w), w_(w), frameSize_(frameSize), fitted_(w->size()), cut_(cut) {
    w->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched != w_)
      return false;
    const bool framed = (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
                        w_->isVisible() && w_->frameGeometry() != w_->geometry();
    if (!framed && event->type() != QEvent::Hide)
      return false;
    w_->removeEventFilter(this);
    deleteLater();
    // Not when it was hidden first or resized since.
    if (!framed || w_->size() != fitted_)
      return false;
    const QSize fits = frameSize_.shrunkBy(FrameMargins(w_));
    w_->resize(cut_ & Qt::Horizontal ? fits.width() : fitted_.width(),
               cut_ & Qt::Vertical ? fits.height() : fitted_.height());
    return false;
  }

private:
  QWidget *w_;
  QSize frameSize_, fitted_;
  Qt::Orientations cut_;
};

} // namespace

void TPackageEditForm::PlaceOpeningWindows() {
  const QRect area = AvailableArea(this);
  // Frame rectangles: the kept place is where the frame stands, also at the
  // first opening, before the window system has told the frame's size, and
  // at a later one, after Qt has forgotten the frame of the hidden window.
  const auto frameRect = [](const QWidget *w, const QMargins &frame) {
    return QRect(KeptFramePlace(*w), w->size().grownBy(frame));
  };
  // want: the window's size before it was fitted to the area.
  const auto place = [](QWidget *w, const QRect &frameRect, const QMargins &frame,
                        const QSize &want) {
    const QObjectList children = w->children();
    for (QObject *child : children)
      delete dynamic_cast<TFrameRefit *>(child); // one of an earlier opening
    const QSize wantFrame = want.grownBy(frame);
    Qt::Orientations cut;
    if (frameRect.width() < wantFrame.width())
      cut |= Qt::Horizontal;
    if (frameRect.height() < wantFrame.height())
      cut |= Qt::Vertical;
    w->resize(frameRect.size().shrunkBy(frame));
    MoveFrameTo(w, frameRect.topLeft());
    if (cut && w->frameGeometry() == w->geometry())
      new TFrameRefit(w, frameRect.size(), cut);
  };
  const QMargins editorFrame = FrameMargins(this);
  QMargins pinPadFrame;
  QRect pinPad;
  if (PinPadForm) {
    // Its size is not kept in the settings: it opens at the size its controls ask.
    PinPadForm->resize(PinPadForm->sizeHint());
    pinPadFrame = FrameMargins(PinPadForm);
    pinPad = frameRect(PinPadForm, pinPadFrame);
  }
  const TEditorPlaces places =
      PlaceEditorWindows(frameRect(this, editorFrame), sizeHint().grownBy(editorFrame),
                         layout()->totalMinimumSize().grownBy(editorFrame), pinPad, area);
  place(this, places.Editor, editorFrame, size().expandedTo(sizeHint()));
  if (PinPadForm)
    place(PinPadForm, places.PinPad, pinPadFrame, PinPadForm->size());
}

void TPackageEditForm::AdoptPinPadWindow() {
  if (!PinPadForm || PinPadForm->parentWidget() == this)
    return;
  PinPadForm->setParent(this, Qt::Tool);
}

void TPackageEditForm::BindControls() {
  auto onChecked = [this](QAbstractButton *button, void (TPackageEditForm::*handler)()) {
    connect(button, &QAbstractButton::toggled, this, [this, handler](bool on) {
      if (on)
        ShowingErrors([&] { (this->*handler)(); });
    });
  };
  onChecked(GullWingBtn, &TPackageEditForm::GullWingBtnClick);
  onChecked(QuadBtn, &TPackageEditForm::QuadBtnClick);
  onChecked(BGABtn, &TPackageEditForm::BGABtnClick);
  onChecked(InDiscreteBtn, &TPackageEditForm::InDiscreteBtnClick);
  onChecked(OtherBtn, &TPackageEditForm::OtherBtnClick);
  for (QRadioButton *b : {lsSMTGWBtn, lsSMTFlatBtn, lsEndCapBtn, lsBallBtn, lsJLBtn})
    onChecked(b, &TPackageEditForm::lsSMTGWBtnClick);
  for (QRadioButton *b : {lsTHTStrBtn, lsTHT90Btn})
    onChecked(b, &TPackageEditForm::lsTHTStrBtnClick);
  for (QRadioButton *b : {IPCMax, IPCMed, IPCMin})
    onChecked(b, &TPackageEditForm::IPCMaxClick);

  // Every value control regenerates through PinDataChange.
  for (QLineEdit *e :
       {Desc,        NameEdit,     PinPitch,    RowPitch,      XSize,       YSize,
        TopLenEdit,  BotLenEdit,   PartHeight,  ConTopSideX,   ConTopSideY, ConBotSideX,
        ConBotSideY, CenterWidth,  CenterHeight, OLWidth,      OLHeight,    LineWidth,
        P1DotDia,    OutlineRound, ToeSize,     HeelSize,      SideSize,    CourtX,
        CourtY,      BigHole,      BigHoleRing, MedHole,       MedHoleRing, SmallHoleRing,
        PADRound,    PasteGasket,  PasteMinApp, PasteMinSpace}) {
    connect(e, &QLineEdit::textChanged, this,
            [this, e] { ShowingErrors([&] { PinDataChange(e); }); });
    // Enter or leaving the field ends its edit (EndFieldEdit).
    connect(e, &QLineEdit::editingFinished, this,
            [this, e] { ShowingErrors([&] { EndFieldEdit(e); }); });
  }
  for (QRadioButton *b :
       {LeadShapeRnd,     LeadShapeRect,     LeadShapeRRect,  DefThTAsPin,    DefThTRound,
        DefThTRect,       DefThtRRect,       PinSpaceOutBtn,  PinSpaceCenterBtn, PinSpaceInBtn,
        RowSpaceOutBtn,   RowSpaceCenterBtn, RowSpaceInBtn,   OLWidOutBtn,    OLWidCntrBtn,
        OLWidInBtn,       OLWidOrgBtn,       OLHgtOutBtn,     OLHgtCntrBtn,   OLHgtInBtn,
        OLHgtOrgBtn,      P1DotTop,          P1DotBottom,     P1DotCenter,    P1DotNone,
        PinAlphaRowBtn,   PinAlphaColBtn,    PinNumericRowBtn, PinNumericColBtn, PinLeftRightBtn,
        PinCCWBtn,        PinRightLeftBtn,   PinTopBotBtn,    PinBotTopBtn,   AppRnd,
        AppRect,          AppRRect,          AppHP,           AppAuto,        AppNone,
        DefLTSignalBtn,   DefLTMountBtn,     DefLTShieldBtn,  ToeAuto,        ToeNone,
        ToeTop,           ToeBot,            ToeRight,        ToeLeft,        AllTop,
        AllBot,           OddTop,            OddBot,          NTop,           NBot,
        BodyShapeRect,    BodyShapeRnd,      Pin1PosABtn,     Pin1PosBBtn,    Pin1PosCBtn})
    connect(b, &QAbstractButton::toggled, this, [this, b](bool on) {
      if (on)
        ShowingErrors([&] { PinDataChange(b); });
    });
  for (QCheckBox *c : {LeadShapeSlot, OLShowBox, P1Notch, CourtOutline, Pin1Square, PlateThruBox})
    connect(c, &QAbstractButton::toggled, this,
            [this, c] { ShowingErrors([&] { PinDataChange(c); }); });
  // What the view shows is no change of the package.
  for (QCheckBox *c : {ShowPinNums, ShowPaste, ShowPADs, ShowOutline, PinOnTop})
    connect(c, &QAbstractButton::toggled, this, [this] {
      ShowingErrors([&] {
        if (Ed.EventsEnabled)
          ReGenPackage();
      });
    });
  // A check box set by the program runs its handler as a click would.
  auto onToggled = [this](QAbstractButton *box, void (TPackageEditForm::*handler)()) {
    connect(box, &QAbstractButton::toggled, this,
            [this, handler] { ShowingErrors([&] { (this->*handler)(); }); });
  };
  onToggled(PinShapeDetails, &TPackageEditForm::PinShapeDetailsClick);
  onToggled(ShowTopPinsBox, &TPackageEditForm::ShowTopPinsBoxClick);
  onToggled(ShowBotPinsBox, &TPackageEditForm::ShowBotPinsBoxClick);
  for (QLineEdit *e : {PinCount, RowCount}) {
    connect(e, &QLineEdit::textChanged, this,
            [this, e] { ShowingErrors([&] { PinCountChange(e); }); });
    connect(e, &QLineEdit::editingFinished, this,
            [this, e] { ShowingErrors([&] { EndFieldEdit(e); }); });
  }

  // The key filter and the click into a field.
  for (QLineEdit *e : {Desc, NameEdit, PinCount, PinPitch, RowCount, RowPitch, XSize, YSize})
    e->installEventFilter(this);
  for (QLineEdit *e : findChildren<QLineEdit *>())
    if (e != TopLenEdit && e != LeadGroupBox->lineEdit())
      e->installEventFilter(this);
  IPCLeadType->installEventFilter(this);
  EditorTabCtrl->tabBar()->installEventFilter(this);
  EditorTabCtrl->installEventFilter(this);
  OffsetLbl->installEventFilter(this);

  connect(LeadGroupBox, &QComboBox::activated, this,
          [this](int index) { ShowingErrors([&] { LeadGroupBoxSelect(index); }); });
  connect(LeadGroupBox->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString &text) { ShowingErrors([&] { LeadGroupBoxChange(text); }); });
  auto onClick = [this](QAbstractButton *button, void (TPackageEditForm::*handler)()) {
    connect(button, &QAbstractButton::clicked, this,
            [this, handler] { ShowingErrors([&] { (this->*handler)(); }); });
  };
  onClick(LeadGroupNewBtn, &TPackageEditForm::LeadGroupNewBtnClick);
  onClick(LeadGroupDelBtn, &TPackageEditForm::LeadGroupDelBtnClick);
  onClick(ClearLockPins, &TPackageEditForm::ClearLockPinsClick);
  onClick(ClearLockNames, &TPackageEditForm::ClearLockNamesClick);
  onClick(ClearlockOutline, &TPackageEditForm::ClearlockOutlineClick);
  onClick(CleaLockDecal, &TPackageEditForm::CleaLockDecalClick);
  onClick(ClearLockPaste, &TPackageEditForm::ClearLockPasteClick);
  onClick(ExportPkgBtn, &TPackageEditForm::ExportPkgBtnClick);
  onClick(ImportPkgBtn, &TPackageEditForm::ImportPkgBtnClick);
  onClick(WizardRefBtn, &TPackageEditForm::WizardRefBtnClick);
  connect(PinWizBox, &QComboBox::textActivated, this,
          [this](const QString &name) { ShowingErrors([&] { PinWizBoxSelect(name); }); });
  onClick(CloseBtn, &TPackageEditForm::CloseBtnClick);
  onClick(CancelBtn, &TPackageEditForm::CancelBtnClick);

  connect(ToeBar, &QSlider::valueChanged, this, [this] { ShowingErrors([&] { ToeBarChange(); }); });
  connect(HeelBar, &QSlider::valueChanged, this,
          [this] { ShowingErrors([&] { HeelBarChange(); }); });
  connect(SideBar, &QSlider::valueChanged, this,
          [this] { ShowingErrors([&] { SideBarChange(); }); });
  // Only a choice of the user changes the lead type; the program selects it quietly.
  connect(IPCLeadType, &QComboBox::activated, this,
          [this] { ShowingErrors([&] { IPCLeadTypeChange(); }); });
  connect(EditorTabCtrl, &QTabWidget::currentChanged, this,
          [this] { ShowingErrors([&] { EditorTabCtrlChange(); }); });

  connect(PackageImage, &TPackageImage::Resized, this, [this] { ShowingErrors([&] { FormResize(); }); });
  connect(PackageImage, &TPackageImage::MouseMoved, this,
          [this](QPoint pixel) { ShowingErrors([&] { PackageImageMouseMove(pixel); }); });
  connect(PackageImage, &TPackageImage::MousePressed, this,
          [this](QMouseEvent *e) { ShowingErrors([&] { PackageImageMouseDown(e); }); });
  // Press, release, double-click, release: the first release is the click,
  // the double-click takes the place of the second.
  connect(PackageImage, &TPackageImage::MouseReleased, this, [this](QMouseEvent *e) {
    if (e->button() != Qt::LeftButton)
      return;
    if (ReleaseIsDoubleClick_) {
      ReleaseIsDoubleClick_ = false;
      return;
    }
    ShowingErrors([&] { PackageImageClick(); });
  });
  connect(PackageImage, &TPackageImage::MouseDoubleClicked, this, [this](QMouseEvent *e) {
    if (e->button() != Qt::LeftButton)
      return;
    ReleaseIsDoubleClick_ = true;
    ShowingErrors([&] { PackageImageDblClick(); });
  });
  connect(PackageImage, &TPackageImage::WheelTurned, this, [this](QWheelEvent *e) {
    MouseWheel(e, e->position().toPoint());
  });
  connect(PackageImage, &TPackageImage::MouseEntered, this,
          [this] { ShowingErrors([&] { PackageImageMouseEnter(); }); });
}

// ---- Showing and closing -------------------------------------------------------

void TPackageEditForm::ShowModal() {
  if (modalLoop_)
    return;
  QEventLoop loop;
  // However the loop ends, nothing is left pointing at it.
  struct TLoopGuard {
    TPackageEditForm *Form;
    ~TLoopGuard() {
      Form->modalLoop_ = nullptr;
      Form->setWindowModality(Qt::NonModal);
    }
  } guard{this};
  modalLoop_ = &loop;
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
  if (isVisible())
    loop.exec(QEventLoop::DialogExec);
}

void TPackageEditForm::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  if (modalLoop_ && !event->spontaneous())
    modalLoop_->quit();
}

void TPackageEditForm::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (!IsFormOpening(event))
    return;
  // However it is opened, it opens whole on the screen with the pin and pad
  // window beside it.
  AdoptPinPadWindow();
  PlaceOpeningWindows();
  ShowingErrors([&] { FormShow(); });
}

void TPackageEditForm::closeEvent(QCloseEvent *event) {
  if (WizardProgramRunning) {
    // The wizard's pins are still to come: the close follows them.
    CloseAfterWizard = true;
    event->ignore();
    return;
  }
  bool closes = false;
  ShowingErrors([&] { closes = FormCloseQuery() && FormClose(); });
  if (!closes) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

// ---- Regeneration ----------------------------------------------------------------

void TPackageEditForm::ReGenPackage() {
  RefreshTimer->stop();
  FormToPackage();
  if (!Ed.PackageValid) {
    ShowPackageBeforeEdit();
    return;
  }
  FitLeadTypeToPitch();
  RegeneratePackage(Ed);
  TotalPinCntLbl->setText(SignalPinCountText(Ed.CurPackage));
  SettingsToControls();
  // A value that gives a size no part has is refused: the package counts as
  // incomplete and the view keeps what it showed.
  SizeFault = SizeFaultText(Ed.CurPackage);
  SayOnce(SizeFault, SizeFaultShown);
  if (!SizeFault.isEmpty()) {
    // Pads or paste that ran together on the way are not what the view shows.
    SayOnce(QString(), OverlapShown);
    Ed.PackageValid = false;
    ShowPackageBeforeEdit();
    // The pin and pad window shows the numbers of the picture kept.
    if (PinPadForm)
      PinPadForm->Update();
    return;
  }
  ShownInstead_.reset();
  ReportOverlappingPads();
  NoteShownCourtyard();
  if (Ed.RefitView) {
    Ed.RefitView = false;
    FitView();
  } else {
    DrawPackage(-1, 0, 0);
  }
  if (PinPadForm)
    PinPadForm->Update();
  ViewRefreshPending = true;
  if (Ed.PackageValid && !Ed.ClosePending)
    RefreshTimer->start();
}

void TPackageEditForm::PackageBuildDraw() {
  // A value refused on locked pins waits in its field: an unlock lets the
  // form be read again and the value taken.
  if (!LockRefusal.isEmpty()) {
    ReGenPackage();
    return;
  }
  // What the view shows now, shown on should the rebuild give a size no part has.
  std::optional<TID_Package> shown = std::move(BeforeHandEdit_);
  BeforeHandEdit_.reset();
  if (!shown && Ed.PackageValid && SizeFault.isEmpty())
    shown = Ed.CurPackage;
  RebuildPackage(Ed);
  TotalPinCntLbl->setText(SignalPinCountText(Ed.CurPackage));
  SettingsToControls();
  // A hand edit that gives a size no part has is said here and the view
  // keeps its picture; Save and Export refuse it.
  SizeFault = SizeFaultText(Ed.CurPackage);
  SayOnce(SizeFault, SizeFaultShown);
  if (!SizeFault.isEmpty()) {
    SayOnce(QString(), OverlapShown);
    RestoreShownCourtyard();
    if (shown)
      DrawInstead(*shown);
  } else {
    ShownInstead_.reset();
    ReportOverlappingPads();
    NoteShownCourtyard();
    DrawPackage(-1, 0, 0);
  }
  if (PinPadForm)
    PinPadForm->Update();
  ViewRefreshPending = true;
}

void TPackageEditForm::NoteFieldEdit(QObject *sender) {
  if (sender == EditedField_ || !qobject_cast<QLineEdit *>(sender))
    return;
  EditedField_ = sender;
  // Only a package the view shows: not one refused for its size.
  if (Ed.PackageValid && SizeFault.isEmpty())
    BeforeEdit_ = Ed.CurPackage;
  else
    BeforeEdit_.reset();
}

void TPackageEditForm::ShowPackageBeforeEdit() {
  // The side labels speak of the package the view shows, not of the refused one.
  if (BeforeEdit_ && EditedField_) {
    ShownCourtyardX_ = CourtyardWidthText(*BeforeEdit_);
    ShownCourtyardY_ = CourtyardHeightText(*BeforeEdit_);
  }
  RestoreShownCourtyard();
  if (BeforeEdit_ && EditedField_)
    DrawInstead(*BeforeEdit_);
}

void TPackageEditForm::RestoreShownCourtyard() {
  if (ShownCourtyardX_.isEmpty())
    return;
  Ed.Form.CourtyardXLab = ShownCourtyardX_;
  Ed.Form.CourtyardYLab = ShownCourtyardY_;
  CourtyardXLab->setText(ShownCourtyardX_);
  CourtyardYLab->setText(ShownCourtyardY_);
}

void TPackageEditForm::DrawInstead(TID_Package &shown) {
  // Drawn in place of the package, which keeps what the form says for the
  // checks of Save and Export.
  ShownInstead_ = shown;
  std::swap(Ed.CurPackage, shown);
  const bool valid = Ed.PackageValid;
  Ed.PackageValid = true;
  DrawPackage(-1, 0, 0);
  Ed.PackageValid = valid;
  std::swap(Ed.CurPackage, shown);
}

void TPackageEditForm::NoteShownCourtyard() {
  ShownCourtyardX_ = CourtyardXLab->text();
  ShownCourtyardY_ = CourtyardYLab->text();
}

void TPackageEditForm::EndFieldEdit(QObject *field) {
  if (EditedField_ != field)
    return;
  EditedField_ = nullptr;
  for (auto &[shown, text] : std::exchange(Unsaid_, {}))
    ShowMessageOnce(text, *shown);
}

void TPackageEditForm::SayOnce(const QString &text, QString &shown) {
  const auto same = std::find_if(Unsaid_.begin(), Unsaid_.end(),
                                 [&](const auto &u) { return u.first == &shown; });
  if (Typing_ && EditedField_) {
    if (same != Unsaid_.end())
      same->second = text;
    else
      Unsaid_.emplace_back(&shown, text);
    return;
  }
  // Said now, what waited for the same slot is out of date.
  if (same != Unsaid_.end())
    Unsaid_.erase(same);
  ShowMessageOnce(text, shown);
}

void TPackageEditForm::ReportOverlappingPads() {
  // Paste that runs together joins the pins as copper does.
  QString text;
  if (Ed.PackageValid) {
    text = OverlappingPadsText(Ed.CurPackage);
    if (text.isEmpty())
      text = OverlappingPasteText(Ed.CurPackage);
  }
  SayOnce(text, OverlapShown);
}

void TPackageEditForm::ReportDroppedPinNames() {
  ShowMessageOnce(DroppedPinNamesText(Ed), DroppedNamesShown);
}

void TPackageEditForm::NoteHandEdit() {
  if (Ed.PackageValid && SizeFault.isEmpty())
    BeforeHandEdit_ = Ed.CurPackage;
  else
    BeforeHandEdit_.reset();
}

void TPackageEditForm::SetPackageChanged() {
  Ed.PackageChanged = true;
  CloseBtn->setEnabled(true); // an edit in the pin and pad window is a change to save
}

void TPackageEditForm::ForgetChangeWhenAsOpened() {
  if (Ed.PackageValid && !OpenedText_.isEmpty() && !PackageDiffers()) {
    Ed.PackageChanged = false;
    CloseBtn->setEnabled(false);
  }
}

// ---- Group offsets and origin stacks ---------------------------------------------------

void TPackageEditForm::OffsetLeadGroup(int32_t lg, int32_t x, int32_t y) {
  ::OffsetLeadGroup(Ed, lg, x, y);
}
void TPackageEditForm::OffSetApply(int32_t x, int32_t y) {
  ::OffSetApply(Ed, x, y);
}
void TPackageEditForm::OffsetRemove() {
  ::OffsetRemove(Ed);
}
void TPackageEditForm::OffsetRestore() {
  ::OffsetRestore(Ed);
}

void TPackageEditForm::OffsetDisplay() {
  const QString text = OffsetText(Ed);
  if (!text.isEmpty())
    OffsetLbl->setText(text);
}

void TPackageEditForm::OffsetLblClick() {
  ToggleOffsetUnit(Ed);
  OffsetDisplay();
}

void TPackageEditForm::OrigMakeLG(int32_t lg) {
  ::OrigMakeLG(Ed, lg);
}
void TPackageEditForm::OrigPush(int32_t x, int32_t y) {
  ::OrigPush(Ed, x, y);
}
void TPackageEditForm::OrigPop(int32_t &x, int32_t &y) {
  ::OrigPop(Ed, x, y);
}
bool TPackageEditForm::OrigHasXY() const {
  return ::OrigHasXY(Ed);
}
void TPackageEditForm::OrigResetLG(int32_t lg) {
  ::OrigResetLG(Ed, lg);
}
void TPackageEditForm::OrigResetAll() {
  ::OrigResetAll(Ed);
}
void TPackageEditForm::OrigDeleteLG(int32_t lg) {
  ::OrigDeleteLG(Ed, lg);
}

// ---- Commands ----------------------------------------------------------------------

void TPackageEditForm::PackageGetPinInfo(const QString &pinName, int32_t &pinID, int32_t &lg,
                                         int32_t &x, int32_t &y) const {
  const TPinInfo pin = ::PackageGetPinInfo(Ed, pinName);
  pinID = pin.PinID;
  lg = pin.LG;
  x = pin.X;
  y = pin.Y;
}

void TPackageEditForm::PackageMovePin(const QString &pinName, int32_t x, int32_t y) {
  const TPinInfo pin = ::PackageGetPinInfo(Ed, pinName);
  if (pin.PinID < 0)
    return;
  if (!PositionInRange(x, y)) {
    ShowMessage(PositionRangeMessage());
    return;
  }
  TLeadRec &lead = Ed.CurPackage.Leads[size_t(pin.PinID)];
  lead.XPosition = x;
  lead.YPosition = y;
  lead.LockedPos = true;
  ReGenPackage();
}

bool TPackageEditForm::PackageAlignPin(const QString &pinName, int32_t lg, int32_t x, int32_t y) {
  const TPinInfo pin = ::PackageGetPinInfo(Ed, pinName);
  if (pin.PinID < 0 || pin.LG != lg || lg < 1 || lg != Ed.CurLG)
    return false;
  // A group other than the main one moves against the offset.
  if (!GroupShiftInRange(Ed, lg, -int64_t(x), -int64_t(y))) {
    ShowMessage(PositionRangeMessage());
    return false;
  }
  OffSetApply(x, y);
  ReGenPackage();
  return true;
}

bool TPackageEditForm::PackageSetOriginXY(int32_t x, int32_t y, QChar myUnit) {
  const bool toAll = Ed.CurLG == 0;
  if (!GroupShiftInRange(Ed, Ed.CurLG, toAll ? x : -int64_t(x), toAll ? y : -int64_t(y))) {
    ShowMessage(PositionRangeMessage());
    return false;
  }
  const bool wasEnabled = Ed.EventsEnabled;
  Ed.EventsEnabled = false;
  OffSetApply(x, y);
  Ed.OffsetUnitFactor = myUnit == QLatin1Char('I') ? 25.4 : 1000.0;
  Ed.PackageChanged = true;
  Ed.RefitView = false;
  ReGenPackage();
  Ed.EventsEnabled = wasEnabled;
  return true;
}

void TPackageEditForm::PackageSetOriginPin(const QString &pinName, QChar pinEdge, int32_t &x,
                                           int32_t &y, QChar &myUnit) {
  PinEdgePoint(Ed, pinName, pinEdge, x, y, myUnit);
  OffSetApply(CheckedSub(0, x), CheckedSub(0, y));
  ReGenPackage();
}

void TPackageEditForm::OffsetOfPinEdge(int32_t pinID, QChar edge, int32_t &x, int32_t &y) const {
  ::OffsetOfPinEdge(Ed, pinID, edge, x, y);
}

// ---- Lock-clearing buttons --------------------------------------------------------------

void TPackageEditForm::ClearLockPinsClick() {
  Ed.PackageChanged = true;
  for (TLeadRec &l : Ed.CurPackage.Leads)
    if (l.GroupNumber == Ed.CurLG) {
      l.LockedPos = l.LockedSize = l.LockedPinType = l.LockedHole = l.Deleted = false;
      l.PinType = ptAuto;
    }
  ReGenPackage();
}

void TPackageEditForm::ClearLockNamesClick() {
  Ed.PackageChanged = true;
  for (TLeadRec &l : Ed.CurPackage.Leads)
    if (l.GroupNumber == Ed.CurLG)
      l.LockedName = false;
  PackageBuildDraw();
}

void TPackageEditForm::ClearlockOutlineClick() {
  Ed.PackageChanged = true;
  Ed.CurPackage.OutlineLock = false;
  PackageBuildDraw();
}

void TPackageEditForm::CleaLockDecalClick() {
  Ed.PackageChanged = true;
  for (TLeadRec &l : Ed.CurPackage.Leads)
    l.LockedPAD = l.LockedHole = l.LockedAnnuRing = l.LockedPADPos = l.LockedPADToe = false;
  PackageBuildDraw();
}

void TPackageEditForm::ClearLockPasteClick() {
  Ed.PackageChanged = true;
  for (TLeadRec &l : Ed.CurPackage.Leads)
    l.LockedPaste = l.LockedPastePos = false;
  PackageBuildDraw();
}

// ---- IPC rule handlers ------------------------------------------------------------------

void TPackageEditForm::ApplyIPCAndShow(unsigned which) {
  ControlsToSettings();
  ApplyIPCLeadType(Ed, which);
  SettingsToControls();
}

void TPackageEditForm::SelectIPCAndShow(const QString &name) {
  ControlsToSettings();
  SelectIPCLeadType(Ed, name);
  SettingsToControls();
}

void TPackageEditForm::ResetBarsTo30() {
  for (QSlider *bar : {ToeBar, HeelBar, SideBar})
    bar->setValue(30);
}

void TPackageEditForm::ToeBarChange() {
  if (!Ed.EventsEnabled)
    return;
  ApplyIPCAndShow(ipcToe);
  ReGenPackage();
}

void TPackageEditForm::HeelBarChange() {
  if (!Ed.EventsEnabled)
    return;
  ApplyIPCAndShow(ipcHeel);
  ReGenPackage();
}

void TPackageEditForm::SideBarChange() {
  if (!Ed.EventsEnabled)
    return;
  ApplyIPCAndShow(ipcSide);
  ReGenPackage();
}

void TPackageEditForm::IPCLeadTypeChange() {
  ResetBarsTo30();
  ApplyIPCAndShow(ipcAll);
  if (Ed.EventsEnabled)
    PackageBuildDraw();
}

void TPackageEditForm::FitLeadTypeToPitch() {
  if (!Ed.HasGroup(Ed.CurLG) || size_t(Ed.CurLG) >= Ed.GeneratedGroups.size())
    return;
  const TLeadGroupRec &g = Ed.Group();
  // A value typed key by key passes through others on its way ("1" before
  // "1.5"): the lead type is judged against the group as it stood when the
  // field's edit began, so that a passing value leaves no trace.
  const TLeadGroupRec *start = BeforeEdit_ && EditedField_ &&
                                       size_t(Ed.CurLG) < BeforeEdit_->LeadGroups.size()
                                   ? &BeforeEdit_->LeadGroups[size_t(Ed.CurLG)]
                                   : nullptr;
  const TLeadGroupRec &was = start ? *start : Ed.GeneratedGroups[size_t(Ed.CurLG)];
  // Only rows of leads have a pitch that the gull-wing goals depend on.
  if (!g.LeadSMT || (g.Shape != ptGW && g.Shape != ptQuad))
    return;
  const bool asWas = was.PinPitch == g.PinPitch && was.Shape == g.Shape;
  if (asWas && !start)
    return;
  const QString fit =
      asWas ? was.DecalRuleName : LeadTypeForPitch(Ed.Form.IPCLeadType, was.DecalRuleName, g.PinPitch);
  if (fit.isEmpty()) {
    SayOnce(QStringLiteral("Lead type \"") + g.DecalRuleName +
                        QStringLiteral("\" does not fit a pitch of ") + ShortMMText(g.PinPitch) +
                        QStringLiteral(" mm"),
            LeadTypeMisfitShown);
    return;
  }
  LeadTypeMisfitShown.clear();
  if (start && fit == start->DecalRuleName) {
    // Back in the range the edit began in: the type and its extensions as
    // they were then, not as the rules give them.
    if (g.DecalRuleName != start->DecalRuleName)
      ShowPadRulesOf(*start);
    return;
  }
  if (fit == g.DecalRuleName)
    return;
  // As if chosen from the list, the sliders left where the user put them.
  SelectIPCAndShow(fit);
  FormToPackage();
}

void TPackageEditForm::ShowPadRulesOf(const TLeadGroupRec &g) {
  ControlsToSettings();
  Ed.Form.IPCLeadTypeIndex = int(Ed.Form.IPCLeadType.indexOf(g.DecalRuleName));
  Ed.Form.ToeSize = g.ToeSizeText;
  Ed.Form.HeelSize = g.HeelSizeText;
  Ed.Form.SideSize = g.SideSizeText;
  SettingsToControls();
  FormToPackage();
  Ed.Group().DecalRuleName = g.DecalRuleName;
}

void TPackageEditForm::IPCMaxClick() {
  if (!Ed.EventsEnabled)
    return;
  ResetBarsTo30();
  ApplyIPCAndShow(ipcAll);
  ReGenPackage();
}

// ---- Window events ---------------------------------------------------------------------

void TPackageEditForm::FormResize() {
  const QSize size = PackageImage->size();
  if (PackageImage->Picture.size() != size) {
    PackageImage->Picture = QImage(size, QImage::Format_RGB32);
    PackageImage->Picture.fill(QColor(128, 128, 128));
  }
  FitView();
}

void TPackageEditForm::wheelEvent(QWheelEvent *event) {
  MouseWheel(event, PackageImage->mapFrom(this, event->position().toPoint()));
}

void TPackageEditForm::MouseWheel(QWheelEvent *event, QPoint overImage) {
  if (PackageImage->rect().contains(overImage)) {
    PackageMouseX = overImage.x();
    PackageMouseY = overImage.y();
  }
  const int delta = event->angleDelta().y();
  if (delta > 0)
    ShowingErrors([&] { FormMouseWheelUp(); });
  else if (delta < 0)
    ShowingErrors([&] { FormMouseWheelDown(); });
  event->accept();
}

void TPackageEditForm::FormMouseWheelUp() {
  ZoomStep(false);
}

void TPackageEditForm::FormMouseWheelDown() {
  ZoomStep(true);
}

void TPackageEditForm::keyPressEvent(QKeyEvent *event) {
  bool handled = false;
  ShowingErrors([&] { handled = FormKeyDown(event); });
  if (!handled)
    QWidget::keyPressEvent(event);
}

bool TPackageEditForm::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
  case QEvent::KeyPress: {
    auto *key = static_cast<QKeyEvent *>(event);
    {
      bool consumed = false;
      const bool field = qobject_cast<QLineEdit *>(watched) != nullptr;
      ShowingErrors([&] { consumed = field ? PickActive && FormKeyDown(key) : FormKeyPress(key); });
      if (consumed)
        return true;
      if (watched == this)
        return false;
    }
    if (watched == EditorTabCtrl || watched == EditorTabCtrl->tabBar()) {
      const bool switching =
          (key->modifiers() & Qt::ControlModifier &&
           (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
            key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown)) ||
          (watched == EditorTabCtrl->tabBar() &&
           (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
            key->key() == Qt::Key_Home || key->key() == Qt::Key_End));
      return switching && !EditorTabCtrlChanging();
    }
    if (auto *field = qobject_cast<QLineEdit *>(watched)) {
      for (QLineEdit *e : {Desc, NameEdit, PinCount, PinPitch, RowCount, RowPitch, XSize, YSize})
        if (e == field) {
          bool consumed = false;
          ShowingErrors([&] { consumed = DescKeyPress(field, key); });
          return consumed;
        }
    }
    break;
  }
  case QEvent::MouseButtonPress:
    if (watched == EditorTabCtrl->tabBar()) {
      const auto *mouse = static_cast<QMouseEvent *>(event);
      const int tab = EditorTabCtrl->tabBar()->tabAt(mouse->position().toPoint());
      if (tab >= 0 && tab != EditorTabCtrl->currentIndex() && !EditorTabCtrlChanging())
        return true;
    } else if (watched == OffsetLbl) {
      ShowingErrors([&] { OffsetLblClick(); });
      return true;
    } else if (qobject_cast<QLineEdit *>(watched) || watched == IPCLeadType) {
      ShowingErrors([&] { DescClick(); });
    }
    break;
  case QEvent::Wheel:
    if (watched == EditorTabCtrl->tabBar() && !EditorTabCtrlChanging())
      return true;
    break;
  case QEvent::FocusOut:
    // A count is finished when the field is left (or by Enter), not for
    // the counts passed while typing it.
    if ((watched == PinCount || watched == RowCount) && isVisible())
      ShowingErrors([&] { ReportDroppedPinNames(); });
    break;
  default:
    break;
  }
  return QWidget::eventFilter(watched, event);
}

// ---- Members the interaction builds on --------------------------------------------------


void TPackageEditForm::OpenCommandWindow(const QString &letter) {
  if (PackModelessForm)
    PackModelessForm->RunCommand(letter);
}

