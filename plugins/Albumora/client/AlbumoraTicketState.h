#pragma once

// What a Ticket shares with the fetch behind it. Private to the client library.

#include "plugins/Albumora/client/AlbumoraFeed.h"
#include "plugins/Albumora/client/AlbumoraTicket.h"

#include <QObject>
#include <QPointer>

#include <mutex>

namespace albumora::detail {

struct TicketState {
    std::recursive_mutex lock; // guards everything below; held while a callback runs
    QUrl url; // immutable after the fetch started
    FinishedCallback finished;
    FailedCallback failed;
    QPointer<QObject> context; // on the fetch's thread; owns the reply, so deleting it aborts the fetch
    bool cancelled = false;
    bool done = false;

    // Ends the fetch: the callbacks are dropped (they may hold their receiver) and the reply is aborted on its
    // own thread. Lock held.
    void release();

    // Deliver one outcome, unless the ticket was cancelled or has already answered.
    static void deliverFeed(const std::shared_ptr<TicketState>& state, const Feed& feed);
    static void deliverError(const std::shared_ptr<TicketState>& state, const QVError& error);
    static Ticket ticketFor(const std::shared_ptr<TicketState>& state) { return Ticket(state); }
};

} // namespace albumora::detail
