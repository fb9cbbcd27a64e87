/*
 * Checks the geometry, system-version and image-file helpers against fixed expected values. The
 * size arithmetic is driven by tables: each row goes to a parameterised test, which calls the
 * helper and compares the result in float precision. The image tests write real files into a
 * temporary directory owned by their fixture, then hand the helpers nothing but the path and
 * compare the kind, the dimensions and the decoded picture. A file has to be closed before a
 * helper reads it, so the writing happens in a helper call or an inner scope.
 */
#include "core/QVSharedHelpers.h"
#include "support/OrientedPhoto.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Compared in the helpers' own float precision.
void expectSameSize(const QSizeF& got, const QSizeF& expected)
{
    // Narrowing both sides rounds them alike, and EXPECT_FLOAT_EQ then allows 4 units in the last
    // place. A NaN equals nothing, so it fails here too, which is what the empty-size rows rely
    // on.
    EXPECT_FLOAT_EQ(float(got.width()), float(expected.width()));
    EXPECT_FLOAT_EQ(float(got.height()), float(expected.height()));
}

struct FitCase {
    QSizeF size;
    QSizeF bounds;
    QSizeF expected;
};

class FitTest : public ::testing::TestWithParam<FitCase> { };

TEST_P(FitTest, ShrinksToBoundsKeepingAspect)
{
    const FitCase& c = GetParam();
    // A 300 x 400 size shows why both sides count: cut to width 200 it is still 266.67 high, so
    // the height must bring it down again, to 150 x 200.
    expectSameSize(scaledSize(c.size, c.bounds), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FitTest,
    ::testing::Values(FitCase { { 400, 300 }, { 200, 200 }, { 200, 150 } }, // too wide
        FitCase { { 300, 400 }, { 200, 200 }, { 150, 200 } }, // too wide, then too tall
        FitCase { { 100, 400 }, { 200, 200 }, { 50, 200 } }, // only too tall
        FitCase { { 100, 50 }, { 200, 200 }, { 100, 50 } }, // fits: never enlarged
        FitCase { { 200, 200 }, { 200, 200 }, { 200, 200 } }, // exactly fits
        FitCase { { 1000, 10 }, { 100, 100 }, { 100, 1 } }, // extreme aspect
        FitCase { { 0, 0 }, { 200, 200 }, { 0, 0 } }, // empty stays empty
        FitCase { { 0, 0 }, { -1, -1 }, { 0, 0 } }, // no NaN from an empty size
        FitCase { { 0, 300 }, { 200, 200 }, { 0, 200 } })); // zero width: no aspect to lose

struct LengthCase {
    QSizeF size;
    float length;
    QSizeF expected;
};

class LengthTest : public ::testing::TestWithParam<LengthCase> { };

TEST_P(LengthTest, ScalesLongerSideToLength)
{
    const LengthCase& c = GetParam();
    // The float argument selects the overload that takes a target length instead of bounds. For
    // 400 x 300 and 100 the height is 300 * 100 / 400 = 75; for 50 x 100 and 200 the width is 50 *
    // 200 / 100 = 100.
    expectSameSize(scaledSize(c.size, c.length), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LengthTest,
    ::testing::Values(LengthCase { { 400, 300 }, 100, { 100, 75 } }, // wide: width becomes the length
        LengthCase { { 50, 100 }, 200, { 100, 200 } }, // tall, and it may grow
        LengthCase { { 80, 80 }, 40, { 40, 40 } }, // square
        LengthCase { { 30, 0 }, 60, { 60, 0 } }, // a flat size still scales by its width
        LengthCase { { 0, 0 }, 100, { 0, 0 } })); // empty stays empty, no NaN

struct CentreCase {
    QRectF rect;
    QSizeF size;
    QRectF expected;
};

class CentreTest : public ::testing::TestWithParam<CentreCase> { };

TEST_P(CentreTest, CentresSizeInRect)
{
    const CentreCase& c = GetParam();
    // The origin moves by half the space left over: 10 + (100 - 50) / 2 = 35 in the offset row.
    // When the size is larger than the rectangle the space is negative, as in (100 - 200) / 2 =
    // -50, and the result sticks out evenly on both sides.
    const QRectF got = rectCenteredInRect(c.rect, c.size);
    EXPECT_FLOAT_EQ(float(got.x()), float(c.expected.x()));
    EXPECT_FLOAT_EQ(float(got.y()), float(c.expected.y()));
    expectSameSize(got.size(), c.expected.size());
}

INSTANTIATE_TEST_SUITE_P(Sizes, CentreTest,
    ::testing::Values(CentreCase { { 0, 0, 100, 100 }, { 40, 20 }, { 30, 40, 40, 20 } },
        CentreCase { { 10, 20, 100, 50 }, { 50, 50 }, { 35, 20, 50, 50 } }, // offset origin
        CentreCase { { 0, 0, 100, 100 }, { 200, 50 }, { -50, 25, 200, 50 } }, // larger than the rect
        CentreCase { { 0, 0, 5, 5 }, { 2, 2 }, { 1.5, 1.5, 2, 2 } })); // half-pixel result kept

TEST(SystemVersion, OlderThanLeapordIsNo)
{
    EXPECT_FALSE(isLeapordOrLaterSystemVersion(0x104B)); // 10.4.11
    // The last value below the 0x1050 threshold, so a comparison that is off by one shows here.
    EXPECT_FALSE(isLeapordOrLaterSystemVersion(0x104F));
    EXPECT_TRUE(isLeapordOrLaterSystemVersion(0x1050)); // 10.5
    EXPECT_TRUE(isLeapordOrLaterSystemVersion(0x1068));
    EXPECT_FALSE(isLeapordOrLaterSystemVersion(0)); // failed query
}

TEST(SystemVersion, ThisSystemTakesTheNewerPaths)
{
    EXPECT_TRUE(isRunningLeapord()); // this system has every feature the newer paths need
}

TEST(SystemVersion, SameAnswerOnEveryThread)
{
    // The workers only count, and the assertion is left to the main thread. The counter is atomic
    // because eight threads may raise it at once.
    std::atomic<int> yes { 0 };
    std::vector<std::thread> threads;
    threads.reserve(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&yes] {
            if (isRunningLeapord())
                ++yes;
        });
    // Joining comes before the count is read, so no increment can be missed; a std::thread
    // destroyed while still joinable would also end the process.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(yes.load(), 8);
}

class ImageFileTest : public ::testing::Test {
protected:
    QString write(const QString& name, const char* format, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QString path = dir.filePath(name);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        // After a failed save the path is still returned, and the caller's checks fail in turn.
        EXPECT_TRUE(image.save(path, format)) << name.toStdString();
        return path;
    }

    // googletest builds a new fixture for each test, so each starts with an empty directory, which
    // is removed with the fixture.
    QTemporaryDir dir;
};

TEST_F(ImageFileTest, KindAndSizeFromContent)
{
    struct Case {
        QString name;
        const char* format;
        // Sizes such as 37 x 21 are not square, so width and height swapped by the reader would be
        // noticed.
        QSize size;
        QString kind;
    };
    const Case cases[] = {
        { QStringLiteral("a.png"), "PNG", { 37, 21 }, QStringLiteral("png") },
        { QStringLiteral("b.jpg"), "JPEG", { 64, 48 }, QStringLiteral("jpeg") },
        { QStringLiteral("c.bmp"), "BMP", { 3, 200 }, QStringLiteral("bmp") },
        { QStringLiteral("d.gif.png"), "PNG", { 1, 1 }, QStringLiteral("png") },
        // A misleading name: the content decides.
        { QStringLiteral("e.jpg"), "PNG", { 12, 34 }, QStringLiteral("png") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = write(c.name, c.format, c.size);
        EXPECT_EQ(getImageKind(path), c.kind);
        EXPECT_EQ(getDimensionsForImageAtPath(path), QSizeF(c.size));
    }
}

TEST_F(ImageFileTest, PhotosAreMeasuredAndDecodedUpright)
{
    // Four times as wide as high, so a turn cannot be missed. A turned photo stands 40 x 160 and
    // fits 80 x 40 at a quarter, 10 x 40; an unturned one fits at half, 80 x 20. Fitting before
    // turning would give 20 x 80 instead, which is too high for the bounds.
    const QSize stored(160, 40);
    for (const qvtest::Orientation& o : qvtest::allOrientations()) {
        SCOPED_TRACE(o.tag);
        const QString path = dir.filePath(QStringLiteral("o%1.jpg").arg(o.tag));
        ASSERT_TRUE(qvtest::writeOrientedJpeg(path, stored, o.tag));
        const QSize upright = qvtest::uprightSize(o, stored);
        EXPECT_EQ(getDimensionsForImageAtPath(path), QSizeF(upright));
        EXPECT_TRUE(qvtest::standsUpright(readUprightImage(path), o, upright));
        // Bounds are the upright photo's: a wide screen fits a turned photo by its height.
        EXPECT_TRUE(
            qvtest::standsUpright(readUprightImage(path, { 80, 40 }), o, o.turned ? QSize(10, 40) : QSize(80, 20)));
        EXPECT_TRUE(qvtest::standsUpright(readUprightImage(path, { 400, 400 }), o, upright)); // never enlarged
    }
}

TEST_F(ImageFileTest, UnreadableGivesNullAndZero)
{
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("just some words, not an image\n");
    }
    const QString empty = dir.filePath(QStringLiteral("empty.jpg"));
    {
        // Opening for writing is enough to create the file, which stays at zero length.
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Five ways to have no picture: text under a picture's name, a file without bytes, a path that
    // does not exist, a directory, and a null string.
    const QString paths[] = { text, empty, dir.filePath(QStringLiteral("missing.png")), dir.path(), QString() };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(getImageKind(path).isNull());
        // Zero by zero is asked for explicitly, since a default QSizeF is -1 x -1 and would not
        // compare equal.
        EXPECT_EQ(getDimensionsForImageAtPath(path), QSizeF(0, 0));
        EXPECT_TRUE(readUprightImage(path, { 64, 64 }).isNull());
    }
}

} // namespace
