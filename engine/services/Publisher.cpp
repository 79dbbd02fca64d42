/*
 * Hands progression and design events straight to Analytics with their arguments unchanged, so its
 * rules on initialisation and field types apply here too.
 */
#include "engine/services/Publisher.h"

namespace engine {

void Publisher::newProgressionEvent(LevelStatus status, std::string_view level, std::string_view subLevel,
                                    int score) {
    Analytics::progressionEvent(status, level, subLevel, score);
}

void Publisher::newDesignEvent(std::string_view eventId, const nlohmann::ordered_json& customFields,
                               float eventValue) {
    Analytics::designEvent(eventId, customFields, eventValue);
}

} // namespace engine
