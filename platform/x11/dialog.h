// A small modal-dialog toolkit for the layer's boxes (the message box and the two password
// dialogs): a fixed-size window centred on the screen with an optional icon, wrapped text,
// masked entry fields and a row of buttons, drawn with Xft (DejaVu Sans). Its loop takes only
// the events of its own window off the queue, so the program's other windows keep theirs for
// the main loop. It runs on the program's connection (x11::require_display). It knows nothing
// of passwords or registries: a field's text is handed to the caller, which decides.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace x11::dialog {

enum class Icon { none, critical, exclamation, information };

// What a masked field holds: fixed room (no reallocation leaves copies behind), wiped when
// cleared and when destroyed. UTF-8.
class SecretText {
public:
    static constexpr std::size_t capacity = 255;  // bytes

    SecretText() = default;
    ~SecretText();
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    std::string_view view() const { return {bytes_.data(), size_}; }
    bool append(std::string_view utf8);  // false (nothing added) when there is no room
    void erase_last();                    // the last character, not the last byte
    void clear();
    std::size_t characters() const;

private:
    std::array<char, capacity> bytes_{};
    std::size_t size_ = 0;
};

struct Content {
    std::string title;
    Window owner = None;  // the dialog is transient for it when it names a window
    Icon icon = Icon::none;
    std::string text;                  // lines broken at "\n" and wrapped
    std::vector<std::string> fields;   // labels of masked fields, top to bottom
    std::vector<std::string> buttons;  // left to right; the first is the default (Return),
                                       // the last answers Escape and the window's close
    std::string message_property;      // put on the window as _TELVARA_MESSAGE when not empty
};

class Dialog {
public:
    // Creates the window (not yet shown). Throws std::runtime_error when no font can be had.
    explicit Dialog(Content content);
    // Destroys the window, drops its queued events and gives the focus back to the window
    // that held it before, when that one is still there.
    ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Shows the dialog (the first time) and runs its loop until a button is chosen; answers
    // the button's index. The dialog stays shown, so that it can be run again.
    std::size_t run();

    SecretText& field(std::size_t index);
    // Empties every field and puts the focus into the first one.
    void clear_fields();

    Window window() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// A box with the prompt, the icon and one button ("Tamam"), carrying the prompt as
// _TELVARA_MESSAGE; returns when it is closed. Without a font it writes the prompt to
// standard error instead.
void message(const std::string& prompt, Icon icon, const std::string& title, Window owner);

}  // namespace x11::dialog
