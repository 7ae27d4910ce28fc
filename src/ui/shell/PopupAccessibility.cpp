/*
 * Replaces the application's accessible interface with one that lists the registered popups that
 * are visible after Qt's own top-level children. Popups are kept in a static list of QPointer, so
 * destroyed ones read as null, are skipped and are pruned on the next add. The factory answers
 * only for the application object and returns null for every other object, leaving those to Qt's
 * own interfaces.
 */
#include "ui/shell/PopupAccessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace {
QList<QPointer<QWidget>>& popups()
{
    static QList<QPointer<QWidget>> list;
    return list;
}

QList<QWidget*> visiblePopups()
{
    QList<QWidget*> shown;
    for (const QPointer<QWidget>& popup : popups())
        if (popup && popup->isVisible()) shown.append(popup.data());
    return shown;
}

class Application : public QAccessibleApplication {
public:
    int childCount() const override { return QAccessibleApplication::childCount() + int(visiblePopups().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const int own = QAccessibleApplication::childCount();
        // Indices below Qt's own count go to the base class. For example, with 3 own children and
        // 2 visible popups, index 4 is the second popup and index 5 gives null.
        if (index < own) return QAccessibleApplication::child(index);
        const QList<QWidget*> shown = visiblePopups();
        return index - own < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index - own)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int index = QAccessibleApplication::indexOfChild(child);
        // A non-negative base index or a null child ends here; otherwise the popup's position is
        // offset past Qt's own children, matching child().
        if (index >= 0 || !child) return index;
        const int at = int(visiblePopups().indexOf(qobject_cast<QWidget*>(child->object())));
        return at < 0 ? -1 : QAccessibleApplication::childCount() + at;
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (object && object == QCoreApplication::instance()) return new Application;
    return nullptr;
}
}  // namespace

namespace PopupAccessibility {

void install()
{
    static bool installed = false;
    // std::exchange sets the flag and returns its old value, so a second call returns before
    // installing the factory again.
    if (std::exchange(installed, true)) return;
    QAccessible::installFactory(factory);
}

void add(QWidget* popup)
{
    popups().removeAll(nullptr);
    popups().append(popup);
}

}  // namespace PopupAccessibility
