#pragma once

// The accessible text of the editor over a History row (EntryTextEditor).
// Qt's own interface for a plain text editor steps past the text's ends when a
// screen reader asks about its first line or its last position (where the caret
// sits after a selection to the end), and warns of a position out of range;
// this one keeps every position inside the text.
namespace EntryTextAccessible {
// Makes the editors use it; call before the first one is asked for.
void install();
}
