/*
 * Lays out one stored dictation as a row: the text in a selectable FittedLabel above a
 * CaptionLine, with a copy button beside them. The caption's relative date is measured against the
 * `now` given at construction and is not refreshed later. copy() puts the entry's text on the
 * clipboard and shows a check mark; a single-shot timer owned by the row puts the copy icon back.
 */
#include "ui/history/EntryRow.h"

#include "ui/history/CaptionLine.h"
#include "ui/history/EntryCaption.h"
#include "ui/history/HistoryModel.h"
#include "ui/kit/FittedLabel.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/Label.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The first few words of an entry, on one line, to tell its copy button from the others.
QString firstWords(const QString& text)
{
    constexpr int kWords = 6;
    // Only the first 400 characters are read; simplified() folds line breaks and runs of spaces,
    // and at most six words are joined. Example: a 10-word text shows its first six words followed
    // by "…".
    const QStringList words = text.left(400).simplified().split(u' ', Qt::SkipEmptyParts);
    QString shown = words.mid(0, kWords).join(u' ');
    if (words.size() > kWords) shown += QStringLiteral("…");
    return shown;
}

}  // namespace

EntryRow::EntryRow(const TranscriptEntry& entry, bool compact, QWidget* parent, const QDateTime& now)
    : QWidget(parent)
    , m_entry(entry)
    , m_text(new FittedLabel({}, Theme::body()))
    , m_caption(new CaptionLine(EntryCaption::parts(entry, now)))
    , m_copy(new QToolButton)
{
    // The row's name is capped at kSpokenCharacters, as its text label's is below.
    setAccessibleName(entry.text.left(HistoryModel::kSpokenCharacters));
    setAccessibleDescription(EntryCaption::text(entry, now));
    // Compact rows are held to two lines; other rows pass 0.
    m_text->setMaximumLines(compact ? 2 : 0);
    m_text->setSelectable(true);
    m_text->setText(entry.text);
    // A screen reader gets what the row can show, not megabytes of an odd entry.
    m_text->setAccessibleName(entry.text.left(HistoryModel::kSpokenCharacters));

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addWidget(m_text);
    column->addWidget(m_caption);

    m_copy->setAutoRaise(true);
    m_copy->setToolTip(QStringLiteral("Copy"));
    m_copy->setAccessibleName(QStringLiteral("Copy"));
    m_copy->setAccessibleDescription(firstWords(entry.text));
    // Tab focus only, so a click on the button leaves the focus where it was.
    m_copy->setFocusPolicy(Qt::TabFocus);
    FocusRing::showOn(m_copy);
    m_copy->setIconSize(QSize(16, 16));
    // Sets the starting copy icon.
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
    for (const QString& part : m_caption->parts()) {
        // A separator goes between parts and never before the first, for example "2 minutes ago",
        // "·", "3 words".
        if (!texts.isEmpty()) texts.append(EntryCaption::separator);
        texts.append(part);
    }
    return texts;
}

void EntryRow::copy()
{
    EntryCaption::copy(m_entry.text);
    // The reset timer is tied to this row, so it is dropped if the row is deleted before it fires.
    setCopied(true);
    // Each press schedules its own reset, so the first one ends the check mark.
    QTimer::singleShot(kCopiedMs, this, [this] { setCopied(false); });
}

void EntryRow::setCopied(bool copied)
{
    m_copied = copied;
    // The icon is rebuilt in the secondary tone of the current palette at 16 px on each switch.
    m_copy->setIcon(QIcon(Symbols::icon(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
                                        Theme::secondary(palette()), 16)));
}
