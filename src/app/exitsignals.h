#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (logout, kill, Ctrl+C, a closed terminal) end
// the program the way the window's close does: the handler only writes the
// signal's number into a pipe, and the event loop reads it and runs the
// given leave function. SIGPIPE is ignored, so that a display connection
// that breaks mid-write ends in the toolkit's own exit, not in a kill.
// One instance at a time; the destructor puts the default actions back.
// Without a pipe the signals keep their default actions, said on stderr.
class ExitSignals : public QObject
{
    Q_OBJECT
public:
    explicit ExitSignals(std::function<void()> leave, QObject *parent = nullptr);
    ~ExitSignals() override;

    ExitSignals(const ExitSignals &) = delete;
    ExitSignals &operator=(const ExitSignals &) = delete;

private:
    void readSignal();

    std::function<void()> m_leave;
    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};
