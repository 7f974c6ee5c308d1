// The editor's form binding: controls into the package and its current lead
// group, and back; the change, key and click handlers of the value fields.

#include "LayoutLocks.h"
#include "Messages.h"
#include "PackEditFields.h"
#include "PackageEditor.h"
#include "PadRules.h"
#include "PinPad.h"
#include "UtilText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <vector>

namespace {

// One button of a choice group and the record value it stands for.
template <class E> struct TChoice {
  // Each button is held as a pointer to the form's own control, so a choice list is only valid
  // while that form exists.
  QRadioButton *Button;
  E Value;
};

// The checked button's value; a group with no button checked leaves the field.
template <class E> void ReadChoice(const std::vector<TChoice<E>> &choices, E &field) {
  // The scan runs in list order and the first checked button wins; with exclusive radio groups at
  // most one is checked anyway.
  for (const TChoice<E> &c : choices)
    if (c.Button->isChecked()) {
      // The field is only written here, so a group left with nothing checked keeps the record's
      // previous value rather than a default.
      field = c.Value;
      return;
    }
}

// Checks the value's button; a value without a button leaves the group as it is.
template <class E> void WriteChoice(const std::vector<TChoice<E>> &choices, E value) {
  // The first entry whose value matches is checked; the other buttons of an exclusive group are
  // cleared by the group itself, not by this loop.
  for (const TChoice<E> &c : choices)
    if (c.Value == value) {
      c.Button->setChecked(true);
      return;
    }
}

// Assigning the same text to a QLineEdit still resets its cursor, selection, undo history and
// modified mark, so an equal text is left untouched and a field the user is in keeps its caret.
void SetTextIfOther(QLineEdit *edit, const QString &text) {
  if (edit->text() != text)
    edit->setText(text);
}

// Sky blue marks a name or description still as loaded.
const QColor UnchangedFieldColor(0xA6, 0xCA, 0xF0);

} // namespace

// The choice groups of the form, the same mapping both ways.
struct TEditorChoices {
  std::vector<TChoice<TLeadStyle>> LeadStyle;
  std::vector<TChoice<TPinShape>> PinShape;
  std::vector<TChoice<TDefTHTSape>> DefTHTPadShape;
  std::vector<TChoice<TLeadAlign>> PinLeadAlign, RowLeadAlign, OLWidthAlign, OLHeightAlign;
  std::vector<TChoice<TP1DotPos>> P1DotPos;
  std::vector<TChoice<TPinNameStyle>> PinNameStyle;
  std::vector<TChoice<TPinNumOrder>> PinNumOrder;
  std::vector<TChoice<TPinColOrder>> PinColOrder;
  std::vector<TChoice<TAppShape>> AppShape;
  std::vector<TChoice<TIPC_Material>> DecalMaterial;
  std::vector<TChoice<TLeadType>> LType;
  std::vector<TChoice<TDefaultToe>> DefaultToe;
  std::vector<TChoice<TConSide>> ConSides;
  std::vector<TChoice<TLeadArrayStype>> Shape;
  std::vector<TChoice<bool>> BodyRect;

  // Built afresh in each of FormToPackage, PackageToForm and LeadGroupSelect from the form passed
  // in, so the same pairs serve both ReadChoice and WriteChoice and cannot drift apart; for
  // BodyRect the rectangle button stands for true and the round one for false.
  explicit TEditorChoices(TPackageEditForm &f)
      : LeadStyle{{f.lsSMTGWBtn, lsSMTGW}, {f.lsSMTFlatBtn, lsSMTFlat}, {f.lsEndCapBtn, lsEndCap},
                  {f.lsBallBtn, lsBall},   {f.lsJLBtn, lsJL},           {f.lsTHTStrBtn, lsTHTStr},
                  {f.lsTHT90Btn, lsTHT90}},
        PinShape{{f.LeadShapeRnd, psRound},
                 {f.LeadShapeRect, psRectangle},
                 {f.LeadShapeRRect, psRRectangle}},
        DefTHTPadShape{{f.DefThTAsPin, dthtAsPin},
                       {f.DefThTRound, dthtRound},
                       {f.DefThTRect, dthtRect},
                       {f.DefThtRRect, dthtRRect}},
        PinLeadAlign{{f.PinSpaceOutBtn, laOutside},
                     {f.PinSpaceCenterBtn, laCenter},
                     {f.PinSpaceInBtn, laInside}},
        RowLeadAlign{{f.RowSpaceOutBtn, laOutside},
                     {f.RowSpaceCenterBtn, laCenter},
                     {f.RowSpaceInBtn, laInside}},
        OLWidthAlign{{f.OLWidOutBtn, laOutside},
                     {f.OLWidCntrBtn, laCenter},
                     {f.OLWidInBtn, laInside},
                     {f.OLWidOrgBtn, laOrigin}},
        OLHeightAlign{{f.OLHgtOutBtn, laOutside},
                      {f.OLHgtCntrBtn, laCenter},
                      {f.OLHgtInBtn, laInside},
                      {f.OLHgtOrgBtn, laOrigin}},
        P1DotPos{{f.P1DotTop, p1Top},
                 {f.P1DotBottom, p1Bottom},
                 {f.P1DotCenter, p1Center},
                 {f.P1DotNone, p1None}},
        PinNameStyle{{f.PinAlphaRowBtn, pnsARow},
                     {f.PinAlphaColBtn, pnsACol},
                     {f.PinNumericRowBtn, pnsNRow},
                     {f.PinNumericColBtn, pnsNCol}},
        PinNumOrder{{f.PinLeftRightBtn, pnoLtoR}, {f.PinCCWBtn, pnoCCW}, {f.PinRightLeftBtn, pnoRtoL}},
        PinColOrder{{f.PinTopBotBtn, pcoTtoB}, {f.PinBotTopBtn, pcoBtoT}},
        AppShape{{f.AppRnd, asRnd},   {f.AppRect, asRect}, {f.AppRRect, asRRect},
                 {f.AppHP, asHP},     {f.AppAuto, asAuto}, {f.AppNone, asNone}},
        DecalMaterial{{f.IPCMax, maMax}, {f.IPCMed, maMed}, {f.IPCMin, maMin}},
        LType{{f.DefLTSignalBtn, ltSignal}, {f.DefLTMountBtn, ltMount}, {f.DefLTShieldBtn, ltShield}},
        DefaultToe{{f.ToeAuto, dtAuto},     {f.ToeNone, dtNone},   {f.ToeTop, dtTop},
                   {f.ToeBot, dtBottom},    {f.ToeRight, dtRight}, {f.ToeLeft, dtLeft}},
        ConSides{{f.AllTop, csAllTop}, {f.AllBot, csAllBottom}, {f.OddTop, csOddTop},
                 {f.OddBot, csOddBottom}, {f.NTop, cs1NTop},    {f.NBot, cs1NBottom}},
        Shape{{f.GullWingBtn, ptGW},
              {f.QuadBtn, ptQuad},
              {f.BGABtn, ptBGA},
              {f.InDiscreteBtn, ptDiscrete},
              {f.OtherBtn, ptOther}},
        BodyRect{{f.BodyShapeRect, true}, {f.BodyShapeRnd, false}} {}
};

// ---- Controls and the plain settings the geometry reads --------------------------------

void TPackageEditForm::ControlsToSettings() {
  // Copies each control's raw text, check state or slider value into Ed.Form with no parsing;
  // FormToPackage calls it just before ReadEditFields, so the values handed over are those on
  // screen at that moment.
  TPackEditSettings &s = Ed.Form;
  s.PinCount = PinCount->text();
  s.RowCount = RowCount->text();
  s.PinPitch = PinPitch->text();
  s.RowPitch = RowPitch->text();
  s.XSize = XSize->text();
  s.YSize = YSize->text();
  s.PartHeight = PartHeight->text();
  s.TopLenEdit = TopLenEdit->text();
  s.BotLenEdit = BotLenEdit->text();

  // Cleared first because the items are appended; without it every call would add the whole list
  // again after the previous copy.
  s.IPCLeadType.clear();
  for (int i = 0; i < IPCLeadType->count(); ++i)
    s.IPCLeadType << IPCLeadType->itemText(i);
  // QComboBox reports -1 here when it has no items or none is current, and that index is kept as
  // it is.
  s.IPCLeadTypeIndex = IPCLeadType->currentIndex();
  s.IPCMax = IPCMax->isChecked();
  s.IPCMed = IPCMed->isChecked();
  s.IPCMin = IPCMin->isChecked();
  s.ToeBar = ToeBar->value();
  s.HeelBar = HeelBar->value();
  s.SideBar = SideBar->value();
  s.ToeSize = ToeSize->text();
  s.HeelSize = HeelSize->text();
  s.SideSize = SideSize->text();

  s.BigHole = BigHole->text();
  s.BigHoleRing = BigHoleRing->text();
  s.MedHole = MedHole->text();
  s.MedHoleRing = MedHoleRing->text();
  s.SmallHoleRing = SmallHoleRing->text();
  s.PADRound = PADRound->text();

  s.ConTopSideX = ConTopSideX->text();
  s.ConTopSideY = ConTopSideY->text();
  s.ConBotSideX = ConBotSideX->text();
  s.ConBotSideY = ConBotSideY->text();
  s.CenterWidth = CenterWidth->text();
  s.CenterHeight = CenterHeight->text();
  s.Pin1PosABtn = Pin1PosABtn->isChecked();
  s.Pin1PosBBtn = Pin1PosBBtn->isChecked();
  s.Pin1PosCBtn = Pin1PosCBtn->isChecked();

  s.OLWidth = OLWidth->text();
  s.OLHeight = OLHeight->text();
  s.LineWidth = LineWidth->text();
  s.P1DotDia = P1DotDia->text();
  s.OutlineRound = OutlineRound->text();
  s.OLShowBox = OLShowBox->isChecked();
  s.P1Notch = P1Notch->isChecked();
  s.BodyShapeRect = BodyShapeRect->isChecked();
  s.P1DotNone = P1DotNone->isChecked();
  s.P1DotTop = P1DotTop->isChecked();
  s.P1DotCenter = P1DotCenter->isChecked();
  s.P1DotBottom = P1DotBottom->isChecked();

  s.PasteGasket = PasteGasket->text();
  s.PasteMinApp = PasteMinApp->text();
  s.PasteMinSpace = PasteMinSpace->text();
  s.CourtX = CourtX->text();
  s.CourtY = CourtY->text();
  s.CourtyardXLab = CourtyardXLab->text();
  s.CourtyardYLab = CourtyardYLab->text();
}

// Pushes part of Ed.Form back into the controls; the handlers are held off while it does so and
// then put back to the state they had on entry, so a caller that already held them off keeps them
// off.
void TPackageEditForm::SettingsToControls() {
  const bool wasEnabled = Ed.EventsEnabled;
  Ed.EventsEnabled = false;
  const TPackEditSettings &s = Ed.Form;
  QStringList items;
  for (int i = 0; i < IPCLeadType->count(); ++i)
    items << IPCLeadType->itemText(i);
  // The list is only rebuilt when the stored items differ, since clearing it would drop the
  // current selection and fire the box's change signals for nothing.
  if (items != s.IPCLeadType) {
    IPCLeadType->clear();
    IPCLeadType->addItems(s.IPCLeadType);
  }
  // Set after any rebuild, because addItems on an emptied box makes its first item current.
  IPCLeadType->setCurrentIndex(s.IPCLeadTypeIndex);
  // The checks are tried in the order Max, Min, Med, so if several flags are true Max wins, and if
  // none is true the material buttons are left as they are.
  if (s.IPCMax)
    IPCMax->setChecked(true);
  else if (s.IPCMin)
    IPCMin->setChecked(true);
  else if (s.IPCMed)
    IPCMed->setChecked(true);
  SetTextIfOther(ToeSize, s.ToeSize);
  SetTextIfOther(HeelSize, s.HeelSize);
  SetTextIfOther(SideSize, s.SideSize);
  SetTextIfOther(BigHole, s.BigHole);
  SetTextIfOther(BigHoleRing, s.BigHoleRing);
  SetTextIfOther(MedHole, s.MedHole);
  SetTextIfOther(MedHoleRing, s.MedHoleRing);
  SetTextIfOther(SmallHoleRing, s.SmallHoleRing);
  SetTextIfOther(PADRound, s.PADRound);
  // Unlike the edits above, the two labels are assigned unconditionally; they hold no cursor or
  // modified mark to preserve.
  CourtyardXLab->setText(s.CourtyardXLab);
  CourtyardYLab->setText(s.CourtyardYLab);
  Ed.EventsEnabled = wasEnabled;
}

// ---- Form into the package -------------------------------------------------------------

void TPackageEditForm::ShowFailure(const QString &tab, const QString &control) {
  // Every tab whose caption equals the given text is selected in turn, so if two captions matched
  // the later tab would end up shown.
  for (int i = 0; i < EditorTabCtrl->count(); ++i)
    if (EditorTabCtrl->tabText(i) == tab)
      EditorTabCtrl->setCurrentIndex(i);
  // The control is found by object name; an empty name skips the focus change, and a name with no
  // matching child leaves focus where it is.
  if (!control.isEmpty())
    if (auto *field = findChild<QWidget *>(control))
      field->setFocus();
  QApplication::beep();
}

void TPackageEditForm::FormToPackage() {
  // Both messages are emptied first so that a refusal or failure from an earlier read does not
  // outlive a read that now succeeds.
  LockRefusal.clear();
  FieldFailure.clear();
  OffsetDisplay();
  // If the editable group box shows text other than the current group's description, it is put
  // back to that description, so typing in the box does not rename or switch the group here.
  if (Ed.CurLG >= 0 && Ed.CurLG < LeadGroupBox->count() &&
      LeadGroupBox->currentText() != LeadGroupBox->itemText(Ed.CurLG))
    LeadGroupBox->setEditText(LeadGroupBox->itemText(Ed.CurLG));
  CloseBtn->setEnabled(Ed.PackageChanged);
  // Without a valid current group nothing is read and the package is marked invalid; callers such
  // as LeadGroupSelect then skip regeneration.
  if (!Ed.HasGroup(Ed.CurLG)) {
    Ed.PackageValid = false;
    return;
  }
  TID_Package &p = Ed.CurPackage;
  TLeadGroupRec &g = Ed.Group();
  const TEditorChoices c(*this);

  ReadChoice(c.LeadStyle, g.LeadStyle);
  // Only the two through-hole styles make a group non-SMT; every other style, including a group
  // with no style button checked, counts as SMT.
  g.LeadSMT = !(lsTHTStrBtn->isChecked() || lsTHT90Btn->isChecked());
  LeadShapeSlot->setEnabled(!g.LeadSMT);
  // The slot flag needs both the box and a through-hole style: a box left checked after switching
  // to an SMT style stores false.
  g.Slot = LeadShapeSlot->isChecked() && !g.LeadSMT;

  // Pin1Square, the outline aligns, the dot position, body shape, notch and courtyard flag belong
  // to the package and are shared by all groups; the rest goes into the current group.
  p.Pin1Square = Pin1Square->isChecked();
  g.Plated = PlateThruBox->isChecked();
  ReadChoice(c.DefTHTPadShape, g.DefTHTPadShape);
  ReadChoice(c.PinLeadAlign, g.PinLeadAlign);
  ReadChoice(c.RowLeadAlign, g.RowLeadAlign);
  ReadChoice(c.OLWidthAlign, p.OLWidthAlign);
  ReadChoice(c.OLHeightAlign, p.OLHeightAlign);
  ReadChoice(c.P1DotPos, p.P1DotPos);
  // The pin-1 buttons' enabled, visible, checked and caption states are stored per group so that
  // LeadGroupSelect can restore them exactly when the group is picked again.
  g.Pin1PosAEnabled = Pin1PosABtn->isEnabled();
  g.Pin1PosAVisible = !Pin1PosABtn->isHidden();
  g.Pin1PosAChecked = Pin1PosABtn->isChecked();
  g.Pin1PosACaption = Pin1PosABtn->text();
  g.Pin1PosBEnabled = Pin1PosBBtn->isEnabled();
  g.Pin1PosBVisible = !Pin1PosBBtn->isHidden();
  g.Pin1PosBChecked = Pin1PosBBtn->isChecked();
  g.Pin1PosBCaption = Pin1PosBBtn->text();
  g.Pin1PosCEnabled = Pin1PosCBtn->isEnabled();
  g.Pin1PosCVisible = !Pin1PosCBtn->isHidden();
  g.Pin1PosCChecked = Pin1PosCBtn->isChecked();
  g.Pin1PosCCaption = Pin1PosCBtn->text();
  g.ToeSliderPos = ToeBar->value();
  g.HeelSliderPos = HeelBar->value();
  g.SideSliderPos = SideBar->value();
  ReadChoice(c.PinNameStyle, g.PinNameStyle);
  ReadChoice(c.PinNumOrder, g.PinNumOrder);
  ReadChoice(c.PinColOrder, g.PinColOrder);
  ReadChoice(c.BodyRect, p.BodyRect);
  p.ShowOutline = OLShowBox->isChecked();
  p.P1Notch = P1Notch->isChecked();
  ReadChoice(c.AppShape, g.AppShape);
  ReadChoice(c.PinShape, g.PinShape);
  ReadChoice(c.DecalMaterial, g.DecalMaterial);
  ReadChoice(c.LType, g.LType);
  ReadChoice(c.DefaultToe, g.DefaultToe);
  ReadChoice(c.ConSides, g.ConSides);
  p.CourtIncludeOutline = CourtOutline->isChecked();

  p.Desc = Desc->text();
  p.PackageName = NameEdit->text();

  // The package counts as valid only when one of the lead array style buttons is checked; the loop
  // ORs each button's state.
  Ed.PackageValid = false;
  for (const TChoice<TLeadArrayStype> &s : c.Shape)
    Ed.PackageValid = Ed.PackageValid || s.Button->isChecked();
  // Recoloured before the early return below, so the name and description colours are current even
  // when the read stops.
  NameDescColor();
  if (!Ed.PackageValid) {
    FieldFailure = QStringLiteral("no Lead Array Style chosen");
    EditorTabCtrl->setCurrentWidget(PackagePage);
    QApplication::beep();
    return;
  }

  // The plain settings must be taken from the controls before ReadEditFields runs, as it works
  // from Ed.
  ControlsToSettings();
  TEditFieldFailure failure;
  if (!ReadEditFields(Ed, failure)) {
    // A value that reads but is refused (it may round to nothing) is said,
    // not only beeped; one that does not read yet turns red as it is typed.
    FieldFailure = failure.Why;
    SayOnce(failure.Reads ? FieldFailure : QString(), FieldFailureShown);
    // The user is taken to the failing field's tab and control and hears a beep, whether or not a
    // message was shown.
    ShowFailure(failure.Tab, failure.Control);
    return;
  }
  // A successful read clears any failure message that SayOnce showed before.
  SayOnce(QString(), FieldFailureShown);
  // A value that no pin of a turned, locked group may show is refused and
  // never kept in the records: the fields hold it until it is typed back or
  // the pins are unlocked.
  LockRefusal = LockedLayoutRefusal(Ed);
  SayOnce(LockRefusal, LockRefusalShown);
  // A refused value keeps the layout already generated and marks the package invalid;
  // EditorTabCtrlChanging still lets the user change tab in this case.
  if (!LockRefusal.isEmpty()) {
    KeepGeneratedLayout(Ed);
    Ed.PackageValid = false;
  }
}

// ---- Package into the form -------------------------------------------------------------

void TPackageEditForm::PackageToForm(const QString &version) {
  // LoadingPackage and SettingDefaults make PinCountChange ignore the many text changes below; all
  // three flags are put back only at the end.
  Ed.EventsEnabled = false;
  SettingDefaults = true;
  LoadingPackage = true;
  // Every display option is switched on again for each loaded package.
  for (QCheckBox *box :
       {ShowTopPinsBox, ShowBotPinsBox, PinOnTop, ShowPinNums, ShowPADs, ShowPaste, ShowOutline})
    box->setChecked(true);
  Ed.EditMode = emPins;
  EditorTabCtrl->setCurrentWidget(PackagePage);

  TID_Package &p = Ed.CurPackage;
  // Texts before "0.43" kept the name outside; the picker's name stands.
  if (version.compare(QLatin1String("0.43")) < 0) // as texts: "0.43" is below "0.5"
    p.PackageName = PackageName;
  else
    PackageName = p.PackageName;
  NameEdit->setText(p.PackageName);
  Desc->setText(p.Desc);
  Desc->setCursorPosition(0); // a long description is read from its start
  // These copies are what NameDescColor compares against, so the fields show as unchanged right
  // after a load.
  LoadedPackageName = p.PackageName;
  LoadedPackageDesc = p.Desc;
  NameDescColor();

  {
    // The blocker keeps clear() and addItem() from firing the box's selection handlers while the
    // list is half built; it is released at the closing brace.
    const QSignalBlocker quiet(LeadGroupBox);
    LeadGroupBox->clear();
    for (const TLeadGroupRec &lg : p.LeadGroups)
      LeadGroupBox->addItem(lg.Desc);
  }
  // A current group index outside the new package falls back to the first group; an empty package
  // still fails the second test and shows nothing.
  if (!Ed.HasGroup(Ed.CurLG))
    Ed.CurLG = 0;
  if (!Ed.HasGroup(Ed.CurLG))
    return; // a package without groups: nothing to show
  TLeadGroupRec &g = Ed.Group();
  const TEditorChoices c(*this);

  WriteChoice(c.Shape, g.Shape);
  // The generated controls are enabled for every style except ptOther, and the pin-1 dot buttons
  // are disabled for quad packages.
  EnableGeneratedControls(g.Shape != ptOther);
  for (QRadioButton *b : {P1DotTop, P1DotCenter, P1DotBottom, P1DotNone})
    b->setEnabled(g.Shape != ptQuad);
  WriteChoice(c.LType, g.LType);
  WriteChoice(c.LeadStyle, g.LeadStyle);

  // Quad and gull wing groups get fixed pin-1 captions whatever was stored; quad sets all three
  // buttons, gull wing only the third, so A and B keep the group's stored states.
  if (g.Shape == ptQuad) {
    g.Pin1PosACaption = QStringLiteral("Top Center");
    g.Pin1PosBCaption = QStringLiteral("Left Center");
    g.Pin1PosCCaption = QStringLiteral("Bottom Left");
    g.Pin1PosAVisible = g.Pin1PosAEnabled = true;
    g.Pin1PosBVisible = g.Pin1PosBEnabled = true;
    g.Pin1PosCVisible = g.Pin1PosCEnabled = true;
  } else if (g.Shape == ptGW) {
    g.Pin1PosCCaption = QStringLiteral("Bottom Left");
    g.Pin1PosCVisible = g.Pin1PosCEnabled = true;
  }
  // Applies one stored pin-1 button state in full: enabled, visible, checked through
  // SetRadioChecked, and caption.
  auto pin1 = [](QRadioButton *b, bool enabled, bool visible, bool checked, const QString &text) {
    b->setEnabled(enabled);
    b->setVisible(visible);
    SetRadioChecked(b, checked);
    b->setText(text);
  };
  pin1(Pin1PosABtn, g.Pin1PosAEnabled, g.Pin1PosAVisible, g.Pin1PosAChecked, g.Pin1PosACaption);
  pin1(Pin1PosBBtn, g.Pin1PosBEnabled, g.Pin1PosBVisible, g.Pin1PosBChecked, g.Pin1PosBCaption);
  pin1(Pin1PosCBtn, g.Pin1PosCEnabled, g.Pin1PosCVisible, g.Pin1PosCChecked, g.Pin1PosCCaption);

  // Cleared again so the choice writes below run with the handlers held, whatever the calls above
  // left the flag at.
  Ed.EventsEnabled = false;
  WriteChoice(c.PinLeadAlign, g.PinLeadAlign);
  WriteChoice(c.RowLeadAlign, g.RowLeadAlign);
  WriteChoice(c.OLWidthAlign, p.OLWidthAlign);
  WriteChoice(c.OLHeightAlign, p.OLHeightAlign);
  WriteChoice(c.PinNameStyle, g.PinNameStyle);
  WriteChoice(c.PinNumOrder, g.PinNumOrder);
  WriteChoice(c.PinColOrder, g.PinColOrder);
  WriteChoice(c.ConSides, g.ConSides);
  WriteChoice(c.DefaultToe, g.DefaultToe);
  WriteChoice(c.P1DotPos, p.P1DotPos);
  WriteChoice(c.PinShape, g.PinShape);
  // The slot box shows the group's slot: the regeneration below reads it.
  LeadShapeSlot->setEnabled(!g.LeadSMT);
  LeadShapeSlot->setChecked(g.Slot);
  WriteChoice(c.AppShape, g.AppShape);
  WriteChoice(c.DecalMaterial, g.DecalMaterial);
  Pin1Square->setChecked(p.Pin1Square);
  WriteChoice(c.BodyRect, p.BodyRect);
  CourtOutline->setChecked(p.CourtIncludeOutline);
  OLShowBox->setChecked(p.ShowOutline);
  P1Notch->setChecked(p.P1Notch);

  // Selecting the lead type recomputes the extensions from the rules; the
  // stored texts below then put the group's own values back.
  SelectIPCAndShow(g.DecalRuleName);

  // Written after SelectIPCAndShow so the group's stored extension and hole texts replace the ones
  // it computed from the rules.
  ToeSize->setText(g.ToeSizeText);
  HeelSize->setText(g.HeelSizeText);
  SideSize->setText(g.SideSizeText);
  BigHole->setText(g.BigHoleText);
  BigHoleRing->setText(g.BigHoleRingText);
  MedHole->setText(g.MedHoleText);
  MedHoleRing->setText(g.MedHoleRingText);
  SmallHoleRing->setText(g.SmallHoleRingText);
  PADRound->setText(g.PADRoundText);
  PlateThruBox->setChecked(g.Plated);
  WriteChoice(c.DefTHTPadShape, g.DefTHTPadShape);
  ToeBar->setValue(g.ToeSliderPos);
  HeelBar->setValue(g.HeelSliderPos);
  SideBar->setValue(g.SideSliderPos);

  // The pin count is stored as a number and shown through QString::number; the other sizes are
  // kept as the texts the user typed.
  PinCount->setText(QString::number(g.PinCount));
  RowCount->setText(g.RowCountText);
  PinPitch->setText(g.PinPitchText);
  RowPitch->setText(g.RowPitchText);
  XSize->setText(g.XSizeText);
  YSize->setText(g.YSizeText);

  OLWidth->setText(p.OLWidthText);
  OLHeight->setText(p.OLHeightText);
  LineWidth->setText(p.LineWidthText);
  P1DotDia->setText(p.P1DotDiaText);
  OutlineRound->setText(p.OutLineRoundText);
  PasteGasket->setText(g.PasteGasketText);
  PasteMinApp->setText(g.PasteMinAppText);
  PasteMinSpace->setText(g.PasteMinSpaceText);
  CourtX->setText(p.CourtXText);
  CourtY->setText(p.CourtYText);
  ConTopSideX->setText(g.ConTopXText);
  ConTopSideY->setText(g.ConTopYText);
  ConBotSideX->setText(g.ConBotXText);
  ConBotSideY->setText(g.ConBotYText);
  PartHeight->setText(p.PartHeightText);
  CenterWidth->setText(p.CenterWidthText);
  CenterHeight->setText(p.CenterHeightText);
  TopLenEdit->setText(g.TopLengthText);
  BotLenEdit->setText(g.BotLengthText);

  // The changed flag is cleared only after every field has been filled, so loading itself never
  // counts as an edit; SettingDefaults is cleared after FitView and before ReGenPackage, and the
  // handlers come back last.
  Ed.PackageChanged = false;
  LoadingPackage = false;
  FitView();
  SettingDefaults = false;
  ReGenPackage();
  Ed.EventsEnabled = true;
}

void TPackageEditForm::LeadGroupSelect(int32_t lg) {
  // An index outside the package's groups is ignored and leaves the current group as it was.
  if (!Ed.HasGroup(lg))
    return;
  Ed.EventsEnabled = false;
  Ed.CurLG = lg;
  // Setting the index here keeps the group box in step when the selection comes from code rather
  // than from the box.
  LeadGroupBox->setCurrentIndex(lg);
  TID_Package &p = Ed.CurPackage;
  TLeadGroupRec &g = Ed.Group();
  const TEditorChoices c(*this);

  PlateThruBox->setChecked(g.Plated);
  PinCount->setText(QString::number(g.PinCount));
  RowCount->setText(g.RowCountText);
  PinPitch->setText(g.PinPitchText);
  RowPitch->setText(g.RowPitchText);
  XSize->setText(g.XSizeText);
  YSize->setText(g.YSizeText);
  TopLenEdit->setText(g.TopLengthText);
  BotLenEdit->setText(g.BotLengthText);

  WriteChoice(c.LType, g.LType);
  WriteChoice(c.Shape, g.Shape);
  EnableGeneratedControls(g.Shape != ptOther);
  WriteChoice(c.LeadStyle, g.LeadStyle);
  // Recomputed from the buttons just written, so the slot box enablement below matches the group's
  // lead style.
  g.LeadSMT = !(lsTHTStrBtn->isChecked() || lsTHT90Btn->isChecked());

  // The notch box can only be changed while the gull wing style is selected.
  P1Notch->setEnabled(GullWingBtn->isChecked());
  Pin1Square->setChecked(p.Pin1Square);
  P1Notch->setChecked(p.P1Notch);

  auto pin1 = [](QRadioButton *b, bool enabled, bool visible, bool checked, const QString &text) {
    b->setEnabled(enabled);
    b->setVisible(visible);
    SetRadioChecked(b, checked);
    b->setText(text);
  };
  pin1(Pin1PosABtn, g.Pin1PosAEnabled, g.Pin1PosAVisible, g.Pin1PosAChecked, g.Pin1PosACaption);
  pin1(Pin1PosBBtn, g.Pin1PosBEnabled, g.Pin1PosBVisible, g.Pin1PosBChecked, g.Pin1PosBCaption);
  pin1(Pin1PosCBtn, g.Pin1PosCEnabled, g.Pin1PosCVisible, g.Pin1PosCChecked, g.Pin1PosCCaption);

  WriteChoice(c.PinShape, g.PinShape);
  LeadShapeSlot->setEnabled(!g.LeadSMT);
  LeadShapeSlot->setChecked(g.Slot);
  WriteChoice(c.PinLeadAlign, g.PinLeadAlign);
  WriteChoice(c.RowLeadAlign, g.RowLeadAlign);
  WriteChoice(c.PinNameStyle, g.PinNameStyle);
  WriteChoice(c.PinNumOrder, g.PinNumOrder);
  WriteChoice(c.PinColOrder, g.PinColOrder);
  WriteChoice(c.AppShape, g.AppShape);
  WriteChoice(c.DecalMaterial, g.DecalMaterial);
  WriteChoice(c.DefaultToe, g.DefaultToe);
  WriteChoice(c.ConSides, g.ConSides);

  // findText gives -1 when the group's rule name is not in the list, which leaves the lead type
  // box with no selection.
  IPCLeadType->setCurrentIndex(IPCLeadType->findText(g.DecalRuleName, Qt::MatchExactly));

  ToeSize->setText(g.ToeSizeText);
  HeelSize->setText(g.HeelSizeText);
  SideSize->setText(g.SideSizeText);
  ToeBar->setValue(g.ToeSliderPos);
  HeelBar->setValue(g.HeelSliderPos);
  SideBar->setValue(g.SideSliderPos);
  BigHole->setText(g.BigHoleText);
  BigHoleRing->setText(g.BigHoleRingText);
  MedHole->setText(g.MedHoleText);
  MedHoleRing->setText(g.MedHoleRingText);
  SmallHoleRing->setText(g.SmallHoleRingText);
  PADRound->setText(g.PADRoundText);
  // The group's own paste sizes, connection offsets and pad shape, so that
  // the next read does not hand the previous group's values to this one.
  PasteGasket->setText(g.PasteGasketText);
  PasteMinApp->setText(g.PasteMinAppText);
  PasteMinSpace->setText(g.PasteMinSpaceText);
  ConTopSideX->setText(g.ConTopXText);
  ConTopSideY->setText(g.ConTopYText);
  ConBotSideX->setText(g.ConBotXText);
  ConBotSideY->setText(g.ConBotYText);
  WriteChoice(c.DefTHTPadShape, g.DefTHTPadShape);

  // Reading the form straight back stores the pin-1 states and validates the group's values
  // through ReadEditFields, which sets PackageValid.
  FormToPackage();
  // The handlers come back whether or not the group's values read.
  Ed.EventsEnabled = true;
  // Regeneration runs only when the read succeeded; RefitView is cleared just before it.
  if (Ed.PackageValid) {
    Ed.RefitView = false;
    ReGenPackage();
  }
}

// NameEdit and Desc are tinted sky blue while empty or equal to their loaded text, and otherwise
// take the application's normal base colour for that field; for example, loaded "SOIC8" shows
// blue, "SOIC8A" normal, and clearing the field blue again.
void TPackageEditForm::NameDescColor() {
  auto colour = [](QLineEdit *field, const QString &loaded) {
    const bool unchanged = field->text().isEmpty() || field->text() == loaded;
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, unchanged ? UnchangedFieldColor
                                               : QApplication::palette(field).color(QPalette::Base));
    field->setPalette(palette);
  };
  colour(NameEdit, LoadedPackageName);
  colour(Desc, LoadedPackageDesc);
}

// ---- Change, click and key handlers --------------------------------------------------------

namespace {

// Whether the change of the field came from the user's key or paste: Qt
// marks a field modified by those and clears the mark when the program sets
// its text.
bool TypedInto(QObject *sender) {
  // qobject_cast yields null for senders that are not line edits, such as sliders or buttons, so
  // those changes never count as typed.
  const auto *field = qobject_cast<QLineEdit *>(sender);
  return field && field->isModified();
}

} // namespace

void TPackageEditForm::PinDataChange(QObject *sender) {
  // Read first, before anything below can set a field's text and clear its modified mark.
  const bool typed = TypedInto(sender);
  NameDescColor();
  Ed.PackageChanged = true;
  CloseBtn->setEnabled(true);
  // The description never regenerates the package, and no field does while handlers are held off;
  // the change flag and Close button are still updated in both cases.
  if (sender != Desc && Ed.EventsEnabled) {
    NoteFieldEdit(sender);
    RegenFor(typed);
    ForgetChangeWhenAsOpened();
  }
}

void TPackageEditForm::PinCountChange(QObject *sender) {
  const bool typed = TypedInto(sender);
  Ed.PackageChanged = true;
  // Besides the handler flag, the pin count also waits while a package loads or defaults are set,
  // since those steps write it before the other fields are ready.
  if (Ed.EventsEnabled && !LoadingPackage && !SettingDefaults) {
    NoteFieldEdit(sender);
    RegenFor(typed);
  }
}

// Marks the regeneration as typed when this call or any caller around it was typed: an outer typed
// call with an inner untyped one still sees true.
void TPackageEditForm::RegenFor(bool typed) {
  const bool typing = Typing_;
  Typing_ = typing || typed;
  // The scope guard puts the previous value back when the function leaves, including by an
  // exception from ReGenPackage.
  const auto restore = qScopeGuard([&] { Typing_ = typing; });
  ReGenPackage();
}

// A click only gives typed letters to the field; it changes nothing.
void TPackageEditForm::DescClick() {
  CommandKeysActive = false;
}

bool TPackageEditForm::DescKeyPress(QWidget *field, QKeyEvent *key) {
  // Return or Enter ends the edit and hands focus back to the form, reactivating the command keys;
  // the key is consumed by returning true.
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    setFocus();
    CommandKeysActive = true;
    EndFieldEdit(field);
    // Only the pin and row counts can drop pin names, so only they report it when the edit ends.
    if (field == PinCount || field == RowCount)
      ReportDroppedPinNames();
    return true;
  }
  // The text's own change marks the package (PinDataChange); a key that
  // changes nothing does not.
  if (field == Desc || field == NameEdit)
    return false;
  // Backspace and Escape always reach the field.
  if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Escape)
    return false;
  // Ctrl+A, Ctrl+V and the like are the field's own: some window systems
  // hand them over with the plain letter as their text, which is no typing
  // (Ctrl with Alt is AltGr on some, which does type).
  const Qt::KeyboardModifiers held = key->modifiers();
  if (held & (Qt::ControlModifier | Qt::MetaModifier) && !(held & Qt::AltModifier))
    return false;
  const QString text = key->text();
  // Only typed characters are filtered; cursor, editing and control keys stay the field's.
  if (text.size() != 1 || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7f)
    return false;
  const QChar typed = text.at(0);
  // Only ASCII a to z are raised to capitals, so 'g' becomes 'G' while accented or other letters
  // compare unchanged.
  const QChar upper = typed >= QLatin1Char('a') && typed <= QLatin1Char('z') ? typed.toUpper() : typed;
  // One of G, O, S, P or A opens the command window with the key's original text, and the key
  // never reaches the field.
  if (QStringLiteral("GOSPA").contains(upper)) {
    OpenCommandWindow(text);
    CommandKeysActive = true;
    setFocus();
    return true;
  }
  // A decimal comma is the decimal point, never dropped.
  if (typed == QLatin1Char(',')) {
    if (auto *edit = qobject_cast<QLineEdit *>(field))
      edit->insert(QStringLiteral("."));
    return true;
  }
  // Characters outside the number syntax are refused; a decimal point selects millimetres.
  return !QStringLiteral("0123456789/\\*-+.() ").contains(upper);
}

bool TPackageEditForm::EditorTabCtrlChanging() {
  // A value refused on locked pins sends the user to the unlock buttons.
  if (Ed.PackageValid || !LockRefusal.isEmpty())
    return true;
  QApplication::beep();
  return false;
}

void TPackageEditForm::PinShapeDetailsClick() {
  // The pin pad window is shown only while the box is checked and this form itself is visible;
  // with no pin pad window only the flag is kept.
  PinPadDetailsShow = PinShapeDetails->isChecked();
  if (PinPadForm)
    PinPadForm->setVisible(PinPadDetailsShow && isVisible());
}

void TPackageEditForm::ShowTopPinsBoxClick() {
  // Toggling the top pins only redraws the package with the arguments -1, 0, 0; nothing is
  // regenerated.
  DrawPackage(-1, 0, 0);
}

void TPackageEditForm::ShowBotPinsBoxClick() {
  // Same redraw as the top pins box, with the same arguments.
  DrawPackage(-1, 0, 0);
}
