#pragma once

class QMessageBox;
class QWidget;

// "About Tovrin": the name, the version and the icon, in a small window-modal box.
namespace AboutBox {
QMessageBox* open(QWidget* parent);
}
