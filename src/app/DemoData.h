#pragma once

#include "model/AppRule.h"
#include "model/DictionaryTerm.h"
#include "model/Snippet.h"
#include "model/TranscriptEntry.h"

#include <QDateTime>
#include <QList>

class Library;

// Sample content for "-demo": a believable week and a half of use, kept in an
// in-memory library so nothing reaches the user's files.
namespace DemoData {

struct Content {
    QList<TranscriptEntry> history;  // newest first
    QList<DictionaryTerm> dictionary;
    QList<Snippet> snippets;
    QList<AppRule> appRules;
};

// The content, dated back from `now`.
Content content(const QDateTime& now);

// Fills the (in-memory) library with the content dated back from this moment.
void fill(Library& library);

}  // namespace DemoData
