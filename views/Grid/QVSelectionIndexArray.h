#pragma once

#include <cstdint>
#include <vector>

// The grid's selected item indexes: kept in the order they were added (the first entry is where the grid
// scrolls back to) with no duplicates, and a membership bitmap beside the order, so "is this cell selected"
// costs one lookup however many items are selected. Main thread.
class QVSelectionIndexArray {
public:
    int count() const { return static_cast<int>(mOrder.size()); }
    bool isEmpty() const { return mOrder.empty(); }
    bool contains(int index) const
    {
        return index >= 0 && static_cast<std::size_t>(index) < mMember.size() && mMember[index] != 0;
    }
    // The indexes in the order of adding.
    const std::vector<int>& indexes() const { return mOrder; }
    int first() const { return mOrder.empty() ? -1 : mOrder.front(); }

    // Adds the index unless it is already selected; answers whether it was added. Negative indexes are refused.
    bool add(int index);
    // Removes the index when selected; answers whether it was there.
    bool remove(int index);
    void clear();
    // Exactly the indexes 0 .. count - 1, ascending, in one pass.
    void selectAll(int count);
    // Adds every index from `from` to `to` (both included, either order) not selected yet, ascending.
    void addRange(int from, int to);
    // Grows with every change, so a reader can tell whether the selection changed since it last looked.
    std::uint64_t revision() const { return mRevision; }

private:
    std::vector<int> mOrder;
    std::vector<unsigned char> mMember; // indexed by item index; grown on demand
    std::uint64_t mRevision = 0;
};
