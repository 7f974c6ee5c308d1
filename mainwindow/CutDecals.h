#pragma once
// Decal names that came in longer than the parts table holds and were cut
// to fit it. A cut name is no key of its own: mapped or aligned, it would
// never be found again under the whole name the next import brings.

#include <QString>

// Remembers, for this run, that `cut` is `whole` cut to its field.
void NoteCutDecal(const QString &cut, const QString &whole);

// The whole name a cut decal came from; empty when the decal was not cut.
QString WholeDecalName(const QString &decal);

// Forgets every cut noted (the room's reset).
void ForgetCutDecals();
