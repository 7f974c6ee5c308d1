/*
 * Keeps one map, for the whole run, from each cut decal name to the whole name it came from;
 * ForgetCutDecals empties it.
 */
#include "CutDecals.h"

#include <QHash>

namespace {

QHash<QString, QString> &CutDecals() {
  static QHash<QString, QString> cut;
  return cut;
}

} // namespace

void NoteCutDecal(const QString &cut, const QString &whole) {
  // A name that was not cut is never stored, so WholeDecalName gives "" for it.
  if (cut != whole)
    CutDecals().insert(cut, whole);
}

QString WholeDecalName(const QString &decal) {
  return CutDecals().value(decal);
}

void ForgetCutDecals() {
  CutDecals().clear();
}
