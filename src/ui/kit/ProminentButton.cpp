/*
 * Styles a push button with a stylesheet built from the theme accent. The accent is darkened when
 * pressed, lightened as the focus border, and faded to 40% when disabled.
 */
#include "ui/kit/ProminentButton.h"

#include "ui/kit/Theme.h"

#include <QPushButton>

void Kit::makeProminent(QPushButton* button)
{
    const QColor accent = Theme::accent();
    // The 2px focus border takes 2px off the padding on every side (5→3, 12→10), so focus does not
    // resize the button. The disabled colour is passed as #AARRGGBB because the default name()
    // drops alpha.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                                         " padding: 5px 12px; font-weight: 600; }"
                                         "QPushButton:pressed { background: %2; }"
                                         "QPushButton:focus { border: 2px solid %3; padding: 3px 10px; }"
                                         "QPushButton:disabled { background: %4; }")
                              .arg(accent.name(), accent.darker(115).name(), accent.lighter(130).name(),
                                   Theme::withOpacity(accent, 0.4).name(QColor::HexArgb)));
}
