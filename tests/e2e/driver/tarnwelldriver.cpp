// A Qt generic plugin that the Wayland end-to-end test loads into the built
// program (QT_QPA_GENERIC_PLUGINS), because a headless compositor has no
// input devices to click with. From inside the running program it asks for
// maximized windows through their own window handles, types and clicks as
// the widgets' events, and writes what it sees, one line a step, to the
// file TARNWELL_DRIVER_REPORT. Before each screenshot it waits for the
// test to create REPORT.NAME.done.

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

class Driver : public QObject
{
public:
    explicit Driver(QString report)
        : m_report(std::move(report))
    {
        connect(&m_timer, &QTimer::timeout, this, &Driver::step);
        m_timer.start(50);
    }

private:
    void say(const QString &line)
    {
        QFile file(m_report);
        if (file.open(QIODevice::Append | QIODevice::Text))
            file.write((line + QLatin1Char('\n')).toUtf8());
    }

    static QString sizeOf(const QWidget *window)
    {
        return QStringLiteral("%1x%2").arg(window->width()).arg(window->height());
    }

    static QWidget *shown(const QString &name)
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == name && window->isVisible() && window->windowHandle()
                && window->windowHandle()->isExposed())
                return window;
        }
        return nullptr;
    }

    static QMessageBox *shownBox()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(window);
            if (box && box->isVisible() && box->windowHandle() && box->windowHandle()->isExposed())
                return box;
        }
        return nullptr;
    }

    // Screenshot NAME: the test takes it and answers with a file.
    bool shot(const QString &name)
    {
        if (!m_asked) {
            say(QStringLiteral("shot ") + name);
            m_asked = true;
        }
        if (!QFile::exists(m_report + QLatin1Char('.') + name + QStringLiteral(".done")))
            return false;
        m_asked = false;
        return true;
    }

    static bool maximized(const QWidget *window)
    {
        return window->windowHandle()->windowStates() & Qt::WindowMaximized;
    }

    template<typename Control> Control *control(const char *name)
    {
        return m_form->findChild<Control *>(QString::fromLatin1(name));
    }

    static void clickLater(QAbstractButton *button)
    {
        // Clicked from the event loop, not from inside this step, since a
        // box's own event loop runs in the click.
        QTimer::singleShot(0, button, &QAbstractButton::click);
    }

    void step()
    {
        switch (m_step) {
        case 0:
            if (!(m_form = shown(QStringLiteral("Form1"))))
                return;
            say(QStringLiteral("platform ") + QGuiApplication::platformName());
            say(QStringLiteral("status ") + control<QLabel>("Label7")->text());
            say(QStringLiteral("size ") + sizeOf(m_form));
            break;
        case 1:
            if (!shot(QStringLiteral("window")))
                return;
            m_form->windowHandle()->showMaximized();
            break;
        case 2:
            // Repainted as the pointer over the title bar would, so that the
            // window commits a frame in the state the compositor configured.
            m_form->update();
            if (!maximized(m_form) || m_form->width() <= m_form->minimumWidth())
                return;
            say(QStringLiteral("maximized ") + sizeOf(m_form));
            break;
        case 3:
            if (!shot(QStringLiteral("maximized")))
                return;
            control<QLineEdit>("Text1")->setText(QStringLiteral("1"));
            control<QLineEdit>("Text2")->clear();
            QTest::keyClicks(control<QLineEdit>("Text2"), QStringLiteral("1g0"));
            clickLater(control<QAbstractButton>("Command1"));
            break;
        case 4:
            if (control<QLabel>("Label11")->text().isEmpty())
                return;
            say(QStringLiteral("read ") + control<QLineEdit>("Text2")->text() + QStringLiteral(" ")
                + control<QLabel>("Label11")->text());
            control<QLineEdit>("Text2")->setText(QStringLiteral("FF"));
            clickLater(control<QAbstractButton>("Command1"));
            break;
        case 5:
            if (!(m_box = shownBox()))
                return;
            say(QStringLiteral("box ") + m_box->text() + QStringLiteral(" ") + sizeOf(m_box));
            break;
        case 6:
            if (!shot(QStringLiteral("box")))
                return;
            m_box->windowHandle()->showMaximized();
            break;
        case 7:
            m_box->update();
            if (!maximized(m_box) || m_box->width() <= m_box->minimumWidth())
                return;
            say(QStringLiteral("box maximized ") + sizeOf(m_box));
            break;
        case 8:
            if (!shot(QStringLiteral("boxmaximized")))
                return;
            clickLater(m_box->button(QMessageBox::Ok));
            break;
        case 9:
            if (shownBox())
                return;
            say(QStringLiteral("exit"));
            clickLater(control<QAbstractButton>("Command3"));
            m_timer.stop();
            break;
        }
        ++m_step;
    }

    QString m_report;
    QTimer m_timer;
    int m_step = 0;
    bool m_asked = false;
    QWidget *m_form = nullptr;
    QMessageBox *m_box = nullptr;
};

} // namespace

class TarnwellDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "tarnwelldriver.json")
public:
    QObject *create(const QString &key, const QString &) override
    {
        if (key.compare(QLatin1String("tarnwelldriver"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new Driver(qEnvironmentVariable("TARNWELL_DRIVER_REPORT"));
    }
};

#include "tarnwelldriver.moc"
