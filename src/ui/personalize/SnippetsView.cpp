/*
 * Lets the user add snippets through a form at the top and remove them from the cards listed
 * below; both actions write the whole snippet list back to the library. The library's
 * snippetsChanged signal runs rebuildList, which discards every card and makes one for each stored
 * snippet, so the list is never patched in place. The Add button follows the form's fields and is
 * enabled only when both hold text.
 */
#include "ui/personalize/SnippetsView.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/store/Library.h"
#include "ui/kit/Card.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/FittedLabel.h"
#include "ui/personalize/ListFormParts.h"

SnippetsView::SnippetsView(const UiEnvironment& env, QWidget* parent)
    : Page(tr("Snippets"), tr("Say a short phrase, get a whole block of text."), parent), m_library(env.library)
{
    addContent(makeForm());

    m_empty = new EmptyState(QStringLiteral("text.badge.plus"), tr("No snippets yet"),
                             tr("Good first ones: your email address, a calendar link, a sign-off, your postal address."));
    addContent(m_empty);

    m_list = new QWidget;
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(kSpacing);
    addContent(m_list);

    connect(m_library, &Library::snippetsChanged, this, &SnippetsView::rebuildList);
    rebuildList();
    // Runs once here so the button starts disabled while both fields are empty.
    updateAddButton();
}

QWidget* SnippetsView::makeForm()
{
    auto* card = new Card(false, 16);
    auto* column = card->column();
    column->setSpacing(10);

    m_trigger = new QLineEdit;
    m_trigger->setPlaceholderText(tr("When I say… e.g. my email address"));
    m_trigger->setAccessibleName(tr("When I say… e.g. my email address"));
    column->addWidget(m_trigger);

    auto* editor = new SoftTextEditor(tr("Type this instead…"), 70);
    m_expansion = editor->editor();
    column->addWidget(editor);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new Label(tr("Works mid-sentence: “send it to my email address please”."), Theme::caption(),
                             Theme::Tone::secondary),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    m_add = ListForm::prominentButton(tr("Add snippet"));
    row->addWidget(m_add, 0, Qt::AlignVCenter);
    column->addLayout(row);

    connect(m_trigger, &QLineEdit::textChanged, this, &SnippetsView::updateAddButton);
    connect(m_expansion, &QPlainTextEdit::textChanged, this, &SnippetsView::updateAddButton);
    connect(m_add, &QPushButton::clicked, this, &SnippetsView::add);
    return card;
}

void SnippetsView::updateAddButton()
{
    // The trigger is trimmed first, so a trigger made only of spaces keeps the button off; the
    // expansion is not trimmed, so a single space is enough there.
    m_add->setEnabled(!ListForm::trimmedKeepingLineBreaks(m_trigger->text()).isEmpty()
                      && !m_expansion->toPlainText().isEmpty());
}

void SnippetsView::add()
{
    const QString trigger = ListForm::trimmedKeepingLineBreaks(m_trigger->text());
    const QString expansion = m_expansion->toPlainText();
    // Checked again because add() is public and can be called while the form is incomplete.
    if (trigger.isEmpty() || expansion.isEmpty()) return;

    QList<Snippet> snippets = m_library->snippets();
    // Prepended, so a new snippet shows first. No check is made against existing triggers, so two
    // snippets can share a trigger.
    snippets.prepend(Snippet{QUuid::createUuid(), trigger, expansion});
    m_library->setSnippets(snippets);

    // Clearing the fields also turns the button off again through the textChanged connections.
    m_trigger->clear();
    m_expansion->clear();
}

void SnippetsView::remove(const QUuid& id)
{
    QList<Snippet> snippets = m_library->snippets();
    // The list is written back even when no snippet had this id.
    snippets.removeIf([&id](const Snippet& snippet) { return snippet.id == id; });
    m_library->setSnippets(snippets);
}

QWidget* SnippetsView::makeCard(const Snippet& snippet)
{
    auto* card = new Card(false, 12);
    card->setObjectName(QStringLiteral("snippetCard"));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* trigger = new FittedLabel(QStringLiteral("“%1”").arg(snippet.trigger), Theme::body(QFont::Medium));
    trigger->setObjectName(QStringLiteral("trigger"));
    texts->addWidget(trigger);
    auto* expansion = new FittedLabel(snippet.expansion, Theme::body(), Theme::Tone::secondary);
    expansion->setObjectName(QStringLiteral("expansion"));
    // The expansion shows at most kExpansionLines lines.
    expansion->setMaximumLines(kExpansionLines);
    texts->addWidget(expansion);
    row->addLayout(texts, 1);

    auto* trash = ListForm::trashButton(tr("Remove snippet “%1”").arg(snippet.trigger));
    const QUuid id = snippet.id;
    connect(trash, &QToolButton::clicked, this, [this, id] { remove(id); });
    row->addWidget(trash, 0, Qt::AlignTop);

    card->column()->addLayout(row);
    return card;
}

void SnippetsView::rebuildList()
{
    // Every card is dropped and rebuilt on each change, so no card holds an old copy of its
    // snippet.
    ListForm::clearRows(m_listColumn);
    const QList<Snippet>& snippets = m_library->snippets();
    for (const Snippet& snippet : snippets) m_listColumn->addWidget(makeCard(snippet));
    // Exactly one of the empty state and the list is visible at a time.
    m_empty->setVisible(snippets.isEmpty());
    m_list->setVisible(!snippets.isEmpty());
}
