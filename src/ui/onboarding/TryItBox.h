#pragma once

#include <QWidget>

class QPlainTextEdit;

// The box the first dictation lands in: a plain multi-line editor on a faint
// rounded field with an accent border. Its text is never read or stored.
class TryItBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 110;
    static constexpr int kPadding = 10;
    static constexpr qreal kRadius = 10;

    explicit TryItBox(QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_editor; }
    QString text() const;
    void setText(const QString& text);

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPlainTextEdit* m_editor;
};
