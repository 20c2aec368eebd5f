// The modal-dialog toolkit: layout from the font's metrics, drawing into a back pixmap (one
// copy per expose, no flicker), keyboard and mouse handling, and a nested loop on the dialog's
// own window. Key events are turned into text here (keysym to UTF-8) rather than through an
// input method: the fields are masked, so there is no preedit to show, and the Turkish
// letters come as plain keysyms.
#include "platform/x11/dialog.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/split.h"
#include "platform/x11/internal.h"

namespace x11::dialog {

// ---- SecretText ----------------------------------------------------------------------------

namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

}  // namespace

SecretText::~SecretText() { sodium_memzero(bytes_.data(), bytes_.size()); }

bool SecretText::append(std::string_view utf8) {
    if (utf8.size() > capacity - size_) return false;
    std::copy(utf8.begin(), utf8.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
    size_ += utf8.size();
    return true;
}

void SecretText::erase_last() {
    while (size_ > 0) {
        char c = bytes_[--size_];
        bytes_[size_] = 0;
        if (!continuation(c)) break;
    }
}

void SecretText::clear() {
    sodium_memzero(bytes_.data(), bytes_.size());
    size_ = 0;
}

std::size_t SecretText::characters() const {
    return static_cast<std::size_t>(
        std::count_if(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(size_),
                      [](char c) { return !continuation(c); }));
}

// ---- helpers -------------------------------------------------------------------------------

namespace {

constexpr int padding = 14;
constexpr int gap = 10;
constexpr int icon_size = 32;
constexpr int max_text_width = 440;
constexpr int field_width = 220;
constexpr int min_button_width = 88;
constexpr int min_width = 260;
constexpr const char* font_name = "DejaVu Sans:pixelsize=13";
constexpr const char* bullet = "\xe2\x97\x8f";  // U+25CF, one per typed character

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

enum Colour { ink, paper, field_paper, edge, ring, button_paper, stop_red, white, warn_yellow, info_blue, colour_count };

constexpr XRenderColor colour_values[colour_count] = {
    {0x1a1a, 0x1a1a, 0x1a1a, 0xffff},  // ink
    {0xefef, 0xefef, 0xefef, 0xffff},  // paper
    {0xffff, 0xffff, 0xffff, 0xffff},  // field_paper
    {0x8a8a, 0x8a8a, 0x8a8a, 0xffff},  // edge
    {0x2a2a, 0x6e6e, 0xd6d6, 0xffff},  // ring
    {0xe1e1, 0xe1e1, 0xe1e1, 0xffff},  // button_paper
    {0xc8c8, 0x1e1e, 0x1e1e, 0xffff},  // stop_red
    {0xffff, 0xffff, 0xffff, 0xffff},  // white
    {0xf2f2, 0xc0c0, 0x0000, 0xffff},  // warn_yellow
    {0x1515, 0x6565, 0xc0c0, 0xffff},  // info_blue
};

void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// The character a keysym types, 0 when it types none: Latin-1 and Unicode keysyms, the
// keypad's digits and signs, and the legacy keysyms of the Turkish letters outside Latin-1.
std::uint32_t keysym_character(KeySym keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return static_cast<std::uint32_t>(keysym);
    if (keysym >= 0x01000100 && keysym <= 0x0110ffff) return static_cast<std::uint32_t>(keysym - 0x01000000);
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<std::uint32_t>('0' + (keysym - XK_KP_0));
    switch (keysym) {
    case XK_KP_Space: return ' ';
    case XK_KP_Add: return '+';
    case XK_KP_Subtract: return '-';
    case XK_KP_Multiply: return '*';
    case XK_KP_Divide: return '/';
    case XK_KP_Decimal: return '.';
    case XK_KP_Separator: return ',';
    case XK_Iabovedot: return 0x130;
    case XK_idotless: return 0x131;
    case XK_Gbreve: return 0x11e;
    case XK_gbreve: return 0x11f;
    case XK_Scedilla: return 0x15e;
    case XK_scedilla: return 0x15f;
    case XK_EuroSign: return 0x20ac;
    default: return 0;
    }
}

std::size_t utf8_length(char lead) {
    auto c = static_cast<unsigned char>(lead);
    if (c < 0xc0) return 1;
    if (c < 0xe0) return 2;
    if (c < 0xf0) return 3;
    return 4;
}

// The title as ICCCM's STRING (Latin-1) when it fits, so that every reader of WM_NAME gets it
// right; otherwise as UTF8_STRING, which the readers of today understand.
bool to_latin1(std::string_view utf8, std::string& latin1) {
    latin1.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            latin1 += static_cast<char>(c);
            ++i;
        } else if ((c == 0xc2 || c == 0xc3) && i + 1 < utf8.size() && continuation(utf8[i + 1])) {
            latin1 += static_cast<char>(((c & 0x1f) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3f));
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

Bool for_window(Display*, XEvent* event, XPointer window) {
    return event->xany.window == *reinterpret_cast<Window*>(window) ? True : False;
}

bool viewable(Display* d, Window w) {
    XWindowAttributes attributes;
    trap_errors_begin();
    Status ok = XGetWindowAttributes(d, w, &attributes);
    int error = trap_errors_end();
    return ok && !error && attributes.map_state == IsViewable;
}

}  // namespace

// ---- the dialog ----------------------------------------------------------------------------

struct Dialog::State {
    Content content;
    Display* display = nullptr;
    int screen = 0;
    Visual* visual = nullptr;
    Colormap colormap = 0;
    int depth = 0;
    XftFont* font = nullptr;
    XftColor colours[colour_count]{};
    int allocated_colours = 0;
    Window window = None;
    Pixmap back = None;
    GC gc = nullptr;
    XftDraw* draw = nullptr;
    Atom wm_delete = None;

    std::vector<std::unique_ptr<SecretText>> values;
    int width = 0, height = 0, line_height = 0;
    Rect icon;
    std::vector<std::string> lines;
    int text_x = 0, text_y = 0;
    std::vector<Rect> labels, fields, buttons;
    std::size_t focus = 0;  // over the fields, then the buttons
    int pressed = -1;       // the button under a held first mouse button
    bool shown = false;
    bool destroyed = false;
    Window previous_focus = None;

    ~State();
    int text_width(std::string_view s) const;
    std::vector<std::string> wrap(const std::string& text) const;
    void layout();
    void create_window();
    void set_properties();
    void paint();
    void present();
    void fill(const Rect& r, Colour c);
    void frame(const Rect& r, Colour c, int thickness);
    void draw_text(int x, int baseline, std::string_view s, Colour c);
    void draw_icon();
    std::size_t focusables() const { return fields.size() + buttons.size(); }
    std::size_t cancel_button() const { return buttons.empty() ? 0 : buttons.size() - 1; }
    // A key press: -1 goes on, otherwise the button chosen.
    int key(XKeyEvent& event);
};

Dialog::State::~State() {
    if (!display) return;
    if (draw) XftDrawDestroy(draw);
    if (gc) XFreeGC(display, gc);
    if (back) XFreePixmap(display, back);
    for (int i = 0; i < allocated_colours; ++i) XftColorFree(display, visual, colormap, &colours[i]);
    if (font) XftFontClose(display, font);
    if (window != None) {
        if (!destroyed) XDestroyWindow(display, window);
        XSync(display, False);
        XEvent event;
        while (XCheckIfEvent(display, &event, for_window, reinterpret_cast<XPointer>(&window))) {
        }
        if (previous_focus != None && previous_focus != PointerRoot && previous_focus != window &&
            viewable(display, previous_focus)) {
            trap_errors_begin();
            XSetInputFocus(display, previous_focus, RevertToParent, CurrentTime);
            trap_errors_end();
        }
        XFlush(display);
    }
}

int Dialog::State::text_width(std::string_view s) const {
    XGlyphInfo extents;
    XftTextExtentsUtf8(display, font, reinterpret_cast<const FcChar8*>(s.data()), static_cast<int>(s.size()),
                       &extents);
    return extents.xOff;
}

// Breaks the text at "\n", then fills lines word by word up to the width; a word wider than a
// line is broken between characters.
std::vector<std::string> Dialog::State::wrap(const std::string& whole) const {
    std::vector<std::string> out;
    for (std::string_view part : rt::split(whole, "\n")) {
        std::string paragraph(part);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        std::string line;
        std::size_t i = 0;
        while (i < paragraph.size()) {
            std::size_t word_end = paragraph.find(' ', i);
            if (word_end == std::string::npos) word_end = paragraph.size();
            std::string word = paragraph.substr(i, word_end - i);
            std::string candidate = line.empty() ? word : line + " " + word;
            if (text_width(candidate) <= max_text_width) {
                line = candidate;
            } else {
                if (!line.empty()) out.push_back(line);
                line.clear();
                for (std::size_t k = 0; k < word.size();) {
                    std::size_t n = std::min(utf8_length(word[k]), word.size() - k);
                    std::string next = line + word.substr(k, n);
                    if (!line.empty() && text_width(next) > max_text_width) {
                        out.push_back(line);
                        line = word.substr(k, n);
                    } else {
                        line = next;
                    }
                    k += n;
                }
            }
            i = word_end + 1;
        }
        out.push_back(line);
    }
    return out;
}

void Dialog::State::layout() {
    line_height = font->ascent + font->descent;
    int field_height = line_height + 10;
    int button_height = line_height + 12;

    if (!content.text.empty()) lines = wrap(content.text);
    int text_w = 0;
    for (const std::string& line : lines) text_w = std::max(text_w, text_width(line));
    int text_h = static_cast<int>(lines.size()) * line_height;
    bool has_icon = content.icon != Icon::none;
    int top_w = (has_icon ? icon_size + gap + 4 : 0) + text_w;
    int top_h = std::max(has_icon ? icon_size : 0, text_h);

    int label_w = 0;
    for (const std::string& label : content.fields) label_w = std::max(label_w, text_width(label));
    int fields_w = content.fields.empty() ? 0 : label_w + gap + field_width;

    std::vector<int> button_w;
    int buttons_w = 0;
    for (const std::string& label : content.buttons) {
        button_w.push_back(std::max(min_button_width, text_width(label) + 24));
        buttons_w += button_w.back();
    }
    if (!button_w.empty()) buttons_w += gap * static_cast<int>(button_w.size() - 1);

    int content_w = std::max({top_w, fields_w, buttons_w, min_width - 2 * padding});
    width = content_w + 2 * padding;

    int y = padding;
    if (top_h > 0) {
        icon = {padding, y + (top_h - icon_size) / 2, icon_size, icon_size};
        text_x = padding + (has_icon ? icon_size + gap + 4 : 0);
        text_y = y + (top_h - text_h) / 2;
        y += top_h + gap + 4;
    }
    for (std::size_t i = 0; i < content.fields.size(); ++i) {
        labels.push_back({padding, y, label_w, field_height});
        fields.push_back({padding + label_w + gap, y, content_w - label_w - gap, field_height});
        y += field_height + 8;
    }
    if (!content.fields.empty()) y += 4;
    int x = padding + (content_w - buttons_w) / 2;
    for (int w : button_w) {
        buttons.push_back({x, y, w, button_height});
        x += w + gap;
    }
    height = y + (buttons.empty() ? 0 : button_height) + padding;
}

void Dialog::State::create_window() {
    Window root = RootWindow(display, screen);
    int x = std::max(0, (DisplayWidth(display, screen) - width) / 2);
    int y = std::max(0, (DisplayHeight(display, screen) - height) / 2);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = colours[paper].pixel;
    attributes.border_pixel = colours[edge].pixel;
    attributes.colormap = colormap;
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                            StructureNotifyMask;
    window = XCreateWindow(display, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                           depth, InputOutput, visual, CWBackPixel | CWBorderPixel | CWColormap | CWEventMask,
                           &attributes);
    back = XCreatePixmap(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height),
                         static_cast<unsigned>(depth));
    XGCValues gc_values{};
    gc_values.graphics_exposures = False;  // the copies come from a pixmap that is always whole
    gc = XCreateGC(display, back, GCGraphicsExposures, &gc_values);
    draw = XftDrawCreate(display, back, visual, colormap);

    XSizeHints size{};
    // Centre gravity: a window manager puts its frame's centre where the window's would be.
    size.flags = USPosition | PPosition | PSize | PMinSize | PMaxSize | PWinGravity;
    size.win_gravity = CenterGravity;
    size.x = x;
    size.y = y;
    size.width = size.min_width = size.max_width = width;
    size.height = size.min_height = size.max_height = height;
    XSetWMNormalHints(display, window, &size);
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(display, window, &hints);
    set_properties();
}

void Dialog::State::set_properties() {
    Atom utf8 = atom("UTF8_STRING");
    auto put_text = [&](Atom property, Atom type, const std::string& value) {
        XChangeProperty(display, window, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()));
    };
    std::string latin1;
    if (to_latin1(content.title, latin1)) put_text(XA_WM_NAME, XA_STRING, latin1);
    else put_text(XA_WM_NAME, utf8, content.title);
    put_text(atom("_NET_WM_NAME"), utf8, content.title);
    if (!content.message_property.empty())
        put_text(atom("_TELVARA_MESSAGE"), utf8, content.message_property);

    set_class_hint(display, window);
    wm_delete = atom("WM_DELETE_WINDOW");
    XSetWMProtocols(display, window, &wm_delete, 1);
    Atom type = atom("_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(display, window, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    if (content.owner != None && is_window(static_cast<HWND>(content.owner)))
        XSetTransientForHint(display, window, content.owner);
}

void Dialog::State::fill(const Rect& r, Colour c) {
    XSetForeground(display, gc, colours[c].pixel);
    XFillRectangle(display, back, gc, r.x, r.y, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
}

void Dialog::State::frame(const Rect& r, Colour c, int thickness) {
    for (int i = 0; i < thickness; ++i) {
        XSetForeground(display, gc, colours[c].pixel);
        XDrawRectangle(display, back, gc, r.x + i, r.y + i, static_cast<unsigned>(r.w - 1 - 2 * i),
                       static_cast<unsigned>(r.h - 1 - 2 * i));
    }
}

void Dialog::State::draw_text(int x, int baseline, std::string_view s, Colour c) {
    XftDrawStringUtf8(draw, &colours[c], font, x, baseline, reinterpret_cast<const FcChar8*>(s.data()),
                      static_cast<int>(s.size()));
}

void Dialog::State::draw_icon() {
    int x = icon.x, y = icon.y;
    XSetLineAttributes(display, gc, 4, LineSolid, CapRound, JoinRound);
    switch (content.icon) {
    case Icon::none:
        break;
    case Icon::critical: {
        // A stop sign: a red octagon with a white cross.
        XPoint octagon[8] = {{10, 0}, {22, 0}, {32, 10}, {32, 22}, {22, 32}, {10, 32}, {0, 22}, {0, 10}};
        for (XPoint& p : octagon) {
            p.x = static_cast<short>(p.x + x);
            p.y = static_cast<short>(p.y + y);
        }
        XSetForeground(display, gc, colours[stop_red].pixel);
        XFillPolygon(display, back, gc, octagon, 8, Convex, CoordModeOrigin);
        XSetForeground(display, gc, colours[white].pixel);
        XDrawLine(display, back, gc, x + 10, y + 10, x + 22, y + 22);
        XDrawLine(display, back, gc, x + 22, y + 10, x + 10, y + 22);
        break;
    }
    case Icon::exclamation: {
        XPoint triangle[3] = {{static_cast<short>(x + 16), static_cast<short>(y + 1)},
                              {static_cast<short>(x + 32), static_cast<short>(y + 30)},
                              {static_cast<short>(x), static_cast<short>(y + 30)}};
        XSetForeground(display, gc, colours[warn_yellow].pixel);
        XFillPolygon(display, back, gc, triangle, 3, Convex, CoordModeOrigin);
        fill({x + 14, y + 9, 4, 13}, ink);
        fill({x + 14, y + 24, 4, 4}, ink);
        break;
    }
    case Icon::information:
        XSetForeground(display, gc, colours[info_blue].pixel);
        XFillArc(display, back, gc, x, y, icon_size, icon_size, 0, 360 * 64);
        fill({x + 14, y + 7, 4, 4}, white);
        fill({x + 14, y + 13, 4, 13}, white);
        break;
    }
    XSetLineAttributes(display, gc, 1, LineSolid, CapButt, JoinMiter);
}

void Dialog::State::paint() {
    fill({0, 0, width, height}, paper);
    if (content.icon != Icon::none) draw_icon();
    for (std::size_t i = 0; i < lines.size(); ++i)
        draw_text(text_x, text_y + static_cast<int>(i) * line_height + font->ascent, lines[i], ink);

    int bullet_w = std::max(1, text_width(bullet));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Rect& label = labels[i];
        draw_text(label.x, label.y + (label.h - line_height) / 2 + font->ascent, content.fields[i], ink);
        const Rect& box = fields[i];
        bool focused = focus == i;
        fill(box, field_paper);
        frame(box, focused ? ring : edge, focused ? 2 : 1);
        // Only as many bullets as the box can show; the count itself tells nothing more.
        std::size_t room = static_cast<std::size_t>(std::max(0, (box.w - 14) / bullet_w));
        std::size_t count = std::min(values[i]->characters(), room);
        std::string shown_bullets;
        for (std::size_t k = 0; k < count; ++k) shown_bullets += bullet;
        int baseline = box.y + (box.h - line_height) / 2 + font->ascent;
        draw_text(box.x + 6, baseline, shown_bullets, ink);
        if (focused) {
            int caret = box.x + 6 + text_width(shown_bullets) + 1;
            fill({caret, box.y + 5, 1, box.h - 10}, ink);
        }
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const Rect& b = buttons[i];
        bool focused = focus == fields.size() + i;
        fill(b, button_paper);
        frame(b, focused || (i == 0 && focus < fields.size()) ? ring : edge, focused ? 2 : 1);
        const std::string& label = content.buttons[i];
        draw_text(b.x + (b.w - text_width(label)) / 2, b.y + (b.h - line_height) / 2 + font->ascent, label, ink);
    }
}

void Dialog::State::present() {
    XCopyArea(display, back, window, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0);
    XFlush(display);
}

int Dialog::State::key(XKeyEvent& event) {
    char typed[16];
    KeySym keysym = NoSymbol;
    XLookupString(&event, typed, sizeof typed, &keysym, nullptr);
    sodium_memzero(typed, sizeof typed);
    bool in_field = focus < fields.size();
    std::size_t count = focusables();
    switch (keysym) {
    case XK_Return:
    case XK_KP_Enter:
        return in_field ? 0 : static_cast<int>(focus - fields.size());
    case XK_Escape:
        return static_cast<int>(cancel_button());
    case XK_Tab:
    case XK_ISO_Left_Tab:
        if (count > 0) {
            bool backwards = keysym == XK_ISO_Left_Tab || (event.state & ShiftMask);
            focus = backwards ? (focus + count - 1) % count : (focus + 1) % count;
        }
        return -1;
    case XK_space:
        if (!in_field) return static_cast<int>(focus - fields.size());
        break;
    case XK_BackSpace:
        if (in_field) values[focus]->erase_last();
        return -1;
    default:
        break;
    }
    if (!in_field || (event.state & (ControlMask | Mod1Mask))) return -1;
    std::uint32_t character = keysym_character(keysym);
    keysym = NoSymbol;
    if (character == 0) return -1;
    std::string utf8;
    append_utf8(utf8, character);
    if (!values[focus]->append(utf8)) XBell(display, 0);
    sodium_memzero(utf8.data(), utf8.size());
    return -1;
}

Dialog::Dialog(Content content) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.content = std::move(content);
    s.display = require_display();
    s.screen = DefaultScreen(s.display);
    s.visual = DefaultVisual(s.display, s.screen);
    s.colormap = DefaultColormap(s.display, s.screen);
    s.depth = DefaultDepth(s.display, s.screen);
    s.font = XftFontOpenName(s.display, s.screen, font_name);
    if (!s.font) s.font = XftFontOpenName(s.display, s.screen, "sans-serif:pixelsize=13");
    if (!s.font) throw std::runtime_error("X11: no font for the dialog");
    for (int i = 0; i < colour_count; ++i) {
        if (!XftColorAllocValue(s.display, s.visual, s.colormap, &colour_values[i], &s.colours[i]))
            throw std::runtime_error("X11: cannot allocate the dialog's colours");
        s.allocated_colours = i + 1;
    }
    for (std::size_t i = 0; i < s.content.fields.size(); ++i) s.values.push_back(std::make_unique<SecretText>());
    s.layout();
    s.create_window();
}

Dialog::~Dialog() = default;

Window Dialog::window() const { return state_->window; }

SecretText& Dialog::field(std::size_t index) { return *state_->values.at(index); }

void Dialog::clear_fields() {
    for (auto& value : state_->values) value->clear();
    state_->focus = 0;
    if (state_->shown) {
        state_->paint();
        state_->present();
    }
}

std::size_t Dialog::run() {
    State& s = *state_;
    Display* d = s.display;
    if (s.destroyed) return s.cancel_button();
    if (!s.shown) {
        int revert = 0;
        XGetInputFocus(d, &s.previous_focus, &revert);
        s.paint();
        XMapRaised(d, s.window);
        XFlush(d);
        s.shown = true;
    } else if (viewable(d, s.window)) {
        // Back from a box of its own: the focus went to the box and came back to its owner
        // only if that was still there; take it again.
        trap_errors_begin();
        XSetInputFocus(d, s.window, RevertToParent, CurrentTime);
        trap_errors_end();
        s.paint();
        s.present();
    }
    while (true) {
        XEvent event;
        XIfEvent(d, &event, for_window, reinterpret_cast<XPointer>(&s.window));
        int chosen = -1;
        bool repaint = false;
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0) s.present();
            break;
        case MapNotify:
            // The focus can only go to a viewable window; a window manager may still be busy
            // with it, so a refusal is not an error here.
            trap_errors_begin();
            XSetInputFocus(d, s.window, RevertToParent, CurrentTime);
            trap_errors_end();
            break;
        case ClientMessage:
            if (event.xclient.format == 32 && static_cast<Atom>(event.xclient.data.l[0]) == s.wm_delete)
                chosen = static_cast<int>(s.cancel_button());
            break;
        case DestroyNotify:
            s.destroyed = true;
            return s.cancel_button();
        case KeyPress:
            chosen = s.key(event.xkey);
            repaint = chosen < 0;
            sodium_memzero(&event, sizeof event);
            break;
        case ButtonPress:
            if (event.xbutton.button != Button1) break;
            for (std::size_t i = 0; i < s.fields.size(); ++i)
                if (s.fields[i].contains(event.xbutton.x, event.xbutton.y)) {
                    s.focus = i;
                    repaint = true;
                }
            for (std::size_t i = 0; i < s.buttons.size(); ++i)
                if (s.buttons[i].contains(event.xbutton.x, event.xbutton.y)) s.pressed = static_cast<int>(i);
            break;
        case ButtonRelease:
            if (event.xbutton.button != Button1) break;
            if (s.pressed >= 0 && s.buttons[static_cast<std::size_t>(s.pressed)].contains(event.xbutton.x, event.xbutton.y))
                chosen = s.pressed;
            s.pressed = -1;
            break;
        default:
            break;
        }
        if (chosen >= 0) return static_cast<std::size_t>(chosen);
        if (repaint) {
            s.paint();
            s.present();
        }
    }
}

void message(const std::string& prompt, Icon icon, const std::string& title, Window owner) {
    Content content;
    content.title = title;
    content.owner = owner;
    content.icon = icon;
    content.text = prompt;
    content.buttons = {"Tamam"};
    content.message_property = prompt;
    try {
        Dialog box(std::move(content));
        box.run();
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "telvara: %s: %s\n", error.what(), prompt.c_str());
    }
}

}  // namespace x11::dialog
