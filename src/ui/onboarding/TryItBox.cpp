/*
 * Wraps a frameless, transparent plain-text editor in padding, while paintEvent draws the faint
 * rounded field and the accent border behind it. Focus given to the box goes to the editor. Each
 * edit is re-emitted with the whole current text.
 */
#include "ui/onboarding/TryItBox.h"

#include "ui/kit/ContinuousShape.h"
#include "ui/kit/Theme.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TryItBox::TryItBox(QWidget* parent) : QWidget(parent), m_editor(new QPlainTextEdit(this))
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->addWidget(m_editor);

    // The field behind it is the editor's only background.
    m_editor->setFrameShape(QFrame::NoFrame);
    // Both the viewport's fill and the stylesheet background must be cleared, or the editor would
    // cover the field painted by paintEvent.
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // With no document margin, the text starts exactly at kPadding from the field's edge.
    m_editor->document()->setDocumentMargin(0);
    m_editor->setFont(Theme::title3());
    // Tab moves focus on instead of inserting a tab character.
    m_editor->setTabChangesFocus(true);
    m_editor->setAccessibleName(QStringLiteral("Your first dictation"));
    // Focusing the box, for example from the guide, puts the caret in the editor.
    setFocusProxy(m_editor);
    // The editor's signal carries no text, so the full text is read and sent with each change.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { emit textChanged(text()); });
}

QString TryItBox::text() const
{
    return m_editor->toPlainText();
}

void TryItBox::setText(const QString& text)
{
    m_editor->setPlainText(text);
    // Leaves the cursor after the set text, so typing continues at its end.
    m_editor->moveCursor(QTextCursor::End);
}

void TryItBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    painter.fillPath(ContinuousShape::roundedRect(box, kRadius), Theme::withOpacity(Theme::primary(palette()), 0.05));
    painter.setPen(QPen(Theme::withOpacity(Theme::accent(), 0.5), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel stroke on whole pixels inside the widget, and the
    // radius shrinks by the same amount so the border stays concentric with the fill.
    painter.drawPath(ContinuousShape::roundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5));
}
