// Stand-in until the real message box lands: says the box's title and text on stderr.
#include <cstdio>

#include "platform/app.h"
#include "platform/msgbox.h"

namespace rt {
int MsgBox(const std::string& prompt, int, const std::string& title) {
    std::fprintf(stderr, "[%s] %s\n", (title.empty() ? App::Title() : title).c_str(), prompt.c_str());
    return 1;
}
}  // namespace rt
