#pragma once
// What a chosen input file is, judged by the marks of the formats that the
// program meets beside its own lists: Gerber and Excellon layers, IPC-356
// and PADS netlists, KiCad files, files that are no text at all, and the
// files the program writes itself (its exports, decal map and AOT files),
// each of which only its own reader takes. A
// reader refuses, whole and before it changes anything, a file that carries
// another format's marks; a line-by-line reader cannot tell such a file by
// the lines it fails, since many lines of a layer look like list lines.

#include <QString>

enum class TFileKind {
  Text,
  Gerber,
  Excellon,
  Ipc356,
  PadsNetlist,
  KiCad,
  Binary,
  // Written by the program: by the first line its writer gives each (the
  // decal map by its columns, the AOT file by its sections).
  XyrsExport,
  PlacementList,
  BackAnnotation,
  CsvBill,
  DecalMap,
  AotFile,
  // The program's job file, by its version line.
  JobFile,
};

// Reads at most the first SniffBytes of the file; a file that cannot be
// opened is Text (the reader says why it cannot read it).
TFileKind SniffFileKind(const QString &fileName);
// The same judgement of the leading bytes of a file.
TFileKind SniffBytesKind(const QByteArray &head);
inline constexpr qint64 SniffBytes = 64 * 1024;

// "a Gerber Layer", "an Excellon Drill File", ... for messages.
QString FileKindName(TFileKind kind);

// "<file> is <kind>, No <what>: Nothing was Read or Changed."
QString ForeignFileText(const QString &fileName, TFileKind kind, const QString &what);

// The kind of a file that is neither plain text nor `own` (Text when it is
// one of those), so that a reader of `own` refuses every other kind.
TFileKind ForeignKind(const QString &fileName, TFileKind own = TFileKind::Text);
