// Position, rotation and scale of a game object, and its place in the hierarchy
// (parent and ordered children; the sibling index is the position among the parent's children).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <string_view>
#include <vector>

namespace Engine
{
class Transform : public Component
{
public:
    Transform() = default;
    ~Transform() override = default;

    // ---- local pose (relative to the parent) ----
    const Vec3& localPosition() const { return m_localPosition; }
    const Quat& localRotation() const { return m_localRotation; }
    const Vec3& localScale() const { return m_localScale; }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const { return Math::ToEuler(m_localRotation); }
    void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(Math::Euler(degrees)); }
    void SetLocalPositionAndRotation(const Vec3& p, const Quat& q);

    // ---- world pose ----
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetPositionAndRotation(const Vec3& p, const Quat& q);
    Vec3 eulerAngles() const { return Math::ToEuler(rotation()); }
    void SetEulerAngles(const Vec3& degrees) { SetRotation(Math::Euler(degrees)); }
    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    void SetForward(const Vec3& f) { SetRotation(Math::LookRotation(f)); }

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
    Mat4 LocalMatrix() const;
    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
    Vec3 TransformVector(const Vec3& v) const;

    void Translate(const Vec3& delta, bool worldSpace = false);
    void Rotate(const Vec3& eulerDegrees, bool worldSpace = false);
    void RotateAround(const Vec3& point, const Vec3& axis, float degrees);
    void LookAt(const Vec3& worldPoint, const Vec3& up = Vec3(0, 1, 0));

    // ---- hierarchy ----
    Transform* parent() const { return m_parent; }
    // worldPositionStays keeps the world pose (else the local pose is kept).
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root() const;
    int childCount() const { return static_cast<int>(m_children.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& Children() const { return m_children; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    bool IsChildOf(const Transform* ancestor) const; // true for itself too
    // Path "A/B/C" of direct descendants; nullptr when not found.
    Transform* Find(std::string_view path) const;
    // Path from `ancestor` (exclusive) down to this; "" for the ancestor itself.
    std::string PathFrom(const Transform* ancestor) const;
    void DetachChildren();

    // Set whenever this transform's world pose may have changed; the reader clears it
    // (physics uses it to teleport bodies that game code moved).
    bool hasChanged = true;

    // Set whenever the pose of this transform or of one below it, or the set of children below
    // it, changed since the UI canvas last measured this subtree for culling (a rectangle's
    // change sets it too). Whenever it is set on a transform it is set on every ancestor, so a
    // clear flag vouches for the whole subtree; the one reader clears it only after measuring
    // everything below.
    bool subtreeChanged() const { return m_subtreeChanged; }
    void ClearSubtreeChanged() const { m_subtreeChanged = false; }
    // Sets it here and up the ancestors (stopping at the first that has it already).
    void MarkSubtreeChanged();

    void Fields(FieldVisitor& f) override;

protected:
    // For RectTransform and other subclasses that react to a moved or re-parented transform.
    virtual void OnParentChanged() {}

private:
    friend class GameObject;
    friend class World;
    // This pose changed: hasChanged here and below, subtreeChanged here and above.
    void MarkChanged();
    void MarkPoseChanged();
    void SetParentInternal(Transform* parent, int siblingIndex);

    Vec3 m_localPosition{0.0f};
    Quat m_localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 m_localScale{1.0f};
    Transform* m_parent = nullptr;      // owned by the world, like this transform
    std::vector<Transform*> m_children; // in sibling order
    mutable bool m_subtreeChanged = true;
};
} // namespace Engine
