// Saves a library to the user data files in a loop, alternating the two files like the autosave and changing the
// library before every save, until it is killed. After each save that completed it prints "saved N" (N from 1),
// and the library of save N names its user collection "save N". With --load it loads the folder as a start does
// instead, and prints "loaded NAME" with the name of that collection.
//
// usage: userdata_crash_writer <folder> <items>
//        userdata_crash_writer --load <folder>

#include "tests/userdata/UserDataTestKit.h"

#include "core/QVSaveDataConversion.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    if (args.at(1) == QLatin1String("--load")) {
        UserDefaults::standardUserDefaults().setStoragePathForTesting(args.at(2) + QStringLiteral(".ini"));
        const qvtest::UserDataRegistry made = qvtest::makeUserDataRegistry(args.at(2));
        QVSaveDataConversion adapter;
        made.registry->deserializeWithObject(adapter);
        const auto loaded = made.registry->aggregateForKey(QStringLiteral("Aggregate2"));
        std::printf("loaded %s\n", loaded ? qPrintable(loaded->aggregateName()) : "nothing");
        return 0;
    }
    UserDefaults::standardUserDefaults().setStoragePathForTesting(args.at(1) + QStringLiteral(".ini"));
    const qvtest::UserDataRegistry made = qvtest::makeUserDataRegistry(args.at(1));
    qvtest::buildPlainLibrary(*made.registry, args.at(2).toInt());
    const auto changing = made.registry->aggregateForKey(QStringLiteral("Aggregate2"));
    // Bounded, so that a writer the test failed to kill still ends.
    for (int save = 1; save <= 100000; ++save) {
        changing->setAggregateName(QStringLiteral("save %1").arg(save));
        QVSaveDataConversion adapter;
        if (made.registry->serializeWithObjectToTemp(adapter, save % 2 == 0) != 0)
            return 1;
        std::printf("saved %d\n", save);
        std::fflush(stdout);
    }
    return 0;
}
