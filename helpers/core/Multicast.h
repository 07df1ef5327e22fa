// A multicast callback: subscribers are called in order of subscription. Subscribing returns
// an id for removal; a subscriber removed while the callback is raised is not called after.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Helpers
{

template <class... Args> class Multicast
{
public:
    using Handler = std::function<void(Args...)>;

    std::uint64_t Add(Handler handler)
    {
        const std::uint64_t id = m_nextId++;
        m_handlers.push_back({id, std::move(handler)});
        return id;
    }

    void Remove(std::uint64_t id)
    {
        auto it =
            std::find_if(m_handlers.begin(), m_handlers.end(), [&](const Entry& e) { return e.id == id; });
        if (it != m_handlers.end())
        {
            m_handlers.erase(it);
        }
    }

    void Clear() { m_handlers.clear(); }
    std::size_t Count() const { return m_handlers.size(); }

    // Walks a snapshot; handlers added meanwhile wait for the next raise.
    void Invoke(Args... args) const
    {
        const std::vector<Entry> snapshot = m_handlers;
        for (const Entry& e : snapshot)
        {
            const bool stillSubscribed = std::any_of(m_handlers.begin(), m_handlers.end(),
                                                     [&](const Entry& h) { return h.id == e.id; });
            if (stillSubscribed)
            {
                e.handler(args...);
            }
        }
    }

private:
    struct Entry
    {
        std::uint64_t id;
        Handler handler;
    };
    std::vector<Entry> m_handlers;
    std::uint64_t m_nextId = 1;
};

} // namespace Helpers
