#include "alertsound.h"
#include "hexkeyfilter.h"
#include "hexpastefilter.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>

#include <QTest>
#include <algorithm>

// How a row's keystroke reaches the box: through QTest, which sends the key
// with a text of its own making, or as a raw event that carries the text a
// real X server sends.
enum class Sent { ByQTest, Raw };
Q_DECLARE_METATYPE(Sent)

class TestHexKeyFilter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void filtersTypedCharacters_data();
    void filtersTypedCharacters();
    void keepsTheAcceptedPartOfAnInputMethodCommit();
    void filtersPastedText_data();
    void filtersPastedText();

private:
    std::unique_ptr<QLineEdit> m_box;
    int m_beeps = 0;
};

void TestHexKeyFilter::init()
{
    m_beeps = 0;
    setAlertSoundFunction([this] { ++m_beeps; });
    m_box = std::make_unique<QLineEdit>(QStringLiteral("12"));
    m_box->installEventFilter(new HexKeyFilter(m_box.get()));
    m_box->setValidator(new HexPasteFilter(m_box.get()));
    m_box->show();
    QApplication::clipboard()->setText(QStringLiteral("Zz"));
}

void TestHexKeyFilter::cleanup()
{
    m_box.reset();
    setAlertSoundFunction({});
}

void TestHexKeyFilter::filtersTypedCharacters_data()
{
    QTest::addColumn<Sent>("sent");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("beeps");

    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier,
                                shift = Qt::ShiftModifier;
    const auto qtest = [&](const char *name, int key, Qt::KeyboardModifiers modifiers, int cursor,
                           const QString &after, int beeps) {
        QTest::newRow(name) << Sent::ByQTest << key << modifiers << QString() << cursor << after
                            << beeps;
    };
    const auto raw = [&](const char *name, int key, Qt::KeyboardModifiers modifiers,
                         const QString &text, int cursor, const QString &after, int beeps) {
        QTest::newRow(name) << Sent::Raw << key << modifiers << text << cursor << after << beeps;
    };
    qtest("digit", Qt::Key_7, none, 2, "127", 0);
    qtest("small a", Qt::Key_A, none, 2, "12a", 0);
    qtest("small g", Qt::Key_G, none, 2, "12", 2);
    qtest("full stop", Qt::Key_Period, none, 2, "12.", 0);
    qtest("blank", Qt::Key_Space, none, 2, "12", 2);
    qtest("return", Qt::Key_Return, none, 2, "12", 2);
    qtest("escape", Qt::Key_Escape, none, 2, "12", 2);
    qtest("backspace deletes", Qt::Key_Backspace, none, 2, "1", 0);
    qtest("delete deletes", Qt::Key_Delete, none, 0, "2", 0);
    qtest("home then type", Qt::Key_Home, none, 2, "12", 0);
    qtest("ctrl+v pastes nothing", Qt::Key_V, ctrl, 2, "12", 2);
    qtest("ctrl+x cuts nothing", Qt::Key_X, ctrl, 2, "12", 2);
    qtest("shift+insert pastes only what the filter keeps", Qt::Key_Insert, shift, 2, "12", 2);
    raw("ctrl+v from X", Qt::Key_V, ctrl, "\x16", 2, "12", 2);
    raw("ctrl+c from X", Qt::Key_C, ctrl, "\x03", 2, "12", 2);
    raw("ctrl+z from X", Qt::Key_Z, ctrl, "\x1a", 2, "12", 2);
    raw("delete from X deletes", Qt::Key_Delete, none, "\x7f", 0, "2", 0);
    raw("return from X", Qt::Key_Return, none, "\r", 2, "12", 2);
    raw("small b from X", Qt::Key_B, none, "b", 1, "1b2", 0);
    raw("small g from X", Qt::Key_G, none, "g", 2, "12", 2);
    raw("capital F from X", Qt::Key_F, shift, "F", 2, "12F", 0);
    raw("capital G from X", Qt::Key_G, shift, "G", 2, "12", 2);
    raw("Chinese character", 0, none, QStringLiteral("中"), 2, "12", 2);
}

void TestHexKeyFilter::filtersTypedCharacters()
{
    QFETCH(Sent, sent);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, after);
    QFETCH(int, beeps);

    m_box->setCursorPosition(cursor);
    if (sent == Sent::ByQTest) {
        QTest::keyClick(m_box.get(), static_cast<Qt::Key>(key), modifiers);
    } else {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(m_box.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(m_box.get(), &release);
    }
    QCOMPARE(m_box->text(), after);
    QCOMPARE(m_beeps, beeps);
}

void TestHexKeyFilter::keepsTheAcceptedPartOfAnInputMethodCommit()
{
    m_box->setCursorPosition(2);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("a中1"));
    QApplication::sendEvent(m_box.get(), &commit);
    QCOMPARE(m_box->text(), QStringLiteral("12a1"));
    QCOMPARE(m_beeps, 2);
}

// How pasted text reaches the box.
enum class Paste { ShiftInsert, ContextMenu };
Q_DECLARE_METATYPE(Paste)

void TestHexKeyFilter::filtersPastedText_data()
{
    QTest::addColumn<Paste>("paste");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("cursorAfter");
    QTest::addColumn<int>("beeps");

    for (const auto &[paste, how] :
        {std::pair {Paste::ShiftInsert, "shift+insert"}, {Paste::ContextMenu, "context menu"}}) {
        const auto row
            = [&](const char *name) { return &(QTest::addRow("%s, %s", how, name) << paste); };
        *row("zz1 keeps the 1") << "zz1" << 2 << "121" << 3 << 2;
        *row("hex digits kept") << "a0F." << 1 << "1a0F.2" << 5 << 0;
        *row("nothing kept") << "zZ" << 0 << "12" << 0 << 2;
        *row("Chinese and a blank dropped") << QStringLiteral("中 7\t") << 1 << "172" << 2 << 2;
        *row("backspace character dropped") << "\b3" << 2 << "123" << 3 << 2;
    }
}

// A paste by Shift+Insert and by the context menu's Paste; the middle
// button's paste of the X selection takes the same way into the box, and the
// end-to-end paste test makes it on a real X server.
void TestHexKeyFilter::filtersPastedText()
{
    QFETCH(Paste, paste);
    QFETCH(QString, clipboard);
    QFETCH(int, cursor);
    QFETCH(QString, after);
    QFETCH(int, cursorAfter);
    QFETCH(int, beeps);

    QApplication::clipboard()->setText(clipboard);
    m_box->setCursorPosition(cursor);
    if (paste == Paste::ShiftInsert) {
        QTest::keyClick(m_box.get(), Qt::Key_Insert, Qt::ShiftModifier);
    } else {
        const std::unique_ptr<QMenu> menu(m_box->createStandardContextMenu());
        const QList<QAction *> actions = menu->actions();
        const auto pasteAction = std::find_if(actions.begin(), actions.end(),
            [](const QAction *action) { return action->text().startsWith(u"&Paste"); });
        QVERIFY(pasteAction != actions.end());
        QVERIFY((*pasteAction)->isEnabled());
        (*pasteAction)->trigger();
    }
    QCOMPARE(m_box->text(), after);
    QCOMPARE(m_box->cursorPosition(), cursorAfter);
    QCOMPARE(m_beeps, beeps);
}

QTEST_MAIN(TestHexKeyFilter)
#include "tst_hexkeyfilter.moc"
