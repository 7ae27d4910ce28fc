/*
 * Checks that audio files in many containers and codecs decode to mono 16 kHz float samples, that
 * inputs which cannot or must not be decoded are refused with a specific error, and that piecewise
 * reading and the built-in WAV reader agree with whole-file decoding. initTestCase builds every
 * shared fixture once in a temporary directory with the ffmpeg command line, and adds a text file,
 * a half-cut MP4 and a FIFO. Each test then drives AudioRecorder::loadFile, AudioFileDecoder,
 * AudioFileReader, AudioPieceReader, WavReader or the FfmpegLibrary API directly. It compares
 * sample counts, RMS levels or exact sample vectors against what the fixtures were generated with.
 */
#include "services/audio/AudioFileDecoder.h"
#include "services/audio/AudioFileReader.h"
#include "services/audio/AudioPieces.h"
#include "services/audio/AudioRecorder.h"
#include "services/audio/FfmpegLibrary.h"
#include "services/audio/WavReader.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Registers AudioError with the meta-type system so refusesWhatItCannotDecode_data can use it as a
// data column.
Q_DECLARE_METATYPE(AudioError)

namespace {

// Succeeds only if the program exits normally with code 0 within 60 s; otherwise it logs the
// command line and the program's combined output, so a failing fixture shows why.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Merged channels make readAll return the error text as well as the normal output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(u' ') << "failed:" << process.readAll();
        return false;
    }
    return true;
}

// ffmpeg with a lavfi source: `sources` are "-f lavfi -i X" inputs, then output options.
bool ffmpeg(const QStringList& sources, const QStringList& output)
{
    // -loglevel error keeps passing runs quiet, and -y lets files be overwritten, which the
    // data-driven tests need because they write the same file names again for each row.
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                          QStringLiteral("-y")};
    // Each source becomes its own lavfi input, so a video source and an audio source together give
    // a file with two streams, as movie.mp4 has.
    for (const QString& source : sources) arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << source;
    return run(QStringLiteral("ffmpeg"), arguments + output);
}

// Two channels of the same sine, amplitude 0.125.
QString stereoSine(int hertz, int rate, int seconds)
{
    // The same expression on both sides of "|" gives two identical channels; a sine of amplitude
    // 0.125 has an RMS of 0.125 / √2 ≈ 0.088.
    const QString channel = QStringLiteral("0.125*sin(2*PI*%1*t)").arg(hertz);
    return QStringLiteral("aevalsrc=%1|%1:s=%2:d=%3").arg(channel).arg(rate).arg(seconds);
}

// A canonical WAV header over raw 16-bit mono samples, with any sample rate.
QByteArray wavFile(quint32 rate, const QByteArray& pcm)
{
    // The 44-byte header's RIFF size is 36 + data size: 4 bytes "WAVE", 8 for the fmt chunk
    // header, 16 for its body and 8 for the data chunk header.
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    s << quint32(36 + pcm.size());
    s.writeRawData("WAVEfmt ", 8);
    // fmt chunk of 16 bytes: format 1 (PCM), 1 channel, the rate, byte rate rate × 2 (16000 gives
    // 32000), block align 2 and 16 bits.
    s << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2) << quint16(16);
    s.writeRawData("data", 4);
    s << quint32(pcm.size());
    s.writeRawData(pcm.constData(), int(pcm.size()));
    return out;
}

}  // namespace

class TestAudioFileDecoder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Every path() call below resolves inside this directory, so it must exist before any
        // fixture is written.
        QVERIFY(dir.isValid());
        // One second of four channels holding the constants 0.1, 0.2, 0.3 and 0.4.
        QVERIFY(ffmpeg({QStringLiteral("aevalsrc=0.1|0.2|0.3|0.4:s=48000:d=1")},
                       {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le"), path("four.wav")}));
        QVERIFY(ffmpeg({stereoSine(440, 44100, 3)},
                       {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), path("stereo.mp3")}));
        QVERIFY(ffmpeg({QStringLiteral("sine=f=440:r=48000:d=3")},
                       {QStringLiteral("-c:a"), QStringLiteral("libopus"), path("voice.opus")}));
        // Both containers get the same MPEG-4 video and AAC audio, so the MP4 and Matroska rows
        // differ only in the demuxer used.
        for (const char* name : {"movie.mp4", "movie.mkv"})
            QVERIFY(ffmpeg({QStringLiteral("testsrc=size=160x120:rate=10:d=10"), stereoSine(330, 44100, 10)},
                           {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                            QStringLiteral("-shortest"), path(name)}));
        // Video only, with no audio stream, which the decoder must refuse as an unsupported
        // format.
        QVERIFY(ffmpeg({QStringLiteral("testsrc=size=160x120:rate=10:d=2")},
                       {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), path("silent-movie.mp4")}));
        // HLS output is a playlist plus separate segment files, which the decoder must refuse
        // rather than follow.
        QVERIFY(ffmpeg({QStringLiteral("sine=f=440:r=16000:d=4")},
                       {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-f"), QStringLiteral("hls"),
                        QStringLiteral("-hls_time"), QStringLiteral("1"), path("playlist.m3u8")}));
        QVERIFY(ffmpeg({QStringLiteral("sine=f=440:r=16000:d=1")},
                       {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), path("speech-rate.wav")}));

        // Plain text under a .wav name, so the extension alone cannot make it count as audio.
        QFile text(path("notes.wav"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray("Meeting notes: bring the quarterly figures.\n").repeated(200));
        text.close();

        QFile movie(path("movie.mp4"));
        QVERIFY(movie.open(QIODevice::ReadOnly));
        const QByteArray whole = movie.readAll();
        // Half of a valid MP4; decoding it must end in unreadableFile.
        QFile cut(path("truncated.mp4"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(whole.left(whole.size() / 2));  // the index ("moov") sits at the end
        cut.close();

        // A FIFO opened for reading blocks until a writer appears, so the FIFO row only finishes
        // if the decoder does not wait on it.
        QVERIFY(::mkfifo(QFile::encodeName(path("pipe.wav")).constData(), 0600) == 0);
    }

    void decodesToSpeechRate_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("seconds");
        QTest::newRow("44.1 kHz stereo MP3") << "stereo.mp3" << 3.0;
        QTest::newRow("Ogg/Opus") << "voice.opus" << 3.0;
        QTest::newRow("MP4 with AAC") << "movie.mp4" << 10.0;
        QTest::newRow("Matroska with AAC") << "movie.mkv" << 10.0;
        QTest::newRow("16 kHz WAV") << "speech-rate.wav" << 1.0;
    }
    void decodesToSpeechRate()
    {
        QFETCH(QString, file);
        QFETCH(double, seconds);
        const DecodedAudio decoded = AudioRecorder::loadFile(path(file));
        QVERIFY2(decoded.ok(), qPrintable(decoded.error->description));
        // For example 3 s gives 48000 samples; a 1% margin (480 samples) leaves room for encoder
        // padding at either end.
        const double expected = seconds * 16000;
        QVERIFY2(std::abs(double(decoded.samples.size()) - expected) <= expected * 0.01,
                 qPrintable(QString::number(decoded.samples.size())));
        // Sines of amplitude 0.125 have an RMS of about 0.088.
        double squares = 0;
        for (float s : decoded.samples) squares += double(s) * s;
        const double rms = std::sqrt(squares / double(decoded.samples.size()));
        QVERIFY2(rms > 0.075 && rms < 0.1, qPrintable(QString::number(rms)));
    }

    void mixesChannelsAsTheirMean()
    {
        // One second at 48 kHz becomes about 16000 samples at 16 kHz, within 1% (160 samples).
        const DecodedAudio decoded = AudioFileDecoder::decode(path("four.wav"));
        QVERIFY(decoded.ok());
        // The mean of 0.1, 0.2, 0.3 and 0.4 is 0.25; the loop below skips 200 samples (12.5 ms) at
        // each end.
        QVERIFY2(std::abs(double(decoded.samples.size()) - 16000) <= 160, qPrintable(QString::number(decoded.samples.size())));
        // Away from the edges, where the resampler's filter rings, every sample is the mean.
        for (std::size_t i = 200; i + 200 < decoded.samples.size(); ++i)
            QVERIFY2(std::abs(decoded.samples[i] - 0.25f) < 0.001f, qPrintable(QString::number(decoded.samples[i])));
    }

    void refusesWhatItCannotDecode_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<AudioError>("error");
        QTest::newRow("text file") << "notes.wav" << AudioError::unreadableFile();
        QTest::newRow("truncated movie") << "truncated.mp4" << AudioError::unreadableFile();
        QTest::newRow("video without audio") << "silent-movie.mp4" << AudioError::unsupportedFormat();
        QTest::newRow("HLS playlist") << "playlist.m3u8" << AudioError::unsupportedFormat();
        QTest::newRow("FIFO") << "pipe.wav" << AudioError::unreadableFile();
        // "." resolves to the temporary directory itself, standing in for any folder.
        QTest::newRow("folder") << "." << AudioError::unreadableFile();
        QTest::newRow("device") << "/dev/zero" << AudioError::unreadableFile();
        QTest::newRow("missing") << "missing.wav" << AudioError::system(ENOENT);
    }
    void refusesWhatItCannotDecode()
    {
        QFETCH(QString, file);
        QFETCH(AudioError, error);
        // Absolute paths such as /dev/zero are used as they stand; other names resolve inside the
        // temporary directory.
        const DecodedAudio decoded = AudioRecorder::loadFile(file.startsWith(u'/') ? file : path(file));
        QVERIFY(!decoded.ok());
        // The description, domain and code must each equal those of the expected error built by
        // the AudioError factory.
        QCOMPARE(decoded.error->description, error.description);
        QCOMPARE(decoded.error->domain, error.domain);
        QCOMPARE(decoded.error->code, error.code);
        QVERIFY(decoded.samples.empty());
    }

    void systemErrorsKeepTheirOwnText()
    {
        // The expected text is the C library's wording for ENOENT ending in a full stop.
        QCOMPARE(AudioError::system(ENOENT).description, QStringLiteral("No such file or directory."));
    }

    void stopsAtTheLengthLimit()
    {
        // 20 s of audio against a limit of 10 s.
        QFile file(path("long.wav"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 16000 × 2 × 20 = 640000 bytes is 320000 samples, twice the 160000-sample limit passed to
        // decode.
        file.write(wavFile(16000, QByteArray(16000 * 2 * 20, '\x10')));
        file.close();
        const DecodedAudio decoded = AudioFileDecoder::decode(path("long.wav"), 16000 * 10);
        QVERIFY(!decoded.ok());
        QCOMPARE(decoded.error->description, QStringLiteral("Couldn't read this file."));
    }

    // A header claiming an impossible rate is refused before any audio is
    // decoded: a 400 KB file "at 1 Hz" would otherwise become 3.2 billion samples.
    void refusesImpossibleRates_data()
    {
        QTest::addColumn<quint32>("rate");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1 Hz") << quint32(1) << false;
        QTest::newRow("999 Hz") << quint32(999) << false;
        QTest::newRow("8 kHz") << quint32(8000) << true;
        QTest::newRow("384 kHz") << quint32(384000) << true;
        QTest::newRow("2 GHz") << quint32(2'000'000'000) << false;
    }
    void refusesImpossibleRates()
    {
        QFETCH(quint32, rate);
        QFETCH(bool, accepted);
        QFile file(path("rate.wav"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 400000 bytes of 16-bit mono; only the reader's open is called, so a refusal must come
        // from the header alone.
        file.write(wavFile(rate, QByteArray(400'000, '\x10')));
        file.close();
        AudioFileReader reader;
        const std::optional<AudioError> error = reader.open(path("rate.wav"));
        // No error means the rate was accepted; the rows accept 8 kHz and 384 kHz and refuse 1 Hz,
        // 999 Hz and 2 GHz.
        QCOMPARE(!error, accepted);
        if (error) QCOMPARE(error->description, QStringLiteral("Unsupported audio format."));
    }

    // Pieces cut at the quiet moments and together they are the whole file,
    // whether or not a last piece may stretch (what is read past a piece's
    // length then waits apart for the next piece).
    void piecesAreCutInQuietMoments_data()
    {
        QTest::addColumn<int>("stretchSeconds");
        QTest::newRow("no stretch") << 0;
        QTest::newRow("1 s stretch") << 1;
    }

    void piecesAreCutInQuietMoments()
    {
        QFETCH(int, stretchSeconds);
        // 65 s at 16 kHz: 8 s of tone, 2 s of silence, over and over.
        QVERIFY(ffmpeg({QStringLiteral("aevalsrc=0.3*sin(2*PI*440*t)*lt(mod(t\\,10)\\,8):s=16000:d=65")},
                       {QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
                        path("gaps.wav")}));
        const DecodedAudio whole = AudioFileDecoder::decode(path("gaps.wav"));
        QVERIFY(whole.ok());
        // Uncompressed 16 kHz mono keeps the exact count: 65 × 16000 = 1040000 samples.
        QCOMPARE(whole.samples.size(), size_t(65 * 16000));

        // 25 s pieces: the latest silence within 25 s of each piece's start lies at 18–20 s, 38–40
        // s and 58–60 s; a 1 s stretch (26 s) does not reach the next silence, so both rows expect
        // the same cuts.
        const std::size_t pieceLength = 25 * 16000;
        AudioPieceReader reader(pieceLength, std::size_t(stretchSeconds) * 16000);
        QVERIFY(!reader.open(path("gaps.wav")));
        std::vector<float> joined;
        QList<std::size_t> cuts;
        bool last = false;
        double progress = 0;
        while (!last) {
            std::vector<float> piece;
            QVERIFY(!reader.next(piece, last));
            // A piece may exceed its length by no more than the allowed stretch.
            QVERIFY(piece.size() <= pieceLength + std::size_t(stretchSeconds) * 16000);
            // Progress must never go backwards between pieces.
            QVERIFY(reader.progress() >= progress);
            progress = reader.progress();
            joined.insert(joined.end(), piece.begin(), piece.end());
            // A cut is the position in the joined samples where a non-last piece ended.
            if (!last) cuts.append(joined.size());
            // Bounds the loop in case the reader never reports the last piece.
            QVERIFY(cuts.size() < 10);
        }
        QCOMPARE(joined, whole.samples);
        QCOMPARE(cuts.size(), 3);  // near 18 s, 38 s and 58 s
        for (std::size_t cut : cuts) {
            // Inside a silence, well clear of the tone on either side.
            for (std::size_t i = cut - 640; i < cut + 640; ++i) QVERIFY2(std::fabs(joined[i]) < 1e-3f, qPrintable(QString::number(cut)));
        }

        // A last piece a little longer than the others is not cut off.
        AudioPieceReader stretching(60 * 16000, 10 * 16000);
        QVERIFY(!stretching.open(path("gaps.wav")));
        std::vector<float> piece;
        QVERIFY(!stretching.next(piece, last));
        QVERIFY(last);
        QCOMPARE(piece, whole.samples);
    }

    // Plain PCM WAV files are read without FFmpeg; they must give exactly the
    // samples FFmpeg gives, and whatever the reader doesn't know is left to FFmpeg.
    void wavReaderMatchesFfmpeg_data()
    {
        QTest::addColumn<QStringList>("output");
        // direct says whether WavReader itself is expected to accept the file; A-law is left to
        // FFmpeg.
        QTest::addColumn<bool>("direct");
        auto row = [](const char* name, const char* codec, int channels, int rate, bool direct,
                      QStringList more = {}) {
            QTest::newRow(name) << (QStringList{QStringLiteral("-c:a"), QString::fromLatin1(codec),
                                                QStringLiteral("-ac"), QString::number(channels),
                                                QStringLiteral("-ar"), QString::number(rate)} + more)
                                << direct;
        };
        row("16-bit mono, 16 kHz", "pcm_s16le", 1, 16000, true);
        row("8-bit stereo", "pcm_u8", 2, 22050, true);
        row("24-bit stereo (extensible header)", "pcm_s24le", 2, 48000, true);
        row("32-bit, six channels", "pcm_s32le", 6, 44100, true);
        row("float stereo", "pcm_f32le", 2, 16000, true);
        row("double mono", "pcm_f64le", 1, 8000, true);
        row("with a tag chunk before the data", "pcm_s16le", 2, 16000, true,
            {QStringLiteral("-metadata"), QStringLiteral("title=Quarterly figures")});
        // Generated like the plain 16-bit row; the test body then inserts the odd-length chunk.
        row("with a chunk of odd length before the data", "pcm_s16le", 1, 16000, true);
        row("A-law", "pcm_alaw", 1, 8000, false);
    }
    void wavReaderMatchesFfmpeg()
    {
        QFETCH(QStringList, output);
        QFETCH(bool, direct);
        const QString file = path(QStringLiteral("%1.wav").arg(QTest::currentDataTag()));
        QVERIFY(ffmpeg({QStringLiteral("aevalsrc=0.3*sin(2*PI*440*t)|0.2*sin(2*PI*660*t)+0.1:s=48000:d=1.5")},
                       output + QStringList{QStringLiteral("-bitexact"), file}));
        if (QByteArray(QTest::currentDataTag()).contains("odd length")) {
            // A 3-byte chunk and its pad byte right after the 16-byte format chunk.
            QFile wave(file);
            QVERIFY(wave.open(QIODevice::ReadWrite));
            QByteArray bytes = wave.readAll();
            // Checks that the fmt chunk starts at byte 12 with a 16-byte body, so it ends at 12 +
            // 8 + 16 = 36, where the new chunk goes.
            QCOMPARE(bytes.mid(12, 8), QByteArray("fmt \x10\0\0\0", 8));
            // 8-byte chunk header, 3 bytes of data and 1 pad byte, since RIFF chunks start on even
            // offsets.
            bytes.insert(36, QByteArray("junk\x03\0\0\0abc\0", 12));
            // The RIFF size at byte 4 grows by the 12 inserted bytes.
            const quint32 riffSize = qFromLittleEndian<quint32>(bytes.constData() + 4) + 12;
            qToLittleEndian(riffSize, bytes.data() + 4);
            // The file only grows, so writing over it from the start leaves no stale tail.
            QVERIFY(wave.seek(0));
            QCOMPARE(wave.write(bytes), bytes.size());
        }

        // Each reader gets its own descriptor so neither disturbs the other's file position.
        auto openFile = [&file] { return ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC); };
        const int wavFd = openFile();
        QVERIFY(wavFd >= 0);
        WavReader wav;
        // open's result says whether WavReader handles the file itself, and must match the row's
        // direct flag.
        const bool read = wav.open(wavFd, QFileInfo(file).size());
        QCOMPARE(read, direct);
        std::vector<float> fromReader;
        // Blocks are read until an empty one arrives; next returning false counts as a failure.
        for (std::vector<float> block; read;) {
            QVERIFY(wav.next(block));
            if (block.empty()) break;
            fromReader.insert(fromReader.end(), block.begin(), block.end());
        }
        ::close(wavFd);

        const FfmpegModule::Api* ffmpeg = FfmpegLibrary::api();
        QVERIFY(ffmpeg);
        const int ffmpegFd = openFile();
        QVERIFY(ffmpegFd >= 0);
        std::unique_ptr<FfmpegModule::Decoder> decoder;
        QCOMPARE(int(ffmpeg->open(ffmpegFd, QFileInfo(file).size(), "file.wav", decoder)), int(FfmpegModule::Status::ok));
        std::vector<float> fromFfmpeg;
        for (std::vector<float> frame;;) {
            int rate = 0;
            bool end = false;
            // When end is set the frame is not appended, and the loop stops.
            QCOMPARE(int(decoder->next(frame, rate, end)), int(FfmpegModule::Status::ok));
            if (end) break;
            // Every FFmpeg frame must report the same rate as WavReader's header.
            if (read) QCOMPARE(rate, wav.rate());
            fromFfmpeg.insert(fromFfmpeg.end(), frame.begin(), frame.end());
        }
        decoder.reset();
        ::close(ffmpegFd);
        QVERIFY(!fromFfmpeg.empty());
        // Exact equality, with no tolerance: the direct reader must give the very same floats.
        if (read) QVERIFY(fromReader == fromFfmpeg);

        // Either way the whole decoder reads the file.
        const DecodedAudio decoded = AudioFileDecoder::decode(file);
        QVERIFY(decoded.ok());
        QVERIFY(!decoded.samples.empty());
    }

    void allowsOnlySelfContainedFormats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("wav") << "wav" << true;
        // Names are FFmpeg demuxer names as it reports them; the refused ones (playlists,
        // manifests, concat lists, session descriptions, image sequences) all refer to other files
        // or streams.
        QTest::newRow("mp4") << "mov,mp4,m4a,3gp,3g2,mj2" << true;
        QTest::newRow("mkv") << "matroska,webm" << true;
        QTest::newRow("hls") << "hls" << false;
        QTest::newRow("concat") << "concat" << false;
        QTest::newRow("dash") << "dash" << false;
        QTest::newRow("sdp") << "sdp" << false;
        QTest::newRow("image sequence") << "image2" << false;
    }
    void allowsOnlySelfContainedFormats()
    {
        QFETCH(QString, name);
        QFETCH(bool, allowed);
        QCOMPARE(AudioFileDecoder::isAllowedFormat(name.toUtf8().constData()), allowed);
    }

private:
    // The const char* overload serves literals and the char* names looped over in initTestCase.
    QString path(const QString& name) const { return dir.filePath(name); }
    QString path(const char* name) const { return path(QString::fromUtf8(name)); }

    // QTemporaryDir removes itself and every fixture in it when the test object is destroyed.
    QTemporaryDir dir;
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestAudioFileDecoder)
#include "tst_audiofiledecoder.moc"
