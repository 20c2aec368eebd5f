// Pixel formats and rendering contexts on GLX. A pixel format number is an index (from 1)
// into the server's frame-buffer configurations. X fixes a window's visual when the window is
// created, so a box that draws with OpenGL is created with the visual of the configuration
// closest to the format it declares (window_visual); choosing a format for it then prefers
// that visual among equals, and setting the format only confirms that the window has it. No
// window is ever replaced. Palettes are kept but have nothing to do on a true-colour visual.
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

VisualID visual_id_of(Display* d, GLXFBConfig config) {
    return static_cast<VisualID>(attribute(d, config, GLX_VISUAL_ID));
}

// The configuration closest to the descriptor, nullptr when GLX has none that matches. Among
// the matches: no buffer that was not asked for (a stencil beside the depth buffer makes every
// depth-only clear a masked one, and costs a software renderer dearly), the asked depth
// exactly, no multisampling; among equals the given visual, the one the window already has.
GLXFBConfig closest_config(Display* d, const PIXELFORMATDESCRIPTOR& pfd, VisualID preferred) {
    if (!have_glx(d)) return nullptr;
    std::vector<int> wanted = {
        GLX_X_RENDERABLE, True,
        GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
        GLX_RENDER_TYPE, pfd.iPixelType == PFD_TYPE_COLORINDEX ? GLX_COLOR_INDEX_BIT : GLX_RGBA_BIT,
        GLX_DOUBLEBUFFER, (pfd.dwFlags & PFD_DOUBLEBUFFER) ? True : False,
        GLX_DEPTH_SIZE, pfd.cDepthBits,
    };
    if (pfd.cColorBits >= 24) {
        for (int name : {GLX_RED_SIZE, GLX_GREEN_SIZE, GLX_BLUE_SIZE}) {
            wanted.push_back(name);
            wanted.push_back(8);
        }
    }
    if (pfd.cAlphaBits) { wanted.push_back(GLX_ALPHA_SIZE); wanted.push_back(pfd.cAlphaBits); }
    if (pfd.cStencilBits) { wanted.push_back(GLX_STENCIL_SIZE); wanted.push_back(pfd.cStencilBits); }
    wanted.push_back(None);
    int matches = 0;
    GLXFBConfig* chosen = glXChooseFBConfig(d, DefaultScreen(d), wanted.data(), &matches);
    if (!chosen || matches == 0) {
        if (chosen) XFree(chosen);
        return nullptr;
    }
    auto cost = [&](GLXFBConfig config) {
        int extra = 0;
        extra += attribute(d, config, GLX_STENCIL_SIZE) != pfd.cStencilBits;
        extra += attribute(d, config, GLX_ALPHA_SIZE) != pfd.cAlphaBits;
        extra += attribute(d, config, GLX_ACCUM_RED_SIZE) != pfd.cAccumBits;
        extra += attribute(d, config, GLX_SAMPLES) != 0;
        extra += attribute(d, config, GLX_DEPTH_SIZE) != pfd.cDepthBits;
        bool same = preferred != 0 && visual_id_of(d, config) == preferred;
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
    return pick;
}

}  // namespace

WindowVisual window_visual(const PIXELFORMATDESCRIPTOR* opengl_format) {
    Display* d = require_display();
    const int screen = DefaultScreen(d);
    WindowVisual chosen{DefaultVisual(d, screen), DefaultDepth(d, screen), DefaultColormap(d, screen)};
    if (!opengl_format) return chosen;
    // Without a configuration (a server without GLX) the box gets the default visual, and
    // choosing its pixel format answers 0.
    GLXFBConfig config = closest_config(d, *opengl_format, 0);
    XVisualInfo* info = config ? glXGetVisualFromFBConfig(d, config) : nullptr;
    if (!info) return chosen;
    if (info->visualid != XVisualIDFromVisual(chosen.visual))
        chosen = {info->visual, info->depth, XCreateColormap(d, RootWindow(d, screen), info->visual, AllocNone)};
    XFree(info);
    return chosen;
}

int choose_pixel_format(HDC dc, const PIXELFORMATDESCRIPTOR* pfd) {
    Display* d = display();
    if (!d || !pfd) return 0;
    WindowRecord* r = find_record(dc);
    GLXFBConfig pick = closest_config(d, *pfd, r && r->visual ? XVisualIDFromVisual(r->visual) : 0);
    if (!pick) return 0;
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
    // The window's visual was fixed when it was created: a format of another visual cannot
    // be had on it.
    if (!r->visual || visual_id_of(d, config) != XVisualIDFromVisual(r->visual)) return 0;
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
