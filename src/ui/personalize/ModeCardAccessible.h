#pragma once

// Shows mode cards to screen readers as radio buttons: checked for the default
// mode, with a Press action that makes the card's mode the default.
namespace ModeCardAccessible {
void install();
}
