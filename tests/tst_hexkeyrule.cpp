#include "hexkeyrule.h"

#include <QTest>

using Code = std::optional<int16_t>;
Q_DECLARE_METATYPE(Code)

class TestHexKeyRule : public QObject
{
    Q_OBJECT
private slots:
    void acceptsItsRanges_data();
    void acceptsItsRanges();
    void derivesTheTypedCharacter_data();
    void derivesTheTypedCharacter();
};

void TestHexKeyRule::acceptsItsRanges_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("backspace") << 8 << true;
    QTest::newRow("nul") << 0 << false;
    QTest::newRow("ctrl+c") << 3 << false;
    QTest::newRow("return") << 13 << false;
    QTest::newRow("escape") << 27 << false;
    QTest::newRow("blank") << 32 << false;
    QTest::newRow("minus, below the full stop") << 45 << false;
    QTest::newRow("full stop") << 46 << true;
    QTest::newRow("slash") << 47 << true;
    QTest::newRow("digit 0") << 48 << true;
    QTest::newRow("at sign") << 64 << true;
    QTest::newRow("capital F") << 70 << true;
    QTest::newRow("capital G") << 71 << false;
    QTest::newRow("backquote") << 96 << false;
    QTest::newRow("small a") << 97 << true;
    QTest::newRow("small f") << 102 << true;
    QTest::newRow("small g") << 103 << false;
    QTest::newRow("delete") << 127 << false;
    QTest::newRow("Chinese character") << 0x4E2D << false;
    QTest::newRow("negative code") << -32720 << false;
}

void TestHexKeyRule::acceptsItsRanges()
{
    QFETCH(int, code);
    QFETCH(bool, accepted);
    QCOMPARE(isHexKeyAccepted(static_cast<int16_t>(code)), accepted);
}

void TestHexKeyRule::derivesTheTypedCharacter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Code>("code");

    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    const Code noCharacter;
    QTest::newRow("letter") << int(Qt::Key_A) << none << "a" << Code(97);
    QTest::newRow("shifted letter")
        << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "A" << Code(65);
    QTest::newRow("return, whatever its text") << int(Qt::Key_Return) << none << "\r" << Code(13);
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier)
                                  << "\r" << Code(13);
    QTest::newRow("escape without text") << int(Qt::Key_Escape) << none << "" << Code(27);
    QTest::newRow("backspace without text") << int(Qt::Key_Backspace) << none << "" << Code(8);
    QTest::newRow("ctrl+c as QTest sends it") << int(Qt::Key_C) << ctrl << "c" << Code(3);
    QTest::newRow("ctrl+c as X sends it") << int(Qt::Key_C) << ctrl << "\x03" << Code(3);
    QTest::newRow("ctrl+v") << int(Qt::Key_V) << ctrl << "v" << Code(22);
    QTest::newRow("ctrl+x") << int(Qt::Key_X) << ctrl << "x" << Code(24);
    QTest::newRow("ctrl+z") << int(Qt::Key_Z) << ctrl << "z" << Code(26);
    QTest::newRow("ctrl+shift+z") << int(Qt::Key_Z) << (ctrl | Qt::ShiftModifier) << "Z"
                                  << Code(26);
    QTest::newRow("tab types nothing") << int(Qt::Key_Tab) << none << "\t" << noCharacter;
    QTest::newRow("shift+tab types nothing")
        << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "" << noCharacter;
    QTest::newRow("delete as X sends it") << int(Qt::Key_Delete) << none << "\x7f" << noCharacter;
    QTest::newRow("delete without text") << int(Qt::Key_Delete) << none << "" << noCharacter;
    QTest::newRow("arrow") << int(Qt::Key_Left) << none << "" << noCharacter;
    QTest::newRow("shift+insert") << int(Qt::Key_Insert) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                  << "" << noCharacter;
    QTest::newRow("blank") << int(Qt::Key_Space) << none << " " << Code(32);
    QTest::newRow("Chinese character") << 0 << none << QStringLiteral("中") << Code(0x4E2D);
}

void TestHexKeyRule::derivesTheTypedCharacter()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(Code, code);
    QCOMPARE(keyCharCode(key, modifiers, text), code);
}

QTEST_APPLESS_MAIN(TestHexKeyRule)
#include "tst_hexkeyrule.moc"
