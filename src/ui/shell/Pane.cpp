/*
 * Maps each Pane to its stored raw value, title, symbol name and sidebar section through one
 * table, kPanes, which also gives the order of Panes::all. Lookups by pane index the table
 * directly, so the table must list the enum's cases in their declared order; lookups by raw value
 * scan it.
 */
#include "ui/shell/Pane.h"

namespace {
struct PaneInfo {
    Pane pane;
    const char* raw;
    const char* title;
    const char* symbol;
    const char* section;
};

constexpr PaneInfo kPanes[] = {
    {Pane::home, "home", "Home", "house", ""},
    {Pane::history, "history", "History", "clock.arrow.circlepath", ""},
    {Pane::files, "files", "Files", "doc.badge.arrow.up", ""},
    {Pane::dictionary, "dictionary", "Dictionary", "character.book.closed", "Personalize"},
    {Pane::snippets, "snippets", "Snippets", "text.badge.plus", "Personalize"},
    {Pane::modes, "modes", "Modes", "wand.and.stars", "Personalize"},
    {Pane::models, "models", "Models", "cpu", "App"},
    {Pane::settings, "settings", "Settings", "gearshape", "App"},
};

const PaneInfo& info(Pane pane)
{
    // Indexes by the enum's integer value: kPanes[3] must be Pane::dictionary, as it is, so a new
    // case must go into the enum and the table at the same position.
    return kPanes[static_cast<int>(pane)];
}
}

namespace Panes {
QList<Pane> all()
{
    QList<Pane> panes;
    for (const PaneInfo& p : kPanes) panes.append(p.pane);
    return panes;
}

QString rawValue(Pane pane) { return QString::fromLatin1(info(pane).raw); }

std::optional<Pane> fromRawValue(const QString& raw)
{
    // A linear scan with an exact, case-sensitive comparison, so "Home" or " home" gives nothing.
    for (const PaneInfo& p : kPanes)
        if (raw == QLatin1String(p.raw)) return p.pane;
    return std::nullopt;
}

QString title(Pane pane) { return QString::fromLatin1(info(pane).title); }
QString symbol(Pane pane) { return QString::fromLatin1(info(pane).symbol); }
QString section(Pane pane) { return QString::fromLatin1(info(pane).section); }
}
