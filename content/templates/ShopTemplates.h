#pragma once

namespace engine {
class Text;
}

namespace content {

/// The levels manager: the shop (counter, walk path, door), the level templates with their grooming
/// area, the request templates and the customer figures; `dayLabel` shows the day.
void addLevels(engine::Text& dayLabel);

} // namespace content
