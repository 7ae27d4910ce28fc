/*
 * Describes a date relative to now in the user's language with ICU's relative date-time formatter.
 * The gap is reduced to its largest whole unit, truncated toward zero, and then formatted. If the
 * formatter cannot be made or fails, the date is shown in Qt's short locale format instead.
 */
#include "services/system/RelativeDate.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <QLocale>

#include <cmath>
#include <memory>

namespace {
// The ICU locale of the user's language settings, as Qt reads them.
icu::Locale userLocale()
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray tag = QLocale().bcp47Name().toLatin1();
    icu::Locale locale = icu::Locale::forLanguageTag(tag.constData(), status);
    // If ICU cannot parse the tag, ICU's default locale is used.
    if (U_FAILURE(status) || locale.isBogus()) return icu::Locale::getDefault();
    return locale;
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
    // Under a minute the signed seconds pass unchanged, so -30 stays -30 seconds.
    if (size < 60) return {double(seconds), UDAT_REL_UNIT_SECOND};
    if (size < 3600) return {double(sign * (size / 60)), UDAT_REL_UNIT_MINUTE};
    if (size < 86400) return {double(sign * (size / 3600)), UDAT_REL_UNIT_HOUR};
    const qint64 days = size / 86400;
    if (days < 7) return {double(sign * days), UDAT_REL_UNIT_DAY};
    // Weeks, months and years are whole approximations: 10 days gives 1 week, 45 days gives 1
    // month of 30 days, and 400 days gives 1 year.
    if (days < 30) return {double(sign * (days / 7)), UDAT_REL_UNIT_WEEK};
    if (days < 365) return {double(sign * (days / 30)), UDAT_REL_UNIT_MONTH};
    return {double(sign * (days / 365)), UDAT_REL_UNIT_YEAR};
}
}  // namespace

namespace RelativeDate {

QString describe(const QDateTime& date, const QDateTime& now)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(userLocale(), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return QLocale().toString(date, QLocale::ShortFormat);
    const Span span = largestUnit(date, now);
    icu::UnicodeString text;
    formatter.format(span.amount, span.unit, text, status);
    if (U_FAILURE(status)) return QLocale().toString(date, QLocale::ShortFormat);
    // ICU's buffer holds UTF-16 units, the same as QChar, so the text is copied over without
    // conversion.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace RelativeDate
