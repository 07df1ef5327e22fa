// A list of listeners that UI components call (a button's click, a toggle's value): the game's
// one callback list (Signal). A component subscribes with Subscribe and keeps the token as a
// member; AddListener / RemoveListener are the id-based front for callers that cannot.
#pragma once

#include "engine/core/Signal.h"

#include <functional>
#include <utility>
#include <vector>

namespace Engine
{
template <class... Args> class UiEvent : public Signal<Args...>
{
public:
    using Listener = std::function<void(Args...)>;

    // The listener stays until RemoveListener(id), RemoveAllListeners or the event goes.
    int AddListener(Listener listener)
    {
        const int id = ++m_nextId;
        m_held.emplace_back(id, this->Subscribe(std::move(listener)));
        return id;
    }
    void RemoveListener(int id)
    {
        for (auto it = m_held.begin(); it != m_held.end(); ++it)
            if (it->first == id)
            {
                m_held.erase(it);
                return;
            }
    }
    void RemoveAllListeners()
    {
        m_held.clear();
        this->Clear();
    }
    size_t ListenerCount() const { return this->Count(); }

private:
    std::vector<std::pair<int, Subscription>> m_held; // tokens of the listeners added by id
    int m_nextId = 0;
};
} // namespace Engine
