/*
 * Turns usage statistics and permission states into the Home pane's wording: a greeting chosen by
 * hour, four figure tiles and the setup cards. Each function reads only its arguments (plus the
 * default locale for grouping the word count), so a caller can build tiles from empty statistics
 * just to lay out icons and labels and fill in the values later.
 */
#include "ui/home/HomeFigures.h"

#include "services/system/CompactDuration.h"
#include "ui/shell/X11SessionNote.h"

#include <QLocale>
#include <cmath>

namespace HomeFigures {

QString greeting(int hour)
{
    if (hour < 12) return QStringLiteral("Good morning");
    if (hour < 18) return QStringLiteral("Good afternoon");
    return QStringLiteral("Good evening");
}

QString wordsPerMinute(const UsageStats& stats)
{
    const QString none = QStringLiteral("—");
    // Written as a negation so that a NaN speaking time also gives the dash. Example: 300 words
    // over 120 s gives 120 / 60 = 2 minutes, then trunc(300 / 2) = 150, shown as "150".
    if (!(stats.spoken > 5)) return none;
    const double perMinute = std::trunc(stats.words / (stats.spoken / 60));
    // Catches a non-finite word count as well as very slow speech. For instance, 0 words over 60 s
    // gives 0, which is below 1, so the result is the dash.
    if (!std::isfinite(perMinute) || perMinute < 1) return none;
    return QString::number(qint64(perMinute));
}

double savedSeconds(const UsageStats& stats)
{
    // Example: 104 words spoken in 60 s would take 104 / 52 * 60 = 120 s to type, so 120 - 60 = 60
    // s are saved.
    const double saved = stats.words / 52.0 * 60 - stats.spoken;
    // Goes negative when speaking took longer than typing would have; such a result shows as 0.
    return saved > 0 ? saved : 0;
}

QList<Tile> tiles(const UsageStats& stats)
{
    return {
        {QStringLiteral("text.word.spacing"), QLocale().toString(stats.words), QStringLiteral("Words dictated")},
        {QStringLiteral("speedometer"), wordsPerMinute(stats), QStringLiteral("Words per minute")},
        {QStringLiteral("hourglass"), compactDuration(savedSeconds(stats)), QStringLiteral("Saved vs typing")},
        {QStringLiteral("flame"), QString::number(stats.streak), QStringLiteral("Day streak")},
    };
}

QList<SetupCard> setupCards(bool micGranted, bool keyboardAccess, bool modelInstalled, bool waylandSession)
{
    QList<SetupCard> cards;
    if (!micGranted)
        cards.append({SetupCard::Kind::microphone, QStringLiteral("mic.slash"), QStringLiteral("Microphone access is off"),
                      QStringLiteral("Tovrin needs the microphone to hear you. Audio never leaves this computer."),
                      QStringLiteral("Allow")});
    // The Wayland test comes first, so it wins whenever keyboard access is off in such a session.
    // Its card is built from the shared session notes and has an empty action, so it shows no
    // button.
    if (!keyboardAccess && waylandSession)
        cards.append({SetupCard::Kind::keyboardAccess, QStringLiteral("hand.raised"),
                      QStringLiteral("Keyboard access is off"),
                      X11SessionNote::needsX11 + QLatin1Char(' ') + X11SessionNote::recordButtonWorks, QString()});
    else if (!keyboardAccess)
        cards.append({SetupCard::Kind::keyboardAccess, QStringLiteral("hand.raised"),
                      QStringLiteral("Keyboard access is off"),
                      QStringLiteral("Needed to notice the dictation key and paste text into other apps."),
                      QStringLiteral("Open Settings")});
    if (!modelInstalled)
        cards.append({SetupCard::Kind::model, QStringLiteral("arrow.down.circle"), QStringLiteral("No speech model yet"),
                      QStringLiteral("Download one model to start. Parakeet v3 is a good first pick."),
                      QStringLiteral("Choose a model")});
    return cards;
}

}  // namespace HomeFigures
