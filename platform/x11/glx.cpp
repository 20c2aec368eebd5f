// Pixel formats and rendering contexts on GLX. A pixel format number is an index (from 1)
// into the server's frame-buffer configurations; choosing one asks GLX for the configurations
// that match the descriptor and prefers the one whose visual the window already has, so that
// setting it rarely has to recreate the window. Palettes are kept but have nothing to do on
// a true-colour visual.
#include <map>
#include <vector>

#include "platform/x11/internal.h"

namespace x11 {
namespace {

std::vector<GLXContext> g_contexts;  // HGLRC n is g_contexts[n - 1]
std::map<HPALETTE, LOGPALETTE> g_palettes;
HPALETTE g_next_palette = 1;

bool have_glx(Display* d) {
    int error_base = 0, event_base = 0;
    return glXQueryExtension(d, &error_base, &event_base) == True;
}

GLXFBConfig* all_configs(Display* d, int* count) {
    *count = 0;
    return glXGetFBConfigs(d, DefaultScreen(d), count);
}

int attribute(Display* d, GLXFBConfig config, int name) {
    int value = 0;
    glXGetFBConfigAttrib(d, config, name, &value);
    return value;
}

// A window's visual can only be chosen when it is created, so a format whose visual differs
// from the window's makes a new window in its place, with the same id in our records.
WindowRecord* recreate_with_visual(WindowRecord& r, XVisualInfo* info) {
    Display* d = require_display();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, r.id, &attributes)) return nullptr;
    Window root_return = 0, parent = 0;
    Window* kids = nullptr;
    unsigned count = 0;
    XQueryTree(d, r.id, &root_return, &parent, &kids, &count);
    XSetWindowAttributes set{};
    set.colormap = XCreateColormap(d, DefaultRootWindow(d), info->visual, AllocNone);
    set.border_pixel = 0;
    set.background_pixmap = None;
    set.event_mask = attributes.your_event_mask;
    Window replacement = XCreateWindow(d, parent, attributes.x, attributes.y,
                                       static_cast<unsigned>(attributes.width),
                                       static_cast<unsigned>(attributes.height), 0, info->depth,
                                       InputOutput, info->visual,
                                       CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &set);
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes child{};
        XGetWindowAttributes(d, kids[i], &child);
        XReparentWindow(d, kids[i], replacement, child.x, child.y);
    }
    if (kids) XFree(kids);
    WindowRecord copy = r;
    HWND old_id = static_cast<HWND>(r.id);
    rt::Control* control = r.control;
    forget_record(old_id);
    XDestroyWindow(d, old_id);
    WindowRecord& fresh = add_record(replacement, control, copy.top_level);
    fresh = copy;
    fresh.id = replacement;
    fresh.visual = info->visual;
    fresh.depth = info->depth;
    fresh.colormap = set.colormap;
    apply_cursor(fresh);
    if (shows(copy)) XMapWindow(d, replacement);
    if (control) rebind_control_window(*control, static_cast<HWND>(replacement));
    return &fresh;
}

}  // namespace

int choose_pixel_format(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
    Display* d = display();
    if (!d || !pfd || !have_glx(d)) return 0;
    std::vector<int> wanted = {
        GLX_X_RENDERABLE, True,
        GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
        GLX_RENDER_TYPE, pfd->iPixelType == PFD_TYPE_COLORINDEX ? GLX_COLOR_INDEX_BIT : GLX_RGBA_BIT,
        GLX_DOUBLEBUFFER, (pfd->dwFlags & PFD_DOUBLEBUFFER) ? True : False,
        GLX_DEPTH_SIZE, pfd->cDepthBits,
    };
    if (pfd->cColorBits >= 24) {
        for (int name : {GLX_RED_SIZE, GLX_GREEN_SIZE, GLX_BLUE_SIZE}) {
            wanted.push_back(name);
            wanted.push_back(8);
        }
    }
    if (pfd->cAlphaBits) { wanted.push_back(GLX_ALPHA_SIZE); wanted.push_back(pfd->cAlphaBits); }
    if (pfd->cStencilBits) { wanted.push_back(GLX_STENCIL_SIZE); wanted.push_back(pfd->cStencilBits); }
    wanted.push_back(None);
    int matches = 0;
    GLXFBConfig* chosen = glXChooseFBConfig(d, DefaultScreen(d), wanted.data(), &matches);
    if (!chosen || matches == 0) {
        if (chosen) XFree(chosen);
        return 0;
    }
    // Among the matches, the closest to what was asked: no buffer that was not asked for (a
    // stencil beside the depth buffer makes every depth-only clear a masked one, and costs a
    // software renderer dearly), the asked depth exactly, no multisampling; among equals the
    // window's own visual, which spares recreating the window.
    WindowRecord* r = find_record(dc);
    auto cost = [&](GLXFBConfig config) {
        int extra = 0;
        extra += attribute(d, config, GLX_STENCIL_SIZE) != pfd->cStencilBits;
        extra += attribute(d, config, GLX_ALPHA_SIZE) != pfd->cAlphaBits;
        extra += attribute(d, config, GLX_ACCUM_RED_SIZE) != pfd->cAccumBits;
        extra += attribute(d, config, GLX_SAMPLES) != 0;
        extra += attribute(d, config, GLX_DEPTH_SIZE) != pfd->cDepthBits;
        XVisualInfo* info = glXGetVisualFromFBConfig(d, config);
        bool same = info && r && info->visual == r->visual;
        if (info) XFree(info);
        return extra * 2 + (same ? 0 : 1);
    };
    GLXFBConfig pick = chosen[0];
    int best = cost(pick);
    for (int i = 1; i < matches && best > 0; ++i) {
        int c = cost(chosen[i]);
        if (c < best) {
            best = c;
            pick = chosen[i];
        }
    }
    XFree(chosen);
    int count = 0;
    GLXFBConfig* configs = all_configs(d, &count);
    int number = 0;
    for (int i = 0; i < count; ++i)
        if (configs[i] == pick) number = i + 1;
    if (configs) XFree(configs);
    return number;
}

BOOL set_pixel_format(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    Display* d = display();
    WindowRecord* r = find_record(dc);
    if (!d || !r || r->destroyed || r->pixel_format != 0) return 0;  // set once per window
    int count = 0;
    GLXFBConfig* configs = all_configs(d, &count);
    if (!configs || format < 1 || format > count) {
        if (configs) XFree(configs);
        return 0;
    }
    GLXFBConfig config = configs[format - 1];
    XFree(configs);
    XVisualInfo* info = glXGetVisualFromFBConfig(d, config);
    if (!info) return 0;
    if (info->visual != r->visual) r = recreate_with_visual(*r, info);
    XFree(info);
    if (!r) return 0;
    r->fbconfig = config;
    r->pixel_format = format;
    return 1;
}

int get_pixel_format(HDC dc) {
    WindowRecord* r = find_record(dc);
    return r ? r->pixel_format : 0;
}

int describe_pixel_format(HDC, int format, UINT size, PIXELFORMATDESCRIPTOR* pfd) {
    Display* d = display();
    if (!d || !have_glx(d)) return 0;
    int count = 0;
    GLXFBConfig* configs = all_configs(d, &count);
    if (!configs) return 0;
    if (pfd && size >= sizeof(PIXELFORMATDESCRIPTOR) && format >= 1 && format <= count) {
        GLXFBConfig c = configs[format - 1];
        *pfd = PIXELFORMATDESCRIPTOR{};
        pfd->nSize = sizeof(PIXELFORMATDESCRIPTOR);
        pfd->nVersion = 1;
        pfd->dwFlags = PFD_SUPPORT_OPENGL | PFD_GENERIC_FORMAT;
        if (attribute(d, c, GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) pfd->dwFlags |= PFD_DRAW_TO_WINDOW;
        if (attribute(d, c, GLX_DOUBLEBUFFER)) pfd->dwFlags |= PFD_DOUBLEBUFFER;
        pfd->iPixelType = (attribute(d, c, GLX_RENDER_TYPE) & GLX_RGBA_BIT) ? PFD_TYPE_RGBA : PFD_TYPE_COLORINDEX;
        pfd->cRedBits = static_cast<BYTE>(attribute(d, c, GLX_RED_SIZE));
        pfd->cGreenBits = static_cast<BYTE>(attribute(d, c, GLX_GREEN_SIZE));
        pfd->cBlueBits = static_cast<BYTE>(attribute(d, c, GLX_BLUE_SIZE));
        pfd->cAlphaBits = static_cast<BYTE>(attribute(d, c, GLX_ALPHA_SIZE));
        pfd->cColorBits = static_cast<BYTE>(pfd->cRedBits + pfd->cGreenBits + pfd->cBlueBits);
        pfd->cDepthBits = static_cast<BYTE>(attribute(d, c, GLX_DEPTH_SIZE));
        pfd->cStencilBits = static_cast<BYTE>(attribute(d, c, GLX_STENCIL_SIZE));
        pfd->cAuxBuffers = static_cast<BYTE>(attribute(d, c, GLX_AUX_BUFFERS));
        pfd->iLayerType = PFD_MAIN_PLANE;
    }
    XFree(configs);
    return count;
}

HGLRC wgl_create_context(HDC dc) {
    Display* d = display();
    WindowRecord* r = find_record(dc);
    if (!d || !r || !r->fbconfig) return 0;
    GLXContext context = glXCreateNewContext(d, r->fbconfig, GLX_RGBA_TYPE, nullptr, True);
    if (!context) return 0;
    g_contexts.push_back(context);
    return static_cast<HGLRC>(g_contexts.size());
}

BOOL wgl_make_current(HDC dc, HGLRC rc) {
    Display* d = display();
    if (!d) return 0;
    if (rc == 0) return glXMakeContextCurrent(d, None, None, nullptr) ? 1 : 0;
    WindowRecord* r = find_record(dc);
    if (!r || rc > g_contexts.size()) return 0;
    return glXMakeContextCurrent(d, r->id, r->id, g_contexts[rc - 1]) ? 1 : 0;
}

BOOL swap_buffers(HDC dc) {
    Display* d = display();
    WindowRecord* r = find_record(dc);
    if (!d || !r || r->destroyed || !r->fbconfig) return 0;
    glXSwapBuffers(d, r->id);
    return 1;
}

HPALETTE create_palette(const LOGPALETTE* palette) {
    if (!palette || palette->palNumEntries == 0 || palette->palNumEntries > 256) return 0;
    HPALETTE handle = g_next_palette++;
    g_palettes[handle] = *palette;
    return handle;
}

HPALETTE select_palette(HDC, HPALETTE palette, BOOL) {
    static HPALETTE selected = 0;
    if (!g_palettes.count(palette)) return 0;
    HPALETTE previous = selected;
    selected = palette;
    return previous;
}

UINT realize_palette(HDC) {
    // A true-colour visual maps every colour already: nothing to realise.
    return 0;
}

}  // namespace x11
