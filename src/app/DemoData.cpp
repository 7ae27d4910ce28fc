/*
 * Dates the sample content from the current UTC moment and hands its four lists to the library's
 * setters.
 */
#include "app/DemoData.h"

#include "model/store/Library.h"

void DemoData::fill(Library& library)
{
    const Content content = DemoData::content(QDateTime::currentDateTimeUtc());
    library.setHistory(content.history);
    library.setDictionary(content.dictionary);
    library.setSnippets(content.snippets);
    library.setAppRules(content.appRules);
}
