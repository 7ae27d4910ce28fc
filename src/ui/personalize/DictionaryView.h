#pragma once
#include "ui/kit/Page.h"
#include "ui/shell/UiEnvironment.h"

class EmptyState;
class Library;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
struct DictionaryTerm;

// The Dictionary page: the words Tovrin always writes one way, each with the
// variants the speech model tends to produce instead. A form adds a term at
// the top of the list; every row removes its term. Terms are not edited.
class DictionaryView : public Page {
    Q_OBJECT
public:
    explicit DictionaryView(const UiEnvironment& env, QWidget* parent = nullptr);

    // Adds the term in the fields (nothing while the spelling is empty).
    void add();

    QLineEdit* termField() const { return m_term; }
    QLineEdit* heardAsField() const { return m_heardAs; }
    QPushButton* addButton() const { return m_add; }
    EmptyState* emptyState() const { return m_empty; }
    // The card that holds the rows (hidden while the list is empty).
    QWidget* listCard() const { return m_list; }

private:
    QWidget* makeForm();
    QWidget* makeRow(const DictionaryTerm& term);
    void updateAddButton();
    void rebuildList();
    void remove(const QUuid& id);

    Library* m_library;
    QLineEdit* m_term;
    QLineEdit* m_heardAs;
    QPushButton* m_add;
    EmptyState* m_empty;
    QWidget* m_list;
    QVBoxLayout* m_rows;
};
