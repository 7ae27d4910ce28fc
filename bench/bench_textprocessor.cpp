// TextProcessor::process on a long dictation: 10,000 words, a 200-term
// dictionary and 50 snippets, every step on. Reports bytes of text per second
// and fails when a pattern is compiled again after the first run.
#include "services/text/TextProcessor.h"

#include <QStringList>
#include <benchmark/benchmark.h>
#include <random>

namespace {

const QStringList syllables{"ka", "lo", "mi", "ne", "ru", "ta", "vo", "zen", "dra", "pix", "sul", "qua"};

const QStringList commonWords{
    "the", "we", "should", "look", "at", "this", "again", "tomorrow", "and", "then", "send", "it", "to",
    "team", "because", "I", "think", "that", "is", "what", "they", "asked", "for", "in", "meeting",
    "update", "report", "numbers", "look", "good", "but", "need", "check", "with", "finance", "first",
    "after", "lunch", "maybe", "can", "move", "call", "next", "week", "if", "works", "everyone", "else",
    "please", "remember", "draft", "email", "about", "project", "plan", "review", "notes", "today"};

struct Workload {
    QString transcript;
    TextProcessor::Options options;
};

Workload makeWorkload()
{
    std::mt19937 random(42);
    auto pick = [&](const QStringList& list) { return list[int(random() % list.size())]; };

    Workload work;
    work.options.removeFillers = true;
    work.options.spokenCommands = true;  // language left to the recogniser
    QStringList heard;
    for (int i = 0; i < 200; ++i) {
        QStringList parts{pick(syllables), pick(syllables), pick(syllables)};
        const QString spoken = parts.join(u' ') + QString::number(i);
        QString written;
        for (const QString& part : parts) written += part.front().toUpper() + part.mid(1);
        written += QString::number(i);
        work.options.dictionary.append({QUuid::createUuid(), written, {spoken}});
        heard << spoken;
    }
    QStringList triggers;
    for (int i = 0; i < 50; ++i) {
        const QString trigger = QStringLiteral("my %1 %2 block").arg(pick(syllables)).arg(i);
        work.options.snippets.append({QUuid::createUuid(), trigger, QStringLiteral("Signature %1\nBest regards").arg(i)});
        triggers << trigger;
    }

    QStringList words;
    int sentence = 0;
    while (words.size() < 10000) {
        const int n = words.size();
        if (n % 41 == 0) words << "um";
        if (n % 97 == 0) words << "uh,";
        if (n % 131 == 0) words << "the" << "the";
        if (n % 211 == 0) words << "new" << "line";
        if (n % 389 == 0) words << "bullet" << "point";
        if (n % 89 == 0) words << pick(heard).split(u' ');
        if (n % 293 == 0) words << pick(triggers).split(u' ');
        words << pick(commonWords);
        if (++sentence % 12 == 0) words.last() += u'.';
    }
    work.transcript = words.join(u' ');
    return work;
}

void BM_process(benchmark::State& state)
{
    const Workload work = makeWorkload();
    const qsizetype bytes = work.transcript.toUtf8().size();
    QString result = TextProcessor::process(work.transcript, work.options);  // compiles every pattern once
    const int compiled = TextProcessor::compiledPatternCount();
    for (auto _ : state) {
        result = TextProcessor::process(work.transcript, work.options);
        benchmark::DoNotOptimize(result);
    }
    if (TextProcessor::compiledPatternCount() != compiled) state.SkipWithError("a pattern was compiled twice");
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["patterns"] = compiled;
    state.counters["words"] = double(work.transcript.split(u' ').size());
    state.counters["input_bytes"] = double(bytes);
}

// The steps alone, on the same transcript, to see where the time goes.
void BM_step(benchmark::State& state)
{
    using namespace TextProcessor;
    const Workload work = makeWorkload();
    const QString& text = work.transcript;
    QStringList keepCase;
    for (const auto& term : work.options.dictionary) keepCase << term.term;
    for (const auto& snippet : work.options.snippets) keepCase << snippet.expansion;
    for (auto _ : state) {
        QString result;
        switch (state.range(0)) {
        case 0: result = stripNonSpeech(text); break;
        case 1: result = isEnglish(text, std::nullopt) ? text : QString(); break;
        case 2: result = removeFillers(text, true); break;
        case 3: result = applySpokenCommands(text); break;
        case 4: result = applyDictionary(text, work.options.dictionary); break;
        case 5: result = applySnippets(text, work.options.snippets); break;
        case 6: result = tidy(text, keepCase); break;
        case 7: result = capitalizeSentences(text, keepCase); break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.toUtf8().size());
}

}  // namespace

BENCHMARK(BM_step)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_process)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
