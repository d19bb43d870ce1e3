#pragma once

#include <map>
#include <memory>
#include <mutex>

// What this process has open once and shares, by key, for as long as one
// owner holds it: each entry lives as long as its last shared_ptr, and an
// entry whose owners have all gone is dropped when the next is added. A
// VFIO removal lets go on the watching thread, so the table has a lock.
template<typename Key, typename T> class SharedTable
{
public:
    // The entry for key while it is held, else nullptr.
    std::shared_ptr<T> find(const Key &key)
    {
        const std::lock_guard guard(m_lock);
        const auto place = m_entries.find(key);
        return place == m_entries.end() ? nullptr : place->second.lock();
    }

    void add(const Key &key, const std::shared_ptr<T> &entry)
    {
        const std::lock_guard guard(m_lock);
        std::erase_if(m_entries, [](const auto &held) { return held.second.expired(); });
        m_entries[key] = entry;
    }

private:
    std::mutex m_lock;
    std::map<Key, std::weak_ptr<T>> m_entries;
};
