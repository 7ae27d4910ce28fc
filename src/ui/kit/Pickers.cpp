#include "ui/kit/Pickers.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// Keeps the wheel from changing a picker the user is only scrolling past.
class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Polish && Pickers::isPicker(widget)) {
            // Qt gives these the focus on a wheel turn, which would let that very turn change them.
            if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (event->type() == QEvent::Wheel && Pickers::isPicker(widget) && !widget->hasFocus()) {
            // Ignored, the turn goes on to the parents: the page scrolls.
            event->ignore();
            return true;
        }
        return false;
    }
};

// A drop-down as assistive technology sees it. Qt names a drop-down on Linux by
// its current text; here its name is its label (the accessible name) and the
// current text is its value and, unless one is set, its description.
class PickerInterface : public QAccessibleWidget {
public:
    explicit PickerInterface(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override
    {
        const QString current = combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText();
        switch (kind) {
        case QAccessible::Name:
            return combo()->accessibleName().isEmpty() ? current : combo()->accessibleName();
        case QAccessible::Value:
            return current;
        case QAccessible::Description:
            return combo()->accessibleDescription().isEmpty() ? current : combo()->accessibleDescription();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    int childCount() const override { return combo()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0) return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable()) return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child) return -1;
        if (child->object() == combo()->view()) return 0;
        if (combo()->isEditable() && child->object() == combo()->lineEdit()) return 1;
        return -1;
    }

    QAccessibleInterface* focusChild() const override
    {
        return combo()->isEditable() ? child(1) : nullptr;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString& name) override
    {
        if (name != showMenuAction() && name != pressAction()) return;
        if (combo()->view()->isVisible()) combo()->hidePopup();
        else combo()->showPopup();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* pickerInterface(const QString& className, QObject* object)
{
    if (className != QLatin1String("QComboBox") || !object || !object->isWidgetType()) return nullptr;
    auto* combo = qobject_cast<QComboBox*>(object);
    return combo ? new PickerInterface(combo) : nullptr;
}

}  // namespace

namespace Pickers {

bool isPicker(const QWidget* widget)
{
    if (qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)) return true;
    return qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget);
}

void install()
{
    static bool installed = false;
    if (installed || !qApp) return;
    installed = true;
    qApp->installEventFilter(new WheelGuard(qApp));
    QAccessible::installFactory(pickerInterface);
}

}  // namespace Pickers
