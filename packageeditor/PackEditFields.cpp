/*
 * Copies the editor's form texts into the current package and its current lead group. Lengths go
 * through the dimension parser and counts through the integer-expression parser. A TFieldReader
 * made per call either commits each value with its typed text, or writes the fallback, fills the
 * failure record with control, tab and reason, and clears PackageValid. ReadEditFields chains the
 * reads with &&, so the first refused field ends the pass and later fields are left as they were.
 * Caption and TestText turn control names and tests into the message shown.
 */
#include "PackEditFields.h"

#include "Checked.h"
#include "UtilText.h"

#include <optional>

namespace {

// Tab names stored in the failure record beside the failed control; a read without an explicit tab
// reports tabPackage.
const char *const tabPackage = "Package";
const char *const tabPins = "Pins";
const char *const tabOutline = "OutLine";
const char *const tabPads = "PCB Pads";
const char *const tabPaste = "Paste";

// Tests applied after parsing. Values are in parser units, which the messages give as 0.001 mm
// each, so AboveFive means above 0.005 mm.
enum class TTest { None, Positive, AboveFive, NotNegative, AtLeastOne, Count };

bool Passes(TTest test, int32_t value) {
  switch (test) {
  case TTest::None:
    return true;
  case TTest::Positive:
    return value > 0;
  case TTest::AboveFive:
    return value > 5;
  case TTest::NotNegative:
    return value >= 0;
  case TTest::AtLeastOne:
    return value >= 1;
  case TTest::Count:
    // No package holds more pins than a package text may.
    return value > 0 && value <= MaxPackagePins;
  }
  // Reached only for a value outside the named tests, which then passes.
  return true;
}

// The field as the user reads its caption.
QString Caption(const char *control) {
  // A linear lookup; an unlisted name comes back as the control name itself, so a new field still
  // gets a readable message.
  static const std::pair<const char *, const char *> captions[] = {
      {"PinCount", "Pin Count"},          {"RowCount", "Row Count"},
      {"PinPitch", "Pin Pitch"},          {"RowPitch", "Row Pitch"},
      {"XSize", "X Size"},                {"YSize", "Y Size"},
      {"OLWidth", "OutLine Width"},       {"OLHeight", "Outline Height"},
      {"LineWidth", "Line Width"},        {"P1DotDia", "Pin 1 Dot Diameter"},
      {"PasteGasket", "Paste Gasket Size"}, {"PasteMinApp", "Paste Minimum Size"},
      {"PasteMinSpace", "Paste Minimum Space"}, {"CourtX", "Courtyard Space X"},
      {"CourtY", "Courtyard Space Y"},    {"OutlineRound", "XY Round Off"},
      {"BigHole", "Big Hole"},            {"MedHole", "Medium Hole"},
      {"BigHoleRing", "Big Hole Ring"},   {"MedHoleRing", "Medium Hole Ring"},
      {"SmallHoleRing", "Small Hole Ring"}, {"PADRound", "PAD Size Round Up"},
      {"ConTopSideX", "Top Side X"},      {"ConTopSideY", "Top Side Y"},
      {"ConBotSideX", "Bottom Side X"},   {"ConBotSideY", "Bottom Side Y"},
      {"CenterWidth", "Large Center Pin Width"}, {"CenterHeight", "Large Center Pin Height"},
      {"ToeSize", "Toe"},                 {"HeelSize", "Heel"},
      {"SideSize", "Side"},               {"PartHeight", "Part Height"},
      {"TopLenEdit", "Top Length"},       {"BotLenEdit", "Bottom Length"},
  };
  for (const auto &[name, caption] : captions)
    if (qstrcmp(name, control) == 0)
      return QString::fromLatin1(caption);
  return QString::fromLatin1(control);
}

// Why a value that reads fails its test, as the user reads it.
QString TestText(TTest test) {
  // None never fails, so Read never asks for its text.
  switch (test) {
  case TTest::None:
    break;
  case TTest::Positive:
    return QStringLiteral(" must be above 0");
  case TTest::AboveFive:
    return QStringLiteral(" must be above 0.005 mm");
  case TTest::NotNegative:
    return QStringLiteral(" must not be below 0");
  case TTest::AtLeastOne:
    return QStringLiteral(" must be at least 0.001 mm");
  case TTest::Count:
    // The bound comes from MaxPackagePins, so the message matches the limit Passes applies.
    return QStringLiteral(" must be from 1 to ") + QString::number(MaxPackagePins);
  }
  return QString();
}

// One reader per ReadEditFields call, writing into the editor state and the shared failure record;
// each failure overwrites the record, and the caller stops at the first.
class TFieldReader {
public:
  TFieldReader(TPackEditState &ed, TEditFieldFailure &failure) : ed_(ed), failure_(failure) {}

  // A length; on success the typed text goes into text (when given).
  bool Length(const char *control, const QString &input, int32_t &value, QString *text,
              TTest test = TTest::None, std::optional<int32_t> fallback = {},
              const char *tab = tabPackage) {
    // By default a length has no test, no fallback (the old value stays) and reports the Package
    // tab.
    return Read(false, control, input, value, text, test, fallback, tab);
  }
  bool Count(const char *control, const QString &input, int32_t &value, QString *text) {
    // Counts must pass Count, fall back to 0 and always report the Package tab.
    return Read(true, control, input, value, text, TTest::Count, 0, tabPackage);
  }

private:
  bool Read(bool count, const char *control, const QString &input, int32_t &value, QString *text,
            TTest test, std::optional<int32_t> fallback, const char *tab) {
    // parsed starts as the old value and is committed only when it both reads and passes.
    int32_t parsed = value;
    bool ok = false;
    try {
      QChar unit;
      // An integer overflow inside the parser is caught and treated as text that does not read.
      ok = count ? ParseIntExpr(input, parsed) : ParseDimension(input, parsed, unit);
    } catch (const EIntOverflow &) {
      ok = false;
    }
    if (ok && Passes(test, parsed)) {
      // The typed text is kept beside the number as typed, not re-formatted.
      value = parsed;
      if (text)
        *text = input;
      return true;
    }
    // With no fallback the field keeps its previous value; with one, such as 0 for a count, that
    // value replaces it.
    if (fallback)
      value = *fallback;
    // A value that reads may still round to nothing ("0.0001" is 0 um).
    failure_.Reads = ok;
    const QString typed = input.trimmed();
    // There are three messages: blank text gives "X Size is empty"; text that reads but fails gets
    // the caption, the quoted text and TestText; otherwise the message says it does not read as a
    // size or count.
    if (typed.isEmpty())
      failure_.Why = Caption(control) + QStringLiteral(" is empty");
    else
      failure_.Why = Caption(control) + QStringLiteral(" \"") + typed +
                     (ok ? QStringLiteral("\"") + TestText(test)
                         : QStringLiteral("\" does not read as a ") +
                               (count ? QStringLiteral("count") : QStringLiteral("size")));
    failure_.Control = QString::fromLatin1(control);
    failure_.Tab = QString::fromLatin1(tab);
    // This is the only place PackageValid changes, and only to false; a successful pass leaves it
    // as it was.
    ed_.PackageValid = false;
    return false;
  }

  TPackEditState &ed_;
  TEditFieldFailure &failure_;
};

// "row" or "row\column": the column pitch follows the row pitch unless given.
// Rows of no distance would lie on each other: only a single row (not a
// quad's, whose rows are its sides) may say 0.
bool ReadRowPitch(TFieldReader &r, const QString &input, TLeadGroupRec &g) {
  // The backslash splits the two pitches: "2.54\1.27" reads row 2.54 and column 1.27, and both are
  // reported under the RowPitch control.
  const qsizetype slash = input.indexOf(QLatin1Char('\\'));
  if (slash < 0) {
    // This uses g.RowCount as just read, so it must run after the row count in the chain.
    const bool rows = g.RowCount > 1 || g.Shape == ptQuad;
    if (!r.Length("RowPitch", input, g.RowPitch, nullptr,
                  rows ? TTest::Positive : TTest::NotNegative, 0))
      return false;
    g.ColPitch = g.RowPitch;
  } else {
    if (!r.Length("RowPitch", input.left(slash), g.RowPitch, nullptr, TTest::Positive, 0))
      return false;
    g.ColPitch = g.RowPitch;
    if (!r.Length("RowPitch", input.mid(slash + 1), g.ColPitch, nullptr, TTest::Positive, 0))
      return false;
  }
  // The whole typed text is kept only after every part read.
  g.RowPitchText = input;
  return true;
}

} // namespace

bool ReadEditFields(TPackEditState &ed, TEditFieldFailure &failure) {
  // The record is reset first, so a success leaves it empty.
  failure = {};
  // With no current group it returns false, with an empty record and PackageValid untouched.
  if (!ed.HasGroup(ed.CurLG))
    return false;
  TFieldReader r(ed, failure);
  const TPackEditSettings &f = ed.Form;
  TID_Package &p = ed.CurPackage;
  TLeadGroupRec &g = ed.Group();
  // An empty fallback: a refused field keeps its previous value.
  const std::optional<int32_t> keep;

  if (g.Shape == ptOther) {
    // The wizard supplies the pins; of the size only the text is kept.
    g.YSizeText = f.YSize;
  } else if (!(r.Count("PinCount", f.PinCount, g.PinCount, nullptr) &&
               r.Count("RowCount", f.RowCount, g.RowCount, &g.RowCountText) &&
               r.Length("PinPitch", f.PinPitch, g.PinPitch, &g.PinPitchText, TTest::Positive, 5) &&
               ReadRowPitch(r, f.RowPitch, g) &&
               r.Length("XSize", f.XSize, g.XSize, &g.XSizeText, TTest::AboveFive, 5) &&
               r.Length("YSize", f.YSize, g.YSize, &g.YSizeText, TTest::AboveFive, 5))) {
    // A refused group field ends the read before any package field.
    return false;
  }

  // Fields are read in form order, each reporting its own tab; PartHeight has no test and reports
  // the Package tab.
  const bool ok =
      r.Length("OLWidth", f.OLWidth, p.OLWidth, &p.OLWidthText, TTest::None, keep, tabOutline) &&
      r.Length("OLHeight", f.OLHeight, p.OLHeight, &p.OLHeightText, TTest::None, keep,
               tabOutline) &&
      r.Length("LineWidth", f.LineWidth, p.LineWidth, &p.LineWidthText, TTest::NotNegative, 0,
               tabOutline) &&
      r.Length("P1DotDia", f.P1DotDia, p.P1DotDia, &p.P1DotDiaText, TTest::AtLeastOne, 5,
               tabOutline) &&
      r.Length("PasteGasket", f.PasteGasket, g.PasteGasket, &g.PasteGasketText, TTest::None, keep,
               tabPaste) &&
      r.Length("PasteMinApp", f.PasteMinApp, g.PasteMinApp, &g.PasteMinAppText, TTest::None, keep,
               tabPaste) &&
      r.Length("PasteMinSpace", f.PasteMinSpace, g.PasteMinSpace, &g.PasteMinSpaceText, TTest::None,
               keep, tabPaste) &&
      r.Length("CourtX", f.CourtX, p.CourtX, &p.CourtXText, TTest::None, keep, tabPads) &&
      r.Length("CourtY", f.CourtY, p.CourtY, &p.CourtYText, TTest::None, keep, tabPads) &&
      r.Length("OutlineRound", f.OutlineRound, p.OutLineRound, &p.OutLineRoundText, TTest::None,
               keep, tabOutline) &&
      r.Length("BigHole", f.BigHole, g.BigHole, &g.BigHoleText, TTest::None, keep, tabPads) &&
      r.Length("MedHole", f.MedHole, g.MedHole, &g.MedHoleText, TTest::None, keep, tabPads) &&
      r.Length("BigHoleRing", f.BigHoleRing, g.BigHoleRing, &g.BigHoleRingText, TTest::None, keep,
               tabPads) &&
      r.Length("MedHoleRing", f.MedHoleRing, g.MedHoleRing, &g.MedHoleRingText, TTest::None, keep,
               tabPads) &&
      r.Length("SmallHoleRing", f.SmallHoleRing, g.SmallHoleRing, &g.SmallHoleRingText, TTest::None,
               keep, tabPads) &&
      r.Length("PADRound", f.PADRound, g.PADRound, &g.PADRoundText, TTest::None, keep, tabPads) &&
      r.Length("ConTopSideX", f.ConTopSideX, g.ConTopX, &g.ConTopXText, TTest::None, keep,
               tabPins) &&
      r.Length("ConTopSideY", f.ConTopSideY, g.ConTopY, &g.ConTopYText, TTest::None, keep,
               tabPins) &&
      r.Length("ConBotSideX", f.ConBotSideX, g.ConBotX, &g.ConBotXText, TTest::None, keep,
               tabPins) &&
      r.Length("ConBotSideY", f.ConBotSideY, g.ConBotY, &g.ConBotYText, TTest::None, keep,
               tabPins) &&
      r.Length("CenterWidth", f.CenterWidth, p.CenterWidth, &p.CenterWidthText, TTest::None, keep,
               tabPins) &&
      r.Length("CenterHeight", f.CenterHeight, p.CenterHeight, &p.CenterHeightText, TTest::None,
               keep, tabPins) &&
      r.Length("ToeSize", f.ToeSize, g.ToeSize, &g.ToeSizeText, TTest::None, keep, tabPads) &&
      r.Length("HeelSize", f.HeelSize, g.HeelSize, &g.HeelSizeText, TTest::None, keep, tabPads) &&
      r.Length("SideSize", f.SideSize, g.SideSize, &g.SideSizeText, TTest::None, keep, tabPads) &&
      r.Length("PartHeight", f.PartHeight, p.PartHeight, &p.PartHeightText);
  if (!ok)
    return false;

  // Lead lengths only for through-hole leads; the top text is kept for every style.
  const bool tht = g.LeadStyle == lsTHTStr || g.LeadStyle == lsTHT90;
  // The top length text is stored for every lead style; a non-through-hole group leaves its
  // numeric lengths and bottom text alone.
  g.TopLengthText = f.TopLenEdit;
  // For through-hole styles both lengths must read; a failure clears PackageValid like any other
  // field.
  if (tht && !(r.Length("TopLenEdit", f.TopLenEdit, g.TopLength, &g.TopLengthText) &&
               r.Length("BotLenEdit", f.BotLenEdit, g.BotLength, &g.BotLengthText)))
    return false;
  return true;
}
