/*
 * A card in the mode grid that shows one mode and reports when the user picks it. The constructor
 * builds the symbol, name, badge and summary with empty text, plus an optional Edit button, and
 * then calls setMode. Construction and later updates therefore fill the card through the same
 * path. A left click released over the card, Space, Return or Enter while focused, and choose()
 * all run the stored select callback. The card never changes its own highlight: it waits for
 * setMode to bring the new selection.
 */
#include "ui/personalize/ModeCard.h"

#include "ui/personalize/ModeCardAccessible.h"

#include "ui/kit/ContinuousShape.h"
#include "ui/kit/FittedLabel.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/Pill.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

ModeCard::Badge ModeCard::badgeFor(const Mode& mode, bool selected, bool aiReady)
{
    // Selection wins over everything else: a selected mode with instructions still gets the filled
    // "Default" badge.
    if (selected) return {QStringLiteral("Default"), Theme::accent(), true};
    // A prompt of only whitespace counts as no instructions, so such a mode is badged "On-device".
    if (!mode.prompt.trimmed().isEmpty())
        return {QStringLiteral("AI"), aiReady ? Theme::parakeet() : Theme::secondary(), false};
    return {QStringLiteral("On-device"), Theme::whisper(), false};
}

ModeCard::ModeCard(const Mode& mode, bool selected, bool aiReady, std::function<void()> select,
                   std::function<void()> edit, QWidget* parent)
    : Card(selected, 16, parent), m_select(std::move(select))
{
    // Every card calls this; the factory is registered only on the first call.
    ModeCardAccessible::install();
    // StrongFocus lets both Tab and a click give the card focus, which the keyboard selection and
    // the focus ring need.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);

    column()->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_symbol = new SymbolView(mode.icon, 16, this);
    m_symbol->setColor(Theme::accent());
    // The 16 px symbol sits in a fixed 20 px slot.
    m_symbol->setFixedWidth(20);
    header->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_name = new FittedLabel({}, Theme::headline(), Theme::Tone::primary, this);
    // The name is kept to a single line.
    m_name->setMaximumLines(1);
    header->addWidget(m_name, 1, Qt::AlignVCenter);
    m_badge = new Pill({}, Theme::accent(), false, this);
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    column()->addLayout(header);

    m_summary = new FittedLabel({}, Theme::callout(), Theme::Tone::secondary, this);
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_summary->setMinimumHeight(36);
    // A card stretched to the height of its row neighbour gives the room to the summary.
    column()->addWidget(m_summary, 1);

    // The Edit link exists only when an edit callback is given; the connection then owns that
    // callback.
    if (edit) {
        m_edit = new QPushButton(QStringLiteral("Edit"), this);
        m_edit->setFlat(true);
        m_edit->setFont(Theme::callout());
        m_edit->setCursor(Qt::PointingHandCursor);
        m_edit->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; text-align: left; }")
                                  .arg(Theme::accent().name()));
        connect(m_edit, &QPushButton::clicked, this, [edit = std::move(edit)] { edit(); });
        column()->addWidget(m_edit, 0, Qt::AlignLeft);
    }
    setMode(mode, selected, aiReady);
}

void ModeCard::setMode(const Mode& mode, bool selected, bool aiReady)
{
    m_mode = mode;
    // The accessibility event is sent only when the selection actually changes, so screen readers
    // hear of a new checked state once. A setMode that keeps the same selection stays quiet.
    if (selected != highlighted()) {
        setHighlighted(selected);
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    setAccessibleName(mode.name);
    // Only the default mode gets a description; the others get an empty one.
    setAccessibleDescription(selected ? QStringLiteral("Default") : QString());
    m_symbol->setName(mode.icon);
    m_name->setText(mode.name);
    const Badge badge = badgeFor(mode, selected, aiReady);
    m_badge->setText(badge.text);
    m_badge->setColor(badge.color);
    m_badge->setFilled(badge.filled);
    m_badge->setAccessibleName(badge.text);
    // An empty summary shows "Custom mode" instead.
    m_summary->setText(mode.summary.isEmpty() ? QStringLiteral("Custom mode") : mode.summary);
    if (m_edit) m_edit->setAccessibleName(QStringLiteral("Edit ") + mode.name);
}

void ModeCard::choose()
{
    if (m_select) m_select();
}

void ModeCard::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must fall inside the card, so pressing and then dragging off the card does not
    // select it. Without a select callback, everything goes to Card.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_select) {
        event->accept();
        m_select();
        return;
    }
    Card::mouseReleaseEvent(event);
}

void ModeCard::keyPressEvent(QKeyEvent* event)
{
    // Other keys, and all keys when there is no callback, go to Card.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_select) {
        event->accept();
        m_select();
        return;
    }
    Card::keyPressEvent(event);
}

// With the focus, a ring inside the card's border: apart from it, so that it shows on the
// default mode's accent border too.
void ModeCard::paintEvent(QPaintEvent* event)
{
    Card::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    // The ring's stroke is centred on its path. Insetting by the margin plus half the stroke width
    // keeps the whole stroke inside the card, and shrinking the radius by the same amount keeps
    // the corners concentric with the border.
    const qreal in = FocusRing::kMargin + FocusRing::kWidth / 2;
    FocusRing::paint(painter, ContinuousShape::roundedRect(QRectF(rect()).adjusted(in, in, -in, -in), kRadius - in));
}
