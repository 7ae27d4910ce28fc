#pragma once

class QWidget;

// Qt leaves popup windows out of the application's accessibility tree (menus
// are reached through their menu bar). The tray window is a popup with no
// such parent, so it is added to the application's children while it shows,
// and screen readers and AT-SPI clients find it like any other window.
namespace PopupAccessibility {
// Takes over the application's accessible object; call right after the
// application object is made, before anything asks for it.
void install();
// Lists `popup` among the application's windows while it is visible.
void add(QWidget* popup);
}
