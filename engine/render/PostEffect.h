// A full-screen pass on a camera: before the camera's image is finished, each enabled effect
// on the camera's object (in component order) returns the material to draw the image through
// (its shader reads the image as _MainTex), or nullptr to skip this frame.
#pragma once

#include "engine/core/Component.h"

namespace Engine
{
class Camera;
class Material;

class PostEffect : public Behaviour
{
public:
    // Called once per rendered frame of the camera; set the material's values here.
    virtual const Material* OnRenderImage(Camera& camera) = 0;
};
} // namespace Engine
