#pragma once

// The interface kit's set-up. The program, the gallery and the tests call
// initResources() once after creating the application; the symbols also do it
// themselves on first use.
namespace Kit {
// Registers the bundled symbol images (":/icons/<name>.svg") and the search
// prefix "icons:" through which they are found.
void initResources();
}
