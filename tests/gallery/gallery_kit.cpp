// The interface kit's elements, for the gallery.
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Gallery.h"
#include "ui/kit/Card.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/KeyCap.h"
#include "ui/kit/Label.h"
#include "ui/kit/Page.h"
#include "ui/kit/Pill.h"
#include "ui/kit/SectionTitle.h"
#include "ui/kit/Switch.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

namespace {

// A plain surface on the window background, for elements shown on their own.
class Backdrop : public QWidget {
protected:
    // Fills the whole rect with the theme's window background for the current palette, so the
    // element sits on the same surface as in the app.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Theme::paintWindowBackground(painter, rect(), palette());
    }
};

// Takes ownership of the layout and sets 20 px margins on every side, replacing any margins the
// caller gave it.
QWidget* backdrop(QLayout* layout)
{
    auto* widget = new Backdrop;
    layout->setContentsMargins(20, 20, 20, 20);
    widget->setLayout(layout);
    return widget;
}

// Builds two cards side by side, the plain one first, since the loop runs over false and then
// true.
QWidget* cards()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    for (const bool highlighted : {false, true}) {
        auto* column = new QVBoxLayout;
        column->addWidget(new Label(highlighted ? QStringLiteral("Highlighted card") : QStringLiteral("Plain card"),
                                    Theme::headline()));
        column->addWidget(new Label(QStringLiteral("Padding 16, corner radius 14."), Theme::callout(), Theme::Tone::secondary));
        // Zero margins leave the card's own padding (16, passed below) as the only inset around
        // the text.
        column->setContentsMargins(0, 0, 0, 0);
        auto* content = new QWidget;
        content->setLayout(column);
        row->addWidget(Kit::card(content, highlighted, 16));
    }
    return backdrop(row);
}

QWidget* pills()
{
    auto* grid = new QGridLayout;
    grid->setSpacing(10);
    // Three label and colour pairs, each shown twice, which gives a 2 × 3 grid of six pills.
    const std::pair<QString, QColor> colours[] = {{QStringLiteral("Whisper"), Theme::whisper()},
                                                  {QStringLiteral("Parakeet"), Theme::parakeet()},
                                                  {QStringLiteral("Recommended"), Theme::accent()}};
    int column = 0;
    for (const auto& [text, colour] : colours) {
        // Row 0 holds the variant with the last argument false; row 1 holds the variant with true.
        grid->addWidget(new Pill(text, colour, false), 0, column);
        grid->addWidget(new Pill(text, colour, true), 1, column);
        ++column;
    }
    return backdrop(grid);
}

QWidget* keyCaps()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new KeyCap(QStringLiteral("Right Alt")));
    row->addWidget(new KeyCap(QStringLiteral("Fn")));
    auto* hint = new QHBoxLayout;
    hint->setSpacing(4);
    hint->addWidget(new Label(QStringLiteral("Hold"), Theme::caption(), Theme::Tone::secondary));
    // The smaller cap, at 0.85 scale, sits in its own group with tighter 4 px spacing next to the
    // "Hold" caption.
    auto* small = new KeyCap(QStringLiteral("Right Ctrl"));
    small->setScale(0.85);
    hint->addWidget(small);
    row->addSpacing(16);
    row->addLayout(hint);
    // The trailing stretch keeps the caps packed at the left edge when the row is wider than they
    // need.
    row->addStretch();
    return backdrop(row);
}

QWidget* sectionTitles()
{
    auto* column = new QVBoxLayout;
    column->addWidget(new SectionTitle(QStringLiteral("Recent")));
    column->addWidget(new SectionTitle(QStringLiteral("Last 14 days")));
    return backdrop(column);
}

QWidget* emptyState()
{
    auto* column = new QVBoxLayout;
    column->addWidget(new EmptyState(QStringLiteral("clock.arrow.circlepath"), QStringLiteral("No dictations yet"),
                                     QStringLiteral("Hold the dictation key and speak. What you say appears here, "
                                                    "searchable, with the app you dictated into and the mode that "
                                                    "finished it.")));
    return backdrop(column);
}

QWidget* symbols()
{
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    // Lists the .svg files in the :/icons resource folder, sorted by name.
    const QStringList names = QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    int index = 0;
    for (QString name : names) {
        // Removes the four characters of ".svg" to get the symbol name.
        name.chop(4);
        auto* view = new SymbolView(name, 22);
        view->setToolTip(name);
        // Colours cycle by index: index % 3 == 0 keeps the default, 1 uses the accent, and 2 uses
        // the secondary tone.
        if (index % 3 == 1) view->setColor(Theme::accent());
        if (index % 3 == 2) view->setTone(Theme::Tone::secondary);
        // Ten symbols per row, so index 23 lands at row 2, column 3.
        grid->addWidget(view, index / 10, index % 10);
        ++index;
    }
    return backdrop(grid);
}

QWidget* page()
{
    // One page serves both the wide (1200) and narrow (620) registrations.
    auto* page = new Page(QStringLiteral("History"), QStringLiteral("Everything you dictated, newest first."));
    page->setTrailing(new QPushButton(QStringLiteral("Export")));
    auto* header = new QHBoxLayout;
    header->addWidget(new SectionTitle(QStringLiteral("Today")));
    header->addStretch();
    header->addWidget(new Pill(QStringLiteral("Parakeet v3"), Theme::parakeet()));
    page->addContent(header);
    auto* row = new QVBoxLayout;
    row->addWidget(new Label(QStringLiteral("Meet me at the station at five."), Theme::body()));
    row->addWidget(new Label(QStringLiteral("10:42 · Terminal · Clean"), Theme::caption(), Theme::Tone::secondary));
    row->setContentsMargins(0, 0, 0, 0);
    auto* entry = new QWidget;
    entry->setLayout(row);
    page->addContent(Kit::card(entry, false, 14));
    page->addContent(new EmptyState(QStringLiteral("mic.fill"), QStringLiteral("Nothing earlier"),
                                    QStringLiteral("Older dictations appear here.")));
    return page;
}

// Switches off and on; the keyboard focus on the one at the right (`on`), once the window shows.
QWidget* focusedSwitch(bool on)
{
    // Three switches: off, on, and a third whose state is `on`. Only the third one receives focus.
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    auto* off = new Switch;
    auto* onSwitch = new Switch;
    onSwitch->setChecked(true);
    auto* focused = new Switch;
    focused->setChecked(on);
    for (Switch* item : {off, onSwitch, focused}) row->addWidget(item);
    row->addStretch(1);
    QWidget* widget = backdrop(row);
    // The zero-delay timer fires once the event loop runs again, after the window has been shown.
    // Because `focused` is the context object, the call is dropped if that switch is already gone.
    QTimer::singleShot(0, focused, [widget, focused] {
        // The window is activated first so the focus set next lands in an active window.
        QApplication::setActiveWindow(widget);
        // TabFocusReason makes the focus look as if it had been reached by keyboard.
        focused->setFocus(Qt::TabFocusReason);
    });
    return widget;
}

const Gallery::Registrar registerSwitchFocusOn(QStringLiteral("kit-switch-focus-on"), [] { return focusedSwitch(true); },
                                               {220, 70});
const Gallery::Registrar registerSwitchFocusOff(QStringLiteral("kit-switch-focus-off"),
                                                [] { return focusedSwitch(false); }, {220, 70});
// A height of 0 means the height the cards need at 520 wide.
const Gallery::Registrar registerCards(QStringLiteral("kit-card"), cards, {520, 0});
const Gallery::Registrar registerPills(QStringLiteral("kit-pill"), pills, {360, 100});
const Gallery::Registrar registerKeyCaps(QStringLiteral("kit-keycap"), keyCaps, {360, 70});
const Gallery::Registrar registerSectionTitles(QStringLiteral("kit-sectiontitle"), sectionTitles, {240, 90});
// Again a height of 0: the empty state is measured at 640 wide.
const Gallery::Registrar registerEmptyState(QStringLiteral("kit-emptystate"), emptyState, {640, 0});
const Gallery::Registrar registerSymbols(QStringLiteral("kit-symbols"), symbols, {420, 260});
// Both page registrations use the same builder; only the width differs.
const Gallery::Registrar registerPageWide(QStringLiteral("kit-page-wide"), page, {1200, 560});
const Gallery::Registrar registerPageNarrow(QStringLiteral("kit-page-narrow"), page, {620, 560});

}  // namespace
