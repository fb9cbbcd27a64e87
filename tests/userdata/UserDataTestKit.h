#pragma once

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVMediaItem.h"
#include "core/QVUserDataFile.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <string>

namespace qvtest {

// A registry of its own (no plug-ins, thumbnails in `folder`), with the site, smart-folder and favourites classes
// for their types and a user data file in `folder`.
struct UserDataRegistry {
    std::shared_ptr<QVAggregateController> registry;
    std::shared_ptr<QVUserDataFile> store;
};
UserDataRegistry makeUserDataRegistry(const QString& folder);

// Loads the folder's files into a fresh registry (makeUserDataRegistry) as the program does at start-up and saves
// it to the main or the alternate file; the bytes saved, or nothing when no save was made.
QByteArray loadAndSave(const QString& folder, bool alternate);
// A saved file without its save counter, which every save raises.
QByteArray withoutSaveCounter(const QByteArray& bytes);

// A new item of the type (photo 1, video 0) in the state, every text field filled from the identifier.
QVMediaItemPtr makeFullItem(const QString& itemID, int type, int state);
// A registered collection made through the registry's factory (not initialised, so no request goes out); the
// items join it with the collection as parent.
std::shared_ptr<QVAggregate> addCollection(QVAggregateController& registry, int type, int category, const QString& key,
    const QString& name, const QList<QVMediaItemPtr>& items = {});

// A photo library of `count` downloaded photos, half of them also in a user collection, and a slideshow of the
// first ten: what the crash test and the benchmark save.
void buildPlainLibrary(QVAggregateController& registry, int count);

// Everything the file keeps of a registry, one "collection/field" or "collection/item/field" line each.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const QVAggregateController& registry);
// The lines that differ, for a readable failure.
std::string describeDifferences(const Snapshot& expected, const Snapshot& actual);

} // namespace qvtest
