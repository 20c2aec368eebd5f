// The form runtime on X11: forms and picture boxes as windows, windowless labels drawn with
// Xft by their container, timers kept for the message loop, the screen's metrics, and the
// runtime's window procedure, which turns messages into the events of forms and controls.
#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <unordered_map>

#include "platform/app.h"
#include "platform/errors.h"
#include "platform/numeric.h"
#include "platform/x11/internal.h"

namespace rt {

struct RuntimeAccess {
    static void set_pixel_size(Control& c, double w, double h) { c.w_ = w; c.h_ = h; }
};

namespace {

Form* g_active_form = nullptr;
std::vector<Form*>& all_forms() {
    static std::vector<Form*> forms;
    return forms;
}

int to_pixel(double value) { return static_cast<int>(round_half_even(value)); }
unsigned to_extent(double value) { return static_cast<unsigned>(std::max(1, to_pixel(value))); }

constexpr long kChildEvents = ExposureMask | StructureNotifyMask | KeyPressMask | PointerMotionMask |
                              ButtonPressMask | ButtonReleaseMask;
constexpr long kFormEvents = kChildEvents | FocusChangeMask;

struct MotifHints {
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
};

void set_caption(Display* d, Window w, const std::string& caption) {
    XStoreName(d, w, caption.c_str());
    XChangeProperty(d, w, x11::atom("_NET_WM_NAME"), x11::atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(caption.data()), static_cast<int>(caption.size()));
}

void set_icon(Display* d, Window w, const Picture& icon) {
    if (icon.empty()) return;
    const Pixels& p = icon.pixels();
    std::vector<long> data;
    data.reserve(2 + static_cast<std::size_t>(p.width * p.height));
    data.push_back(p.width);
    data.push_back(p.height);
    for (int i = 0; i < p.width * p.height; ++i) {
        const std::uint8_t* px = &p.rgb[static_cast<std::size_t>(i) * 3];
        data.push_back(static_cast<long>(0xFF000000UL | (unsigned long)px[0] << 16 | (unsigned long)px[1] << 8 | px[2]));
    }
    XChangeProperty(d, w, x11::atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
}

void set_form_hints(Display* d, Window w, const Form& form, int x, int y, unsigned width, unsigned height) {
    Atom protocols[] = {x11::atom("WM_DELETE_WINDOW")};
    XSetWMProtocols(d, w, protocols, 1);
    x11::set_class_hint(d, w);
    long pid = getpid();
    XChangeProperty(d, w, x11::atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    XSizeHints* size = XAllocSizeHints();
    size->flags = PPosition | USPosition;
    size->x = x;
    size->y = y;
    if (form.border_style == BorderStyle::FixedSingle) {
        size->flags |= PMinSize | PMaxSize;
        size->min_width = size->max_width = static_cast<int>(width);
        size->min_height = size->max_height = static_cast<int>(height);
    }
    XSetWMNormalHints(d, w, size);
    XFree(size);
    XWMHints* wm = XAllocWMHints();
    wm->flags = InputHint | StateHint;
    wm->input = True;
    wm->initial_state = NormalState;
    XSetWMHints(d, w, wm);
    XFree(wm);
    MotifHints motif{};
    motif.flags = 1 | 2;  // functions and decorations
    if (form.border_style == BorderStyle::Borderless) {
        motif.functions = 1;    // all
        motif.decorations = 0;  // no frame, no title bar
    } else {
        motif.functions = 4 | 32;      // move and close: no resize, no maximise, no minimise
        motif.decorations = 2 | 8 | 16;  // border, title, menu
    }
    XChangeProperty(d, w, x11::atom("_MOTIF_WM_HINTS"), x11::atom("_MOTIF_WM_HINTS"), 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&motif), 5);
    set_caption(d, w, form.caption);
    set_icon(d, w, form.icon);
}

// --- painting ----------------------------------------------------------------------------

struct ImageCache {
    XImage* image = nullptr;
    const Pixels* source = nullptr;
};
std::unordered_map<const Control*, ImageCache>& image_cache() {
    static std::unordered_map<const Control*, ImageCache> cache;
    return cache;
}

XImage* image_of(Display* d, const Control& control, const Picture& picture) {
    const Pixels& p = picture.pixels();
    ImageCache& entry = image_cache()[&control];
    if (entry.image && entry.source == &p) return entry.image;
    if (entry.image) XDestroyImage(entry.image);
    Visual* visual = DefaultVisual(d, DefaultScreen(d));
    int depth = DefaultDepth(d, DefaultScreen(d));
    auto* data = static_cast<char*>(std::malloc(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4));
    XImage* image = XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0, data,
                                 static_cast<unsigned>(p.width), static_cast<unsigned>(p.height), 32, 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* px = &p.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 3];
            XPutPixel(image, x, y, x11::rgb_pixel(px[0], px[1], px[2]));
        }
    entry.image = image;
    entry.source = &p;
    return image;
}

struct FontCache {
    std::unordered_map<std::string, XftFont*> fonts;
};
XftFont* font_of(Display* d, const Font& font) {
    static FontCache cache;
    double pixels = font.size_points * Screen::dpi() / 72.0;
    std::string key = font.name + "|" + std::to_string(pixels) + (font.bold ? "|b" : "");
    auto it = cache.fonts.find(key);
    if (it != cache.fonts.end()) return it->second;
    XftFont* f = XftFontOpen(d, DefaultScreen(d), XFT_FAMILY, XftTypeString, font.name.c_str(), XFT_PIXEL_SIZE,
                             XftTypeDouble, pixels, XFT_WEIGHT, XftTypeInteger,
                             font.bold ? XFT_WEIGHT_BOLD : XFT_WEIGHT_MEDIUM, nullptr);
    cache.fonts[key] = f;
    return f;
}

void draw_labels(Display* d, const Control& container) {
    if (container.labels().empty()) return;
    Visual* visual = DefaultVisual(d, DefaultScreen(d));
    Colormap colormap = DefaultColormap(d, DefaultScreen(d));
    XftDraw* draw = XftDrawCreate(d, container.window(), visual, colormap);
    if (!draw) return;
    const float tx = Screen::TwipsPerPixelX(), ty = Screen::TwipsPerPixelY();
    bool twips = container.scale_mode == ScaleMode::Twips;
    int border = container.border_pixels();
    for (const Label* label : container.labels()) {
        if (!label->visible || label->caption.empty()) continue;
        XftFont* font = font_of(d, label->font);
        if (!font) continue;
        XRenderColor rc{static_cast<unsigned short>(label->fore_color.r * 257),
                        static_cast<unsigned short>(label->fore_color.g * 257),
                        static_cast<unsigned short>(label->fore_color.b * 257), 0xFFFF};
        XftColor color;
        XftColorAllocValue(d, visual, colormap, &rc, &color);
        int x = border + to_pixel(twips ? label->left / tx : label->left);
        int y = border + to_pixel(twips ? label->top / ty : label->top);
        XftDrawStringUtf8(draw, &color, font, x, y + font->ascent,
                          reinterpret_cast<const FcChar8*>(label->caption.data()),
                          static_cast<int>(label->caption.size()));
        XftColorFree(d, visual, colormap, &color);
    }
    XftDrawDestroy(draw);
}

void draw_border(Display* d, Window w, GC gc, int width, int height) {
    // The sunken two-pixel edge of a single-bordered box.
    auto line = [&](unsigned long pixel, int x1, int y1, int x2, int y2) {
        XSetForeground(d, gc, pixel);
        XDrawLine(d, w, gc, x1, y1, x2, y2);
    };
    unsigned long shadow = x11::rgb_pixel(128, 128, 128), dark = x11::rgb_pixel(64, 64, 64);
    unsigned long light = x11::rgb_pixel(255, 255, 255), face = x11::rgb_pixel(212, 208, 200);
    line(shadow, 0, 0, width - 1, 0);
    line(shadow, 0, 0, 0, height - 1);
    line(dark, 1, 1, width - 2, 1);
    line(dark, 1, 1, 1, height - 2);
    line(light, 0, height - 1, width - 1, height - 1);
    line(light, width - 1, 0, width - 1, height - 1);
    line(face, 1, height - 2, width - 2, height - 2);
    line(face, width - 2, 1, width - 2, height - 2);
}

}  // namespace

// --- Control -----------------------------------------------------------------------------

Control::Control(Form* form, Control* container, std::string name)
    : form_(form), container_(container), name_(std::move(name)) {
    if (container_) container_->children_.push_back(this);
}

Control::~Control() {
    image_cache().erase(this);
}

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

void Control::set_pixel_geometry(double x, double y, double w, double h) {
    if (w < 0 || h < 0) throw invalid_procedure_call_error();
    bool resized = w != w_ || h != h_;
    x_ = x;
    y_ = y;
    w_ = w;
    h_ = h;
    if (window_) {
        Display* d = x11::require_display();
        int px = to_pixel(x), py = to_pixel(y);
        unsigned pw = to_extent(w), ph = to_extent(h);
        x11::WindowRecord* r = x11::find_record(window_);
        // A size of nothing still gives the X window a pixel: the window goes off the screen
        // first and comes back only once it has a size again.
        const bool empty = to_pixel(w) <= 0 || to_pixel(h) <= 0;
        if (r && empty && x11::shows(*r)) XUnmapWindow(d, window_);
        XMoveResizeWindow(d, window_, px, py, pw, ph);
        if (r) {
            const bool was_shown = x11::shows(*r);
            r->width = static_cast<int>(pw);
            r->height = static_cast<int>(ph);
            r->empty = empty;
            if (!was_shown && x11::shows(*r)) XMapWindow(d, window_);
        }
    }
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
    Display* d = x11::require_display();
    x11::WindowRecord* r = x11::find_record(window_);
    if (r) {
        if (r->destroyed) return;
        r->mapped = visible;
    }
    if (!visible)
        XUnmapWindow(d, window_);
    else if (!r || x11::shows(*r))
        XMapRaised(d, window_);
    XFlush(d);
}

void Control::set_focus() {
    // As in the runtime: a control that cannot take the focus is an error 5.
    if (!form_->shown() || !visible_ || !window_) throw invalid_procedure_call_error();
    x11::WindowRecord* r = x11::find_record(window_);
    if (!r || r->destroyed) throw invalid_procedure_call_error();
    if (x11::focus_control() == window_) return;
    x11::set_focus_control(window_);
    // Within the program only: the focus is never taken from another program.
    if (x11::program_has_focus()) x11::request_focus(*r);
}

void Control::create_window() {
    Display* d = x11::require_display();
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
    int screen = DefaultScreen(d);
    Window parent = container_ ? container_->window_ : RootWindow(d, screen);
    auto* box = dynamic_cast<PictureBox*>(this);
    const x11::WindowVisual visual = x11::window_visual(box && box->opengl_format ? &*box->opengl_format : nullptr);
    XSetWindowAttributes attributes{};
    unsigned long mask = CWEventMask | CWBorderPixel | CWColormap;
    attributes.event_mask = container_ ? kChildEvents : kFormEvents;
    attributes.border_pixel = 0;
    attributes.colormap = visual.colormap;
    if (box && box->on_paint) {
        attributes.background_pixmap = None;  // it paints every pixel itself
        mask |= CWBackPixmap;
    } else {
        attributes.background_pixel = x11::rgb_pixel(back_color.r, back_color.g, back_color.b);
        mask |= CWBackPixel;
    }
    int px = to_pixel(x_), py = to_pixel(y_);
    unsigned pw = to_extent(w_), ph = to_extent(h_);
    Window w = XCreateWindow(d, parent, px, py, pw, ph, 0, visual.depth, InputOutput, visual.visual, mask,
                             &attributes);
    window_ = static_cast<HWND>(w);
    x11::WindowRecord& r = x11::add_record(w, this, container_ == nullptr);
    r.visual = visual.visual;
    r.depth = visual.depth;
    r.colormap = visual.colormap;
    r.width = static_cast<int>(pw);
    r.height = static_cast<int>(ph);
    r.empty = to_pixel(w_) <= 0 || to_pixel(h_) <= 0;
    if (!container_) {
        set_form_hints(d, w, *form_, px, py, pw, ph);
        x11::apply_net_wm_state(r);
    } else if (visible_) {
        r.mapped = true;
        if (x11::shows(r)) XMapWindow(d, w);
    }
    x11::apply_cursor(r);
    on_window_created();
    for (Control* child : children_) child->create_window();
}

void Control::destroy_window() {
    if (!window_) return;
    for (Control* child : children_) child->destroy_window();
    HWND w = window_;
    Display* d = x11::require_display();
    if (auto* r = x11::find_record(w); r && !r->destroyed) {
        x11::send_message(w, WM_DESTROY, 0, 0);
        // Gone already when it lay in another program's window that was destroyed, before
        // its DestroyNotify was read.
        x11::trap_errors_begin();
        XDestroyWindow(d, w);
        x11::trap_errors_end();
    }
    // A box that draws with OpenGL may have a colormap of its own for its visual.
    if (auto* r = x11::find_record(w); r && r->colormap && r->colormap != DefaultColormap(d, DefaultScreen(d)))
        XFreeColormap(d, r->colormap);
    x11::forget_record(w);
    auto it = image_cache().find(this);
    if (it != image_cache().end()) {
        if (it->second.image) XDestroyImage(it->second.image);
        image_cache().erase(it);
    }
    window_ = 0;
}

// --- PictureBox, Label, Timer --------------------------------------------------------------

PictureBox::PictureBox(Form* form, Control* container, std::string name)
    : Control(form, container, std::move(name)) {}

void PictureBox::refresh() {
    if (!window()) return;
    Display* d = x11::require_display();
    XClearArea(d, window(), 0, 0, 0, 0, True);
    XFlush(d);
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

Timer::Timer(Form* form, std::string name, double interval, bool enabled)
    : interval_ms(interval), form_(form), name_(std::move(name)), enabled_(enabled) {
    form_->timers_.push_back(this);
}

Timer::~Timer() {
    auto& list = form_->timers_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Timer::set_enabled(bool enabled) {
    // Enabling a timer that runs already leaves its rhythm alone.
    if (enabled && !enabled_) due_ms = x11::now_ms() + std::max(interval_ms, 1000.0 / 64.0);
    enabled_ = enabled;
}

// --- Form --------------------------------------------------------------------------------

Form::Form(std::string name) : Control(nullptr, nullptr, std::move(name)) {
    form_ = this;  // a form is its own form; set here, once it is one
    scale_mode = ScaleMode::Twips;
    all_forms().push_back(this);
}

Form::~Form() {
    auto& forms = all_forms();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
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
    double now = x11::now_ms();
    for (Timer* t : timers_) t->due_ms = now + std::max(t->interval_ms, 1000.0 / 64.0);
    XFlush(x11::require_display());
    Form_Load();
}

void Form::show() {
    load();
    if (!loaded_) return;  // Load unloaded it again
    Display* d = x11::require_display();
    x11::WindowRecord* r = x11::find_record(window());
    if (!r) return;
    bool first = !shown_;
    if (first) {
        // Placed before it counts as shown, so that the one Resize below is the only one.
        if (maximized)
            set_pixel_geometry(0, 0, Screen::width_pixels(), Screen::height_pixels());
        else if (start_centered)
            set_pixel_geometry(std::floor((Screen::width_pixels() - pixel_width()) / 2),
                               std::floor((Screen::height_pixels() - pixel_height()) / 2), pixel_width(),
                               pixel_height());
        XSizeHints* size = XAllocSizeHints();
        long supplied = 0;
        XGetWMNormalHints(d, r->id, size, &supplied);
        size->flags |= PPosition | USPosition;
        size->x = to_pixel(pixel_left());
        size->y = to_pixel(pixel_top());
        XSetWMNormalHints(d, r->id, size);
        XFree(size);
        shown_ = true;
        r->mapped = true;
        if (x11::shows(*r)) XMapRaised(d, r->id);
        x11::request_focus(*r);
        XFlush(d);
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
    XFlush(x11::require_display());
    Form_Terminate();
}

// --- the runtime's window procedure ------------------------------------------------------

namespace {
std::int16_t g_shift_state = 0;
}
void set_current_shift_state(std::int16_t shift) { g_shift_state = shift; }

LRESULT runtime_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    x11::WindowRecord* r = x11::find_record(window);
    if (!r || !r->control) return 0;
    Control& control = *r->control;
    auto* box = dynamic_cast<PictureBox*>(&control);
    auto* form = control.container() ? nullptr : static_cast<Form*>(&control);
    switch (message) {
        case WM_PAINT:
            if (box && box->on_paint)
                box->on_paint();
            else
                x11::paint_default(control);
            return 0;
        case WM_KEYDOWN:
            if (box && box->on_key_down) {
                std::int16_t key = static_cast<std::int16_t>(wparam);
                box->on_key_down(key, g_shift_state);
            }
            return 0;
        case WM_MOUSEMOVE:
            if (box && box->on_mouse_move) {
                auto px = static_cast<std::int16_t>(lparam & 0xFFFF);
                auto py = static_cast<std::int16_t>((lparam >> 16) & 0xFFFF);
                std::int16_t button = static_cast<std::int16_t>(
                    ((wparam & MK_LBUTTON) ? 1 : 0) | ((wparam & MK_RBUTTON) ? 2 : 0) | ((wparam & MK_MBUTTON) ? 4 : 0));
                bool twips = control.scale_mode == ScaleMode::Twips;
                float x = twips ? static_cast<float>(px) * Screen::TwipsPerPixelX() : px;
                float y = twips ? static_cast<float>(py) * Screen::TwipsPerPixelY() : py;
                box->on_mouse_move(button, g_shift_state, x, y);
            }
            return 0;
        case WM_CLOSE:
            if (form)
                form->unload();
            else if (!r->destroyed)
                XDestroyWindow(x11::require_display(), window);
            return 0;
        case WM_SIZE:
            if (form && form->shown()) form->Form_Resize();
            return 0;
        default:
            return 0;
    }
}

// --- Screen ------------------------------------------------------------------------------

namespace Screen {
double dpi() {
    static double value = [] {
        double result = 96.0;
        Display* d = x11::require_display();
        if (!d) return result;
        XrmInitialize();
        if (char* resources = XResourceManagerString(d)) {
            XrmDatabase db = XrmGetStringDatabase(resources);
            char* type = nullptr;
            XrmValue v{};
            if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &v) && v.addr) {
                double parsed = std::atof(v.addr);
                if (parsed >= 24 && parsed <= 960) result = parsed;
            }
            XrmDestroyDatabase(db);
        }
        return result;
    }();
    return value;
}
float TwipsPerPixelX() { return static_cast<float>(1440.0 / dpi()); }
float TwipsPerPixelY() { return static_cast<float>(1440.0 / dpi()); }
int width_pixels() {
    Display* d = x11::require_display();
    return DisplayWidth(d, DefaultScreen(d));
}
int height_pixels() {
    Display* d = x11::require_display();
    return DisplayHeight(d, DefaultScreen(d));
}
float Width() { return static_cast<float>(width_pixels() * static_cast<double>(TwipsPerPixelX())); }
float Height() { return static_cast<float>(height_pixels() * static_cast<double>(TwipsPerPixelY())); }
}  // namespace Screen

bool any_form_loaded() {
    for (Form* f : all_forms())
        if (f->loaded()) return true;
    return false;
}

}  // namespace rt

namespace x11 {

void set_control_pixel_size(rt::Control& control, double width, double height) {
    rt::RuntimeAccess::set_pixel_size(control, width, height);
}

unsigned long rgb_pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Display* d = require_display();
    Visual* v = DefaultVisual(d, DefaultScreen(d));
    auto place = [](unsigned long mask, std::uint8_t value) -> unsigned long {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        int bits = 0;
        while ((mask >> (shift + bits)) & 1) ++bits;
        unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
        return (scaled << shift) & mask;
    };
    return place(v->red_mask, r) | place(v->green_mask, g) | place(v->blue_mask, b);
}

void paint_default(rt::Control& control) {
    Display* d = require_display();
    Window w = control.window();
    if (!w) return;
    WindowRecord* r = find_record(w);
    if (!r || r->destroyed) return;
    int width = r->width, height = r->height;
    int border = control.border_pixels();
    // A box inside another program's window goes with it, and the server may have destroyed
    // it before we have read that it did: drawing it then is a quiet no-op.
    trap_errors_begin();
    GC gc = XCreateGC(d, w, 0, nullptr);
    if (auto* box = dynamic_cast<rt::PictureBox*>(&control)) {
        XSetForeground(d, gc, rgb_pixel(control.back_color.r, control.back_color.g, control.back_color.b));
        XFillRectangle(d, w, gc, border, border, static_cast<unsigned>(std::max(1, width - 2 * border)),
                       static_cast<unsigned>(std::max(1, height - 2 * border)));
        if (!box->picture.empty()) {
            XImage* image = rt::image_of(d, control, box->picture);
            XRectangle clip{static_cast<short>(border), static_cast<short>(border),
                            static_cast<unsigned short>(std::max(0, width - 2 * border)),
                            static_cast<unsigned short>(std::max(0, height - 2 * border))};
            XSetClipRectangles(d, gc, 0, 0, &clip, 1, Unsorted);
            XPutImage(d, w, gc, image, 0, 0, border, border, static_cast<unsigned>(image->width),
                      static_cast<unsigned>(image->height));
            XSetClipMask(d, gc, None);
        }
        if (border) rt::draw_border(d, w, gc, width, height);
    }
    XFreeGC(d, gc);
    rt::draw_labels(d, control);
    trap_errors_end();
}

}  // namespace x11
