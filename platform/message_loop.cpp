// How the runtime runs an event: an error that escapes it becomes the run-time error box,
// "Run-time error 'N':" with its description, titled with the application title, and the
// program ends. The loop itself is platform/x11/message_loop.cpp.
#include "platform/message_loop.h"

#include <exception>
#include <new>
#include <string>

#include "platform/app.h"
#include "platform/errors.h"
#include "platform/msgbox.h"

namespace rt {

void run_guarded(const std::function<void()>& procedure) {
    std::string box;
    try {
        procedure();
        return;
    } catch (const RuntimeError& error) {
        box = "Run-time error '" + std::to_string(error.number()) + "':\n\n" + error.description();
    } catch (const std::bad_alloc&) {
        box = "Run-time error '7':\n\nOut of memory";
    } catch (const std::exception& error) {
        box = std::string("Run-time error '51':\n\nInternal error: ") + error.what();
    }
    MsgBox(box, 16, App::Title());
    App::End(1);
}

}  // namespace rt
