#include "ui/shell/ShellStyle.h"

#include <QApplication>
#include <QLabel>
#include <QFrame>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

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

QPixmap symbol(const QString& name, const QColor& color, int size)
{
    Q_UNUSED(name);
    Q_UNUSED(color);
    QPixmap empty(size, size);
    empty.fill(Qt::transparent);
    return empty;
}

QColor accent()
{
    return QColor::fromRgbF(1.0f, 0.6f, 0.1f);
}

QColor green()
{
    return QColor::fromRgbF(0.2f, 0.78f, 0.55f);
}

QIcon trayIcon(bool recording)
{
    QPixmap image(44, 36);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(recording ? accent() : QColor(Qt::white));
    painter.drawEllipse(QRectF(8, 3, 28, 28));
    return QIcon(image);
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

QWidget* card(QWidget* content, int padding, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("shellCard"));
    frame->setStyleSheet(QStringLiteral("QFrame#shellCard { border-radius: 14px; border: 1px solid rgba(128,128,128,0.25);"
                                        " background: rgba(128,128,128,0.06); }"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(content);
    return frame;
}

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* title = new QLabel(text.toUpper(), parent);
    title->setTextFormat(Qt::PlainText);
    title->setAccessibleName(text);
    QFont f = font(TextStyle::caption, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    title->setFont(f);
    makeSecondary(title);
    return title;
}

}  // namespace ShellStyle
