#pragma once
// Reference designators (R12: prefix R, number 12), designator lists,
// part-number formats, sort codes (TYPE|VALUE|CELL), the row letters of tray
// cells and ball rows, and the bar-code number of a line item.

#include <QChar>
#include <QString>
#include <QVector>
#include <cstdint>

// One designator of a list being sorted.
struct TRefDesRec {
  QString inRefDes; // as given
  QString RefType;  // prefix, or the whole designator when it is unusable
  int32_t RefNum = 999999;
};
using TRefDesArray = QVector<TRefDesRec>;

// Upper-cased leading letters. "" when the designator is empty, only
// digits, or holds a character outside "$+-/0-9A-Z\_" (after upper-casing);
// "!" when it does not begin with a letter.
QString RefDesPrefix(const QString &refDes);

// Why a designator (as given, any case) names no part, or "" when it does.
// Every reader of designators and the editor judge by this one rule: a
// designator has a prefix (above), at most 30 letters of it, holds a number
// and does not begin with it. U1A, R0, C1_9 and _18 name parts; 1R ("Begins
// with a Digit"), R ("No Number"), R 7 and U1.2 (a character not allowed)
// and 12 ("a Bare Number") do not.
QString RefDesFault(const QString &refDes);

// The part a refused line still names, upper-cased: its designator field
// trimmed of blanks and tabs, when that has a prefix of at most 30 letters
// (a part the job holds under an older name such as 1R included); "" when
// it names none. Every reader keeps the part so named from being taken as
// missing from its input, whatever blanks the field carried.
QString RefusedLinePart(const QString &refDesField);

// The 1 to 7 digits after the leading capital letters, else 9999999.
int32_t RefDesSequence(const QString &refDes);

// The digits after the leading capitals and signs ("R-12" gives 12); 0 when
// there are none, something follows them, or they do not fit 32 bits.
int32_t RefDesNumber(const QString &refDes);

// Sorted by prefix (ordinal), then number, joined by single blanks. An
// unusable designator sorts with its whole text as its prefix. Commas are
// not separators here.
QString SortRefDesList(const QString &list);

// Writes out ranges: "R1-R5" and "R1-5" give R1 R2 R3 R4 R5, bare numbers
// take the previous prefix ("R1 2" gives R1 R2). Commas separate too. Bad
// ranges add nothing.
QString ExpandRefDesRanges(const QString &list);

// The format is blank-separated tokens: a literal run of non-digits (no
// case) or a count of digits ("HLV- 3 - 3" fits HLV-123-456). An empty
// format fits every part number but NEW; an empty part number fits none.
bool MatchPartNumberFormat(const QString &partNumber, const QString &format);

// RES_10K_A1 becomes RES|10K|A1 (a "|" inside becomes "-"); a text without
// exactly two "_", or with exactly two "|", comes back unchanged.
QString FixSortCodeSeparators(const QString &sortCode);

// Splits TYPE|VALUE|CELL. True when type and value are set and the cell is
// a letter A-Z and a digit; otherwise the cell is empty, and all three are
// when the separators themselves are wrong.
bool SplitSortCode(const QString &sortCode, QString &compType, QString &compValue,
                   QString &edgeCode);

// The row alphabet A B C D E F G H J K L M N P R T U V W Y (1 to 20), and
// Z at 21. A position outside 1..21 gives a null character.
QChar RowLetter(int position);

// Row name of a 1-based index: A..Y, then AA..YY, then three letters
// (400 is WY). Names above 400 repeat earlier ones. Outside 1..8800 (where
// the alphabet runs out) the name is "".
QString RowLetters(int index);

// Inverse of RowLetter; -1 for any character that is not in the row
// alphabet or Z (lower case and the skipped I, O, Q, S, X included).
int RowLetterIndex(QChar letter);

// Weight of a character in a bar-code checksum: digits (code-41)*101,
// capitals (code-64)*31, everything else 0.
int CharWeight(QChar c);

// Drops up to two short prefixes ending in "=" (R=10K gives 10K).
QString StripValuePrefixes(const QString &text);

// The 12-digit bar-code number of a line item: checksums of the part text
// and description, the first designator's number and the designator count.
QString MakeBarCode(const QString &partText, const QString &refDesList, const QString &description);
