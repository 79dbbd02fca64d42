/*
 * Runs a headless application to its end in two ways, by a signal raised inside a frame and by a
 * frame limit, and checks what components are told. Listener records callbacks in the shared
 * events object, which each test resets first so that counts do not carry over.
 */
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"

#include <csignal>
#include <gtest/gtest.h>

using namespace engine;

namespace {

struct Events {
    int quits = 0;
    std::vector<bool> pauses, focuses;
};
Events events;

class Listener : public Component {
public:
    void onApplicationQuit() override { ++events.quits; }
    void onApplicationPause(bool paused) override { events.pauses.push_back(paused); }
    void onApplicationFocus(bool focused) override { events.focuses.push_back(focused); }
};

class Terminator : public Component {
public:
    void update() override {
        // The equality raises the signal once, in the third update; that run sets no frame limit.
        if (++frames == 3) {
            std::raise(SIGTERM);
        }
    }
    int frames = 0;
};

TEST(ApplicationTest, SignalEndsTheRunThroughTheQuitPath) {
    events = {};
    Application app({.headless = true});
    GameObject::create("listener").addComponent<Listener>();
    GameObject::create("terminator").addComponent<Terminator>();
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(events.quits, 1);
}

TEST(ApplicationTest, MaxFramesQuitsAndPauseAndFocusReachComponents) {
    events = {};
    Application app({.headless = true, .maxFrames = 5});
    GameObject::create("listener").addComponent<Listener>();
    // Both are set before run, and each reaches the listener exactly once.
    app.setPaused(true);
    app.setFocused(false);
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(events.quits, 1);
    EXPECT_EQ(events.pauses, std::vector<bool>{true});
    EXPECT_EQ(events.focuses, std::vector<bool>{false});
}

} // namespace
