#pragma once

#include <QWidget>

class QVBoxLayout;

// The panel look: the content padded on all sides, on a translucent rounded
// background with a 1-pixel inner border. Highlighted cards have an accent
// border; only the border colour differs between the two states.
//
// Put the content into column() (a vertical layout without margins or
// spacing; the card's padding lies around it), or wrap an existing widget
// with Kit::card().
class Card : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool highlighted READ highlighted WRITE setHighlighted)
    Q_PROPERTY(int padding READ padding WRITE setPadding)
public:
    static constexpr qreal kRadius = 14;
    static constexpr qreal kBackgroundOpacity = 0.55;
    static constexpr qreal kHighlightedBorderOpacity = 0.7;
    static constexpr qreal kBorderOpacity = 0.09;

    explicit Card(bool highlighted = false, int padding = 16, QWidget* parent = nullptr);

    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    int padding() const { return m_padding; }
    void setPadding(int padding);

    // The card's layout: add the content here.
    QVBoxLayout* column() const { return m_column; }

    // The colours for the current palette.
    QColor backgroundColor() const;
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_highlighted;
    int m_padding;
    QVBoxLayout* m_column;
};

namespace Kit {
// `content` wrapped in a card (the card takes ownership of it).
Card* card(QWidget* content, bool highlighted = false, int padding = 16, QWidget* parent = nullptr);
}
