#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <span>

// Stored enumerations are kept by the text of their case name. Each enumeration
// provides `allCases<E>()` (declared order) and `rawValue(E)`; this turns a raw
// value back into its case, or nothing for any other text.
template <typename E>
std::span<const E> allCases();

template <typename E>
std::optional<E> fromRawValue(QStringView raw)
{
    for (E value : allCases<E>()) {
        if (rawValue(value) == raw) return value;
    }
    return std::nullopt;
}
