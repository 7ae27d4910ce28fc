#pragma once

#include <QStringView>
#include <optional>

// Substring tests for the History pane's search, which puts one short query
// to many texts at each keystroke. Both look for the query's first letter four
// code units at a time and compare the rest only where it stands; a text that
// keeps repeating the start of the query goes to Qt's own search instead.
namespace TextFind {

// Whether `text` holds `needle`, code unit for code unit.
bool contains(QStringView text, QStringView needle);

// Whether the caseless form of `text` holds `caselessNeedle` (itself a
// caseless form), for a text made only of ASCII: compared in place, letter
// case ignored, without making the caseless form. Nothing when `text` holds
// anything else.
std::optional<bool> containsAsciiCaseless(QStringView text, QStringView caselessNeedle);

}  // namespace TextFind
