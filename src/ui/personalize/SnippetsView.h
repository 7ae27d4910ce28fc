#pragma once
#include "ui/kit/Page.h"
#include "ui/shell/UiEnvironment.h"

class EmptyState;
class Library;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
struct Snippet;

// The Snippets page: voice shortcuts, a spoken phrase that the cleaning
// replaces by a block of text. A form adds a snippet at the top of the list;
// every card removes its snippet. Existing snippets are not edited.
class SnippetsView : public Page {
    Q_OBJECT
public:
    static constexpr int kExpansionLines = 3;

    explicit SnippetsView(const UiEnvironment& env, QWidget* parent = nullptr);

    // Adds the snippet in the fields (nothing while the form is incomplete).
    void add();

    QLineEdit* triggerField() const { return m_trigger; }
    QPlainTextEdit* expansionEditor() const { return m_expansion; }
    QPushButton* addButton() const { return m_add; }
    EmptyState* emptyState() const { return m_empty; }

private:
    QWidget* makeForm();
    QWidget* makeCard(const Snippet& snippet);
    void updateAddButton();
    void rebuildList();
    void remove(const QUuid& id);

    Library* m_library;
    QLineEdit* m_trigger;
    QPlainTextEdit* m_expansion;
    QPushButton* m_add;
    EmptyState* m_empty;
    QWidget* m_list;
    QVBoxLayout* m_listColumn;
};
