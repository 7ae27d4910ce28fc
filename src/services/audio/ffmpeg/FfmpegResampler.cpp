/*
 * Resamples mono float audio from a given rate to 16,000 Hz with libswresample. makeResampler()
 * builds and initialises the context, and gives null on failure. push() feeds input in bounded
 * chunks and appends the converted samples; finish() then drains what the resampler still holds.
 */
#include "FfmpegModule.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr int speechRate = 16000;

struct SwrDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

class SwrResampler final : public FfmpegModule::Resampler {
public:
    explicit SwrResampler(SwrContext* context) : m_swr(context) {}

    std::size_t push(const float* samples, std::size_t count, std::vector<float>& out) override
    {
        std::size_t taken = 0;
        while (taken < count) {
            // Chunks of at most 65,536 samples keep every count within an int.
            const int chunk = int(std::min<std::size_t>(count - taken, 1 << 16));
            // An upper bound on the output for this chunk together with the samples the resampler
            // still holds.
            const int room = swr_get_out_samples(m_swr.get(), chunk);
            // A failure returns the count taken so far, so the caller can see the input was only
            // partly used.
            if (room < 0) return taken;
            // Converted into a reused buffer: growing `out` by the bound would clear memory for nothing.
            if (m_scratch.size() < std::size_t(room)) m_scratch.resize(std::size_t(room));
            auto* target = reinterpret_cast<uint8_t*>(m_scratch.data());
            const auto* source = reinterpret_cast<const uint8_t*>(samples + taken);
            const int written = swr_convert(m_swr.get(), &target, room, &source, chunk);
            if (written < 0) return taken;
            // Only the samples actually written are appended: at 48,000 Hz, a 65,536-sample chunk
            // gives roughly 21,845.
            out.insert(out.end(), m_scratch.begin(), m_scratch.begin() + written);
            taken += std::size_t(chunk);
        }
        return taken;
    }

    void finish(std::vector<float>& out) override
    {
        for (;;) {
            // Null input asks for the buffered tail; the 64-sample margin gives room beyond the
            // estimate, and the loop repeats until nothing more comes out.
            const int room = std::max(swr_get_out_samples(m_swr.get(), 0), 0) + 64;
            const std::size_t start = out.size();
            out.resize(start + std::size_t(room));
            auto* target = reinterpret_cast<uint8_t*>(out.data() + start);
            const int written = swr_convert(m_swr.get(), &target, room, nullptr, 0);
            out.resize(start + std::size_t(std::max(written, 0)));
            if (written <= 0) return;
        }
    }

private:
    std::unique_ptr<SwrContext, SwrDeleter> m_swr;
    std::vector<float> m_scratch;
};

}  // namespace

std::unique_ptr<FfmpegModule::Resampler> FfmpegModule::makeResampler(int rate)
{
    SwrContext* context = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    // The input and output layout and format are the same; only the rate differs.
    if (swr_alloc_set_opts2(&context, &mono, AV_SAMPLE_FMT_FLT, speechRate, &mono, AV_SAMPLE_FMT_FLT, rate, 0,
                            nullptr) < 0 ||
        !context || swr_init(context) < 0) {
        swr_free(&context);
        return nullptr;
    }
    return std::make_unique<SwrResampler>(context);
}
