#include "ui/onboarding/GuideSteps.h"

Guide::Step Guide::stepShown(int step)
{
    switch (step) {
    case welcome: return welcome;
    case permissions: return permissions;
    case model: return model;
    default: return tryIt;
    }
}

QString Guide::mainButtonText(int step)
{
    return stepShown(step) == tryIt ? QStringLiteral("Start using Tovrin") : QStringLiteral("Continue");
}

bool Guide::mainButtonEnabled(int step, const Facts& facts)
{
    switch (stepShown(step)) {
    case permissions: return facts.microphone;
    case model: return facts.anyModelInstalled;
    default: return true;
    }
}

bool Guide::backShown(int step)
{
    return step >= 1;
}

std::optional<int> Guide::next(int step)
{
    if (stepShown(step) == tryIt) return std::nullopt;
    return step + 1;
}

const SpeechModel& Guide::recommendedModel()
{
    for (const SpeechModel& candidate : SpeechModel::catalog())
        if (candidate.recommended) return candidate;
    return SpeechModel::fallback();
}

QString Guide::modelNote(bool anyModelInstalled)
{
    return anyModelInstalled ? QStringLiteral("Ready. You can add more models later.")
                             : QStringLiteral("Prefer something smaller or another language? Pick any model later in Models.");
}
