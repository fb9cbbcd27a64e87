// The whole load of the user data file, as the program does it at start-up: the file choice, the collections
// and their items built from "Save.xml", whatever the file holds. What was loaded then saves, loads and saves
// again to the same bytes (but for the save counter, which every save raises).

#include "tests/fuzz/FuzzSupport.h"
#include "tests/userdata/UserDataTestKit.h"

#include "platform/Keychain.h"

#include <QDir>

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::prepare();
    static Keychain::ScopedInMemoryBackend keychain; // passwords of site accounts never reach a real keychain
    const QString folder = fuzz::freshFolder();
    fuzz::check(fuzz::writeFile(folder + QStringLiteral("/Save.xml"), fuzz::bytesOf(data, size)), "write Save.xml");
    const QByteArray first = qvtest::loadAndSave(folder, false);
    if (!first.isEmpty()) {
        const QByteArray second = qvtest::loadAndSave(folder, true);
        if (qvtest::withoutSaveCounter(second) != qvtest::withoutSaveCounter(first)) {
            std::fprintf(stderr, "first save:\n%s\nsecond save:\n%s\n", first.constData(), second.constData());
            fuzz::fail("what was loaded does not save, load and save again the same");
        }
    }
    QDir(folder).removeRecursively();
    return 0;
}
