#pragma once

#include "core/contract/QVError.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace albumora {

class Feed;
class Ticket;

// Outcomes of a fetch, called on the thread that started it. At most one of them comes, exactly once unless the
// ticket is cancelled first.
using FinishedCallback = std::function<void(const Ticket& ticket, const Feed& feed)>;
using FailedCallback = std::function<void(const Ticket& ticket, const QVError& error)>;

namespace detail {
struct TicketState;
}

// One fetch started by a Service: a cheap handle that compares equal to its copies. cancel() may be called from
// any thread; once it has returned, no callback of this fetch is running or will come (a callback that is
// running on the fetch's thread is waited for). The callbacks run while the ticket holds its own lock, so a
// callback may cancel its own ticket, but nobody may cancel a ticket while holding a lock its callback takes.
class Ticket {
public:
    Ticket() = default;

    bool isNull() const { return !d; }
    void cancel() const;
    bool isCancelled() const;
    // An outcome was delivered (or is being delivered).
    bool isFinished() const;
    QUrl url() const;

    friend bool operator==(const Ticket& a, const Ticket& b) { return a.d == b.d; }

private:
    friend struct detail::TicketState;
    friend class Service;
    explicit Ticket(std::shared_ptr<detail::TicketState> state);

    std::shared_ptr<detail::TicketState> d;
};

} // namespace albumora
