#include "support/VirtualMicrophone.h"

#include "services/audio/AudioFileDecoder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <numbers>
#include <unistd.h>

namespace {
constexpr int chunkFrames = 160;  // 10 ms
}

VirtualMicrophone::VirtualMicrophone(const QString& fifoPath)
{
    if (fifoPath.isEmpty()) {
        m_error = QStringLiteral("TOVRIN_TEST_MIC_FIFO is not set");
        return;
    }
    // The pipe source holds the FIFO open for reading, so this does not block.
    m_fd = ::open(QFile::encodeName(fifoPath).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = QStringLiteral("can't open %1: %2").arg(fifoPath, QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    ::fcntl(m_fd, F_SETPIPE_SZ, 4096);  // the smallest pipe: 128 ms of audio
    m_thread = std::thread([this] { run(); });
    // A real microphone delivers in time however busy the machine is; the thread
    // standing in for it runs before ordinary work where the system allows
    // (it sleeps nearly all the time). Otherwise a busy machine would delay it,
    // and the burst it then writes would overflow the small pipe and be lost.
    const sched_param realtime{.sched_priority = 10};
    m_realtime = pthread_setschedparam(m_thread.native_handle(), SCHED_FIFO, &realtime) == 0;
}

VirtualMicrophone::~VirtualMicrophone()
{
    m_stopping = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) ::close(m_fd);
}

void VirtualMicrophone::play(const std::vector<float>& samples)
{
    std::lock_guard guard(m_lock);
    m_queue.insert(m_queue.end(), samples.begin(), samples.end());
}

void VirtualMicrophone::silence()
{
    std::lock_guard guard(m_lock);
    m_queue.clear();
    m_played.notify_all();
}

bool VirtualMicrophone::waitUntilPlayed(int timeoutMs)
{
    std::unique_lock guard(m_lock);
    return m_played.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return m_queue.empty(); });
}

void VirtualMicrophone::run()
{
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    long long written = 0;  // frames, whether the pipe took them or they were dropped
    std::vector<int16_t> chunk;
    while (!m_stopping) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
        const auto due = (long long)(elapsed * rate) - written;
        if (due >= chunkFrames) {
            chunk.assign(std::size_t(due), 0);
            {
                std::lock_guard guard(m_lock);
                for (auto& sample : chunk) {
                    if (m_queue.empty()) break;
                    sample = int16_t(std::lround(std::clamp(m_queue.front(), -1.0f, 1.0f) * 32767.0f));
                    m_queue.pop_front();
                }
                if (m_queue.empty()) m_played.notify_all();
            }
            // Pieces of at most PIPE_BUF bytes are written whole or not at all. A full
            // pipe means nobody records right now: the audio is lost, as with a live microphone.
            for (std::size_t at = 0; at < chunk.size(); at += 1024) {
                const std::size_t frames = std::min<std::size_t>(1024, chunk.size() - at);
                const ssize_t n = ::write(m_fd, chunk.data() + at, frames * sizeof(int16_t));
                (void)n;
            }
            written += due;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::vector<float> VirtualMicrophone::tone(double hertz, double amplitude, double seconds)
{
    std::vector<float> samples(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(amplitude * std::sin(2 * std::numbers::pi * hertz * double(i) / rate));
    return samples;
}

std::vector<float> VirtualMicrophone::speech(const QString& text)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("speech.wav"));
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), wav, QStringLiteral("--"), text});
    if (!espeak.waitForFinished(30000) || espeak.exitCode() != 0) return {};
    DecodedAudio decoded = AudioFileDecoder::decode(wav);
    return decoded.ok() ? std::move(decoded.samples) : std::vector<float>{};
}
