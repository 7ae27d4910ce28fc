// Pickers take the wheel only with the keyboard focus, and otherwise let the
// page under them scroll; a wheel turn never gives them the focus. A
// drop-down is named by its label for assistive technology (offscreen).
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>

#include "ui/kit/Kit.h"
#include "ui/kit/Pickers.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using Make = std::function<QWidget*()>;
using Read = std::function<int(QWidget*)>;

// A page taller than its window with one picker near the top.
struct ScrollingPage {
    QScrollArea area;
    QWidget* picker;

    explicit ScrollingPage(QWidget* control) : picker(control)
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addWidget(control);
        column->addSpacing(2000);
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(300, 200);
        area.show();
        area.activateWindow();
    }

    // One notch down, as the window system delivers it (spontaneous, so it propagates).
    void turnWheelOver(QWidget* target)
    {
        const QPointF local(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(target, &event);  // sendEvent would take the spontaneity away
    }
};

}  // namespace

Q_DECLARE_METATYPE(Make)
Q_DECLARE_METATYPE(Read)

class TestPickers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Kit::initResources();
        Pickers::install();
    }

    void wheelNeedsFocus_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addColumn<Read>("read");
        QTest::addColumn<bool>("editable");  // the wheel lands on the picker's own text field

        const Make combo = [] {
            auto* c = new QComboBox;
            c->addItems({QStringLiteral("Off"), QStringLiteral("Ollama"), QStringLiteral("Anthropic")});
            return c;
        };
        const Read comboIndex = [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); };
        const Make editableCombo = [combo] {
            auto* c = static_cast<QComboBox*>(combo());
            c->setEditable(true);
            return c;
        };
        const Make spin = [] {
            auto* s = new QSpinBox;
            s->setRange(0, 10);
            s->setValue(5);
            return s;
        };
        const Read spinValue = [](QWidget* w) { return static_cast<QSpinBox*>(w)->value(); };
        const Make slider = [] {
            auto* s = new QSlider(Qt::Horizontal);
            s->setRange(0, 10);
            s->setValue(5);
            return s;
        };
        const Read sliderValue = [](QWidget* w) { return static_cast<QSlider*>(w)->value(); };

        QTest::newRow("drop-down") << combo << comboIndex << false;
        QTest::newRow("editable drop-down") << editableCombo << comboIndex << true;
        QTest::newRow("spin box") << spin << spinValue << true;
        QTest::newRow("slider") << slider << sliderValue << false;
    }
    void wheelNeedsFocus()
    {
        QFETCH(Make, make);
        QFETCH(Read, read);
        QFETCH(bool, editable);

        // Without the focus: the value stays, the page scrolls, the focus does not move.
        ScrollingPage page(make());
        QVERIFY(QTest::qWaitForWindowActive(&page.area));
        page.area.setFocus();
        QWidget* target = page.picker;
        if (editable) target = page.picker->findChild<QLineEdit*>();
        QVERIFY(target);
        const int before = read(page.picker);
        page.turnWheelOver(target);
        QCOMPARE(read(page.picker), before);
        QVERIFY(page.area.verticalScrollBar()->value() > 0);
        QVERIFY(!page.picker->hasFocus());

        // With the focus: the wheel changes the value and the page stays.
        page.area.verticalScrollBar()->setValue(0);
        page.picker->setFocus();
        QTRY_VERIFY(page.picker->hasFocus());
        page.turnWheelOver(target);
        QVERIFY(read(page.picker) != before);
        QCOMPARE(page.area.verticalScrollBar()->value(), 0);
    }

    void scrollBarsStillScroll()
    {
        QScrollBar bar(Qt::Vertical);
        QVERIFY(!Pickers::isPicker(&bar));
        QSlider slider;
        QVERIFY(Pickers::isPicker(&slider));
    }

    void dropDownIsNamedByItsLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shownDescription");
        QTest::newRow("label") << u"Keep history"_s << QString() << u"Keep history"_s << u"Keep forever"_s;
        QTest::newRow("no label") << QString() << QString() << u"Keep forever"_s << u"Keep forever"_s;
        QTest::newRow("own description") << u"Mode for Slack"_s << u"Slack"_s << u"Mode for Slack"_s << u"Slack"_s;
    }
    void dropDownIsNamedByItsLabel()
    {
        QFETCH(QString, label);
        QFETCH(QString, description);
        QFETCH(QString, name);
        QFETCH(QString, shownDescription);
        QComboBox combo;
        combo.addItems({QStringLiteral("Keep forever"), QStringLiteral("30 days")});
        combo.setAccessibleName(label);
        combo.setAccessibleDescription(description);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&combo);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::ComboBox);
        QCOMPARE(face->text(QAccessible::Name), name);
        QCOMPARE(face->text(QAccessible::Value), u"Keep forever"_s);
        QCOMPARE(face->text(QAccessible::Description), shownDescription);
        combo.setCurrentIndex(1);
        QCOMPARE(face->text(QAccessible::Value), u"30 days"_s);
        QCOMPARE(face->text(QAccessible::Name), name == u"Keep forever"_s ? u"30 days"_s : name);
        // Its list of choices is still there for a screen reader to walk.
        QCOMPARE(face->childCount(), 1);
        QCOMPARE(face->child(0)->object(), static_cast<QObject*>(combo.view()));
    }
};

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
