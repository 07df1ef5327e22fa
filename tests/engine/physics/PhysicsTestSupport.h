// A small world for physics tests: one physics step per frame at the default fixed step, and
// helpers that build ground, boxes and bodies in code.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerCollisionMatrix.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace PhysicsTestSupport
{
using namespace Engine;

// Drives a World frame by frame and records contacts, so that a test can place objects, let time
// pass and then check positions or events. The helpers set an object's position before they add
// its components; Steps then hands world->Step a frame of 0.02 s and a growing clock. A ContactLog
// added to an object keeps the callbacks it hears in entries, which Count and Sequence read
// afterwards. The layer matrix is reloaded around each test, so that one test's changes do not
// carry over.
class PhysicsFixture : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        LayerCollisionMatrix::Reload();
    }
    void TearDown() override
    {
        WorldTest::TearDown();
        LayerCollisionMatrix::Reload();
    }

    // Frames of 0.02 s: one physics step each.
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The clock runs on when a test swaps or restarts its world, so the time given to Step
            // keeps growing.
            m_realtime += 0.02;
            world->Step(0.02, m_realtime);
        }
    }

    // y is the top face, not the centre: the box is 1 m thick, so Ground(-5) is centred at -5.5.
    GameObject* Ground(float y = 0.0f, int layer = 0, float size = 40.0f)
    {
        GameObject* go = GameObject::Create("Ground");
        go->SetLayer(layer);
        go->transform()->SetPosition(Vec3(0, y - 0.5f, 0));
        go->AddComponent<BoxCollider>()->SetSize(Vec3(size, 1, size));
        return go;
    }

    GameObject* StaticBox(const std::string& name, const Vec3& pos, const Vec3& size, bool trigger = false)
    {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        auto* box = go->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetTrigger(trigger);
        return go;
    }

    // The body has no collider yet, so it falls through everything until the caller adds one.
    Rigidbody* Body(const std::string& name, const Vec3& pos, float mass = 1.0f)
    {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetMass(mass);
        return rb;
    }

    Rigidbody* BoxBody(const std::string& name, const Vec3& pos, const Vec3& size = Vec3(1.0f))
    {
        Rigidbody* rb = Body(name, pos);
        rb->gameObject()->AddComponent<BoxCollider>()->SetSize(size);
        return rb;
    }

    double m_realtime = 0.0;
};

// Records what a behaviour hears, in order.
class ContactLog final : public Behaviour
{
public:
    struct Entry
    {
        // Names are stored as strings, so an entry stays readable after the other object is
        // destroyed.
        std::string what; // "trigger enter", "collision exit", ...
        std::string other;
        int otherLayer;
    };
    std::vector<Entry> entries;

    void OnTriggerEnter(Collider* c) override { Add("trigger enter", c); }
    void OnTriggerStay(Collider* c) override { Add("trigger stay", c); }
    void OnTriggerExit(Collider* c) override { Add("trigger exit", c); }
    void OnCollisionEnter(const Collision& c) override
    {
        entries.push_back({"collision enter", c.gameObject->name(), c.gameObject->layer()});
        // Exit leaves this alone, so the contacts of the latest enter can still be read after the
        // objects part.
        lastCollision = c;
    }
    void OnCollisionExit(const Collision& c) override
    {
        entries.push_back({"collision exit", c.gameObject->name(), c.gameObject->layer()});
    }

    int Count(const std::string& what) const
    {
        int n = 0;
        for (const Entry& e : entries)
            if (e.what == what) ++n;
        return n;
    }
    // The sequence with repeated entries folded: "enter, stay, exit".
    std::string Sequence() const
    {
        // Only neighbours fold: enter, stay, stay, exit, enter gives four words. Two enters in a
        // row look like one, so totals need Count.
        std::string out;
        std::string last;
        for (const Entry& e : entries)
            if (e.what != last)
            {
                if (!out.empty()) out += ", ";
                out += e.what;
                last = e.what;
            }
        return out;
    }
    Collision lastCollision;

private:
    void Add(const char* what, Collider* c)
    {
        // A fatal assertion leaves Add here, before the null collider is used.
        ASSERT_NE(c, nullptr) << what;
        entries.push_back({what, c->gameObject()->name(), c->gameObject()->layer()});
    }
};
} // namespace PhysicsTestSupport
