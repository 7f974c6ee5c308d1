/*
 * Reads KiCad S-expression files (boards, footprint files, schematics and symbol libraries) into
 * KiCadParts, and records the top-level list name and any version and generator. TKcLexer walks
 * the bytes one at a time, counting parenthesis depth and lines, and each KcNextList call moves to
 * the next list anywhere in the tree and collects its name and atoms. ReadKiCadBytes drives the
 * lexer and picks a reader by the top-level name and the list's depth. ReadPcbFootprint,
 * ReadModFootprint and ReadSymbol share ReadElement, which consumes the element's descendants and
 * hands only its direct children to a handler. A lexer error ends the read and is shown as a
 * warning.
 */
#include "KiCAD_IO.h"

#include "Messages.h"
#include "UtilFiles.h"
#include "UtilText.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

// The readers here only append to this list; each element read adds one part.
QList<TKC_Part> KiCadParts;
QString KiCadApplication;
QString KiCadVersion;
QString KiCadGenerator;

void TKC_Part::Clear() {
  *this = TKC_Part();
}

// ---- Lexer ------------------------------------------------------------------

TKcLexer::TKcLexer(QByteArrayView bytes)
    : data_(bytes.data()), size_(bytes.size()), utf8_(bytes.isValidUtf8()) {
  // Loads the first byte into cur_, because KcNextList expects a current character.
  Next();
}

void TKcLexer::Next() {
  // Past the end, cur_ stays -1 and depth and line no longer change.
  if (pos_ >= size_) {
    cur_ = -1;
    return;
  }
  const unsigned char c = static_cast<unsigned char>(data_[pos_++]);
  cur_ = c;
  // Taken before a newline bumps line_, so a '\n' reports the line it ends. Depth counts every
  // parenthesis byte, including those inside quoted text.
  charLine_ = line_;
  if (c == '(')
    ++depth_;
  else if (c == ')')
    --depth_;
  else if (c == '\n')
    ++line_;
}

int TKcLexer::Peek() const {
  return pos_ < size_ ? static_cast<unsigned char>(data_[pos_]) : -1;
}

// error_ stays set, so every later KcNextList call returns false at once.
bool TKcLexer::Fail(TKcLexError error, int line) {
  error_ = error;
  errorLine_ = line;
  atomBytes_.clear();
  atoms_.clear();
  return false;
}

// Moves to the next '(' at any depth, not just the next sibling. level_ is the depth after that
// '(' is counted: in "(kicad_pcb (footprint" the second list has level 2. Atom texts are stored
// back to back in atomBytes_, with a (start, length) pair for each.
bool TKcLexer::KcNextList() {
  if (error_ != TKcLexError::None)
    return false;
  name_.clear();
  atomBytes_.clear();
  atoms_.clear();
  level_ = 0;
  while (cur_ != '(') {
    if (cur_ < 0)
      return depth_ > 0 ? Fail(TKcLexError::OpenLists, charLine_) : false;
    Next();
  }
  if (depth_ > KcMaxDepth)
    return Fail(TKcLexError::TooDeep, charLine_);
  level_ = depth_;
  Next();
  // Only lowercase letters, digits and '_' form the name, so "(Foo x" has an empty name and atoms
  // "Foo" and "x".
  while ((cur_ >= 'a' && cur_ <= 'z') || (cur_ >= '0' && cur_ <= '9') || cur_ == '_') {
    name_ += char(cur_);
    Next();
  }
  for (;;) {
    while (cur_ >= 0 && IsBlank(cur_))
      Next();
    if (cur_ < 0 || cur_ == '(' || cur_ == ')')
      return true;
    const qsizetype start = qsizetype(atomBytes_.size());
    if (cur_ == '"') {
      const int quoteLine = charLine_;
      for (;;) {
        Next();
        if (cur_ < 0)
          return Fail(TKcLexError::OpenQuote, quoteLine);
        if (cur_ == '(' || cur_ == ')') {
          // A parenthesis inside a quote drops the partial atom and ends this list's atoms; the
          // parenthesis is left for the next call.
          atomBytes_.resize(start);
          return true;
        }
        // A doubled quote gives one quote ("a""b" reads as a"b); a quote before a blank, ')' or
        // the end closes the atom; any other quote is kept as a character.
        if (cur_ == '"') {
          const int after = Peek();
          if (after == '"') {
            Next();
          } else if (after < 0 || after == ')' || IsBlank(after)) {
            Next();
            break;
          }
        }
        atomBytes_ += char(cur_);
      }
    } else {
      while (cur_ >= 0 && !IsBlank(cur_) && cur_ != ')') {
        if (cur_ == '(') {
          atomBytes_.resize(start);
          return true;
        }
        atomBytes_ += char(cur_);
        Next();
      }
      // An unquoted atom cut off by the end is dropped; the next call then reports any lists left
      // open.
      if (cur_ < 0) { // cut off by the end of the file
        atomBytes_.resize(start);
        return true;
      }
    }
    // Offsets rather than views, since atomBytes_ may reallocate as it grows.
    atoms_.emplace_back(start, qsizetype(atomBytes_.size()) - start);
  }
}

std::string_view TKcLexer::RawAtom(qsizetype i) const {
  const auto &[start, length] = atoms_[size_t(i)];
  return std::string_view(atomBytes_).substr(size_t(start), size_t(length));
}

QString TKcLexer::Atom(qsizetype i) const {
  const std::string_view raw = RawAtom(i);
  // The encoding is chosen once for the whole file: valid UTF-8, else Windows-1252.
  if (utf8_)
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
  return DecodeWindows1252(QByteArray(raw.data(), qsizetype(raw.size())));
}

QStringList TKcLexer::KiCadAtoms() const {
  QStringList atoms;
  atoms.reserve(AtomCount());
  for (qsizetype i = 0; i < AtomCount(); ++i)
    atoms << Atom(i);
  return atoms;
}

// ---- Reader -----------------------------------------------------------------

namespace {

void AppendDesc(TKC_Part &part, const QString &text) {
  if (!part.Desc.isEmpty())
    part.Desc += u' ';
  part.Desc += text;
}

// A position: a plain decimal number that fits a double; else untouched.
void ReadNumber(const QString &atom, double &value) {
  if (!IsFloatStr(atom))
    return;
  // A value that fails either check leaves the caller's value unchanged.
  bool ok = false;
  const double v = atom.toDouble(&ok);
  if (ok && std::isfinite(v))
    value = v;
}

// The direct children that a board footprint and a footprint file share.
// Current files name the designator and value by a property where older
// ones had fp_text; both are taken.
void FootprintChild(const TKcLexer &lex, TKC_Part &part) {
  const std::string_view name = lex.Name();
  const qsizetype n = lex.AtomCount();
  // A child list with no atoms is ignored.
  if (n == 0)
    return;
  const std::string_view first = lex.RawAtom(0);
  if (name == "layer") {
    if (first == "F.Cu")
      part.TopSide = true;
    else if (first == "B.Cu")
      part.TopSide = false;
  } else if (name == "tags") {
    AppendDesc(part, lex.Atom(0));
  } else if (name == "attr") {
    if (first == "through_hole")
      AppendDesc(part, QStringLiteral("THT"));
    else if (first == "smd")
      AppendDesc(part, QStringLiteral("SMT"));
  } else if (n >= 2 && (name == "fp_text" || name == "property")) {
    // fp_text uses lowercase keys and property uses capitalised ones; a value is also added to
    // Desc.
    const bool text = name == "fp_text";
    if (first == (text ? "reference" : "Reference")) {
      part.RefDes = lex.Atom(1);
    } else if (first == (text ? "value" : "Value")) {
      part.Value = lex.Atom(1);
      AppendDesc(part, part.Value);
    }
  }
}

// Reads the lists inside the element that the lexer holds, hands its direct
// children to child, and appends the part. True when the read stopped at
// the first list after the element, which the lexer then holds.
template <class Child> bool ReadElement(TKcLexer &lex, TKC_Part &part, Child &&child) {
  // Every descendant is read, but only those one level down reach child: for a footprint at level
  // 2, "(at 10 20 90)" at level 3 is handled, while an "(xy ...)" inside an fp_poly at level 4 is
  // skipped. The loop stops at the first list at the element's level or above, or at the end or an
  // error, and the part is appended in every case.
  const int level = lex.Level();
  bool more;
  while ((more = lex.KcNextList()) && lex.Level() > level)
    if (lex.Level() == level + 1)
      child(lex, part);
  KiCadParts.append(part);
  return more;
}

bool ReadPcbFootprint(TKcLexer &lex) {
  TKC_Part part;
  const QString name = lex.Atom(0);
  // "Lib:Name" gives Desc "Name"; with no colon, Desc stays empty.
  const qsizetype colon = name.indexOf(u':');
  if (colon >= 0)
    part.Desc = name.mid(colon + 1);
  return ReadElement(lex, part, [](const TKcLexer &l, TKC_Part &p) {
    if (l.Name() == "at") {
      if (l.AtomCount() >= 2) {
        ReadNumber(l.Atom(0), p.X);
        ReadNumber(l.Atom(1), p.Y);
        // A missing rotation keeps the part's default.
        if (l.AtomCount() >= 3)
          ReadNumber(l.Atom(2), p.Rot);
      }
    } else {
      FootprintChild(l, p);
    }
  });
}

bool ReadModFootprint(TKcLexer &lex) {
  TKC_Part part;
  if (lex.AtomCount() > 0)
    part.Desc = lex.Atom(0);
  return ReadElement(lex, part, [](const TKcLexer &l, TKC_Part &p) {
    const std::string_view name = l.Name();
    if (name == "descr") {
      if (l.AtomCount() > 0)
        AppendDesc(p, l.Atom(0).section(u',', 0, 0));
    } else if (name == "version") {
      if (l.AtomCount() > 0)
        KiCadVersion = l.Atom(0);
    } else if (name == "generator") {
      if (l.AtomCount() > 0)
        KiCadGenerator = l.Atom(0);
    } else {
      FootprintChild(l, p);
    }
    // Runs for each direct child, replacing the top-level name, so a footprint file with any child
    // list reports "DECAL".
    KiCadApplication = QStringLiteral("DECAL");
  });
}

bool ReadSymbol(TKcLexer &lex) {
  TKC_Part part;
  return ReadElement(lex, part, [](const TKcLexer &l, TKC_Part &p) {
    const std::string_view name = l.Name();
    const qsizetype n = l.AtomCount();
    // True only for the exact atom "yes"; "no" or an empty list gives false.
    const bool yes = n > 0 && l.RawAtom(0) == "yes";
    if (name == "lib_id") {
      if (n > 0)
        p.Desc = l.Atom(0);
    } else if (name == "in_bom") {
      p.InBOM = yes;
    } else if (name == "on_board") {
      p.OnBoard = yes;
    } else if (name == "dnp") {
      p.DNP = yes;
    } else if (name == "property" && n >= 2) {
      const std::string_view key = l.RawAtom(0);
      if (key == "Reference")
        p.RefDes = l.Atom(1);
      else if (key == "Value")
        p.Value = l.Atom(1);
      else if (key == "Footprint")
        p.Decal = l.Atom(1);
      else if (key == "ki_keywords" || key == "ki_description")
        AppendDesc(p, l.Atom(1));
    }
  });
}

} // namespace

QString KcErrorMessage(const QString &fileName, TKcLexError error, int line, int depth) {
  const QString file = QStringLiteral("KiCad file \"%1\"").arg(fileName);
  switch (error) {
  case TKcLexError::TooDeep:
    return QStringLiteral("%1, line %2: lists nested deeper than %3. Reading stopped there.")
        .arg(file)
        .arg(line)
        .arg(KcMaxDepth);
  case TKcLexError::OpenQuote:
    return QStringLiteral("%1, line %2: a quoted text begins here and is never closed. "
                          "Reading stopped there.")
        .arg(file)
        .arg(line);
  case TKcLexError::OpenLists:
    // depth is the lexer's depth when reading stopped, so it counts the lists still open.
    return QStringLiteral("%1 ends on line %2 with %3 still open; the file may be cut short.")
        .arg(file)
        .arg(line)
        .arg(depth == 1 ? QStringLiteral("1 list") : QStringLiteral("%1 lists").arg(depth));
  case TKcLexError::None:
    break;
  }
  return QString();
}

QString NoFootprintMessage(const QString &fileName, int modules) {
  QString text = QStringLiteral("KiCad board \"%1\": no footprint list was found; no part is "
                                "listed.")
                     .arg(fileName);
  // Module lists are counted but not read, so this names how many parts were left out.
  if (modules > 0)
    text += QStringLiteral(" Its %1 parts are in module lists, as an older KiCad writes them: "
                           "open and save the board in a newer KiCad to list them.")
                .arg(modules);
  return text;
}

// Clears the file-level names; KiCadParts itself is not cleared here.
bool ReadKiCadBytes(QByteArrayView bytes, const QString &fileName) {
  KiCadApplication.clear();
  KiCadVersion.clear();
  KiCadGenerator.clear();
  TKcLexer lex(bytes);
  int footprints = 0, modules = 0;
  bool more = lex.KcNextList();
  // An element reader already holds the list that follows its element and returns whether there is
  // one, so the loop must not call KcNextList again, or that list would be skipped.
  while (more) {
    const int level = lex.Level();
    const std::string_view name = lex.Name();
    if (level == 1) {
      KiCadApplication = QString::fromLatin1(name.data(), qsizetype(name.size()));
    } else if (level == 2 && lex.AtomCount() > 0) {
      if (name == "version")
        KiCadVersion = lex.Atom(0);
      else if (name == "generator")
        KiCadGenerator = lex.Atom(0);
    }
    // Counted only in boards, for the warning below.
    if (level == 2 && name == "module" && KiCadApplication == QLatin1String("kicad_pcb"))
      ++modules;
    // A board footprint needs its name atom, which gives the part's Desc.
    if (level == 2 && name == "footprint" && lex.AtomCount() > 0 &&
        KiCadApplication == QLatin1String("kicad_pcb")) {
      ++footprints;
      more = ReadPcbFootprint(lex);
    } else if (level == 1 && name == "footprint" &&
               KiCadApplication == QLatin1String("footprint")) {
      more = ReadModFootprint(lex);
    } else if (level == 2 && name == "symbol" &&
               (KiCadApplication == QLatin1String("kicad_sch") ||
                KiCadApplication == QLatin1String("kicad_symbol_lib"))) {
      more = ReadSymbol(lex);
    } else {
      more = lex.KcNextList();
    }
  }
  // Also true for a file with no lists or no parts at all.
  if (lex.Error() == TKcLexError::None) {
    // A board lists its parts in footprint lists; say so when it has none.
    if (KiCadApplication == QLatin1String("kicad_pcb") && footprints == 0)
      MessageDlg(NoFootprintMessage(fileName, modules), TMsgDlgType::mtWarning);
    return true;
  }
  // Parts read before the error stay in KiCadParts.
  MessageDlg(KcErrorMessage(fileName, lex.Error(), lex.ErrorLine(), lex.Depth()),
             TMsgDlgType::mtWarning);
  return false;
}

bool ReadKiCadFile(const QString &path) {
  KiCadApplication.clear();
  KiCadVersion.clear();
  KiCadGenerator.clear();
  QFile file(path);
  // A folder is refused with its own reason rather than the open error.
  if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                          .arg(path, QFileInfo(path).isDir() ? QStringLiteral("It is a folder.")
                                                             : file.errorString())
                          .toStdString());
  // Checked before readAll, so an oversized file is never loaded into memory.
  if (file.size() > KcMaxFileSize)
    throw EInOutError(QStringLiteral("KiCad file \"%1\" is larger than 256 MB and was not read.")
                          .arg(path)
                          .toStdString());
  const QByteArray bytes = file.readAll();
  // A failure while reading after a successful open is still reported as an open error.
  if (file.error() != QFileDevice::NoError)
    throw EFOpenError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()).toStdString());
  return ReadKiCadBytes(bytes, path);
}
