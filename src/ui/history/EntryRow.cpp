#include "ui/history/EntryRow.h"

#include "ui/history/ElidedLabel.h"
#include "ui/history/EntryCaption.h"
#include "ui/history/HistoryModel.h"
#include "ui/kit/Label.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

#include <QHBoxLayout>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The start of a text that holds its first `lines` lines whatever the width:
// up to its `lines`-th line break, and no longer than such lines can be.
QStringView firstLines(const QString& text, int lines, int width, const QFontMetrics& metrics)
{
    qsizetype end = 0;
    for (int i = 0; i < lines && end < text.size(); ++i) {
        const qsizetype next = text.indexOf(QLatin1Char('\n'), end);
        end = next < 0 ? text.size() : next + 1;
    }
    // A line holds at most as many characters as the narrowest one fits in the width (and some to spare).
    const qsizetype most = qsizetype(lines) * (qsizetype(width) / std::max(1, metrics.horizontalAdvance(QLatin1Char('.'))) + 64);
    return QStringView(text).left(std::min(end, most));
}

}  // namespace

ClampedText::ClampedText(const QString& text, int maximumLines, QWidget* parent)
    : QLabel(parent)
    , m_full(text)
    , m_maximumLines(maximumLines)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A screen reader gets what the row can show, not megabytes of an odd entry.
    setAccessibleName(text.left(HistoryModel::kSpokenCharacters));
    // Until the label has a width, no more than its lines could ever show.
    QLabel::setText(maximumLines > 0 ? firstLines(text, maximumLines, 4000, fontMetrics()).toString() : text);
}

QString ClampedText::clamped(int width) const
{
    if (m_maximumLines <= 0 || width <= 0) return m_full;
    const QStringView start = firstLines(m_full, m_maximumLines + 1, width, fontMetrics());
    QString laidOut = start.toString();
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    bool more = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == m_maximumLines) {
            more = true;
            break;
        }
        QString shown = laidOut.mid(line.textStart(), line.textLength());
        if (shown.endsWith(QChar::LineSeparator)) shown.chop(1);
        lines.append(shown);
    }
    layout.endLayout();
    if (!more && start.size() == m_full.size()) return m_full;
    // Each line as it is; the last one says the text goes on.
    const QString last = lines.isEmpty() ? QString() : lines.takeLast();
    lines.append(fontMetrics().elidedText(last + QStringLiteral("…"), Qt::ElideRight, width));
    return lines.join(QLatin1Char('\n'));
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
    setAccessibleName(entry.text.left(HistoryModel::kSpokenCharacters));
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
