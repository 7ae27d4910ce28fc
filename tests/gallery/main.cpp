// tovrin-gallery [FOLDER]: renders every registered widget to FOLDER/<name>-light.png
// and FOLDER/<name>-dark.png (FOLDER defaults to "gallery"). Exits with 1 when a
// widget names a symbol that has no image, or a file cannot be written.
#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QTextStream>
#include <QWidget>
#include <memory>

#include "Gallery.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Pickers.h"
#include "ui/kit/Symbols.h"

namespace {

// A dark desktop's palette, with every colour group: disabled controls grey
// out here as they do in the program.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x1e, 0x1e, 0x1e), base(0x2a, 0x2a, 0x2a), text(0xf2, 0xf2, 0xf2);
    const QColor disabledText(0x7f, 0x7f, 0x7f);
    // setColor without a group sets the colour for every group, so the Disabled overrides below
    // must come after these calls.
    auto set = [&p](QPalette::ColorRole role, const QColor& color) { p.setColor(role, color); };
    set(QPalette::Window, window);
    set(QPalette::WindowText, text);
    set(QPalette::Base, base);
    set(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    set(QPalette::Text, text);
    set(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    set(QPalette::ButtonText, text);
    set(QPalette::BrightText, Qt::white);
    set(QPalette::PlaceholderText, QColor(0x8a, 0x8a, 0x8a));
    set(QPalette::Highlight, QColor(0xff, 0x99, 0x1a));
    set(QPalette::HighlightedText, Qt::black);
    set(QPalette::Link, QColor(0xff, 0x99, 0x1a));
    set(QPalette::ToolTipBase, base);
    set(QPalette::ToolTipText, text);
    set(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    set(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    set(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    set(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    set(QPalette::Shadow, Qt::black);
    // When disabled, the three text roles share one grey, so disabled labels and buttons read
    // dimmer than the normal text.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    // A disabled field takes the window colour and blends into the background.
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(0x2e, 0x2e, 0x2e));
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x55, 0x55, 0x55));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::PlaceholderText, QColor(0x60, 0x60, 0x60));
    return p;
}

bool render(const Gallery::Entry& entry, const QString& folder, const QString& variant)
{
    // The widget is owned here and is destroyed when render returns, whether or not the image was
    // written.
    std::unique_ptr<QWidget> widget(entry.make());
    // The widget is shown without reaching the screen, so its show event, layout and painting
    // still run.
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    // The background is filled from the current palette, so the light and dark passes differ even
    // where a widget paints nothing behind its children.
    widget->setAutoFillBackground(true);
    // A registered width wins. Otherwise the size hint is used, grown to at least 40×20, so a
    // widget whose hint is (-1,-1) still gets a 40×20 image.
    QSize size = entry.size.width() > 0 ? entry.size : widget->sizeHint().expandedTo(QSize(40, 20));
    // Only a registered size with zero or negative height reaches this line, because the grown
    // hint is at least 20 tall. For example, {600, 0} asks heightForWidth(600) when the widget
    // supports it.
    if (size.height() <= 0)
        size.setHeight(widget->hasHeightForWidth() ? widget->heightForWidth(size.width()) : widget->sizeHint().height());
    widget->resize(size);
    widget->show();
    // Pending events are processed before the grab, so show handlers, layouts and queued updates
    // have run.
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(entry.name, variant));
    if (widget->grab().save(path)) return true;
    QTextStream(stderr) << "Tovrin: the gallery could not write " << path << "\n";
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    // A platform given in the environment wins. Otherwise offscreen rendering lets the gallery run
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A fixed style keeps the images the same whatever the desktop's own style is.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    Kit::initResources();
    Pickers::install();

    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    if (!QDir().mkpath(folder)) {
        QTextStream(stderr) << "Tovrin: the gallery could not create " << folder << "\n";
        return 1;
    }

    // The light pass uses the Fusion style's own palette.
    const QPalette light = QApplication::style()->standardPalette();
    bool written = true;
    // Every entry is rendered once per palette, all of them in light first and then all in dark.
    for (const auto& [variant, palette] : {std::pair{QStringLiteral("light"), light}, {QStringLiteral("dark"), darkPalette()}}) {
        QApplication::setPalette(palette);
        // render comes first in the &&, so every entry is still rendered after an earlier failure.
        for (const Gallery::Entry& entry : Gallery::entries()) written = render(entry, folder, variant) && written;
    }

    // This is read after both passes, so it covers every entry in both palettes.
    const QStringList missing = Symbols::missingNames();
    if (!missing.isEmpty())
        QTextStream(stderr) << "Tovrin: the gallery used symbols without an image: " << missing.join(QStringLiteral(", ")) << "\n";
    QTextStream(stdout) << "Tovrin: the gallery rendered " << Gallery::entries().size() << " widgets into " << folder << "\n";
    // The exit code is 0 only when every file was written and no symbol lacked an image.
    return written && missing.isEmpty() ? 0 : 1;
}
