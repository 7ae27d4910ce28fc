/*
 * Builds ggml model files in memory for the two speech families and writes them where the app's
 * catalog expects them. A local Writer appends header fields, length-prefixed strings and tensors
 * to one QByteArray. whisperModel and parakeetModel each fill a Writer in the field and tensor
 * order the loader reads, then take its bytes. install picks the generator by the catalog entry's
 * engine and writes the file with writeFile; for Whisper it also records the folder in the
 * settings.
 */
#include "support/SpeechTestModels.h"

#include "services/speech/SpeechModelFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Little-endian writer of the ggml file layout.
class Writer {
public:
    // Each writes the value's in-memory bytes, four for these types.
    void i32(int32_t value) { raw(&value, sizeof value); }
    void u32(uint32_t value) { raw(&value, sizeof value); }
    void f32(float value) { raw(&value, sizeof value); }
    void bytes(const QByteArray& data) { m_data.append(data); }
    // An int32 byte count, then the bytes with no terminator: "ab" becomes 2 then 'a' and 'b', six
    // bytes in all.
    void string(const QByteArray& text)
    {
        i32(int32_t(text.size()));
        bytes(text);
    }

    // dims are in ggml order (fastest first); data row-major in that order.
    void tensor(const char* name, std::vector<int> dims, const std::vector<float>& data, bool half)
    {
        const QByteArray key(name);
        i32(int32_t(dims.size()));
        i32(int32_t(key.size()));
        i32(half ? 1 : 0);
        for (int dim : dims) i32(dim);
        bytes(key);
        for (float value : data) {
            if (half) {
                const uint16_t h = toHalf(value);
                raw(&h, sizeof h);
            } else {
                f32(value);
            }
        }
    }

    // Moves the buffer out; call it once, after the last field.
    QByteArray take() { return std::move(m_data); }

private:
    void raw(const void* data, size_t size) { m_data.append(static_cast<const char*>(data), qsizetype(size)); }

    // Rebases the exponent from float's bias 127 to half's bias 15 and keeps the top 10 of the 23
    // mantissa bits. For 1.0f the exponent field is 127, so exponent is 15, the mantissa is 0 and
    // the result is 15 << 10 = 0x3c00.
    static uint16_t toHalf(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        const uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
        const int exponent = int((bits >> 23) & 0xff) - 127 + 15;
        uint32_t mantissa = bits & 0x7fffffu;
        // Values below half's normal range, subnormals included, become a zero that keeps the
        // sign.
        if (exponent <= 0) return sign;                 // tiny values become zero
        if (exponent >= 31) return uint16_t(sign | 0x7c00u);  // infinity
        // 0x1000 is half of the 0x2000 step that one kept bit spans, so the 13 dropped bits round
        // to nearest. A carry into bit 23 means the mantissa overflowed, so the next line returns
        // the next exponent with a zero mantissa.
        mantissa += 0x1000u;                            // round to nearest
        if (mantissa & 0x800000u) return uint16_t(sign | ((exponent + 1) << 10));
        return uint16_t(sign | (exponent << 10) | (mantissa >> 13));
    }

    QByteArray m_data;
};

struct Sizes {
    int state, heads, layers;
};

// Any value that is neither tiny nor base falls through to the test sizes: state 8, 2 heads, 1
// layer.
Sizes sizesOf(SpeechTestModels::Dimensions dimensions)
{
    switch (dimensions) {
    case SpeechTestModels::Dimensions::tiny: return {384, 6, 4};
    case SpeechTestModels::Dimensions::base: return {512, 8, 6};
    case SpeechTestModels::Dimensions::test: break;
    }
    return {8, 2, 1};
}

std::vector<float> zeros(size_t count) { return std::vector<float>(count, 0.0f); }

// whisper.cpp's language order: the token of language i is sot + 1 + i.
int languageIndex(const QByteArray& code)
{
    static const std::array<const char*, 12> first = {"en", "zh", "de", "es", "ru", "ko",
                                                      "fr", "ja", "pt", "tr", "pl", "ca"};
    for (size_t i = 0; i < first.size(); ++i)
        if (code == first[i]) return int(i);
    return 2;  // "de"
}

}  // namespace

QByteArray SpeechTestModels::whisperModel(const WhisperSpec& spec)
{
    const Sizes sizes = sizesOf(spec.dimensions);
    const int state = sizes.state;
    const int vocabSize = spec.multilingual ? 51865 : 51864;
    const int audioCtx = 1500, textCtx = 448, mels = 80;

    // Token ids as whisper.cpp assigns them.
    const int eot = spec.multilingual ? 50257 : 50256;
    const int sot = eot + 1;
    // For multilingual, languages = 51865 − 51765 − 1 = 99 and noTimestamps = 50362 + 99 − 98 =
    // 50363, with eot 50257 and sot 50258. For English-only: languages 0, noTimestamps 50362, eot
    // 50256, sot 50257.
    const int languages = spec.multilingual ? vocabSize - 51765 - 1 : 0;
    const int noTimestamps = 50362 + (spec.multilingual ? languages - 98 : 0);
    // This is the first id after the 256 single-byte tokens, and it carries the phrase text.
    const int phraseToken = 256;

    Writer out;
    out.u32(0x67676d6c);
    // The fields are the vocabulary size, then the audio context, width, heads and layers, then
    // the text context with the same width, heads and layers, then the mel count and the weight
    // type.
    for (int value : {vocabSize, audioCtx, state, sizes.heads, sizes.layers, textCtx, state, sizes.heads, sizes.layers,
                      mels, 1 /* F16 */})
        out.i32(value);

    // Mel filters (unused by the rigged decoder).
    out.i32(mels);
    // 201 columns per mel row, all zero floats: 80 · 201 · 4 = 64,320 bytes.
    out.i32(201);
    out.bytes(QByteArray(mels * 201 * 4, '\0'));

    // Vocabulary: the ordinary tokens; whisper.cpp names the special ones.
    out.i32(eot);
    // There are eot entries, ids 0 to eot − 1. Ids 0–255 are the single bytes, 256 is the phrase
    // and the rest get placeholder names; ids from eot upward are not written here.
    for (int i = 0; i < eot; ++i) {
        if (i < 256) out.string(QByteArray(1, char(i)));
        else if (i == phraseToken) out.string(spec.phrase);
        else out.string("<|unused" + QByteArray::number(i) + "|>");
    }

    // Directions of the rig: zero-mean and orthogonal, so layer norm keeps them.
    auto direction = [state](int index) {
        // Index k puts +1 at 2k and −1 at 2k + 1, so each vector has zero mean and distinct
        // indices never overlap. The three used need state ≥ 6, and the smallest size, 8, meets
        // that.
        std::vector<float> v(state, 0.0f);
        v[2 * index] = 1.0f;
        v[2 * index + 1] = -1.0f;
        return v;
    };
    const std::vector<float> a = direction(0), b = direction(1), c = direction(2);
    // Rows that setRow never touches stay zero, so they score zero against every other row.
    std::vector<float> embedding = zeros(size_t(vocabSize) * state);
    // Row = xs·x + ys·y; for example, the phrase row is 2a + b.
    auto setRow = [&](int token, const std::vector<float>& x, float xs, const std::vector<float>& y, float ys) {
        for (int i = 0; i < state; ++i) embedding[size_t(token) * state + i] = xs * x[i] + ys * y[i];
    };
    // As dot products with a·a = b·b = 2, the noTimestamps row a scores 4 against the phrase row
    // 2a + b, 2 against itself and 0 against the eot row 6b, so the phrase wins.
    setRow(noTimestamps, a, 1, b, 0);  // "no timestamps" -> phrase
    setRow(phraseToken, a, 2, b, 1);   // phrase -> end of text
    // The phrase row scores 12 against 6b, 10 against itself and 4 against a, so end-of-text
    // follows the phrase.
    setRow(eot, b, 6, a, 0);
    if (spec.multilingual) {
        // Among the language rows, only the chosen one shares direction c with sot; every other
        // language row is zero.
        setRow(sot, c, 1, a, 0);  // language detection reads the logits after start-of-transcript
        setRow(sot + 1 + languageIndex(spec.detectedLanguage), c, 1, a, 0);
    }

    const size_t s = size_t(state);
    // Encoder weights are all zero. The convolution weights go in as half, and the biases and
    // norms as float.
    out.tensor("encoder.positional_embedding", {state, audioCtx}, zeros(s * audioCtx), false);
    out.tensor("encoder.conv1.weight", {3, mels, state}, zeros(3 * mels * s), true);
    out.tensor("encoder.conv1.bias", {1, state}, zeros(s), false);
    out.tensor("encoder.conv2.weight", {3, state, state}, zeros(3 * s * s), true);
    out.tensor("encoder.conv2.bias", {1, state}, zeros(s), false);
    out.tensor("encoder.ln_post.weight", {state}, zeros(s), false);
    out.tensor("encoder.ln_post.bias", {state}, zeros(s), false);

    // Writes one block: the MLP norm and its two layers, then self-attention, then cross-attention
    // for decoder blocks only. Each attention part has a norm and query, key, value and out
    // matrices, and only the key has no bias.
    auto block = [&](const QByteArray& prefix, bool cross) {
        auto name = [&](const char* suffix) { return (prefix + suffix); };
        auto matrix = [&](const char* suffix, int in, int outDim) {
            out.tensor(name(suffix).constData(), {in, outDim}, zeros(size_t(in) * outDim), true);
        };
        auto vector = [&](const char* suffix, int n) { out.tensor(name(suffix).constData(), {n}, zeros(n), false); };
        vector("mlp_ln.weight", state);
        vector("mlp_ln.bias", state);
        matrix("mlp.0.weight", state, 4 * state);
        vector("mlp.0.bias", 4 * state);
        matrix("mlp.2.weight", 4 * state, state);
        vector("mlp.2.bias", state);
        for (const char* attn : {"attn", "cross_attn"}) {
            if (!cross && QByteArray(attn) == "cross_attn") continue;
            const QByteArray a(attn);
            out.tensor(name((a + "_ln.weight").constData()).constData(), {state}, zeros(s), false);
            out.tensor(name((a + "_ln.bias").constData()).constData(), {state}, zeros(s), false);
            for (const char* part : {".query", ".key", ".value", ".out"}) {
                const QByteArray base = a + part;
                matrix((base + ".weight").constData(), state, state);
                if (QByteArray(part) != ".key") vector((base + ".bias").constData(), state);
            }
        }
    };
    for (int i = 0; i < sizes.layers; ++i) block("encoder.blocks." + QByteArray::number(i) + ".", false);

    out.tensor("decoder.positional_embedding", {state, textCtx}, zeros(s * textCtx), false);
    // Half precision holds the values 0, ±1, ±2 and ±6 of these rows exactly.
    out.tensor("decoder.token_embedding.weight", {state, vocabSize}, embedding, true);
    // The norm's weight of 10 scales the normalised direction, widening the gaps between the
    // dot-product scores above.
    out.tensor("decoder.ln.weight", {state}, std::vector<float>(s, 10.0f), false);
    out.tensor("decoder.ln.bias", {state}, zeros(s), false);
    for (int i = 0; i < sizes.layers; ++i) block("decoder.blocks." + QByteArray::number(i) + ".", true);
    return out.take();
}

QByteArray SpeechTestModels::parakeetModel()
{
    const int vocab = 10, audioCtx = 3200, state = 8, heads = 2, layers = 1, mels = 16, fft = 64;
    const int subsampling = 8, subChannels = 4, convKernel = 3, predDim = 8, predLayers = 1, durations = 2;
    const int maxTokens = 5;
    // (16 / 8) · 4 = 8 values per frame enter the encoder's output projection; headDim is 8 / 2 =
    // 4 and freqs is 64 / 2 + 1 = 33.
    const int preEncode = (mels / subsampling) * subChannels;
    const int headDim = state / heads;
    const int freqs = fft / 2 + 1;

    // The fixed seed makes every call produce the same bytes.
    std::mt19937 random(42);
    std::normal_distribution<float> normal;
    auto values = [&](size_t count) {
        std::vector<float> v(count);
        for (float& x : v) x = normal(random);
        return v;
    };

    Writer out;
    out.u32(0x67676d6c);
    for (int value : {vocab, audioCtx, state, heads, layers, mels, 0, fft, subsampling, subChannels, convKernel,
                      predDim, predLayers, durations, maxTokens})
        out.i32(value);
    out.i32(mels);
    out.i32(freqs);
    // A 16 × 33 table of 528 random floats, then 64 window values, then the duration values 0 and
    // 1.
    for (float x : values(size_t(mels) * freqs)) out.f32(x);
    out.i32(fft);
    for (float x : values(fft)) out.f32(x);
    for (int d = 0; d < durations; ++d) out.u32(uint32_t(d));

    out.i32(vocab);
    out.string("<unk>");
    out.string("<s>");
    out.string("</s>");
    // Ids 0–2 are the specials and ids 3–9 the letters a to g, so "c" is id 5.
    for (int i = 0; i < vocab - 3; ++i) out.string(QByteArray(1, char('a' + i)));

    // Shapes as PyTorch gives them; the file stores them reversed.
    auto tensor = [&](const QByteArray& name, std::vector<int> shape, std::vector<float> data = {}) {
        size_t count = 1;
        for (int d : shape) count *= size_t(d);
        if (data.empty()) data = values(count);
        out.tensor(name.constData(), std::vector<int>(shape.rbegin(), shape.rend()), data, false);
    };

    tensor("encoder.pre_encode.out.weight", {state, preEncode});
    tensor("encoder.pre_encode.out.bias", {state});
    tensor("encoder.pre_encode.conv.0.weight", {subChannels, 1, 3, 3});
    tensor("encoder.pre_encode.conv.0.bias", {1, subChannels, 1, 1});
    tensor("encoder.pre_encode.conv.2.weight", {subChannels, 1, 3, 3});
    tensor("encoder.pre_encode.conv.2.bias", {1, subChannels, 1, 1});
    tensor("encoder.pre_encode.conv.3.weight", {subChannels, subChannels, 1, 1});
    tensor("encoder.pre_encode.conv.3.bias", {1, subChannels, 1, 1});
    tensor("encoder.pre_encode.conv.5.weight", {subChannels, 1, 3, 3});
    tensor("encoder.pre_encode.conv.5.bias", {1, subChannels, 1, 1});
    tensor("encoder.pre_encode.conv.6.weight", {subChannels, subChannels, 1, 1});
    tensor("encoder.pre_encode.conv.6.bias", {1, subChannels, 1, 1});

    for (int i = 0; i < layers; ++i) {
        const QByteArray p = "encoder.layers." + QByteArray::number(i);
        tensor(p + ".norm_feed_forward1.weight", {state});
        tensor(p + ".norm_feed_forward1.bias", {state});
        tensor(p + ".feed_forward1.linear1.weight", {4 * state, state});
        tensor(p + ".feed_forward1.linear2.weight", {state, 4 * state});
        tensor(p + ".norm_conv.weight", {state});
        tensor(p + ".norm_conv.bias", {state});
        tensor(p + ".conv.pointwise_conv1.weight", {2 * state, state});
        tensor(p + ".conv.depthwise_conv.weight", {state, convKernel});
        tensor(p + ".conv.batch_norm.weight", {state});
        tensor(p + ".conv.batch_norm.bias", {state});
        tensor(p + ".conv.batch_norm.running_mean", {state});
        std::vector<float> variance = values(state);
        // Absolute values keep the running variance non-negative.
        for (float& x : variance) x = std::fabs(x);
        tensor(p + ".conv.batch_norm.running_var", {state}, variance);
        tensor(p + ".conv.batch_norm.num_batches_tracked", {1}, {0.0f});
        tensor(p + ".conv.pointwise_conv2.weight", {state, state});
        tensor(p + ".norm_self_att.weight", {state});
        tensor(p + ".norm_self_att.bias", {state});
        tensor(p + ".self_attn.pos_bias_u", {heads, headDim});
        tensor(p + ".self_attn.pos_bias_v", {heads, headDim});
        tensor(p + ".self_attn.linear_q.weight", {state, state});
        tensor(p + ".self_attn.linear_k.weight", {state, state});
        tensor(p + ".self_attn.linear_v.weight", {state, state});
        tensor(p + ".self_attn.linear_out.weight", {state, state});
        tensor(p + ".self_attn.linear_pos.weight", {state, state});
        tensor(p + ".norm_feed_forward2.weight", {state});
        tensor(p + ".norm_feed_forward2.bias", {state});
        tensor(p + ".feed_forward2.linear1.weight", {4 * state, state});
        tensor(p + ".feed_forward2.linear2.weight", {state, 4 * state});
        tensor(p + ".norm_out.weight", {state});
        tensor(p + ".norm_out.bias", {state});
    }

    tensor("decoder.prediction.embed.weight", {vocab + 1, predDim});
    // An LSTM layer's gate matrices have 4 · 8 = 32 rows.
    const int gates = 4 * predDim;
    for (int i = 0; i < predLayers; ++i) {
        const QByteArray base = "decoder.prediction.dec_rnn.lstm";
        tensor(base + ".weight_ih_l" + QByteArray::number(i), {gates, predDim});
        tensor(base + ".weight_hh_l" + QByteArray::number(i), {gates, predDim});
        tensor(base + ".bias_h_l" + QByteArray::number(i), {gates});
    }
    tensor("joint.pred.weight", {predDim, predDim});
    tensor("joint.pred.bias", {predDim});
    tensor("joint.enc.weight", {predDim, state});
    tensor("joint.enc.bias", {predDim});
    tensor("joint.joint_net.2.weight", {vocab + durations + 1, predDim});
    // Bias the joint towards the letter "c" with a duration of one frame, so
    // the model says something: one "c" per encoder frame.
    std::vector<float> jointBias = values(size_t(vocab + 1 + durations));
    jointBias[5] += 40.0f;              // "c"
    jointBias[vocab + 1 + 1] += 40.0f;  // duration 1
    tensor("joint.joint_net.2.bias", {vocab + durations + 1}, jointBias);
    return out.take();
}

bool SpeechTestModels::writeFile(const QString& path, const QByteArray& data)
{
    // Creates the parent folders first; true only if the open succeeds and every byte is written,
    // and an existing file is truncated.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

bool SpeechTestModels::install(const SpeechModel& model, const QString& modelsFolder, QSettings& settings,
                               WhisperSpec spec)
{
    const QString folder = SpeechModelFiles::folder(modelsFolder, model);
    const QString path = folder + QLatin1Char('/') + SpeechModelFiles::source(model).fileName;
    // Parakeet needs only the file; no setting is written for it.
    if (model.engine == SpeechModel::Engine::parakeet) return writeFile(path, parakeetModel());
    spec.multilingual = model.multilingual;
    if (!writeFile(path, whisperModel(spec))) return false;
    // The key "whisperFolder.<id>" holds the folder, and sync flushes it so that other readers of
    // that settings file see it.
    settings.setValue(QStringLiteral("whisperFolder.") + model.id, folder);
    settings.sync();
    return true;
}
