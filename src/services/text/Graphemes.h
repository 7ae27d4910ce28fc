#pragma once

#include <QString>
#include <QStringView>
#include <memory>

#include <unicode/brkiter.h>

// Walks a text by user-perceived characters (extended grapheme clusters).
class GraphemeWalker {
public:
    explicit GraphemeWalker(QStringView text);
    ~GraphemeWalker();
    GraphemeWalker(const GraphemeWalker&) = delete;
    GraphemeWalker& operator=(const GraphemeWalker&) = delete;

    // The end of the character that starts at `position` (a character boundary).
    qsizetype next(qsizetype position);

private:
    QStringView text;
    std::unique_ptr<icu::BreakIterator> breaker;  // made on the first non-ASCII need
};

// The number of characters (extended grapheme clusters) in `text`.
qsizetype graphemeCount(QStringView text);
