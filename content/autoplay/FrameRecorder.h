#pragma once

#include "engine/core/Component.h"
#include "engine/core/Sequence.h"

#include <filesystem>
#include <future>
#include <string>
#include <vector>

namespace content {

/// Saves the rendered frame as a PNG whenever something a reviewer would look at changes: the menu
/// (shop view, request bubble, grooming view, the customer's emoji, flying coin texts, the day card) and
/// each grooming step's start (once the camera has arrived) and end (its target reached). Files are
/// numbered in order and named by day, customer and event, e.g. "007_day1_customer1_Wash_end.png".
class FrameRecorder : public engine::Component {
public:
    /// Folder the frames go to (made when missing).
    std::filesystem::path folder;

    void update() override;
    /// Waits for the frames still being written.
    void onDestroy() override;

private:
    /// Saves the frame rendered a moment on (after any transition flash), under a name made of `event`.
    void capture(const std::string& event);
    engine::Sequence SaveAtEndOfFrame(std::filesystem::path file);

    std::vector<std::future<bool>> writes_;
    std::string menu_;
    std::string step_;
};

} // namespace content
