/*
 * Formats days and date-times for the history with ICU, in the locale named by QLocale's BCP 47
 * tag. When ICU fails it falls back to the ICU default locale or to QLocale's own formats. The day
 * formats turn a skeleton into the locale's best pattern, and they keep each pattern in a static
 * cache keyed by locale and skeleton. They format the day at noon UTC. Relative wording is passed
 * on to RelativeDate.
 */
#include "ui/history/DateText.h"

#include "services/system/RelativeDate.h"

#include <QHash>
#include <QLocale>
#include <optional>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>

namespace {

icu::Locale userLocale()
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray tag = QLocale().bcp47Name().toLatin1();
    // If the tag does not parse, or it gives a bogus locale, the ICU default locale is used
    // instead.
    icu::Locale locale = icu::Locale::forLanguageTag(tag.constData(), status);
    if (U_FAILURE(status) || locale.isBogus()) return icu::Locale::getDefault();
    return locale;
}

QString toQString(const icu::UnicodeString& text)
{
    // A UnicodeString holds UTF-16 code units, so its buffer reads directly as QChars for its
    // length.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The locale's pattern for a skeleton; finding it is slow, so it is kept per locale.
std::optional<icu::UnicodeString> bestPattern(const icu::Locale& locale, const char* skeleton)
{
    static QHash<QByteArray, icu::UnicodeString> patterns;
    // A key is the ICU locale name and the skeleton, for example "en_US|MMMd".
    const QByteArray key = QByteArray(locale.getName()) + '|' + skeleton;
    if (auto found = patterns.constFind(key); found != patterns.constEnd()) return *found;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // A failure is not cached, so the next call tries again.
    if (U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return std::nullopt;
    patterns.insert(key, pattern);
    return pattern;
}

// The day in the locale's pattern for these fields, formatted at noon UTC of
// the day, so the day never moves with a zone.
QString formatDay(QDate day, const char* skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = userLocale();
    const std::optional<icu::UnicodeString> pattern = bestPattern(locale, skeleton);
    // Without a pattern, the day falls back to QLocale's long date format.
    if (!pattern) return QLocale().toString(day, QLocale::LongFormat);
    icu::SimpleDateFormat format(*pattern, locale, status);
    if (U_FAILURE(status)) return QLocale().toString(day, QLocale::LongFormat);
    // The formatter takes ownership of the zone it adopts.
    format.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    // A QDate has no time, so noon is used because it is far from both edges of the day; 14
    // December becomes 12:00 UTC on 14 December, and it is formatted in UTC.
    const UDate moment = UDate(QDateTime(day, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    icu::UnicodeString text;
    format.format(moment, text);
    return toQString(text);
}

}  // namespace

namespace DateText {

// The skeleton asks for the full weekday, the full month and the day; the generator orders them
// and adds punctuation for the locale.
QString dayTitle(QDate day) { return formatDay(day, "EEEEMMMMd"); }

QString shortDay(QDate day) { return formatDay(day, "MMMd"); }

QString dateAndTime(const QDateTime& date, const QTimeZone& zone)
{
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, userLocale()));
    // The fallback converts to the zone first, because QLocale formats the wall-clock time of the
    // QDateTime it is given.
    if (!format) return QLocale().toString(date.toTimeZone(zone), QLocale::ShortFormat);
    const QByteArray id = zone.id();
    // The zone's id is passed to ICU as UTF-8 to build the matching ICU zone, which the formatter
    // adopts.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData())));
    icu::UnicodeString text;
    // The instant is absolute milliseconds since the epoch; the adopted zone alone decides the
    // wall-clock time shown.
    format->format(UDate(date.toMSecsSinceEpoch()), text);
    return toQString(text);
}

QString relative(const QDateTime& date, const QDateTime& now)
{
    return RelativeDate::describe(date, now);
}

}  // namespace DateText
