#pragma once

#include "model/store/UsageStatistics.h"

#include <QList>
#include <QString>

// What the Home pane says: the greeting, the four usage figures and the
// setup cards that point out what still blocks a dictation.
namespace HomeFigures {

// "Good morning" before 12, "Good afternoon" before 18, else "Good evening".
QString greeting(int hour);

// Whole words per minute of speech, or "—" while there is too little speech
// (5 s or less) or the figure rounds down to 0.
QString wordsPerMinute(const UsageStats& stats);
// The time typing the words at 52 per minute would take, less the time spent
// speaking them; never below 0.
double savedSeconds(const UsageStats& stats);

struct Tile {
    QString icon;
    QString value;
    QString label;
    bool operator==(const Tile&) const = default;
};
// Words (grouped in the user's locale), speed, time saved, day streak.
QList<Tile> tiles(const UsageStats& stats);

struct SetupCard {
    enum class Kind { microphone, keyboardAccess, model };
    Kind kind;
    QString icon;
    QString title;
    QString message;
    QString action;  // empty: the card has no button (nothing the user can do here)
};
// The cards whose condition holds, always in the order microphone,
// keyboard access, speech model. In a Wayland session the keyboard card says
// what it takes instead of offering a button that could do nothing.
QList<SetupCard> setupCards(bool micGranted, bool keyboardAccess, bool modelInstalled, bool waylandSession = false);

}  // namespace HomeFigures
