// The form runtime's own logic, which needs no X server: a control's geometry kept in pixels
// and read or written in its container's scale (twips or pixels) as singles, with whole pixels
// for its window by the one rounding rule; the order of a form's events as it loads, shows
// and unloads; and the runtime's window procedure, which turns messages into events. Windows
// are made, placed and painted through platform/window_system.h (platform/x11/ on a display).
#include "platform/forms.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/numeric.h"
#include "platform/runtime_input.h"
#include "platform/window_system.h"

namespace rt {
namespace {

Form* g_active_form = nullptr;
std::vector<Form*>& all_forms() {
    static std::vector<Form*> list;
    return list;
}

int whole_pixels(double value) { return static_cast<int>(round_half_even(value)); }

}  // namespace

const std::vector<Form*>& forms() { return all_forms(); }

// --- Control -----------------------------------------------------------------------------

Control::Control(Form* form, Control* container, std::string name)
    : form_(form), container_(container), name_(std::move(name)) {
    if (container_) container_->children_.push_back(this);
}

Control::~Control() = default;

HWND Control::hWnd() {
    if (!form_->loaded()) form_->load();
    return window_;
}

int Control::border_pixels() const { return border_style == BorderStyle::FixedSingle && container_ ? 2 : 0; }

double Control::to_pixels(double value) const {
    bool twips = container_ ? container_->scale_mode == ScaleMode::Twips : true;
    return twips ? value / Screen::TwipsPerPixelX() : value;
}
double Control::from_pixels(double value) const {
    bool twips = container_ ? container_->scale_mode == ScaleMode::Twips : true;
    return twips ? value * Screen::TwipsPerPixelX() : value;
}

float Control::left() const { return static_cast<float>(from_pixels(x_)); }
float Control::top() const { return static_cast<float>(from_pixels(y_)); }
float Control::width() const { return static_cast<float>(from_pixels(w_)); }
float Control::height() const { return static_cast<float>(from_pixels(h_)); }

// Values are kept as the singles the runtime stores.
void Control::set_left(double v) { set_pixel_geometry(to_pixels(static_cast<float>(v)), y_, w_, h_); }
void Control::set_top(double v) { set_pixel_geometry(x_, to_pixels(static_cast<float>(v)), w_, h_); }
void Control::set_width(double v) { set_pixel_geometry(x_, y_, to_pixels(static_cast<float>(v)), h_); }
void Control::set_height(double v) { set_pixel_geometry(x_, y_, w_, to_pixels(static_cast<float>(v))); }
void Control::move(double l, double t, double w, double h) {
    set_pixel_geometry(to_pixels(static_cast<float>(l)), to_pixels(static_cast<float>(t)),
                       to_pixels(static_cast<float>(w)), to_pixels(static_cast<float>(h)));
}

void Control::design_geometry(double l, double t, double w, double h) {
    has_design_ = true;
    design_[0] = l;
    design_[1] = t;
    design_[2] = w;
    design_[3] = h;
}

Control::WindowRect Control::window_rect() const {
    WindowRect rect;
    rect.x = whole_pixels(x_);
    rect.y = whole_pixels(y_);
    const int width = whole_pixels(w_), height = whole_pixels(h_);
    rect.empty = width <= 0 || height <= 0;
    rect.width = static_cast<unsigned>(std::max(1, width));
    rect.height = static_cast<unsigned>(std::max(1, height));
    return rect;
}

void Control::set_pixel_geometry(double x, double y, double w, double h) {
    if (w < 0 || h < 0) throw invalid_procedure_call_error();
    bool resized = w != w_ || h != h_;
    x_ = x;
    y_ = y;
    w_ = w;
    h_ = h;
    if (window_) window_system().place_window(*this);
    if (!container_ && resized && form_->shown()) form_->Form_Resize();
}

float Control::scale_width() const {
    double inner = std::max(0.0, w_ - 2.0 * border_pixels());
    return static_cast<float>(scale_mode == ScaleMode::Twips ? inner * Screen::TwipsPerPixelX() : inner);
}
float Control::scale_height() const {
    double inner = std::max(0.0, h_ - 2.0 * border_pixels());
    return static_cast<float>(scale_mode == ScaleMode::Twips ? inner * Screen::TwipsPerPixelY() : inner);
}

void Control::set_visible(bool visible) {
    visible_ = visible;
    if (!window_ || !container_) return;
    window_system().show_child_window(*this, visible);
}

void Control::set_focus() {
    // As in the runtime: a control that cannot take the focus is an error 5.
    if (!form_->shown() || !visible_ || !window_) throw invalid_procedure_call_error();
    if (!window_system().focus_window(*this)) throw invalid_procedure_call_error();
}

void Control::create_window() {
    if (has_design_) {
        has_design_ = false;
        x_ = to_pixels(static_cast<float>(design_[0]));
        y_ = to_pixels(static_cast<float>(design_[1]));
        w_ = to_pixels(static_cast<float>(design_[2]));
        h_ = to_pixels(static_cast<float>(design_[3]));
    }
    for (Label* label : labels_) {
        if (!label->has_design_) continue;
        label->has_design_ = false;
        const bool twips = scale_mode == ScaleMode::Twips;
        label->left = static_cast<float>(twips ? label->design_[0] : label->design_[0] / Screen::TwipsPerPixelX());
        label->top = static_cast<float>(twips ? label->design_[1] : label->design_[1] / Screen::TwipsPerPixelY());
    }
    window_ = window_system().create_window(*this);
    on_window_created();
    for (Control* child : children_) child->create_window();
}

void Control::destroy_window() {
    if (!window_) return;
    for (Control* child : children_) child->destroy_window();
    window_system().destroy_window(*this);
    window_ = 0;
}

// --- PictureBox, Label ---------------------------------------------------------------------

PictureBox::PictureBox(Form* form, Control* container, std::string name)
    : Control(form, container, std::move(name)) {}

void PictureBox::refresh() {
    if (window()) window_system().invalidate(*this);
}

Label::Label(Control* container, std::string name, std::string text)
    : caption(std::move(text)), container_(container) {
    (void)name;
    container_->labels_.push_back(this);
}

void Label::design_position(double left_twips, double top_twips) {
    has_design_ = true;
    design_[0] = left_twips;
    design_[1] = top_twips;
}

Label::PixelPoint Label::pixel_position() const {
    const bool twips = container_->scale_mode == ScaleMode::Twips;
    const float tx = Screen::TwipsPerPixelX(), ty = Screen::TwipsPerPixelY();
    const int border = container_->border_pixels();
    return {border + whole_pixels(twips ? left / tx : left), border + whole_pixels(twips ? top / ty : top)};
}

// --- Form --------------------------------------------------------------------------------

Form::Form(std::string name) : Control(nullptr, nullptr, std::move(name)) {
    form_ = this;  // a form is its own form; set here, once it is one
    scale_mode = ScaleMode::Twips;
    all_forms().push_back(this);
}

Form::~Form() {
    auto& list = all_forms();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (g_active_form == this) g_active_form = nullptr;
}

std::vector<Control*> Form::all_controls() {
    std::vector<Control*> result{this};
    for (std::size_t i = 0; i < result.size(); ++i)
        for (Control* child : result[i]->children()) result.push_back(child);
    return result;
}

void Form::load() {
    if (loaded_) return;
    loaded_ = true;
    create_window();
    const double now = now_ms();
    for (Timer* t : timers_) t->start(now);
    window_system().flush();
    Form_Load();
}

void Form::show() {
    load();
    if (!loaded_ || !window()) return;  // Load unloaded it again
    if (!shown_) {
        // Placed before it counts as shown, so that the one Resize below is the only one.
        if (maximized)
            set_pixel_geometry(0, 0, Screen::width_pixels(), Screen::height_pixels());
        else if (start_centered)
            set_pixel_geometry(std::floor((Screen::width_pixels() - pixel_width()) / 2),
                               std::floor((Screen::height_pixels() - pixel_height()) / 2), pixel_width(),
                               pixel_height());
        window_system().show_form_window(*this);
        shown_ = true;
        Form_Resize();
    }
    if (g_active_form != this) {
        Form* previous = g_active_form;
        g_active_form = this;
        if (previous && previous->loaded()) previous->Form_Deactivate();
        Form_Activate();
    }
}

void Form::unload() {
    if (!loaded_) return;
    std::int16_t cancel = 0;
    Form_Unload(cancel);
    if (cancel || !loaded_) return;
    destroy_window();
    loaded_ = false;
    shown_ = false;
    if (g_active_form == this) g_active_form = nullptr;
    window_system().flush();
    Form_Terminate();
}

// --- the runtime's window procedure ------------------------------------------------------

LRESULT runtime_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    Control* control = window_system().control_of(window);
    if (!control) return 0;
    auto* box = dynamic_cast<PictureBox*>(control);
    auto* form = control->container() ? nullptr : static_cast<Form*>(control);
    switch (message) {
        case WM_PAINT:
            if (box && box->on_paint)
                box->on_paint();
            else
                window_system().paint_default(*control);
            return 0;
        case WM_KEYDOWN:
            if (box && box->on_key_down) {
                std::int16_t key = static_cast<std::int16_t>(wparam);
                box->on_key_down(key, input::message_shift_state());
            }
            return 0;
        case WM_MOUSEMOVE:
            if (box && box->on_mouse_move) {
                auto px = static_cast<std::int16_t>(lparam & 0xFFFF);
                auto py = static_cast<std::int16_t>((lparam >> 16) & 0xFFFF);
                std::int16_t button = static_cast<std::int16_t>(
                    ((wparam & MK_LBUTTON) ? 1 : 0) | ((wparam & MK_RBUTTON) ? 2 : 0) | ((wparam & MK_MBUTTON) ? 4 : 0));
                bool twips = control->scale_mode == ScaleMode::Twips;
                float x = twips ? static_cast<float>(px) * Screen::TwipsPerPixelX() : px;
                float y = twips ? static_cast<float>(py) * Screen::TwipsPerPixelY() : py;
                box->on_mouse_move(button, input::message_shift_state(), x, y);
            }
            return 0;
        case WM_CLOSE:
            if (form)
                form->unload();
            else
                window_system().close_child_window(window);
            return 0;
        case WM_SIZE:
            // The server's size of a form's window: the form's size from now on.
            if (form) {
                form->w_ = static_cast<double>(lparam & 0xFFFF);
                form->h_ = static_cast<double>((lparam >> 16) & 0xFFFF);
                if (form->shown()) form->Form_Resize();
            }
            return 0;
        default:
            return 0;
    }
}

bool is_own_window(HWND window) { return window_system().is_own_window(window); }

}  // namespace rt
