#pragma once

class QVAggregateController;
class QVSaveDataConversion;

// Where the registry's collections are kept between runs: the user data file ("Save.xml", and ".~Save.xml" that
// the autosave writes in turn with it). The registry hands it the saves (autosave and quit) and the one load at
// start-up; the file's layout and the choice between the two files on loading are the store's business.
// Main thread.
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

protected:
    QVUserDataStore() = default;
    QVUserDataStore(const QVUserDataStore&) = default;
    QVUserDataStore& operator=(const QVUserDataStore&) = default;
};
