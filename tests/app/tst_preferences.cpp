/*
 * Tests Preferences, the typed property view over a SettingsStore: defaults when keys are absent
 * or hold the wrong form, writes that reach the INI file at once and signal only on a change,
 * per-provider copies of the AI model and address, the first-run dictation key, and the AIPolisher
 * built from the settings plus a key reader. SettingsFile gives each test its own temporary
 * folder; opening a new store on the same path stands in for a restart. initTestCase must run
 * before any QSettings is used, so the default Preferences writes inside a temporary folder too.
 */
#include "app/Preferences.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A settings file of its own for each test, in the native (INI) format.
class SettingsFile {
public:
    // The file is only created once something is written, which the tests check with
    // QFile::exists.
    QString path() const { return m_dir.filePath(QStringLiteral("Tovrin.conf")); }
    // Each call opens a new store on the same path, so a Preferences built later reads what an
    // earlier one wrote.
    std::shared_ptr<SettingsStore> open() const { return SettingsStore::forFile(path()); }
    std::unique_ptr<Preferences> preferences() const { return std::make_unique<Preferences>(open()); }
    // Writes the file by hand, as a user or another version could have left it.
    void write(const QByteArray& text) const
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The [General] header is where QSettings keeps keys outside any group, so the
        // hand-written lines read as the top-level keys Preferences uses.
        file.write("[General]\n" + text);
    }

private:
    // Removed with its folder when the SettingsFile goes out of scope, so no test sees another's
    // file.
    QTemporaryDir m_dir;
};

// The values expected whenever a key is absent or unreadable, shared by the fresh-store,
// wrong-value and wrong-type tests.
void verifyDefaults(const Preferences& p)
{
    QCOMPARE(p.hotkey(), HotkeyChoice::rightOption);
    QCOMPARE(p.modelID(), QStringLiteral("parakeet-v3"));
    QCOMPARE(p.language(), QStringLiteral("auto"));
    QCOMPARE(p.defaultModeID(), QStringLiteral("clean"));
    QCOMPARE(p.useAppRules(), true);
    QCOMPARE(p.spokenCommands(), true);
    QCOMPARE(p.trailingSpace(), true);
    QCOMPARE(p.restoreClipboard(), true);
    QCOMPARE(p.sounds(), true);
    QCOMPARE(p.showOverlay(), true);
    QCOMPARE(p.hideDockIcon(), false);
    QCOMPARE(p.retention(), HistoryRetention::forever);
    QCOMPARE(p.onboarded(), false);
    QCOMPARE(p.aiProvider(), AIProvider::none);
    QCOMPARE(p.aiModel(), QString());
    QCOMPARE(p.aiBaseURL(), QString());
}
}  // namespace

class TestPreferences : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;

private slots:
    // QSettings fixes its folders when it is first used: point them at a
    // temporary folder before anything else runs.
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // On Unix-like systems QSettings looks under XDG_CONFIG_HOME, so the default store's file
        // is expected at Tovrin/Tovrin.conf inside the temporary folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    void theUsersStoreIsTovrinsOwnFile()
    {
        {
            // The braces end this Preferences before the file is read raw; a second default-built
            // Preferences then reads "nl" back from the same user file.
            Preferences p;
            verifyDefaults(p);
            p.setLanguage(QStringLiteral("nl"));
        }
        QSettings file(m_config.filePath(QStringLiteral("Tovrin/Tovrin.conf")), QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("language")).toString(), QStringLiteral("nl"));
        QCOMPARE(Preferences().language(), QStringLiteral("nl"));
    }

    void freshStoreReadsDefaultsAndWritesNothing()
    {
        SettingsFile file;
        {
            auto p = file.preferences();
            verifyDefaults(*p);
            // Reading through the meta-object as a bound view would.
            for (int i = p->metaObject()->propertyOffset(); i < p->metaObject()->propertyCount(); ++i)
                QVERIFY(p->metaObject()->property(i).read(p.get()).isValid());
            // No keys after reading every getter and every property shows that defaults are
            // computed on read and never written back.
            QVERIFY(p->settings().allKeys().isEmpty());
        }
        QVERIFY(!QFile::exists(file.path()));
    }

    void everySettingIsAPropertyNamedAsItsKey()
    {
        // Order matters: the properties from propertyOffset onwards, which skips QObject's own
        // objectName, must appear in exactly this order with these names.
        const QStringList keys{"hotkey",       "modelID",        "language",         "defaultModeID",
                               "useAppRules",  "spokenCommands", "trailingSpace",    "restoreClipboard",
                               "sounds",       "showOverlay",    "hideDockIcon",     "retention",
                               "onboarded",    "aiProvider",     "aiModel",          "aiBaseURL"};
        const QMetaObject& meta = Preferences::staticMetaObject;
        // Counting only Preferences' own properties means a new property without a matching key
        // here fails the test.
        QCOMPARE(meta.propertyCount() - meta.propertyOffset(), keys.size());
        for (int i = 0; i < keys.size(); ++i) {
            const QMetaProperty property = meta.property(meta.propertyOffset() + i);
            QCOMPARE(QString::fromLatin1(property.name()), keys[i]);
            QVERIFY(property.hasNotifySignal());
            QVERIFY(property.isWritable());
        }
    }

    void wrongValuesReadAsDefaults_data()
    {
        QTest::addColumn<QByteArray>("stored");
        // Each row stores text that QSettings does read but Preferences must reject. Booleans
        // accept neither numbers nor other capitalisations, enum-like cases must match exactly,
        // comma-separated values come back from QSettings as string lists, and @Variant or
        // @ByteArray values come back as typed values, so none of them is taken as text.
        QTest::newRow("banana for every Boolean")
            << QByteArray("useAppRules=banana\nspokenCommands=banana\ntrailingSpace=banana\nrestoreClipboard=banana\n"
                          "sounds=banana\nshowOverlay=banana\nhideDockIcon=banana\nonboarded=banana\n");
        QTest::newRow("numbers for Booleans")
            << QByteArray("useAppRules=0\nsounds=0\nhideDockIcon=1\nonboarded=1\n");
        QTest::newRow("capitalised Booleans") << QByteArray("hideDockIcon=True\nonboarded=TRUE\nsounds=False\n");
        QTest::newRow("unknown cases")
            << QByteArray("hotkey=leftOption\nretention=year\naiProvider=gemini\n");
        QTest::newRow("cases spelt differently")
            << QByteArray("hotkey=RightOption\nretention=Forever\naiProvider=%20openai\n");
        QTest::newRow("lists where texts belong")
            << QByteArray("modelID=a, b\nlanguage=en, de\ndefaultModeID=x, y\naiModel=m, n\nhotkey=fn, fn\n");
        QTest::newRow("typed variants where texts belong")
            << QByteArray("modelID=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\naiBaseURL=@ByteArray(http://x)\n"
                          "retention=@Variant(\\0\\0\\0\\x1\\x1)\n");
    }
    void wrongValuesReadAsDefaults()
    {
        QFETCH(QByteArray, stored);
        SettingsFile file;
        file.write(stored);
        auto p = file.preferences();
        // The store does hold these keys, so the defaults below come from rejecting the values,
        // not from an empty file.
        QVERIFY(!p->settings().allKeys().isEmpty());
        verifyDefaults(*p);
    }

    void wrongTypesInMemoryReadAsDefaults()
    {
        SettingsFile file;
        auto p = file.preferences();
        // Values set in memory with non-text types, such as an int, a double, a string list or the
        // provider as a number, are rejected just like the garbled file text.
        p->settings().setValue("useAppRules", 0);
        p->settings().setValue("hideDockIcon", QStringLiteral("banana"));
        p->settings().setValue("onboarded", 1.0);
        p->settings().setValue("modelID", 42);
        p->settings().setValue("language", QStringList{"en"});
        p->settings().setValue("aiProvider", static_cast<int>(AIProvider::openai));
        verifyDefaults(*p);
    }

    void valuesSurviveARestart()
    {
        SettingsFile file;
        {
            auto p = file.preferences();
            p->setHotkey(HotkeyChoice::fn);
            p->setModelID("tiny");
            p->setLanguage("de");
            p->setDefaultModeID("email");
            p->setUseAppRules(false);
            p->setSpokenCommands(false);
            p->setTrailingSpace(false);
            p->setRestoreClipboard(false);
            p->setSounds(false);
            p->setShowOverlay(false);
            p->setHideDockIcon(true);
            p->setRetention(HistoryRetention::never);
            p->setOnboarded(true);
            p->setAiProvider(AIProvider::anthropic);
            // The leading spaces and comma would make QSettings read the value as a list, and the
            // leading @ as a typed value, unless the store escapes them; both must come back
            // verbatim below.
            p->setAiModel("  a model, with a comma ");
            p->setAiBaseURL("@http://localhost:8080/v1");
        }
        QFile raw(file.path());
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray text = raw.readAll();
        // Enum-like cases and Booleans are written as lower-case words, the only forms that
        // reading accepts.
        QVERIFY(text.contains("hotkey=fn\n"));
        QVERIFY(text.contains("retention=never\n"));
        QVERIFY(text.contains("aiProvider=anthropic\n"));
        QVERIFY(text.contains("onboarded=true\n"));

        auto p = file.preferences();
        QCOMPARE(p->hotkey(), HotkeyChoice::fn);
        QCOMPARE(p->modelID(), QStringLiteral("tiny"));
        QCOMPARE(p->language(), QStringLiteral("de"));
        QCOMPARE(p->defaultModeID(), QStringLiteral("email"));
        QCOMPARE(p->useAppRules(), false);
        QCOMPARE(p->spokenCommands(), false);
        QCOMPARE(p->trailingSpace(), false);
        QCOMPARE(p->restoreClipboard(), false);
        QCOMPARE(p->sounds(), false);
        QCOMPARE(p->showOverlay(), false);
        QCOMPARE(p->hideDockIcon(), true);
        QCOMPARE(p->retention(), HistoryRetention::never);
        QCOMPARE(p->onboarded(), true);
        QCOMPARE(p->aiProvider(), AIProvider::anthropic);
        QCOMPARE(p->aiModel(), QStringLiteral("  a model, with a comma "));
        QCOMPARE(p->aiBaseURL(), QStringLiteral("@http://localhost:8080/v1"));
    }

    void aWriteIsStoredAtOnceAndSignalledOnlyOnChange()
    {
        SettingsFile file;
        auto p = file.preferences();
        QSignalSpy sounds(p.get(), &Preferences::soundsChanged);
        QSignalSpy language(p.get(), &Preferences::languageChanged);
        // Setting a value equal to the current default emits nothing and writes nothing, which is
        // why the file does not exist yet.
        p->setSounds(true);  // already the default
        p->setLanguage("auto");
        QCOMPARE(sounds.count(), 0);
        QCOMPARE(language.count(), 0);
        QVERIFY(!QFile::exists(file.path()));

        p->setSounds(false);
        p->setLanguage("fr");
        QCOMPARE(sounds.count(), 1);
        QCOMPARE(language.count(), 1);
        // Another reader sees the file at once, without waiting for the event loop.
        QSettings other(file.path(), QSettings::IniFormat);
        QCOMPARE(other.value("sounds").toString(), QStringLiteral("false"));
        QCOMPARE(other.value("language").toString(), QStringLiteral("fr"));

        // Repeating the stored value is not a change, so the count stays at one.
        p->setSounds(false);
        QCOMPARE(sounds.count(), 1);
    }

    // The first run stores a dictation key that suits the layout, once; a key
    // already stored, or a guide already finished, is never moved.
    void firstDictationKey_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("altGrLayout");
        QTest::addColumn<QString>("expected");  // the stored "hotkey" afterwards
        // An empty expected value means no hotkey key is stored at all: whenever an onboarded key
        // exists, whatever its value, the first-run choice is skipped. On a true first run an
        // AltGr layout gets rightControl and any other layout gets rightOption.
        QTest::newRow("first run, AltGr layout") << QByteArray() << true << "rightControl";
        QTest::newRow("first run, US layout") << QByteArray() << false << "rightOption";
        QTest::newRow("a key chosen before") << QByteArray("hotkey=fn\n") << true << "fn";
        QTest::newRow("Right Alt chosen on purpose") << QByteArray("hotkey=rightOption\n") << true << "rightOption";
        QTest::newRow("guide finished with the default key") << QByteArray("onboarded=true\n") << true << "";
        QTest::newRow("guide replayed") << QByteArray("onboarded=false\n") << true << "";
    }
    void firstDictationKey()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, altGrLayout);
        QFETCH(QString, expected);
        SettingsFile file;
        file.write(stored);
        {
            auto prefs = file.preferences();
            prefs->settleFirstDictationKey(altGrLayout);
        }
        {
            // A later run on another layout changes nothing.
            auto prefs = file.preferences();
            // The opposite layout on a second run must leave the stored key alone, since it is now
            // either a stored hotkey or skipped for onboarding.
            prefs->settleFirstDictationKey(!altGrLayout);
        }
        // Reads the raw store, not the property, so an absent key shows as an empty string instead
        // of the default.
        QCOMPARE(file.open()->value(QStringLiteral("hotkey")).toString(), expected);
    }

    void aGarbledValueIsReplacedWhenTheUserChoosesAnother()
    {
        SettingsFile file;
        file.write("retention=Forever\n");
        auto p = file.preferences();
        QSignalSpy spy(p.get(), &Preferences::retentionChanged);
        // The garbled "Forever" reads as the default forever, so week is a change: one signal, and
        // the file text is replaced with a form that a fresh Preferences reads back.
        p->setRetention(HistoryRetention::week);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(file.preferences()->retention(), HistoryRetention::week);
    }

    void switchingProvidersKeepsEachProvidersModelAndAddress()
    {
        SettingsFile file;
        auto p = file.preferences();
        p->setAiProvider(AIProvider::openai);
        // setAiProvider alone does not swap fields; providerChanged(old, new) saves the current
        // model and address under the old provider's suffixed keys and loads the new provider's
        // copies, which are empty when that provider was never used.
        p->providerChanged(AIProvider::none, AIProvider::openai);
        QCOMPARE(p->aiModel(), QString());  // never used before
        QCOMPARE(p->aiBaseURL(), QString());
        p->setAiModel("gpt-4.1");
        p->setAiBaseURL("http://localhost:9000/v1");

        QSignalSpy model(p.get(), &Preferences::aiModelChanged);
        p->setAiProvider(AIProvider::ollama);
        p->providerChanged(AIProvider::openai, AIProvider::ollama);
        QCOMPARE(p->aiModel(), QString());
        QCOMPARE(p->aiBaseURL(), QString());
        // Clearing gpt-4.1 to the ollama copy, which is empty, is one change, so one signal.
        QCOMPARE(model.count(), 1);
        p->setAiModel("qwen3");

        p->setAiProvider(AIProvider::openai);
        p->providerChanged(AIProvider::ollama, AIProvider::openai);
        QCOMPARE(p->aiModel(), QStringLiteral("gpt-4.1"));
        QCOMPARE(p->aiBaseURL(), QStringLiteral("http://localhost:9000/v1"));

        // The copies live in the store under their own keys and survive a restart.
        auto again = file.preferences();
        QCOMPARE(again->settings().value("aiModel.openai").toString(), QStringLiteral("gpt-4.1"));
        QCOMPARE(again->settings().value("aiBaseURL.openai").toString(), QStringLiteral("http://localhost:9000/v1"));
        QCOMPARE(again->settings().value("aiModel.ollama").toString(), QStringLiteral("qwen3"));
        // The ollama address was never set, so its copy reads empty.
        QCOMPARE(again->settings().value("aiBaseURL.ollama").toString(), QString());
        again->setAiProvider(AIProvider::ollama);
        again->providerChanged(AIProvider::openai, AIProvider::ollama);
        QCOMPARE(again->aiModel(), QStringLiteral("qwen3"));
    }

    void switchingToTheSameProviderKeepsTheFields()
    {
        SettingsFile file;
        auto p = file.preferences();
        p->setAiProvider(AIProvider::anthropic);
        p->setAiModel("claude-x");
        p->setAiBaseURL("https://example.invalid");
        QSignalSpy model(p.get(), &Preferences::aiModelChanged);
        // Switching to the same provider swaps nothing and signals nothing, but the current model
        // and address are still copied under that provider's keys.
        p->providerChanged(AIProvider::anthropic, AIProvider::anthropic);
        QCOMPARE(p->aiModel(), QStringLiteral("claude-x"));
        QCOMPARE(p->aiBaseURL(), QStringLiteral("https://example.invalid"));
        QCOMPARE(model.count(), 0);
        QCOMPARE(p->settings().value("aiModel.anthropic").toString(), QStringLiteral("claude-x"));
        QCOMPARE(p->settings().value("aiBaseURL.anthropic").toString(), QStringLiteral("https://example.invalid"));
    }

    void aWrongTypedProviderCopyReadsAsEmpty()
    {
        SettingsFile file;
        // The copies hold a comma list and a typed value; switching to ollama replaces the current
        // "current" model with empty strings instead of those values.
        file.write("aiModel=current\naiModel.ollama=a, b\naiBaseURL.ollama=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n");
        auto p = file.preferences();
        p->providerChanged(AIProvider::none, AIProvider::ollama);
        QCOMPARE(p->aiModel(), QString());
        QCOMPARE(p->aiBaseURL(), QString());
    }

    void languages()
    {
        const auto languages = Preferences::languages();
        // 33 entries with unique codes, "auto" first; checking index 11 in the middle catches a
        // reordering that leaves both ends alone.
        QCOMPARE(languages.size(), std::size_t(33));
        QCOMPARE(languages.front().code, QStringLiteral("auto"));
        QCOMPARE(languages.front().name, QStringLiteral("Auto-detect"));
        QCOMPARE(languages[11].code, QStringLiteral("no"));
        QCOMPARE(languages[11].name, QStringLiteral("Norwegian"));
        QCOMPARE(languages.back().code, QStringLiteral("th"));
        QCOMPARE(languages.back().name, QStringLiteral("Thai"));
        QSet<QString> codes;
        for (const auto& language : languages) codes.insert(language.code);
        QCOMPARE(codes.size(), 33);
    }

    void polisher_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("baseURL");
        QTest::addColumn<QString>("expectedModel");
        QTest::addColumn<QString>("expectedKey");
        QTest::addColumn<QStringList>("accountsRead");
        QTest::addColumn<bool>("configured");
        const QStringList none;
        const QStringList anthropic{"apiKey.anthropic"};
        const QStringList openai{"apiKey.openai"};
        // An empty model falls back to the provider's default, except with no provider, where the
        // model text is kept as given. Only anthropic and openai read a key, from
        // "apiKey.<provider>"; ollama needs none to be configured. Spaces count as a model and the
        // address is passed on untrimmed.
        QTest::newRow("off") << AIProvider::none << "" << "" << "" << "" << none << false;
        QTest::newRow("off with a model") << AIProvider::none << "m" << "" << "m" << "" << none << false;
        QTest::newRow("ollama, default model") << AIProvider::ollama << "" << "" << "llama3.2" << "" << none << true;
        QTest::newRow("ollama, own model and address")
            << AIProvider::ollama << "qwen3:8b" << "http://gpu.local:11434" << "qwen3:8b" << "" << none << true;
        QTest::newRow("anthropic, default model")
            << AIProvider::anthropic << "" << "" << "claude-haiku-4-5-20251001" << "sk-ant" << anthropic << true;
        QTest::newRow("openai, default model")
            << AIProvider::openai << "" << "" << "gpt-4o-mini" << "sk-oai" << openai << true;
        QTest::newRow("openai, spaces are a model and the address is not trimmed")
            << AIProvider::openai << "  " << " http://localhost:1234/v1 " << "  " << "sk-oai" << openai << true;
    }
    void polisher()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QString, model);
        QFETCH(QString, baseURL);
        QFETCH(QString, expectedModel);
        QFETCH(QString, expectedKey);
        QFETCH(QStringList, accountsRead);
        QFETCH(bool, configured);

        SettingsFile file;
        auto p = file.preferences();
        QStringList read;
        // Records every account asked for, so the rows can check exactly which key reads
        // polisher() makes.
        p->setKeyReader([&](const QString& account) {
            read.append(account);
            if (account == QLatin1String("apiKey.anthropic")) return QStringLiteral("sk-ant");
            if (account == QLatin1String("apiKey.openai")) return QStringLiteral("sk-oai");
            return QString();
        });
        p->setAiProvider(provider);
        p->setAiModel(model);
        p->setAiBaseURL(baseURL);

        // polisher() reads the settings and asks the key reader at call time.
        const AIPolisher polisher = p->polisher();
        QCOMPARE(polisher.provider, provider);
        QCOMPARE(polisher.baseURL, baseURL);
        QCOMPARE(polisher.model, expectedModel);
        QCOMPARE(polisher.apiKey, expectedKey);
        QCOMPARE(read, accountsRead);
        QCOMPARE(polisher.isConfigured(), configured);
    }

    void polisherWithoutAStoredKey()
    {
        SettingsFile file;
        auto p = file.preferences();
        p->setKeyReader([](const QString&) { return QString(); });
        p->setAiProvider(AIProvider::anthropic);
        const AIPolisher polisher = p->polisher();
        QCOMPARE(polisher.apiKey, QString());
        QCOMPARE(polisher.model, QStringLiteral("claude-haiku-4-5-20251001"));
        // With an empty key anthropic is not configured, though its default model is still filled
        // in.
        QVERIFY(!polisher.isConfigured());
    }

    void polisherIsBuiltAfreshFromTheCurrentSettings()
    {
        SettingsFile file;
        auto p = file.preferences();
        QString key = QStringLiteral("sk-1");
        // The reader captures `key` by reference, so the second polisher() seeing sk-2 shows
        // nothing from the first call was kept.
        p->setKeyReader([&](const QString&) { return key; });
        p->setAiProvider(AIProvider::openai);
        QCOMPARE(p->polisher().apiKey, QStringLiteral("sk-1"));
        key = QStringLiteral("sk-2");
        p->setAiModel(QStringLiteral("gpt-x"));
        QCOMPARE(p->polisher().apiKey, QStringLiteral("sk-2"));
        QCOMPARE(p->polisher().model, QStringLiteral("gpt-x"));
    }

    void defaultModels()
    {
        // Each provider's fallback model, the same values the polisher rows expect; no provider
        // has none.
        QCOMPARE(Preferences::defaultModel(AIProvider::none), QString());
        QCOMPARE(Preferences::defaultModel(AIProvider::ollama), QStringLiteral("llama3.2"));
        QCOMPARE(Preferences::defaultModel(AIProvider::anthropic), QStringLiteral("claude-haiku-4-5-20251001"));
        QCOMPARE(Preferences::defaultModel(AIProvider::openai), QStringLiteral("gpt-4o-mini"));
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
