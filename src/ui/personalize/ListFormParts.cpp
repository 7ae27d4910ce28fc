/*
 * Shared helpers for the list-editing pages. They include trimming that removes spaces and tabs
 * but keeps line breaks, and splitting of comma-separated variants. There are factories for the
 * add button, the trash button and the row divider, which are unparented unless a parent is
 * passed, so the caller's layout takes them. clearRows empties a row layout. SoftTextEditor wraps
 * a QPlainTextEdit in a widget that paints its own rounded translucent fill behind it.
 */
#include "ui/personalize/ListFormParts.h"

#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/kit/FocusRing.h"
#include "ui/kit/PlainToolTip.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

namespace ListForm {
namespace {

// Only these two characters count: line breaks and other whitespace, such as a non-breaking space,
// are kept.
bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

}  // namespace

// Two indices move inward past spaces and tabs. " \tab \n " gives start 2 and stops at the '\n',
// returning "ab \n". Text made only of spaces and tabs meets in the middle and returns an empty
// string.
QString trimmedKeepingLineBreaks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text.at(start))) ++start;
    while (end > start && isSpaceOrTab(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

QStringList variants(const QString& commaSeparated)
{
    QStringList result;
    // SkipEmptyParts drops only truly empty pieces. A piece of just spaces survives the split and
    // is dropped after trimming, so "a, ,b," gives ["a", "b"].
    for (const QString& piece : commaSeparated.split(u',', Qt::SkipEmptyParts)) {
        const QString variant = trimmedKeepingLineBreaks(piece);
        if (!variant.isEmpty()) result.append(variant);
    }
    return result;
}

QPushButton* prominentButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    Kit::makeProminent(button);
    return button;
}

QToolButton* trashButton(const QString& accessibleName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // The 14 px icon is drawn at exactly its icon size.
    button->setIcon(QIcon(Symbols::icon(QStringLiteral("trash"), Theme::secondary(), 14)));
    button->setIconSize({14, 14});
    button->setAccessibleName(accessibleName);
    button->setToolTip(Kit::plainToolTip(accessibleName));
    // Without its own description a button is described by its tooltip, markup and all.
    button->setAccessibleDescription(accessibleName);
    button->setCursor(Qt::PointingHandCursor);
    FocusRing::showOn(button);
    return button;
}

QWidget* divider(QWidget* parent)
{
    // A plain HLine frame is drawn in the foreground colour, so the Mid role sets the line's
    // colour.
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

void clearRows(QLayout* rows)
{
    // takeAt(0) repeats until the layout returns null. Each widget is hidden at once so it
    // vanishes now, while deleteLater keeps it alive until control returns to the event loop. The
    // layout item itself can be deleted right away.
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace ListForm

SoftTextEditor::SoftTextEditor(const QString& placeholder, int height, QWidget* parent)
    : QWidget(parent), m_editor(new QPlainTextEdit(this))
{
    // The editor fills the widget inside 6 px margins, so the painted fill shows around the text
    // as well as behind it.
    setFixedHeight(height);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_editor);
    m_editor->setFrameShape(QFrame::NoFrame);
    // With the viewport's fill and the editor's background turned off, the rounded fill painted by
    // this widget shows through.
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setBackgroundVisible(false);
    m_editor->setFont(Theme::body());
    m_editor->setPlaceholderText(placeholder);
    m_editor->setAccessibleName(placeholder);
    // Tab moves the focus on instead of inserting a tab character.
    m_editor->setTabChangesFocus(true);
    applyColors();
}

void SoftTextEditor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The whole widget is filled as an 8 px rounded rectangle in the palette's primary colour at
    // 5% opacity.
    path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(path, Theme::withOpacity(Theme::primary(palette()), kFillOpacity));
}

void SoftTextEditor::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new palette, e.g. after a theme switch, recomputes the placeholder colour from it.
    if (event->type() == QEvent::PaletteChange) applyColors();
}

// The editor's own background stays clear (the fill is painted here) and its
// placeholder takes the tertiary tone of the current palette.
void SoftTextEditor::applyColors()
{
    QPalette palette = m_editor->palette();
    const QColor tertiary = Theme::tertiary(this->palette());
    // When both colours already match, the editor's palette is left as it is rather than set
    // again.
    if (palette.color(QPalette::PlaceholderText) == tertiary && palette.color(QPalette::Base) == Qt::transparent)
        return;
    palette.setColor(QPalette::PlaceholderText, tertiary);
    palette.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(palette);
}
