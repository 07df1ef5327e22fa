// A button that opens its address in the system's browser; an empty address ignores clicks.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Signal.h"
#include "engine/ui/Selectable.h"

#include <string>

namespace Helpers
{

class UIHyperLinkButton : public Engine::Behaviour
{
public:
    const std::string& URL() const { return m_URL; }
    void SetURL(std::string url) { m_URL = std::move(url); }
    void OnClick();

    void OnCreate() override;
    void Fields(Engine::FieldVisitor& f) override { f("m_URL", m_URL); }

private:
    std::string m_URL;
    Engine::Ref<Engine::Button> m_button; // on the same object
    Engine::Subscription m_click;         // goes with this component
};

} // namespace Helpers
