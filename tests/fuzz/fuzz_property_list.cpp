// Property lists, whatever they hold: a whole list and a one-value fragment. What reads writes again and reads
// back as the same list.

#include "tests/fuzz/FuzzSupport.h"

#include "platform/PropertyList.h"

#include <cstdio>

namespace {

void checkRoundTrip(const PropertyList::ReadResult& read, bool fragment)
{
    if (!read.ok())
        return;
    QString error;
    const QByteArray written
        = fragment ? PropertyList::toXmlFragment(read.value, &error) : PropertyList::toXml(read.value, &error);
    // A value read may still be one the writer refuses (a date outside the years it writes); it says why.
    if (written.isEmpty()) {
        fuzz::check(!error.isEmpty(), "the writer refused a value without a reason");
        return;
    }
    const PropertyList::ReadResult again
        = fragment ? PropertyList::readFragment(written) : PropertyList::readData(written);
    if (!again.ok()) {
        std::fprintf(stderr, "written:\n%s\nrefused: %s\n", written.constData(), qPrintable(again.error));
        fuzz::fail("the writer's own list does not read");
    }
    const QByteArray rewritten = fragment ? PropertyList::toXmlFragment(again.value) : PropertyList::toXml(again.value);
    if (rewritten != written) {
        std::fprintf(stderr, "written:\n%s\nwritten again:\n%s\n", written.constData(), rewritten.constData());
        fuzz::fail("a list read does not write and read back the same");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::prepare();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const PropertyList::ReadResult whole = PropertyList::readData(bytes);
    fuzz::check(whole.ok() || !whole.value.isValid(), "a list that failed to read has a value");
    checkRoundTrip(whole, false);
    checkRoundTrip(PropertyList::readFragment(bytes), true);
    return 0;
}
