/*
 * A window-modal dialog that edits a copy of a Mode. Each field writes into m_mode as it changes,
 * so m_mode always matches the screen. Save emits saved with that copy and accepts. Delete emits
 * deleteRequested and rejects, and Cancel only rejects. Stored modes are never touched here: the
 * caller applies the result. updateTitle keeps the title and Save's enabled state in step with the
 * name.
 */
#include "ui/personalize/ModeEditor.h"

#include "ui/kit/FittedLabel.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/ReadableCheckBox.h"
#include "ui/kit/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Line feed, vertical tab, form feed, carriage return, next line, and the
// line and paragraph separators.
bool isLineBreak(QChar c)
{
    return (c >= u'\n' && c <= u'\r') || c == QChar(0x85) || c == QChar::LineSeparator
           || c == QChar::ParagraphSeparator;
}
}  // namespace

bool ModeEditor::isBlankName(const QString& name)
{
    // A blank name is one whose every character is whitespace other than a line break. all_of over
    // nothing is true, so "" and "  " are blank, but " \n" is not.
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.isSpace() && !isLineBreak(c); });
}

ModeEditor::ModeEditor(const Mode& mode, QWidget* parent) : QDialog(parent), m_mode(mode)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Mode"));
    setAccessibleName(QStringLiteral("Mode editor"));
    setFixedWidth(480);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    m_title = new FittedLabel({}, Theme::title2(QFont::Bold), Theme::Tone::primary, this);
    // A long name would push the fields down: two lines, then "…".
    m_title->setMaximumLines(kTitleLines);
    column->addWidget(m_title);

    // The fields are filled before any textChanged connection exists, so m_mode simply starts as
    // the given copy.
    m_name = new QLineEdit(mode.name, this);
    m_name->setPlaceholderText(QStringLiteral("Name"));
    m_name->setAccessibleName(QStringLiteral("Name"));
    column->addWidget(m_name);

    m_summary = new QLineEdit(mode.summary, this);
    m_summary->setPlaceholderText(QStringLiteral("One-line description"));
    m_summary->setAccessibleName(QStringLiteral("One-line description"));
    column->addWidget(m_summary);

    column->addWidget(new Label(QStringLiteral("Instructions for the AI"), Theme::headline(), Theme::Tone::primary, this));

    m_prompt = new QPlainTextEdit(this);
    m_prompt->setPlainText(mode.prompt);
    m_prompt->setAccessibleName(QStringLiteral("Instructions for the AI"));
    m_prompt->setTabChangesFocus(true);
    m_prompt->setFixedHeight(140);
    m_prompt->setFrameShape(QFrame::NoFrame);
    QColor fill = Theme::primary(palette());
    fill.setAlphaF(0.05f);
    // The fill is the primary colour at alpha 0.05, written into the style sheet as an rgba value
    // with an 8 px corner radius.
    m_prompt->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(%1,%2,%3,%4); border-radius: 8px; padding: 6px; }")
                                .arg(fill.red()).arg(fill.green()).arg(fill.blue()).arg(fill.alphaF()));
    column->addWidget(m_prompt);

    auto* example = new Label(QStringLiteral("Example: “Rewrite as a friendly reply to a customer. Keep it under four "
                                             "sentences.” Leave empty for an on-device-only mode."),
                              Theme::caption(), Theme::Tone::secondary, this);
    example->setWordWrap(true);
    column->addWidget(example);

    m_fillers = new QCheckBox(QStringLiteral("Remove ums and repeated words first"), this);
    ReadableCheckBox::apply(m_fillers);
    m_fillers->setAccessibleName(m_fillers->text());
    m_fillers->setChecked(mode.removeFillers);
    column->addWidget(m_fillers);

    auto* buttons = new QHBoxLayout;
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_delete->setAccessibleName(QStringLiteral("Delete"));
    m_delete->setAutoDefault(false);  // Return never deletes, even with the focus here
    m_delete->setStyleSheet(QStringLiteral("QPushButton { color: #e5484d; }"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    // With neither Delete nor Cancel an auto-default, Return goes to Save.
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setAccessibleName(QStringLiteral("Save"));
    // As the default button, Save is clicked by Return in the single-line fields, subject to the
    // blank-name check below.
    m_save->setDefault(true);
    Kit::makeProminent(m_save);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_mode.name = text;
        updateTitle();
    });
    connect(m_summary, &QLineEdit::textChanged, this, [this](const QString& text) { m_mode.summary = text; });
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] { m_mode.prompt = m_prompt->toPlainText(); });
    connect(m_fillers, &QCheckBox::toggled, this, [this](bool on) { m_mode.removeFillers = on; });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] {
        // The name is checked again here, so saved is never emitted with a blank name.
        if (isBlankName(m_mode.name)) return;
        emit saved(m_mode);
        accept();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        // The signal goes out first, and the dialog then closes as rejected, so a delete never
        // ends with the Accepted result.
        emit deleteRequested();
        reject();
    });
    // This first call sets the title and Save's state for the starting name; an empty name gives
    // "New mode" with Save disabled.
    updateTitle();
}

void ModeEditor::updateTitle()
{
    // A name of only spaces is shown as typed, but Save stays disabled because that name is blank.
    m_title->setText(m_mode.name.isEmpty() ? QStringLiteral("New mode") : m_mode.name);
    m_save->setEnabled(!isBlankName(m_mode.name));
}
