// Text with Xft: the runtime's windowless labels, drawn by their container when it paints, in
// their font at the screen's dpi. Fonts are opened once per face, size and weight and kept.
#include <X11/Xft/Xft.h>

#include <string>
#include <unordered_map>

#include "platform/forms.h"
#include "platform/x11/internal.h"

namespace x11 {
namespace {

XftFont* font_of(Display* d, const rt::Font& font) {
    static std::unordered_map<std::string, XftFont*> cache;
    double pixels = font.size_points * rt::Screen::dpi() / 72.0;
    std::string key = font.name + "|" + std::to_string(pixels) + (font.bold ? "|b" : "");
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    XftFont* f = XftFontOpen(d, DefaultScreen(d), XFT_FAMILY, XftTypeString, font.name.c_str(), XFT_PIXEL_SIZE,
                             XftTypeDouble, pixels, XFT_WEIGHT, XftTypeInteger,
                             font.bold ? XFT_WEIGHT_BOLD : XFT_WEIGHT_MEDIUM, nullptr);
    cache[key] = f;
    return f;
}

}  // namespace

void draw_labels(Display* d, const rt::Control& container) {
    if (container.labels().empty()) return;
    Visual* visual = DefaultVisual(d, DefaultScreen(d));
    Colormap colormap = DefaultColormap(d, DefaultScreen(d));
    XftDraw* draw = XftDrawCreate(d, container.window(), visual, colormap);
    if (!draw) return;
    for (const rt::Label* label : container.labels()) {
        if (!label->visible || label->caption.empty()) continue;
        XftFont* font = font_of(d, label->font);
        if (!font) continue;
        XRenderColor rc{static_cast<unsigned short>(label->fore_color.r * 257),
                        static_cast<unsigned short>(label->fore_color.g * 257),
                        static_cast<unsigned short>(label->fore_color.b * 257), 0xFFFF};
        XftColor color;
        XftColorAllocValue(d, visual, colormap, &rc, &color);
        const rt::Label::PixelPoint at = label->pixel_position();
        XftDrawStringUtf8(draw, &color, font, at.x, at.y + font->ascent,
                          reinterpret_cast<const FcChar8*>(label->caption.data()),
                          static_cast<int>(label->caption.size()));
        XftColorFree(d, visual, colormap, &color);
    }
    XftDrawDestroy(draw);
}

}  // namespace x11
