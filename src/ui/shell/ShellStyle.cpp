#include "ui/shell/ShellStyle.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>

namespace ShellStyle {

QFont font(TextStyle style, QFont::Weight weight)
{
    QFont f = QApplication::font();
    int size = 13;
    switch (style) {
    case TextStyle::caption: size = 10; break;
    case TextStyle::callout: size = 12; break;
    case TextStyle::body: size = 13; break;
    case TextStyle::headline:
        size = 13;
        if (weight == QFont::Normal) weight = QFont::DemiBold;
        break;
    case TextStyle::title3: size = 15; break;
    }
    f.setPixelSize(size);
    f.setWeight(weight);
    return f;
}

namespace {
void dim(QLabel* label, double opacity)
{
    QPalette palette = label->palette();
    QColor text = palette.color(QPalette::WindowText);
    text.setAlphaF(opacity);
    palette.setColor(QPalette::WindowText, text);
    label->setPalette(palette);
}
}  // namespace

void makeSecondary(QLabel* label)
{
    dim(label, 0.6);
}

void makeTertiary(QLabel* label)
{
    dim(label, 0.4);
}

QLabel* keyCap(const QString& text, double scale, QWidget* parent)
{
    auto* cap = new QLabel(text, parent);
    cap->setTextFormat(Qt::PlainText);
    QFont f = font(TextStyle::callout, QFont::DemiBold);
    f.setPixelSize(qRound(12 * scale));
    cap->setFont(f);
    const int h = qRound(9 * scale), v = qRound(4 * scale), r = qRound(7 * scale);
    cap->setStyleSheet(QStringLiteral("QLabel { padding: %1px %2px; border-radius: %3px;"
                                      " background: rgba(128,128,128,0.16); border: 1px solid rgba(128,128,128,0.3); }")
                           .arg(v)
                           .arg(h)
                           .arg(r));
    return cap;
}

}  // namespace ShellStyle
