#include "services/text/TextProcessor.h"
#include "services/text/TextReplace.h"

#include <QHash>
#include <QSet>
#include <atomic>
#include <memory>
#include <mutex>
#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace {

// Compiled patterns by their full text. Only lookup, compilation and storage
// happen under the lock; matching runs outside it on the shared, immutable
// pattern, which ICU allows from any number of threads.
std::mutex cacheLock;
QHash<QString, std::shared_ptr<const icu::RegexPattern>> cache;
std::atomic<int> compiled{0};

// A read-only ICU view of a QString's UTF-16 buffer: no copy is made.
icu::UnicodeString aliasOf(const QString& text)
{
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

std::shared_ptr<const icu::RegexPattern> compiledPattern(const QString& pattern)
{
    std::lock_guard guard(cacheLock);
    if (auto found = cache.constFind(pattern); found != cache.cend()) return found.value();
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::shared_ptr<const icu::RegexPattern> expression(
        icu::RegexPattern::compile(aliasOf(pattern), 0, parseError, status));
    if (U_FAILURE(status) || !expression) {
        cache.remove(pattern);
        return nullptr;
    }
    ++compiled;
    cache.insert(pattern, expression);
    return expression;
}

// Some patterns built from user text backtrack without end on some texts
// (a snippet trigger of separator words against a run of dots). Every match
// gets this many steps of ICU's engine (on the order of milliseconds each);
// one that runs out counts as no match, and the pattern is logged once.
constexpr int32_t matchStepLimit = 200;

std::mutex timedOutLock;
QSet<QString> timedOut;

std::unique_ptr<icu::RegexMatcher> limitedMatcher(const icu::RegexPattern& expression, const icu::UnicodeString& input,
                                                  UErrorCode& status)
{
    std::unique_ptr<icu::RegexMatcher> matcher(expression.matcher(input, status));
    if (U_FAILURE(status)) return nullptr;
    matcher->setTimeLimit(matchStepLimit, status);
    return matcher;
}

// Logs a match that ran out of time, once per pattern.
void noteTimeOut(UErrorCode status, const QString& pattern)
{
    if (status != U_REGEX_TIME_OUT) return;
    std::lock_guard guard(timedOutLock);
    if (!timedOut.contains(pattern)) {
        timedOut.insert(pattern);
        qWarning("Tovrin: a text-cleaning pattern took too long on this text and was skipped (%d characters)",
                 int(pattern.size()));
    }
}

thread_local TextProcessor::detail::RunBudget* activeBudget = nullptr;

// Ends a match in progress once the run's time is spent.
UBool U_CALLCONV withinBudget(const void*, int32_t)
{
    return !(activeBudget && activeBudget->spent());
}

// Whether the run's time is spent (noting the skip); otherwise lets a match
// in progress stop when it is.
bool budgetSpent(icu::RegexMatcher& matcher)
{
    if (!activeBudget) return false;
    if (activeBudget->spent()) {
        activeBudget->noteSkipped();
        return true;
    }
    UErrorCode status = U_ZERO_ERROR;
    matcher.setMatchCallback(withinBudget, nullptr, status);
    return false;
}

bool stoppedByBudget(UErrorCode status)
{
    if (status != U_REGEX_STOPPED_BY_CALLER || !activeBudget) return false;
    activeBudget->noteSkipped();
    return true;
}

}  // namespace

TextProcessor::detail::RunBudget::RunBudget(std::chrono::milliseconds budget, qsizetype textLength)
    : m_deadline(std::chrono::steady_clock::now() + budget), m_textLength(textLength), m_outer(activeBudget)
{
    activeBudget = this;
}

TextProcessor::detail::RunBudget::~RunBudget() { activeBudget = m_outer; }

bool TextProcessor::detail::RunBudget::spent() const { return std::chrono::steady_clock::now() >= m_deadline; }

void TextProcessor::detail::RunBudget::noteSkipped()
{
    if (m_logged) return;
    m_logged = true;
    qWarning("Tovrin: cleaning a text of %lld characters took too long; its remaining replacements were skipped",
             static_cast<long long>(m_textLength));
}

bool TextProcessor::detail::replaceAll(QString& text, const QString& pattern, const QString& templ)
{
    const auto expression = compiledPattern(pattern);
    if (!expression) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = aliasOf(text);
    std::unique_ptr<icu::RegexMatcher> matcher = limitedMatcher(*expression, input, status);
    if (!matcher || budgetSpent(*matcher)) return false;
    if (!matcher->find(status) || U_FAILURE(status)) {
        if (!stoppedByBudget(status)) noteTimeOut(status, pattern);
        return false;
    }

    // One pass from left to right; replaced text is not searched again.
    const icu::UnicodeString replacement = aliasOf(templ);
    icu::UnicodeString result;
    int32_t replacedUpTo = 0;
    bool outOfTime = false;
    do {
        matcher->appendReplacement(result, replacement, status);
        if (U_FAILURE(status)) return false;
        replacedUpTo = matcher->end(status);
        outOfTime = activeBudget && activeBudget->spent();
    } while (!outOfTime && matcher->find(status) && U_SUCCESS(status));
    if (outOfTime || stoppedByBudget(status)) {
        // The matches replaced so far stay, the rest of the text as it was.
        if (activeBudget) activeBudget->noteSkipped();
        result.append(input, replacedUpTo, input.length() - replacedUpTo);
    } else if (U_FAILURE(status)) {
        noteTimeOut(status, pattern);  // the text stays as it was
        return false;
    } else {
        matcher->appendTail(result);
    }
    text = QString(reinterpret_cast<const QChar*>(result.getBuffer()), result.length());
    return true;
}

bool TextProcessor::detail::replaceAtStarts(QString& text, const QString& pattern, const QString& literal,
                                            const QList<qsizetype>& starts, QList<Span>* matches)
{
    if (starts.isEmpty()) return false;
    const auto expression = compiledPattern(pattern);
    if (!expression) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = aliasOf(text);
    std::unique_ptr<icu::RegexMatcher> matcher = limitedMatcher(*expression, input, status);
    if (!matcher || budgetSpent(*matcher)) return false;
    // Look-behind, look-ahead and word boundaries see past the region, and "^"
    // keeps meaning the start of the text: a match tried at a start is the one
    // a scan of the whole text would find there.
    matcher->useTransparentBounds(true);
    matcher->useAnchoringBounds(false);

    QString result;
    QList<Span> found;
    qsizetype copied = 0;  // text before this is in result
    for (const qsizetype start : starts) {
        if (start < copied) continue;  // inside the previous match: matches do not overlap
        if (activeBudget && activeBudget->spent()) {
            activeBudget->noteSkipped();
            break;  // out of time: the matches replaced so far stay
        }
        matcher->region(start, input.length(), status);
        if (U_FAILURE(status)) return false;
        const bool matched = matcher->lookingAt(status);
        if (stoppedByBudget(status)) break;
        if (U_FAILURE(status)) {
            noteTimeOut(status, pattern);
            return false;  // the text stays as it was
        }
        if (!matched) continue;
        result += QStringView(text).sliced(copied, start - copied);
        result += literal;
        copied = matcher->end(status);
        found.append({start, copied});
    }
    if (found.isEmpty()) return false;
    result += QStringView(text).sliced(copied);
    text = result;
    if (matches) matches->append(found);
    return true;
}

QString TextProcessor::replace(const QString& text, const QString& pattern, const QString& templ)
{
    QString result = text;
    detail::replaceAll(result, pattern, templ);
    return result;
}

QString TextProcessor::escapedPattern(const QString& literal)
{
    // Every ICU pattern metacharacter is ASCII punctuation, and a backslash
    // before any ASCII character that is not a letter or digit makes it literal.
    QString escaped;
    escaped.reserve(literal.size() * 2);
    for (QChar c : literal) {
        const char16_t u = c.unicode();
        if (u < 0x80 && !c.isLetterOrNumber() && u != u' ') escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

QString TextProcessor::escapedTemplate(const QString& literal)
{
    QString escaped;
    escaped.reserve(literal.size() + 8);
    for (QChar c : literal) {
        if (c == u'\\' || c == u'$') escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

int TextProcessor::compiledPatternCount() { return compiled.load(); }

QString TextProcessor::detail::trimmedSpacesAndTabs(const QString& text)
{
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return (begin == 0 && end == text.size()) ? text : text.mid(begin, end - begin);
}
