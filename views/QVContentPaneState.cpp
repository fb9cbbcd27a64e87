/*
 * Drops repeated pane states and stores a new one before emitting, so slots that read published()
 * see it.
 */
#include "views/QVContentPaneState.h"

void QVContentPaneStateSignal::publish(const QVContentPaneState& state)
{
    if (state == mPublished)
        return;
    mPublished = state;
    Q_EMIT changed(mPublished);
}
