/*
 * Splits text into extended grapheme clusters, answering ASCII pairs at once and handing every
 * other case to an ICU character break iterator. Each thread lazily builds one root-locale
 * iterator; a walker clones it on its first non-ASCII need, binds the clone to its text and then
 * asks it for the boundary after each position. graphemeCount counts clusters by stepping from 0
 * to the end.
 */
#include "services/text/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

namespace {

// One prototype per thread; each walker takes a cheap clone of it.
const icu::BreakIterator* prototype()
{
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        // A failed creation leaves the prototype null, and next() then steps by code points.
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return iterator.get();
}

}  // namespace

GraphemeWalker::GraphemeWalker(QStringView text) : text(text) {}

GraphemeWalker::~GraphemeWalker() = default;

qsizetype GraphemeWalker::next(qsizetype position)
{
    const qsizetype size = text.size();
    if (position >= size) return size;
    const char16_t here = text[position].unicode();
    // Between two ASCII characters there is always a boundary, except inside CR LF.
    if (here < 0x80) {
        if (position + 1 == size) return size;
        const char16_t after = text[position + 1].unicode();
        // For "ab" at 0 this returns 1; "\r\n", or an ASCII letter followed by a combining mark,
        // goes on to ICU.
        if (after < 0x80 && !(here == u'\r' && after == u'\n')) return position + 1;
    }
    if (!breaker) {
        const icu::BreakIterator* proto = prototype();
        // Without an iterator a surrogate pair counts as one character, but a combining mark
        // counts as its own.
        if (!proto) return position + (text[position].isHighSurrogate() && position + 1 < size ? 2 : 1);
        breaker.reset(proto->clone());
        UErrorCode status = U_ZERO_ERROR;
        UText* ut = utext_openUChars(nullptr, reinterpret_cast<const UChar*>(text.utf16()), int64_t(size), &status);
        breaker->setText(ut, status);
        utext_close(ut);  // the iterator keeps its own shallow clone
    }
    const int32_t end = breaker->following(int32_t(position));
    return end == icu::BreakIterator::DONE ? size : qsizetype(end);
}

qsizetype graphemeCount(QStringView text)
{
    GraphemeWalker walker(text);
    qsizetype count = 0;
    // next() returns more than at whenever at is inside the text, so the loop ends.
    for (qsizetype at = 0; at < text.size(); at = walker.next(at)) ++count;
    return count;
}
