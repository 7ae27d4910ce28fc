#pragma once

class QPushButton;

namespace Kit {
// Gives a push button the prominent look: white semibold text on the accent
// colour, rounded, without a frame (the main action of a card or a pane).
void makeProminent(QPushButton* button);
}
