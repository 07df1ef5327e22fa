/*
 * Stores each pose relative to the parent and works out world values on demand by walking up the
 * parent chain, so moving a parent needs no update of its children's poses. World setters convert
 * into the parent's space and then store locally. Pose setters end in MarkChanged, which sends one
 * flag down to the descendants and another up to the ancestors. Re-parenting goes through
 * SetParentInternal, which moves the transform between a parent's child list and the world's root
 * list.
 */
#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

#include <algorithm>

namespace Engine
{
void Transform::MarkChanged()
{
    MarkSubtreeChanged();
    MarkPoseChanged();
}

void Transform::MarkPoseChanged()
{
    hasChanged = true;
    for (Transform* c : m_children)
        c->MarkPoseChanged();
}

void Transform::MarkSubtreeChanged()
{
    m_subtreeChanged = true;
    // Stopping at the first flagged ancestor is enough because a set flag implies that all those
    // above it are set too.
    for (Transform* p = m_parent; p && !p->m_subtreeChanged; p = p->m_parent)
        p->m_subtreeChanged = true;
}

void Transform::SetLocalPosition(const Vec3& p)
{
    m_localPosition = p;
    MarkChanged();
}

void Transform::SetLocalRotation(const Quat& q)
{
    // Kept at unit length because mat4_cast gives a pure rotation only for a unit quaternion.
    m_localRotation = glm::normalize(q);
    MarkChanged();
}

void Transform::SetLocalScale(const Vec3& s)
{
    m_localScale = s;
    MarkChanged();
}

void Transform::SetLocalPositionAndRotation(const Vec3& p, const Quat& q)
{
    m_localPosition = p;
    m_localRotation = glm::normalize(q);
    MarkChanged();
}

Mat4 Transform::LocalMatrix() const
{
    // Scale acts on a point first, then rotation, then translation: with scale 2, no rotation and
    // position (5,0,0), the point (1,0,0) lands at (7,0,0).
    Mat4 m = glm::translate(Mat4(1.0f), m_localPosition);
    m *= glm::mat4_cast(m_localRotation);
    return glm::scale(m, m_localScale);
}

Mat4 Transform::localToWorldMatrix() const
{
    Mat4 m = LocalMatrix();
    for (const Transform* p = m_parent; p; p = p->m_parent)
        m = p->LocalMatrix() * m;
    return m;
}

Vec3 Transform::position() const
{
    if (!m_parent) return m_localPosition;
    return Vec3(m_parent->localToWorldMatrix() * Vec4(m_localPosition, 1.0f));
}

Quat Transform::rotation() const
{
    Quat q = m_localRotation;
    for (const Transform* p = m_parent; p; p = p->m_parent)
        q = p->m_localRotation * q;
    return q;
}

Vec3 Transform::lossyScale() const
{
    // A per-axis product that ignores rotations, so it is inexact when a rotated transform sits
    // below a non-uniformly scaled one.
    Vec3 s = m_localScale;
    for (const Transform* p = m_parent; p; p = p->m_parent)
        s *= p->m_localScale;
    return s;
}

void Transform::SetPosition(const Vec3& p)
{
    m_localPosition = m_parent ? m_parent->InverseTransformPoint(p) : p;
    MarkChanged();
}

void Transform::SetRotation(const Quat& q)
{
    m_localRotation = glm::normalize(m_parent ? glm::inverse(m_parent->rotation()) * q : q);
    MarkChanged();
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q)
{
    // Neither call disturbs the other's result: a world position depends on the ancestors and the
    // local position, not on this transform's own rotation.
    SetPosition(p);
    SetRotation(q);
}

Vec3 Transform::TransformPoint(const Vec3& p) const
{
    return Vec3(localToWorldMatrix() * Vec4(p, 1.0f));
}

Vec3 Transform::InverseTransformPoint(const Vec3& p) const
{
    return Vec3(glm::inverse(localToWorldMatrix()) * Vec4(p, 1.0f));
}

Vec3 Transform::TransformVector(const Vec3& v) const
{
    // The zero w drops the translation but keeps rotation and scale, unlike TransformDirection,
    // which only rotates.
    return Vec3(localToWorldMatrix() * Vec4(v, 0.0f));
}

void Transform::Translate(const Vec3& delta, bool worldSpace)
{
    // A local delta is turned but not scaled, so its length stays in world units.
    SetPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(const Vec3& eulerDegrees, bool worldSpace)
{
    const Quat r = Math::Euler(eulerDegrees);
    // Multiplying on the left turns about the world axes, on the right about the transform's own
    // axes.
    if (worldSpace)
        SetRotation(r * rotation());
    else
        SetLocalRotation(m_localRotation * r);
}

void Transform::RotateAround(const Vec3& point, const Vec3& axis, float degrees)
{
    const Quat r = Math::AngleAxis(degrees, axis);
    SetPosition(point + r * (position() - point));
    SetRotation(r * rotation());
}

void Transform::LookAt(const Vec3& worldPoint, const Vec3& up)
{
    const Vec3 d = worldPoint - position();
    // A target at the transform's own position gives no direction, so the rotation is left alone.
    if (glm::length(d) > Math::EPSILON) SetRotation(Math::LookRotation(d, up));
}

Transform* Transform::root() const
{
    const Transform* t = this;
    while (t->m_parent)
        t = t->m_parent;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const
{
    if (index < 0 || index >= childCount()) return nullptr;
    return m_children[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const
{
    if (!m_parent) return World::Current() ? World::Current()->RootSiblingIndex(this) : 0;
    auto it = std::find(m_parent->m_children.begin(), m_parent->m_children.end(), this);
    return static_cast<int>(it - m_parent->m_children.begin());
}

void Transform::SetSiblingIndex(int index)
{
    if (!m_parent)
    {
        if (World::Current()) World::Current()->SetRootSiblingIndex(this, index);
        return;
    }
    auto& list = m_parent->m_children;
    list.erase(std::find(list.begin(), list.end(), this));
    // Clamped after the removal, so the index counts the remaining siblings: among 3 children,
    // index 5 becomes 2, the last place.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
    OnParentChanged();
}

void Transform::SetAsLastSibling()
{
    // Any index past the end works here, as both the child and the root lists clamp it.
    SetSiblingIndex(1 << 30);
}

bool Transform::IsChildOf(const Transform* ancestor) const
{
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == ancestor) return true;
    return false;
}

Transform* Transform::Find(std::string_view path) const
{
    const Transform* t = this;
    while (!path.empty())
    {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        // The first child with a matching name wins, and there is no backtracking: if two are
        // called "A" and only the second holds "B", "A/B" is not found.
        for (Transform* c : t->m_children)
            if (c->gameObject()->name() == part)
            {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

std::string Transform::PathFrom(const Transform* ancestor) const
{
    std::string path;
    // If `ancestor` is not above this transform, the walk runs to the top and the path starts with
    // the root's own name.
    for (const Transform* t = this; t && t != ancestor; t = t->m_parent)
        path = path.empty() ? t->gameObject()->name() : t->gameObject()->name() + "/" + path;
    return path;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays)
{
    if (parent == m_parent) return;
    if (parent && parent->IsChildOf(this)) return; // would make a cycle
    // World values are read before relinking, because afterwards they would be computed through
    // the new parent.
    const Vec3 p = position();
    const Quat q = rotation();
    const Vec3 s = lossyScale();
    SetParentInternal(parent, -1);
    if (worldPositionStays)
    {
        SetPosition(p);
        SetRotation(q);
        // World scale 2 under a parent of scale 4 becomes local 0.5; on an axis where the parent's
        // scale is 0, the world value is stored to avoid dividing by zero.
        const Vec3 ps = parent ? parent->lossyScale() : Vec3(1.0f);
        m_localScale =
            Vec3(ps.x != 0 ? s.x / ps.x : s.x, ps.y != 0 ? s.y / ps.y : s.y, ps.z != 0 ? s.z / ps.z : s.z);
    }
    MarkChanged();
    if (GameObject* go = gameObject()) go->UpdateActiveInHierarchy();
}

void Transform::SetParentInternal(Transform* parent, int siblingIndex)
{
    World* world = World::Current();
    if (m_parent)
    {
        // The old ancestors must be marked while the link still exists; the call after relinking
        // reaches only the new ones.
        m_parent->MarkSubtreeChanged();
        auto& list = m_parent->m_children;
        list.erase(std::find(list.begin(), list.end(), this));
    }
    else if (world)
        world->RemoveRoot(this);
    m_parent = parent;
    if (m_parent)
    {
        auto& list = m_parent->m_children;
        if (siblingIndex < 0 || siblingIndex > static_cast<int>(list.size()))
            list.push_back(this);
        else
            list.insert(list.begin() + siblingIndex, this);
    }
    else if (world)
        world->AddRoot(this);
    MarkSubtreeChanged();
    OnParentChanged();
}

void Transform::DetachChildren()
{
    // Iterates over a copy, since each SetParent erases the child from m_children.
    const auto children = m_children;
    for (Transform* c : children)
        c->SetParent(nullptr, true);
}

void Transform::Fields(FieldVisitor& f)
{
    f("position", m_localPosition);
    f("rotation", m_localRotation);
    f("scale", m_localScale);
    // Reading writes the members directly, bypassing the setters, so the change flags have to be
    // raised here.
    if (f.IsReading()) MarkChanged();
}
} // namespace Engine
