#pragma once

#include "engine/anim/Gradient.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

class MoneyManager;

/// A world-space bar widget: shows a level and a value with a bar coloured by a gradient; an empty bar hides
/// itself half a second later.
class HealthBarController : public engine::Component {
public:
    engine::Ref<engine::Slider> healthBar;
    /// The bar's image, coloured by `healthBarColorGradient` at the shown fraction.
    engine::Ref<engine::Image> healthBarImg;
    engine::Ref<engine::Text> healthLabel;
    engine::Ref<engine::Text> levelLabel;
    /// Bar colour over the shown fraction [0, 1].
    engine::Gradient healthBarColorGradient;
    float maxHealth = 0.0f;
    bool isInited = false;
    bool healthBarActive = false;
    /// Formats the value (cached at the first update).
    engine::Ref<MoneyManager> moneyManager;

    /// Shows the bar for `_maxHealth` with "Level {0}", cancelling a pending hide.
    void InitHealthBar(float _maxHealth, int level);
    /// Shows `currentHealth` as text and as a fraction of `maxHealth`; at an empty bar, hides it 0.5 s later.
    void UpdateHealthUI(float currentHealth);
    /// Hides the bar.
    void DeactivateHealthBar();

    void onDisable() override;
};
