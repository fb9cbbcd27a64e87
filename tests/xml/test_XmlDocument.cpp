/*
 * Checks how XmlDocument and XmlNode build, save, parse and walk XML, with most weight on input
 * that is malformed, oversized, too deep or carries entity declarations. A failed read gives a
 * null document and an error text, while the recover option keeps what could be read, though some
 * refusals hold in both modes. Input comes from trees built in memory and parsed back, from
 * fixture files, and from files written into a QTemporaryDir. The streaming tests at the end pass
 * a handler to readStreaming, and what its elementEnded returns decides whether an element stays
 * in the tree.
 */
#include "platform/XmlDocument.h"

#include "XmlTestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace {

using xmltest::fixture;

// The default options do not repair, so malformed input gives a null document.
XmlDocument::ReadOptions strict()
{
    return XmlDocument::ReadOptions {};
}

// Changes nothing but recover, so the default caps on size and depth still apply.
XmlDocument::ReadOptions lenient()
{
    XmlDocument::ReadOptions options;
    options.recover = true;
    return options;
}

// A file that cannot be opened gives an empty array, which then differs from the bytes of a saved
// document.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(XmlDocument, BuildsAndWritesCompactUtf8WithDeclaration)
{
    XmlDocument document = XmlDocument::withRoot(QStringLiteral("Quorvel"));
    ASSERT_FALSE(document.isNull());
    // An XmlNode is a handle to an element inside the document, so even this const one can change
    // the tree, and the attribute set through it shows up in toBytes.
    const XmlNode child = document.root().appendChildElement(QStringLiteral("Aggregate_Node"));
    ASSERT_FALSE(child.isNull());
    EXPECT_TRUE(child.setAttribute(QStringLiteral("Aggregate_Name"), QStringLiteral("A")));
    document.root().appendChildElement(QStringLiteral("End"));

    const QByteArray bytes = document.toBytes();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << bytes.constData();
    // Cuts off the declaration and trims the rest, so a line break after either does not matter.
    // White space between the elements would still fail the comparison.
    const QByteArray body = bytes.mid(bytes.indexOf("?>") + 2).trimmed();
    EXPECT_EQ(body, QByteArray("<Quorvel><Aggregate_Node Aggregate_Name=\"A\"/><End/></Quorvel>"));
}

TEST(XmlDocument, RefusesInvalidNames)
{
    EXPECT_TRUE(XmlDocument::withRoot(QStringLiteral("not a name")).isNull());
    EXPECT_TRUE(XmlDocument::withRoot(QString()).isNull());
    XmlDocument document = XmlDocument::withRoot(QStringLiteral("Quorvel"));
    EXPECT_TRUE(document.root().appendChildElement(QStringLiteral("1st")).isNull());
    // Names cannot be escaped the way values can, so a quote or "<" in one would spoil the written
    // tag.
    EXPECT_FALSE(document.root().setAttribute(QStringLiteral("a\"b"), QStringLiteral("x")));
    EXPECT_FALSE(document.root().setAttribute(QStringLiteral("<x"), QStringLiteral("x")));
    // The refused child must not have been attached to the root.
    EXPECT_EQ(document.root().childElementCount(), 0);
}

TEST(XmlDocument, AttributeTextRoundTripsLiterallyAndDropsWhatXmlCannotHold)
{
    struct Case {
        QString written;
        QString readBack;
    };
    // This is the first half of a UTF-16 pair. Without its second half it stands for no character
    // and has no valid UTF-8 form.
    const QString highSurrogate(QChar(0xD83D));
    // Text that looks like markup must come back letter for letter: "&amp;" is five plain
    // characters here, so its ampersand has to be escaped again on writing. Control characters,
    // U+FFFE, U+FFFF and a lone surrogate are not XML characters; they vanish and their neighbours
    // close up, so "non", the two characters and "char" give "nonchar".
    const std::vector<Case> cases = {
        { QStringLiteral("a &amp; b < c > d \" e ' f"), QStringLiteral("a &amp; b < c > d \" e ' f") },
        { QStringLiteral("line one\nline two\r\nthree\ttab"), QStringLiteral("line one\nline two\r\nthree\ttab") },
        { QStringLiteral("  padded  "), QStringLiteral("  padded  ") },
        { QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xe4\xb8\xad"),
            QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xe4\xb8\xad") },
        { QStringLiteral("bell\x07null") + QChar(0) + QStringLiteral("esc\x1b end"),
            QStringLiteral("bellnullesc end") },
        { QStringLiteral("non") + QChar(0xFFFE) + QChar(0xFFFF) + QStringLiteral("char"), QStringLiteral("nonchar") },
        { QStringLiteral("lone") + highSurrogate + QStringLiteral("surrogate"), QStringLiteral("lonesurrogate") },
        { QStringLiteral("]]> <!-- --> <?pi?>"), QStringLiteral("]]> <!-- --> <?pi?>") },
        { QString(), QString() },
    };
    XmlDocument document = XmlDocument::withRoot(QStringLiteral("r"));
    for (size_t i = 0; i < cases.size(); ++i) {
        const XmlNode element = document.root().appendChildElement(QStringLiteral("e"));
        // Dropping characters does not count as a failure, so setAttribute returns true for these
        // cases as well.
        ASSERT_TRUE(element.setAttribute(QStringLiteral("v"), cases[i].written));
    }
    QString error;
    const XmlDocument parsed = XmlDocument::fromBytes(document.toBytes(), strict(), &error);
    ASSERT_FALSE(parsed.isNull()) << error.toStdString();
    XmlNode element = parsed.root().firstChildElement();
    // The elements are siblings in the order of the table, so the index and the element advance
    // together.
    for (size_t i = 0; i < cases.size(); ++i, element = element.nextSiblingElement()) {
        ASSERT_FALSE(element.isNull());
        const std::optional<QString> value = element.attribute(QStringLiteral("v"));
        // An attribute set from a null string is still written, so the optional must hold a value
        // even in the last case.
        ASSERT_TRUE(value.has_value()) << i;
        EXPECT_EQ(*value, cases[i].readBack) << "case " << i;
    }
}

TEST(XmlDocument, ElementWalkStepsOverTextCommentsAndInstructions)
{
    const XmlDocument compact = XmlDocument::fromFile(fixture(QStringLiteral("complete.xml")), strict());
    const XmlDocument pretty = XmlDocument::fromFile(fixture(QStringLiteral("pretty-printed.xml")), strict());
    ASSERT_FALSE(compact.isNull());
    ASSERT_FALSE(pretty.isNull());
    // Walk both trees in document order and compare names and one attribute at every step.
    auto walk = [](XmlNode node) {
        QStringList steps;
        while (!node.isNull()) {
            steps << node.name() + QLatin1Char('|')
                    + node.attribute(QStringLiteral("Media_Item_ID")).value_or(QString());
            XmlNode next = node.firstChildElement();
            // With no child to enter, climbs until a node has a next sibling. After the last
            // element the climb passes the root, up becomes null, next stays null and the walk
            // ends.
            for (XmlNode up = node; next.isNull() && !up.isNull(); up = up.parentElement())
                next = up.nextSiblingElement();
            node = next;
        }
        return steps;
    };
    const QStringList compactSteps = walk(compact.root());
    // The fixed count keeps two walks that both stopped early from passing as equal.
    EXPECT_EQ(compactSteps.size(), 11);
    EXPECT_EQ(compactSteps, walk(pretty.root()));
    EXPECT_EQ(pretty.root().childElementCount(QStringLiteral("Aggregate_Node")), 2);
    EXPECT_EQ(pretty.root().childElementCount(QStringLiteral("MediaItem_Node")), 0);
}

// hasName answers what comparing name() answers, for the whole name only.
TEST(XmlDocument, HasNameComparesTheWholeName)
{
    const XmlDocument doc = XmlDocument::withRoot(QStringLiteral("Quorvel"));
    const XmlNode item = doc.root().appendChildElement(QStringLiteral("MediaItem_Node"));
    struct Case {
        const char* name;
        bool same;
    };
    // The near misses are a shorter name, a longer one and another case. A comparison over the
    // shorter length alone would accept "MediaItem_Nod" and the empty name.
    const Case cases[] = { { "MediaItem_Node", true }, { "MediaItem_Nod", false }, { "MediaItem_Node2", false },
        { "mediaitem_node", false }, { "", false } };
    for (const Case& c : cases)
        EXPECT_EQ(item.hasName(QLatin1StringView(c.name)), c.same) << c.name;
    // A null node matches no name and can be asked without a check first.
    EXPECT_FALSE(XmlNode().hasName(QLatin1StringView("MediaItem_Node")));
}

TEST(XmlDocument, MalformedFilesFailStrictlyAndGiveWhatCouldBeReadLeniently)
{
    struct Case {
        const char* file;
        bool lenientReadsRoot;
    };
    // Recovery is worth something only when a root element was read. The last three files give
    // none, so they fail in both modes.
    const Case cases[] = {
        { "truncated.xml", true },
        { "unclosed.xml", true },
        { "bad-attributes.xml", true },
        { "bad-utf8.xml", true },
        { "empty.xml", false },
        { "no-root.xml", false },
        { "garbage.xml", false },
    };
    for (const Case& c : cases) {
        const QString path = fixture(QString::fromLatin1(c.file));
        QString error;
        EXPECT_TRUE(XmlDocument::fromFile(path, strict(), &error).isNull()) << c.file;
        EXPECT_FALSE(error.isEmpty()) << c.file;
        // The strict read has left its message here. Clearing it makes the output below show only
        // what the lenient read reported.
        error.clear();
        const XmlDocument recovered = XmlDocument::fromFile(path, lenient(), &error);
        EXPECT_EQ(!recovered.isNull(), c.lenientReadsRoot) << c.file << ": " << error.toStdString();
        if (!recovered.isNull()) {
            EXPECT_EQ(recovered.root().name(), QStringLiteral("Quorvel")) << c.file;
        }
    }
}

TEST(XmlDocument, TruncatedFileKeepsTheElementsBeforeTheCut)
{
    const XmlDocument document = XmlDocument::fromFile(fixture(QStringLiteral("truncated.xml")), lenient());
    ASSERT_FALSE(document.isNull());
    // The elements are reached by position: the header, then the first child of its next sibling,
    // then that child's own first child. An element lost before the cut would shift the walk and
    // fail the checks.
    const XmlNode header = document.root().firstChildElement();
    // attribute returns an optional, so comparing it with a string also fails when the attribute
    // is missing.
    EXPECT_EQ(header.attribute(QStringLiteral("Aggregate_Key_Count")), QStringLiteral("17"));
    const XmlNode item = header.nextSiblingElement().firstChildElement();
    EXPECT_EQ(item.attribute(QStringLiteral("Media_Item_Title")), QStringLiteral("Beach & sun"));
    EXPECT_EQ(item.firstChildElement().attribute(QStringLiteral("Aggregate_ParentAggregate_Id")),
        QStringLiteral("Aggregate4"));
}

TEST(XmlDocument, OtherEncodingsAreConverted)
{
    // The strict options must be enough, so converting the encoding does not count as a repair.
    const XmlDocument document = XmlDocument::fromFile(fixture(QStringLiteral("latin1.xml")), strict());
    ASSERT_FALSE(document.isNull());
    EXPECT_EQ(document.root().firstChildElement().attribute(QStringLiteral("Aggregate_Name")),
        QString::fromUtf8("caf\xc3\xa9"));
}

TEST(XmlDocument, ParseErrorsAreReportedNotPrinted)
{
    // Conversion errors of a declared encoding come from outside the parser; they must not reach stderr.
    ::testing::internal::CaptureStderr();
    // Both modes are tried for each file, as either could print. Only EXPECT is used in the loop,
    // because an ASSERT would return with the capture of stderr still running.
    for (const char* file : { "bad-euc-jp.xml", "bad-utf8.xml", "garbage.xml", "unclosed.xml" }) {
        QString error;
        EXPECT_TRUE(XmlDocument::fromFile(fixture(QString::fromLatin1(file)), strict(), &error).isNull()) << file;
        EXPECT_FALSE(error.isEmpty()) << file;
        (void)XmlDocument::fromFile(fixture(QString::fromLatin1(file)), lenient());
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string());
}

TEST(XmlDocument, EntityDeclarationsAreRefusedInEveryMode)
{
    for (const char* file : { "billion-laughs.xml", "external-entity.xml", "parameter-entity.xml" }) {
        // Recovery must not turn the refusal into a partial document.
        for (bool recover : { false, true }) {
            XmlDocument::ReadOptions options;
            options.recover = recover;
            QString error;
            const XmlDocument document = XmlDocument::fromFile(fixture(QString::fromLatin1(file)), options, &error);
            EXPECT_TRUE(document.isNull()) << file;
            // Checking the message shows that the file was refused for its entities and not for
            // some other reason, such as a file that could not be opened.
            EXPECT_TRUE(error.contains(QStringLiteral("entities"))) << file << ": " << error.toStdString();
        }
    }
}

TEST(XmlDocument, ExternalDtdIsNeitherFetchedNorRequired)
{
    // The DTD address is a closed loopback port: a fetch would fail the parse or hang; neither happens.
    QString error;
    const XmlDocument document = XmlDocument::fromFile(fixture(QStringLiteral("external-dtd.xml")), strict(), &error);
    ASSERT_FALSE(document.isNull()) << error.toStdString();
    // The content after the document type must still be read in full.
    EXPECT_EQ(document.root().firstChildElement().attribute(QStringLiteral("Aggregate_Name")), QStringLiteral("kept"));
}

TEST(XmlDocument, UndeclaredEntitiesNeverExpandToAnything)
{
    EXPECT_TRUE(XmlDocument::fromFile(fixture(QStringLiteral("undeclared-entity.xml")), strict()).isNull());
    const XmlDocument document = XmlDocument::fromFile(fixture(QStringLiteral("undeclared-entity.xml")), lenient());
    ASSERT_FALSE(document.isNull());
    const XmlNode element = document.root().firstChildElement();
    EXPECT_EQ(element.attribute(QStringLiteral("Aggregate_Key")), QStringLiteral("k1"));
    const QString name = element.attribute(QStringLiteral("Aggregate_Name")).value_or(QString());
    EXPECT_TRUE(name.startsWith(QLatin1Char('a'))) << name.toStdString();
    // What the repair leaves of the reference is not fixed. The name starts with "a" and may hold
    // one more character at most, which leaves no room for expanded text.
    EXPECT_LE(name.size(), 2);
}

TEST(XmlDocument, DeepNestingStopsAtTheDepthCap)
{
    // This is far beyond the cap and deep enough to strain a parser or tree clean-up that recursed
    // once per level.
    const int depth = 100000;
    QByteArray bytes = "<r>";
    for (int i = 0; i < depth; ++i)
        bytes += "<a>";
    for (int i = 0; i < depth; ++i)
        bytes += "</a>";
    bytes += "</r>";

    XmlDocument::ReadOptions options;
    options.maxDepth = 50;
    QString error;
    EXPECT_TRUE(XmlDocument::fromBytes(bytes, options, &error).isNull());
    // The message must name the limit that was hit.
    EXPECT_TRUE(error.contains(QStringLiteral("50"))) << error.toStdString();

    // With recovery the same input gives a tree that is cut off at the cap.
    options.recover = true;
    const XmlDocument partial = XmlDocument::fromBytes(bytes, options);
    ASSERT_FALSE(partial.isNull());
    int levels = 0;
    // There is one child per level, so following first children measures the depth. The root
    // counts as level 1, so 50 levels are "r" and 49 nested "a" elements.
    for (XmlNode node = partial.root(); !node.isNull(); node = node.firstChildElement())
        ++levels;
    EXPECT_EQ(levels, 50);
}

TEST(XmlDocument, SizeCapRefusesLargerInputUnread)
{
    XmlDocument::ReadOptions options;
    options.maxBytes = 1000;
    // Comes to 2009 bytes: 6 before the value, 2000 in it and 3 after, about twice the cap.
    const QByteArray big = "<r a=\"" + QByteArray(2000, 'x') + "\"/>";
    QString error;
    EXPECT_TRUE(XmlDocument::fromBytes(big, options, &error).isNull());
    EXPECT_FALSE(error.isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(big);
    // Closing flushes the buffered bytes, so the reads below see the file at its full size.
    file.close();
    EXPECT_TRUE(XmlDocument::fromFile(path, options, &error).isNull());
    EXPECT_TRUE(error.contains(QStringLiteral("larger"))) << error.toStdString();
    // The same file passes under the default cap, which shows that its size and not its content
    // caused the refusal.
    EXPECT_FALSE(XmlDocument::fromFile(path, strict()).isNull());
}

TEST(XmlDocument, HugeAttributeGivesAnErrorOrItsValueNeverACrash)
{
    // Beyond libxml2's own limit for one value (without the "huge" option, which we never set).
    const QByteArray bytes = "<r><a v=\"" + QByteArray(qsizetype(12) * 1000 * 1000, 'x') + "\"/><b v=\"after\"/></r>";
    EXPECT_TRUE(XmlDocument::fromBytes(bytes, strict()).isNull());
    const XmlDocument recovered = XmlDocument::fromBytes(bytes, lenient());
    // What recovery gives here is left open: no document, an element without the attribute, or a
    // value no longer than the one written all pass.
    if (!recovered.isNull()) {
        const std::optional<QString> value = recovered.root().firstChildElement().attribute(QStringLiteral("v"));
        if (value) {
            EXPECT_LE(value->size(), 12 * 1000 * 1000);
        }
    }
    // A large but reasonable value is kept whole.
    XmlDocument document = XmlDocument::withRoot(QStringLiteral("r"));
    // 200000 characters stay well below the parser's limit, so here the value must come back
    // complete, even in strict mode.
    const QString large(200000, QLatin1Char('y'));
    document.root().setAttribute(QStringLiteral("v"), large);
    const XmlDocument parsed = XmlDocument::fromBytes(document.toBytes(), strict());
    ASSERT_FALSE(parsed.isNull());
    EXPECT_EQ(parsed.root().attribute(QStringLiteral("v")), large);
}

TEST(XmlDocument, FromFileRefusesMissingFilesAndNonRegularFiles)
{
    QString error;
    EXPECT_TRUE(XmlDocument::fromFile(QStringLiteral("/nonexistent/file.xml"), strict(), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(XmlDocument::fromFile(QDir::tempPath(), strict(), &error).isNull());
    // /dev/zero never reaches an end and reports a size of zero, so a size check up front would
    // let it through and reading to the end would not stop. A directory is refused just above.
    EXPECT_TRUE(XmlDocument::fromFile(QStringLiteral("/dev/zero"), strict(), &error).isNull());
}

TEST(XmlDocument, SaveReplacesTheFileAndLeavesNoTemporaryFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Save.xml"));
    XmlDocument first = XmlDocument::withRoot(QStringLiteral("first"));
    ASSERT_TRUE(first.save(path));
    XmlDocument second = XmlDocument::withRoot(QStringLiteral("second"));
    ASSERT_TRUE(second.save(path));
    EXPECT_EQ(readAll(path), second.toBytes());
    // Hidden files are listed too, because a leftover temporary file may have a name that starts
    // with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("Save.xml") });

    QString error;
    // save does not create missing folders; it fails and reports an error.
    EXPECT_FALSE(second.save(dir.filePath(QStringLiteral("missing-folder/Save.xml")), &error));
    EXPECT_FALSE(error.isEmpty());
    // A null document has nothing to write and must leave the existing file alone, which the next
    // check confirms.
    EXPECT_FALSE(XmlDocument().save(path));
    EXPECT_EQ(readAll(path), second.toBytes());
}

TEST(XmlDocument, AWriteThatFailsPartWayLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Save.xml"));
    XmlDocument old = XmlDocument::withRoot(QStringLiteral("old"));
    ASSERT_TRUE(old.save(path));
    const QByteArray oldBytes = readAll(path);

    XmlDocument big = XmlDocument::withRoot(QStringLiteral("new"));
    // 2000 elements with 100 characters each make more than 200 KB, far over the limit of 4096
    // bytes set below.
    for (int i = 0; i < 2000; ++i)
        big.root()
            .appendChildElement(QStringLiteral("e"))
            .setAttribute(QStringLiteral("v"), QString(100, QLatin1Char('z')));

    // A file-size limit makes the write fail after the first few kilobytes, as a full disk would.
    struct rlimit saved { };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which by default would end the test process. With the
    // signal ignored, the write returns an error that save can report.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString error;
    // The result is kept and checked only after the limit and the handler are restored. Both apply
    // to the whole process, so they would also affect any file written while reporting a failure.
    const bool saved_ok = big.save(path, &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_FALSE(error.isEmpty());
    // The old bytes can only survive if the new ones go to another place first and replace the
    // file once they are complete.
    EXPECT_EQ(readAll(path), oldBytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("Save.xml") });
}

namespace {

// Truncates, so shorter content leaves no tail of what an earlier call wrote to the same path. The
// file is closed when the function returns, and the bytes are then there for the read that
// follows. A failed open returns only from here and not from the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

TEST(XmlDocumentLimits, AnElementWithTooManyAttributesFailsInEitherMode)
{
    // Each attribute gets a name of its own, a0, a1 and so on, because a repeated name would be an
    // error in itself and hide the limit under test.
    const auto withAttributes = [](int count) {
        QByteArray bytes = "<root><item";
        for (int i = 0; i < count; ++i)
            bytes += " a" + QByteArray::number(i) + "=\"1\"";
        return bytes + "/></root>";
    };
    // Unlike damaged markup, too many attributes must give no document even with recovery on.
    for (const bool recover : { false, true }) {
        XmlDocument::ReadOptions options;
        options.recover = recover;
        QString error;
        EXPECT_TRUE(XmlDocument::fromBytes(withAttributes(40000), options, &error).isNull()) << recover;
        EXPECT_TRUE(error.contains(QStringLiteral("attributes"))) << error.toStdString();
        // The limit itself is still allowed: an element with exactly that many attributes is read.
        EXPECT_FALSE(
            XmlDocument::fromBytes(withAttributes(XmlDocument::Limits::kMaxAttributesPerElement), options).isNull());
    }
}

TEST(XmlDocumentHeader, TheFirstChildsAttributesComeFromTheStartOfTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.xml"));
    const auto put = [&path](const QByteArray& bytes) { writeFile(path, bytes); };
    // The file breaks off inside Rest and its root is never closed. The call must still succeed,
    // since the first child is complete before that point.
    put("<?xml version=\"1.0\"?><Quorvel><Head a=\"1\" b=\"x&amp;y\"/><Rest>cut sh");
    const auto header = XmlDocument::firstChildAttributes(path);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->value(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(header->value(QStringLiteral("b")), QStringLiteral("x&y"));
    // A root without a child gives no result, which a caller can tell from a child that has no
    // attributes.
    put("<Quorvel>");
    EXPECT_FALSE(XmlDocument::firstChildAttributes(path));
    put("not xml at all");
    EXPECT_FALSE(XmlDocument::firstChildAttributes(path));
    // Entity declarations are refused by this short reading as well, although the first child
    // itself is complete.
    put("<!DOCTYPE q [<!ENTITY a \"aaaa\">]><Quorvel><Head a=\"&a;\"/></Quorvel>");
    EXPECT_FALSE(XmlDocument::firstChildAttributes(path));
    EXPECT_FALSE(XmlDocument::firstChildAttributes(dir.filePath(QStringLiteral("missing.xml"))));
}

namespace {

// Records the elements as a stream reading tells of them, keeping none below the root's children.
class RecordingHandler : public XmlStreamHandler {
public:
    // An entry such as "+1a" means that element a started at depth 1, the root being at depth 0.
    void elementStarted(const XmlNode& element, int depth) override
    {
        events.append(QStringLiteral("+%1%2").arg(depth).arg(element.name()));
    }
    bool elementEnded(const XmlNode& element, int depth) override
    {
        // The number after the colon is how many children are still attached when the element
        // ends, which shows whether they were released.
        events.append(QStringLiteral("-%1%2:%3").arg(depth).arg(element.name()).arg(element.childElementCount()));
        // True keeps the element in the tree and false releases it. Only the root, at depth 0, is
        // kept.
        return depth < 1;
    }
    QStringList events;
};

} // namespace

TEST(XmlDocumentStreaming, TellsOfEachElementAndKeepsOnlyWhatTheHandlerKeeps)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.xml"));
    const auto put = [&path](const QByteArray& bytes) { writeFile(path, bytes); };
    put("<r><a x=\"1\"><b/><b/></a><c/></r>");
    RecordingHandler whole;
    ASSERT_TRUE(XmlDocument::readStreaming(path, {}, whole));
    // The element a has two children and so has r, yet both end with a count of 0, because each
    // child was released as soon as it ended.
    EXPECT_EQ(whole.events.join(QLatin1Char(' ')), QStringLiteral("+0r +1a +2b -2b:0 +2b -2b:0 -1a:0 +1c -1c:0 -0r:0"));

    // Cut short: strictly a failure; repaired, the open elements end where the input breaks off.
    put("<r><a x=\"1\"><b/><b");
    // This name hides the function strict() inside the test, so the default options are passed as
    // {}.
    RecordingHandler strict;
    QString error;
    EXPECT_FALSE(XmlDocument::readStreaming(path, {}, strict, &error));
    EXPECT_FALSE(error.isEmpty());
    XmlDocument::ReadOptions repair;
    repair.recover = true;
    RecordingHandler repaired;
    ASSERT_TRUE(XmlDocument::readStreaming(path, repair, repaired));
    // Only the end of a is required. What becomes of the half-written b is left open.
    EXPECT_TRUE(repaired.events.join(QLatin1Char(' ')).contains(QStringLiteral("-1a:")))
        << repaired.events.join(QLatin1Char(' ')).toStdString();

    put("<!DOCTYPE q [<!ENTITY a \"aaaa\">]><r>&a;</r>");
    RecordingHandler refused;
    // The repair options do not lift the ban on entity declarations.
    EXPECT_FALSE(XmlDocument::readStreaming(path, repair, refused));
}

namespace {

// Reads every released element's attributes while it is whole, as the user data loader does.
class AttributeRecorder : public XmlStreamHandler {
public:
    // Nothing is read at the start of an element, because its children have not arrived yet and
    // could not be counted.
    void elementStarted(const XmlNode&, int) override { }
    bool elementEnded(const XmlNode& element, int depth) override
    {
        // Only children of the root are recorded and released. Deeper elements must stay until
        // their parent ends, or its child count would be 0, and returning true keeps them.
        if (depth != 1)
            return true;
        QStringList parts { element.name() };
        for (const char* name : { "a", "b", "c" }) {
            const auto value = element.attribute(QString::fromLatin1(name));
            // A missing attribute is recorded as "-", which keeps it apart from an empty one,
            // recorded as an empty field.
            parts.append(value ? *value : QStringLiteral("-"));
        }
        parts.append(QString::number(element.childElementCount()));
        seen.append(parts.join(QLatin1Char('|')));
        return false;
    }
    QStringList seen;
};

} // namespace

// The white space a file is laid out with, put between its elements: none, indentation by spaces and by tabs,
// Windows line ends, and all of these mixed.
class XmlDocumentStreamingLayout : public ::testing::TestWithParam<const char*> { };

TEST_P(XmlDocumentStreamingLayout, ElementsReadAfterReleasedOnesCarryNothingOfThem)
{
    // Released elements are built again from the same memory: long and short values, values with references,
    // more and fewer attributes and children from one element to the next must all read as written, with white
    // space between the elements or without.
    const QList<QByteArray> layouts = QByteArray(GetParam()).split('|');
    // Counts the gaps over the whole file, so a parameter with several layouts uses them in turn
    // from one gap to the next.
    int next = 0;
    // The last character of a layout is its indent and is repeated depth more times: "\n " at
    // depth 2 gives a line break and three spaces. An empty layout stays empty at any depth.
    const auto space = [&layouts, &next](int depth) {
        const QByteArray& layout = layouts.at(next++ % layouts.size());
        return layout.isEmpty() ? layout : layout + layout.right(1).repeated(depth);
    };
    const QString longValue = QStringLiteral("a value long enough to be kept outside the node, %1");
    QByteArray text = "<r>";
    QStringList expected;
    // The length of a, the presence of b and c and the number of children change with periods 3,
    // 2, 5 and 4, so a combination recurs only after 60 elements. Element 4 has a long a, a b, no
    // c and no children; element 5 has a long a, no b, an empty c and one child.
    for (int i = 0; i < 300; ++i) {
        const QString a = i % 3 == 0 ? QString::number(i) : longValue.arg(i);
        QByteArray element = space(1) + "<e a=\"" + a.toUtf8() + "\"";
        QString b = QStringLiteral("-");
        QString c = QStringLiteral("-");
        if (i % 2 == 0) {
            element += " b=\"x &amp; y &lt; &#233;\"";
            b = QStringLiteral("x & y < \u00e9");
        }
        if (i % 5 == 0) {
            element += " c=\"\"";
            // An empty field is expected here and not "-", since the attribute is present.
            c = QString();
        }
        const int children = i % 4;
        element += ">";
        for (int k = 0; k < children; ++k)
            element += space(2) + "<k v=\"" + QByteArray::number(k) + "\">text " + QByteArray::number(i) + "</k>";
        // An element without children gets no gap before its end tag, so it holds no text at all.
        element += (children > 0 ? space(1) : QByteArray()) + "</e>";
        text += element;
        // The fields must follow the order in which AttributeRecorder joins them: name, a, b, c,
        // number of children.
        expected.append(QStringList { QStringLiteral("e"), a, b, c, QString::number(children) }.join(u'|'));
    }
    // White space is also put after the root's end tag, where XML allows it.
    text += space(0) + "</r>" + space(0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.xml"));
    writeFile(path, text);
    AttributeRecorder recorder;
    QString error;
    ASSERT_TRUE(XmlDocument::readStreaming(path, {}, recorder, &error)) << error.toStdString();
    // One comparison covers the values, the order and the number of the elements.
    EXPECT_EQ(recorder.seen, expected);
}

// The bars in the last parameter separate five layouts, one of them empty, that are used in turn.
// The empty first parameter splits into one empty layout and not into an empty list, so the index
// taken modulo the list's size stays valid.
INSTANTIATE_TEST_SUITE_P(
    Layouts, XmlDocumentStreamingLayout, ::testing::Values("", "\n ", "\n\t", "\r\n ", "\n |\r\n\t|| \t\n|\n\n\n "));
