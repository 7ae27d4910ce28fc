/*
 * Tests how keycodeForKeysym finds the key that yields a keysym, over a KeymapTable that maps each
 * keycode to its keysyms by layout group, and how classifyKey sorts physical keys by their XKB key
 * name and keysym. The helpers build US, Dvorak and two-group Cyrillic tables over the same
 * keycodes. Lookup prefers a key that gives the keysym in the active group, then accepts a match
 * in another group, and returns the supplied fallback when no key has it. An upper-case keysym at
 * the first level also counts for its lower-case letter.
 */
#include "platform/x11/KeymapLookup.h"
#include "platform/x11/KeyClassification.h"

#include <QTest>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace {
// Keycodes of the standard evdev keyboard: the QWERTY positions of the letters Tovrin needs.
constexpr int kcI = 31, kcJ = 44, kcC = 54, kcV = 55, kcPeriod = 60, kcReturn = 36, kcControlL = 37;

// Each key has a single group, so the active group has no effect here.
KeymapTable us()
{
    KeymapTable t;
    t.keys = {{kcReturn, {XK_Return}}, {kcControlL, {XK_Control_L}}, {kcI, {XK_i}}, {kcJ, {XK_j}},
              {kcC, {XK_c}},           {kcV, {XK_v}},               {kcPeriod, {XK_period}}};
    return t;
}

KeymapTable dvorak()
{
    KeymapTable t;
    // In this table v sits on the period key and c on the i key, so the lookup has to search
    // keysyms rather than trust QWERTY positions.
    t.keys = {{kcReturn, {XK_Return}}, {kcControlL, {XK_Control_L}}, {kcI, {XK_c}}, {kcJ, {XK_h}},
              {kcC, {XK_j}},           {kcV, {XK_k}},               {kcPeriod, {XK_v}}};
    return t;
}

// "ru,us" or "us,ru": a Cyrillic group beside a Latin one; Return has one group only.
KeymapTable cyrillic(bool latinFirst, int activeGroup)
{
    KeymapTable t;
    // Puts the Latin and Cyrillic keysyms in the group order of the chosen layout pair.
    auto both = [&](unsigned long latin, unsigned long cyr) {
        return latinFirst ? std::vector<unsigned long>{latin, cyr} : std::vector<unsigned long>{cyr, latin};
    };
    t.keys = {{kcReturn, {XK_Return}},
              {kcControlL, {XK_Control_L}},
              {kcI, both(XK_i, XK_Cyrillic_sha)},
              {kcC, both(XK_c, XK_Cyrillic_es)},
              {kcV, both(XK_v, XK_Cyrillic_em)},
              {kcPeriod, both(XK_period, XK_Cyrillic_yu)}};
    // The index of the group now active in every key's keysym list.
    t.activeGroup = activeGroup;
    return t;
}
}  // namespace

class TestKeymapLookup : public QObject {
    Q_OBJECT
private slots:
    void keycodes_data()
    {
        QTest::addColumn<KeymapTable>("table");
        QTest::addColumn<int>("v");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("enter");
        QTest::newRow("US") << us() << kcV << kcC << kcReturn;
        QTest::newRow("Dvorak: letters sit elsewhere") << dvorak() << kcPeriod << kcI << kcReturn;
        // The active Cyrillic group has no v, so the lookup must fall back to the Latin group of
        // the same key.
        QTest::newRow("us,ru with Cyrillic active") << cyrillic(true, 1) << kcV << kcC << kcReturn;
        QTest::newRow("ru,us with Cyrillic active") << cyrillic(false, 0) << kcV << kcC << kcReturn;
        QTest::newRow("ru,us with Latin active") << cyrillic(false, 1) << kcV << kcC << kcReturn;
        // An empty table has no key for anything, so each call returns its third argument.
        QTest::newRow("no such letter: fallback") << KeymapTable{} << 55 << 54 << 36;
    }
    void keycodes()
    {
        QFETCH(KeymapTable, table);
        QFETCH(int, v);
        QFETCH(int, c);
        QFETCH(int, enter);
        QCOMPARE(keycodeForKeysym(table, XK_v, 55), v);
        QCOMPARE(keycodeForKeysym(table, XK_c, 54), c);
        QCOMPARE(keycodeForKeysym(table, XK_Return, 36), enter);
        QCOMPARE(keycodeForKeysym(table, XK_Control_L, 37), 37);
    }

    void activeGroupWinsOverLowerKeycodes()
    {
        // With Dvorak active in group 1, the US "v" of group 0 (keycode 55) must not be pressed.
        KeymapTable t;
        // Both keys can give v, in different groups; only the active group decides which one is
        // pressed.
        t.keys = {{kcV, {XK_v, XK_k}}, {kcPeriod, {XK_period, XK_v}}};
        t.activeGroup = 1;
        QCOMPARE(keycodeForKeysym(t, XK_v, 55), kcPeriod);
        t.activeGroup = 0;
        // With group 0 active, the lower keycode's own v is the match again.
        QCOMPARE(keycodeForKeysym(t, XK_v, 55), kcV);
    }

    void upperCaseLetterAtFirstLevel()
    {
        KeymapTable t;
        t.keys = {{kcV, {XK_V}}};
        // Only upper-case V exists at the first level, yet the lookup for v finds it and never
        // uses the fallback 9.
        QCOMPARE(keycodeForKeysym(t, XK_v, 9), kcV);
    }

    void keyClasses_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<qulonglong>("keysym");
        QTest::addColumn<PhysicalKey>("expected");
        // Both the key name and the keysym count: the same level-3 keysym is rightAlt on RALT but
        // otherModifier on LVL3, and CAPS is escape only when its keysym is Escape.
        QTest::newRow("right alt") << QByteArray("RALT") << qulonglong(XK_Alt_R) << PhysicalKey::rightAlt;
        QTest::newRow("AltGr on the right alt key") << QByteArray("RALT") << qulonglong(XK_ISO_Level3_Shift)
                                                    << PhysicalKey::rightAlt;
        QTest::newRow("right super") << QByteArray("RWIN") << qulonglong(XK_Super_R) << PhysicalKey::rightSuper;
        QTest::newRow("right ctrl") << QByteArray("RCTL") << qulonglong(XK_Control_R) << PhysicalKey::rightCtrl;
        QTest::newRow("left alt") << QByteArray("LALT") << qulonglong(XK_Alt_L) << PhysicalKey::otherModifier;
        QTest::newRow("fake level3 key") << QByteArray("LVL3") << qulonglong(XK_ISO_Level3_Shift)
                                         << PhysicalKey::otherModifier;
        QTest::newRow("caps lock") << QByteArray("CAPS") << qulonglong(XK_Caps_Lock) << PhysicalKey::otherModifier;
        QTest::newRow("caps lock as escape") << QByteArray("CAPS") << qulonglong(XK_Escape) << PhysicalKey::escape;
        QTest::newRow("escape") << QByteArray("ESC") << qulonglong(XK_Escape) << PhysicalKey::escape;
        QTest::newRow("left shift") << QByteArray("LFSH") << qulonglong(XK_Shift_L) << PhysicalKey::shift;
        QTest::newRow("right shift") << QByteArray("RTSH") << qulonglong(XK_Shift_R) << PhysicalKey::shift;
        QTest::newRow("fn") << QByteArray("I151") << qulonglong(XF86XK_WakeUp) << PhysicalKey::fn;
        QTest::newRow("letter") << QByteArray("AB04") << qulonglong(XK_v) << PhysicalKey::other;
        QTest::newRow("function key") << QByteArray("FK01") << qulonglong(XK_F1) << PhysicalKey::other;
    }
    void keyClasses()
    {
        QFETCH(QByteArray, name);
        QFETCH(qulonglong, keysym);
        QFETCH(PhysicalKey, expected);
        QCOMPARE(classifyKey(name, keysym), expected);
    }
};

QTEST_GUILESS_MAIN(TestKeymapLookup)
#include "tst_keymaplookup.moc"
