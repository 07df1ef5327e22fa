// A multicast callback: the game's one callback list (Engine::Signal). Subscribers are called in
// order of subscription and keep the token Subscribe returns; one removed while the callback is
// raised is not called, one added waits for the next raise.
#pragma once

#include "engine/core/Signal.h"

namespace Helpers
{

template <class... Args> using Multicast = Engine::Signal<Args...>;

} // namespace Helpers
