#pragma once

// The goals of a benchmark: every checked figure is printed beside its goal
// and the machine's load at that moment. A run that misses any goal ends with
// status 2; one whose figures disagree too much to tell (a noisy machine) with
// status 3; one that meets every goal with 0, so that a script can tell
// without reading.
#include <cstdio>
#include <cstdlib>
#include <string>

class BenchGoals {
public:
    // The process-wide record, which main() turns into the exit status.
    static BenchGoals& shared()
    {
        static BenchGoals goals;
        return goals;
    }

    // `value` meets its goal when it is at most `limit`.
    bool atMost(const std::string& figure, double value, double limit, const char* unit)
    {
        const bool met = value <= limit;
        std::printf("  %-52s %10.3f %-3s goal <= %.3f %-3s %s  (load %s)\n", figure.c_str(), value, unit, limit, unit,
                    met ? "met   " : "MISSED", loadAverage().c_str());
        if (!met) ++m_missed;
        return met;
    }

    // A ratio of timings taken in pairs, given two ways: the median of the
    // pairs' ratios and the ratio of the two sides' medians. A verdict is
    // given only when both tell the same; else the machine was too noisy.
    bool agreeing(const std::string& figure, double medianOfRatios, double ratioOfMedians, double limit)
    {
        const bool met = medianOfRatios <= limit, alsoMet = ratioOfMedians <= limit;
        std::printf("  %-52s %10.3f x   goal <= %.3f x   %s  (ratio of medians %.3f x; load %s)\n", figure.c_str(),
                    medianOfRatios, limit, met != alsoMet ? "NOISY " : met ? "met   " : "MISSED", ratioOfMedians,
                    loadAverage().c_str());
        if (met != alsoMet) ++m_noisy;
        else if (!met) ++m_missed;
        return met && alsoMet;
    }

    // A run that produced no figure for a goal counts as missing it.
    void noFigure(const std::string& figure)
    {
        std::printf("  %-52s no figure: MISSED\n", figure.c_str());
        ++m_missed;
    }

    int missed() const { return m_missed; }

    // Prints the verdict; the status main() returns.
    int exitStatus() const
    {
        if (m_missed > 0) std::printf("%d goal(s) missed.\n", m_missed);
        if (m_noisy > 0)
            std::printf("%d goal(s) without a verdict: the median of the pairs' ratios and the ratio of the medians "
                        "disagree; the machine is too noisy for these figures.\n", m_noisy);
        if (m_missed == 0 && m_noisy == 0) std::printf("All goals met.\n");
        return m_missed > 0 ? 2 : m_noisy > 0 ? 3 : 0;
    }

    // The 1, 5 and 15-minute load averages, e.g. "0.42 0.51 0.60".
    static std::string loadAverage()
    {
        double load[3] = {0, 0, 0};
        if (getloadavg(load, 3) != 3) return "unknown";
        char text[64];
        std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
        return text;
    }

private:
    int m_missed = 0;
    int m_noisy = 0;
};
