// Fitting the directional light's shadow map to what a camera sees of the ground. The game's
// camera looks down at a fixed angle, so one orthographic map over the view's footprint on the
// ground (from y = 0 up to the height of the tallest casters, no farther than a distance) serves
// the whole view. CPU only: the GL backend draws the casters with the view this returns.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/RenderList.h"

namespace Engine
{
struct ShadowFit
{
    // [m]: the footprint ends half of this beyond the ground point the camera looks at (this far
    // from the camera when it looks at no ground).
    float maxDistance = 40.0f;
    float casterHeight = 6.0f; // [m] the tallest things that cast
    int mapSize = 1024;        // [texels] a side
};

// The light's view (orthographic, along lightForward, looking at the footprint) in `out`, its
// pixel size the map's. The box snaps to whole texels so that shadows hold still while the
// camera moves. False when the camera sees no ground (nothing to fit).
bool FitShadowView(const RenderView& camera, const Vec3& lightForward, const ShadowFit& fit, RenderView& out);

// World to shadow-map texture space ([0, 1] in x, y and depth).
Mat4 ShadowTextureMatrix(const RenderView& light);
} // namespace Engine
