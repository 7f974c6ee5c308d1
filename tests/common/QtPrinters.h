#pragma once
// How failure messages print Qt values: texts as text, not as arrays of
// UTF-16 units. Every test file sees this header (the test targets include
// it first), so lists of texts print readably too.

#include <QString>
#include <ostream>

void PrintTo(const QString &text, std::ostream *os);
