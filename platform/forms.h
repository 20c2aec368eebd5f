// The form runtime: forms, picture boxes, labels and message-driven timers with the events that
// the system handles. A form and its controls become windows when the form is loaded (unmapped
// until shown); their default window procedure, rt::runtime_window_proc, raises the events.
// Geometry is kept in pixels and read or written in the container's scale (twips or pixels),
// as singles. The logic is platform/forms.cpp, which needs no X server: it makes, places and
// paints its windows through platform/window_system.h. This header also brings the screen's
// metrics, the timers and the message loop, which every form needs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_loop.h"
#include "platform/picture.h"
#include "platform/screen.h"
#include "platform/timers.h"
#include "platform/win32.h"

namespace rt {

enum class ScaleMode { Twips, Pixels };
enum class BorderStyle { Borderless, FixedSingle };

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kButtonFace{212, 208, 200};

struct Font {
    std::string name = "DejaVu Sans";  // the runtime's default face
    double size_points = 8.0;
    bool bold = false;
};

class Form;
class Label;

// A control with a window of its own (a form or a picture box).
class Control {
public:
    Control(Form* form, Control* container, std::string name);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& name() const { return name_; }
    Form& form() const { return *form_; }
    Control* container() const { return container_; }

    // The window handle. Reading it loads the form when it is not loaded, as the runtime does.
    HWND hWnd();
    HWND window() const { return window_; }  // 0 while not loaded

    // Position and size in the container's scale units (a form: always twips).
    float left() const;
    float top() const;
    float width() const;
    float height() const;
    void set_left(double value);
    void set_top(double value);
    void set_width(double value);
    void set_height(double value);
    void move(double left, double top, double width, double height);
    // The geometry stored with the form, in the container's scale; converted when the form
    // loads, since twips need the screen, which a form built before main does not yet have.
    void design_geometry(double left, double top, double width, double height);

    bool visible() const { return visible_; }
    void set_visible(bool visible);

    // SetFocus: the control receives the keys while the program holds the X input focus.
    void set_focus();

    // The inner area in this control's own scale units.
    ScaleMode scale_mode = ScaleMode::Pixels;
    float scale_width() const;
    float scale_height() const;

    BorderStyle border_style = BorderStyle::Borderless;
    Rgb back_color = kButtonFace;

    // Geometry in pixels, relative to the container's inner area (the layer's own unit).
    double pixel_left() const { return x_; }
    double pixel_top() const { return y_; }
    double pixel_width() const { return w_; }
    double pixel_height() const { return h_; }
    int border_pixels() const;

    // The window's rectangle in whole pixels, nearest with halves to even. X has no window
    // without width or height: a side of no pixel still gets one, and the window is empty,
    // which keeps it off the screen.
    struct WindowRect {
        int x = 0, y = 0;
        unsigned width = 1, height = 1;
        bool empty = false;
    };
    WindowRect window_rect() const;

    const std::vector<Control*>& children() const { return children_; }
    const std::vector<Label*>& labels() const { return labels_; }

protected:
    virtual void on_window_created() {}

private:
    friend class Form;
    friend class Label;
    friend LRESULT runtime_window_proc(HWND, UINT, WPARAM, LPARAM);
    double to_pixels(double value) const;    // container scale -> pixels
    double from_pixels(double value) const;  // pixels -> container scale
    void set_pixel_geometry(double x, double y, double w, double h);
    void create_window();
    void destroy_window();

    Form* form_;
    Control* container_;
    std::string name_;
    HWND window_ = 0;
    double x_ = 0, y_ = 0, w_ = 100, h_ = 100;
    bool has_design_ = false;
    double design_[4] = {};
    bool visible_ = true;
    std::vector<Control*> children_;
    std::vector<Label*> labels_;
};

class PictureBox : public Control {
public:
    PictureBox(Form* form, Control* container, std::string name);

    HDC hDC() { return hWnd(); }

    Picture picture;
    // The custom mouse pointer without a pointer picture; set before the form loads, since the
    // window takes its pointer when it is created.
    bool no_pointer = false;
    // Set, before the form loads, on a box that draws with OpenGL. X fixes a window's visual
    // when the window is created, so the box's window is created with the visual of the
    // closest format; SetPixelFormat then only confirms it, and the handle never changes.
    std::optional<PIXELFORMATDESCRIPTOR> opengl_format;

    std::function<void()> on_paint;
    std::function<void(std::int16_t& key_code, std::int16_t shift)> on_key_down;
    std::function<void(std::int16_t button, std::int16_t shift, float x, float y)> on_mouse_move;

    // Asks for a repaint of the whole box (raises Paint from the message loop).
    void refresh();
};

// A windowless label, drawn by its container.
class Label {
public:
    Label(Control* container, std::string name, std::string caption);
    Control* container() const { return container_; }
    std::string caption;
    Font font;
    Rgb fore_color = kBlack;
    bool transparent = true;
    bool auto_size = true;
    float left = 0, top = 0;  // container scale units
    bool visible = true;
    // The position stored with the form, in twips whatever the container's scale; turned into
    // the container's units when the form loads, since twips need the screen.
    void design_position(double left_twips, double top_twips);

    // Where the text starts in the container's window, in whole pixels inside its border.
    struct PixelPoint {
        int x = 0, y = 0;
    };
    PixelPoint pixel_position() const;

private:
    friend class Control;
    Control* container_;
    bool has_design_ = false;
    double design_[2] = {};
};

class Form : public Control {
public:
    explicit Form(std::string name);
    ~Form() override;

    std::string caption;
    bool maximized = false;
    bool start_centered = false;
    Picture icon;

    bool loaded() const { return loaded_; }
    bool shown() const { return shown_; }
    void load();      // Load statement: creates the windows, starts the timers, raises Load
    void show();      // Show (modeless): loads when needed, maps, raises Resize and Activate
    void unload();    // Unload statement: raises Unload, then destroys the windows

    // Events; the default handlers do nothing.
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}
    virtual void Form_Resize() {}
    virtual void Form_Unload(std::int16_t& cancel) { (void)cancel; }
    virtual void Form_Terminate() {}

    const std::vector<Timer*>& timers() const { return timers_; }
    std::vector<Control*> all_controls();  // the form and every control, parents first

private:
    friend class Timer;
    bool loaded_ = false;
    bool shown_ = false;
    std::vector<Timer*> timers_;
};

// Every form of the program, loaded or not, in the order they were made.
const std::vector<Form*>& forms();

// The window procedure of every window that the runtime creates: it raises the events.
LRESULT runtime_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Whether a handle names a window of this program, or an id the program may yet give one of
// its windows. A handle from outside can: X hands a client's ids out again once it has ended.
bool is_own_window(HWND window);

}  // namespace rt
