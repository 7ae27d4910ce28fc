/*
 * Implements the controller fakes. Each call is logged into public lists or counters, and the
 * answer comes from fields the test preset. Held answers are queued as callbacks until
 * releaseAll() flushes them. FakeClock keeps virtual time and a list of timers that fire only
 * inside advance(). ControllerRig hands out pointers to its own members, so it must outlive the
 * Services and AppState it builds.
 */
#include "support/ControllerFakes.h"

#include <algorithm>

// Built-ins are searched first, so a custom mode reusing a built-in id is never returned. An
// unknown id gives Mode::fallback().
Mode FakeLibrary::mode(const QString& id) const
{
    for (const Mode& m : Mode::builtIns())
        if (m.id == id) return m;
    for (const Mode& m : customModes)
        if (m.id == id) return m;
    return Mode::fallback();
}

// With no bundle id there is no match. Otherwise the first rule with that bundle id wins, even if
// later rules repeat it.
std::optional<QString> FakeLibrary::modeID(const std::optional<QString>& bundleID) const
{
    if (!bundleID) return std::nullopt;
    for (const AppRule& rule : rules)
        if (rule.bundleID == *bundleID) return rule.modeID;
    return std::nullopt;
}

bool FakeLibrary::autoSubmit(const std::optional<QString>& bundleID) const
{
    if (!bundleID) return false;
    for (const AppRule& rule : rules)
        if (rule.bundleID == *bundleID) return rule.autoSubmit;
    return false;
}

// The retention is logged on every call, including never, so a test can tell "not stored" from
// "not asked". Prepending keeps history newest first.
void FakeLibrary::add(const TranscriptEntry& entry, HistoryRetention retention)
{
    addedWith.append(retention);
    if (retention == HistoryRetention::never) return;
    history.prepend(entry);
}

// Failed starts are counted too. On failure, recording keeps its old value instead of turning
// true.
std::optional<QString> FakeRecorder::start()
{
    ++starts;
    if (startError) return startError;
    recording = true;
    return std::nullopt;
}

// A stop without an active recording returns no samples. The samples field is never cleared, so
// every session hands back the same buffer.
Samples FakeRecorder::stop()
{
    ++stops;
    if (!recording) return {};
    recording = false;
    return samples;
}

namespace {
// Hands out the pieces as they are, synchronously.
struct FakeReading : FileReading {
    FakeDecoder* decoder;
    QList<Result<Samples>> pieces;
    qsizetype index = 0;

    // Each call hands out one piece and advances index, even for a failure. Progress is index over
    // count: with 3 pieces the calls report 1/3, 2/3, then 1.0 with last set.
    void next(std::function<void(Result<FilePiece>)> done) override
    {
        ++decoder->reads;
        const Result<Samples> piece = pieces.value(index);
        ++index;
        if (!piece.ok()) return done(Result<FilePiece>::failure(piece.error));
        const bool last = index >= pieces.size();
        done(Result<FilePiece>::success({*piece.value, last, double(index) / double(pieces.size())}));
    }
};
}  // namespace

// A path listed in pieces takes precedence over files. An unknown path becomes a single failing
// piece carrying missingError, and a single piece reports last with progress 1.0.
std::shared_ptr<FileReading> FakeDecoder::open(const QString& path)
{
    decoded.append(path);
    auto reading = std::make_shared<FakeReading>();
    reading->decoder = this;
    if (const auto listed = pieces.find(path); listed != pieces.end()) {
        reading->pieces = listed->second;
    } else {
        const auto found = files.find(path);
        reading->pieces = {found == files.end() ? Result<Samples>::failure(missingError) : found->second};
    }
    return reading;
}

// The call is logged before the hold check, so held calls are visible at once. A held callback is
// answered later with whatever answer holds when releaseAll() runs.
void FakeSpeech::transcribe(Samples samples, const SpeechModel& model, const std::optional<QString>& language,
                            const QStringList& vocabulary, TextCallback done)
{
    calls.append({samples.size(), model.id, language, vocabulary});
    if (hold) {
        pending.append(std::move(done));
        return;
    }
    done(answer);
}

// duringDownload runs before the outcome is applied, so it sees the model not yet installed.
// done() is always called synchronously, whether the download installed the model or set
// downloadError as the last error.
void FakeSpeech::download(const SpeechModel& model, std::function<void()> done)
{
    downloads.append(model.id);
    if (duringDownload) duringDownload();
    if (downloadInstalls) installed.insert(model.id);
    else lastErrorValue = downloadError;
    done();
}

// pending is swapped out before any callback runs. A callback that queues new work while hold is
// still set lands in the fresh list and waits for the next release.
void FakeSpeech::releaseAll()
{
    const QList<TextCallback> calls = std::exchange(pending, {});
    for (const TextCallback& done : calls) done(answer);
}

void FakeCleaner::clean(const QString& raw, const TextProcessor::Options& options, std::function<void(QString)> done)
{
    raws.append(raw);
    // raw and options are captured by value, so a held clean uses the text and options from the
    // time of the call.
    auto answerNow = [raw, options, done] { done(TextProcessor::process(raw, options)); };
    if (hold) pending.append(answerNow);
    else answerNow();
}

void FakeCleaner::releaseAll()
{
    const QList<std::function<void()>> answers = std::exchange(pending, {});
    for (const auto& answer : answers) answer();
}

void FakeAI::polish(const QString& text, const Mode& mode, const QStringList& vocabulary, TextCallback done)
{
    calls.append({QStringLiteral("polish"), text, {}, mode.id, vocabulary});
    // this is captured, so a held polish answers with answer as it stands at release time.
    auto answerNow = [this, done] { done(answer); };
    if (hold) pending.append(answerNow);
    else answerNow();
}

void FakeAI::transform(const QString& selection, const QString& instruction, TextCallback done)
{
    // transform stores the instruction in the text slot and leaves modeID and vocabulary empty.
    calls.append({QStringLiteral("transform"), instruction, selection, {}, {}});
    auto answerNow = [this, done] { done(answer); };
    if (hold) pending.append(answerNow);
    else answerNow();
}

void FakeAI::releaseAll()
{
    const QList<std::function<void()>> calls = std::exchange(pending, {});
    for (const auto& answerNow : calls) answerNow();
}

void FakeInserter::insert(const QString& text, bool restoreClipboard, bool submit,
                          std::function<void(PasteOutcome)> done)
{
    insertions.append({text, restoreClipboard, submit});
    done(outcome);
}

void FakeInserter::copySelection(std::function<void(std::optional<QString>)> done)
{
    ++copies;
    done(selection);
}

namespace {
// Destroying the handle clears the shared flag, which cancels the timer. The clock drops dead
// timers on its next advance() pass.
struct FakeTimerHandle : TimerHandle {
    explicit FakeTimerHandle(std::shared_ptr<bool> alive) : alive(std::move(alive)) {}
    ~FakeTimerHandle() override { *alive = false; }
    std::shared_ptr<bool> alive;
};
}  // namespace

// due is current virtual time plus the interval: at 1.5 s, a 250 ms timer falls due at 1.75. order
// comes from a creation counter and breaks ties between equal due times.
std::unique_ptr<TimerHandle> FakeClock::add(int milliseconds, bool repeating, std::function<void()> fire)
{
    auto alive = std::make_shared<bool>(true);
    const double interval = milliseconds / 1000.0;
    m_timers.push_back({m_seconds + interval, repeating ? interval : 0.0, std::move(fire), alive, m_next++});
    return std::make_unique<FakeTimerHandle>(alive);
}

std::unique_ptr<TimerHandle> FakeClock::after(int milliseconds, std::function<void()> fire)
{
    return add(milliseconds, false, std::move(fire));
}

std::unique_ptr<TimerHandle> FakeClock::every(int milliseconds, std::function<void()> fire)
{
    return add(milliseconds, true, std::move(fire));
}

// Each pass drops cancelled timers and picks the earliest due, breaking ties by creation order. It
// stops once nothing is due by end; the 1e-9 slack keeps sums like 0.1+0.2 from missing a timer
// due exactly at end. With every(100) from 0, advance(0.35) fires at 0.1, 0.2 and 0.3, then leaves
// time at 0.35.
void FakeClock::advance(double seconds)
{
    const double end = m_seconds + seconds;
    for (;;) {
        std::erase_if(m_timers, [](const Timer& t) { return !*t.alive; });
        auto next = std::min_element(m_timers.begin(), m_timers.end(), [](const Timer& a, const Timer& b) {
            return a.due < b.due || (a.due == b.due && a.order < b.order);
        });
        if (next == m_timers.end() || next->due > end + 1e-9) break;
        // max keeps virtual time from stepping backwards.
        m_seconds = std::max(m_seconds, next->due);
        // fire and alive are copied first, because fire() may add timers, and push_back can
        // reallocate m_timers and invalidate next.
        std::function<void()> fire = next->fire;
        std::shared_ptr<bool> alive = next->alive;
        // A repeating timer is rescheduled before it fires, so a callback that cancels its own
        // handle stops it for good.
        if (next->interval > 0) next->due += next->interval;
        else *next->alive = false;  // single shot: done once fired
        fire();
        (void)alive;
    }
    m_seconds = end;
}

// Cancelled timers not yet purged by advance() are excluded.
int FakeClock::pendingTimers() const
{
    return int(std::count_if(m_timers.begin(), m_timers.end(), [](const Timer& t) { return *t.alive; }));
}

// Each field points into this rig; nothing is copied.
Services ControllerRig::services()
{
    Services s;
    s.settings = &settings;
    s.library = &library;
    s.recorder = &recorder;
    s.decoder = &decoder;
    s.speech = &speech;
    s.ai = &ai;
    s.inserter = &inserter;
    s.hotkey = &hotkey;
    s.frontmost = &frontmost;
    s.permissions = &permissions;
    s.sounds = &sounds;
    s.overlay = &overlay;
    s.clock = &clock;
    s.cleaner = &cleaner;
    return s;
}

std::unique_ptr<AppState> ControllerRig::make(const Launch& launch)
{
    return std::make_unique<AppState>(services(), launch);
}
