/*
 * Turns the history into export bytes and saves them to a file. markdown builds one string with a
 * block per entry, in the list's order. json streams each entry's members through a JsonWriter and
 * gives up at the first entry it cannot write. encode picks between the two. failureText,
 * startFolder and rememberFolder serve the save dialog, and the last two share one folder kept
 * only while the program runs.
 */
#include "ui/history/HistoryExport.h"

#include "model/json/JsonWriter.h"
#include "model/store/AtomicSave.h"
#include "ui/history/DateText.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace HistoryExport {

QString defaultFileName(Format format)
{
    return format == Format::markdown ? QStringLiteral("Tovrin history.md") : QStringLiteral("Tovrin history.json");
}

QString fileFilter(Format format)
{
    return format == Format::markdown ? QStringLiteral("Markdown (*.md)") : QStringLiteral("JSON (*.json)");
}

QByteArray markdown(const QList<TranscriptEntry>& history, const QTimeZone& zone)
{
    QString text = QStringLiteral("# Tovrin history\n\n");
    bool first = true;
    for (const TranscriptEntry& entry : history) {
        // Each block already ends in a line break, so this one break before every block but the
        // first makes the empty line between blocks without leaving an extra one at the end.
        if (!first) text += QLatin1Char('\n');
        first = false;
        text += QStringLiteral("## ") + DateText::dateAndTime(entry.date, zone) + QStringLiteral("\n\n") + entry.text
              + QLatin1Char('\n');
    }
    return text.toUtf8();
}

std::optional<QByteArray> json(const QList<TranscriptEntry>& history)
{
    JsonWriter writer;
    writer.beginArray();
    for (const TranscriptEntry& entry : history) {
        writer.beginObject();
        writer.key(QLatin1StringView("id"));
        writer.value(entry.id);
        writer.key(QLatin1StringView("date"));
        writer.value(entry.date);
        writer.key(QLatin1StringView("text"));
        writer.value(entry.text);
        writer.key(QLatin1StringView("rawText"));
        writer.value(entry.rawText);
        writer.key(QLatin1StringView("duration"));
        writer.value(entry.duration);
        if (entry.appName) {
            writer.key(QLatin1StringView("appName"));
            writer.value(*entry.appName);
        }
        if (entry.bundleID) {
            writer.key(QLatin1StringView("bundleID"));
            writer.value(*entry.bundleID);
        }
        writer.key(QLatin1StringView("modeName"));
        writer.value(entry.modeName);
        writer.key(QLatin1StringView("modelName"));
        writer.value(entry.modelName);
        writer.key(QLatin1StringView("source"));
        writer.value(rawValue(entry.source));
        writer.endObject();
        // Checked after every entry, so an entry the writer cannot hold ends the export with
        // nothing rather than a partial array.
        if (writer.failed()) return std::nullopt;
    }
    writer.endArray();
    return writer.finish();
}

std::optional<QByteArray> encode(Format format, const QList<TranscriptEntry>& history)
{
    // The Markdown text takes its default zone, the system time zone.
    if (format == Format::markdown) return markdown(history);
    return json(history);
}

QString failureText(const QString& path, const QString& error)
{
    // The save names the step that failed ("create: …"); the user needs only the reason.
    static const QRegularExpression step(QStringLiteral("^[a-z]+: "));
    // The pattern is anchored at the start, so "create: Permission denied" becomes "Permission
    // denied", while an error without such a prefix is kept whole.
    QString reason = QString(error).remove(step);
    // This also keeps reason[0] valid on the next line when the error was empty or only a prefix.
    if (reason.isEmpty()) reason = QStringLiteral("unknown error");
    reason[0] = reason[0].toUpper();
    const QFileInfo file(path);
    return QStringLiteral("“%1” in %2: %3").arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()), reason);
}

namespace {
QString& lastFolder()
{
    // Empty until rememberFolder is first called; it is kept in memory only and is lost when the
    // program quits.
    static QString folder;
    return folder;
}
}  // namespace

QString startFolder()
{
    // A remembered folder that has since been removed is passed over.
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir()) return lastFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

void rememberFolder(const QString& exportedPath) { lastFolder() = QFileInfo(exportedPath).absolutePath(); }

bool save(const QString& path, const QByteArray& contents, QString* error)
{
    return AtomicSave::replace(path, contents, error);
}

}  // namespace HistoryExport
