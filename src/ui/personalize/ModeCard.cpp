#include "ui/personalize/ModeCard.h"

#include "ui/personalize/ModeCardAccessible.h"

#include "ui/kit/Label.h"
#include "ui/kit/Pill.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

ModeCard::Badge ModeCard::badgeFor(const Mode& mode, bool selected, bool aiReady)
{
    if (selected) return {QStringLiteral("Default"), Theme::accent(), true};
    if (!mode.prompt.trimmed().isEmpty())
        return {QStringLiteral("AI"), aiReady ? Theme::parakeet() : Theme::secondary(), false};
    return {QStringLiteral("On-device"), Theme::whisper(), false};
}

ModeCard::ModeCard(const Mode& mode, bool selected, bool aiReady, std::function<void()> select,
                   std::function<void()> edit, QWidget* parent)
    : Card(selected, 16, parent), m_mode(mode), m_select(std::move(select))
{
    ModeCardAccessible::install();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(mode.name);
    setAccessibleDescription(selected ? QStringLiteral("Default") : QString());

    column()->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* symbol = new SymbolView(mode.icon, 16, this);
    symbol->setColor(Theme::accent());
    symbol->setFixedWidth(20);
    header->addWidget(symbol, 0, Qt::AlignVCenter);
    header->addWidget(new Label(mode.name, Theme::headline(), Theme::Tone::primary, this), 0, Qt::AlignVCenter);
    header->addStretch(1);
    const Badge badge = badgeFor(mode, selected, aiReady);
    m_badge = new Pill(badge.text, badge.color, badge.filled, this);
    m_badge->setAccessibleName(badge.text);
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    column()->addLayout(header);

    auto* summary = new Label(mode.summary.isEmpty() ? QStringLiteral("Custom mode") : mode.summary,
                              Theme::callout(), Theme::Tone::secondary, this);
    summary->setWordWrap(true);
    summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    summary->setMinimumHeight(36);
    column()->addWidget(summary);

    if (edit) {
        m_edit = new QPushButton(QStringLiteral("Edit"), this);
        m_edit->setFlat(true);
        m_edit->setFont(Theme::callout());
        m_edit->setCursor(Qt::PointingHandCursor);
        m_edit->setAccessibleName(QStringLiteral("Edit ") + mode.name);
        m_edit->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; text-align: left; }")
                                  .arg(Theme::accent().name()));
        connect(m_edit, &QPushButton::clicked, this, [edit = std::move(edit)] { edit(); });
        column()->addWidget(m_edit, 0, Qt::AlignLeft);
    }
}

void ModeCard::choose()
{
    if (m_select) m_select();
}

void ModeCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_select) {
        event->accept();
        m_select();
        return;
    }
    Card::mouseReleaseEvent(event);
}

void ModeCard::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_select) {
        event->accept();
        m_select();
        return;
    }
    Card::keyPressEvent(event);
}
