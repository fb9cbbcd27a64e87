/*
 * Ends a fetch by whichever comes first under the state's lock, a feed, an error or a cancel;
 * later deliveries find a flag set and return. Every ending drops the callbacks and the context
 * through release().
 */
#include "plugins/Albumora/client/AlbumoraTicket.h"

#include "plugins/Albumora/client/AlbumoraTicketState.h"

namespace albumora {

namespace detail {

void TicketState::release()
{
    finished = nullptr;
    failed = nullptr;
    if (context) {
        // Deletion is only posted to the context's own thread, so a cancel from another thread may
        // come through here.
        context->deleteLater();
        context = nullptr;
    }
}

void TicketState::deliverFeed(const std::shared_ptr<TicketState>& state, const Feed& feed)
{
    std::lock_guard<std::recursive_mutex> guard(state->lock);
    if (state->cancelled || state->done)
        return;
    state->done = true;
    // Taken out before release() empties the field, so the function outlives the call even if it
    // cancels its own ticket.
    const FinishedCallback callback = std::move(state->finished);
    state->release();
    if (callback)
        callback(Ticket(state), feed);
}

void TicketState::deliverError(const std::shared_ptr<TicketState>& state, const QVError& error)
{
    std::lock_guard<std::recursive_mutex> guard(state->lock);
    if (state->cancelled || state->done)
        return;
    state->done = true;
    const FailedCallback callback = std::move(state->failed);
    state->release();
    if (callback)
        callback(Ticket(state), error);
}

} // namespace detail

Ticket::Ticket(std::shared_ptr<detail::TicketState> state)
    : d(std::move(state))
{
}

void Ticket::cancel() const
{
    if (!d)
        return;
    std::lock_guard<std::recursive_mutex> guard(d->lock);
    if (d->cancelled)
        return;
    // Also set after an outcome was delivered, so a ticket can be both finished and cancelled.
    d->cancelled = true;
    d->release();
}

bool Ticket::isCancelled() const
{
    if (!d)
        return false;
    std::lock_guard<std::recursive_mutex> guard(d->lock);
    return d->cancelled;
}

bool Ticket::isFinished() const
{
    if (!d)
        return false;
    std::lock_guard<std::recursive_mutex> guard(d->lock);
    return d->done;
}

QUrl Ticket::url() const
{
    return d ? d->url : QUrl();
}

} // namespace albumora
