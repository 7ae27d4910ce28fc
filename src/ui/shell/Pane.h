#pragma once

#include <QList>
#include <QString>
#include <optional>

// The panes of the main window, in sidebar order. The stored name of a pane
// (its raw value) is the case name.
enum class Pane { home, history, files, dictionary, snippets, modes, models, settings };

namespace Panes {
QList<Pane> all();
QString rawValue(Pane pane);
// The pane with exactly this raw value; nothing for any other text.
std::optional<Pane> fromRawValue(const QString& raw);
QString title(Pane pane);
QString symbol(Pane pane);  // the name of its symbol image
// The sidebar section's header; empty for the first section, which has none.
QString section(Pane pane);
}
