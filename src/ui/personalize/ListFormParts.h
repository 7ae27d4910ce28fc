#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>

class QLayout;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// Pieces shared by the Snippets and Dictionary pages.
namespace ListForm {

// `text` without spaces and tabs at either end; line breaks stay. The cleaning
// of dictated text trims terms and triggers the same way.
QString trimmedKeepingLineBreaks(const QString& text);

// The variants typed as comma-separated text: every piece trimmed as above,
// empty pieces dropped, typed order kept, nothing else changed.
QStringList variants(const QString& commaSeparated);

// The accent-filled button that adds the form's item.
QPushButton* prominentButton(const QString& text, QWidget* parent = nullptr);

// A borderless button with the "trash" symbol that removes one item;
// `accessibleName` names that item for screen readers.
QToolButton* trashButton(const QString& accessibleName, QWidget* parent = nullptr);

// A thin line between rows in the palette's separator colour.
QWidget* divider(QWidget* parent = nullptr);

// Empties a list's layout before it is built again. The old rows are hidden and
// deleted later: one of them may be sending the click that changed the list.
void clearRows(QLayout* rows);

}  // namespace ListForm

// A multi-line plain-text editor on a faint rounded fill (the primary colour
// at low opacity), its own background hidden, with a placeholder while empty.
class SoftTextEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 8;
    static constexpr qreal kFillOpacity = 0.05;

    explicit SoftTextEditor(const QString& placeholder, int height, QWidget* parent = nullptr);
    QPlainTextEdit* editor() const { return m_editor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();
    QPlainTextEdit* m_editor;
};
