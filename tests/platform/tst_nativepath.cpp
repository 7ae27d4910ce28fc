// File names as the system spells them: every byte survives the trip through
// the program's text, and what is shown never carries the kept bytes.
#include "platform/NativePath.h"

#include <QTest>

class TestNativePath : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        const QString bad(QChar::ReplacementCharacter);
        QTest::newRow("ASCII") << QByteArray("/tmp/talk.wav") << "/tmp/talk.wav";
        QTest::newRow("UTF-8") << QByteArray("/tmp/caf\xc3\xa9 \xf0\x9f\x98\x80.wav") << QString::fromUtf8("/tmp/caf\xc3\xa9 \xf0\x9f\x98\x80.wav");
        QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9.wav") << "caf" + bad + ".wav";
        QTest::newRow("cut-off sequence") << QByteArray("a\xe2\x82") << "a" + bad + bad;
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << bad + bad;
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << bad + bad + bad;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << bad + bad + bad + bad;
        QTest::newRow("bad byte after a pair") << QByteArray("\xf0\x9f\x98\x80\xff") << QString::fromUtf8("\xf0\x9f\x98\x80") + bad;
        QTest::newRow("a real U+FFFD") << QByteArray("\xef\xbf\xbd") << bad;
    }
    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const QString text = NativePath::decode(bytes);
        QCOMPARE(NativePath::encode(text), bytes);
        QCOMPARE(NativePath::display(text), shown);
        // A drop names the file by a URL with its bytes percent-encoded.
        const QUrl dropped(QStringLiteral("file:///dir/") + QString::fromLatin1(bytes.toPercentEncoding()));
        QCOMPARE(NativePath::encode(NativePath::fromUrl(dropped)), "/dir/" + bytes);
    }

    // Names Qt has already decoded (the file dialog's) can no longer reach
    // a file whose bytes were not UTF-8; that is told apart.
    void unreadableBytes()
    {
        QVERIFY(NativePath::hasUnreadableBytes(QString::fromLocal8Bit("caf\xe9.wav")));
        QVERIFY(!NativePath::hasUnreadableBytes(NativePath::decode("caf\xe9.wav")));
        QVERIFY(!NativePath::hasUnreadableBytes(QString::fromUtf8("caf\xc3\xa9.wav")));
    }
};

QTEST_GUILESS_MAIN(TestNativePath)
#include "tst_nativepath.moc"
