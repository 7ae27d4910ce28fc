#pragma once

#include <QString>
#include <QStringList>
#include <array>

// The animated welcome, computed from one clock value: everything a frame of
// the scene shows follows from the seconds since the scene was shown, so the
// widget keeps no animation state besides its start time.
namespace Welcome {

inline const QString talk = QStringLiteral("Talk.");
inline const QString typed = QStringLiteral("It types.");
inline const QString description =
    QStringLiteral("Tovrin turns your voice into clean text in any app, and it all happens on your computer.");
inline const QStringList promises = {QStringLiteral("No account"), QStringLiteral("No cloud"),
                                     QStringLiteral("No subscription")};

constexpr double loop = 7.4;          // period of the typing loop
constexpr double typingStarts = 1.0;  // loop time of the first letter
constexpr double perLetter = 0.11;
constexpr double wipeStarts = 6.4;    // loop time at which erasing begins
constexpr double perErasedLetter = 0.05;
constexpr double stillTime = 3.0;     // the clock value of the still picture

// Letters of `typed` visible at a loop time.
int shown(double loopTime, bool reduceMotion = false);

// One expanding ring: it grows from 1 to 1.55 times its size and fades out
// every 2.4 s; the three rings run a third of that apart.
struct Ring {
    double scale = 1;
    double opacity = 0;
};
Ring ring(double t, int index);

// What one frame shows at clock value t (seconds since shown).
struct Frame {
    double t = 0;          // the clock value used (fixed when motion is reduced)
    double loopTime = 0;   // 0 <= loopTime < loop
    int letters = 0;       // of `typed`
    bool typing = false;   // the duck moves its beak, the caret stands solid
    double beakOpen = 0;
    double caretOpacity = 0;
    double glowScale = 1;
    double bob = 0;        // the duck's downward offset
    bool rings = false;    // drawn at all
    std::array<Ring, 3> ringStates{};
};
Frame frame(double t, bool reduceMotion);

// A spring settling from 0 to 1 over `elapsed` seconds, with a response (the
// period of the undamped spring) and a damping fraction below, at or above 1.
// It overshoots 1 when underdamped.
double spring(double elapsed, double response, double dampingFraction);

// How a piece stands during its entrance.
struct Placement {
    double opacity = 1;
    double offsetY = 0;  // downward
    double scale = 1;
};

// The emblem's entrance (spring 0.55 s, damping 0.6, no delay).
Placement emblem(double sinceShown, bool reduceMotion);
// A piece that slides up 14 px into place, or with `pop` grows from 0.6,
// after `delay` seconds (spring 0.5 s, damping 0.65).
Placement arrive(double sinceShown, double delay, bool pop, bool reduceMotion);

constexpr double headlineDelay = 0.15;
constexpr double descriptionDelay = 0.3;
inline double badgeDelay(int index) { return 0.5 + 0.14 * index; }

}  // namespace Welcome
