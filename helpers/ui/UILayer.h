// The game's UI layers. Layers are plain ints to the UI manager; a higher layer is drawn above a
// lower one. The pop-up count (and with it the black background) covers PopupWindow up to, but
// not including, DebugUI.
#pragma once

namespace Helpers
{

struct UILayer
{
    enum : int
    {
        BlackBackground = -3,
        HUD = -2,
        NpcWindow = -1,
        Default = 0,
        HealthBar = 1,
        RVGetBuff = 2,
        Flyer = 3,
        PopupWindow = 4,
        PrivacyPolicy = 5,
        MessageBox = 6,
        LoadingScreen = 7,
        DebugUI = 8,
    };
};

} // namespace Helpers
