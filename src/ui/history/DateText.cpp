#include "ui/history/DateText.h"

#include <QHash>
#include <QLocale>
#include <optional>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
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
    icu::Locale locale = icu::Locale::forLanguageTag(tag.constData(), status);
    if (U_FAILURE(status) || locale.isBogus()) return icu::Locale::getDefault();
    return locale;
}

QString toQString(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The locale's pattern for a skeleton; finding it is slow, so it is kept per locale.
std::optional<icu::UnicodeString> bestPattern(const icu::Locale& locale, const char* skeleton)
{
    static QHash<QByteArray, icu::UnicodeString> patterns;
    const QByteArray key = QByteArray(locale.getName()) + '|' + skeleton;
    if (auto found = patterns.constFind(key); found != patterns.constEnd()) return *found;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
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
    if (!pattern) return QLocale().toString(day, QLocale::LongFormat);
    icu::SimpleDateFormat format(*pattern, locale, status);
    if (U_FAILURE(status)) return QLocale().toString(day, QLocale::LongFormat);
    format.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    const UDate moment = UDate(QDateTime(day, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    icu::UnicodeString text;
    format.format(moment, text);
    return toQString(text);
}

struct Span {
    double amount;
    URelativeDateTimeUnit unit;
};

Span largestUnit(const QDateTime& date, const QDateTime& now)
{
    const qint64 seconds = now.secsTo(date);  // negative for the past
    const qint64 size = std::llabs(seconds);
    const int sign = seconds < 0 ? -1 : 1;
    if (size < 60) return {double(seconds), UDAT_REL_UNIT_SECOND};
    if (size < 3600) return {double(sign * (size / 60)), UDAT_REL_UNIT_MINUTE};
    if (size < 86400) return {double(sign * (size / 3600)), UDAT_REL_UNIT_HOUR};
    const qint64 days = size / 86400;
    if (days < 7) return {double(sign * days), UDAT_REL_UNIT_DAY};
    if (days < 30) return {double(sign * (days / 7)), UDAT_REL_UNIT_WEEK};
    if (days < 365) return {double(sign * (days / 30)), UDAT_REL_UNIT_MONTH};
    return {double(sign * (days / 365)), UDAT_REL_UNIT_YEAR};
}

}  // namespace

namespace DateText {

QString dayTitle(QDate day) { return formatDay(day, "EEEEMMMMd"); }

QString shortDay(QDate day) { return formatDay(day, "MMMd"); }

QString dateAndTime(const QDateTime& date, const QTimeZone& zone)
{
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, userLocale()));
    if (!format) return QLocale().toString(date.toTimeZone(zone), QLocale::ShortFormat);
    const QByteArray id = zone.id();
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.constData())));
    icu::UnicodeString text;
    format->format(UDate(date.toMSecsSinceEpoch()), text);
    return toQString(text);
}

QString relative(const QDateTime& date, const QDateTime& now)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(userLocale(), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE,
                                             status);
    if (U_FAILURE(status)) return QLocale().toString(date, QLocale::ShortFormat);
    const Span span = largestUnit(date, now);
    icu::UnicodeString text;
    formatter.format(span.amount, span.unit, text, status);
    if (U_FAILURE(status)) return QLocale().toString(date, QLocale::ShortFormat);
    return toQString(text);
}

}  // namespace DateText
