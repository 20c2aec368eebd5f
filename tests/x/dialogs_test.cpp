// The message box and the screen-saver password dialogs on a real X server, driven through
// XTest as a user would. A dialog's loop blocks until it is closed, so each one runs in a
// child process with its own connection; this process plays the user with an XClient and
// looks at what reached the registry file.
// gtest before Xlib, whose None macro would break it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/msgbox.h"
#include "platform/password.h"
#include "platform/registry.h"
#include "platform/screensaver_password.h"
#include "support/process.h"
#include "support/wait.h"
#include "support/xclient.h"
#include "support/config_home.h"

namespace {

using namespace std::chrono_literals;

const std::string dialog_title = "Ekran Koruyucu Parolası";

class Dialogs : public test::ConfigHomeTest {
protected:
    test::XClient x;

    // The window with this title that is no box (or, with box, that is one), once it holds
    // the input focus, so that typing reaches it.
    Window focused(const std::string& title, bool box = false) {
        Window found = None;
        bool ok = test::wait_until(
            [&] {
                for (Window w : x.find_windows(title))
                    if (x.has_property(w, "_TELVARA_MESSAGE") == box && x.focused_window() == w) found = w;
                return found != None;
            },
            10s);
        EXPECT_TRUE(ok) << "no focused window \"" << title << "\"";
        return found;
    }

    void type_both(const std::string& first, const std::string& second) {
        x.type_text(first);
        x.key(XK_Tab);
        x.type_text(second);
        x.key(XK_Return);
    }
};

// ---- the message box -----------------------------------------------------------------------

TEST_F(Dialogs, MessageBoxShowsTitleAndTextAndReturnCloses) {
    const std::string prompt = "Hata Oluştu - 0 (212) 000 00 00 Telefona bildire bildirebilirsiniz?\nİkinci satır";
    test::ChildCall child([&] { return rt::MsgBox(prompt, 16, "Fatal Error In telvara"); });
    Window box = focused("Fatal Error In telvara", true);
    ASSERT_NE(box, None);
    EXPECT_EQ(x.property_string(box, "_TELVARA_MESSAGE"), prompt);
    EXPECT_EQ(x.property_string(box, "_NET_WM_NAME"), "Fatal Error In telvara");
    EXPECT_EQ(x.property_string(box, "WM_NAME"), "Fatal Error In telvara");
    EXPECT_EQ(x.property_atom_names(box, "_NET_WM_WINDOW_TYPE"),
              std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"});

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(x.display(), box, &hints, &supplied));
    test::Geometry g = x.geometry(box);
    EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
    EXPECT_EQ(hints.min_width, g.width);
    EXPECT_EQ(hints.max_width, g.width);
    EXPECT_EQ(hints.min_height, g.height);
    EXPECT_EQ(hints.max_height, g.height);
    // Centred; a window manager's title bar may shift the inside by half its height.
    EXPECT_LE(std::abs(g.x + g.width / 2 - x.screen_width() / 2), 2);
    EXPECT_LE(std::abs(g.y + g.height / 2 - x.screen_height() / 2), 16);

    x.key(XK_Return);
    EXPECT_EQ(child.answer(), 1);
    EXPECT_TRUE(x.wait_gone(box));
}

TEST_F(Dialogs, MessageBoxClosesEveryWayAndAnswersOk) {
    struct Way {
        const char* what;
        std::function<void(test::XClient&, Window)> close;
    };
    const Way ways[] = {
        {"Space", [](test::XClient& c, Window) { c.key(XK_space); }},
        {"Escape", [](test::XClient& c, Window) { c.key(XK_Escape); }},
        {"the window manager's close", [](test::XClient& c, Window w) { c.send_close_request(w); }},
        {"a click on the button",
         [](test::XClient& c, Window w) {
             test::Geometry g = c.geometry(w);
             c.move_pointer(g.x + g.width / 2, g.y + g.height - 26);  // the button, centred at the foot
             c.click(1);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        test::ChildCall child([] { return rt::MsgBox("Bir ileti", 64); });
        Window box = focused(rt::App::Title(), true);
        ASSERT_NE(box, None) << "an empty title is the application title";
        way.close(x, box);
        EXPECT_EQ(child.answer(), 1);
        EXPECT_TRUE(x.wait_gone(box));
    }
}

TEST_F(Dialogs, CriticalBoxShowsARedStopSign) {
    auto red_pixels = [&](int style) {
        test::ChildCall child([style] { return rt::MsgBox("Fatal Error: Could not retrieve pixel format!", style, "Kutu"); });
        Window box = focused("Kutu", true);
        if (box == None) return -1;
        // Focused is not yet painted: wait until the box shows its text and holds still.
        test::Image shot;
        auto has_text = [](const test::Image& image) {
            for (int py = 0; py < image.height; ++py)
                for (int px = 0; px < image.width; ++px) {
                    auto [r, g, b] = image.at(px, py);
                    if (r < 80 && g < 80 && b < 80) return true;
                }
            return false;
        };
        EXPECT_TRUE(test::wait_until([&] {
            x.sync();
            test::Image previous = x.screenshot(box);
            std::this_thread::sleep_for(50ms);
            shot = x.screenshot(box);
            return has_text(shot) && shot.rgb == previous.rgb;
        }));
        int count = 0;
        for (int py = 0; py < shot.height; ++py)
            for (int px = 0; px < shot.width; ++px) {
                auto [r, g, b] = shot.at(px, py);
                if (r > 160 && g < 80 && b < 80) ++count;
            }
        x.key(XK_Return);
        EXPECT_EQ(child.answer(), 1);
        return count;
    };
    EXPECT_GT(red_pixels(16), 200);
    EXPECT_EQ(red_pixels(0), 0);
}

// ---- changing the password -----------------------------------------------------------------

TEST_F(Dialogs, EqualEntriesStoreOnlyAHash) {
    test::ChildCall child([] { return PwdChangePasswordA("SCRSAVE", 0, 0, 0); });
    Window dialog = focused(dialog_title);
    ASSERT_NE(dialog, None);
    type_both("gizli-parola42", "gizli-parola42");
    EXPECT_EQ(child.answer(), 0);
    EXPECT_TRUE(x.wait_gone(dialog));
    std::string file = read_registry();
    EXPECT_NE(file.find("\"ScreenSavePasswordHash\"=\"$argon2id$"), std::string::npos) << file;
    EXPECT_NE(file.find("\"ScreenSaveUsePassword\"=dword:00000001\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("gizli"), std::string::npos) << "never the password itself";
    EXPECT_TRUE(rt::password::matches("gizli-parola42"));
}

TEST_F(Dialogs, DifferentEntriesAreShownAndAskedAgain) {
    test::ChildCall child([] { return PwdChangePasswordA("scrsave", 0, 0, 0); });
    Window dialog = focused(dialog_title);
    ASSERT_NE(dialog, None);
    type_both("birinci", "ikinci");
    Window box = focused(dialog_title, true);
    ASSERT_NE(box, None) << "the mismatch is shown";
    EXPECT_NE(x.property_string(box, "_TELVARA_MESSAGE").find("aynı değil"), std::string::npos);
    EXPECT_EQ(x.property_atoms_or_cardinals(box, "WM_TRANSIENT_FOR"), std::vector<long>{static_cast<long>(dialog)});
    EXPECT_FALSE(std::filesystem::exists(registry_file())) << "nothing stored";

    x.key(XK_Return);
    ASSERT_TRUE(x.wait_gone(box));
    ASSERT_EQ(focused(dialog_title), dialog) << "the same dialog asks again";
    // The fields were emptied: these two entries alone are what gets stored.
    type_both("ucuncu", "ucuncu");
    EXPECT_EQ(child.answer(), 0);
    EXPECT_TRUE(rt::password::matches("ucuncu"));
}

TEST_F(Dialogs, EmptyEntriesSwitchThePasswordOff) {
    ASSERT_EQ(rt::password::store("eski"), ERROR_SUCCESS);
    test::ChildCall child([] { return PwdChangePasswordA("SCRSAVE", 0, 0, 0); });
    ASSERT_NE(focused(dialog_title), None);
    x.key(XK_Return);
    EXPECT_EQ(child.answer(), 0);
    std::string file = read_registry();
    EXPECT_NE(file.find("\"ScreenSaveUsePassword\"=dword:00000000\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("ScreenSavePasswordHash"), std::string::npos) << file;
}

TEST_F(Dialogs, CancelLeavesTheStoredPassword) {
    ASSERT_EQ(rt::password::store("eski"), ERROR_SUCCESS);
    const std::string before = read_registry();
    struct Way {
        const char* what;
        std::function<void(test::XClient&, Window)> cancel;
    };
    const Way ways[] = {
        {"Escape", [](test::XClient& c, Window) { c.key(XK_Escape); }},
        {"the window manager's close", [](test::XClient& c, Window w) { c.send_close_request(w); }},
        {"Return on the cancel button",
         [](test::XClient& c, Window) {
             c.key(XK_Tab);  // second field -> OK -> Cancel
             c.key(XK_Tab);
             c.key(XK_Return);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        test::ChildCall child([] { return PwdChangePasswordA("SCRSAVE", 0, 0, 0); });
        Window dialog = focused(dialog_title);
        ASSERT_NE(dialog, None);
        x.type_text("yeni");
        x.key(XK_Tab);
        x.type_text("yeni");
        way.cancel(x, dialog);
        EXPECT_EQ(child.answer(), ERROR_CANCELLED);
        EXPECT_TRUE(x.wait_gone(dialog));
        EXPECT_EQ(read_registry(), before);
    }
}

TEST_F(Dialogs, DialogIsTransientForAnOwnerThatExists) {
    Window owner = x.create_window(300, 200, "sahip");
    struct Case {
        const char* what;
        HWND owner;
        std::vector<long> transient_for;
    };
    const Case cases[] = {
        {"an existing window", static_cast<HWND>(owner), {static_cast<long>(owner)}},
        {"no window", 0, {}},
        {"a handle that names no window", 0x7ffff01u, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND handle = c.owner;
        test::ChildCall child([handle] { return PwdChangePasswordA("SCRSAVE", handle, 0, 0); });
        Window dialog = focused(dialog_title);
        ASSERT_NE(dialog, None);
        EXPECT_EQ(x.property_atoms_or_cardinals(dialog, "WM_TRANSIENT_FOR"), c.transient_for);
        x.key(XK_Escape);
        EXPECT_EQ(child.answer(), ERROR_CANCELLED);
    }
}

TEST_F(Dialogs, OtherProvidersFailWithoutADialog) {
    for (const char* provider : {"MSNET", "", "SCRSAVER"}) {
        SCOPED_TRACE(provider);
        EXPECT_NE(PwdChangePasswordA(provider, 0, 0, 0), 0);
    }
    EXPECT_NE(PwdChangePasswordA(nullptr, 0, 0, 0), 0);
    EXPECT_TRUE(x.find_windows(dialog_title).empty());
    EXPECT_FALSE(std::filesystem::exists(registry_file()));
}

// ---- asking for the password ---------------------------------------------------------------

TEST_F(Dialogs, VerifyAcceptsOnlyTheRightPassword) {
    ASSERT_EQ(rt::password::store("dogru-parola"), ERROR_SUCCESS);
    struct Case {
        const char* what;
        std::function<void(test::XClient&)> act;
        int answer;
    };
    const Case cases[] = {
        {"the right password", [](test::XClient& c) { c.type_text("dogru-parola\n"); }, 1},
        {"a wrong one", [](test::XClient& c) { c.type_text("yanlis-parola\n"); }, 0},
        {"the right one, cancelled", [](test::XClient& c) { c.type_text("dogru-parola"); c.key(XK_Escape); }, 0},
        {"corrected with backspace",
         [](test::XClient& c) {
             c.type_text("dogru-parolax");
             c.key(XK_BackSpace);
             c.key(XK_Return);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ChildCall child([] { return VerifyScreenSavePwd(0); });
        Window dialog = focused(dialog_title);
        ASSERT_NE(dialog, None);
        c.act(x);
        EXPECT_EQ(child.answer(), c.answer);
        EXPECT_TRUE(x.wait_gone(dialog));
    }
}

TEST_F(Dialogs, VerifyWithoutAPasswordAsksNothing) {
    struct Case {
        const char* what;
        std::string file;  // empty: no registry file
        BOOL answer;
    };
    const Case cases[] = {
        {"no registry file", "", 1},
        {"switched off", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"ScreenSaveUsePassword\"=dword:00000000\n", 1},
        {"a damaged registry file", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desk", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(registry_file());
        if (!c.file.empty()) write_registry(c.file);
        test::ChildCall child([] { return VerifyScreenSavePwd(0); });
        EXPECT_EQ(child.answer(5s), c.answer);
        EXPECT_TRUE(x.find_windows(dialog_title).empty());
    }
}

}  // namespace
