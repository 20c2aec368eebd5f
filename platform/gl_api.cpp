#include "platform/gl_api.h"

GlApi& gl_api() {
    static GlApi api;
    return api;
}
