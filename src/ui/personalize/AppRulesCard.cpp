/*
 * Shows the per-app rules held by Library as a column of AppRuleRow widgets, with a switch bound
 * to Preferences' useAppRules and an Add app button. Rows never change rules themselves: each row
 * signal becomes a new rule list handed to Library, whose appRulesChanged signal brings syncRows()
 * back to match the rows to that list. The chooser that picks a new app is passed in, and by
 * default runs AppChooserDialog modally.
 */
#include "ui/personalize/AppRulesCard.h"

#include "app/Preferences.h"
#include "model/store/Library.h"
#include "ui/kit/Label.h"
#include "ui/kit/Switch.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/personalize/AppChooserDialog.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

AppRulesCard::AppChooser AppRulesCard::dialogChooser()
{
    // Gives nullopt when the dialog is cancelled, else whatever chosen() returns.
    return [](const QList<DesktopEntry>& installed, QWidget* parent) -> std::optional<DesktopEntry> {
        AppChooserDialog dialog(installed, parent);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.chosen();
    };
}

// The default constructor reads the installed desktop entries from the application folders once,
// at construction.
AppRulesCard::AppRulesCard(Library* library, Preferences* prefs, QWidget* parent)
    : AppRulesCard(library, prefs, loadDesktopEntries(applicationFolders()), dialogChooser(), parent)
{
}

AppRulesCard::AppRulesCard(Library* library, Preferences* prefs, QList<DesktopEntry> installed, AppChooser chooser,
                           QWidget* parent)
    : QWidget(parent), m_library(library), m_prefs(prefs), m_installed(std::move(installed)), m_chooser(std::move(chooser))
{
    setAccessibleName(QStringLiteral("Per-app modes"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* symbol = new SymbolView(QStringLiteral("app.badge"), 16, this);
    symbol->setColor(Theme::accent());
    header->addWidget(symbol);
    header->addWidget(new Label(QStringLiteral("Per-app modes"), Theme::headline(), Theme::Tone::primary, this));
    header->addStretch(1);
    m_switch = new Switch(this);
    m_switch->setAccessibleName(QStringLiteral("Per-app modes"));
    m_switch->setChecked(prefs->useAppRules());
    header->addWidget(m_switch);
    column->addLayout(header);

    m_explanation = new Label({}, Theme::callout(), Theme::Tone::secondary, this);
    m_explanation->setWordWrap(true);
    column->addWidget(m_explanation);

    m_rowsBox = new QWidget(this);
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    column->addWidget(m_rowsBox);

    m_add = new QPushButton(QIcon(Symbols::icon(QStringLiteral("plus"), Theme::primary(), 14)),
                            QStringLiteral("Add app…"), this);
    m_add->setAccessibleName(QStringLiteral("Add app…"));
    m_add->setAutoDefault(false);
    column->addWidget(m_add, 0, Qt::AlignLeft);

    connect(m_switch, &Switch::toggled, m_prefs, &Preferences::setUseAppRules);
    // The switch, the rows and the Add button all follow the preference, whichever side changed
    // it.
    connect(m_prefs, &Preferences::useAppRulesChanged, this, [this] {
        const bool on = m_prefs->useAppRules();
        m_switch->setChecked(on);
        m_rowsBox->setEnabled(on);
        m_add->setEnabled(on);
    });
    connect(m_add, &QPushButton::clicked, this, &AppRulesCard::addApp);
    connect(m_prefs, &Preferences::defaultModeIDChanged, this, &AppRulesCard::updateExplanation);
    // A custom mode change can alter both the default mode's name in the text and the modes every
    // picker offers.
    connect(m_library, &Library::customModesChanged, this, [this] {
        updateExplanation();
        syncRows();
    });
    connect(m_library, &Library::appRulesChanged, this, &AppRulesCard::syncRows);

    // Set here as well because the handler above runs only on later changes.
    m_rowsBox->setEnabled(prefs->useAppRules());
    m_add->setEnabled(prefs->useAppRules());
    updateExplanation();
    syncRows();
}

void AppRulesCard::updateExplanation()
{
    // The default mode's name is looked up in Library each time, so a new default or a renamed
    // mode shows through the signals above.
    m_explanation->setText(QStringLiteral("Tovrin switches mode based on the app you're dictating into. Everywhere "
                                          "else it uses ")
                           + m_library->mode(m_prefs->defaultModeID()).name
                           + QStringLiteral(". Tick Send to press Return for you when you let go of the key."));
}

// Edits a copy of the whole list and writes it only when a rule with that id exists; an unknown id
// writes nothing.
void AppRulesCard::updateRule(const QUuid& id, const std::function<void(AppRule&)>& change)
{
    QList<AppRule> rules = m_library->appRules();
    for (AppRule& rule : rules) {
        if (rule.id != id) continue;
        change(rule);
        m_library->setAppRules(rules);
        return;
    }
}

AppRuleRow* AppRulesCard::makeRow(const AppRule& rule)
{
    auto* row = new AppRuleRow(rule, m_installed, m_rowsBox);
    // Handlers capture the rule's id rather than the rule, so each change applies to the rule as
    // Library holds it then.
    const QUuid id = rule.id;
    connect(row, &AppRuleRow::sendToggled, this,
            [this, id](bool on) { updateRule(id, [on](AppRule& r) { r.autoSubmit = on; }); });
    connect(row, &AppRuleRow::modeChosen, this,
            [this, id](const QString& modeID) { updateRule(id, [modeID](AppRule& r) { r.modeID = modeID; }); });
    connect(row, &AppRuleRow::removeRequested, this, [this, id] {
        QList<AppRule> rules = m_library->appRules();
        // Removal goes through Library too; the row itself goes in the syncRows() that follows.
        rules.removeIf([&](const AppRule& r) { return r.id == id; });
        m_library->setAppRules(rules);
    });
    return row;
}

// Rows are matched to rules by id: kept rows are updated, new rules get a row,
// rows of removed rules go. The layout is redone only when the order changed.
void AppRulesCard::syncRows()
{
    // Built-in modes come first, then custom ones, the order every picker shows.
    QList<Mode> modes = Mode::builtIns();
    modes += m_library->customModes();

    // Rows still in unused after the loop belong to rules that are gone.
    QList<AppRuleRow*> unused = m_rowList;
    QList<AppRuleRow*> ordered;
    for (const AppRule& rule : m_library->appRules()) {
        const auto found = std::find_if(unused.begin(), unused.end(),
                                        [&](const AppRuleRow* row) { return row->ruleID() == rule.id; });
        AppRuleRow* row = nullptr;
        if (found != unused.end()) {
            row = *found;
            unused.erase(found);
            row->setRule(rule);
        } else {
            row = makeRow(rule);
        }
        row->setModes(modes);
        ordered << row;
    }
    // A removed row may be sending the click that removed it: it goes later.
    for (AppRuleRow* row : std::as_const(unused)) {
        // Taken out of the layout and hidden now, and deleted once control returns to the event
        // loop.
        m_rows->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    // Example: rules A, B becoming B, A keep both rows but change order, so both are taken out and
    // added back as B, A.
    if (ordered != m_rowList || m_rows->count() != ordered.size()) {
        for (AppRuleRow* row : std::as_const(ordered)) m_rows->removeWidget(row);
        for (AppRuleRow* row : std::as_const(ordered)) {
            m_rows->addWidget(row);
            row->show();
        }
    }
    m_rowList = ordered;
    // With no rules the empty rows box is hidden.
    m_rowsBox->setVisible(!ordered.isEmpty());
}

std::optional<QList<AppRule>> AppRulesCard::withRuleFor(const QList<AppRule>& rules, const DesktopEntry& app,
                                                        const QString& modeID)
{
    // An entry without an id gives no rule.
    if (app.id.isEmpty()) return std::nullopt;
    for (const AppRule& rule : rules)
        if (rule.bundleID == app.id) return std::nullopt;
    AppRule rule;
    rule.bundleID = app.id;
    // The name falls back to the id when the entry has none.
    rule.appName = app.name.isEmpty() ? app.id : app.name;
    rule.modeID = modeID;
    rule.autoSubmit = false;
    QList<AppRule> result = rules;
    result.append(rule);
    return result;
}

void AppRulesCard::addApp()
{
    if (!m_chooser) return;
    // The chooser is given the card's window as parent.
    const std::optional<DesktopEntry> app = m_chooser(m_installed, window());
    if (!app) return;
    // A new rule starts with the default mode and Send off, appended after the existing rules.
    if (auto rules = withRuleFor(m_library->appRules(), *app, m_prefs->defaultModeID())) m_library->setAppRules(*rules);
}
