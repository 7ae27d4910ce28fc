#pragma once

#include <QSize>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

// The gallery renders registered widgets to PNG files, once in light and once
// in dark. A module adds tests/gallery/gallery_<module>.cpp with registrars:
//
//   static const Gallery::Registrar pill("kit-pill", [] { return new Pill(...); });
//
// The file is `<name>-light.png` and `<name>-dark.png`; the widget is shown at
// `size`, or at its size hint when `size` has no width; a height of 0 means the height
// the widget needs at that width.
namespace Gallery {

struct Entry {
    QString name;
    std::function<QWidget*()> make;
    QSize size;
};

std::vector<Entry>& entries();

struct Registrar {
    Registrar(const QString& name, std::function<QWidget*()> make, QSize size = {});
};

}  // namespace Gallery
