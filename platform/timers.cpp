// A timer's schedule: it ticks one interval after it starts and one interval after each tick,
// never at a shorter interval than the classic platform timer's, and a late tick is not made
// up for. Pure arithmetic on the clock of platform/clock.h.
#include "platform/timers.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/forms.h"

namespace rt {

Timer::Timer(Form* form, std::string name, double interval, bool enabled)
    : interval_ms(interval), form_(form), name_(std::move(name)), enabled_(enabled) {
    form_->timers_.push_back(this);
}

Timer::~Timer() {
    auto& list = form_->timers_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

double Timer::period() const { return std::max(interval_ms, kShortestInterval); }

void Timer::set_enabled(bool enabled) {
    // Enabling a timer that runs already leaves its rhythm alone.
    if (enabled && !enabled_) start(now_ms());
    enabled_ = enabled;
}

void Timer::start(double now) { due_ms_ = now + period(); }

void Timer::advance(double now) {
    // After a stall the next tick comes a full interval after this one, never right behind it.
    due_ms_ += period();
    if (due_ms_ <= now) due_ms_ = now + period();
}

}  // namespace rt
