// Reads property lists and writes them again, for checking our reader and writer against another implementation:
// plist_roundtrip IN OUT [IN OUT ...]. Prints one line per pair, "ok" or "error: reason"; exit status 1 when any
// pair failed.

#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3 || args.size() % 2 != 1) {
        std::fprintf(stderr, "usage: plist_roundtrip IN OUT [IN OUT ...]\n");
        return 2;
    }
    int status = 0;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const PropertyList::ReadResult read = PropertyList::readFile(args.at(i));
        const QString error = read.ok() ? PropertyList::writeFile(args.at(i + 1), read.value) : read.error;
        if (error.isEmpty()) {
            std::printf("ok\n");
        } else {
            std::printf("error: %s\n", qPrintable(QString(error).replace(QLatin1Char('\n'), QLatin1Char(' '))));
            status = 1;
        }
    }
    return status;
}
