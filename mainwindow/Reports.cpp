// The report table, the bills of materials and the kitting labels.

#include "Reports.h"

#include "BuildInfo.h"
#include "FileChoice.h"
#include "GlobalData.h"
#include "OptionData.h"
#include "LineItems.h"
#include "MainScrn.h"
#include "MainScrnImport.h"
#include "Messages.h"
#include "PrintedPages.h"
#include "PV_DMod.h"
#include "PackRec.h"
#include "TW_Data.h"
#include "CheckedFile.h"
#include "UtilFiles.h"
#include "UtilRefDes.h"
#include "UtilText.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolBar>

#include <SQLiteCpp/SQLiteCpp.h>
#include <limits>
#include <optional>
#include <tuple>

namespace {

// Part numbers are compared upper-cased against this, so "unassigned" or "Unassigned" in the BOM
// counts as unassigned too.
const QString kUnassigned = QStringLiteral("UNASSIGNED");

// Turns a plain literal into a QString by Latin-1; used for field names, titles and report
// variable names.
QString S(const char *text) {
  return QString::fromLatin1(text);
}

// The parts-database copy's sort code of a part number; none when the part
// number is not there.
class TMrpSortCodes {
public:
  // A miss is cached as an empty optional as well, so a part number absent from the parts database
  // is queried at most once per object. Each FillReportTable call makes its own object, so answers
  // last for one fill.
  std::optional<QString> Find(const QString &partNum) {
    auto it = cache_.constFind(partNum);
    if (it != cache_.constEnd())
      return *it;
    std::optional<QString> code;
    // With no data module or an inactive MRP table nothing is queried, and the part number is
    // cached as having no sort code.
    if (TW_Data && TW_Data->MRPTable->Active()) {
      // The statement is prepared on the first lookup only and then reused; reset before binding
      // clears the previous run.
      if (!query_)
        query_ = std::make_unique<SQLite::Statement>(
            TW_Data->Connection.Db(),
            "SELECT COALESCE(SortCode, '') FROM \"MRPTable\" WHERE PartNum = ?");
      query_->reset();
      query_->bind(1, partNum.toStdString());
      if (query_->executeStep())
        code = QString::fromUtf8(query_->getColumn(0).getText());
      // Reset again after the step so the statement holds no open result while it sits in the
      // object.
      query_->reset();
    }
    cache_.insert(partNum, code);
    return code;
  }

private:
  std::unique_ptr<SQLite::Statement> query_;
  QHash<QString, std::optional<QString>> cache_;
};

// Whether the package library holds the package (remembered per fill).
class TLibraryPackages {
public:
  // The cache key is the ASCII upper-cased package, so "sot23" and "SOT23" share one entry, while
  // the lookup itself passes the name as given.
  bool Has(const QString &package) {
    const QString key = UpperCaseAscii(package);
    auto it = cache_.constFind(key);
    if (it != cache_.constEnd())
      return *it;
    bool found = false;
    // A missing package connection or an inactive package table counts as not found, and that
    // answer is cached too.
    if (PVData && PVData->PKDataConnection.Connected() && PVData->PackTable &&
        PVData->PackTable->Active()) {
      TPackageRec rec;
      PackFind(*PVData, package, rec);
      // PackFind fills rec; an empty Package afterwards means the library has no such package.
      found = !rec.Package.isEmpty();
    }
    cache_.insert(key, found);
    return found;
  }

private:
  QHash<QString, bool> cache_;
};

// Decides whether one BOM part belongs to a section. Parts outside the BOM never do.
bool Accepted(const TBOM_Rec &part, const TReportFilter &f) {
  if (!part.InBOM)
    return false;
  // The placement tests run for a stuffed part, or for any part when NotStuffed is off. Example:
  // with only NotStuffed set, an unstuffed part skips them and passes, while a stuffed part enters
  // them and fails because Mach and Hand are both false.
  if (part.Stuffed || !f.NotStuffed) {
    // An H anywhere in Placed marks a hand-placed part; any other part is taken as machine-placed.
    const bool hand = part.Placed.contains(u'H');
    // Without NotStuffed every unstuffed part is refused here. A side other than "T" or "B" passes
    // both side tests.
    if (!part.Stuffed || (part.Side == u"T" && !f.Top) || (part.Side == u"B" && !f.Bot) ||
        (hand && !f.Hand) || (!hand && !f.Mach) || (part.SMT_Part && !f.SMT) ||
        (!part.SMT_Part && !f.THT))
      return false;
  }
  // UnAssignedPN and AssignedPN narrow the result after the placement tests; with both off, part
  // numbers do not matter.
  const bool unassigned = UpperCaseAscii(part.PartNum) == kUnassigned;
  if (f.UnAssignedPN && !unassigned)
    return false;
  if (f.AssignedPN && unassigned)
    return false;
  return true;
}

// The section code that starts a row's Type and picks its band colour: "S" for the not-stuffed and
// unassigned sections, "M" when both sides are taken, otherwise the part's own side.
QString SectionCode(const TReportFilter &f, const TBOM_Rec &part) {
  if (f.NotStuffed || f.UnAssignedPN)
    return S("S");
  if (f.Top && f.Bot)
    return S("M");
  return part.Side;
}

// Characters below a space become spaces and the ends are trimmed, so a row never prints control
// characters from the reference text.
QString CleanRefDes(QString text) {
  for (QChar &c : text)
    if (c < QChar(u' '))
      c = u' ';
  return text.trimmed();
}

// The report table that every fill and every report event reads or writes.
TDataTable &Table() {
  return *TW_Data->ReportTable;
}

// Without the build information window the board count is 1.
int32_t CurrentBoards() {
  return BuildInfoForm ? BuildInfoForm->Boards() : 1;
}

// A function-local static, so the hook exists on first use and is shared by the setter and
// ShowReportPreview.
TReportPreviewHook &PreviewHook() {
  static TReportPreviewHook hook;
  return hook;
}

} // namespace

void ClearReportOptions(TReportFilter &filter) {
  filter = TReportFilter();
}

// Each line item gives at most one row, built from its first accepted part; Count is the number of
// accepted parts, not the whole item.
void FillReportTable(int32_t &counter, const TReportFilter &filter, const QString &title) {
  TDataTable &t = Table();
  // Only the first section of a run creates the table; later sections append to it and keep
  // numbering from where the counter stopped.
  if (counter == 0) {
    CreateReportTable(t);
    counter = 1;
  }
  TMrpSortCodes mrp;
  TLibraryPackages packs;
  // The guard object below re-enables controls when the function leaves, including when it leaves
  // through an exception.
  t.DisableControls();
  struct TEnable {
    TDataTable &t;
    ~TEnable() { t.EnableControls(); }
  } enable{t};
  // Field positions are looked up once, before the loop, rather than by name for every row.
  const int fFind = t.FieldIndex(S("Find")), fCount = t.FieldIndex(S("Count")),
            fRefDes = t.FieldIndex(S("Ref_Des")), fType = t.FieldIndex(S("Type")),
            fPartNum = t.FieldIndex(S("Part_Number")), fBarCode = t.FieldIndex(S("BarCode")),
            fPartOK = t.FieldIndex(S("PartOK")), fSortCode = t.FieldIndex(S("SortCode")),
            fMark = t.FieldIndex(S("MarkChar")), fDesc = t.FieldIndex(S("Description")),
            fValue = t.FieldIndex(S("Value")), fPackage = t.FieldIndex(S("Package")),
            fDecal = t.FieldIndex(S("PCBDecal")), fStuffed = t.FieldIndex(S("Stuffed"));
  const QString quotedTitle = QuoteStr(title);
  for (const TLI_Rec &item : LineItems) {
    QStringList refs;
    const TBOM_Rec *first = nullptr;
    for (int32_t index : item.ItemIndex) {
      // Out-of-range indexes into BOMArray are skipped rather than read.
      if (index < 0 || size_t(index) >= BOMArray.size())
        continue;
      const TBOM_Rec &part = BOMArray[size_t(index)];
      if (!Accepted(part, filter))
        continue;
      if (!first)
        first = &part;
      refs << part.RefStr;
    }
    // Items with no accepted part are dropped, and so are items whose joined reference text is one
    // character or less.
    if (!first || refs.join(u' ').size() <= 1)
      continue;
    const TBOM_Rec &part = *first;
    const bool unassigned = UpperCaseAscii(part.PartNum) == kUnassigned;
    // An unassigned part is listed under its BOM value; its bar-code key is the upper-cased value
    // and package, e.g. "10K 0603", so equal values in different packages stay apart.
    const QString partNumber = unassigned ? part.BOM_Value : part.PartNum;
    const QString key =
        unassigned ? UpperCaseAscii(part.BOM_Value + u' ' + part.Package) : part.PartNum;
    // PartOK records only whether the parts database knows the number. A known sort code that
    // SplitSortCode cannot split is printed as a fixed text; an unknown number prints the part
    // number itself.
    const std::optional<QString> sortCode = mrp.Find(partNumber);
    QString sortText = partNumber;
    if (sortCode) {
      QString type, value, cell;
      sortText = SplitSortCode(*sortCode, type, value, cell) ? *sortCode : S("Noce");
    }
    // "*" marks a stuffed, machine-placed SMT part whose package the library lacks; the bill
    // appends it to the Find number.
    const bool mark = part.Stuffed && part.SMT_Part && !part.Placed.contains(u'H') &&
                      !packs.Has(part.Package);
    t.Append();
    t.Field(fFind).SetAsInteger(counter);
    t.Field(fCount).SetAsInteger(refs.size());
    t.Field(fRefDes).SetAsString(CleanRefDes(refs.join(QStringLiteral(", "))));
    // For example "T  " followed by the quoted title; ReportTypeTitle takes the title back out for
    // page headings.
    t.Field(fType).SetAsString(SectionCode(filter, part) + QStringLiteral("  ") + quotedTitle);
    t.Field(fPartNum).SetAsString(partNumber);
    t.Field(fBarCode).SetAsString(MakeBarCode(key, refs.join(u' '), part.Desc));
    t.Field(fPartOK).SetAsBoolean(sortCode.has_value());
    t.Field(fSortCode).SetAsString(sortText);
    t.Field(fMark).SetAsString(mark ? S("*") : S("1"));
    t.Field(fDesc).SetAsString(part.Desc);
    t.Field(fValue).SetAsString(part.BOM_Value);
    t.Field(fPackage).SetAsString(part.Package);
    t.Field(fDecal).SetAsString(part.PCBDecal);
    t.Field(fStuffed).SetAsBoolean(part.Stuffed);
    t.Post();
    // The caller's counter advances per row, so Find stays unique across every section of the run.
    ++counter;
  }
}

// Two sections share one counter: assigned part numbers first, then the unassigned ones.
void FillPurchasingSections() {
  int32_t counter = 0;
  TReportFilter f;
  f.Top = f.Bot = f.Mach = f.Hand = f.SMT = f.THT = true;
  f.AssignedPN = true;
  FillReportTable(counter, f, S("Machine and Hand, SMT and Thru Hole, Top and Bottom"));
  f.AssignedPN = false;
  f.UnAssignedPN = true;
  FillReportTable(counter, f, S("UnAssigned Part Numbers"));
  // Ordered by section and part number, then numbered in that order.
  TDataTable &t = Table();
  // Bookmarks are gathered in the new index order before any edit, so the renumbering follows the
  // order as it stood after sorting, 1, 2, 3 and so on.
  t.SetIndexName(S("PurPartNumIndx"));
  std::vector<int64_t> rows;
  for (t.First(); !t.Eof(); t.Next())
    rows.push_back(t.Bookmark());
  t.DisableControls();
  int32_t find = 0;
  for (int64_t row : rows) {
    t.GotoBookmark(row);
    t.Edit();
    t.FieldByName(S("Find")).SetAsInteger(++find);
    t.Post();
  }
  t.EnableControls();
  // Back on the Find index, so the table now reads in the new number order.
  t.SetIndexName(S("FindIndx"));
  t.First();
}

// Not-stuffed parts first, then four hand sections (SMT top, SMT bottom, through-hole top,
// through-hole bottom), then the machine parts, all numbered by one counter.
void FillAssemblySections() {
  int32_t counter = 0;
  TReportFilter f;
  f.NotStuffed = true;
  FillReportTable(counter, f, S("Parts Not Stuffed"));
  const QString smtHand = S("SMT Hand Parts  RED = Top");
  const QString thtHand = S("Thru Hole Hand Parts RED = Top");
  // The title is held by reference; both referenced strings live until the loop ends.
  const struct {
    const QString &title;
    bool top, bot, mach, hand, smt, tht;
  } sections[] = {{smtHand, true, false, false, true, true, false},
                  {smtHand, false, true, false, true, true, false},
                  {thtHand, true, false, false, true, false, true},
                  {thtHand, false, true, false, true, false, true}};
  for (const auto &s : sections) {
    ClearReportOptions(f);
    f.Top = s.top;
    f.Bot = s.bot;
    f.Mach = s.mach;
    f.Hand = s.hand;
    f.SMT = s.smt;
    f.THT = s.tht;
    FillReportTable(counter, f, s.title);
  }
  // Hand stays false here, so only parts without an H in Placed enter, on both sides, SMT and
  // through-hole alike.
  ClearReportOptions(f);
  f.Top = f.Bot = f.Mach = f.SMT = f.THT = true;
  FillReportTable(counter, f, S("SMT Machine Parts"));
  // No index is set, so rows read back in the order they were appended, which is Find order.
  Table().SetIndexName(QString());
  Table().First();
}

bool FillLabelSections(const TBuildChoices &choices) {
  int32_t counter = 0;
  // The table is created here and the counter starts at 1, so FillReportTable never recreates it
  // between sections, and an empty table remains when no choice is set.
  CreateReportTable(Table());
  counter = 1;
  const QString title = S("BarCode Lablels");
  TReportFilter f;
  // Each section takes the sides chosen in the build window; the lambda clears the filter first so
  // no flag carries over from the last section.
  auto section = [&](bool mach, bool hand, bool smt, bool tht) {
    ClearReportOptions(f);
    f.Top = choices.Top;
    f.Bot = choices.Bottom;
    f.Mach = mach;
    f.Hand = hand;
    f.SMT = smt;
    f.THT = tht;
    FillReportTable(counter, f, title);
  };
  if (choices.Machine)
    section(true, false, true, false);
  if (choices.HandSmt)
    section(false, true, true, false);
  // With both Mach and Hand set, this section takes machine-placed and hand-placed through-hole
  // parts alike.
  if (choices.HandTht)
    section(true, true, false, true);
  Table().SetIndexName(QString());
  Table().First();
  return !Table().IsEmpty();
}

// Drops the first field, the section code, and answers the second, the title FillReportTable wrote
// after it.
QString ReportTypeTitle(const QString &type) {
  QString line = type;
  NextField(line);
  return NextField(line);
}

// The product is computed in 64 bits, so it cannot overflow while being tested. Example: Count 3
// with 1,000,000,000 boards gives 3,000,000,000, above 2,147,483,647, and nothing is printed.
bool BoardProductsFit(int32_t boards) {
  TDataTable &t = Table();
  const int64_t bookmark = t.Bookmark();
  for (t.First(); !t.Eof(); t.Next()) {
    const int64_t count = t.FieldByName(S("Count")).AsInteger();
    if (count * int64_t(boards) > std::numeric_limits<int32_t>::max()) {
      const QString partNumber = t.FieldByName(S("Part_Number")).AsString();
      // On refusal the cursor returns to where it was; on success it is left on the first row.
      t.GotoBookmark(bookmark);
      ShowMessage(QStringLiteral("The board count %1 times the %2 parts of %3 is too large to "
                                 "print. Nothing was printed.")
                      .arg(boards)
                      .arg(count)
                      .arg(partNumber));
      return false;
    }
  }
  t.First();
  return true;
}

// The stamp reads job name, file name, boards, then the sides, a dash and the build modes.
// Example: 5 boards, top only, machine only gives "5T-M". After the dash, T means hand
// through-hole.
TReportContext CurrentReportContext() {
  TReportContext c;
  c.Boards = CurrentBoards();
  c.UserJobName = JobOptions.UserJobName;
  c.JobFileName = QFileInfo(JobFileName).fileName();
  const TBuildChoices choices = BuildInfoForm ? BuildInfoForm->Choices() : TBuildChoices();
  QString stamp = c.UserJobName + QStringLiteral("  ") + c.JobFileName + QStringLiteral("  ") +
                  QString::number(c.Boards);
  if (choices.Top)
    stamp += u'T';
  if (choices.Bottom)
    stamp += u'B';
  stamp += u'-';
  if (choices.Machine)
    stamp += u'M';
  if (choices.HandSmt)
    stamp += u'H';
  if (choices.HandTht)
    stamp += u'T';
  stamp += QStringLiteral("  ") +
           QDateTime::currentDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm:ss"));
  // Only the last 58 characters are kept, so a long stamp loses its start and keeps the date and
  // time.
  c.Stamp = stamp.size() > 58 ? stamp.right(58) : stamp;
  return c;
}

namespace {

// Band colours by the first letter of the section code.
QColor TypeColor(const QString &type) {
  // An empty Type is treated as a space and gets the default colour, as "M" rows do.
  switch (type.isEmpty() ? u' ' : type.at(0).unicode()) {
  case u'T':
    return QColor(255, 216, 216);
  case u'B':
    return QColor(216, 216, 255);
  case u'S':
    return QColor(228, 228, 228);
  default:
    return QColor(228, 239, 228);
  }
}

// Page heading with job, count, sides, date, time and "Page n of N", then column heads whose x
// positions match the detail cells below.
void BuildBillLayout(TReport &r) {
  r.Page = TReportPageSetup{850, 1100, 25, 25, 40, 40};
  TReportBand &h = r.PageHeader;
  h.Name = S("PageHeaderBand1");
  h.Height = 96;
  h.AddText({0, 0, 110, 18}, S("Job Name:"), 10, true);
  h.AddVar({110, 0, 460, 18}, S("ExprVarBrdName"), 10);
  h.AddText({0, 20, 110, 18}, S("Build Count:"), 10, true);
  h.AddVar({110, 20, 200, 18}, S("ExprVarBrdCount"), 10);
  h.AddText({0, 40, 110, 18}, S("Build Sides:"), 10, true);
  h.AddVar({110, 40, 460, 18}, S("ExprVarTitle"), 10);
  h.AddText({590, 0, 55, 18}, S("Date:"), 10, true);
  h.AddVar({645, 0, 155, 18}, S("ExprVarDate"), 10);
  h.AddText({590, 20, 55, 18}, S("Time:"), 10, true);
  h.AddVar({645, 20, 155, 18}, S("ExprVarTime"), 10);
  h.AddText({590, 40, 55, 18}, S("Page:"), 10, true);
  h.AddVar({645, 40, 45, 18}, S("ExprVarPageCnt"), 10);
  h.AddText({690, 40, 25, 18}, S("of"), 10);
  h.AddVar({715, 40, 85, 18}, S("ExprVarPageTotal"), 10);
  const struct {
    const char *text;
    double x, w;
  } heads[] = {{"Find-TC", 0, 70},    {"Count", 66, 50},      {"Ref_Des", 120, 180},
               {"Part_Number", 300, 130}, {"Sort Code", 430, 140}, {"Description", 570, 230}};
  for (const auto &c : heads)
    h.AddText({c.x, 72, c.w, 18}, S(c.text), 9, true);
  h.AddLine({0, 92}, {800, 92});

  TReportBand &d = r.Detail;
  d.Name = S("DetailBand1");
  d.Height = 17;
  // Every cell is printed whole: the row grows to hold the tallest.
  for (const auto &[var, x, w] : {std::tuple{"ExprVarFind", 2.0, 62.0},
                                  std::tuple{"ExprVarCnt", 66.0, 50.0},
                                  std::tuple{"Ref_Des", 120.0, 178.0},
                                  std::tuple{"Part_Number", 300.0, 128.0},
                                  std::tuple{"SctSortCodeLbl", 430.0, 138.0},
                                  std::tuple{"Description", 570.0, 230.0}}) {
    TReportItem &item = d.AddVar({x, 1, w, 15}, S(var), 8);
    item.Grow = true;
  }
}

// The events of a bill over the report table.
void BindBillEvents(TReport &r, const TReportContext &context) {
  // Events keep a raw pointer to the report, so they are only valid while that report lives.
  TReport *rp = &r;
  // Shared by the events that capture it, so it lives as long as they do. It holds the Type of the
  // last printed row, so the band colour changes only when a new section starts.
  auto state = std::make_shared<QString>(); // ExprVarLastType
  const int32_t boards = context.Boards;
  r.SetVar(S("ExprVarDate"), QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")));
  r.SetVar(S("ExprVarTime"), QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
  // Starts at the first row, resets the remembered Type so the first row sets a colour, and
  // answers false for an empty table so nothing prints.
  r.DataStart = [rp, state, context] {
    TDataTable &t = Table();
    t.First();
    rp->SetVar(S("ExprVarTitle"), ReportTypeTitle(t.FieldByName(S("Type")).AsString()));
    state->clear();
    rp->SetVar(S("ExprVarBrdName"), context.UserJobName + QStringLiteral("    ") + context.JobFileName);
    rp->SetVar(S("ExprVarBrdCount"), QString::number(context.Boards));
    return !t.Eof();
  };
  r.DataFetch = [] { return !Table().Eof(); };
  // A change of title starts a new page, and the heading then shows the new title; the page
  // header's AfterPrint turns the break off again.
  r.DataSkip = [rp] {
    TDataTable &t = Table();
    t.Next();
    if (t.Eof())
      return;
    const QString title = ReportTypeTitle(t.FieldByName(S("Type")).AsString());
    if (title != rp->Var(S("ExprVarTitle"))) {
      rp->Detail.NewPage = true;
      rp->SetVar(S("ExprVarTitle"), title);
    }
  };
  r.PageHeader.BeforePrint = [rp] {
    TDataTable &t = Table();
    if (!t.Eof())
      rp->SetVar(S("ExprVarTitle"), ReportTypeTitle(t.FieldByName(S("Type")).AsString()));
    rp->SetVar(S("ExprVarPageCnt"), QString::number(rp->PageNumber()));
    // During the first pass PageTotal is overwritten on every page, so it ends as the last page
    // number; the second pass prints it as "of N".
    if (rp->FirstPass())
      rp->SetVar(S("PageTotal"), QString::number(rp->PageNumber()));
    rp->SetVar(S("ExprVarPageTotal"), rp->Var(S("PageTotal")));
  };
  r.PageHeader.AfterPrint = [rp] { rp->Detail.NewPage = false; };
  r.Detail.BeforePrint = [rp, state, boards] {
    TDataTable &t = Table();
    const QString partNumber = t.FieldByName(S("Part_Number")).AsString();
    QString find = QString::number(t.FieldByName(S("Find")).AsInteger());
    // Marked rows get a star after the Find number; other rows may get the tray cell from the main
    // tree hook when one is set and answers a non-empty label.
    if (t.FieldByName(S("MarkChar")).AsString() == u"*") {
      find += u'*';
    } else {
      const QString cell = MainTreeHooks.FindTrayLabel ? MainTreeHooks.FindTrayLabel(partNumber)
                                                       : QString();
      if (!cell.isEmpty())
        find += u' ' + cell;
    }
    QString type, value, cell;
    rp->SetVar(S("SctSortCodeLbl"),
               SplitSortCode(t.FieldByName(S("SortCode")).AsString(), type, value, cell)
                   ? cell + u' ' + type + u' ' + value
                   : S("None"));
    rp->SetVar(S("ExprVarFind"), find);
    // The printed count is per board times the board count, computed in 64 bits; BoardProductsFit
    // can test the same product beforehand.
    rp->SetVar(S("ExprVarCnt"),
               QString::number(int64_t(t.FieldByName(S("Count")).AsInteger()) * boards));
    rp->SetVar(S("Ref_Des"), t.FieldByName(S("Ref_Des")).AsString());
    rp->SetVar(S("Part_Number"), partNumber);
    rp->SetVar(S("Description"), t.FieldByName(S("Description")).AsString());
    const QString rowType = t.FieldByName(S("Type")).AsString();
    if (rowType != *state) {
      *state = rowType;
      rp->Detail.Color = TypeColor(rowType);
    }
  };
}

// Two labels side by side per detail row: the left at x 0, the right at x 405, with variable names
// ending in 1 or 2.
void BuildLabelLayout(TReport &r) {
  r.Page = TReportPageSetup{850, 1100, 25, 25, KitLableYOffset * 100.0, 25};
  TReportBand &d = r.Detail;
  d.Name = S("DetailBand");
  d.Height = 205;
  for (int side = 1; side <= 2; ++side) {
    const double x = side == 1 ? 0 : 405;
    const QString n = QString::number(side);
    d.AddVar({x + 5, 2, 390, 12}, S("SctvarFileDate") + n, 6);
    // An empty label (the right one beside a last odd row) prints nothing.
    d.AddBox({x + 5, 18, 70, 52}, 10).ShownWith = S("ExprVarPCnt") + n;
    TReportItem &qty = d.AddText({x + 5, 20, 70, 16}, S("Qty"), 8);
    qty.Align = Qt::AlignHCenter | Qt::AlignTop;
    qty.ShownWith = S("ExprVarPCnt") + n;
    d.AddVar({x + 5, 38, 70, 26}, S("ExprVarPCnt") + n, 14, true).Align =
        Qt::AlignHCenter | Qt::AlignTop;
    d.AddVar({x + 85, 18, 220, 24}, S("ExprVarPNum") + n, 13, true);
    d.AddVar({x + 310, 18, 85, 24}, S("SctEdgeCode") + n, 13, true).Align =
        Qt::AlignRight | Qt::AlignTop;
    d.AddVar({x + 85, 46, 310, 28}, S("ExprVarDesc") + n, 8);
    d.AddVar({x + 5, 76, 390, 42}, S("ExprVarRefDes") + n, 7);
    d.AddBarCode({x + 50, 122, 300, 50}, S("ExprVarBarStr") + n, 2);
    d.AddVar({x + 50, 174, 300, 16}, S("ExprVarBarNum") + n, 9).Align =
        Qt::AlignHCenter | Qt::AlignTop;
  }
}

// One pass is enough because labels show no page total. The stamp is the same for both label
// sides.
void BindLabelEvents(TReport &r, const TReportContext &context) {
  TReport *rp = &r;
  r.SetVar(S("SctvarFileDate1"), context.Stamp);
  r.SetVar(S("SctvarFileDate2"), context.Stamp);
  const int32_t multiply = context.Boards;
  r.DataStart = [] {
    Table().First();
    return !Table().Eof();
  };
  // Copies the current row into side 1 or side 2 of the label pair, with the count multiplied by
  // the board count.
  auto fill = [rp, multiply](int side) {
    TDataTable &t = Table();
    const QString n = QString::number(side);
    const QString bar = t.FieldByName(S("BarCode")).AsString();
    QString type, value, cell;
    SplitSortCode(t.FieldByName(S("SortCode")).AsString(), type, value, cell);
    rp->SetVar(S("ExprVarPCnt") + n,
               QString::number(int64_t(t.FieldByName(S("Count")).AsInteger()) * multiply));
    rp->SetVar(S("ExprVarBarStr") + n, bar);
    rp->SetVar(S("ExprVarBarNum") + n, bar);
    rp->SetVar(S("ExprVarPNum") + n, t.FieldByName(S("Part_Number")).AsString());
    rp->SetVar(S("SctEdgeCode") + n, cell);
    rp->SetVar(S("ExprVarDesc") + n, t.FieldByName(S("Description")).AsString());
    rp->SetVar(S("ExprVarRefDes") + n, t.FieldByName(S("Ref_Des")).AsString());
    // The right side's stamp is restored from the left, because empty clears SctvarFileDate2
    // before each pair.
    rp->SetVar(S("SctvarFileDate") + n, rp->Var(S("SctvarFileDate1")));
  };
  auto empty = [rp] {
    // An empty right label shows nothing at all.
    for (const char *v : {"ExprVarPCnt2", "ExprVarBarStr2", "ExprVarBarNum2", "ExprVarPNum2",
                          "SctEdgeCode2", "ExprVarDesc2", "ExprVarRefDes2", "SctvarFileDate2"})
      rp->SetVar(S(v), QString());
  };
  // Each fetch takes up to two rows: the first fills the left label and blanks the right, and a
  // second row, if any, fills the right. Example: five rows print as three label pairs, the last
  // with an empty right label. It answers false once no row is left.
  r.DataFetch = [fill, empty] {
    TDataTable &t = Table();
    int pair = 0;
    while (pair < 2 && !t.Eof()) {
      if (pair == 0) {
        fill(1);
        empty();
      } else {
        fill(2);
      }
      ++pair;
      t.Next();
    }
    return pair > 0;
  };
}

} // namespace

// Labels get the label layout and events; both bills share one layout and one set of events.
std::unique_ptr<TReport> MakeTableReport(TReportKind kind, const TReportContext &context) {
  auto r = std::make_unique<TReport>();
  if (kind == TReportKind::KittingLabels) {
    BuildLabelLayout(*r);
    BindLabelEvents(*r, context);
  } else {
    BuildBillLayout(*r);
    BindBillEvents(*r, context);
  }
  return r;
}

// Bills need two passes so the page total is known before the second pass prints it.
bool ReportTwoPass(TReportKind kind) {
  return kind != TReportKind::KittingLabels;
}

// Example: "/jobs/board.v2.job" with "_AB.pdf" gives "/jobs/board.v2_AB.pdf"; only the last
// extension is replaced.
QString JobPdfName(const QString &ending) {
  // A name the program made up (a new job, a netlist read) is no job file:
  // the PDF would land beside someone else's input.
  if (JobFileName.isEmpty() || (MainForm && MainForm->JobNameMadeUp) ||
      !QFileInfo(JobFileName).isFile())
    return QString();
  const QFileInfo info(JobFileName);
  return info.dir().filePath(info.completeBaseName() + ending);
}

QString ReportPdfName(TReportKind kind) {
  const char *ending = kind == TReportKind::PurchasingBOM ? "_PurBOM.pdf"
                       : kind == TReportKind::AssemblyBOM ? "_AB.pdf"
                                                          : "_KitLab.pdf";
  return JobPdfName(S(ending));
}

QString ReportPdfTitle(TReportKind kind) {
  switch (kind) {
  case TReportKind::PurchasingBOM:
    return S("Purchasing BOM Report");
  case TReportKind::AssemblyBOM:
    return S("Assembly BOM Report");
  default:
    return S("Kitting Labels");
  }
}

bool WriteReportPdf(TReport &report, bool twoPass, const QString &path, const QString &title) {
  // A file held open elsewhere is refused before anything is written.
  if (IsFileLocked(path)) {
    ShowMessage(path + QStringLiteral(" is open in another program. Close it and save again."));
    return false;
  }
  TCheckedFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    ShowMessage(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.Reason());
    return false;
  }
  {
    QPdfWriter writer(&file);
    writer.setTitle(title);
    writer.setCreator(S("Tarnwick"));
    writer.setResolution(600);
    report.Run(&writer, twoPass);
  }
  // Commit decides whether the file counts as written; on failure the user is told why.
  if (!file.Commit()) {
    ShowMessage(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.Reason());
    return false;
  }
  return true;
}

// Only a reference to the report is kept, so the report must outlive the preview.
TReportPreview::TReportPreview(TReport &report, TReportKind kind) : report_(report), kind_(kind) {}

QString ChooseReportPdf(const QString &jobPdf, const QString &title) {
  QString path = jobPdf;
  // The dialog opens when there is no job PDF name, starting in the default folder with "*.pdf",
  // or when ShowPDFDialog is set, starting at the job's name.
  if (path.isEmpty() || ShowPDFDialog) {
    const QString folder =
        path.isEmpty() ? RemoveBackslash(DefaultFolder(&TSystemOptions::DefaultDir))
                       : QFileInfo(path).absolutePath();
    const QString suggested =
        path.isEmpty() ? QStringLiteral("*.pdf") : QFileInfo(path).fileName();
    TFileChoice choice{true, folder, suggested, QStringLiteral("PDF files (*.pdf)"),
                       QStringLiteral("Save ") + title};
    choice.Suffix = QStringLiteral("pdf");
    path = ChooseFile(QApplication::activeWindow(), choice);
  }
  return path;
}

QString TReportPreview::SavePdf() {
  const QString path = ChooseReportPdf(ReportPdfName(kind_), ReportPdfTitle(kind_));
  if (path.isEmpty())
    return QString();
  // A cancelled choice or a failed write both answer "", so the caller sees no path either way.
  if (!WriteReportPdf(report_, ReportTwoPass(kind_), path, ReportPdfTitle(kind_)))
    return QString();
  ShowMessage(QStringLiteral("PDF Written: ") + path);
  return path;
}

void TReportPreview::Paint(QPrinter *printer) {
  ShowingErrors([&] { report_.Run(printer, ReportTwoPass(kind_)); });
}

bool TReportPreview::Print(QPrinter &printer) {
  // printed is set only after PrintPages returns, so any path that leaves the lambda early answers
  // false.
  bool printed = false;
  ShowingErrors([&] {
    PrintPages(printer, [this](QPagedPaintDevice &device) {
      report_.Run(&device, ReportTwoPass(kind_));
      return true;
    });
    printed = true;
  });
  return printed;
}

// Answers the old hook so a caller can restore it later.
TReportPreviewHook SetReportPreviewHook(TReportPreviewHook hook) {
  TReportPreviewHook previous = PreviewHook();
  PreviewHook() = std::move(hook);
  return previous;
}

namespace {

void ShowPreviewDialog(TReportPreview &preview) {
  QPrinter printer(QPrinter::HighResolution);
  // The kept default printer wins, then the printer dialog's current printer; a name the system
  // does not know is not applied.
  const QString name = !DefaultPrinter.isEmpty() ? DefaultPrinter
                       : TW_Data                 ? TW_Data->PrinterDialog()->printer()->printerName()
                                                 : QString();
  if (!name.isEmpty() && QPrinterInfo::printerInfo(name).isNull() == false)
    printer.setPrinterName(name);
  QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
  // The label layout names its detail band "DetailBand", and the bill layout names it
  // "DetailBand1", which selects the window title.
  dialog.setWindowTitle(preview.Report().Detail.Name == u"DetailBand"
                            ? S("Kitting Labels")
                            : S("Bill of Materials"));
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [&preview](QPrinter *p) { preview.Paint(p); });
  // The dialog's own print writes a PDF file straight to its place, and a
  // full disk leaves it cut: it prints through Print instead.
  for (QAction *print : dialog.findChildren<QAction *>())
    if (print->text() == QPrintPreviewDialog::tr("Print")) {
      // All slots on the Print action are dropped, then Print runs through the print dialog and
      // preview.Print; the preview closes only when printing succeeded.
      QObject::disconnect(print, &QAction::triggered, nullptr, nullptr);
      QObject::connect(print, &QAction::triggered, &dialog, [&dialog, &printer, &preview] {
        QPrintDialog ask(&printer, &dialog);
        if (ask.exec() == QDialog::Accepted && preview.Print(printer))
          dialog.accept();
      });
    }
  // Save PDF is added to the dialog's first tool bar, if it has one.
  if (QToolBar *bar = dialog.findChild<QToolBar *>()) {
    QAction *save = bar->addAction(S("Save PDF"));
    save->setObjectName(S("SavePdfAction"));
    QObject::connect(save, &QAction::triggered, &dialog,
                     [&preview] { ShowingErrors([&] { preview.SavePdf(); }); });
  }
  dialog.exec();
}

} // namespace

// A set hook replaces the dialog completely.
void ShowReportPreview(TReportPreview &preview) {
  if (PreviewHook())
    PreviewHook()(preview);
  else
    ShowPreviewDialog(preview);
}

const QString PdfPrinterName = QStringLiteral("Print to File (PDF)");

// A printer set to PDF output, or one without a name, is kept under the fixed PDF name.
QString ChosenPrinterName(const QPrinter &printer) {
  if (printer.outputFormat() == QPrinter::PdfFormat || printer.printerName().isEmpty())
    return PdfPrinterName;
  return printer.printerName();
}

bool PrinterPresent(const QString &name) {
  return name == PdfPrinterName || QPrinterInfo::availablePrinterNames().contains(name);
}

// A kept default printer skips the dialog; otherwise the answer is whether the user accepted it,
// and false without the data module.
bool ConfirmReportPrinter() {
  if (!DefaultPrinter.isEmpty())
    return true;
  return TW_Data && TW_Data->PrinterDialog()->exec() == QDialog::Accepted;
}

// Without the window there is nothing to confirm and the step succeeds.
bool ConfirmBuildInfo(const QString &badCountMessage) {
  if (!BuildInfoForm)
    return true;
  // Hidden first so exec shows it again as a modal window.
  if (BuildInfoForm->isVisible())
    BuildInfoForm->hide();
  // The window itself says why it refuses a count, in the report's words.
  const QString windowMessage = BuildInfoForm->BadCountMessage;
  BuildInfoForm->BadCountMessage = badCountMessage;
  BuildInfoForm->exec();
  // The window's own message is restored after the modal run, whatever the answer.
  BuildInfoForm->BadCountMessage = windowMessage;
  if (BuildInfoForm->BoardCountValid())
    return true;
  // On a bad count the window stays open, not modal, with focus on the count, and the print
  // command stops.
  BuildInfoForm->show();
  BuildInfoForm->FocusBoardCount();
  ShowMessage(badCountMessage);
  return false;
}
