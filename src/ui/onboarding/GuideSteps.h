#pragma once

#include "model/SpeechModel.h"

#include <QString>
#include <optional>

// The rules of the first-run guide's four steps, apart from the widgets:
// 0 welcome, 1 permissions, 2 model, 3 (and any other value) try it.
namespace Guide {

enum Step { welcome = 0, permissions = 1, model = 2, tryIt = 3 };
constexpr int stepCount = 4;

// The step a value shows: every value outside 0...2 shows "try it".
Step stepShown(int step);

// What the guide's buttons depend on.
struct Facts {
    bool microphone = false;      // the microphone may be used
    bool anyModelInstalled = false;
};

// The main button's text: "Start using Tovrin" on the last step, else "Continue".
QString mainButtonText(int step);
// Continue needs the microphone on step 1 and a model on step 2; never
// keyboard access, and nothing on steps 0 and 3.
bool mainButtonEnabled(int step, const Facts& facts);
// "Back" from step 1 on.
bool backShown(int step);
// The step after the main button; nothing when it finishes the guide.
std::optional<int> next(int step);

// The model the guide offers: the catalog's first recommended model, else the fallback.
const SpeechModel& recommendedModel();

// The note under the model card.
QString modelNote(bool anyModelInstalled);

}  // namespace Guide
