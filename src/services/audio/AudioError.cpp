/*
 * Builds the errors the audio code returns: its own failures under the "Tovrin" domain and errno
 * failures under "System".
 */
#include "services/audio/AudioError.h"

#include <cstring>

AudioError AudioError::noMicrophone()
{
    return {QStringLiteral("Tovrin"), 1, QStringLiteral("No microphone found.")};
}

AudioError AudioError::unreadableFile()
{
    return {QStringLiteral("Tovrin"), 2, QStringLiteral("Couldn't read this file.")};
}

AudioError AudioError::unsupportedFormat()
{
    return {QStringLiteral("Tovrin"), 2, QStringLiteral("Unsupported audio format.")};
}

AudioError AudioError::nameNotUtf8()
{
    return {QStringLiteral("Tovrin"), 2, QStringLiteral("This file's name isn't valid UTF-8, so it can't be opened.")};
}

AudioError AudioError::system(int errnoValue)
{
    // The text is strerror's message for the value, decoded from the local 8-bit encoding, with a
    // full stop added.
    return {QStringLiteral("System"), errnoValue, QString::fromLocal8Bit(std::strerror(errnoValue)) + QLatin1Char('.')};
}
