// The viewer shown in this process, for the tests of the keys, the wheel and the lighting: a
// fresh C: root, Form1 loaded and shown on the test's Xvfb with its OpenGL context current, and
// the program's end turned into an exception. The timers are stopped so that no tour step and
// no banner change moves the view while a test drives it; a test that wants the loop to run
// pumps it itself. Also a snapshot of the view state that a test compares whole.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>

#include "platform/forms.h"
#include "support/gl_recorder.h"
#include "support/files.h"
#include "viewer/form1.h"

namespace input_test {

struct ViewState {
    std::int32_t field_of_view;
    float sphere_scale, rotation_x, rotation_y, rotation_z;
    float eye_x, eye_y, eye_z, target_x, target_y, target_z;
    bool operator==(const ViewState&) const = default;
};

inline ViewState view_state() {
    const TForm1& f = Form1;
    return {f.field_of_view, f.sphere_scale, f.rotation_x, f.rotation_y, f.rotation_z, f.eye_x,
            f.eye_y,         f.eye_z,        f.target_x,   f.target_y,   f.target_z};
}

inline std::ostream& operator<<(std::ostream& out, const ViewState& v) {
    out.precision(17);
    return out << "{fov " << v.field_of_view << ", scale " << v.sphere_scale << ", rotation (" << v.rotation_x
               << ", " << v.rotation_y << ", " << v.rotation_z << "), eye (" << v.eye_x << ", " << v.eye_y << ", "
               << v.eye_z << "), target (" << v.target_x << ", " << v.target_y << ", " << v.target_z << ")}";
}

// The state the viewer starts from once shown: 100 degrees, scale 0.6, no turn.
inline ViewState start_state() { return {100, 0.6f, 0, 0, 0, 0, 0, 18, 0, 0, 0}; }

inline void press(std::int16_t key) {
    std::int16_t code = key;
    Form1.key_isle(code);
}

class ShownViewer : public ::testing::Test {
protected:
    void SetUp() override {
        Form1.show();
        ASSERT_TRUE(Form1.shown());
        Form1.Timer1.set_enabled(false);
        Form1.Timer2.set_enabled(false);
        ASSERT_EQ(view_state(), start_state());
    }

    // Lets the message loop work until done() holds; false when it still does not at the end.
    template <typename Done>
    bool pump_until(Done&& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            rt::pump_messages(10);
        }
        return true;
    }

    test::TempCRoot c_root;
    test::EndCatcher end_catcher;
};

}  // namespace input_test
