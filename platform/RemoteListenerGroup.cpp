/*
 * Passes start and stop on to its listeners and relays their signals as its own. Their codes
 * arrive finished, so the group's own synthesizer sees no buttons.
 */
#include "platform/RemoteListenerGroup.h"

RemoteListenerGroup::RemoteListenerGroup(QObject* parent)
    : RemoteListener(parent)
{
}

RemoteListenerGroup::~RemoteListenerGroup()
{
    // Must happen here: once this destructor is over, closeSource no longer resolves to the
    // group's version.
    stopListening();
}

void RemoteListenerGroup::addListener(RemoteListener* listener)
{
    listener->setParent(this);
    mListeners.push_back(listener);
    connect(listener, &RemoteListener::buttonEvent, this, &RemoteListener::buttonEvent);
    connect(listener, &RemoteListener::listenerError, this, &RemoteListener::listenerError);
}

bool RemoteListenerGroup::openSource()
{
    bool any = false;
    for (RemoteListener* listener : mListeners) {
        listener->startListening();
        any = any || listener->isListening();
    }
    return any;
}

void RemoteListenerGroup::closeSource()
{
    for (RemoteListener* listener : mListeners)
        listener->stopListening();
}
