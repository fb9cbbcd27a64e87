#pragma once

#include <QFlags>
#include <QObject>

#include <mutex>
#include <optional>

// Whether the network can be reached, from the system's network information service (QNetworkInformation).
// A machine without such a service answers Unknown. Tests replace the system's answer with
// setStateForTesting. Made and used on the main thread; state() may be read from any thread.
class Reachability : public QObject {
    Q_OBJECT
public:
    enum class State {
        Unknown, // no service, or the service cannot tell
        NotReachable, // no network at all
        Reachable, // a local network or the internet can be reached
    };
    Q_ENUM(State)

    enum Flag {
        NoFlags = 0,
        TransientConnection = 0x1, // over a link that may come and go (a mobile connection)
        ConnectionRequired = 0x2, // a step is still needed first (a captive portal's sign-in)
    };
    Q_DECLARE_FLAGS(Flags, Flag)
    Q_FLAG(Flags)

    static Reachability& shared();

    State state() const;
    Flags flags() const;
    // Whether a system service answers (false when none loaded; the testing state does not count).
    bool hasBackend() const;

    // Replaces the system's answer until clearStateForTesting; emits reachabilityChanged when it differs.
    void setStateForTesting(State state, Flags flags = NoFlags);
    void clearStateForTesting();

Q_SIGNALS:
    // Emitted on the main thread whenever state() or flags() changes.
    void reachabilityChanged();

private:
    Reachability();
    void attachBackend();
    void updateFromBackend();
    void apply(State state, Flags flags, bool fromTesting);

    struct Status {
        State state = State::Unknown;
        Flags flags;
    };
    mutable std::mutex mLock; // guards everything below
    Status mBackendStatus; // the system's last answer
    std::optional<Status> mTestingStatus; // overrides the system's answer when set
    bool mHasBackend = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Reachability::Flags)
