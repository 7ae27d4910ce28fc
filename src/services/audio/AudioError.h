#pragma once

#include <QString>

// A failure of the recorder or the file decoder. Errors of our own carry the
// domain "Tovrin" (code 1: no microphone, code 2: the file can't be decoded);
// errors of the system pass through with their own domain, code and text.
// `description` is the exact text shown to the user.
struct AudioError {
    QString domain;
    int code = 0;
    QString description;

    static AudioError noMicrophone();       // 1, "No microphone found."
    static AudioError unreadableFile();     // 2, "Couldn't read this file."
    static AudioError unsupportedFormat();  // 2, "Unsupported audio format."
    static AudioError nameNotUtf8();        // 2, the file's name could not be read as UTF-8
    static AudioError system(int errnoValue);  // domain "System", the system's own text

    friend bool operator==(const AudioError&, const AudioError&) = default;
};
