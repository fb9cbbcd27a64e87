#pragma once

#include "platform/RemoteListener.h"

#include <memory>
#include <vector>

// Several back ends heard as one remote: starting and stopping reach each of them, and their events and errors
// come out of the group. Each back end times its own holds. The group listens while any of them could start.
class RemoteListenerGroup : public RemoteListener {
    Q_OBJECT

public:
    explicit RemoteListenerGroup(QObject* parent = nullptr);
    ~RemoteListenerGroup() override;

    // Taken over (reparented to the group).
    void addListener(RemoteListener* listener);
    const std::vector<RemoteListener*>& listeners() const { return mListeners; }

protected:
    bool openSource() override;
    void closeSource() override;

private:
    std::vector<RemoteListener*> mListeners;
};
