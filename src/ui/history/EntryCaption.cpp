/*
 * Builds the caption of a stored entry and cuts it to a width. parts() gives three or four
 * strings, and fitted() depends on that count to find the flexible ones. join() and text() give
 * the screen reader form, and copy() puts any text on the clipboard.
 */
#include "ui/history/EntryCaption.h"

#include "ui/history/DateText.h"

#include <QClipboard>
#include <algorithm>
#include <QGuiApplication>
#include <QMimeData>

namespace EntryCaption {

QString wordCount(int count) { return QString::number(count) + QStringLiteral(" words"); }

QStringList parts(const TranscriptEntry& entry, const QDateTime& now, int words)
{
    QStringList parts{DateText::relative(entry.date, now)};
    // The app name is added only when there is one, so a caption has four parts with it and three
    // without.
    if (entry.appName) parts.append(*entry.appName);
    parts.append(wordCount(words));
    parts.append(entry.modeName);
    return parts;
}

QStringList parts(const TranscriptEntry& entry, const QDateTime& now) { return parts(entry, now, entry.wordCount()); }

QStringList fitted(const QStringList& parts, const QFontMetrics& metrics, int width, int gap)
{
    QStringList shown = parts;
    for (QString& part : shown) part.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The app name (when there is one) and the mode name are the parts that may be long.
    QList<int> flexible{int(shown.size()) - 1};
    // The app name sits at index 1 only in a four-part caption; the mode name is always last.
    if (shown.size() == 4) flexible.prepend(1);
    // The room is what remains after the separators and the fixed parts, so it can be negative.
    int room = width - int(shown.size() - 1) * (metrics.horizontalAdvance(separator) + 2 * gap);
    for (int i = 0; i < shown.size(); ++i)
        if (!flexible.contains(i)) room -= metrics.horizontalAdvance(shown[i]);
    // Fair shares: a part narrower than its share leaves the rest to the others.
    QList<int> order = flexible;
    // The narrowest flexible part goes first, so whatever it does not use passes on to the wider
    // one.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return metrics.horizontalAdvance(shown[a]) < metrics.horizontalAdvance(shown[b]);
    });
    const int least = metrics.horizontalAdvance(QStringLiteral("…"));
    for (int k = 0; k < order.size(); ++k) {
        const int i = order[k];
        // Example: with 100 px of room, an app name of 30 px and a mode name of 120 px, the app
        // name's share is 50 and it stays whole; then the mode name's share is 70 and it is cut to
        // fit 70.
        const int share = std::max(least, std::max(0, room) / int(order.size() - k));
        if (metrics.horizontalAdvance(shown[i]) > share) shown[i] = metrics.elidedText(shown[i], Qt::ElideRight, share);
        room -= metrics.horizontalAdvance(shown[i]);
    }
    return shown;
}

QString join(const QStringList& parts) { return parts.join(QLatin1Char(' ') + separator + QLatin1Char(' ')); }

QString text(const TranscriptEntry& entry, const QDateTime& now) { return join(parts(entry, now)); }

void copy(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace EntryCaption
