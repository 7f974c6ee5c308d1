/*
 * Turns the point typed or picked into the SelectedX/SelectedY fields into job data when Execute
 * is pressed. Align moves GerberImage and adds the shift to the job's Gerber offsets. The top
 * component reference also shifts the outline, and every other checked item just takes the point.
 * The key filter keeps the two fields to digits and "-", and ExecuteButClick checks the text again
 * before using it. After a change, the Read Gerbers image, its controls, the reference points
 * shown and the board view are refreshed from the module state declared in ReadGerbers.h.
 */
#include "XYProcess.h"

#include "BoardView.h"
#include "Checked.h"
#include "GlobalData.h"
#include "Messages.h"
#include "OptionData.h"
#include "ReadGerbers.h"
#include "UtilText.h"

#include <QKeyEvent>
#include <QShowEvent>

#include <vector>

TXYEditForm *XYEditForm = nullptr;

void ShiftCurrentGerber(int32_t dx, int32_t dy) {
  // Worked on a copy of the numbers first: an overflow changes nothing.
  TID_DrawFileFormat &g = GerberImage;
  const int32_t n = g.UsedShapes();
  // Every shape's new position goes here first, so a CheckedSub that raises partway through leaves
  // no shape moved.
  std::vector<TPoint> moved(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    moved[size_t(i)] = {CheckedSub(g.Shapes[size_t(i)].X, dx),
                        CheckedSub(g.Shapes[size_t(i)].Y, dy)};
  // An image with no shapes keeps its extent untouched.
  if (n > 0) {
    // All four bounds are computed before any is stored, so an overflow in YMax leaves XMin
    // unchanged too.
    const int32_t xMin = CheckedSub(g.XMin, dx), xMax = CheckedSub(g.XMax, dx);
    const int32_t yMin = CheckedSub(g.YMin, dy), yMax = CheckedSub(g.YMax, dy);
    g.XMin = xMin, g.XMax = xMax, g.YMin = yMin, g.YMax = yMax;
  }
  // Reached only when every subtraction succeeded; e.g. dx = 100 moves a shape at X = 250 to X =
  // 150.
  for (int32_t i = 0; i < n; ++i) {
    g.Shapes[size_t(i)].X = moved[size_t(i)].X;
    g.Shapes[size_t(i)].Y = moved[size_t(i)].Y;
  }
}

TXYEditForm::TXYEditForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  setupUi(this);
  SetUpStartUpWindow(this, "XYEditForm", QStringLiteral("XY Assignment"), "XYEdit");
  connect(ExecuteBut, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { ExecuteButClick(); }); });
  // Routes the key presses of both fields through eventFilter.
  SelectedX->installEventFilter(this);
  SelectedY->installEventFilter(this);
}

bool TXYEditForm::eventFilter(QObject *watched, QEvent *event) {
  if ((watched == SelectedX || watched == SelectedY) && event->type() == QEvent::KeyPress) {
    // Only Backspace, "-" and the digits pass as text; the editing keys
    // (select all, copy, cut, paste, undo) work as in every field, a pasted
    // text is checked as a typed one when it is used.
    auto *key = static_cast<QKeyEvent *>(event);
    for (const QKeySequence::StandardKey editing :
         {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
          QKeySequence::Undo, QKeySequence::Redo})
      if (key->matches(editing))
        return QWidget::eventFilter(watched, event);
    // Keys without text (arrows, Delete, function keys) pass. Text longer than one character, or
    // any other single character, is swallowed: "7" and "-" reach the field, "a" does not.
    const QString text = key->text();
    if (!text.isEmpty() && key->key() != Qt::Key_Backspace &&
        !(text.size() == 1 &&
          (text[0] == u'-' || (text[0] >= u'0' && text[0] <= u'9'))))
      return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TXYEditForm::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Only shows started by the program refresh the fields, not spontaneous ones such as a restore
  // from the system.
  if (!event->spontaneous())
    ShowingErrors([this] { FormShow(); });
}

void TXYEditForm::FormShow() {
  ShowComponentRefs();
}

void TXYEditForm::ShowComponentRefs() {
  TCRXLoc->setText(QString::number(TopCompRef.X));
  TCRYLoc->setText(QString::number(TopCompRef.Y));
  TCRLValid->setChecked(TopCompRefSet);
  BCRXLoc->setText(QString::number(BotCompRef.X));
  BCRYLoc->setText(QString::number(BotCompRef.Y));
  BCRLValid->setChecked(BotCompRefSet);
}

void TXYEditForm::ResetForJob() {
  SelectedX->setText(QStringLiteral("0"));
  SelectedY->setText(QStringLiteral("0"));
  for (QCheckBox *box : {AlignGerberCB, TopCompRefCB, TopFid1CB, TopFid2CB, TopBadMarkCB,
                         BotCompRefCB, BotFid1CB, BotFid2CB, BotBadMarkCB})
    box->setChecked(false);
  ShowComponentRefs();
}

void TXYEditForm::ExecuteButClick() {
  // Text that is not an integer makes the click do nothing, with no message.
  if (!IsIntStr(SelectedX->text()) || !IsIntStr(SelectedY->text()))
    return;
  // Aligning moves the image shown onto the point picked on it: with no
  // image there is nothing to move, and the offsets would shift every layer.
  if (AlignGerberCB->isChecked() && GerberImage.ShapeCount <= 0) {
    ShowMessage(QStringLiteral("No Gerber image to align: pick a layer and a point on it first."));
    return;
  }
  JobModified = true;
  const int32_t x = TrimBlanks(SelectedX->text()).toInt();
  const int32_t y = TrimBlanks(SelectedY->text()).toInt();
  // Old offsets count only while they are on: the image was read without
  // them otherwise.
  const TJobOptions &o = JobOptions;
  // Example: offsets on as "100" and "-50" and the point (30, 20): the image moves by (-30, -20)
  // and the offsets become "130" and "-30".
  const bool offsetsOn = o.GerberOffsetsValid;
  const int32_t oldX = offsetsOn && IsIntStr(o.GerberXOffset) ? TrimBlanks(o.GerberXOffset).toInt() : 0;
  const int32_t oldY = offsetsOn && IsIntStr(o.GerberYOffset) ? TrimBlanks(o.GerberYOffset).toInt() : 0;

  if (AlignGerberCB->isChecked()) {
    ShiftCurrentGerber(x, y);
    const int32_t newX = CheckedAdd(x, oldX), newY = CheckedAdd(y, oldY);
    EditJobOptions([&](TJobOptions &options) {
      options.GerberXOffset = QString::number(newX);
      options.GerberYOffset = QString::number(newY);
      options.GerberOffsetsValid = true;
    });
    // The image stays where it was on screen.
    GerberViewOffsetX -= x;
    GerberViewOffsetY -= y;
    if (Read274Form) {
      GerberAnchorX = Read274Form->RS274Image->Picture.width() / 2;
      GerberAnchorY = Read274Form->RS274Image->Picture.height() / 2;
    }
    SelectedX->setText(QStringLiteral("0"));
    SelectedY->setText(QStringLiteral("0"));
    // The picked shape's coordinates no longer match the moved image.
    ResetGerberSelection();
    AlignGerberCB->setChecked(false);
  }
  if (TopCompRefCB->isChecked()) {
    // Only the top reference moves the outline, by the old reference minus the new point: old
    // (500, 400) and point (100, 100) give (400, 300). The bottom reference is handled in the
    // table below.
    OffsetOutline(CheckedSub(TopCompRef.X, x), CheckedSub(TopCompRef.Y, y));
    TopCompRef = {x, y};
    TopCompRefSet = true;
    TopCompRefCB->setChecked(false);
  }
  // Each checked box copies the same (x, y) into its point and marks it set. Several boxes may be
  // checked at once, and all of them take the point.
  struct TItem {
    QCheckBox *Box;
    TPoint *Point;
    bool *Set;
  };
  const TItem items[] = {
      {TopFid1CB, &TopFid1, &TopFid1Set},         {TopFid2CB, &TopFid2, &TopFid2Set},
      {TopBadMarkCB, &TopBadMark, &TopBadMarkSet}, {BotCompRefCB, &BotCompRef, &BotCompRefSet},
      {BotFid1CB, &BotFid1, &BotFid1Set},         {BotFid2CB, &BotFid2, &BotFid2Set},
      {BotBadMarkCB, &BotBadMark, &BotBadMarkSet},
  };
  for (const TItem &item : items)
    if (item.Box->isChecked()) {
      *item.Point = {x, y};
      *item.Set = true;
      item.Box->setChecked(false);
    }

  ResetGerberSelection();
  // -1 redraws at the current zoom, so the view does not jump back to fit.
  DrawGerberImage(-1);
  UpdateRead274Controls();
  ShowComponentRefs();
  // The extents are computed before RefreshBoardView so that the view draws with the new reference
  // and outline.
  ComputeBoardExtents();
  RefreshBoardView();
  if (Read274Form && Read274Form->isVisible())
    Read274Form->activateWindow();
}
