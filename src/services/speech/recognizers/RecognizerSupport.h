#pragma once

#include "services/speech/SpeechRecognizer.h"

// What both recognizers share.
namespace RecognizerSupport {

// whisper.cpp and parakeet talk a lot on stderr: keep only their errors.
void quietenLibraries();

// A failed recognition with the user's text for it.
RecognizerResult transcriptionFailed();

// A recognition ended early through its stop flag.
RecognizerResult stopped();

// whisper.cpp's abort callback (true: stop) and encoder-begin callback (true:
// go on) over a stop flag, given as the callbacks' data; null never stops.
bool stopRequested(void* flag);
bool mayEncode(void* flag);

// The segments' texts, each trimmed, the empty ones left out, joined by single spaces.
QString joinedSegments(const QStringList& segments);

}  // namespace RecognizerSupport
