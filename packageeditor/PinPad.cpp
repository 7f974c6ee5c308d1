/*
 * A tool window that shows one lead of the package being edited: its dimensions as unit-aware text
 * edits and its flags as radio buttons and check boxes. Update finds the lead to show in the
 * displayed package and fills every control while updating_ is set, so the control signals it
 * causes change nothing. VerifyText colours the edits (red for text that does not parse, green for
 * changed values) and enables Save. SaveBtnClick writes the changed values into the edited package
 * and sets the matching locks. Radio and box changes go straight through LeadChange. Writes are
 * preceded by NoteHandEdit and followed by Rebuild, all through the global PackageEditForm.
 */
#include "PinPad.h"

#include "FormEvents.h"
#include "Messages.h"
#include "PackageEditor.h"
#include "UtilText.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <cstdlib>

TPinPadForm *PinPadForm = nullptr;

namespace {

const QColor BadColor(255, 192, 192);
const QColor ChangedColor(208, 255, 208);

// A null colour gives back the style's standard base colour.
void SetFieldColor(QLineEdit *e, const QColor *color) {
  QPalette pal = e->palette();
  pal.setColor(QPalette::Base, color ? *color : e->style()->standardPalette().color(QPalette::Base));
  e->setPalette(pal);
}

QString DisplayText(bool mils, int32_t v) {
  return mils ? MicronsToMilText(v) : MicronsToMMText(v);
}

// Edits go to CurPackage; Update instead reads the package the view shows.
TID_Package *Package() {
  return PackageEditForm ? &PackageEditForm->Ed.CurPackage : nullptr;
}

void Rebuild() {
  if (!PackageEditForm)
    return;
  // Runs SetPackageChanged, then PackageBuildDraw, then ForgetChangeWhenAsOpened; nothing happens
  // without an editor.
  PackageEditForm->SetPackageChanged();
  PackageEditForm->PackageBuildDraw();
  PackageEditForm->ForgetChangeWhenAsOpened();
}

} // namespace

// Returns the member of the lead that a field names. An index outside the leads gives nullptr, as
// do paste X/Y when the lead has no paste shape. Paste X/Y live in the package's paste shapes,
// found by lead index, not in the lead itself. Callers treat nullptr as nothing to show or write.
int32_t *PinPadFieldOf(TID_Package &p, int lead, TPinPadField field) {
  if (lead < 0 || lead >= int(p.Leads.size()))
    return nullptr;
  TLeadRec &l = p.Leads[size_t(lead)];
  switch (field) {
  case pfXPosition: return &l.XPosition;
  case pfYPosition: return &l.YPosition;
  case pfXSize: return &l.XSize;
  case pfYSize: return &l.YSize;
  case pfConOffsetX: return &l.ConOffsetX;
  case pfConOffsetY: return &l.ConOffsetY;
  case pfDrill: return &l.Drill;
  case pfPadX: return &l.PAD_XPos;
  case pfPadY: return &l.PAD_YPos;
  case pfToe: return &l.ToeSize;
  case pfHeel: return &l.HeelSize;
  case pfSide: return &l.SideSize;
  case pfAnnularRing: return &l.AnnularRing;
  case pfPasteGasket: return &l.PasteGasket;
  case pfPasteMinApp: return &l.PasteMinApp;
  case pfPasteMinSpace: return &l.PasteMinSpace;
  case pfPasteX:
  case pfPasteY:
    if (lead >= p.Paste.UsedShapes())
      return nullptr;
    return field == pfPasteX ? &p.Paste.Shapes[size_t(lead)].X : &p.Paste.Shapes[size_t(lead)].Y;
  }
  return nullptr;
}

TPinPadForm::TPinPadForm(QWidget *parent) : QWidget(parent, Qt::Tool) {
  setupUi(this);
  SetUpStartUpWindow(this, "PinPadForm", QStringLiteral("Pin & Pad Edit"), "PinPad");
  // Group boxes are regrouped into grids before ScrollWhenShort moves every control into the
  // scrolled content. The controls are connected last.
  CompactLayout();
  ScrollWhenShort();
  BindControls();
}

namespace {

// An item taken from one layout into another; a nested layout changes owner
// with it, or it would go with the layout it left.
void MoveLayoutItem(QLayoutItem *item, QBoxLayout *to) {
  if (QLayout *nested = item->layout()) {
    nested->setParent(nullptr);
    to->addLayout(nested);
  } else {
    to->addItem(item);
  }
}

} // namespace

void TPinPadForm::ScrollWhenShort() {
  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("PinPadContent"));
  auto *inner = new QVBoxLayout;
  inner->setContentsMargins(MainLayout->contentsMargins());
  inner->setSpacing(MainLayout->spacing());
  // The unit and save buttons stay in sight below what scrolls.
  QLayoutItem *buttons = MainLayout->takeAt(MainLayout->count() - 1);
  // Taking item 0 again and again empties the layout front to back, so the controls keep their
  // order.
  while (QLayoutItem *item = MainLayout->takeAt(0))
    MoveLayoutItem(item, inner);
  content->setLayout(inner); // takes the controls with it
  // A widget holds only one layout. The emptied one is deleted so that the new layout below can be
  // installed on this form.
  delete MainLayout;
  MainLayout = new QVBoxLayout(this);
  MainLayout->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("PinPadScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // With a resizable widget the content stretches to the scroll area's width.
  scroll_->setWidgetResizable(true);
  scroll_->setWidget(content);
  MainLayout->addWidget(scroll_);
  MoveLayoutItem(buttons, MainLayout);
}

QSize TPinPadForm::sizeHint() const {
  // The width is at least the content plus a vertical scroll bar. The height replaces the scroll
  // area's own hint with the content's full height. For example, a whole of 300 high, a scroll
  // hint of 200 and content of 500 give 600.
  const QSize content = scroll_->widget()->sizeHint();
  const QSize whole = QWidget::sizeHint();
  return {std::max(whole.width(), content.width() + scroll_->verticalScrollBar()->sizeHint().width()),
          whole.height() - scroll_->sizeHint().height() + content.height()};
}

void TPinPadForm::CompactLayout() {
  // A lead group's name can be long: it wraps rather than widening the window.
  for (QLabel *l : {LGGridXEditLab, LGGridYEditLab})
    l->setWordWrap(true);
  // A group box whose row holds more than three items becomes a three-column grid. For example,
  // seven controls fill rows 0 and 1 and the first cell of row 2. Only widget items are kept, and
  // deleting the row leaves the widgets in the box.
  for (QGroupBox *box : findChildren<QGroupBox *>()) {
    auto *row = qobject_cast<QHBoxLayout *>(box->layout());
    if (!row || row->count() <= 3)
      continue;
    QList<QWidget *> items;
    for (int i = 0; i < row->count(); ++i)
      if (QWidget *w = row->itemAt(i)->widget())
        items.append(w);
    delete row;
    auto *grid = new QGridLayout(box);
    for (int i = 0; i < items.size(); ++i)
      grid->addWidget(items[i], i / 3, i % 3);
  }
}

void TPinPadForm::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Setup runs only when the form is opening, not on every show.
  if (IsFormOpening(event))
    Setup();
}

void TPinPadForm::closeEvent(QCloseEvent *event) {
  QWidget::closeEvent(event);
  // The editor's PinShapeDetails toggle is unchecked so that it matches the closed window.
  if (PackageEditForm && PackageEditForm->PinShapeDetails->isChecked())
    PackageEditForm->PinShapeDetails->setChecked(false);
}

void TPinPadForm::LeadChange(const std::function<void(TLeadRec &)> &change) {
  TID_Package *p = Package();
  // Ignored while Update fills the controls, without a package, or when no lead is current.
  if (updating_ || !p || CurrentLead < 0 || CurrentLead >= int(p->Leads.size()))
    return;
  PackageEditForm->NoteHandEdit();
  change(p->Leads[size_t(CurrentLead)]);
  Rebuild();
}

void TPinPadForm::BindControls() {
  for (QLineEdit *e : {PinXPosEdit, PinYPosEdit, PinXSizeEdit, PinYSizeEdit, XConnOffsetEdit,
                       YConnOffsetEdit, DrillSizeEdit, PadXPosEdit, PadYPosEdit, ToeSizeEdit,
                       HeelSizeEdit, SideSizeEdit, AnnRingEdit, PasteGasketEdit, PasteMinSizeEdit,
                       PasteMinSpaceEdit, PasteXPosEdit, PasteYPosEdit})
    connect(e, &QLineEdit::textChanged, this, [this] { ShowingErrors([&] { VerifyText(); }); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { ShowingErrors([&] { SaveBtnClick(); }); });
  connect(UnitBtn, &QPushButton::clicked, this, [this] { ShowingErrors([&] { UnitBtnClick(); }); });

  // A radio button acts when it becomes checked.
  auto radio = [this](QRadioButton *b, std::function<void(TLeadRec &)> change) {
    // Only the button that becomes checked acts, so its partner's toggle off changes nothing.
    connect(b, &QAbstractButton::toggled, this, [this, change](bool on) {
      if (on)
        ShowingErrors([&] { LeadChange(change); });
    });
  };
  // Switching between surface-mount and through-hole locks the pad, and clears the hole, ring,
  // pad-position and toe locks.
  auto smt = [](bool on) {
    return [on](TLeadRec &l) {
      l.LeadSMT = on;
      l.LockedPAD = true;
      l.LockedHole = l.LockedAnnuRing = l.LockedPADPos = l.LockedPADToe = false;
    };
  };
  radio(SMT, smt(true));
  radio(Thru, smt(false));
  for (auto [b, shape] : {std::pair{Rnd, psRound}, std::pair{Rect, psRectangle},
                          std::pair{Poly, psPolygon}, std::pair{RRect, psRRectangle}})
    radio(b, [shape = shape](TLeadRec &l) { l.PinShape = shape; l.LockedSize = true; });
  radio(TopSide, [](TLeadRec &l) { l.OnTop = true; l.LockedSize = true; });
  radio(BottomSide, [](TLeadRec &l) { l.OnTop = false; l.LockedSize = true; });
  for (auto [b, type] : {std::pair{Signal, ltSignal}, std::pair{Mount, ltMount},
                         std::pair{Shield, ltShield}})
    radio(b, [type = type](TLeadRec &l) { l.LType = type; l.LockedPinType = true; });
  for (auto [b, shape] : {std::pair{PadRndBtn, psRound}, std::pair{PadRectBtn, psRectangle},
                          std::pair{PadPolyBtn, psPolygon}, std::pair{PadRRectBtn, psRRectangle}})
    radio(b, [shape = shape](TLeadRec &l) { l.PadShape = shape; l.LockedPAD = true; });
  for (auto [b, toe] : {std::pair{ToeTopBtn, toepTop}, std::pair{ToeBotBtn, toepBottom},
                        std::pair{ToeLeftBtn, toepLeft}, std::pair{ToeRightBtn, toepRight},
                        std::pair{ToeNoneBtn, toepNone}})
    radio(b, [toe = toe](TLeadRec &l) { l.Toe = toe; l.LockedPADToe = true; });
  for (auto [b, app] : {std::pair{PasteRoundBtn, asRnd}, std::pair{PasteRectBtn, asRect},
                        std::pair{PasteRRectBtn, asRRect}, std::pair{PasteHPBtn, asHP},
                        std::pair{PastePolyBtn, asAuto}, std::pair{PasteNoneBtn, asNone}})
    radio(b, [app = app](TLeadRec &l) { l.AppShape = app; l.LockedPaste = true; });

  // Boxes: the flag follows the box; a few are refused for surface-mount leads.
  auto box = [this](QCheckBox *c, std::function<void(TLeadRec &, bool)> change,
                    const QString &smtRefusal = QString()) {
    // When refusal text is given and the lead is surface-mount, the message is shown and the lead
    // is left unchanged.
    connect(c, &QAbstractButton::toggled, this, [this, c, change, smtRefusal](bool on) {
      ShowingErrors([&] {
        TID_Package *p = Package();
        if (updating_ || !p || CurrentLead < 0 || CurrentLead >= int(p->Leads.size()))
          return;
        if (!smtRefusal.isEmpty() && p->Leads[size_t(CurrentLead)].LeadSMT) {
          ShowMessage(smtRefusal);
          return;
        }
        (void)c;
        LeadChange([&](TLeadRec &l) { change(l, on); });
      });
    });
  };
  // sizeLockBeforeSlot_ remembers, per lead index, the size lock a lead had before it first became
  // a slot. For example, lead 5 with the lock off: slot on stores {5: false} and sets the lock;
  // slot off restores false and drops the entry. try_emplace keeps the first stored value.
  box(SlotBox, [this](TLeadRec &l, bool on) {
    // A slot taken back gives the lead back its size lock: no change is left.
    const auto before = sizeLockBeforeSlot_.find(CurrentLead);
    if (!on && before != sizeLockBeforeSlot_.end()) {
      l.LockedSize = before->second;
      sizeLockBeforeSlot_.erase(before);
    } else {
      if (on)
        sizeLockBeforeSlot_.try_emplace(CurrentLead, l.LockedSize);
      l.LockedSize = true;
    }
    l.Slot = on;
  });
  box(DeletedBox, [](TLeadRec &l, bool on) { l.Deleted = on; });
  box(PosLock, [](TLeadRec &l, bool on) { l.LockedPos = on; });
  box(SizeLock, [](TLeadRec &l, bool on) { l.LockedSize = on; });
  box(LockedHole, [](TLeadRec &l, bool on) { l.LockedHole = on; },
      QStringLiteral("SMT Leads have no hole to lock."));
  box(Plated, [](TLeadRec &l, bool on) { l.Plated = on; l.LockedPAD = true; },
      QStringLiteral("SMT Leads have no hole to Plate."));
  box(NameLockBox, [](TLeadRec &l, bool on) { l.LockedName = on; });
  box(PadPosLockBox, [](TLeadRec &l, bool on) { l.LockedPADPos = on; });
  box(PadSizeLockBox, [](TLeadRec &l, bool on) { l.LockedPAD = on; });
  box(PADToeLockBox, [](TLeadRec &l, bool on) { l.LockedPADToe = on; });
  box(AnnuRingCheckBox, [](TLeadRec &l, bool on) { l.LockedAnnuRing = on; },
      QStringLiteral("SMT Leads have no Ring to lock."));
  box(PinTypeLockBox, [](TLeadRec &l, bool on) { l.LockedPinType = on; });
  box(PastePosLockBox, [](TLeadRec &l, bool on) { l.LockedPastePos = on; });
  box(PasteSizeLockBox, [](TLeadRec &l, bool on) { l.LockedPaste = on; });
}

void TPinPadForm::PinSelect(int pinID) {
  TID_Package *p = Package();
  if (!p || pinID < 0 || pinID >= int(p->Leads.size()))
    return;
  // The name goes into the "Pin:" edit, where Update finds the lead by it.
  CurPinEdit->setText(QStringLiteral("P:") + p->Leads[size_t(pinID)].Name);
  Update();
}

void TPinPadForm::ShowPackageAfresh() {
  CurPinEdit->clear();
  // Remembered slot locks and the shown lead belong to the previous package's lead indices, so
  // they are dropped.
  sizeLockBeforeSlot_.clear();
  ShownLead_ = {};
  ShowMouse(QString(), QString());
  Update();
}

void TPinPadForm::ShowMouse(const QString &x, const QString &y) {
  MouseXEdit->setText(x);
  MouseYEdit->setText(y);
}

void TPinPadForm::Update() {
  // The numbers of the package the view shows, also while a refused value
  // keeps its last good picture; edits go to the package itself.
  TID_Package *pp = PackageEditForm ? &PackageEditForm->ShownPackage() : nullptr;
  if (!pp)
    return;
  TID_Package &p = *pp;
  updating_ = true;
  // The guard clears updating_ on every return path, including the early return for no lead.
  struct TGuard {
    bool &flag;
    ~TGuard() { flag = false; }
  } guard{updating_};
  // Units "I" mean mils; anything else shows millimetres.
  const bool mils = p.UserGridUnits == QLatin1String("I");
  UnitBtn->setText(mils ? QStringLiteral("Mil") : QStringLiteral("MM"));

  // The text after "P:" is the wanted name, trimmed and upper-cased: "p:a1" gives "A1".
  QString target = CurPinEdit->text().trimmed().toUpper();
  const int at = target.indexOf(QLatin1String("P:"));
  if (at >= 0)
    target = target.mid(at + 2);
  int lead = -1;
  // The pin shown stays shown when renamed (found again by its place in its
  // group and in the package) unless another name was typed into "Pin:".
  if (CurPinEdit->text() == ShownLead_.Text)
    for (int i = 0; lead < 0 && ShownLead_.Group >= 0 && i < int(p.Leads.size()); ++i) {
      const TLeadRec &l = p.Leads[size_t(i)];
      if (l.GroupNumber == ShownLead_.Group && l.GroupPinID == ShownLead_.GroupPin &&
          l.PinType == ShownLead_.Type && l.XPosition == ShownLead_.X &&
          l.YPosition == ShownLead_.Y)
        lead = i;
    }
  for (int i = 0; lead < 0 && i < int(p.Leads.size()); ++i)
    if (p.Leads[size_t(i)].Name.trimmed().toUpper() == target)
      lead = i;
  // As a last resort the first lead named exactly "1" or "A1" is shown.
  for (int i = 0; lead < 0 && i < int(p.Leads.size()); ++i)
    if (p.Leads[size_t(i)].Name == QLatin1String("1") ||
        p.Leads[size_t(i)].Name == QLatin1String("A1"))
      lead = i;
  if (lead < 0) {
    // Nothing to show: no edit may still write to a lead that is gone, and
    // no pin is named that is not there.
    CurPinEdit->clear();
    CurrentLead = -1;
    ShownLead_ = {};
    UserInputs.clear();
    for (QLineEdit *e : {PinXPosEdit, PinYPosEdit, PinXSizeEdit, PinYSizeEdit, XConnOffsetEdit,
                         YConnOffsetEdit, DrillSizeEdit, PadXPosEdit, PadYPosEdit, ToeSizeEdit,
                         HeelSizeEdit, SideSizeEdit, AnnRingEdit, PasteGasketEdit,
                         PasteMinSizeEdit, PasteMinSpaceEdit, PasteXPosEdit, PasteYPosEdit}) {
      // Signals are blocked so that clearing does not run VerifyText.
      const QSignalBlocker quiet(e);
      e->clear();
    }
    SaveBtn->setEnabled(false);
    return;
  }
  CurrentLead = lead;
  const TLeadRec &l = p.Leads[size_t(lead)];
  CurPinEdit->setText(QStringLiteral("P:") + l.Name);
  ShownLead_ = {l.GroupNumber, l.GroupPinID, l.PinType, l.XPosition, l.YPosition,
                CurPinEdit->text()};

  int32_t lgx = 0, lgy = 0;
  if (PackageEditForm && PackageEditForm->Ed.HasGroup(PackageEditForm->Ed.CurLG)) {
    const TLeadGroupRec &g = PackageEditForm->Ed.Group();
    // A pitch under 10 µm counts as unset, and the group's size is shown instead.
    lgx = g.PinPitch < 10 ? g.XSize : g.PinPitch;
    lgy = g.RowPitch < 10 ? g.YSize : g.RowPitch;
  }
  LGGridXEdit->setText(DisplayText(mils, lgx));
  LGGridYEdit->setText(DisplayText(mils, lgy));
  DotGridXEdit->setText(DisplayText(mils, p.UserGridDot));
  DotGridYEdit->setText(DisplayText(mils, p.UserGridDot));
  MainGridXEdit->setText(DisplayText(mils, p.UserGridX));
  MainGridYEdit->setText(DisplayText(mils, p.UserGridY));

  // Each row links an edit to the lead field it shows and the lock that saving it sets.
  const struct {
    QLineEdit *edit;
    TPinPadField field;
    TLockFlag flag;
  } tracked[] = {
      {PinXPosEdit, pfXPosition, lfPinPos},       {PinYPosEdit, pfYPosition, lfPinPos},
      {PinXSizeEdit, pfXSize, lfPinSize},         {PinYSizeEdit, pfYSize, lfPinSize},
      {XConnOffsetEdit, pfConOffsetX, lfConn},    {YConnOffsetEdit, pfConOffsetY, lfConn},
      {DrillSizeEdit, pfDrill, lfDrill},          {PadXPosEdit, pfPadX, lfPadPos},
      {PadYPosEdit, pfPadY, lfPadPos},            {ToeSizeEdit, pfToe, lfTHS},
      {HeelSizeEdit, pfHeel, lfTHS},              {SideSizeEdit, pfSide, lfTHS},
      {AnnRingEdit, pfAnnularRing, lfAnnRing},    {PasteGasketEdit, pfPasteGasket, lfPasteGasket},
      {PasteMinSizeEdit, pfPasteMinApp, lfPasteMinSize},
      {PasteMinSpaceEdit, pfPasteMinSpace, lfPasteMinSpace},
      {PasteXPosEdit, pfPasteX, lfPastePos},      {PasteYPosEdit, pfPasteY, lfPastePos},
  };
  UserInputs.clear();
  const QString unit = mils ? QStringLiteral(" mil") : QStringLiteral(" mm");
  for (const auto &t : tracked) {
    const int32_t *value = PinPadFieldOf(p, lead, t.field);
    t.edit->setEnabled(value != nullptr); // no paste shape: nothing to position
    if (!value) {
      const QSignalBlocker quiet(t.edit);
      t.edit->clear();
      continue;
    }
    TUserInputRec rec;
    rec.InField = t.edit;
    rec.Lead = lead;
    rec.Field = t.field;
    // InValue is the value when the edit was filled; VerifyText measures change against it.
    rec.InValue = *value;
    rec.LockFlag = t.flag;
    rec.InString = DisplayText(mils, *value) + unit;
    SetFieldColor(t.edit, nullptr);
    UserInputs.push_back(rec);
  }
  // The texts are written in a second pass with signals blocked, so VerifyText runs once, after
  // the list is complete.
  for (const TUserInputRec &rec : UserInputs) {
    const QSignalBlocker quiet(rec.InField);
    rec.InField->setText(rec.InString);
  }
  VerifyText();

  const QString lgText = PackageEditForm ? PackageEditForm->LeadGroupBox->currentText() : QString();
  LGGridXEditLab->setText(lgText + QStringLiteral(" X"));
  LGGridYEditLab->setText(lgText + QStringLiteral(" Y"));

  // These changes happen while updating_ is set, so their handlers return before touching the
  // lead.
  SetRadioChecked(SMT, l.LeadSMT);
  SetRadioChecked(Thru, !l.LeadSMT);
  SetRadioChecked(TopSide, l.OnTop);
  SetRadioChecked(BottomSide, !l.OnTop);
  SetRadioChecked(Rnd, l.PinShape == psRound);
  SetRadioChecked(Rect, l.PinShape == psRectangle);
  SetRadioChecked(Poly, l.PinShape == psPolygon);
  SetRadioChecked(RRect, l.PinShape == psRRectangle);
  SlotBox->setChecked(l.Slot);
  SetRadioChecked(Signal, l.LType == ltSignal);
  SetRadioChecked(Mount, l.LType == ltMount);
  SetRadioChecked(Shield, l.LType == ltShield);
  DeletedBox->setChecked(l.Deleted);
  PosLock->setChecked(l.LockedPos);
  SizeLock->setChecked(l.LockedSize);
  Plated->setChecked(l.Plated);
  PadPosLockBox->setChecked(l.LockedPADPos);
  PadSizeLockBox->setChecked(l.LockedPAD);
  PADToeLockBox->setChecked(l.LockedPADToe);
  PinTypeLockBox->setChecked(l.LockedPinType);
  PasteSizeLockBox->setChecked(l.LockedPaste);
  PastePosLockBox->setChecked(l.LockedPastePos);
  LockedHole->setChecked(l.LockedHole);
  AnnuRingCheckBox->setChecked(l.LockedAnnuRing);
  NameLockBox->setChecked(l.LockedName);
  SetRadioChecked(PadRndBtn, l.PadShape == psRound);
  SetRadioChecked(PadRectBtn, l.PadShape == psRectangle);
  SetRadioChecked(PadPolyBtn, l.PadShape == psPolygon);
  SetRadioChecked(PadRRectBtn, l.PadShape == psRRectangle);
  SetRadioChecked(ToeTopBtn, l.Toe == toepTop);
  SetRadioChecked(ToeBotBtn, l.Toe == toepBottom);
  SetRadioChecked(ToeLeftBtn, l.Toe == toepLeft);
  SetRadioChecked(ToeRightBtn, l.Toe == toepRight);
  SetRadioChecked(ToeNoneBtn, l.Toe == toepNone);
  TAppShape shown = l.AppShape;
  // With no pad shape at that index, or a pad of another graphic type, "None" is shown.
  if (shown == asAuto) {
    // The paste takes the pad's shape: show that one.
    shown = asNone;
    if (lead < p.Pads.UsedShapes()) {
      switch (p.Pads.Shapes[size_t(lead)].GraphicType) {
      case TID_GraphicType::SolidCircle: shown = asRnd; break;
      case TID_GraphicType::SolidRect: shown = asRect; break;
      case TID_GraphicType::Polygon: shown = asPoly; break;
      case TID_GraphicType::SolidRRect: shown = asRRect; break;
      default: break;
      }
    }
  }
  SetRadioChecked(PasteRoundBtn, shown == asRnd);
  SetRadioChecked(PasteRectBtn, shown == asRect);
  SetRadioChecked(PasteRRectBtn, shown == asRRect);
  SetRadioChecked(PasteHPBtn, shown == asHP);
  SetRadioChecked(PastePolyBtn, shown == asPoly);
  SetRadioChecked(PasteNoneBtn, shown == asNone);
}

void TPinPadForm::VerifyText() {
  // Save is enabled only when some edit that parses differs from its filled value; red edits do
  // not block saving the others.
  SaveBtn->setEnabled(false);
  for (TUserInputRec &rec : UserInputs) {
    int32_t value = 0;
    QChar unit;
    if (!ParseDimension(rec.InField->text(), value, unit)) {
      rec.BadInput = true;
      SetFieldColor(rec.InField, &BadColor);
      continue;
    }
    rec.BadInput = false;
    rec.CurValue = value;
    // The difference is taken in 64 bits so that extreme values cannot overflow. Changes of up to
    // 3 are ignored: for example, 1000 shown and 1002 typed stays uncoloured.
    rec.NeedsSave = std::abs(int64_t(value) - rec.InValue) > 3;
    SetFieldColor(rec.InField, rec.NeedsSave ? &ChangedColor : nullptr);
    if (rec.NeedsSave)
      SaveBtn->setEnabled(true);
  }
}

void TPinPadForm::SaveBtnClick() {
  TID_Package *p = Package();
  if (!p)
    return;
  bool written = false;
  for (const TUserInputRec &rec : UserInputs) {
    // A red edit is never written, whatever it held before.
    if (!rec.NeedsSave || rec.BadInput)
      continue;
    int32_t *field = PinPadFieldOf(*p, rec.Lead, rec.Field);
    if (!field)
      continue;
    // NoteHandEdit runs once, before the first value is written.
    if (!written)
      PackageEditForm->NoteHandEdit();
    *field = rec.CurValue;
    TLeadRec &l = p->Leads[size_t(rec.Lead)];
    // Connection offsets set the size lock, and toe, heel and side set the pad lock, so the rules
    // no longer recompute a value written by hand.
    switch (rec.LockFlag) {
    case lfPinPos: l.LockedPos = true; break;
    case lfPinSize:
    case lfConn: l.LockedSize = true; break;
    case lfDrill: l.LockedHole = true; break;
    case lfPadPos: l.LockedPADPos = true; break;
    case lfTHS: l.LockedPAD = true; break;
    case lfAnnRing: l.LockedAnnuRing = true; break;
    case lfPastePos: l.LockedPastePos = true; break;
    case lfAppSize:
    case lfPasteGasket:
    case lfPasteMinSize:
    case lfPasteMinSpace: l.LockedPaste = true; break;
    }
    written = true;
  }
  // Rebuild runs only when something was written.
  if (written)
    Rebuild();
}

void TPinPadForm::UnitBtnClick() {
  TID_Package *p = Package();
  if (!p)
    return;
  const bool mils = p->UserGridUnits == QLatin1String("I");
  // The grid units switch between "I" and "M", and the package units follow them.
  p->UserGridUnits = mils ? QStringLiteral("M") : QStringLiteral("I");
  p->Units = p->UserGridUnits;
  UnitBtn->setText(mils ? QStringLiteral("MM") : QStringLiteral("Mil"));
  Rebuild();
}
