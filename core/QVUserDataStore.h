#pragma once

#include <functional>

class QVAggregateController;
class QVSaveDataConversion;

// Where the registry's collections are kept between runs: the user data file ("Save.xml", and ".~Save.xml" that
// the autosave writes in turn with it). The registry hands it the saves (autosave and quit) and the one load at
// start-up; the file's layout and the choice between the two files on loading are the store's business.
// Main thread, but for the write a save job does (see prepareSave).
class QVUserDataStore {
public:
    virtual ~QVUserDataStore() = default;

    // Writes every collection that is kept to the main file (alternate false) or the alternate file (true):
    // 0 written, -1 not.
    virtual int serializeWithObjectToTemp(
        QVAggregateController& registry, QVSaveDataConversion& adapter, bool alternate)
        = 0;
    // Loads the user's collections into the registry (addAggregate for each, the key counter, the file's
    // version), then the predefined collections the file lacked (createPredefinedAggregatesWithOption).
    virtual void deserializeWithObject(QVAggregateController& registry, QVSaveDataConversion& adapter) = 0;

    // A save in two steps, so that the window never waits for the write: prepareSave takes what the save needs
    // from the registry on the main thread and answers the job, which writes on any thread (once, with an
    // adapter of its own): 0 written, -1 not. Jobs of one store write one at a time. By default the job does
    // all of serializeWithObjectToTemp where it runs.
    using SaveJob = std::function<int(QVSaveDataConversion& adapter)>;
    virtual SaveJob prepareSave(QVAggregateController& registry, bool alternate)
    {
        return [this, &registry, alternate](
                   QVSaveDataConversion& adapter) { return serializeWithObjectToTemp(registry, adapter, alternate); };
    }

protected:
    QVUserDataStore() = default;
    QVUserDataStore(const QVUserDataStore&) = default;
    QVUserDataStore& operator=(const QVUserDataStore&) = default;
};
