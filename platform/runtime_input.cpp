// The form runtime's side of the message loop: the shift state that comes up with a key or
// pointer message, the running timers taken from the runtime's own forms, and the order in
// which the due ones tick. No X server here; the messages go on through the window system.
#include "platform/runtime_input.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/clock.h"
#include "platform/forms.h"
#include "platform/window_system.h"

namespace rt::input {
namespace {

std::int16_t g_message_shift = 0;

// The shift state of one message for as long as it is handled; a message sent while it is
// handled has its own, and the outer one's comes back after it.
class MessageShift {
public:
    explicit MessageShift(std::int16_t shift) : outer_(g_message_shift) { g_message_shift = shift; }
    ~MessageShift() { g_message_shift = outer_; }
    MessageShift(const MessageShift&) = delete;
    MessageShift& operator=(const MessageShift&) = delete;

private:
    std::int16_t outer_;
};

// Every enabled timer of a loaded form. The loop asks for the next due time on every round,
// so the walk makes no list of its own.
template <typename Visit>
void for_each_running_timer(Visit&& visit) {
    for (Form* form : forms()) {
        if (!form->loaded()) continue;
        for (Timer* t : form->timers())
            if (t->enabled()) visit(t);
    }
}

}  // namespace

void key_down(HWND window, WPARAM virtual_key, std::int16_t shift) {
    MessageShift message(shift);
    window_system().send_message(window, WM_KEYDOWN, virtual_key, 1);
}

void mouse_move(HWND window, WPARAM buttons, LPARAM point, std::int16_t shift) {
    MessageShift message(shift);
    window_system().send_message(window, WM_MOUSEMOVE, buttons, point);
}

std::int16_t message_shift_state() { return g_message_shift; }

bool any_form_loaded() {
    const auto& all = forms();
    return std::any_of(all.begin(), all.end(), [](const Form* f) { return f->loaded(); });
}

double next_timer_due_ms() {
    double next = std::numeric_limits<double>::infinity();
    for_each_running_timer([&](const Timer* t) { next = std::min(next, t->due_ms()); });
    return next;
}

void run_due_timers(bool (*input_waiting)()) {
    const double now = now_ms();
    std::vector<Timer*> timers;
    for_each_running_timer([&](Timer* t) { timers.push_back(t); });
    std::sort(timers.begin(), timers.end(), [](const Timer* a, const Timer* b) { return a->due_ms() < b->due_ms(); });
    for (Timer* t : timers) {
        if (input_waiting()) return;
        if (t->due_ms() > now) break;
        // An earlier tick may have stopped it, or unloaded its form.
        if (!t->enabled() || !t->form().loaded()) continue;
        t->advance(now);
        if (t->on_timer) run_guarded(t->on_timer);
    }
}

}  // namespace rt::input
