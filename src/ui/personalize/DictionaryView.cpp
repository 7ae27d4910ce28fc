/*
 * Builds the Dictionary page: a form card for adding a term, an empty-state panel, and a card that
 * lists the stored terms. The page keeps no copy of the terms. add prepends a term with a fresh
 * id, and remove filters one out by id. Each of them reads the whole list from the library,
 * changes it and writes it back with setDictionary. The rows are rebuilt only by rebuildList,
 * which runs on the library's dictionaryChanged signal and once at construction, always from the
 * library's current list.
 */
#include "ui/personalize/DictionaryView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/store/Library.h"
#include "ui/kit/Card.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/FittedLabel.h"
#include "ui/kit/Symbols.h"
#include "ui/personalize/ListFormParts.h"

DictionaryView::DictionaryView(const UiEnvironment& env, QWidget* parent)
    : Page(tr("Dictionary"), tr("Names, brands and jargon Tovrin should always spell your way."), parent),
      m_library(env.library)
{
    // The form is added first so that it stays above both the empty state and the list.
    addContent(makeForm());

    // The empty state and the list card are both added; rebuildList keeps exactly one of them
    // visible.
    m_empty = new EmptyState(QStringLiteral("character.book.closed"), tr("No words yet"),
                             tr("Add your name, your company, product names and technical terms."));
    addContent(m_empty);

    auto* card = new Card(false, 12);
    card->setObjectName(QStringLiteral("termList"));
    // Rows go straight into the card's column with no spacing: each row's 7 px top and bottom
    // margins and the dividers set the gaps.
    m_rows = card->column();
    m_rows->setSpacing(0);
    m_list = card;
    addContent(m_list);

    // rebuildList then fills the list for whatever the library already holds.
    connect(m_library, &Library::dictionaryChanged, this, &DictionaryView::rebuildList);
    rebuildList();
    // The spelling field starts empty, so this leaves Add disabled.
    updateAddButton();
}

QWidget* DictionaryView::makeForm()
{
    auto* card = new Card(false, 16);
    auto* column = card->column();
    column->setSpacing(10);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_term = new QLineEdit;
    m_term->setPlaceholderText(tr("Correct spelling, e.g. SnagFrog"));
    m_term->setAccessibleName(tr("Correct spelling, e.g. SnagFrog"));
    row->addWidget(m_term, 1);
    m_heardAs = new QLineEdit;
    m_heardAs->setPlaceholderText(tr("Often heard as (optional, comma-separated)"));
    m_heardAs->setAccessibleName(tr("Often heard as (optional, comma-separated)"));
    row->addWidget(m_heardAs, 1);
    m_add = ListForm::prominentButton(tr("Add"));
    row->addWidget(m_add);
    column->addLayout(row);

    auto* hint = new Label(
        tr("Tovrin fixes the letter case automatically. Add what it mishears, like “snag frog”, to catch the rest."),
        Theme::caption(), Theme::Tone::secondary);
    hint->setWordWrap(true);
    column->addWidget(hint);

    // Return in either field reaches add even while the button is disabled, which is why add
    // checks the spelling again.
    connect(m_term, &QLineEdit::textChanged, this, &DictionaryView::updateAddButton);
    connect(m_term, &QLineEdit::returnPressed, this, &DictionaryView::add);
    connect(m_heardAs, &QLineEdit::returnPressed, this, &DictionaryView::add);
    connect(m_add, &QPushButton::clicked, this, &DictionaryView::add);
    return card;
}

void DictionaryView::updateAddButton()
{
    // A spelling of only spaces and tabs, e.g. "  \t", trims to empty and keeps Add disabled.
    m_add->setEnabled(!ListForm::trimmedKeepingLineBreaks(m_term->text()).isEmpty());
}

void DictionaryView::add()
{
    const QString term = ListForm::trimmedKeepingLineBreaks(m_term->text());
    if (term.isEmpty()) return;

    QList<DictionaryTerm> dictionary = m_library->dictionary();
    // Prepending shows the newest term first. The heard-as text "snag frog, , snagfrog " becomes
    // ["snag frog", "snagfrog"].
    dictionary.prepend(DictionaryTerm{QUuid::createUuid(), term, ListForm::variants(m_heardAs->text())});
    m_library->setDictionary(dictionary);

    // Clearing the spelling fires textChanged, which disables Add again.
    m_term->clear();
    m_heardAs->clear();
}

void DictionaryView::remove(const QUuid& id)
{
    QList<DictionaryTerm> dictionary = m_library->dictionary();
    // Ids come from QUuid::createUuid, so this drops the one term with that id; an unknown id
    // leaves the list unchanged.
    dictionary.removeIf([&id](const DictionaryTerm& term) { return term.id == id; });
    m_library->setDictionary(dictionary);
}

QWidget* DictionaryView::makeRow(const DictionaryTerm& term)
{
    auto* rowWidget = new QWidget;
    rowWidget->setObjectName(QStringLiteral("termRow"));
    auto* row = new QHBoxLayout(rowWidget);
    // These vertical margins are the only space between rows, because the column's spacing is 0.
    row->setContentsMargins(0, 7, 0, 7);
    row->setSpacing(8);

    auto* spelling = new FittedLabel(term.term, Theme::body(QFont::Medium));
    spelling->setObjectName(QStringLiteral("term"));
    row->addWidget(spelling, 0, Qt::AlignVCenter);
    // With variants, the variants label takes the stretch. Without them, an empty stretch takes
    // it, so the trash button stays at the right edge either way.
    if (!term.heardAs.isEmpty()) {
        auto* arrow = new SymbolView(QStringLiteral("arrow.left"), Theme::caption().pixelSize());
        arrow->setObjectName(QStringLiteral("arrow"));
        arrow->setTone(Theme::Tone::tertiary);
        row->addWidget(arrow, 0, Qt::AlignVCenter);
        auto* variants = new FittedLabel(term.heardAs.join(QStringLiteral(", ")), Theme::body(), Theme::Tone::secondary);
        variants->setObjectName(QStringLiteral("variants"));
        row->addWidget(variants, 1, Qt::AlignVCenter);
    } else {
        row->addStretch(1);
    }

    auto* trash = ListForm::trashButton(tr("Remove “%1”").arg(term.term));
    // The button keeps only the id, so a click removes whatever term has that id in the library's
    // current list.
    const QUuid id = term.id;
    connect(trash, &QToolButton::clicked, this, [this, id] { remove(id); });
    row->addWidget(trash, 0, Qt::AlignVCenter);
    return rowWidget;
}

void DictionaryView::rebuildList()
{
    // Every old row goes, and the rows are then built again in stored order.
    ListForm::clearRows(m_rows);
    const QList<DictionaryTerm>& dictionary = m_library->dictionary();
    // A divider follows every row except the last. For three terms that gives row, divider, row,
    // divider, row. An empty list never enters the loop, so the null id is not compared against
    // anything.
    const QUuid lastID = dictionary.isEmpty() ? QUuid() : dictionary.last().id;
    for (const DictionaryTerm& term : dictionary) {
        m_rows->addWidget(makeRow(term));
        if (term.id != lastID) m_rows->addWidget(ListForm::divider());
    }
    m_empty->setVisible(dictionary.isEmpty());
    m_list->setVisible(!dictionary.isEmpty());
}
