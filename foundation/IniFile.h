#pragma once
// A plain ini file as the program's settings use it.
//
// Sections and keys match without regard to letter case; values are kept
// raw (no quoting, no splitting at commas); keys the program does not know,
// comments and the order of the file are kept on rewrite. Booleans are
// written "1"/"0" and read as integers (anything but 0 is true); reals use
// "." whatever the locale.

#include <QString>
#include <QStringList>
#include <vector>

class TIniFile {
public:
  // Reads the file when it exists; a missing file is an empty ini.
  explicit TIniFile(const QString &fileName);

  const QString &FileName() const { return fileName_; }

  bool SectionExists(const QString &section) const;
  bool ValueExists(const QString &section, const QString &key) const;
  QStringList ReadSection(const QString &section) const; // key names, file order

  QString ReadString(const QString &section, const QString &key, const QString &def) const;
  int ReadInteger(const QString &section, const QString &key, int def) const;
  bool ReadBool(const QString &section, const QString &key, bool def) const;
  double ReadFloat(const QString &section, const QString &key, double def) const;

  void WriteString(const QString &section, const QString &key, const QString &value);
  void WriteInteger(const QString &section, const QString &key, int value);
  void WriteBool(const QString &section, const QString &key, bool value);
  void WriteFloat(const QString &section, const QString &key, double value);

  void DeleteKey(const QString &section, const QString &key);
  void EraseSection(const QString &section);

  // Writes the file through a temporary file renamed over it. Returns false,
  // with the system's reason in *reason, and leaves the old file byte for
  // byte when it cannot be written.
  bool UpdateFile(QString *reason = nullptr) const;

  // The text as it would be written (CR LF line ends).
  QString Text() const;
  // Replaces the content with a parsed text (LF or CR LF).
  void SetText(const QString &text);

  // Formats a real with "." and no needless digits, as the settings store it.
  static QString FloatToText(double value);
  // Parses a real with "."; false when the text is not a number.
  static bool TextToFloat(const QString &text, double &value);

private:
  struct TLine {
    QString raw;   // the line as read, used for comments and blank lines
    QString key;   // empty for non key lines
    QString value;
  };
  struct TSection {
    QString name;  // empty name: lines before the first section header
    std::vector<TLine> lines;
  };

  TSection *FindSection(const QString &section);
  const TSection *FindSection(const QString &section) const;
  const TLine *FindLine(const QString &section, const QString &key) const;

  QString fileName_;
  std::vector<TSection> sections_;
};
