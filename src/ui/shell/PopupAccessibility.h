#pragma once

class QWidget;

// Qt leaves popup windows out of the application's accessibility tree (menus
// are reached through their menu bar). The tray window is a popup with no
// such parent, and neither are the menus that buttons and context menus pop up,
// so they are added to the application's children while they show, and screen
// readers and AT-SPI clients find them like any other window.
namespace PopupAccessibility {
// Takes over the application's accessible object; call right after the
// application object is made, before anything asks for it.
void install();
// Lists `popup` among the application's windows while it is visible.
void add(QWidget* popup);
}
