#include "ui/history/EntryCaption.h"

#include "ui/history/DateText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace EntryCaption {

QString wordCount(int count) { return QString::number(count) + QStringLiteral(" words"); }

QStringList parts(const TranscriptEntry& entry, const QDateTime& now, int words)
{
    QStringList parts{DateText::relative(entry.date, now)};
    if (entry.appName) parts.append(*entry.appName);
    parts.append(wordCount(words));
    parts.append(entry.modeName);
    return parts;
}

QStringList parts(const TranscriptEntry& entry, const QDateTime& now) { return parts(entry, now, entry.wordCount()); }

QString join(const QStringList& parts) { return parts.join(QLatin1Char(' ') + separator + QLatin1Char(' ')); }

QString text(const TranscriptEntry& entry, const QDateTime& now) { return join(parts(entry, now)); }

void copy(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace EntryCaption
