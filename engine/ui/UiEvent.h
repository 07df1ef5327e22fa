// A list of listeners that UI components call (a button's click, a toggle's value). Listeners
// are removed by the id AddListener returned; an owner that dies first removes its own.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace Engine
{
template <class... Args> class UiEvent
{
public:
    using Listener = std::function<void(Args...)>;

    int AddListener(Listener listener)
    {
        const int id = ++m_nextId;
        m_listeners.emplace_back(id, std::move(listener));
        return id;
    }
    void RemoveListener(int id)
    {
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it)
            if (it->first == id)
            {
                m_listeners.erase(it);
                return;
            }
    }
    void RemoveAllListeners() { m_listeners.clear(); }
    size_t ListenerCount() const { return m_listeners.size(); }

    // Listeners added or removed during the call take effect from the next call.
    void Invoke(Args... args) const
    {
        const auto snapshot = m_listeners;
        for (const auto& [id, fn] : snapshot)
            if (fn) fn(args...);
    }

private:
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextId = 0;
};
} // namespace Engine
