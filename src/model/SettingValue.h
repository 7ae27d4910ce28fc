#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// Settings are read strictly: a value of the wrong type counts as absent, so the
// caller's default applies. Values read back from the INI store are text.
namespace SettingValue {

// Only a real string counts. A list (an INI value with a comma), a number or a
// byte array is of the wrong type.
inline std::optional<QString> string(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

// A bool, or the text "true" or "false". Anything else ("banana", "1", 0) is not
// a Boolean, although QVariant would convert it to one.
inline std::optional<bool> boolean(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    const auto text = string(value);
    if (text == QLatin1String("true")) return true;
    if (text == QLatin1String("false")) return false;
    return std::nullopt;
}

}  // namespace SettingValue
