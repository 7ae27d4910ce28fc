/*
 * Replaces regex matches through ICU, using one cache of compiled patterns for the whole process,
 * keyed by pattern text, and escapes literals for patterns and templates. replace() fetches or
 * compiles its pattern under the mutex, then runs the matcher outside the mutex. The shared_ptr
 * keeps the pattern alive for that run. Any compile or match failure returns the input text
 * unchanged.
 */
#include "services/TextProcessor.h"

#include <QHash>
#include <atomic>
#include <memory>
#include <mutex>
#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace {

std::mutex cacheLock;
// Entries are never evicted. compiled counts successful compilations only, so a cache hit leaves
// it as it is.
QHash<QString, std::shared_ptr<const icu::RegexPattern>> cache;
std::atomic<int> compiled{0};

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

std::shared_ptr<const icu::RegexPattern> compiledPattern(const QString& pattern)
{
    std::lock_guard guard(cacheLock);
    if (auto found = cache.constFind(pattern); found != cache.cend()) return found.value();
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::shared_ptr<const icu::RegexPattern> expression(icu::RegexPattern::compile(toIcu(pattern), 0, parseError, status));
    if (U_FAILURE(status) || !expression) {
        cache.remove(pattern);
        return nullptr;
    }
    ++compiled;
    cache.insert(pattern, expression);
    return expression;
}

}  // namespace

QString TextProcessor::replace(const QString& text, const QString& pattern, const QString& templ)
{
    const auto expression = compiledPattern(pattern);
    if (!expression) return text;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = toIcu(text);
    std::unique_ptr<icu::RegexMatcher> matcher(expression->matcher(input, status));
    if (U_FAILURE(status)) return text;
    const icu::UnicodeString result = matcher->replaceAll(toIcu(templ), status);
    if (U_FAILURE(status)) return text;
    return fromIcu(result);
}

QString TextProcessor::escapedPattern(const QString& literal)
{
    QString escaped;
    escaped.reserve(literal.size() * 2);
    for (QChar c : literal) {
        const char16_t u = c.unicode();
        // Only ASCII punctuation and symbols get a backslash, and space is left out. For example,
        // "a.b" becomes "a\.b", and non-ASCII characters pass through as they are.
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
        // In an ICU replacement template, $ names a group and backslash escapes, so both are
        // prefixed. For example, "$5" becomes "\$5" and is inserted literally.
        if (c == u'\\' || c == u'$') escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

int TextProcessor::compiledPatternCount() { return compiled.load(); }
