// The few values the game compiles in.
#pragma once

#include <array>

namespace Game
{

struct GameConstants
{
    // Ad units of the ad mediation service; entry 1 is the rewarded-video unit. Handed to the
    // ad mediation manager at start, which strips white space from each. These identify ad
    // slots of the game's account; they are not secrets.
    static constexpr std::array<const char*, 2> adUnitIds = {"6d1e0f83c2a4b957", "3f9c2a7d41e8b065"};
    static constexpr std::array<bool, 2> adIsReward = {false, true};
    static constexpr int adIdRewarded = 1;

    static constexpr const char* royalSkinName = "royal";
    static constexpr const char* royalWeaponSkinName = "royal_weapon";
    static constexpr const char* royalPetMinionId = "pet_minion";

    static constexpr bool pathFindingIgnoreY = true;
};

} // namespace Game
