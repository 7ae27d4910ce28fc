#pragma once

#include <QStringList>
#include <QWidget>

// The caption line of a dictation row, drawn on one line in the caption style
// and the secondary tone: its parts with " · " between them. Where the line is
// too narrow, the app name and the mode name share the room and end in "…";
// then the whole caption is its tooltip and accessible description.
class CaptionLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 8;  // either side of a separator

    explicit CaptionLine(const QStringList& parts, QWidget* parent = nullptr);

    QStringList parts() const { return m_parts; }
    // The parts as shown at the current width.
    QStringList shownParts() const;
    bool isCut() const { return shownParts() != m_parts; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateCut();

    QStringList m_parts;
};
