/*
 * Registers an accessibility factory once per process. It gives each widget whose class name is
 * exactly ModeCard a radio-button interface: its checked state is read from the card's selection,
 * and a Press action listed first calls the card's choose().
 */
#include "ui/personalize/ModeCardAccessible.h"

#include "ui/personalize/ModeCard.h"

#include <QAccessibleWidget>

namespace {

class Interface : public QAccessibleWidget {
public:
    explicit Interface(ModeCard* card) : QAccessibleWidget(card, QAccessible::RadioButton) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = card()->selected();
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& name) override
    {
        if (name == pressAction()) card()->choose();
        else QAccessibleWidget::doAction(name);
    }

private:
    ModeCard* card() const { return static_cast<ModeCard*>(widget()); }
};

QAccessibleInterface* create(const QString& className, QObject* object)
{
    // Returning null for every other class leaves those objects to Qt's other factories and its
    // default interfaces.
    if (className != QLatin1String(ModeCard::staticMetaObject.className()) || !object || !object->isWidgetType())
        return nullptr;
    return new Interface(static_cast<ModeCard*>(object));
}

}  // namespace

void ModeCardAccessible::install()
{
    // A function-local static runs its initialiser only once, so repeated install calls register
    // the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(create);
        return true;
    }();
    Q_UNUSED(installed);
}
