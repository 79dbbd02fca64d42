#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/ui/UIRect.h"

#include <vector>

namespace content {

/// A short shower of confetti and coins over the day-complete card: each time its object is shown, the
/// pieces fall from the top of the screen, swaying, and are hidden again once they have fallen out at the
/// bottom.
class Celebration : public engine::Component {
public:
    /// Number of pieces, a quarter of them coins.
    int pieces = 48;
    /// Time the slowest piece takes to fall through the screen.
    float seconds = 2.6f;

    /// Whether pieces are still falling.
    bool playing() const { return playing_; }

    void awake() override;
    void onEnable() override;
    void update() override;

private:
    struct Piece {
        engine::Ref<engine::UIRect> rect;
        float x = 0.0f;     ///< across the screen, 0 to 1
        float start = 0.0f; ///< how far it has fallen when the shower starts, in screen heights
        float speed = 0.0f; ///< screen heights per second
        float sway = 0.0f;  ///< phase of its sideways swing
    };
    std::vector<Piece> pieces_;
    float elapsed_ = 0.0f;
    bool playing_ = false;
    void place(Piece& piece) const;
};

} // namespace content
