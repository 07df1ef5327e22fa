// Trigger and collision callbacks: after each step the touching pairs are read from Bullet's contact
// manifolds and compared with the previous step's; new pairs enter, kept trigger pairs stay, missing
// pairs exit. Callbacks go to the behaviours on each collider's object and on its body's object.
#include "engine/core/GameObject.h"
#include "engine/physics/internal/PhysicsWorldImpl.h"

#include <algorithm>

namespace Engine
{
namespace
{
// Solid contacts count while the surfaces are this close; resting bodies hover around zero.
constexpr float CONTACT_DISTANCE = 0.01f; // [m]
constexpr size_t MAX_POINTS = 4;          // contact points kept per pair

uint64_t PairKey(const Collider* a, const Collider* b)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(a->GetInstanceID())) << 32) |
           static_cast<uint32_t>(b->GetInstanceID());
}

enum class EventType
{
    Enter,
    Stay,
    Exit
};

struct ContactEvent
{
    uint64_t key;
    EventType type;
    bool trigger;
    Ref<Collider> a, b;
    std::vector<ContactPoint> points; // from a's side
    Vec3 relativeVelocity{0.0f};      // b's minus a's, as they came into the step
};

Vec3 BodyVelocity(const PhysicsEntry* e)
{
    if (!e || e->kind != PhysicsEntry::Kind::Body || !e->object) return Vec3(0.0f);
    return e->velocityBefore;
}

// The behaviours that hear about `self`'s contacts: on its object and on its body's object.
void Listeners(Collider* self, std::vector<Ref<Behaviour>>& out)
{
    out.clear();
    auto addFrom = [&](GameObject* go)
    {
        if (!go || !go->activeInHierarchy()) return;
        for (auto& comp : go->Components())
            if (auto* b = dynamic_cast<Behaviour*>(comp.get()))
                if (b->isActiveAndEnabled()) out.emplace_back(b);
    };
    GameObject* own = self->gameObject();
    addFrom(own);
    if (Rigidbody* rb = NearestBody(*self))
        if (rb->gameObject() != own) addFrom(rb->gameObject());
}

void Send(const ContactEvent& ev, Collider* self, Collider* other, bool flip)
{
    std::vector<Ref<Behaviour>> listeners;
    Listeners(self, listeners);
    if (listeners.empty()) return;
    if (ev.trigger)
    {
        for (auto& ref : listeners)
        {
            Behaviour* b = ref.Get();
            if (!b || !b->isActiveAndEnabled()) continue;
            // `other` may have been destroyed by an earlier listener's DestroyImmediate.
            Collider* o = Ref<Collider>(other).Get();
            if (!o) return;
            if (ev.type == EventType::Enter)
                b->OnTriggerEnter(o);
            else if (ev.type == EventType::Stay)
                b->OnTriggerStay(o);
            else
                b->OnTriggerExit(o);
        }
        return;
    }
    Collision col;
    col.collider = other;
    col.gameObject = other->gameObject();
    col.transform = other->transform();
    col.rigidbody = NearestBody(*other);
    col.contacts = ev.points;
    col.relativeVelocity = flip ? -ev.relativeVelocity : ev.relativeVelocity;
    if (flip)
        for (ContactPoint& p : col.contacts)
            p.normal = -p.normal;
    for (auto& ref : listeners)
    {
        Behaviour* b = ref.Get();
        if (!b || !b->isActiveAndEnabled()) continue;
        if (!Ref<Collider>(other).Get()) return;
        if (ev.type == EventType::Enter)
            b->OnCollisionEnter(col);
        else if (ev.type == EventType::Exit)
            b->OnCollisionExit(col);
    }
}

void Dispatch(const ContactEvent& ev)
{
    Collider* a = ev.a.Get();
    Collider* b = ev.b.Get();
    if (!a || !b) return;
    Send(ev, a, b, false);
    a = ev.a.Get();
    b = ev.b.Get();
    if (!a || !b) return;
    Send(ev, b, a, true);
}

std::vector<ContactEvent> s_pending; // filled by CollectContacts, drained by DeliverContacts
} // namespace

void PhysicsWorld::Impl::CollectContacts()
{
    ++stamp;
    const int count = dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i)
    {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const PhysicsEntry* e0 = EntryOf(m->getBody0());
        const PhysicsEntry* e1 = EntryOf(m->getBody1());
        if (!e0 || !e1) continue;
        const bool trigger = e0->trigger || e1->trigger;
        const float limit = trigger ? 0.0f : CONTACT_DISTANCE;
        for (int p = 0; p < m->getNumContacts(); ++p)
        {
            const btManifoldPoint& pt = m->getContactPoint(p);
            if (pt.getDistance() > limit) continue;
            Collider* c0 = ColliderAt(*e0, pt.m_index0);
            Collider* c1 = ColliderAt(*e1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            const bool swap = c0->GetInstanceID() > c1->GetInstanceID();
            Collider* a = swap ? c1 : c0;
            Collider* b = swap ? c0 : c1;
            ContactRecord& r = contacts[PairKey(a, b)];
            if (!r.a)
            {
                r.a = a;
                r.b = b;
                r.trigger = trigger;
                r.fresh = true;
            }
            if (r.stamp != stamp)
            {
                r.stamp = stamp;
                r.points.clear();
                const Vec3 va = BodyVelocity(swap ? e1 : e0), vb = BodyVelocity(swap ? e0 : e1);
                r.relativeVelocity = vb - va;
            }
            if (r.points.size() < MAX_POINTS)
            {
                // Bullet's normal points from body 1 towards body 0.
                const Vec3 n = ToVec(pt.m_normalWorldOnB);
                r.points.push_back({ToVec(pt.getPositionWorldOnB()), swap ? -n : n, pt.getDistance()});
            }
        }
    }

    for (auto it = contacts.begin(); it != contacts.end();)
    {
        ContactRecord& r = it->second;
        if (r.stamp != stamp)
        {
            s_pending.push_back({it->first, EventType::Exit, r.trigger, r.a, r.b, {}, r.relativeVelocity});
            it = contacts.erase(it);
            continue;
        }
        if (r.fresh)
        {
            r.fresh = false;
            s_pending.push_back(
                {it->first, EventType::Enter, r.trigger, r.a, r.b, r.points, r.relativeVelocity});
        }
        else if (r.trigger)
            s_pending.push_back({it->first, EventType::Stay, true, r.a, r.b, {}, {}});
        ++it;
    }
    // One order every run: exits, then stays, then enters, each by pair.
    std::sort(s_pending.begin(), s_pending.end(),
              [](const ContactEvent& x, const ContactEvent& y)
              { return x.type != y.type ? x.type > y.type : x.key < y.key; });
}

void PhysicsWorld::Impl::DeliverContacts()
{
    std::vector<ContactEvent> events;
    events.swap(s_pending);
    for (const ContactEvent& ev : events)
        Dispatch(ev);
}

void PhysicsWorld::Impl::EndContactsOf(Collider* c)
{
    std::vector<ContactEvent> exits;
    for (auto it = contacts.begin(); it != contacts.end();)
    {
        ContactRecord& r = it->second;
        if (r.a == c || r.b == c)
        {
            if (!r.fresh)
                exits.push_back({it->first, EventType::Exit, r.trigger, r.a, r.b, {}, r.relativeVelocity});
            it = contacts.erase(it);
        }
        else
            ++it;
    }
    std::sort(exits.begin(), exits.end(),
              [](const ContactEvent& x, const ContactEvent& y) { return x.key < y.key; });
    for (const ContactEvent& ev : exits)
        Dispatch(ev);
}
} // namespace Engine
