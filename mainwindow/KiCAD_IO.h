#pragma once
// Reader of KiCad S-expression files (boards ".kicad_pcb", footprints
// ".kicad_mod", schematics ".kicad_sch", symbol libraries ".kicad_sym") for
// the development viewer: it collects the parts it finds. Nothing of it
// enters the job.
//
// The file is read into memory once and walked byte by byte. The lists are
// not parsed into a tree: each list header (its name and the atoms before
// its first child) is read in turn, and the nesting is a counter.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One part found.
struct TKC_Part {
  QString RefDes;
  QString Value;
  QString Desc; // footprint name, tags, mounting kind, value, description
  QString Decal;
  double X = 0; // as written in the file
  double Y = 0;
  double Rot = 0;
  bool TopSide = false; // on the front copper layer
  bool InBOM = false;
  bool OnBoard = false;
  bool DNP = false;

  void Clear();
};

// Every part that the reads so far found; a read appends to it.
extern QList<TKC_Part> KiCadParts;
// Set by each read (emptied first): the top list's name ("DECAL" for a
// footprint file), the file's version and the program that wrote it.
extern QString KiCadApplication;
extern QString KiCadVersion;
extern QString KiCadGenerator;

// Lists nested deeper than this end the read.
constexpr int KcMaxDepth = 1000;
// A larger file is refused before it is read.
constexpr qint64 KcMaxFileSize = 256LL * 1024 * 1024;

enum class TKcLexError {
  None,
  TooDeep,   // more than KcMaxDepth lists open
  OpenQuote, // the file ends inside a quoted atom
  OpenLists, // the file ends with lists still open
};

// Walks the bytes of a file list header by list header.
//
// Every "(" read raises the depth and every ")" lowers it, quoted text
// included. Between atoms a byte of code 32 or less or above "z" is a blank.
// A list's name is the run of "a" to "z", "0" to "9" and "_" after its "(";
// its atoms follow up to the next "(" or ")". A quoted atom may hold blanks,
// ends at a double quote followed by a blank, a ")" or the end of the file,
// and reads two double quotes in a row as one. A "(" or ")" inside an atom
// ends the atom list and drops that atom; so does the end of the file.
// Backslashes are kept as they are.
class TKcLexer {
public:
  // Atoms are read as UTF-8 when the whole text is valid UTF-8, else as
  // Windows-1252. The bytes must outlive the lexer.
  explicit TKcLexer(QByteArrayView bytes);

  // Reads the next list header. False at the end of the file or when the
  // read stops on an error (Error()).
  bool KcNextList();

  // The list read last: its name, its level (the depth at its "(": the
  // file's top list has level 1, its children level 2) and its atoms.
  std::string_view Name() const { return name_; }
  int Level() const { return level_; }
  qsizetype AtomCount() const { return qsizetype(atoms_.size()); }
  QString Atom(qsizetype i) const;
  // The atom as bytes, without decoding.
  std::string_view RawAtom(qsizetype i) const;
  QStringList KiCadAtoms() const;

  int Depth() const { return depth_; }
  TKcLexError Error() const { return error_; }
  // The line (from 1) where the error was found.
  int ErrorLine() const { return errorLine_; }

private:
  void Next();
  int Peek() const;
  bool Fail(TKcLexError error, int line);
  bool IsBlank(int c) const { return c <= ' ' || c > 'z'; }

  const char *data_;
  qsizetype size_;
  qsizetype pos_ = 0;
  int cur_ = -1; // the byte read last (its depth counted); -1 at the end
  int depth_ = 0;
  int line_ = 1;     // the line of the next byte
  int charLine_ = 1; // the line of cur_
  bool utf8_ = true;
  std::string name_;
  int level_ = 0;
  std::string atomBytes_;                              // the atoms of the list, one after the other
  std::vector<std::pair<qsizetype, qsizetype>> atoms_; // start and length in atomBytes_
  TKcLexError error_ = TKcLexError::None;
  int errorLine_ = 0;
};

// The message of a read that stopped on an error, naming the file and line.
QString KcErrorMessage(const QString &fileName, TKcLexError error, int line, int depth);
// The warning for a board without a footprint list; modules counts the
// module lists (an older KiCad's parts) it has instead.
QString NoFootprintMessage(const QString &fileName, int modules);

// Reads the text of a KiCad file and appends the parts it finds to
// KiCadParts; fileName only names the file in a message. A read that stops
// on an error keeps what it found before and says so in one message; a
// board without any footprint list is said as a warning.
// Returns false when it stopped on an error.
bool ReadKiCadBytes(QByteArrayView bytes, const QString &fileName);

// Reads a KiCad file as ReadKiCadBytes does. A missing or unreadable file
// raises EFOpenError, a file over KcMaxFileSize EInOutError; nothing is
// appended then.
bool ReadKiCadFile(const QString &path);
