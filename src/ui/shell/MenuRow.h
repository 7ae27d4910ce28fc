#pragma once

#include <QAbstractButton>

// One command of the tray window: symbol, title and an optional shortcut
// text, on a faint highlight while the pointer is over it.
class MenuRow : public QAbstractButton {
    Q_OBJECT
public:
    MenuRow(const QString& title, const QString& icon, const QString& shortcut = {}, QWidget* parent = nullptr);

    bool hovering() const { return m_hovering; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_icon;
    QString m_shortcut;
    bool m_hovering = false;
};
