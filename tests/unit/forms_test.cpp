// The form runtime without a display: a window system of the test's own stands in for the
// X11 one, records what the runtime asks of it and hands messages straight to the runtime's
// procedure, so that the order of a form's events, the whole pixels of its windows in twips
// and pixels, the input calls and the timers' schedule are checked without an X server.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/forms.h"
#include "platform/runtime_input.h"
#include "platform/window_system.h"
#include "support/expect_error.h"

namespace {

using Log = std::vector<std::string>;

class RecordingWindowSystem final : public rt::WindowSystem {
public:
    explicit RecordingWindowSystem(Log& log) : log_(log) {}

    double dpi_value = 96;
    std::map<HWND, rt::Control::WindowRect> rects;  // as made or last placed

    double dpi() override { return dpi_value; }
    int screen_width() override { return 1024; }
    int screen_height() override { return 768; }
    HWND create_window(rt::Control& control) override {
        const HWND window = next_++;
        controls_[window] = &control;
        rects[window] = control.window_rect();
        log_.push_back("window " + control.name());
        return window;
    }
    void place_window(rt::Control& control) override { rects[control.window()] = control.window_rect(); }
    void show_child_window(rt::Control&, bool) override {}
    void show_form_window(rt::Form& form) override { log_.push_back("shows " + form.name()); }
    bool focus_window(rt::Control& control) override { return controls_.count(control.window()) != 0; }
    void invalidate(rt::Control&) override {}
    void destroy_window(rt::Control& control) override {
        send_message(control.window(), WM_DESTROY, 0, 0);
        log_.push_back("destroyed " + control.name());
        controls_.erase(control.window());
    }
    void close_child_window(HWND) override {}
    void paint_default(rt::Control&) override {}
    rt::Control* control_of(HWND window) override {
        auto it = controls_.find(window);
        return it == controls_.end() ? nullptr : it->second;
    }
    LRESULT send_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override {
        return rt::runtime_window_proc(window, message, wparam, lparam);
    }
    bool is_own_window(HWND window) override { return controls_.count(window) != 0; }
    void flush() override {}
    void set_task_visible(bool) override {}
    void finish() override {}

private:
    Log& log_;
    std::map<HWND, rt::Control*> controls_;
    HWND next_ = 0x400001;
};

// A form that writes each of its events into the log; a step can be run inside Load.
class LoggingForm : public rt::Form {
public:
    LoggingForm(std::string name, Log& log) : rt::Form(std::move(name)), log_(log) {}

    std::function<void()> in_load;
    std::int16_t refuse_unload = 0;

    void Form_Load() override {
        note("Load");
        if (in_load) in_load();
    }
    void Form_Activate() override { note("Activate"); }
    void Form_Deactivate() override { note("Deactivate"); }
    void Form_Resize() override { note("Resize"); }
    void Form_Unload(std::int16_t& cancel) override {
        note("Unload");
        cancel = refuse_unload;
    }
    void Form_Terminate() override { note("Terminate"); }

private:
    void note(const std::string& event) { log_.push_back(name() + " " + event); }
    Log& log_;
};

class FormRuntime : public ::testing::Test {
protected:
    void SetUp() override { rt::set_window_system(&system); }
    void TearDown() override {
        form.in_load = nullptr;
        form.refuse_unload = 0;
        form.unload();
        other.unload();
        rt::set_window_system(nullptr);
    }

    rt::Control::WindowRect rect_of(const rt::Control& control) { return system.rects.at(control.window()); }

    Log log;
    RecordingWindowSystem system{log};
    LoggingForm form{"F", log};
    rt::PictureBox box{&form, &form, "Box"};
    rt::PictureBox inner{&form, &box, "Inner"};
    LoggingForm other{"G", log};
};

// --- Load, Show, Unload ----------------------------------------------------------------

TEST_F(FormRuntime, ShowMakesTheWindowsThenRaisesLoadResizeAndActivateOnce) {
    form.show();
    EXPECT_EQ(log, (Log{"window F", "window Box", "window Inner", "F Load", "shows F", "F Resize", "F Activate"}));
    EXPECT_TRUE(form.loaded());
    EXPECT_TRUE(form.shown());

    log.clear();
    form.show();
    form.load();
    EXPECT_EQ(log, Log{}) << "a shown, active form raises nothing more";
}

TEST_F(FormRuntime, ReadingAHandleLoadsTheFormWithoutShowingIt) {
    const HWND window = inner.hWnd();
    EXPECT_NE(window, 0u);
    EXPECT_EQ(log, (Log{"window F", "window Box", "window Inner", "F Load"}));
    EXPECT_FALSE(form.shown());
}

TEST_F(FormRuntime, ASecondFormDeactivatesTheFirstAfterItsOwnResize) {
    form.show();
    log.clear();
    other.show();
    EXPECT_EQ(log, (Log{"window G", "G Load", "shows G", "G Resize", "F Deactivate", "G Activate"}));
    log.clear();
    form.show();
    EXPECT_EQ(log, (Log{"G Deactivate", "F Activate"})) << "showing it again only activates it";
}

TEST_F(FormRuntime, UnloadRaisesUnloadDestroysChildrenFirstThenTerminate) {
    form.show();
    log.clear();
    form.unload();
    EXPECT_EQ(log, (Log{"F Unload", "destroyed Inner", "destroyed Box", "destroyed F", "F Terminate"}));
    EXPECT_FALSE(form.loaded());
    EXPECT_FALSE(form.shown());
    EXPECT_EQ(box.window(), 0u);

    log.clear();
    form.show();
    EXPECT_EQ(log.front(), "window F") << "a form unloaded loads anew";
    EXPECT_EQ(log.back(), "F Activate");
}

TEST_F(FormRuntime, ACancelledUnloadKeepsEverything) {
    form.show();
    const HWND window = form.window();
    form.refuse_unload = 1;
    log.clear();
    form.unload();
    EXPECT_EQ(log, Log{"F Unload"});
    EXPECT_TRUE(form.loaded());
    EXPECT_TRUE(form.shown());
    EXPECT_EQ(form.window(), window);
}

TEST_F(FormRuntime, AFormUnloadedInItsLoadIsNeitherShownNorActivated) {
    form.in_load = [this] { form.unload(); };
    form.show();
    EXPECT_EQ(log, (Log{"window F", "window Box", "window Inner", "F Load", "F Unload", "destroyed Inner",
                        "destroyed Box", "destroyed F", "F Terminate"}));
    EXPECT_FALSE(form.loaded());
}

TEST_F(FormRuntime, SizeChangesRaiseResizeOnlyOnceShownAndAMaximisedFormIsPlacedFirst) {
    // Form1's Load shrinks the form to nothing and then spreads it over the screen.
    form.maximized = true;
    form.in_load = [this] { form.move(0, 0, 0, 0); };
    form.show();
    EXPECT_EQ(log, (Log{"window F", "window Box", "window Inner", "F Load", "shows F", "F Resize", "F Activate"}));
    const rt::Control::WindowRect placed = rect_of(form);
    EXPECT_EQ(placed.x, 0);
    EXPECT_EQ(placed.y, 0);
    EXPECT_EQ(placed.width, 1024u);
    EXPECT_EQ(placed.height, 768u);
    EXPECT_FALSE(placed.empty);

    log.clear();
    form.set_width(form.width());
    EXPECT_EQ(log, Log{}) << "the same size again";
    form.set_height(6000);
    EXPECT_EQ(log, Log{"F Resize"});
}

TEST_F(FormRuntime, WmSizeIsTheFormsSizeAndRaisesResizeOnceShown) {
    form.load();
    log.clear();
    // The size as the loop packs it: width in the low 16 bits, height in the high ones.
    system.send_message(form.window(), WM_SIZE, 0, (600 << 16) | 800);
    EXPECT_EQ(form.width(), 800 * 15);
    EXPECT_EQ(form.height(), 600 * 15);
    EXPECT_EQ(log, Log{}) << "not shown yet";

    form.show();
    log.clear();
    system.send_message(form.window(), WM_SIZE, 0, (768 << 16) | 1024);
    EXPECT_EQ(form.pixel_width(), 1024);
    EXPECT_EQ(form.pixel_height(), 768);
    EXPECT_EQ(log, Log{"F Resize"});

    log.clear();
    system.send_message(box.window(), WM_SIZE, 0, (10 << 16) | 10);
    EXPECT_EQ(box.pixel_width(), 100) << "a control is sized by its container, not by the message";
    EXPECT_EQ(log, Log{});
}

TEST_F(FormRuntime, OnlyAShownVisibleControlWithAWindowTakesTheFocus) {
    test::expect_error(5, [this] { box.set_focus(); }, "a control of an unloaded form");
    form.load();
    test::expect_error(5, [this] { box.set_focus(); }, "a control of a form not shown");
    form.show();
    box.set_visible(false);
    test::expect_error(5, [this] { box.set_focus(); }, "a hidden control");
    box.set_visible(true);
    EXPECT_NO_THROW(box.set_focus());
}

// --- twips and pixels ------------------------------------------------------------------

struct GeometryCase {
    const char* what;
    double dpi;
    rt::ScaleMode container_scale;
    double left, top, width, height;  // in the container's scale
    rt::Control::WindowRect expected;
};

TEST_F(FormRuntime, AControlsWindowHasWholePixelsWithHalvesToEven) {
    const GeometryCase cases[] = {
        {"pixels, halves", 96, rt::ScaleMode::Pixels, 2.5, 3.5, 10.5, 11.5, {2, 4, 10, 12, false}},
        {"pixels, a half pixel high is no pixel", 96, rt::ScaleMode::Pixels, 0, 0, 30, 0.5, {0, 0, 30, 1, true}},
        {"pixels, nothing wide", 96, rt::ScaleMode::Pixels, -1.5, 0, 0, 20, {-2, 0, 1, 20, true}},
        // 15 twips a pixel: 37.5 twips are 2.5 pixels.
        {"twips at 96 dpi", 96, rt::ScaleMode::Twips, 37.5, 52.5, 157.5, 7.5, {2, 4, 10, 1, true}},
        {"twips at 96 dpi, whole", 96, rt::ScaleMode::Twips, 150, 0, 9750, 3615, {10, 0, 650, 241, false}},
        // 12 twips a pixel.
        {"twips at 120 dpi", 120, rt::ScaleMode::Twips, 30, 18, 2055, 1680, {2, 2, 171, 140, false}},
        // 14.4 twips a pixel, kept as the single 14.3999996: 36 twips are a little more than
        // 2.5 pixels, and go up.
        {"twips at 100 dpi", 100, rt::ScaleMode::Twips, 36, 21.6, 2400, 1800, {3, 2, 167, 125, false}},
    };
    form.load();
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.what);
        system.dpi_value = c.dpi;
        form.scale_mode = c.container_scale;
        box.move(c.left, c.top, c.width, c.height);
        const rt::Control::WindowRect got = rect_of(box);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
        EXPECT_EQ(got.empty, c.expected.empty);
        // Read back in the container's scale, as the single it was stored as.
        EXPECT_EQ(box.left(), static_cast<float>(c.left));
        EXPECT_EQ(box.width(), static_cast<float>(c.width));
    }
}

TEST_F(FormRuntime, DesignGeometryTakesTheDpiOfTheLoadAndAFormIsAlwaysInTwips) {
    // Forms are made before main, when the screen is not known yet.
    form.scale_mode = rt::ScaleMode::Pixels;  // its inside; its own place is in twips
    form.design_geometry(1200, 600, 2400, 1800);
    box.design_geometry(12, 24, 120, 60);  // in the form's pixels
    system.dpi_value = 120;
    form.load();
    const rt::Control::WindowRect f = rect_of(form), b = rect_of(box);
    EXPECT_EQ(f.x, 100);
    EXPECT_EQ(f.y, 50);
    EXPECT_EQ(f.width, 200u);
    EXPECT_EQ(f.height, 150u);
    EXPECT_EQ(b.x, 12);
    EXPECT_EQ(b.y, 24);
    EXPECT_EQ(b.width, 120u);
    EXPECT_EQ(b.height, 60u);
    EXPECT_EQ(form.width(), 2400);

    form.set_width(1200);
    EXPECT_EQ(rect_of(form).width, 100u);
    EXPECT_FLOAT_EQ(rt::Screen::TwipsPerPixelX(), 12);
    EXPECT_FLOAT_EQ(rt::Screen::Width(), 1024 * 12);
}

TEST_F(FormRuntime, TheInnerScaleLeavesOutTheBorderAndLabelsSitInsideIt) {
    form.scale_mode = rt::ScaleMode::Pixels;
    box.scale_mode = rt::ScaleMode::Twips;
    box.border_style = rt::BorderStyle::FixedSingle;
    box.move(0, 0, 100, 50);
    EXPECT_EQ(box.border_pixels(), 2);
    EXPECT_EQ(box.scale_width(), 96 * 15);
    EXPECT_EQ(box.scale_height(), 46 * 15);

    rt::Label label(&box, "Label", "text");
    struct Case {
        float left, top;
        int x, y;  // in the box's window
    };
    // Twips: 15 a pixel; 22.5 twips are 1.5 pixels, which go to 2, and 37.5 to 2.
    const Case cases[] = {{0, 0, 2, 2}, {150, 300, 12, 22}, {22.5f, 37.5f, 4, 4}, {7.5f, 52.5f, 2, 6}};
    for (const Case& c : cases) {
        label.left = c.left;
        label.top = c.top;
        const rt::Label::PixelPoint at = label.pixel_position();
        EXPECT_EQ(at.x, c.x) << c.left;
        EXPECT_EQ(at.y, c.y) << c.top;
    }
}

// --- the input calls ---------------------------------------------------------------------

TEST_F(FormRuntime, KeyAndPointerMessagesBringTheirShiftStateAndThePointInTheBoxsScale) {
    std::vector<std::int16_t> keys, shifts, buttons;
    std::vector<float> xs, ys;
    box.on_key_down = [&](std::int16_t& key, std::int16_t shift) {
        keys.push_back(key);
        shifts.push_back(shift);
    };
    box.on_mouse_move = [&](std::int16_t button, std::int16_t shift, float x, float y) {
        buttons.push_back(button);
        shifts.push_back(shift);
        xs.push_back(x);
        ys.push_back(y);
    };
    form.load();
    rt::input::key_down(box.window(), VK_F2, 3);
    box.scale_mode = rt::ScaleMode::Twips;
    rt::input::mouse_move(box.window(), MK_LBUTTON | MK_MBUTTON | MK_SHIFT, (20 << 16) | 10, 5);
    box.scale_mode = rt::ScaleMode::Pixels;
    rt::input::mouse_move(box.window(), MK_RBUTTON | MK_CONTROL, (20 << 16) | 10, 2);
    // A message that did not come from the loop's input calls has no shift state of theirs.
    system.send_message(box.window(), WM_KEYDOWN, VK_F3, 1);

    EXPECT_EQ(keys, (std::vector<std::int16_t>{VK_F2, VK_F3}));
    EXPECT_EQ(shifts, (std::vector<std::int16_t>{3, 5, 2, 0}));
    EXPECT_EQ(buttons, (std::vector<std::int16_t>{1 | 4, 2}));
    EXPECT_EQ(xs, (std::vector<float>{150, 10}));
    EXPECT_EQ(ys, (std::vector<float>{300, 20}));
    EXPECT_EQ(rt::input::message_shift_state(), 0);
}

// --- timers ------------------------------------------------------------------------------

TEST_F(FormRuntime, ATimerNeverTicksFasterThan64ASecondAndALateTickIsNotMadeUpFor) {
    struct Case {
        double interval, start;
        std::vector<double> ticks;  // when each tick runs
        std::vector<double> due;    // the due time after each of them
        double first_due;
    };
    const Case cases[] = {
        {1, 1000, {1015.625, 1031.25}, {1031.25, 1046.875}, 1015.625},
        {15.625, 0, {15.625}, {31.25}, 15.625},
        {5000, 0, {5000, 10000}, {10000, 15000}, 5000},
        // A tick 40 ms late: the next comes a full interval after it, not right behind it.
        {10, 0, {15.625, 71.25}, {31.25, 86.875}, 15.625},
        {100, 0, {350}, {450}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        rt::Timer timer(&form, "Timer", c.interval, true);
        timer.start(c.start);
        EXPECT_EQ(timer.due_ms(), c.first_due);
        for (std::size_t i = 0; i < c.ticks.size(); ++i) {
            timer.advance(c.ticks[i]);
            EXPECT_EQ(timer.due_ms(), c.due[i]) << "after the tick at " << c.ticks[i];
        }
    }
}

bool no_input() { return false; }
bool input_waits() { return true; }

TEST_F(FormRuntime, DueTimersOfLoadedFormsTickLongestDueFirstAndInputGoesBeforeThem) {
    std::vector<std::string> ticked;
    rt::Timer late(&form, "late", 100, true), later(&form, "later", 100, true), not_due(&form, "not due", 1e6, true),
        stopped(&form, "stopped", 100, false), unloaded(&other, "unloaded", 100, true);
    for (rt::Timer* t : {&late, &later, &not_due, &stopped, &unloaded})
        t->on_timer = [&ticked, t] { ticked.push_back(t->name()); };
    EXPECT_EQ(rt::input::next_timer_due_ms(), std::numeric_limits<double>::infinity()) << "no form loaded";

    form.load();
    const double now = rt::now_ms();
    late.start(now - 1000);    // due 900 ms ago
    later.start(now - 2000);   // due 1900 ms ago
    not_due.start(now);
    stopped.start(now - 5000);
    unloaded.start(now - 5000);
    EXPECT_EQ(rt::input::next_timer_due_ms(), later.due_ms());

    rt::input::run_due_timers(input_waits);
    EXPECT_TRUE(ticked.empty());
    rt::input::run_due_timers(no_input);
    EXPECT_EQ(ticked, (std::vector<std::string>{"later", "late"}));
    EXPECT_GE(late.due_ms(), now + 100) << "a late tick's next comes a full interval on";
    EXPECT_EQ(rt::input::next_timer_due_ms(), std::min({late.due_ms(), later.due_ms(), not_due.due_ms()}));
}

}  // namespace
