// Saves a library to the user data files in a loop, alternating the two files like the autosave, until it is
// killed. Prints "saved" once both files have been written whole, so that the test kills it only after that.
//
// usage: userdata_crash_writer <folder> <items>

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
    UserDefaults::standardUserDefaults().setStoragePathForTesting(args.at(1) + QStringLiteral(".ini"));
    const qvtest::UserDataRegistry made = qvtest::makeUserDataRegistry(args.at(1));
    qvtest::buildPlainLibrary(*made.registry, args.at(2).toInt());
    // Bounded, so that a writer the test failed to kill still ends.
    for (int round = 0; round < 100000; ++round) {
        QVSaveDataConversion adapter;
        if (made.registry->serializeWithObjectToTemp(adapter, round % 2 == 1) != 0)
            return 1;
        if (round == 1) {
            std::fputs("saved\n", stdout);
            std::fflush(stdout);
        }
    }
    return 0;
}
