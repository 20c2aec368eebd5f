// Keys and the wheel from the X server to the view state in this process: a second client
// presses keys and turns the wheel through XTest on the shown viewer, the message loop turns
// them into WM_KEYDOWN and WM_MOUSEWHEEL for Picture1, and the test reads the state. The
// shift state must play no part; a key outside the table must reach key_isle too.
#include "support/xclient.h"

#include <string>

#include "viewer/glinicializace.h"
#include "viewer_input_fixture.h"

namespace input_test {
namespace {

class KeyEvents : public ShownViewer {
protected:
    void SetUp() override {
        ShownViewer::SetUp();
        client_ = std::make_unique<test::XClient>();
        // The form is on the screen and holds the focus once the loop has seen it mapped.
        ASSERT_TRUE(pump_until([&] { return client_->is_viewable(Form1.hWnd()); }));
        rt::pump_messages(50);
    }

    std::unique_ptr<test::XClient> client_;
};

TEST_F(KeyEvents, ModifiersDoNotChangeWhichCommandRuns) {
    client_->key(XK_F1, {XK_Shift_L});
    ASSERT_TRUE(pump_until([] { return Form1.Picture2.visible(); })) << "Shift+F1 did not show the help";
    EXPECT_EQ(Form1.Picture2.pixel_left(), 187);
    EXPECT_EQ(Form1.Picture2.pixel_top(), 239);

    client_->key(XK_Up, {XK_Control_L});
    ASSERT_TRUE(pump_until([] { return Form1.rotation_x != 0; })) << "Ctrl+Up did not turn";
    EXPECT_EQ(Form1.rotation_x, -1);

    client_->key(XK_Home, {XK_Alt_L});
    ASSERT_TRUE(pump_until([] { return Form1.sphere_scale != 0.6f; })) << "Alt+Home did not scale";
    EXPECT_EQ(Form1.sphere_scale, static_cast<float>(0.6f * 1.1));

    client_->key(XK_Next, {XK_Control_L, XK_Shift_L, XK_Alt_L});
    ASSERT_TRUE(pump_until([] { return Form1.field_of_view != 100; }));
    EXPECT_EQ(Form1.field_of_view, 103);

    client_->key(XK_F9, {XK_Shift_L});
    ASSERT_TRUE(pump_until([] { return !Form1.Picture2.visible(); }));
    EXPECT_EQ(view_state().rotation_y, 0);
}

TEST_F(KeyEvents, KeysOutsideTheTableReachKeyIsleAndChangeNothingElse) {
    const KeySym outside[] = {XK_a, XK_Q, XK_space, XK_Return, XK_Shift_L, XK_Tab, XK_F11, XK_7, XK_comma};
    for (KeySym key : outside) {
        SCOPED_TRACE(XKeysymToString(key));
        Form1.tour_counter = 200;
        client_->key(key);
        ASSERT_TRUE(pump_until([] { return Form1.tour_counter.value_or(0) == 0; }));
        EXPECT_EQ(view_state(), start_state());
        EXPECT_FALSE(Form1.Picture2.visible());
    }
}

TEST_F(KeyEvents, TheWheelZoomsBothWaysWithoutRestartingTheTourWait) {
    Form1.tour_counter = 31;
    client_->wheel(5);  // toward the user
    ASSERT_TRUE(pump_until([] { return Form1.field_of_view != 100; }));
    EXPECT_EQ(Form1.field_of_view, 104);
    client_->wheel(5);
    ASSERT_TRUE(pump_until([] { return Form1.field_of_view != 104; }));
    EXPECT_EQ(Form1.field_of_view, 108);
    for (int n = 0; n < 15; ++n) client_->wheel(4);  // away
    ASSERT_TRUE(pump_until([] { return Form1.field_of_view == 60; }));
    rt::pump_messages(100);
    EXPECT_EQ(Form1.field_of_view, 60);
    EXPECT_EQ(Form1.tour_counter.value_or(-1), 31);
    EXPECT_EQ(view_state().rotation_x, 0);
}

TEST_F(KeyEvents, AHeldKeyRunsItsCommandForEveryRepeat) {
    client_->key_down(XK_Right);
    const bool repeated = pump_until([] { return Form1.rotation_y >= 5; });
    client_->key_up(XK_Right);
    ASSERT_TRUE(repeated) << "the held key ran " << Form1.rotation_y << " times";
    rt::pump_messages(100);
    const float held = Form1.rotation_y;
    EXPECT_EQ(held, static_cast<float>(static_cast<int>(held))) << "one whole degree a key-down";
    rt::pump_messages(300);
    EXPECT_EQ(Form1.rotation_y, held) << "the turn stops with the key";
}

TEST_F(KeyEvents, EscapeTwiceFromTheKeyboardEndsTheViewer) {
    client_->key(XK_Escape);
    ASSERT_TRUE(pump_until([] { return Form1.Picture2.visible(); }));
    client_->key(XK_Escape);
    EXPECT_THROW(pump_until([] { return false; }, std::chrono::seconds(5)), test::ProgramEnded);
}

}  // namespace
}  // namespace input_test
