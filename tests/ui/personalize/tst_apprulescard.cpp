// The per-app modes card: adding applications from their desktop entries,
// editing and removing rules, and rules that name a mode that is gone (offscreen).
#include "app/Preferences.h"
#include "model/store/Library.h"
#include "ui/kit/Kit.h"
#include "ui/kit/FittedLabel.h"
#include "ui/kit/Label.h"
#include "ui/kit/Switch.h"
#include "ui/personalize/AppChooserDialog.h"
#include "ui/personalize/AppRulesCard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QImage>
#include <QPushButton>
#include "model/store/SettingsStore.h"
#include <QTemporaryDir>
#include <QTest>

namespace {
AppRule rule(const QString& bundleID, const QString& modeID, bool autoSubmit = false)
{
    AppRule r;
    r.bundleID = bundleID;
    r.appName = bundleID + QStringLiteral(" app");
    r.modeID = modeID;
    r.autoSubmit = autoSubmit;
    return r;
}

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<SettingsStore> librarySettings{SettingsStore::forFile(dir.filePath(QStringLiteral("library.conf")))};
    Library library{Library::Setup{false, dir.path(), librarySettings.get(), {}, false, false}};
    Preferences prefs{SettingsStore::forFile(dir.filePath(QStringLiteral("prefs.conf")))};
    std::optional<DesktopEntry> chosen;
    QList<DesktopEntry> installed;
    std::unique_ptr<AppRulesCard> card;

    Fixture(QList<AppRule> rules)
    {
        library.setAppRules(rules);
        DesktopEntry mail{QStringLiteral("org.example.Mail"), QStringLiteral("Mail"), {}, {}, {}, false};
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        mail.icon = dir.filePath(QStringLiteral("mail.png"));
        image.save(mail.icon);
        installed = {mail};
        card = std::make_unique<AppRulesCard>(&library, &prefs, installed,
                                              [this](const QList<DesktopEntry>&, QWidget*) { return chosen; });
    }
    QByteArray file()
    {
        library.waitForSaves();
        QFile f(dir.filePath(QString::fromLatin1(Library::appRulesFile)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
}  // namespace

class TestAppRulesCard : public QObject {
    Q_OBJECT
private slots:
    // The "Add app" dialog from the keyboard, in a list far longer than the dialog shows: what is
    // typed goes to the search field, "↓" and "⏎" to the control with the focus.
    void chooserFromTheKeyboard_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("Return takes the only match") << QStringList{"ged", "⏎"} << QStringLiteral("gedit");
        QTest::newRow("Return takes the first of several") << QStringList{"GE", "⏎"} << QStringLiteral("Geary");
        QTest::newRow("Down selects the first match") << QStringList{"ge", "↓", "⏎"} << QStringLiteral("Geary");
        QTest::newRow("Down again moves on") << QStringList{"ge", "↓", "↓", "⏎"} << QStringLiteral("gedit");
        QTest::newRow("a selection the search hides is dropped")
            << QStringList{"↓", "ged", "⏎"} << QStringLiteral("gedit");
        QTest::newRow("no match adds nothing") << QStringList{"zzz", "⏎"} << QString();
    }
    void chooserFromTheKeyboard()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, chosen);
        QList<DesktopEntry> installed;
        for (int i = 0; i < 300; ++i)
            installed << DesktopEntry{QStringLiteral("org.example.App%1").arg(i), QStringLiteral("App %1").arg(i, 3, 10, QLatin1Char('0')), {}, {}, {}, false};
        installed << DesktopEntry{QStringLiteral("org.gnome.gedit"), QStringLiteral("gedit"), {}, {}, {}, false}
                  << DesktopEntry{QStringLiteral("org.gnome.Geary"), QStringLiteral("Geary"), {}, {}, {}, false}
                  << DesktopEntry{QStringLiteral("org.example.Hidden"), QStringLiteral("Gedit helper"), {}, {}, {}, true};
        AppChooserDialog dialog(installed);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTRY_VERIFY(dialog.searchField()->hasFocus());
        bool accepted = false;
        connect(&dialog, &QDialog::accepted, this, [&accepted] { accepted = true; });
        for (const QString& step : steps) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            if (step == QStringLiteral("⏎"))
                QTest::keyClick(focus, Qt::Key_Return);
            else if (step == QStringLiteral("↓"))
                QTest::keyClick(focus, Qt::Key_Down);
            else {
                dialog.searchField()->setFocus();
                QTest::keyClicks(dialog.searchField(), step);
            }
            if (step == QStringLiteral("↓")) QTRY_VERIFY(dialog.list()->hasFocus());
        }
        QCOMPARE(accepted, !chosen.isEmpty());
        QCOMPARE(dialog.chosen() ? dialog.chosen()->name : QString(), chosen);
        // "Add" offers what Return takes.
        QCOMPARE(dialog.buttons()->button(QDialogButtonBox::Ok)->isEnabled(), !chosen.isEmpty());
    }

    void initTestCase() { Kit::initResources(); }

    void addApp_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("rules");
        QTest::newRow("new app") << false << "org.example.Mail" << 2;
        QTest::newRow("app with a rule") << false << "org.example.Chat" << 1;
        QTest::newRow("cancelled") << true << "org.example.Mail" << 1;
    }
    void addApp()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, id);
        QFETCH(int, rules);
        Fixture f({rule("org.example.Chat", "message", true)});
        f.prefs.setDefaultModeID(QStringLiteral("email"));
        const QByteArray before = f.file();
        if (!cancel) f.chosen = DesktopEntry{id, QStringLiteral("Mail"), {}, {}, {}, false};
        f.card->addButton()->click();
        QCOMPARE(f.library.appRules().size(), rules);
        if (rules == 1) {
            QCOMPARE(f.file(), before);
            return;
        }
        const AppRule added = f.library.appRules().last();
        QCOMPARE(added.bundleID, id);
        QCOMPARE(added.appName, QStringLiteral("Mail"));
        QCOMPARE(added.modeID, QStringLiteral("email"));
        QVERIFY(!added.autoSubmit);
        QVERIFY(f.file().contains("org.example.Mail"));
        QTRY_COMPARE(f.card->rowsBox()->findChildren<QComboBox*>().size(), 2);
    }

    void unknownModeIsKeptWhileTheRuleIsEdited()
    {
        Fixture f({rule("org.example.Chat", "gone")});
        QTRY_COMPARE(f.card->rowsBox()->findChildren<QComboBox*>().size(), 1);
        QComboBox* picker = f.card->rowsBox()->findChildren<QComboBox*>().first();
        QCOMPARE(picker->currentIndex(), -1);
        QCOMPARE(picker->count(), Mode::builtIns().size());
        f.card->rowsBox()->findChildren<QCheckBox*>().first()->click();
        QCOMPARE(f.library.appRules().first().modeID, QStringLiteral("gone"));
        QVERIFY(f.library.appRules().first().autoSubmit);
        QVERIFY(f.file().contains("\"gone\""));

        // Picking a mode writes it.
        QTRY_COMPARE(f.card->rowsBox()->findChildren<QComboBox*>().size(), 1);
        picker = f.card->rowsBox()->findChildren<QComboBox*>().first();
        picker->setCurrentIndex(2);
        emit picker->activated(2);
        QCOMPARE(f.library.appRules().first().modeID, QStringLiteral("polished"));
    }

    void iconsAndRemoval()
    {
        Fixture f({rule("org.example.Mail", "clean"), rule("not.installed", "clean")});
        const auto icons = f.card->rowsBox()->findChildren<AppIcon*>();
        QCOMPARE(icons.size(), 2);
        QVERIFY(icons.at(0)->found());
        QVERIFY(!icons.at(1)->found());
        const auto removes = f.card->rowsBox()->findChildren<QPushButton*>();
        QCOMPARE(removes.size(), 2);
        QCOMPARE(removes.at(1)->accessibleName(), QStringLiteral("Remove not.installed app"));
        removes.at(1)->click();
        QCOMPARE(f.library.appRules().size(), 1);
        QVERIFY(!f.file().contains("not.installed"));
    }

    // Ticking "Send", choosing a mode, renaming a mode and adding or removing
    // another rule update the rows in place: the focused control stays.
    void editsKeepTheRowsAndTheFocus_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("tick Send") << "send";
        QTest::newRow("choose a mode") << "mode";
        QTest::newRow("rename a custom mode") << "rename";
        QTest::newRow("add a rule") << "add";
        QTest::newRow("remove another rule") << "remove";
    }
    void editsKeepTheRowsAndTheFocus()
    {
        QFETCH(QString, edit);
        Fixture f({rule("org.example.Chat", "clean"), rule("org.example.Mail", "mine"), rule("org.example.Notes", "clean")});
        f.library.setCustomModes({Mode{"mine", "Mine", "sparkle", {}, {}, true, false}});
        f.card->show();
        f.card->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.card.get()));
        const QList<AppRuleRow*> before = f.card->rows();
        QCOMPARE(before.size(), 3);
        AppRuleRow* mail = before.at(1);
        mail->sendBox()->setFocus();
        QTRY_VERIFY(mail->sendBox()->hasFocus());

        if (edit == "send") {
            QTest::keyClick(mail->sendBox(), Qt::Key_Space);
            QVERIFY(f.library.appRules().at(1).autoSubmit);
        } else if (edit == "mode") {
            mail->picker()->setFocus();
            QTest::keyClick(mail->picker(), Qt::Key_Up);
            QCOMPARE(f.library.appRules().at(1).modeID, QStringLiteral("code"));
        } else if (edit == "rename") {
            f.library.setCustomModes({Mode{"mine", "Mine, renamed", "sparkle", {}, {}, true, false}});
            QCOMPARE(mail->picker()->currentText(), QStringLiteral("Mine, renamed"));
        } else if (edit == "add") {
            f.chosen = DesktopEntry{QStringLiteral("org.example.New"), QStringLiteral("New"), {}, {}, {}, false};
            f.card->addApp();
            QCOMPARE(f.card->rows().size(), 4);
        } else {
            before.at(2)->removeButton()->click();
            QCOMPARE(f.card->rows().size(), 2);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(f.card->rows().mid(0, 2), before.mid(0, 2));
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->parentWidget(), mail);
    }

    void longNamesAreElidedAndIconsGreyWhileOff()
    {
        AppRule longName = rule("org.example.Mail", "clean");
        longName.appName = QString(75, u'M');
        Fixture f({longName});
        f.card->resize(560, 200);
        f.card->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.card.get()));
        AppRuleRow* row = f.card->rows().first();
        QVERIFY(f.card->rect().contains(row->removeButton()->geometry().translated(row->pos() + f.card->rowsBox()->pos())));
        QVERIFY(row->nameLabel()->isCut());
        QCOMPARE(row->nameLabel()->accessibleDescription(), longName.appName);
        QCOMPARE(row->picker()->width(), AppRuleRow::kPickerWidth);

        const auto saturation = [&] {
            const QImage image = row->icon()->shownPixmap().toImage();
            return image.pixelColor(image.width() / 2, image.height() / 2).hsvSaturation();
        };
        QVERIFY(saturation() > 200);
        QVERIFY(qobject_cast<Switch*>(f.card->masterSwitch()));
        f.card->masterSwitch()->click();
        QVERIFY(!row->icon()->isEnabled());
        QVERIFY(saturation() < 60);
    }

    void switchAndExplanation()
    {
        Fixture f({rule("org.example.Chat", "clean")});
        QVERIFY(f.card->explanation()->text().contains(QStringLiteral("Everywhere else it uses Clean.")));
        f.prefs.setDefaultModeID(QStringLiteral("notes"));
        QVERIFY(f.card->explanation()->text().contains(QStringLiteral("Everywhere else it uses Notes.")));
        f.prefs.setDefaultModeID(QStringLiteral("no-such-mode"));
        QVERIFY(f.card->explanation()->text().contains(QStringLiteral("Everywhere else it uses Clean.")));

        f.card->masterSwitch()->click();
        QVERIFY(!f.prefs.useAppRules());
        QVERIFY(!f.card->rowsBox()->isEnabled());
        QVERIFY(!f.card->addButton()->isEnabled());
        QVERIFY(f.card->masterSwitch()->isEnabled());
        QCOMPARE(f.library.appRules().size(), 1);
        f.card->masterSwitch()->click();
        QVERIFY(f.card->rowsBox()->isEnabled());
    }
};

QTEST_MAIN(TestAppRulesCard)
#include "tst_apprulescard.moc"
