#include "AVL_View.h"

#include "FormEvents.h"
#include "GlobalData.h"
#include "LoopEvents.h"
#include "Messages.h"
#include "PV_DMod.h"
#include "PartIndex.h"
#include "RunOnce.h"
#include "TW_Data.h"
#include "UtilText.h"
#include "VA4_Import.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStyle>
#include <QKeyEvent>
#include <QListWidget>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>

TSearchForm *SearchForm = nullptr;
TPartLookupHooks PartLookupHooks;

namespace {

const QString Unassigned = QStringLiteral("UNASSIGNED");

// A result row keeps its hit; blank rows hold none.
constexpr int PartNumRole = Qt::UserRole;
constexpr int DescRole = Qt::UserRole + 1;

bool PartsDatabaseConnected() {
  return PVData && PVData->PV6Connection.Connected();
}

TInputAim RowAim(TSearchForm *form);

} // namespace

QString LookupRowText(const TSrchResultRec &hit) {
  return hit.PartNum.leftJustified(LookupPartNumWidth, QLatin1Char(' '), true) +
         QStringLiteral("  ") + hit.Desc;
}

TPartPick PartPickOf(TDataTable &mrp, const QString &partNum, const QString &description) {
  TPartPick pick{partNum, description, Unassigned, Unassigned};
  if (partNum.isEmpty() || !mrp.Active() || !mrp.Locate(QStringLiteral("PartNum"), {partNum}))
    return pick;
  const QString package = mrp.FieldByName(QStringLiteral("Package")).AsString();
  const QString decal = mrp.FieldByName(QStringLiteral("PCBDecal")).AsString();
  if (!package.isEmpty())
    pick.Package = package;
  if (!decal.isEmpty())
    pick.PCBDecal = decal;
  return pick;
}

TSrchResultArray SearchPartIndex(const QString &text, int32_t range) {
  TSrchResultArray results;
  if (Index_Open(PartIndexer, PartIndexBasePath()))
    Index_SearchData(text, range, results);
  return results;
}

void TakeSearchSelection() {
  if (!SearchForm)
    return;
  TSearchForm &form = *SearchForm;
  const int row = form.SelectedRow();
  TSrchResultRec hit;
  // No part row highlighted (none, or a message row): said, as in the other
  // list windows, and nothing taken.
  if (!form.HitOfRow(row, hit)) {
    ShowMessage(QStringLiteral("Select a part in the list first."));
    return;
  }
  form.Selection->setText(form.SearchList->item(row)->text());
  const TPartPick pick = TW_Data ? PartPickOf(*TW_Data->MRPTable, hit.PartNum, hit.Desc)
                                 : TPartPick{hit.PartNum, hit.Desc, Unassigned, Unassigned};
  CallHook(PartLookupHooks.SetLineItemEdits, pick);
}

TSearchForm::TSearchForm(QWidget *parent) : QWidget(parent, Qt::Window) {
  setupUi(this);
  SetUpStartUpWindow(this, "SearchForm", QStringLiteral("AVL Search Screen"), "Search");
  EscapeClosesWindow(this);
  // The rows are padded columns; the headings use the same font and start
  // where the rows' text starts, so each stands over its column.
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  SearchList->setFont(fixed);
  PartNumberLabel->setFont(fixed);
  DescriptionLabel->setFont(fixed);
  const int textMargin = SearchList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, SearchList) + 1;
  HeadingsRow->setSpacing(0);
  HeadingsRow->setContentsMargins(SearchList->frameWidth() + textMargin, 0, 0, 0);
  PartNumberLabel->setFixedWidth(
      QFontMetrics(fixed).horizontalAdvance(QString(LookupPartNumWidth + 2, QLatin1Char(' '))));
  Selection->hide();
  SrchTimer = new QTimer(this);
  SrchTimer->setObjectName(QStringLiteral("SrchTimer"));
  SrchTimer->setInterval(50);

  connect(SrchDataBtn, &QPushButton::clicked, this,
          [this] { ShowingErrors([this] { SrchDataBtnClick(); }); });
  const std::pair<QRadioButton *, int32_t> ranges[] = {{P1Btn, 1}, {P5Btn, 5}, {P25Btn, 25}};
  for (const auto &[button, range] : ranges)
    connect(button, &QRadioButton::clicked, this,
            [this, range = range] { ShowingErrors([this, range] { RangeBtnClick(range); }); });
  connect(SearchStr, &QLineEdit::textChanged, this, [this] { SearchStrChange(); });
  connect(SrchTimer, &QTimer::timeout, this, [this] { ShowingErrors([this] { SrchTimerTimer(); }); });
  connect(SearchList, &QListWidget::itemClicked, this,
          [this] { ShowingErrors([this] { SearchListClick(); }); });
  connect(SearchList, &QListWidget::itemDoubleClicked, this,
          [this] { ShowingErrors([this] { SearchListDblClick(); }); });
  SearchList->installEventFilter(this);
  SearchList->viewport()->installEventFilter(this);
}

TSearchForm::~TSearchForm() = default;

void TSearchForm::ShowSrchResults(const TSrchResultArray &results) {
  if (results.empty())
    return;
  int32_t current = results.front().Weight;
  for (const TSrchResultRec &hit : results) {
    if (hit.Weight != current) {
      SearchList->addItem(QString());
      current = hit.Weight;
    }
    if (hit.Weight <= 0)
      continue;
    auto *item = new QListWidgetItem(LookupRowText(hit));
    item->setData(PartNumRole, hit.PartNum);
    item->setData(DescRole, hit.Desc);
    SearchList->addItem(item);
  }
}

void TSearchForm::ShowLookup(const QString &description) {
  SearchList->clear();
  SearchStr->setText(UpperCaseAscii(description));
  Selection->setText(description);
  ShowRestored(this);
}

int TSearchForm::SelectedRow() const {
  const QList<QListWidgetItem *> selected = SearchList->selectedItems();
  return selected.isEmpty() ? -1 : SearchList->row(selected.first());
}

bool TSearchForm::HitOfRow(int row, TSrchResultRec &hit) const {
  const QListWidgetItem *item = row >= 0 ? SearchList->item(row) : nullptr;
  if (!item || !item->data(PartNumRole).isValid())
    return false;
  hit.PartNum = item->data(PartNumRole).toString();
  hit.Desc = item->data(DescRole).toString();
  return true;
}

void TSearchForm::FormShow() {
  // The range in use and the button that shows it agree on every showing.
  SrchRange = 5;
  P5Btn->setChecked(true);
  Debounce.Reset();
  PartSrchResults.clear();
  missingDatabaseShown_ = false;
  skipNextActivation_ = false;
}

void TSearchForm::FormActivate() {
  // Without a parts database the import only says so: once per showing.
  bool import = true;
  if (!PartsDatabaseConnected()) {
    import = !missingDatabaseShown_;
    missingDatabaseShown_ = true;
  }
  SearchWithImport(import);
}

void TSearchForm::SrchDataBtnClick() {
  SearchWithImport(true);
}

void TSearchForm::SearchWithImport(bool import) {
  if (import && VA4_Form)
    VA4_Form->SynctoPV();
  SearchList->clear();
  if (SearchStr->text().isEmpty())
    return;
  PartSrchResults = SearchPartIndex(SearchStr->text(), SrchRange);
  ShowSrchResults(PartSrchResults);
}

void TSearchForm::RangeBtnClick(int32_t range) {
  Debounce.Reset();
  SrchRange = range;
  PartSrchResults.clear();
  SearchList->clear();
  if (SearchStr->text().isEmpty())
    return;
  PartSrchResults = SearchPartIndex(SearchStr->text(), SrchRange);
  ShowSrchResults(PartSrchResults);
}

void TSearchForm::SearchStrChange() {
  Debounce.TextChanged();
  if (!SrchTimer->isActive())
    SrchTimer->start();
}

void TSearchForm::SrchTimerTimer() {
  switch (Debounce.Tick(SearchStr->text().isEmpty())) {
  case TSearchDebounce::TStep::Search:
    PartSrchResults = SearchPartIndex(SearchStr->text(), SrchRange);
    break;
  case TSearchDebounce::TStep::Show:
    SearchList->clear();
    ShowSrchResults(PartSrchResults);
    break;
  case TSearchDebounce::TStep::None:
    break;
  }
}

void TSearchForm::SearchListClick() {
  const int row = SelectedRow();
  Selection->setText(row >= 0 ? SearchList->item(row)->text() : QString());
  TSrchResultRec hit;
  if (HitOfRow(row, hit))
    NotifySibling(hit.PartNum);
}

void TSearchForm::SearchListDblClick() {
  TakeSearchSelection();
}

void TSearchForm::FormClose() {
  SrchTimer->stop();
}

bool TSearchForm::event(QEvent *event) {
  if (event->type() == QEvent::WindowDeactivate) {
    if (activating_)
      lostWhileActivating_ = true;
    else
      skipNextActivation_ = false; // the user went elsewhere: come back, import again
  }
  const bool result = QWidget::event(event);
  if (event->type() == QEvent::WindowActivate)
    Activated();
  return result;
}

void TSearchForm::Activated() {
  // The import lets messages through: an activation meanwhile is this one.
  if (activating_)
    return;
  if (skipNextActivation_) {
    skipNextActivation_ = false;
    return;
  }
  {
    // The click that activated the window comes after the activation: the
    // import runs first and the click then acts, instead of being dropped
    // with the input that arrives while the import counts.
    // The import fills the list anew: a held click on a row goes to the
    // row of the same part, or nowhere when it is gone.
    const TInputHold hold(this, RowAim(this));
    activating_ = true;
    lostWhileActivating_ = false;
    ShowingErrors([this] { FormActivate(); });
    activating_ = false;
    // A box of the handler took the activation and gives it back when it closes.
    skipNextActivation_ = lostWhileActivating_ && !isActiveWindow();
  }
}

namespace {

TInputAim RowAim(TSearchForm *form) {
  QPointer<TSearchForm> self(form);
  TInputAim aim;
  // A click on a part names the part and where it was (the window's
  // coordinates); "" names no part there.
  aim.Target = [self](QPoint at) -> QVariant {
    if (!self)
      return {};
    QWidget *rows = self->SearchList->viewport();
    const QPoint inRows = rows->mapFrom(self.data(), at);
    if (!rows->rect().contains(inRows))
      return {}; // not on the list: delivered as it came
    const QListWidgetItem *item = self->SearchList->itemAt(inRows);
    const QVariant partNum = item ? item->data(PartNumRole) : QVariant();
    if (!partNum.isValid())
      return QString();
    return QVariantList{partNum.toString(), at};
  };
  aim.Find = [self](const QVariant &target) -> std::optional<QPoint> {
    const QVariantList aimed = target.toList();
    const QString partNum = aimed.value(0).toString();
    if (!self || partNum.isEmpty())
      return std::nullopt;
    QListWidget *list = self->SearchList;
    for (int row = 0; row < list->count(); ++row) {
      QListWidgetItem *item = list->item(row);
      if (item->data(PartNumRole).toString() == partNum)
        return self->KeepRowAt(item, aimed.value(1).toPoint());
    }
    return std::nullopt;
  };
  return aim;
}

} // namespace

QPoint TSearchForm::KeepRowAt(QListWidgetItem *item, QPoint was) {
  QListWidget *list = SearchList;
  QWidget *rows = list->viewport();
  const QPoint wasInRows = rows->mapFrom(this, was);
  list->scrollToItem(item);
  // The scroll moves the rows until the part stands at its old place again
  // (a few steps: the rows need not be equally high).
  QScrollBar *bar = list->verticalScrollBar();
  for (int step = 0; step < 4; ++step) {
    const QRect rect = list->visualItemRect(item);
    if (rect.contains(QPoint(rect.center().x(), wasInRows.y())))
      break;
    const int by = rect.center().y() - wasInRows.y();
    const int before = bar->value();
    if (list->verticalScrollMode() == QAbstractItemView::ScrollPerItem)
      bar->setValue(before + (by > 0 ? 1 : -1) * std::max(1, std::abs(by) / std::max(1, rect.height())));
    else
      bar->setValue(before + by);
    if (bar->value() == before)
      break; // at the end of the list: it cannot move further
  }
  const QRect rect = list->visualItemRect(item);
  if (rect.contains(QPoint(rect.center().x(), wasInRows.y()))) {
    movedAim_.reset();
    return was;
  }
  // The part is elsewhere now: the rest of a double click that still comes
  // to the old place would land on another part.
  movedAim_ = was;
  return list->viewport()->mapTo(this, rect.center());
}

bool TSearchForm::DropsRestOfMovedClick(QEvent *event) {
  switch (event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick: { // a double click's second press comes as the latter
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    const QPoint at = SearchList->viewport()->mapTo(this, mouse->position().toPoint());
    const ulong since = mouse->timestamp() - lastPressTime_;
    lastPressTime_ = mouse->timestamp();
    if (movedAim_ && (at - *movedAim_).manhattanLength() <=
                         2 * QGuiApplication::styleHints()->mouseDoubleClickDistance()) {
      const bool sameDoubleClick =
          since <= ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
      movedAim_.reset();
      droppingClick_ = sameDoubleClick;
    }
    return droppingClick_;
  }
  case QEvent::MouseButtonRelease:
    return std::exchange(droppingClick_, false);
  default:
    return false;
  }
}

void TSearchForm::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (!event->spontaneous())
    ShowingErrors([this] { FormShow(); });
}

void TSearchForm::closeEvent(QCloseEvent *event) {
  FormClose();
  QWidget::closeEvent(event);
}

bool TSearchForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == SearchList->viewport() && DropsRestOfMovedClick(event))
    return true;
  if (watched == SearchList && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ShowingErrors([] { TakeSearchSelection(); });
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
