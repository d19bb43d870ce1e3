#include "fatalerror.h"

#include "showinfo.h"

#include <QCoreApplication>
#include <cstdio>

void reportFatalError(const char *reason)
{
    std::fprintf(stderr, "tarnwell: %s\n", reason);
    ShowInfo(QString::fromLocal8Bit(reason), BoxIcon::Critical);
    QCoreApplication::exit(2);
}
