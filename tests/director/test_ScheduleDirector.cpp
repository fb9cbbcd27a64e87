// The scheduled-download director with a clock the test sets and a recording daemon: which entry fires when,
// how far it moves on, what the daemon is told, and the clock-change, idle and notification paths.

#include "director/DirectorTestKit.h"
#include "support/TestUtil.h"

#include "core/QVAggregateController.h"
#include "core/QVFavoriteAggregate.h"
#include "core/QVScheduleDownloadDirector.h"
#include "core/QVScheduleHelper.h"
#include "core/QVTimerChangeNotif.h"
#include "core/QVWallClockTimer.h"
#include "core/contract/QVSmartFolderRules.h"
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace directortest;
namespace R = QVSmartFolderRules;

namespace {

// A zone with summer time, so the table can show that repeats keep the time of day and not a fixed
// number of hours.
const QTimeZone kBerlin(QByteArrayLiteral("Europe/Berlin"));

// A wall-clock time in Berlin. The years lie ahead, so the director's real timer never fires by itself while the
// test's clock says otherwise.
QDateTime berlin(int year, int month, int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), kBerlin);
}

// Holds what a director needs from outside: the time, the recording daemon and the list of started
// downloads. A director checks its list while it is constructed, so a test fills these members
// first, makes the director, then moves the clock and triggers a check by hand.
class DirectorTest : public ::testing::Test {
protected:
    // On a system without time zone data the zone would be invalid and the dates below
    // meaningless, so the test stops here.
    void SetUp() override { ASSERT_TRUE(kBerlin.isValid()); }

    // The clock is read through this on every call, so a later assignment to it counts. The daemon
    // pointer is copied at once: a test that wants another daemon replaces the member before
    // calling.
    std::unique_ptr<QVScheduleDownloadDirector> makeDirector()
    {
        QVScheduleDownloadDirector::Options options;
        options.clock = [this] { return clock; };
        options.zone = kBerlin;
        options.daemon = daemon;
        options.startDownload = [this](const QString& key) { started.append(key); };
        options.wakeBus = QDBusConnection(QStringLiteral("quorvel-no-bus"));
        return std::make_unique<QVScheduleDownloadDirector>(&source, std::move(options));
    }

    // One comparison checks both that the timer runs and its date: with no timer, or a stopped
    // one, the result is an invalid date, which equals no date a test expects.
    static QDateTime armedFor(const QVScheduleDownloadDirector& director)
    {
        const QVWallClockTimer* timer = director.scheduleTimerRef();
        return timer && timer->isActive() ? timer->fireDate() : QDateTime();
    }

    QDateTime clock = berlin(2050, 5, 1, 12);
    // Shared with the director, so the records can still be read after the director is destroyed.
    std::shared_ptr<FakeDaemon> daemon = std::make_shared<FakeDaemon>();
    QStringList started;
    QObject source;
};

// One entry the daemon hands over at start, checked at `now`.
struct AdvanceCase {
    // Also becomes the test's name, so it must stay unique after other characters are turned into
    // underscores.
    const char* name;
    // Bits that can be combined: kScheduleNow with kScheduleOnce makes an entry with two dates.
    int option;
    QList<QDateTime> dates;
    QDateTime now;
    int starts; // downloads started
    QDateTime next; // the entry's first date afterwards; invalid when the entry is gone
};

// Without this GoogleTest would print the raw bytes of the row in a failure.
void PrintTo(const AdvanceCase& row, std::ostream* os)
{
    *os << row.name;
}

class DirectorAdvance : public DirectorTest, public ::testing::WithParamInterface<AdvanceCase> { };

// The whole check happens in the constructor, as at a start of the application after the date has
// passed; no timer takes part. A row with a next date expects one entry left and the timer on it,
// a row without one expects an empty list and no running timer.
TEST_P(DirectorAdvance, FiresOnceAndMovesOnToTheNextDateAfterNow)
{
    const AdvanceCase& row = GetParam();
    daemon->held = { entry(QStringLiteral("Aggregate1"), row.option, row.dates) };
    clock = row.now;
    const auto director = makeDirector();

    EXPECT_EQ(started.size(), row.starts);
    // The count alone would not show that the right key was started.
    EXPECT_TRUE(started.isEmpty() || started == QStringList { QStringLiteral("Aggregate1") });
    if (row.next.isValid()) {
        ASSERT_EQ(director->scheduleDownloads().size(), 1);
        EXPECT_EQ(director->scheduleDownloads().constFirst().dateofDownload(), row.next);
        EXPECT_EQ(director->scheduleDownloads().constFirst().dateofDownload().toTimeZone(kBerlin).time(),
            row.next.toTimeZone(kBerlin).time());
        // The timer has to follow the date the entry moved to, not the one it had when the daemon
        // handed it over.
        EXPECT_EQ(armedFor(*director), row.next);
    } else {
        EXPECT_TRUE(director->scheduleDownloads().isEmpty());
        EXPECT_FALSE(armedFor(*director).isValid());
    }
    // Whatever fired, the daemon heard of the outcome before the download started.
    if (row.starts > 0) {
        ASSERT_FALSE(daemon->updates.isEmpty());
        EXPECT_EQ(daemon->updates.constLast(), director->scheduleDownloads());
    }
}

// The next date is counted from the original one and is the first after now. Monthly from 31
// January, checked on 15 March: 28 February has passed, and the result is 31 March, not 28 March,
// so the short month does not stick. Weekly from 1 May 7:30, checked on 23 May at 8:00: 8, 15 and
// 22 May are skipped and 29 May is next. However many dates were missed, a due entry starts one
// download, even when "now and once" has two passed dates.
INSTANTIATE_TEST_SUITE_P(Table, DirectorAdvance,
    ::testing::Values(
        // Due at exactly now; the spring change makes the day 23 hours long, the time of day stays.
        AdvanceCase { "daily across the spring change", R::kScheduleDaily, { berlin(2050, 3, 26, 9) },
            berlin(2050, 3, 26, 9), 1, berlin(2050, 3, 27, 9) },
        AdvanceCase { "weekly across the autumn change", R::kScheduleWeekly, { berlin(2050, 10, 26, 9) },
            berlin(2050, 10, 26, 9, 0, 5), 1, berlin(2050, 11, 2, 9) },
        AdvanceCase { "monthly from a month end", R::kScheduleMonthly, { berlin(2050, 1, 31, 20) },
            berlin(2050, 1, 31, 20), 1, berlin(2050, 2, 28, 20) },
        AdvanceCase { "monthly month end missed twice", R::kScheduleMonthly, { berlin(2050, 1, 31, 20) },
            berlin(2050, 3, 15, 8), 1, berlin(2050, 3, 31, 20) },
        // The machine was off for most of a year: one download, not one per missed day.
        AdvanceCase { "daily missed 300 times", R::kScheduleDaily, { berlin(2049, 6, 1, 9) }, berlin(2050, 3, 28, 12),
            1, berlin(2050, 3, 29, 9) },
        AdvanceCase { "daily due yesterday", R::kScheduleDaily, { berlin(2050, 5, 9, 9) }, berlin(2050, 5, 10, 10), 1,
            berlin(2050, 5, 11, 9) },
        AdvanceCase { "weekly missed three weeks", R::kScheduleWeekly, { berlin(2050, 5, 1, 7, 30) },
            berlin(2050, 5, 23, 8), 1, berlin(2050, 5, 29, 7, 30) },
        AdvanceCase { "once", R::kScheduleOnce, { berlin(2050, 5, 10, 9) }, berlin(2050, 5, 10, 9), 1, {} },
        AdvanceCase { "now and once, both passed", R::kScheduleNow | R::kScheduleOnce,
            { berlin(2050, 5, 10, 8), berlin(2050, 5, 10, 9) }, berlin(2050, 5, 10, 10), 1, {} },
        AdvanceCase { "now and once, the later one ahead", R::kScheduleNow | R::kScheduleOnce,
            { berlin(2050, 5, 10, 8), berlin(2050, 5, 12, 9) }, berlin(2050, 5, 10, 10), 1, berlin(2050, 5, 12, 9) },
        AdvanceCase { "not yet due", R::kScheduleDaily, { berlin(2050, 5, 11, 9) }, berlin(2050, 5, 11, 8, 59, 59), 0,
            berlin(2050, 5, 11, 9) },
        // Nothing to fire and nothing to move on: dropped, not kept forever.
        AdvanceCase { "no known repeat bit", 2, { berlin(2050, 5, 10, 9) }, berlin(2050, 5, 10, 10), 0, {} },
        AdvanceCase { "no date", R::kScheduleDaily, {}, berlin(2050, 5, 10, 10), 0, {} }),
    [](const ::testing::TestParamInfo<AdvanceCase>& row) {
        // GoogleTest accepts letters, digits and underscores here, so "now and once, both passed"
        // becomes now_and_once__both_passed.
        std::string name = row.param.name;
        for (char& c : name) {
            // isalnum is undefined for negative values, which a plain char may hold, hence the
            // cast.
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

TEST_F(DirectorTest, KeepsTheListSortedAndFiresOnlyTheFirstEntryWhenItsTimerFires)
{
    // Handed over as c, a, b, while the dates run a, b, c.
    daemon->held = { entry(QStringLiteral("c"), R::kScheduleOnce, { berlin(2050, 5, 12, 9) }),
        entry(QStringLiteral("a"), R::kScheduleDaily, { berlin(2050, 5, 10, 9) }),
        entry(QStringLiteral("b"), R::kScheduleWeekly, { berlin(2050, 5, 11, 8) }) };
    const auto director = makeDirector();
    EXPECT_EQ(keysOf(director->scheduleDownloads()),
        (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }));
    EXPECT_EQ(armedFor(*director), berlin(2050, 5, 10, 9));
    EXPECT_TRUE(started.isEmpty());

    // The timer comes at its date: "a" fires and moves behind "b".
    clock = berlin(2050, 5, 10, 9);
    // The real timer waits for 2050, so the test emits its signal. The clock has to be set first,
    // because the check reads it to decide what is due.
    Q_EMIT director->scheduleTimerRef()->timeout();
    EXPECT_EQ(started, QStringList { QStringLiteral("a") });
    EXPECT_EQ(keysOf(director->scheduleDownloads()),
        (QStringList { QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c") }));
    // "a" moved from 10 May to 11 May at 9:00, one hour behind "b" at 8:00, so the timer now waits
    // for "b".
    EXPECT_EQ(armedFor(*director), berlin(2050, 5, 11, 8));
    ASSERT_FALSE(daemon->updates.isEmpty());
    EXPECT_EQ(keysOf(daemon->updates.constLast()), keysOf(director->scheduleDownloads()));

    // Several entries due together fire in date order, each once.
    clock = berlin(2050, 5, 12, 10);
    Q_EMIT director->scheduleTimerRef()->timeout();
    // Due by 12 May at 10:00 are b (11 May 8:00), a (11 May 9:00) and c (12 May 9:00). "a" also
    // passed 12 May at 9:00 but starts just once and moves to 13 May; "b" goes to 18 May, and "c",
    // a single date, is dropped.
    EXPECT_EQ(
        started, (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c") }));
    EXPECT_EQ(keysOf(director->scheduleDownloads()), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(armedFor(*director), berlin(2050, 5, 13, 9));
}

TEST_F(DirectorTest, ClockChangeChecksAgainAndRearmsTheTimer)
{
    daemon->held = { entry(QStringLiteral("daily"), R::kScheduleDaily, { berlin(2050, 5, 2, 9) }),
        entry(QStringLiteral("later"), R::kScheduleOnce, { berlin(2050, 6, 1, 9) }) };
    const auto director = makeDirector();
    ASSERT_EQ(armedFor(*director), berlin(2050, 5, 2, 9));
    // This is the timer that watches for clock changes, not the one armed for the next download.
    QVWallClockTimer* clockWatch = director->timerChangeNotif()->dateChangeEventHandlerRef();
    // The step is told through an offset of the test's own, as the kernel's report would find it.
    qint64 offsetMs = 0;
    clockWatch->setClockOffset([&offsetMs] { return offsetMs; });

    // Set back: nothing is due, the timer stays on the entry's date.
    clock = berlin(2050, 4, 20, 12);
    offsetMs -= 12 * 86400 * 1000LL;
    // Called by hand in place of the system's notice. Clock and offset are both changed before it,
    // since the check it sets off reads the new time.
    clockWatch->clockWasSet();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(armedFor(*director), berlin(2050, 5, 2, 9));

    // Set forward past three of its dates: it fires once at once, and the timer moves to its next date.
    clock = berlin(2050, 5, 4, 12);
    // From 20 April to 4 May is 14 days.
    offsetMs += 14 * 86400 * 1000LL;
    clockWatch->clockWasSet();
    // The dates of 2, 3 and 4 May at 9:00 have all passed by 4 May at 12:00: one start covers
    // them, and 5 May is next.
    EXPECT_EQ(started, QStringList { QStringLiteral("daily") });
    EXPECT_EQ(armedFor(*director), berlin(2050, 5, 5, 9));
    ASSERT_FALSE(daemon->updates.isEmpty());
    EXPECT_EQ(keysOf(daemon->updates.constLast()), (QStringList { QStringLiteral("daily"), QStringLiteral("later") }));
}

TEST_F(DirectorTest, ADateFarAheadArmsTheTimerForExactlyThatDate)
{
    // Months beyond what a millisecond interval in an int can hold.
    const QDateTime far = clock.addDays(400).addMSecs(250);
    daemon->held = { entry(QStringLiteral("far"), R::kScheduleMonthly, { far }) };
    const auto director = makeDirector();
    EXPECT_EQ(armedFor(*director), far);
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(DirectorTest, FiresWhenTheRealTimerComes)
{
    // The system clock this time, and a date just ahead.
    QVScheduleDownloadDirector::Options options;
    options.daemon = daemon;
    options.startDownload = [this](const QString& key) { started.append(key); };
    options.wakeBus = QDBusConnection(QStringLiteral("quorvel-no-bus"));
    const QDateTime soon = QDateTime::currentDateTime().addMSecs(150);
    daemon->held = { entry(QStringLiteral("soon"), R::kScheduleOnce, { soon }) };
    QVScheduleDownloadDirector director(nullptr, std::move(options));
    EXPECT_TRUE(started.isEmpty());
    // The wait runs the event loop, without which the timer could not fire.
    ASSERT_TRUE(qvtest::waitUntil([&] { return !started.isEmpty(); }));
    EXPECT_EQ(started, QStringList { QStringLiteral("soon") });
    EXPECT_TRUE(director.scheduleDownloads().isEmpty());
    // The single entry was used up, and with an empty list the timer must stand still rather than
    // keep its old date.
    EXPECT_FALSE(director.scheduleTimerRef()->isActive());
}

TEST_F(DirectorTest, ADueCollectionStartsThroughTheRegistryAndAMissingOneStillMovesOn)
{
    auto registry = std::make_shared<FakeRegistry>();
    // Set before the director exists, because the entries are already due and start in its
    // constructor. The registry is global, so it has to be taken out again at the end of the test.
    QVAggregateRegistryInterface::setAggregateRegistry(registry);
    auto favorites = std::make_shared<QVFavoriteAggregate>();
    favorites->initWithInfo({ { kAggrKey, QStringLiteral("Fav") }, { kAggrType, QVAggregate::kFavoriteAggregate },
        { kAggrCategory, QVAggregate::kMixedCategory }, { kAggrName, QStringLiteral("Favourites") } });
    // Starts out as scheduled, so the state read below can be downloading only if something
    // changed it.
    favorites->setScheduledDownloadState(QVScheduleHelper::kScheduled);

    daemon->held = { entry(QStringLiteral("Fav"), R::kScheduleDaily, { berlin(2050, 5, 1, 9) }),
        entry(QStringLiteral("Gone"), R::kScheduleWeekly, { berlin(2050, 5, 1, 10) }) };
    // No startDownload is given, so the director uses its own way of starting a collection, which
    // is what this test is after.
    QVScheduleDownloadDirector::Options options;
    options.clock = [this] { return clock; };
    options.zone = kBerlin;
    options.daemon = daemon;
    options.wakeBus = QDBusConnection(QStringLiteral("quorvel-no-bus"));
    {
        QVScheduleDownloadDirector director(nullptr, std::move(options));
        EXPECT_EQ(favorites->scheduledDownloadState(), QVScheduleHelper::kDownloading);
        // No collection was made for "Gone", yet its entry advances like the other: from 1 May at
        // 10:00 by a week to 8 May. If it stayed on its passed date, it would be due again at
        // every check.
        EXPECT_EQ(
            keysOf(director.scheduleDownloads()), (QStringList { QStringLiteral("Fav"), QStringLiteral("Gone") }));
        EXPECT_EQ(director.scheduleDownloads().at(0).dateofDownload(), berlin(2050, 5, 2, 9));
        EXPECT_EQ(director.scheduleDownloads().at(1).dateofDownload(), berlin(2050, 5, 8, 10));
    }
    // No ASSERT stands between setting the registry and this line, so a failed check cannot leave
    // the registry behind for the next test.
    QVAggregateRegistryInterface::setAggregateRegistry(nullptr);
}

TEST_F(DirectorTest, SchedulesFollowTheCreateEditAndRemoveNotifications)
{
    auto favorites = std::make_shared<QVFavoriteAggregate>();
    favorites->setInfo({ { kAggrKey, QStringLiteral("Fav") }, { kAggrType, QVAggregate::kFavoriteAggregate } });
    const auto setActions
        = [&](const QVariantList& actions) { favorites->addAggregateAttributeForKey(actions, R::kActions); };
    const auto later = [](int option, const QDateTime& time) {
        return QVariantMap { { R::kActionKey, R::kActionDownloadLater }, { R::kDownloadOptionKey, option },
            { R::kDownloadTime, time } };
    };
    // Holds a pointer to the same collection, not a copy, so the map can be posted again after
    // setActions and carries the new actions.
    const QVariantMap aggregateInfo { { kScheduleAggregate,
        QVariant::fromValue(std::static_pointer_cast<QVAggregate>(favorites)) } };
    daemon->held = { entry(QStringLiteral("Other"), R::kScheduleOnce, { berlin(2050, 5, 20, 9) }) };
    const auto director = makeDirector();
    NotificationCenter& center = NotificationCenter::defaultCenter();

    setActions({ later(R::kDownloadWeekly, berlin(2050, 5, 3, 18)) });
    center.post(kQVScheduleDidCreateNotification, {}, aggregateInfo);
    EXPECT_EQ(keysOf(director->scheduleDownloads()), (QStringList { QStringLiteral("Fav"), QStringLiteral("Other") }));
    // The action's kDownloadWeekly has been turned into the entry's kScheduleWeekly; the two sets
    // of constants are kept apart.
    EXPECT_EQ(director->scheduleDownloads().constFirst().downloadOption(), int(R::kScheduleWeekly));
    EXPECT_EQ(armedFor(*director), berlin(2050, 5, 3, 18));
    EXPECT_EQ(daemon->updates.constLast(), director->scheduleDownloads());

    // A second schedule for the same collection replaces the first; "now" fires at once (dated by our clock).
    setActions(
        { QVariantMap { { R::kActionKey, R::kActionDownloadNow } }, later(R::kDownloadOnce, berlin(2050, 6, 1, 9)) });
    // The order of the steps counts: the director reads the actions when the notification comes,
    // so they are set before the post.
    center.post(kQVScheduleDidEditNotification, {}, aggregateInfo);
    EXPECT_EQ(started, QStringList { QStringLiteral("Fav") });
    EXPECT_EQ(keysOf(director->scheduleDownloads()), (QStringList { QStringLiteral("Other"), QStringLiteral("Fav") }));
    // The "now" date was used up by the start, so 1 June is the one date left, which also puts Fav
    // behind Other at 20 May.
    EXPECT_EQ(director->scheduleDownloads().at(1).scheduledDates(), QList<QDateTime> { berlin(2050, 6, 1, 9) });
    EXPECT_EQ(armedFor(*director), berlin(2050, 5, 20, 9));

    // Removed: the daemon hears of it at once and the timer follows the new first entry.
    const qsizetype updatesBefore = daemon->updates.size();
    // A removal names the collection by its key alone, while create and edit carry the collection
    // itself.
    center.post(QStringLiteral("QVScheduleDidRemoveNotification"), {}, { { kAggrKey, QStringLiteral("Other") } });
    EXPECT_EQ(keysOf(director->scheduleDownloads()), QStringList { QStringLiteral("Fav") });
    EXPECT_GT(daemon->updates.size(), updatesBefore);
    EXPECT_EQ(keysOf(daemon->updates.constLast()), QStringList { QStringLiteral("Fav") });
    EXPECT_EQ(armedFor(*director), berlin(2050, 6, 1, 9));

    // Edited to actions without any download: the schedule goes.
    setActions({ QVariantMap { { R::kActionKey, R::kActionCreateSlideshow } }, QVariantMap { { R::kActionKey, 7 } } });
    // An edit that leaves no download action works like a removal, and the daemon is sent the
    // empty list; otherwise it would keep the old entry and fire it later.
    center.post(kQVScheduleDidEditNotification, {}, aggregateInfo);
    EXPECT_TRUE(director->scheduleDownloads().isEmpty());
    EXPECT_FALSE(armedFor(*director).isValid());
    EXPECT_TRUE(daemon->updates.constLast().isEmpty());

    // Not a collection with a schedule: ignored.
    center.post(kQVScheduleDidCreateNotification, {}, { { kScheduleAggregate, QStringLiteral("Fav") } });
    EXPECT_TRUE(director->scheduleDownloads().isEmpty());
}

TEST_F(DirectorTest, TheTwentiethIdleCallMirrorsTheList)
{
    daemon->held = { entry(QStringLiteral("a"), R::kScheduleDaily, { berlin(2050, 5, 2, 9) }) };
    const auto director = makeDirector();
    ASSERT_TRUE(daemon->updates.isEmpty());
    // Counts from 1, so it stops one call short of the mirroring.
    for (int call = 1; call < QVScheduleDownloadDirector::kIdleCallsPerUpdate; ++call)
        director->onIdleTask();
    EXPECT_TRUE(daemon->updates.isEmpty());
    // This call completes the round. The list goes out although nothing in it changed.
    director->onIdleTask();
    ASSERT_EQ(daemon->updates.size(), 1);
    EXPECT_EQ(daemon->updates.constFirst(), director->scheduleDownloads());
    // A full round is needed again, which shows that the count starts over after each mirroring.
    for (int call = 0; call < QVScheduleDownloadDirector::kIdleCallsPerUpdate; ++call)
        director->onIdleTask();
    EXPECT_EQ(daemon->updates.size(), 2);
}

TEST_F(DirectorTest, WithoutADaemonItKeepsTheScheduleAndTakesTheDaemonsListLater)
{
    // Set before the director is made, so its first get fails and none of the held entries reach
    // it.
    daemon->available = false;
    daemon->held = { entry(QStringLiteral("theirs"), R::kScheduleWeekly, { berlin(2050, 5, 9, 9) }),
        entry(QStringLiteral("removed here"), R::kScheduleDaily, { berlin(2050, 5, 2, 9) }),
        entry(QStringLiteral("mine"), R::kScheduleDaily, { berlin(2050, 5, 2, 9) }) };
    const auto director = makeDirector();
    EXPECT_TRUE(director->scheduleDownloads().isEmpty());

    auto favorites = std::make_shared<QVFavoriteAggregate>();
    favorites->setInfo({ { kAggrKey, QStringLiteral("mine") }, { kAggrType, QVAggregate::kFavoriteAggregate } });
    favorites->addAggregateAttributeForKey(
        QVariantList { QVariantMap { { R::kActionKey, R::kActionDownloadLater },
            { R::kDownloadOptionKey, R::kDownloadOnce }, { R::kDownloadTime, berlin(2050, 5, 3, 9) } } },
        R::kActions);
    NotificationCenter::defaultCenter().post(kQVScheduleDidCreateNotification, {},
        { { kScheduleAggregate, QVariant::fromValue(std::static_pointer_cast<QVAggregate>(favorites)) } });
    // The director has no such entry in its list at this point. It still has to remember the
    // removal, or the daemon's older entry would bring the schedule back later.
    NotificationCenter::defaultCenter().post(
        QStringLiteral("QVScheduleDidRemoveNotification"), {}, { { kAggrKey, QStringLiteral("removed here") } });
    EXPECT_EQ(keysOf(director->scheduleDownloads()), QStringList { QStringLiteral("mine") });
    EXPECT_EQ(armedFor(*director), berlin(2050, 5, 3, 9));

    // Fires on its own.
    clock = berlin(2050, 5, 3, 9);
    // The timer runs without a daemon too; the missing connection must not hold back a download.
    Q_EMIT director->scheduleTimerRef()->timeout();
    EXPECT_EQ(started, QStringList { QStringLiteral("mine") });
    EXPECT_TRUE(director->scheduleDownloads().isEmpty());
    EXPECT_FALSE(director->isDaemonConnected());

    // The daemon turns up: the next mirroring takes its list. Its entries for collections decided here are old.
    daemon->available = true;
    for (int call = 0; call < QVScheduleDownloadDirector::kIdleCallsPerUpdate; ++call)
        director->onIdleTask();
    EXPECT_TRUE(director->isDaemonConnected());
    // Of the daemon's three entries just "theirs" is taken. "removed here" was removed and "mine"
    // was rescheduled and has already fired, so the decisions made here win over the daemon's
    // older list.
    EXPECT_EQ(keysOf(director->scheduleDownloads()), QStringList { QStringLiteral("theirs") });
    ASSERT_FALSE(daemon->updates.isEmpty());
    // The merged list is sent back, so the daemon drops the two outdated entries as well.
    EXPECT_EQ(daemon->updates.constLast(), director->scheduleDownloads());
    EXPECT_EQ(armedFor(*director), berlin(2050, 5, 9, 9));
}

TEST_F(DirectorTest, LosingControlTakesTheScheduleBackOnceBetweenIdleMirrorings)
{
    daemon->held = { entry(QStringLiteral("kept"), R::kScheduleWeekly, { berlin(2050, 6, 1, 9) }) };
    const auto director = makeDirector();
    ASSERT_TRUE(director->isDaemonConnected());
    // Later counts are compared with this one, so the test does not depend on how many gets the
    // start needs.
    const int getsAtStart = daemon->gets;

    daemon->takeControlAway();
    // The director reacts from the event loop and not inside takeControlAway, so the test has to
    // wait for it.
    ASSERT_TRUE(qvtest::waitUntil([&] { return director->isDaemonConnected(); }));
    // One get took the schedule back, and the update after it returned the list the director
    // already had.
    EXPECT_EQ(daemon->gets, getsAtStart + 1);
    ASSERT_FALSE(daemon->updates.isEmpty());
    EXPECT_EQ(keysOf(daemon->updates.constLast()), QStringList { QStringLiteral("kept") });

    // Taken away again at once: the director waits for its next idle mirroring rather than fight over it.
    daemon->takeControlAway();
    QCoreApplication::processEvents(); // the reaction is queued
    EXPECT_FALSE(director->isDaemonConnected());
    for (int call = 0; call < QVScheduleDownloadDirector::kIdleCallsPerUpdate; ++call)
        director->onIdleTask();
    EXPECT_TRUE(director->isDaemonConnected());
    // One more get than after the first loss: the second loss caused none by itself, and the idle
    // round caused exactly one. Without this limit two programs could take the schedule from each
    // other endlessly.
    EXPECT_EQ(daemon->gets, getsAtStart + 2);
}

TEST_F(DirectorTest, HandsTheListBackAtTheEndWithTheRelaunchFlag)
{
    for (const bool relaunch : { false, true }) {
        // A new daemon for each round, so no record of the first hand-back can pass for the
        // second.
        daemon = std::make_shared<FakeDaemon>();
        daemon->held = { entry(QStringLiteral("a"), R::kScheduleDaily, { berlin(2050, 5, 2, 9) }) };
        auto director = makeDirector();
        EXPECT_FALSE(director->relaunchMode());
        director->setRelaunchMode(relaunch);
        // Copied while the director still exists, because the next line destroys it and with that
        // hands the list back.
        const QList<QVScheduleDownload> list = director->scheduleDownloads();
        director.reset();
        // Stops the test before the line below reads an optional that holds nothing.
        ASSERT_TRUE(daemon->handedBack.has_value());
        EXPECT_EQ(*daemon->handedBack, list);
        EXPECT_EQ(daemon->handedBackWithLaunch, relaunch);
    }
    // Without a daemon nothing can be handed back, and the end is quiet.
    daemon = std::make_shared<FakeDaemon>();
    daemon->available = false;
    // The director is made and destroyed in one statement; its end must cope with a daemon that
    // never answered.
    makeDirector().reset();
    EXPECT_FALSE(daemon->handedBack.has_value());
}

} // namespace
