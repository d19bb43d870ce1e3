#pragma once

#include <QByteArray>
#include <QTemporaryFile>

// Sends what the process writes on stderr to a file while it lives, so that
// a test can read the library's lines.
class StderrCapture
{
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // Everything written since the capture began.
    QByteArray text();

private:
    QTemporaryFile m_file;
    int m_savedStderr = -1;
};
