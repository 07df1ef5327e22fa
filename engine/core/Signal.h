// Signal<Args...>: the one callback list of the game, and Subscription, the move-only token that
// unsubscribes when it is destroyed. One rule for changes during a call: a subscriber removed
// during a call is not called by it; one added during a call waits for the next call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Engine
{

namespace SignalDetail
{
// What a token needs to reach its list: the list's state outlives the list while a token or a
// running call holds it, so a token that outlives its list unsubscribes from nothing.
struct StateBase
{
    virtual ~StateBase() = default;
    virtual void Remove(std::uint64_t id) = 0;
};
} // namespace SignalDetail

class Subscription
{
public:
    Subscription() = default;
    Subscription(std::weak_ptr<SignalDetail::StateBase> state, std::uint64_t id)
        : m_state(std::move(state)), m_id(id)
    {
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept : m_state(std::move(other.m_state)), m_id(other.m_id)
    {
        other.m_id = 0;
    }
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_state = std::move(other.m_state);
            m_id = other.m_id;
            other.m_id = 0;
        }
        return *this;
    }
    ~Subscription() { Reset(); }

    // Unsubscribes now; safe to call twice and after the list is gone.
    void Reset()
    {
        if (m_id != 0)
        {
            if (auto state = m_state.lock())
            {
                state->Remove(m_id);
            }
        }
        m_state.reset();
        m_id = 0;
    }

    // True while subscribed to a list that still exists.
    explicit operator bool() const { return m_id != 0 && !m_state.expired(); }

    // Lets the token go without unsubscribing (for a subscriber that lives as long as the list).
    void Release()
    {
        m_state.reset();
        m_id = 0;
    }

private:
    std::weak_ptr<SignalDetail::StateBase> m_state;
    std::uint64_t m_id = 0;
};

template <class... Args> class Signal
{
public:
    using Handler = std::function<void(Args...)>;

    Signal() = default;
    // A list is not copied with its owner: the copy starts empty (subscribers chose one list).
    Signal(const Signal&) : Signal() {}
    Signal& operator=(const Signal&) { return *this; }
    Signal(Signal&&) = delete;
    Signal& operator=(Signal&&) = delete;
    ~Signal()
    {
        // Tokens still held now refer to nothing; a call in progress keeps the state alive.
        m_state->Clear();
    }

    [[nodiscard]] Subscription Subscribe(Handler handler)
    {
        return {m_state, m_state->Add(std::move(handler))};
    }

    // Calls every subscriber present when the call began, in order of subscription.
    void Invoke(Args... args) const
    {
        std::shared_ptr<State> keep = m_state; // a handler may destroy the list's owner
        const CallScope scope(*keep);
        const std::size_t count = keep->entries.size();
        for (std::size_t i = 0; i < count; ++i)
        {
            Entry* e = keep->entries[i].get();
            if (e->id != 0)
            {
                e->handler(args...);
            }
        }
    }

    // The same call, newest subscription first (the event bus's order).
    void InvokeNewestFirst(Args... args) const
    {
        std::shared_ptr<State> keep = m_state;
        const CallScope scope(*keep);
        for (std::size_t i = keep->entries.size(); i-- > 0;)
        {
            Entry* e = keep->entries[i].get();
            if (e->id != 0)
            {
                e->handler(args...);
            }
        }
    }

    std::size_t Count() const { return m_state->live; }
    bool Empty() const { return m_state->live == 0; }
    // Unsubscribes everyone; their tokens then refer to nothing.
    void Clear() { m_state->Clear(); }

    // For a list shared between threads: a token that unsubscribes takes this lock first. The
    // owner takes the same lock around its own calls of Subscribe, Invoke and Clear.
    void GuardWith(std::shared_ptr<std::recursive_mutex> lock) { m_state->guard = std::move(lock); }

private:
    struct Entry
    {
        std::uint64_t id; // 0 once removed
        Handler handler;
    };
    struct State final : SignalDetail::StateBase
    {
        // unique_ptr keeps a running handler where it is while others are added.
        std::vector<std::unique_ptr<Entry>> entries;
        std::uint64_t nextId = 1;
        std::size_t live = 0;
        int depth = 0;
        std::shared_ptr<std::recursive_mutex> guard;

        std::uint64_t Add(Handler handler)
        {
            const std::uint64_t id = nextId++;
            entries.push_back(std::make_unique<Entry>(Entry{id, std::move(handler)}));
            ++live;
            return id;
        }
        void Remove(std::uint64_t id) override
        {
            std::unique_lock<std::recursive_mutex> lock;
            if (guard)
            {
                lock = std::unique_lock(*guard);
            }
            for (auto& e : entries)
            {
                if (e->id == id)
                {
                    e->id = 0;
                    --live;
                    break;
                }
            }
            if (depth == 0)
            {
                Compact();
            }
        }
        void Clear()
        {
            for (auto& e : entries)
            {
                e->id = 0;
            }
            live = 0;
            if (depth == 0)
            {
                Compact();
            }
        }
        void Compact()
        {
            std::erase_if(entries, [](const std::unique_ptr<Entry>& e) { return e->id == 0; });
        }
    };

    // Marks a call in progress, and ends it however the call leaves (a handler may throw).
    struct CallScope
    {
        explicit CallScope(State& s) : state(s) { ++state.depth; }
        ~CallScope()
        {
            if (--state.depth == 0)
            {
                state.Compact();
            }
        }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;
        State& state;
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace Engine
