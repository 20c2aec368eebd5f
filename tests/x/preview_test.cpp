// The preview form in this process: the test's second client plays the host with a preview
// box, the form is loaded as "/p" loads it, and the picture box's subclassing is watched
// through the win32_api() table: the close request that takes the card out, messages and an
// Unload while no procedure is saved, and the card put on the desktop when there is no box.
#include "support/xclient.h"
#include "support/xvfb_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/numeric.h"
#include "platform/win32.h"
#include "shell/ekran_koru_yordam.h"
#include "shell/frm_onizleme.h"
#include "support/files.h"
#include "support/scoped_win32.h"
#include "support/wait.h"

namespace {

using namespace std::chrono_literals;
namespace ekr = EkranKoruYordam;

struct Call {
    std::string name;
    HWND window;
    HWND other;  // the new parent of SetParent
    UINT message;
    WNDPROC procedure;
};

void pump_for(std::chrono::milliseconds time) { rt::pump_messages(static_cast<double>(time.count())); }

class PreviewForm : public ::testing::Test {
protected:
    // Loads the form as "/p <host>" does, with the watch held still so that the test decides
    // when the form goes.
    HWND load_into(HWND box) {
        // What Main records before it loads the form.
        ekr::twips_per_pixel_x = rt::to_int16(rt::Screen::TwipsPerPixelX());
        ekr::twips_per_pixel_y = rt::to_int16(rt::Screen::TwipsPerPixelY());
        ekr::host_window = box;
        FrmÖnizleme.load();
        FrmÖnizleme.Timer1.set_enabled(false);
        return FrmÖnizleme.Picture1.hWnd();
    }

    // Writes down the subclassing calls and hands them on.
    void record_calls() {
        api_.replace(&Win32Api::SetWindowLongA, [this](HWND window, int index, WNDPROC procedure) {
            calls_.push_back({"SetWindowLongA", window, static_cast<HWND>(index), 0, procedure});
            return api_.found().SetWindowLongA(window, index, procedure);
        });
        api_.replace(&Win32Api::SetParent, [this](HWND child, HWND parent) {
            calls_.push_back({"SetParent", child, parent, 0, nullptr});
            return api_.found().SetParent(child, parent);
        });
        api_.replace(&Win32Api::CallWindowProcA,
                     [this](WNDPROC procedure, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
                         calls_.push_back({"CallWindowProcA", window, 0, message, procedure});
                         return api_.found().CallWindowProcA(procedure, window, message, wparam, lparam);
                     });
    }
    std::size_t calls_of(const std::string& name) const {
        std::size_t n = 0;
        for (const Call& c : calls_) n += c.name == name;
        return n;
    }

    test::TempCRoot c_root;
    test::ScopedWin32 api_;
    std::vector<Call> calls_;
};

class PreviewInHostBox : public PreviewForm {
protected:
    test::XClient client{test::shared_server().display()};
    const HWND host = static_cast<HWND>(client.create_window(152, 112, "preview box"));
};

TEST_F(PreviewInHostBox, CloseRequestPutsTheCardBackIntoTheHiddenFormWithoutDestroyingIt) {
    const HWND card = load_into(host);
    ASSERT_EQ(client.parent(card), host);
    ASSERT_EQ(ekr::preview_attached, -1);
    record_calls();

    for (int request = 1; request <= 2; ++request) {
        SCOPED_TRACE("close request " + std::to_string(request));
        calls_.clear();
        client.send_close_request(card);
        ASSERT_TRUE(test::wait_until([this] {
            pump_for(10ms);
            return calls_of("SetParent") > 0;
        })) << "the close request did not arrive";
        pump_for(50ms);
        ASSERT_EQ(calls_of("SetParent"), 1u);
        for (const Call& c : calls_) {
            if (c.name == "SetParent") {
                EXPECT_EQ(c.window, card);
                EXPECT_EQ(c.other, FrmÖnizleme.hWnd());
            }
            if (c.name == "CallWindowProcA") {
                EXPECT_NE(c.message, WM_CLOSE) << "WM_CLOSE was handed on";
            }
        }
        EXPECT_EQ(ekr::preview_attached, 0);
        EXPECT_TRUE(client.window_exists(card));
        EXPECT_EQ(client.parent(card), FrmÖnizleme.hWnd());
        EXPECT_TRUE(client.children(host).empty());
    }

    // The next tick of the watch unloads the form.
    FrmÖnizleme.Timer1.set_enabled(true);
    EXPECT_TRUE(test::wait_until([] {
        pump_for(20ms);
        return !FrmÖnizleme.loaded();
    }));
    EXPECT_FALSE(client.window_exists(card));
}

TEST_F(PreviewInHostBox, MessagesWhileNoProcedureIsSavedGetZeroAndGoNoFurther) {
    const HWND card = load_into(host);
    ekr::preview_old_proc = nullptr;
    record_calls();

    const UINT messages[] = {WM_CLOSE, WM_PAINT, WM_DESTROY, WM_HOTKEY, WM_KEYDOWN, 0x8123};
    for (UINT message : messages) {
        SCOPED_TRACE(message);
        EXPECT_EQ(ekr::preview_proc(card, message, 7, 9), 0);
    }
    // And a close request that comes through the server.
    client.send_close_request(card);
    pump_for(200ms);

    EXPECT_TRUE(calls_.empty()) << calls_.front().name;
    EXPECT_EQ(ekr::preview_attached, -1);
    EXPECT_EQ(client.parent(card), host);
}

TEST_F(PreviewInHostBox, UnloadPutsTheBoxsOwnProcedureBackOnce) {
    const HWND card = load_into(host);
    ASSERT_EQ(ekr::preview_old_proc, rt::runtime_window_proc);
    ASSERT_EQ(test::current_procedure(card), ekr::preview_proc);
    record_calls();

    FrmÖnizleme.unload();

    ASSERT_EQ(calls_of("SetWindowLongA"), 1u);
    for (const Call& c : calls_) {
        if (c.name == "SetWindowLongA") {
            EXPECT_EQ(c.window, card);
            EXPECT_EQ(c.other, static_cast<HWND>(GWL_WNDPROC));
            EXPECT_EQ(c.procedure, rt::runtime_window_proc);
        }
        // The box had its own procedure back before it was destroyed.
        if (c.name == "CallWindowProcA") {
            EXPECT_NE(c.message, WM_DESTROY);
        }
    }
    EXPECT_EQ(ekr::preview_old_proc, nullptr);
    EXPECT_FALSE(FrmÖnizleme.loaded());
    // A second restore has nothing left to put back.
    calls_.clear();
    ekr::restore_preview(card);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(PreviewInHostBox, UnloadWhileNoProcedureIsSavedChangesNothing) {
    const HWND card = load_into(host);
    ekr::preview_old_proc = nullptr;
    record_calls();

    ekr::restore_preview(card);
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(test::current_procedure(card), ekr::preview_proc);

    FrmÖnizleme.unload();
    EXPECT_EQ(calls_of("SetWindowLongA"), 0u);
    EXPECT_FALSE(FrmÖnizleme.loaded());
}

// "/p" without a number: the card goes onto the desktop with no size. Under a window manager
// it must not come up as a framed window of its own, nor show at all. This needs the layer's
// connection to go to a server with a window manager, so it sets DISPLAY before the layer
// first connects (each test runs in a process of its own).
TEST_F(PreviewForm, CardPutOnTheDesktopIsNotFramedByAWindowManager) {
    test::XvfbServer managed({.window_manager = true});
    test::ScopedEnv display("DISPLAY", managed.display().c_str());
    test::XClient client(managed.display());

    const HWND card = load_into(0);
    if (client.find_window(ekr::kCaption, 1s) != FrmÖnizleme.hWnd())
        GTEST_SKIP() << "the layer was already connected to another server; run this test alone";
    pump_for(500ms);

    EXPECT_EQ(client.parent(card), client.root()) << "the card was framed";
    // With no size it is not mapped at all: X would give it a pixel on the screen.
    EXPECT_FALSE(client.is_viewable(card));
    const test::Image shot = client.screenshot();
    std::size_t lit = 0;
    for (std::size_t i = 0; i < shot.rgb.size(); ++i) lit += shot.rgb[i] != 0;
    EXPECT_EQ(lit, 0u) << "something shows on the screen";
}

}  // namespace
