// The Snippets and Dictionary pages, empty and filled with the demo's lists, for the gallery.
#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "Gallery.h"
#include "app/DemoData.h"
#include "model/store/Library.h"
#include "ui/personalize/DictionaryView.h"
#include "ui/personalize/SnippetsView.h"

namespace {

// A library in memory that lives as long as the application.
Library* library(bool filled)
{
    // Parenting the library to qApp ties its lifetime to the application rather than to the view,
    // and each call builds a separate library, so no two pages share one.
    auto* library = new Library(true, qApp);
    if (filled) {
        // The demo content is built from the current time, so any dates it holds are relative to
        // the moment of rendering.
        const DemoData::Content content = DemoData::content(QDateTime::currentDateTime());
        library->setDictionary(content.dictionary);
        // A copy of the demo's snippets, extended with a five-line expansion so the filled page
        // has one entry that spans several lines.
        QList<Snippet> snippets = content.snippets;
        snippets.append(Snippet{QUuid::createUuid(), QStringLiteral("postal address"),
                                QStringLiteral("Jonas Berger\nLindenstraße 12\n10115 Berlin\nGermany\nPlease ring twice")});
        library->setSnippets(snippets);
    }
    return library;
}

QWidget* snippets(bool filled)
{
    auto* view = new SnippetsView({.library = library(filled)});
    // A trigger typed into the empty field shows the filled page with an entry being added.
    if (filled) view->triggerField()->setText(QStringLiteral("my phone number"));
    return view;
}

QWidget* dictionary(bool filled)
{
    auto* view = new DictionaryView({.library = library(filled)});
    if (filled) {
        // Both fields are filled, and the second holds two spellings separated by a comma.
        view->termField()->setText(QStringLiteral("Kubernetes"));
        view->heardAsField()->setText(QStringLiteral("cooper netties, cube er net ease"));
    }
    return view;
}

// Texts longer than any line: they wrap anywhere, and the expansion stops at three lines with "…".
Library* longLists()
{
    auto* library = new Library(true, qApp);
    // The first expansion has no space at all, so it can only break inside the word. The second
    // has four lines, and the last of them lies past the three-line cap.
    library->setSnippets({Snippet{QUuid::createUuid(), QStringLiteral("six hundred letters without a space"),
                                  QString(600, u'x')},
                          Snippet{QUuid::createUuid(), QStringLiteral("descenders"),
                                  QStringLiteral("gypsy jpg\nquickly jogging\npygmy gypsum\nnot shown")}});
    QStringList variants;
    // Ten variants for one term, more than fit on a single line.
    for (int n = 1; n <= 10; ++n) variants << QStringLiteral("variant number %1").arg(n);
    library->setDictionary({DictionaryTerm{QUuid::createUuid(), QStringLiteral("SnagFrog"), variants},
                            DictionaryTerm{QUuid::createUuid(),
                                           QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis").repeated(2), {}}});
    return library;
}

// The long pages use fixed sizes, so the texts are laid out at a known width.
const Gallery::Registrar registerSnippetsLong(QStringLiteral("snippets-long"),
                                              [] { return new SnippetsView({.library = longLists()}); }, {600, 700});
const Gallery::Registrar registerDictionaryLong(QStringLiteral("dictionary-long"),
                                                [] { return new DictionaryView({.library = longLists()}); }, {600, 600});

// The Registrars are namespace-scope constants, so each page registers during static
// initialisation, before main runs.
const Gallery::Registrar registerSnippetsEmpty(QStringLiteral("snippets-empty"), [] { return snippets(false); },
                                               {760, 560});
const Gallery::Registrar registerSnippetsFilled(QStringLiteral("snippets-filled"), [] { return snippets(true); },
                                                {760, 760});
const Gallery::Registrar registerDictionaryEmpty(QStringLiteral("dictionary-empty"), [] { return dictionary(false); },
                                                 {760, 520});
const Gallery::Registrar registerDictionaryFilled(QStringLiteral("dictionary-filled"), [] { return dictionary(true); },
                                                  {760, 560});

}  // namespace
