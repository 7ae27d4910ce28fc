// GLib's headers come first: Qt defines "signals" as a macro.
#include <gio/gio.h>

#include "ui/onboarding/MotionPreference.h"

#include <QDebug>
#include <QSettings>
#include <QStandardPaths>
#include <optional>

namespace MotionPreference {

namespace {

std::optional<bool> fromEnvironment()
{
    const QByteArray value = qgetenv("TOVRIN_REDUCE_MOTION").trimmed().toLower();
    if (value == "1" || value == "true" || value == "yes") return true;
    if (value == "0" || value == "false" || value == "no") return false;
    if (!value.isEmpty()) qWarning("Tovrin: TOVRIN_REDUCE_MOTION=%s is not understood; it is ignored", value.constData());
    return std::nullopt;
}

std::optional<bool> fromKde()
{
    const QString path = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kdeglobals"));
    if (path.isEmpty()) return std::nullopt;
    const QSettings settings(path, QSettings::IniFormat);
    const QVariant factor = settings.value(QStringLiteral("KDE/AnimationDurationFactor"));
    if (!factor.isValid()) return std::nullopt;
    bool ok = false;
    const double value = factor.toDouble(&ok);
    if (!ok) return std::nullopt;
    return value <= 0;
}

std::optional<bool> fromGnome()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return std::nullopt;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (!schema) return std::nullopt;
    std::optional<bool> result;
    if (g_settings_schema_has_key(schema, "enable-animations")) {
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        result = !g_settings_get_boolean(settings, "enable-animations");
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return result;
}

}  // namespace

bool reduceMotion()
{
    if (const auto value = fromEnvironment()) return *value;
    const bool kde = qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QStringLiteral("KDE"), Qt::CaseInsensitive);
    if (kde) {
        if (const auto value = fromKde()) return *value;
    }
    if (const auto value = fromGnome()) return *value;
    if (!kde) {
        if (const auto value = fromKde()) return *value;
    }
    return false;
}

}  // namespace MotionPreference
