// Whether a run has a display is decided from the environment before Qt starts: a wrong answer
// either aborts the program (Qt finds no display) or opens a window that nobody sees.
#include <gtest/gtest.h>

#include "platform/Display.h"
#include "support/PlatformTesting.h"

namespace {

using platformtest::ScopedEnv;

TEST(Display, IsAvailableOnlyWhereAWindowCanBeSeen) {
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        bool available;
    };
    const Case cases[] = {
        {"", "", "", false},
        {"", ":0", "", true},
        {"", "", "wayland-0", true},
        {"offscreen", ":0", "", false},
        {"minimal", ":0", "", false},
        {"offscreen:fontengine=freetype", "", "", false},
        {"xcb", "", "", false},
        {"xcb", ":1", "", true},
        {"wayland-egl", "", "wayland-0", true},
        {"linuxfb", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " DISPLAY=" + c.display + " WAYLAND_DISPLAY=" + c.wayland);
        const ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        const ScopedEnv display("DISPLAY", c.display);
        const ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(platform::displayAvailable(), c.available);
        EXPECT_EQ(platform::chooseOffscreenWithoutDisplay(), !c.available);
        // Once chosen, the run is one without a display.
        if (!c.available) {
            EXPECT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), "offscreen");
        }
    }
}

}  // namespace
