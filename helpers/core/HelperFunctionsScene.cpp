// HelperFunctions: the tests and conversions that read engine services: screen rectangles,
// world-to-canvas projection, the sorted capsule cast, rigid body reset and animator states.
#include "helpers/core/HelperFunctions.h"

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace Helpers
{

namespace
{

// Upper limit handed to the sphere cast, and the capacity the shared buffer starts with.
constexpr int CAPSULE_CAST_MAX_HITS = 200;

// The one hit buffer of CapsuleCastAllSorted (main thread only).
std::vector<Engine::RaycastHit>& SharedHitBuffer()
{
    // The lambda runs once, on the first call; later calls get the same vector, still holding what
    // the last cast left in it.
    static std::vector<Engine::RaycastHit> buffer = []
    {
        std::vector<Engine::RaycastHit> b;
        b.reserve(CAPSULE_CAST_MAX_HITS);
        return b;
    }();
    return buffer;
}

} // namespace

// A null rectangle contains no point, so the answer is then false.
bool HelperFunctions::IsScreenPositionInRectangleBounds(const Engine::Vec2& screenPosition,
                                                        const Engine::RectTransform* rect)
{
    return rect && rect->ContainsScreenPoint(screenPosition);
}

ScreenRect HelperFunctions::GetRect(const Engine::RectTransform* rect)
{
    if (!rect)
    {
        return {};
    }
    // Engine screen space has its origin at the bottom; this rectangle's is at the top.
    const Engine::Rect r = rect->ScreenRect();
    const float screenHeight = static_cast<float>(Engine::Screen::Height());
    // The top edge lies y + height above the bottom of the screen. With a screen height of 1080, y
    // = 100 and height = 50, the result's y is 1080 - 150 = 930.
    return ScreenRect{r.x, screenHeight - (r.y + r.height), r.width, r.height};
}

// Projects the point to the screen, drops its depth, finds that pixel in the canvas plane's local
// space and transforms it back out of that space. With no main camera, no canvas or no usable
// projection it logs an error and returns the zero vector.
Engine::Vec3 HelperFunctions::WorldToCanvasSpace(const Engine::Canvas* canvas,
                                                 const Engine::Vec3& worldPosition)
{
    Engine::Camera* camera = Engine::Camera::main();
    Engine::RectTransform* plane = canvas ? canvas->rectTransform() : nullptr;
    Engine::Vec2 local(0.0f);
    if (camera && plane)
    {
        const Engine::Vec3 screen = camera->WorldToScreenPoint(worldPosition);
        // A depth of zero or less means the point is not in front of the camera, where its
        // projected x and y would be meaningless.
        if (screen.z > 0.0f && plane->ScreenPointToLocalPoint({screen.x, screen.y}, local))
        {
            return plane->TransformPoint(Engine::Vec3(local, 0.0f));
        }
    }
    Engine::Log::Error("failed to convert worldPosition to canvas space. worldPosition: ({0}, {1}, {2})",
                       worldPosition.x, worldPosition.y, worldPosition.z);
    return Engine::Vec3(0.0f);
}

// The returned reference is to the shared buffer, so the next call overwrites it; copy the hits to
// keep them longer.
const std::vector<Engine::RaycastHit>& HelperFunctions::CapsuleCastAllSorted(const Engine::Vec3& point1,
                                                                             const Engine::Vec3& point2,
                                                                             float radius,
                                                                             Engine::LayerMask layerMask)
{
    // The capsule from point1 to point2 is the volume a sphere of that radius sweeps between them.
    std::vector<Engine::RaycastHit>& hits = SharedHitBuffer();
    hits.clear();
    const Engine::Vec3 delta = point2 - point1;
    const float distance = glm::length(delta);
    // Coinciding end points would divide by zero, so they get an arbitrary unit direction, which
    // hardly matters over a near-zero distance. From (0,0,0) to (0,3,4) the distance is 5 and the
    // direction (0,0.6,0.8).
    const Engine::Vec3 direction = distance > 1e-6f ? delta / distance : Engine::Vec3(0.0f, 0.0f, 1.0f);
    hits = Engine::Physics::SphereCastAll(point1, radius, direction, distance, layerMask,
                                          Engine::QueryTriggers::Ignore, CAPSULE_CAST_MAX_HITS);
    // Nearest hit first; hits at equal distance keep the order the cast gave them.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Engine::RaycastHit& a, const Engine::RaycastHit& b)
                     { return a.distance < b.distance; });
    return hits;
}

// Stops the body and turns it to the given rotation; its position is left alone.
void HelperFunctions::ResetRigidbody(Engine::Rigidbody* body, const Engine::Quat& rotation)
{
    if (!body)
    {
        return;
    }
    body->SetVelocity(Engine::Vec3(0.0f));
    body->SetAngularVelocity(Engine::Vec3(0.0f));
    body->SetRotation(rotation);
    body->ResetCenterOfMass();
    body->ResetInertiaTensor();
}

bool HelperFunctions::IsAnimatorPlaying(const Engine::Animator* animator, std::string_view idleStateName,
                                        int layer)
{
    if (!animator || layer < 0 || layer >= animator->layerCount())
    {
        return false;
    }
    const Engine::AnimatorStateInfo info = animator->GetCurrentStateInfo(layer);
    if (info.shortNameHash == 0 && info.fullPathHash == 0)
    {
        return false; // no state at all
    }
    // Idle counts as not playing only once it has settled: a blend out of or into idle still
    // returns true, as does any other state.
    return !(info.IsName(idleStateName) && !animator->IsInTransition(layer));
}

bool HelperFunctions::IsAnimatorAtClipEnd(const Engine::Animator* animator, int layer)
{
    if (!animator || layer < 0 || layer >= animator->layerCount())
    {
        return false;
    }
    // The tolerance accepts the last thousandth of the clip, for a 2 s clip from 1.998 s on. A
    // running transition counts as not at the end.
    return animator->GetCurrentStateInfo(layer).normalizedTime >= 0.999f && !animator->IsInTransition(layer);
}

} // namespace Helpers
