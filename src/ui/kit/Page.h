#pragma once

#include <QScrollArea>

class Label;
class QHBoxLayout;
class QVBoxLayout;

// The frame of a pane: a vertically scrolling page on the window background.
// A header row (title, subtitle under it, and an optional trailing widget at
// the right) and then the content, in one column 20 apart, padded 28 on every
// side; the padded column is at most 920 wide and centred in wider windows.
//
//   auto* page = new Page(tr("History"), tr("Everything you dictated."));
//   page->setTrailing(exportButton);
//   page->addContent(list);
class Page : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaximumWidth = 920;
    static constexpr int kPadding = 28;
    static constexpr int kSpacing = 20;

    explicit Page(const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    // The accessory at the right of the title row, its text on the title's
    // baseline; replaces an earlier one.
    void setTrailing(QWidget* trailing);
    // Appends a widget or a layout to the column below the header.
    void addContent(QWidget* widget, int stretch = 0);
    void addContent(QLayout* layout, int stretch = 0);
    // The column itself (spacing 20; its first item is the header row).
    QVBoxLayout* column() const { return m_column; }
    // The padded block that holds the column (at most 920 wide).
    QWidget* block() const { return m_block; }

    Label* titleLabel() const { return m_title; }
    Label* subtitleLabel() const { return m_subtitle; }
    QWidget* trailing() const { return m_trailing; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int trailingOffset(QWidget* trailing) const;

    Label* m_title;
    Label* m_subtitle;
    QWidget* m_block;
    QVBoxLayout* m_column;
    QVBoxLayout* m_trailingSlot;
    QWidget* m_trailing = nullptr;
};
