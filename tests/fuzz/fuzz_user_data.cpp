// The whole load of the user data file, as the program does it at start-up: the file choice, the collections
// and their items built from "Save.xml", whatever the file holds. What was loaded then saves, and from the
// second save on, what is saved loads and saves again to the same bytes (but for the save counter, which every
// save raises). Not from the first: an item may name a collection the save does not keep (a site listing
// without an account), which the next load drops from the item, as it is meant to.
//
// An input holding the line "--alternate--" is two files: what comes before it is "Save.xml", what follows
// ".~Save.xml" (the file the autosave writes in turn with it), so that the choice between them is fuzzed too.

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
    const QByteArray bytes = fuzz::bytesOf(data, size);
    static const QByteArray kSeparator("\n--alternate--\n");
    const qsizetype separator = bytes.indexOf(kSeparator);
    fuzz::check(fuzz::writeFile(folder + QStringLiteral("/Save.xml"), separator < 0 ? bytes : bytes.left(separator)),
        "write Save.xml");
    if (separator >= 0)
        fuzz::check(fuzz::writeFile(folder + QStringLiteral("/.~Save.xml"), bytes.mid(separator + kSeparator.size())),
            "write .~Save.xml");
    const QByteArray first = qvtest::loadAndSave(folder, false);
    if (!first.isEmpty()) {
        const QByteArray second = qvtest::loadAndSave(folder, true);
        const QByteArray third = qvtest::loadAndSave(folder, false);
        if (qvtest::withoutSaveCounter(third) != qvtest::withoutSaveCounter(second)) {
            std::fprintf(stderr, "second save:\n%s\nthird save:\n%s\n", second.constData(), third.constData());
            fuzz::fail("what was saved does not load and save again the same");
        }
    }
    QDir(folder).removeRecursively();
    return 0;
}
