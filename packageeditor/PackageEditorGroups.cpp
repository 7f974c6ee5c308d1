// Lead groups and the style defaults: a group's style writes its default
// values into the form, which the next regeneration reads.

#include "LeadCarry.h"
#include "Messages.h"
#include "PackageEditor.h"
#include "PadRules.h"

#include <QApplication>
#include <QLineEdit>
#include <algorithm>

namespace {

const QString MainGroupItem = QStringLiteral("LG  1: Main Group");

void Show(QWidget *w, bool on) {
  w->setVisible(on);
  w->setEnabled(on);
}

} // namespace

// ---- Style and lead-shape buttons --------------------------------------------------------

void TPackageEditForm::StyleClick(TLeadArrayStype style) {
  // Style buttons are ignored while events are off or while the current group index names no
  // group. Every style except Discrete first clears this group's leads. Only an Other group keeps
  // the name of its pin wizard. SetupLeadGroup then rewrites the form's defaults for the new shape
  // and regenerates.
  if (!Ed.EventsEnabled || !Ed.HasGroup(Ed.CurLG))
    return;
  if (style != ptDiscrete)
    LeadsClear(Ed.CurLG);
  TLeadGroupRec &g = Ed.Group();
  g.Shape = style;
  if (style != ptOther)
    g.PinWizAppName.clear();
  SetupLeadGroup();
}

void TPackageEditForm::GullWingBtnClick() {
  StyleClick(ptGW);
}
void TPackageEditForm::QuadBtnClick() {
  StyleClick(ptQuad);
}
void TPackageEditForm::BGABtnClick() {
  StyleClick(ptBGA);
}
void TPackageEditForm::InDiscreteBtnClick() {
  StyleClick(ptDiscrete);
}
void TPackageEditForm::OtherBtnClick() {
  StyleClick(ptOther);
}

// Hides and disables the lead-length edits, then regenerates only when events are on. Unlike the
// through-hole button, it does not mark the package changed.
void TPackageEditForm::lsSMTGWBtnClick() {
  for (QLineEdit *e : {TopLenEdit, BotLenEdit})
    Show(e, false);
  if (Ed.EventsEnabled)
    ReGenPackage();
}

void TPackageEditForm::lsTHTStrBtnClick() {
  for (QLineEdit *e : {TopLenEdit, BotLenEdit})
    Show(e, true);
  Ed.PackageChanged = true;
  if (Ed.EventsEnabled)
    ReGenPackage();
}

// ---- Setting up a group ----------------------------------------------------------------

void TPackageEditForm::LeadsClear(int32_t lg) {
  // Matching leads are cleared in place, not removed, so the lead array keeps its length. Only an
  // added group (lg >= 1) takes its offsets from group 0; the main group's own offsets are left
  // alone.
  for (TLeadRec &l : Ed.CurPackage.Leads)
    if (l.GroupNumber == lg)
      l.Clear();
  if (lg >= 1 && Ed.HasGroup(lg)) {
    TLeadGroupRec &g = Ed.CurPackage.LeadGroups[size_t(lg)];
    g.XOffset = Ed.CurPackage.LeadGroups[0].XOffset;
    g.YOffset = Ed.CurPackage.LeadGroups[0].YOffset;
  }
}

// The combo box and the groups array are first brought up to CurLG. A style is then chosen, and
// the form is reset for this group. The style defaults are written into the fields in a fixed
// order, and ReGenPackage reads those fields last.
void TPackageEditForm::SetupLeadGroup() {
  TLeadGroupArray &groups = Ed.CurPackage.LeadGroups;
  Ed.EventsEnabled = true;
  bool added = false;
  {
    // Building the items is no choice of the user's.
    const QSignalBlocker quiet(LeadGroupBox);
    // Only the very first setup finds an empty combo with no text. It adds the main item and
    // resets every origin.
    if (LeadGroupBox->count() == 0 && LeadGroupBox->currentText().isEmpty()) {
      LeadGroupBox->addItem(MainGroupItem);
      LeadGroupBox->setCurrentIndex(0);
      OrigResetAll();
      added = true;
    }
    // The loop appends cleared groups until CurLG indexes one. For example, CurLG 2 with one group
    // appends two groups. When the first group is created, CurLG is set to 0.
    while (Ed.CurLG < 0 || size_t(Ed.CurLG) >= groups.size()) {
      groups.emplace_back();
      groups.back().Clear();
      if (groups.size() == 1) {
        if (LeadGroupBox->count() == 0)
          LeadGroupBox->addItem(MainGroupItem);
        LeadGroupBox->setCurrentIndex(0);
        Ed.CurLG = 0;
      }
      groups.back().XOffset = 0;
      groups.back().YOffset = 0;
      added = true;
    }
  }
  // StyleClick returns early while EventsEnabled is false, so the style radio buttons checked
  // below do not restart a style change.
  Ed.EventsEnabled = false;
  const auto resetTo = [this](QRadioButton *button, TLeadArrayStype style) {
    button->setChecked(true);
    LeadsClear(Ed.CurLG);
    Ed.Group().Shape = style;
    Ed.Group().PinWizAppName.clear();
  };
  // A fresh main group becomes gull-wing unless Other is already checked, as after the wizard. A
  // fresh added group becomes discrete. If no style button is checked at all, gull-wing is used.
  if (added && Ed.CurLG == 0 && !OtherBtn->isChecked())
    resetTo(GullWingBtn, ptGW);
  if (added && Ed.CurLG > 0)
    resetTo(InDiscreteBtn, ptDiscrete);
  if (!GullWingBtn->isChecked() && !QuadBtn->isChecked() && !BGABtn->isChecked() &&
      !InDiscreteBtn->isChecked() && !OtherBtn->isChecked())
    resetTo(GullWingBtn, ptGW);

  Ed.PackageChanged = true;
  // Setting up the main group drops the leads of every group, not just group 0's.
  if (Ed.CurLG == 0)
    Ed.CurPackage.Leads.clear();
  Ed.CurPackage.Units = QStringLiteral("M");
  Ed.CurPackage.UserGridDotUnits = QStringLiteral("M");
  PackageImage->unsetCursor();
  PickActive = false;
  CursorFrozen = false;
  DragReference = drCenter;

  Ed.EventsEnabled = false;
  Ed.PackageValid = false;
  SetupDefaultPackage();
  SetupDefaultLeadSize();
  SetupDefaultOutline();
  SetupDefaultPaste();
  // With no current IPC lead type, the first item's text is passed instead.
  SelectIPCAndShow(IPCLeadType->currentIndex() >= 0 ? IPCLeadType->currentText()
                                                     : IPCLeadType->itemText(0));
  // Events come back on only after all the defaults are in, so the regeneration sees a complete
  // form.
  Ed.EventsEnabled = true;
  ReGenPackage();
}

// An Other group gets its pins from a wizard, so every generator control is disabled for it.
// PinRowOrderBox is only ever enabled here; its disabling is left to the Quad defaults.
void TPackageEditForm::EnableGeneratedControls(bool generated) {
  for (QWidget *w : std::initializer_list<QWidget *>{
           PinCount,          PinPitch,         PinSpaceOutBtn,  PinSpaceCenterBtn, PinSpaceInBtn,
           LeadShapeRnd,      LeadShapeRect,    LeadShapeRRect,  ToeAuto,           ToeNone,
           ToeTop,            ToeBot,           ToeLeft,         ToeRight,          XSize,
           YSize,             PinAlphaRowBtn,   PinAlphaColBtn,  PinNumericRowBtn,  PinNumericColBtn,
           PinLeftRightBtn,   PinCCWBtn,        PinTopBotBtn,    PinBotTopBtn,      ConTopSideX,
           ConTopSideY,       ConBotSideX,      ConBotSideY,     AllTop,            AllBot,
           OddTop,            OddBot,           NTop,            NBot,              RowCount,
           RowPitch,          RowCntLab,        RowColPitchlab,  PinCountLab,       PinPitchlab,
           TopSideXLab,       TopSideYLab,      BotSideXLab,     BotSideYLab,       RowSpaceOutBtn,
           RowSpaceCenterBtn, RowSpaceInBtn})
    w->setEnabled(generated);
  if (generated)
    PinRowOrderBox->setEnabled(true);
}

void TPackageEditForm::SetupDefaultPackage() {
  // SettingDefaults stays true while the fields are overwritten. It is cleared on both ways out:
  // the bad-group return and the end.
  SettingDefaults = true;
  Ed.RefitView = true;
  if (!Ed.HasGroup(Ed.CurLG)) {
    SettingDefaults = false;
    ShowMessage(QStringLiteral("Bad CurLG in SetupDefaultPackage"));
    return;
  }
  TLeadGroupRec &g = Ed.Group();
  const TLeadArrayStype style = g.Shape;
  const bool main = Ed.CurLG == 0;
  g.XOffset = 0;
  g.YOffset = 0;
  OrigResetLG(Ed.CurLG);

  const bool generated = style != ptOther;
  if (!generated)
    ReadWizardPins(); // its pin count goes into the form below
  EnableGeneratedControls(generated);

  RowCntLab->setText(QStringLiteral("Row Count"));
  for (QRadioButton *b : {ToeAuto, DefLTSignalBtn, AllTop})
    b->setChecked(true);
  for (QLineEdit *e : {ConTopSideX, ConTopSideY, ConBotSideX, ConBotSideY})
    e->setText(QStringLiteral("0"));
  // The centre pin and the height belong to the package: only its main group's
  // defaults reset them, an added group leaves them alone.
  if (main)
    for (QLineEdit *e : {CenterWidth, CenterHeight, PartHeight})
      e->setText(QStringLiteral("0"));
  TopLenEdit->setText(QStringLiteral("50"));
  BotLenEdit->setText(QStringLiteral("100"));
  // Selects the first lead type, or nothing (-1) when the list is empty.
  IPCLeadType->setCurrentIndex(IPCLeadType->count() > 0 ? 0 : -1);
  lsSMTGWBtn->setChecked(true);
  for (QLineEdit *e : {TopLenEdit, BotLenEdit})
    Show(e, false);

  // Default field values and radio choices for one lead-group style, one row per style.
  struct TStyleDefaults {
    const char *Pins, *Rows, *Pitch, *RowPitch;
    QRadioButton *PinSpacing, *RowSpacing, *NumberOrder, *ColumnOrder, *NameStyle;
    const char *Court;
  };
  // Each row is indexed by the style's value. Rows must therefore follow the enum order from ptGW
  // to ptOther, and the clamp keeps any other value inside the table.
  const TStyleDefaults defaults[] = {
      {"16", "2", "50", "240", PinSpaceCenterBtn, RowSpaceOutBtn, PinCCWBtn, PinBotTopBtn,
       PinNumericRowBtn, "50"},
      {"32", "9", "50", "12.45\\15.00", PinSpaceOutBtn, RowSpaceOutBtn, PinCCWBtn, PinBotTopBtn,
       PinNumericRowBtn, "100"},
      {"64", "8", "1.0", "1.0", PinSpaceCenterBtn, RowSpaceCenterBtn, PinLeftRightBtn,
       PinTopBotBtn, PinAlphaRowBtn, "4.0"},
      {"2", "1", "200", "200", PinSpaceCenterBtn, RowSpaceCenterBtn, PinLeftRightBtn,
       PinTopBotBtn, PinNumericRowBtn, "25"},
      {nullptr, "", "", "", PinSpaceCenterBtn, RowSpaceCenterBtn, PinCCWBtn, PinBotTopBtn,
       PinNumericRowBtn, "10"},
  };
  const TStyleDefaults &d = defaults[std::clamp<int>(style, ptGW, ptOther)];
  // The wizard's pins set the count of an Other group.
  PinCount->setText(d.Pins ? QString::fromLatin1(d.Pins) : QString::number(g.PinCount));
  RowCount->setText(QString::fromLatin1(d.Rows));
  PinPitch->setText(QString::fromLatin1(d.Pitch));
  RowPitch->setText(QString::fromLatin1(d.RowPitch));
  for (QRadioButton *b : {d.PinSpacing, d.RowSpacing, d.NumberOrder, d.ColumnOrder, d.NameStyle})
    b->setChecked(true);

  // Quad numbers its pins itself, so the naming and order controls are closed, and the row field
  // counts pins per side.
  switch (style) {
  case ptQuad:
    for (QWidget *w : std::initializer_list<QWidget *>{PinAlphaRowBtn, PinAlphaColBtn,
                                                       PinNumericRowBtn, PinNumericColBtn,
                                                       PinRowOrderBox, PinTopBotBtn, PinBotTopBtn})
      w->setEnabled(false);
    RowCntLab->setText(QStringLiteral("Pins in Row"));
    break;
  case ptBGA:
    lsBallBtn->setChecked(true);
    break;
  case ptDiscrete:
    ToeNone->setChecked(true);
    LeadShapeRnd->setChecked(true);
    lsTHTStrBtn->setChecked(true);
    // A discrete group takes lead type 3, or the last one when there are fewer. For example, 2
    // types give index 1, and an empty list gives -1.
    IPCLeadType->setCurrentIndex(IPCLeadType->count() > 3 ? 3 : IPCLeadType->count() - 1);
    break;
  default:
    break;
  }

  // Pin-1 position and the courtyard belong to the whole package, so only the main group's
  // defaults set them.
  if (main) {
    auto pin1 = [](QRadioButton *b, const char *caption, bool visible, bool enabled) {
      b->setText(QString::fromLatin1(caption));
      b->setVisible(visible);
      b->setEnabled(enabled);
    };
    // Quad and Other offer three pin-1 positions, with Bottom Left chosen. The other styles show
    // one fixed, disabled caption.
    if (style == ptQuad || style == ptOther) {
      pin1(Pin1PosABtn, "Top Center", true, true);
      pin1(Pin1PosBBtn, "Left Center", true, true);
      pin1(Pin1PosCBtn, "Bottom Left", true, true);
      Pin1PosCBtn->setChecked(true);
      if (style == ptQuad)
        PinRowOrderBox->setEnabled(false);
    } else {
      const char *caption = style == ptGW ? "Lower Left" : style == ptBGA ? "Top Left" : "Left";
      pin1(Pin1PosABtn, caption, true, false);
      pin1(Pin1PosBBtn, "", false, false);
      pin1(Pin1PosCBtn, "", false, false);
      Pin1PosABtn->setChecked(true);
    }
    // Both courtyard fields take the same value from the style row.
    CourtX->setText(QString::fromLatin1(d.Court));
    CourtY->setText(QString::fromLatin1(d.Court));
    OLShowBox->setChecked(true);
  }

  SettingDefaults = false;
  // SettingDefaults is already cleared, so the IPC values are applied as ordinary settings.
  ApplyIPCAndShow(ipcAll);
}

void TPackageEditForm::SetupDefaultLeadSize() {
  // A missing group is treated as gull-wing. The default branch covers gull-wing, Quad and any
  // value beyond the listed cases.
  const TLeadArrayStype style = Ed.HasGroup(Ed.CurLG) ? Ed.Group().Shape : ptGW;
  switch (style) {
  case ptBGA:
    LeadShapeRnd->setChecked(true);
    XSize->setText(QStringLiteral("20"));
    YSize->setText(QStringLiteral("20"));
    Pin1Square->setChecked(false);
    break;
  case ptDiscrete: // the pin shape stays round from the style defaults
    XSize->setText(QStringLiteral("20"));
    YSize->setText(QStringLiteral("20"));
    Pin1Square->setChecked(false);
    break;
  case ptOther:
    LeadShapeRnd->setChecked(true);
    // An Other group's pads come from its wizard, so the size fields are left empty.
    XSize->clear();
    YSize->clear();
    Pin1Square->setChecked(true);
    break;
  default:
    LeadShapeRect->setChecked(true);
    XSize->setText(QStringLiteral("15"));
    YSize->setText(QStringLiteral("20"));
    Pin1Square->setChecked(true);
  }
}

void TPackageEditForm::SetupDefaultOutline() {
  // The outline belongs to the main group only; setting up an added group keeps it.
  if (Ed.CurLG != 0 || !Ed.HasGroup(0))
    return;
  const TLeadArrayStype style = Ed.Group().Shape;
  Ed.CurPackage.OutlineLock = false;
  BodyShapeRect->setChecked(true);
  for (QRadioButton *b : {P1DotTop, P1DotCenter, P1DotBottom, P1DotNone})
    b->setEnabled(true);
  P1DotCenter->setChecked(true);
  P1Notch->setChecked(false);
  P1Notch->setEnabled(false);
  P1DotDia->setText(QStringLiteral("15"));
  OutlineRound->setText(QStringLiteral("5"));
  CourtOutline->setChecked(false);

  struct TOutlineDefaults {
    const char *Width;
    QRadioButton *WidthAlign;
    const char *Height;
    QRadioButton *HeightAlign;
  };
  // These rows are indexed the same way as the style table, one per style from ptGW to ptOther.
  const TOutlineDefaults defaults[] = {
      {"35", OLWidCntrBtn, "-50", OLHgtInBtn},  {"-50", OLWidInBtn, "-50", OLHgtInBtn},
      {"2.0", OLWidCntrBtn, "2.0", OLHgtCntrBtn}, {"15", OLWidOutBtn, "15", OLHgtOutBtn},
      {"15", OLWidOutBtn, "15", OLHgtOutBtn},
  };
  const TOutlineDefaults &d = defaults[std::clamp<int>(style, ptGW, ptOther)];
  OLWidth->setText(QString::fromLatin1(d.Width));
  d.WidthAlign->setChecked(true);
  OLHeight->setText(QString::fromLatin1(d.Height));
  d.HeightAlign->setChecked(true);
  LineWidth->setText(QStringLiteral("10"));
  switch (style) {
  case ptGW:
    P1DotNone->setChecked(true);
    P1Notch->setChecked(true);
    P1Notch->setEnabled(true);
    break;
  case ptQuad: // the centre dot stays, its choice closed
    for (QRadioButton *b : {P1DotTop, P1DotCenter, P1DotBottom, P1DotNone})
      b->setEnabled(false);
    break;
  case ptBGA:
    P1DotNone->setChecked(true);
    OutlineRound->setText(QStringLiteral(".1"));
    break;
  case ptOther:
    P1DotNone->setChecked(true);
    CourtOutline->setChecked(true);
    break;
  default:
    P1DotNone->setChecked(true);
  }
}

void TPackageEditForm::SetupDefaultPaste() {
  PasteGasket->setText(QStringLiteral("2"));
  PasteMinApp->setText(QStringLiteral("10"));
  PasteMinSpace->setText(QStringLiteral("10"));
  AppAuto->setChecked(true);
}

// ---- New, delete, select and rename ------------------------------------------------------

void TPackageEditForm::LeadGroupNewBtnClick() {
  // Item text is "LG", the new count right-justified to three characters, and ": ". With one item
  // in the combo this gives "LG  2: ", matching the main item's form.
  const QString item = QStringLiteral("LG") +
                       QString::number(LeadGroupBox->count() + 1).rightJustified(3, QLatin1Char(' ')) +
                       QStringLiteral(": ");
  {
    const QSignalBlocker quiet(LeadGroupBox);
    LeadGroupBox->addItem(item);
    LeadGroupBox->setCurrentIndex(LeadGroupBox->count() - 1);
  }
  // CurLG now points one past the last group, so SetupLeadGroup appends the group. Only after that
  // can its Desc be set.
  Ed.CurLG = LeadGroupBox->count() - 1;
  OrigMakeLG(Ed.CurLG);
  SetupLeadGroup();
  LeadGroupSelect(Ed.CurLG);
  if (Ed.HasGroup(Ed.CurLG))
    Ed.Group().Desc = item;
}

void TPackageEditForm::LeadGroupDelBtnClick() {
  // Group 0 and indexes that name no group cannot be deleted; the click only beeps.
  if (Ed.CurLG <= 0 || !Ed.HasGroup(Ed.CurLG)) {
    QApplication::beep();
    return;
  }
  const int32_t gone = Ed.CurLG;
  OrigDeleteLG(gone);
  ForgetLeadGroup(Ed, gone);
  Ed.EventsEnabled = false;
  TLeadGroupArray &groups = Ed.CurPackage.LeadGroups;
  // The size is still the size before the erase, so size-2 is the last index left afterwards. With
  // three groups, deleting 2 gives 1, and deleting 1 also gives 1, which is the former group 2.
  const int32_t next = std::min<int32_t>(gone, int32_t(groups.size()) - 2);

  // Leads of the deleted group are dropped, and higher group numbers shift down by one. This keeps
  // each GroupNumber an index into the erased array.
  TLeadArray kept;
  for (TLeadRec &l : Ed.CurPackage.Leads) {
    if (l.GroupNumber == gone)
      continue;
    if (l.GroupNumber > gone)
      --l.GroupNumber;
    kept.push_back(l);
  }
  Ed.CurPackage.Leads = std::move(kept);
  groups.erase(groups.begin() + gone);
  {
    const QSignalBlocker quiet(LeadGroupBox);
    if (gone < LeadGroupBox->count())
      LeadGroupBox->removeItem(gone);
    LeadGroupBox->setCurrentIndex(next);
  }
  Ed.CurLG = next;
  Ed.EventsEnabled = true;
  LeadGroupSelect(next);
  Ed.RefitView = true;
  ReGenPackage();
}

void TPackageEditForm::LeadGroupBoxSelect(int index) {
  if (!Ed.EventsEnabled)
    return;
  // The chosen item's text is put into the edit field before the group is selected.
  if (index >= 0 && index < LeadGroupBox->count())
    LeadGroupBox->setEditText(LeadGroupBox->itemText(index));
  LeadGroupSelect(index);
  setFocus();
}

void TPackageEditForm::LeadGroupBoxChange(const QString &text) {
  // Typing renames the current group's item as it happens. Nothing is done while events are off,
  // or when CurLG has no group or no item.
  if (!Ed.EventsEnabled || !Ed.HasGroup(Ed.CurLG) || Ed.CurLG >= LeadGroupBox->count())
    return;
  QLineEdit *edit = LeadGroupBox->lineEdit();
  // The caret is saved and restored around setItemText, which can change the edit's text and move
  // the caret. The blocker keeps that change from re-entering this handler.
  const int caret = edit->cursorPosition();
  {
    const QSignalBlocker quiet(LeadGroupBox);
    LeadGroupBox->setItemText(Ed.CurLG, text);
    if (edit->text() != text)
      edit->setText(text);
  }
  edit->setCursorPosition(caret);
  Ed.Group().Desc = text;
}
