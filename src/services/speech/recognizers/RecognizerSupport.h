#pragma once

#include "services/speech/SpeechRecognizer.h"

// What both recognizers share.
namespace RecognizerSupport {

// whisper.cpp and parakeet talk a lot on stderr: keep only their errors.
void quietenLibraries();

// A failed recognition with the user's text for it.
RecognizerResult transcriptionFailed();

// The segments' texts, each trimmed, the empty ones left out, joined by single spaces.
QString joinedSegments(const QStringList& segments);

}  // namespace RecognizerSupport
