#pragma once

#include <QString>
#include <optional>

// Checks that a ggml speech-model file is whole before whisper.cpp sees it.
// whisper.cpp loads a file cut off after its header as an empty model that
// transcribes everything to "", and one cut inside its last tensor as a model
// with garbage weights: neither may count as a model.
//
// The check walks the file's own structure (header, mel filters, vocabulary,
// then every tensor with the size its shape and type declare) and requires it
// to end exactly where the last tensor does. It reads only the headers and
// skips over the weights, so it costs a few milliseconds even for gigabytes.
namespace ModelFileCheck {

enum class Family { whisper, parakeet };

// Nothing when the file is whole; otherwise what is wrong with it (for the log).
std::optional<QString> problem(const QString& path, Family family);

}  // namespace ModelFileCheck
