#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

// What this process has open once and shares, by key, for as long as one
// owner holds it: each entry lives as long as its last shared_ptr. A
// removal lets go on the watching thread, so the table has a lock.
template<typename T> class SharedTable
{
public:
    // The entry for key while it is held, else nullptr.
    std::shared_ptr<T> find(const std::string &key)
    {
        const std::lock_guard guard(m_lock);
        const auto place = m_entries.find(key);
        return place == m_entries.end() ? nullptr : place->second.lock();
    }

    void add(const std::string &key, const std::shared_ptr<T> &entry)
    {
        const std::lock_guard guard(m_lock);
        m_entries[key] = entry;
    }

    // From the entry's destructor: forgets key unless a newer entry took it.
    void forget(const std::string &key)
    {
        const std::lock_guard guard(m_lock);
        const auto place = m_entries.find(key);
        if (place != m_entries.end() && place->second.expired())
            m_entries.erase(place);
    }

private:
    std::mutex m_lock;
    std::map<std::string, std::weak_ptr<T>> m_entries;
};
