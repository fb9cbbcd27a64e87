// Reads a property list and writes it again, for checking our reader and writer against another
// implementation: plist_roundtrip IN OUT. Exit status 1 and a reason on standard error when either step fails.

#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: plist_roundtrip IN OUT\n");
        return 2;
    }
    const PropertyList::ReadResult read = PropertyList::readFile(args.at(1));
    if (!read.ok()) {
        std::fprintf(stderr, "read: %s\n", qPrintable(read.error));
        return 1;
    }
    const QString error = PropertyList::writeFile(args.at(2), read.value);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "write: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
