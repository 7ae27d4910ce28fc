#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

// Dates as the user reads them (GUI thread only), formatted by ICU in the locale of QLocale()
// (so a test or the user's environment decides) and in a given time zone.
namespace DateText {

// A day heading: weekday, day of the month and month, all in full, arranged
// as the locale arranges them ("Monday, December 14" in US English).
QString dayTitle(QDate day);

// A chart label: the day of the month and the short month name ("Dec 14").
QString shortDay(QDate day);

// An export heading: the abbreviated date and the short time of `date` in
// `zone` ("Dec 14, 2026, 9:41 AM" in US English).
QString dateAndTime(const QDateTime& date, const QTimeZone& zone = QTimeZone::systemTimeZone());

// `date` said relative to `now`, with named days and whole words for the
// units ("yesterday", "3 minutes ago"); the largest unit that is not zero.
QString relative(const QDateTime& date, const QDateTime& now);

}  // namespace DateText
