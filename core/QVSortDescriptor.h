#pragma once

#include <QString>

// A collection's key and name, paired for sorting collections by name (the source list and the channel mode).
class QVSortDescriptor {
public:
    QString getAggName() const { return mAggName; }
    void setAggName(const QString& name) { mAggName = name; }
    QString getAggKey() const { return mAggkey; }
    void setAggKey(const QString& key) { mAggkey = key; }

private:
    QString mAggkey;
    QString mAggName;
};
