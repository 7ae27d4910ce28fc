#include "ui/history/EntryRow.h"

#include "ui/history/ElidedLabel.h"
#include "ui/history/EntryCaption.h"
#include "ui/kit/Label.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

#include <QHBoxLayout>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

ClampedText::ClampedText(const QString& text, int maximumLines, QWidget* parent)
    : QLabel(parent)
    , m_full(text)
    , m_maximumLines(maximumLines)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setAccessibleName(text);
    QLabel::setText(text);
}

QString ClampedText::clamped(int width) const
{
    if (m_maximumLines <= 0 || width <= 0) return m_full;
    QString laidOut = m_full;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    int lastStart = 0;
    bool more = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines == m_maximumLines) {
            more = true;
            break;
        }
        lastStart = line.textStart();
        ++lines;
    }
    layout.endLayout();
    if (!more) return m_full;
    // What follows on the last line reads as one line: breaks (and an empty line) become one space.
    const QString rest = m_full.mid(lastStart).simplified();
    // The last line always ends in the ellipsis: the text goes on after it.
    const QString last = fontMetrics().elidedText(rest + QStringLiteral("…"), Qt::ElideRight, width);
    return m_full.left(lastStart) + last;
}

int ClampedText::heightForWidth(int width) const
{
    const QRect bounds =
        fontMetrics().boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, clamped(width));
    return bounds.height();
}

QSize ClampedText::minimumSizeHint() const { return {fontMetrics().averageCharWidth() * 8, fontMetrics().height()}; }

void ClampedText::resizeEvent(QResizeEvent* event)
{
    const QString shown = clamped(width());
    if (shown != text()) QLabel::setText(shown);
    QLabel::resizeEvent(event);
}

EntryRow::EntryRow(const TranscriptEntry& entry, bool compact, QWidget* parent, const QDateTime& now)
    : QWidget(parent)
    , m_entry(entry)
    , m_text(new ClampedText(entry.text, compact ? 2 : 0))
    , m_caption(new QWidget)
    , m_copy(new QToolButton)
{
    setAccessibleName(entry.text);
    setAccessibleDescription(EntryCaption::text(entry, now));
    m_text->setFont(Theme::body());

    auto* caption = new QHBoxLayout(m_caption);
    caption->setContentsMargins(0, 0, 0, 0);
    caption->setSpacing(8);
    const QStringList parts = EntryCaption::parts(entry, now);
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) caption->addWidget(new Label(EntryCaption::separator, Theme::caption(), Theme::Tone::secondary));
        const bool app = entry.appName && i == 1;
        if (app) {
            auto* name = new ElidedLabel(parts[i]);
            name->setFont(Theme::caption());
            QPalette palette = name->palette();
            palette.setColor(QPalette::WindowText, Theme::secondary(palette));
            name->setPalette(palette);
            caption->addWidget(name);
        } else {
            caption->addWidget(new Label(parts[i], Theme::caption(), Theme::Tone::secondary));
        }
    }
    caption->addStretch(1);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addWidget(m_text);
    column->addWidget(m_caption);

    m_copy->setAutoRaise(true);
    m_copy->setToolTip(QStringLiteral("Copy"));
    m_copy->setAccessibleName(QStringLiteral("Copy"));
    m_copy->setFocusPolicy(Qt::TabFocus);
    m_copy->setIconSize(QSize(16, 16));
    setCopied(false);
    connect(m_copy, &QToolButton::clicked, this, &EntryRow::copy);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    row->addLayout(column, 1);
    row->addWidget(m_copy, 0, Qt::AlignTop);
}

QStringList EntryRow::captionParts() const
{
    QStringList texts;
    auto* layout = m_caption->layout();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* widget = layout->itemAt(i)->widget();
        if (!widget) continue;
        if (auto* elided = qobject_cast<ElidedLabel*>(widget))
            texts.append(elided->fullText());
        else if (auto* label = qobject_cast<QLabel*>(widget))
            texts.append(label->text());
    }
    return texts;
}

void EntryRow::copy()
{
    EntryCaption::copy(m_entry.text);
    setCopied(true);
    // Each press schedules its own reset, so the first one ends the check mark.
    QTimer::singleShot(kCopiedMs, this, [this] { setCopied(false); });
}

void EntryRow::setCopied(bool copied)
{
    m_copied = copied;
    m_copy->setIcon(QIcon(Symbols::icon(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
                                        Theme::secondary(palette()), 16)));
}
