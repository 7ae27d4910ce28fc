/*
 * Turns one clock value into everything a frame of the welcome scene shows. frame() folds the time
 * into the typing loop, counts letters with shown(), and fills in the beak, caret, glow, bob and
 * three rings. spring() drives the entrances, which emblem() and arrive() turn into placements.
 * Reduced motion pins the clock to stillTime and leaves the rings off.
 */
#include "ui/onboarding/WelcomeScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Welcome {

namespace {

double fractional(double x)
{
    return x - std::floor(x);
}

}  // namespace

// Before typingStarts the quotient is negative, and the clamp below turns it into 0. A loop time
// of 1.5 shows trunc(0.5 / 0.11) = 4 letters; at 6.62 erasing has removed trunc(0.22 / 0.05) = 4,
// leaving 5 of 9.
int shown(double loopTime, bool reduceMotion)
{
    const int count = int(typed.size());
    if (reduceMotion) return count;
    int letters = 0;
    if (loopTime >= wipeStarts)
        letters = count - int(std::trunc((loopTime - wipeStarts) / perErasedLetter));
    else
        letters = std::min(count, int(std::trunc((loopTime - typingStarts) / perLetter)));
    return std::max(letters, 0);
}

Ring ring(double t, int index)
{
    // Each index starts a third of a period later; at p = 0.5 a ring is 1.275 times its size at
    // opacity 0.225.
    const double p = fractional(t / 2.4 + index / 3.0);
    return {1 + 0.55 * p, (1 - p) * 0.45};
}

Frame frame(double t, bool reduceMotion)
{
    Frame f;
    f.t = reduceMotion ? stillTime : t;
    f.loopTime = std::fmod(f.t, loop);
    // fmod keeps the sign of a negative t, so this brings the result back into 0..loop.
    if (f.loopTime < 0) f.loopTime += loop;
    f.letters = shown(f.loopTime, reduceMotion);
    f.typing = f.loopTime >= typingStarts && f.letters < int(typed.size());
    if (reduceMotion) {
        // A still picture: the finished text, a closed beak and no caret.
        f.typing = false;
        return f;
    }
    f.beakOpen = f.typing ? std::abs(std::sin(14 * f.loopTime)) * 0.85 : 0;
    // Outside typing the caret blinks, lit for the first 0.55 s of each second.
    f.caretOpacity = f.typing || fractional(f.t) < 0.55 ? 1 : 0;
    f.glowScale = 1 + 0.06 * std::sin(2.2 * f.t);
    f.bob = 3 * std::sin(1.6 * f.t);
    f.rings = true;
    for (int i = 0; i < 3; ++i) f.ringStates[size_t(i)] = ring(f.t, i);
    return f;
}

double spring(double elapsed, double response, double dampingFraction)
{
    // Before a piece's delay has passed it stays at its starting placement.
    if (elapsed <= 0) return 0;
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = dampingFraction;
    const double decay = std::exp(-zeta * omega * elapsed);
    if (zeta < 1) {
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        return 1 - decay * (std::cos(omegaD * elapsed) + zeta * omega / omegaD * std::sin(omegaD * elapsed));
    }
    if (zeta == 1) return 1 - decay * (1 + omega * elapsed);
    const double root = omega * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * omega + root;
    const double r2 = -zeta * omega - root;
    // x(t) = 1 + A e^{r1 t} + B e^{r2 t} with x(0) = 0 and x'(0) = 0.
    const double a = r2 / (r1 - r2);
    const double b = -r1 / (r1 - r2);
    return 1 + a * std::exp(r1 * elapsed) + b * std::exp(r2 * elapsed);
}

Placement emblem(double sinceShown, bool reduceMotion)
{
    const double s = reduceMotion ? 1 : spring(sinceShown, 0.55, 0.6);
    return {std::clamp(s, 0.0, 1.0), 0, 0.4 + 0.6 * s};
}

Placement arrive(double sinceShown, double delay, bool pop, bool reduceMotion)
{
    const double s = reduceMotion ? 1 : spring(sinceShown - delay, 0.5, 0.65);
    Placement placement;
    placement.opacity = std::clamp(s, 0.0, 1.0);
    if (pop)
        placement.scale = 0.6 + 0.4 * s;
    else
        placement.offsetY = 14 * (1 - s);
    return placement;
}

}  // namespace Welcome
