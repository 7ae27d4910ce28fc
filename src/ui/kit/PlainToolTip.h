#pragma once

#include <QString>

namespace Kit {
// `text` as a tooltip that shows exactly as written: Qt guesses whether a
// tooltip is rich text, so text from outside is escaped and its line breaks kept.
QString plainToolTip(const QString& text);
}
