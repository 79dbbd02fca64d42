#pragma once

#include "engine/services/Analytics.h"

#include <nlohmann/json.hpp>
#include <string_view>

namespace engine {

/// Kinds of advertisement the publisher layer knows; no ad events are sent.
enum class AdType { Banner, Interstitial, Rewarded };

/// The publisher-services layer through which the game reports its events. It forwards them to the
/// analytics client and never makes the caller wait; it returns nothing the game relies on.
class Publisher {
public:
    /// A level's progression: `level` such as "level_3", an optional `subLevel` and a score.
    static void newProgressionEvent(LevelStatus status, std::string_view level,
                                    std::string_view subLevel = {}, int score = -1);
    /// A design event `eventId` with its custom fields (in order) and a value.
    static void newDesignEvent(std::string_view eventId, const nlohmann::ordered_json& customFields,
                               float eventValue = 0.0f);
};

} // namespace engine
