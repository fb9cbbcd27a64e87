/*
 * Keeps one selection in two forms that must agree: the indexes in order of adding, and one byte
 * per index for membership. Adding or removing an index updates both and raises the revision,
 * while a refused add, a failed remove or clearing an empty selection leaves the revision as it
 * was.
 */
#include "views/Grid/QVSelectionIndexArray.h"

#include <algorithm>
#include <numeric>

bool QVSelectionIndexArray::add(int index)
{
    if (index < 0 || contains(index))
        return false;
    if (static_cast<std::size_t>(index) >= mMember.size())
        mMember.resize(static_cast<std::size_t>(index) + 1, 0);
    mMember[index] = 1;
    mOrder.push_back(index);
    ++mRevision;
    return true;
}

bool QVSelectionIndexArray::remove(int index)
{
    if (!contains(index))
        return false;
    mMember[index] = 0;
    mOrder.erase(std::find(mOrder.begin(), mOrder.end(), index));
    ++mRevision;
    return true;
}

void QVSelectionIndexArray::clear()
{
    if (!mOrder.empty())
        ++mRevision;
    mOrder.clear();
    mMember.clear();
}

void QVSelectionIndexArray::selectAll(int count)
{
    const auto n = static_cast<std::size_t>(std::max(count, 0));
    mOrder.resize(n);
    std::iota(mOrder.begin(), mOrder.end(), 0);
    mMember.assign(n, 1);
    ++mRevision;
}

void QVSelectionIndexArray::addRange(int from, int to)
{
    const int low = std::max(std::min(from, to), 0);
    const int high = std::max(from, to);
    if (high < 0)
        return;
    // Growing once to the highest index spares add() repeated resizes; a range of 3 to 7 needs 8
    // bytes.
    if (static_cast<std::size_t>(high) >= mMember.size())
        mMember.resize(static_cast<std::size_t>(high) + 1, 0);
    for (int i = low; i <= high; ++i)
        add(i);
}
