#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// The ordered list the request pools share between the main thread and their workers (the queue of waiting
// requests, the list of workers). Every operation, reads included, takes the array's own recursive lock:
// an unlocked read of a vector that another thread is growing is a data race. The enumerator works on a
// snapshot, so a caller may walk it while others change the array. A caller that needs several calls to agree
// (look at the head, then take it) holds a lock of its own around them.
template <typename T> class QVTSMutableArray {
public:
    using Element = std::shared_ptr<T>;

    void addObject(Element object)
    {
        std::lock_guard lock(m_ArrayOperationsCR);
        m_TSMutableArray.push_back(std::move(object));
    }

    // Inserts before index; an index past the end appends.
    void insertObjectAtIndex(Element object, std::size_t index)
    {
        std::lock_guard lock(m_ArrayOperationsCR);
        index = std::min(index, m_TSMutableArray.size());
        m_TSMutableArray.insert(m_TSMutableArray.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
    }

    void removeObjectAtIndex(std::size_t index)
    {
        Element removed;
        {
            std::lock_guard lock(m_ArrayOperationsCR);
            if (index >= m_TSMutableArray.size())
                return;
            removed = std::move(m_TSMutableArray[index]);
            m_TSMutableArray.erase(m_TSMutableArray.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }

    void removeObjectsAtIndexes(const std::set<std::size_t>& indexes)
    {
        std::vector<Element> removed;
        {
            std::lock_guard lock(m_ArrayOperationsCR);
            std::deque<Element> kept;
            for (std::size_t i = 0; i < m_TSMutableArray.size(); ++i) {
                if (indexes.count(i))
                    removed.push_back(std::move(m_TSMutableArray[i]));
                else
                    kept.push_back(std::move(m_TSMutableArray[i]));
            }
            m_TSMutableArray.swap(kept);
        }
    }

    // Removes every element equal to object (the same object listed twice goes twice).
    void removeObject(const Element& object)
    {
        std::vector<Element> removed;
        {
            std::lock_guard lock(m_ArrayOperationsCR);
            auto it = std::stable_partition(
                m_TSMutableArray.begin(), m_TSMutableArray.end(), [&](const Element& e) { return e != object; });
            removed.assign(std::make_move_iterator(it), std::make_move_iterator(m_TSMutableArray.end()));
            m_TSMutableArray.erase(it, m_TSMutableArray.end());
        }
    }

    void removeAllObjects()
    {
        std::deque<Element> removed;
        {
            std::lock_guard lock(m_ArrayOperationsCR);
            removed.swap(m_TSMutableArray);
        }
    }

    // nullptr for an index out of range.
    Element objectAtIndex(std::size_t index) const
    {
        std::lock_guard lock(m_ArrayOperationsCR);
        return index < m_TSMutableArray.size() ? m_TSMutableArray[index] : Element();
    }

    std::size_t count() const
    {
        std::lock_guard lock(m_ArrayOperationsCR);
        return m_TSMutableArray.size();
    }

    // A snapshot of the current elements.
    std::vector<Element> objectEnumerator() const
    {
        std::lock_guard lock(m_ArrayOperationsCR);
        return std::vector<Element>(m_TSMutableArray.begin(), m_TSMutableArray.end());
    }

    // Takes the first element out in one step; nullptr when empty.
    Element takeFirstObject()
    {
        std::lock_guard lock(m_ArrayOperationsCR);
        if (m_TSMutableArray.empty())
            return {};
        Element first = std::move(m_TSMutableArray.front());
        m_TSMutableArray.pop_front();
        return first;
    }

private:
    std::deque<Element> m_TSMutableArray; // guarded by m_ArrayOperationsCR; a deque so taking the head is O(1)
    mutable std::recursive_mutex m_ArrayOperationsCR;
};
