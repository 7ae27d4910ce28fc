/*
 * Builds a card holding the symbol, the title and the message in one column; the setters only pass
 * new values on to those child widgets.
 */
#include "ui/kit/EmptyState.h"

#include <QVBoxLayout>

#include "ui/kit/CenteredColumnLayout.h"
#include "ui/kit/Label.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

EmptyState::EmptyState(const QString& icon, const QString& title, const QString& message, QWidget* parent)
    : Card(false, 16, parent)
    , m_icon(new SymbolView(icon, kIconSize))
    , m_title(new Label(title, Theme::headline()))
    , m_message(new Label(message, Theme::body(), Theme::Tone::secondary))
{
    // Expanding horizontally lets the card span the width it is given, while its height stays at
    // what the column asks for.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_icon->setColor(Theme::accent());
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);

    QVBoxLayout* column = this->column();
    column->setSpacing(kSpacing);
    // The column's own top and bottom margins add to the card's padding of 16, giving the contents
    // extra vertical room.
    column->setContentsMargins(0, kVerticalPadding, 0, kVerticalPadding);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addWidget(m_title);
    // The message takes up to its width limit and stays centred in wider cards.
    auto* messageColumn = new CenteredColumnLayout(kMessageWidth);
    messageColumn->addWidget(m_message);
    column->addLayout(messageColumn);
}

void EmptyState::setIcon(const QString& icon) { m_icon->setName(icon); }
void EmptyState::setTitle(const QString& title) { m_title->setText(title); }
void EmptyState::setMessage(const QString& message) { m_message->setText(message); }
