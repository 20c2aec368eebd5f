// Pixels on the default visual: the runtime's colours as pixel values, a picture box's picture
// as an XImage kept while its window lives, and the runtime's default painting of a box (its
// back colour, its picture from the inner top-left corner, clipped, and the sunken border),
// then the labels of any container. Boxes that draw with OpenGL paint themselves (glx.cpp).
#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "platform/forms.h"
#include "platform/x11/internal.h"

namespace x11 {
namespace {

struct CachedImage {
    XImage* image = nullptr;
    const rt::Pixels* source = nullptr;
};
std::unordered_map<Window, CachedImage>& image_cache() {
    static std::unordered_map<Window, CachedImage> cache;
    return cache;
}

XImage* image_of(Display* d, Window w, const rt::Picture& picture) {
    const rt::Pixels& p = picture.pixels();
    CachedImage& entry = image_cache()[w];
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
            XPutPixel(image, x, y, rgb_pixel(px[0], px[1], px[2]));
        }
    entry.image = image;
    entry.source = &p;
    return image;
}

// The sunken two-pixel edge of a single-bordered box.
void draw_border(Display* d, Window w, GC gc, int width, int height) {
    auto line = [&](unsigned long pixel, int x1, int y1, int x2, int y2) {
        XSetForeground(d, gc, pixel);
        XDrawLine(d, w, gc, x1, y1, x2, y2);
    };
    unsigned long shadow = rgb_pixel(128, 128, 128), dark = rgb_pixel(64, 64, 64);
    unsigned long light = rgb_pixel(255, 255, 255), face = rgb_pixel(212, 208, 200);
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

void forget_image(Window window) {
    auto it = image_cache().find(window);
    if (it == image_cache().end()) return;
    if (it->second.image) XDestroyImage(it->second.image);
    image_cache().erase(it);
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
            XImage* image = image_of(d, w, box->picture);
            XRectangle clip{static_cast<short>(border), static_cast<short>(border),
                            static_cast<unsigned short>(std::max(0, width - 2 * border)),
                            static_cast<unsigned short>(std::max(0, height - 2 * border))};
            XSetClipRectangles(d, gc, 0, 0, &clip, 1, Unsorted);
            XPutImage(d, w, gc, image, 0, 0, border, border, static_cast<unsigned>(image->width),
                      static_cast<unsigned>(image->height));
            XSetClipMask(d, gc, None);
        }
        if (border) draw_border(d, w, gc, width, height);
    }
    XFreeGC(d, gc);
    draw_labels(d, control);
    trap_errors_end();
}

}  // namespace x11
