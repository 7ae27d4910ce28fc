#pragma once

#include <QDateTime>
#include <QString>

// A date said relative to now in the user's language, with named days and
// whole words for the units: "yesterday", "3 minutes ago", "2 hours ago".
// The largest unit that is not zero is used.
namespace RelativeDate {
QString describe(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());
}
