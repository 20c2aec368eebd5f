// The timers of the form runtime: each belongs to a form and runs while that form is loaded
// and the timer is enabled. They are message driven on the one thread: the message loop ticks
// them through platform/runtime_input.h when no input waits. This file holds the schedule, and
// with it the one place of the classic platform timer's limit of 64 ticks a second.
#pragma once

#include <functional>
#include <string>

namespace rt {

class Form;

class Timer {
public:
    // An interval below 15.625 ms fires at that pace: the classic platform timer ticks at most
    // 64 times a second, and the tour is counted in ticks.
    static constexpr double kShortestInterval = 1000.0 / 64.0;

    Timer(Form* form, std::string name, double interval_ms, bool enabled);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    const std::string& name() const { return name_; }
    double interval_ms;
    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    std::function<void()> on_timer;

    Form& form() const { return *form_; }

    // The schedule, in milliseconds of platform/clock.h.
    double due_ms() const { return due_ms_; }
    void start(double now_ms);    // the first tick one interval from now
    void advance(double now_ms);  // after a tick at now_ms: the next one

private:
    double period() const;

    Form* form_;
    std::string name_;
    bool enabled_;
    double due_ms_ = 0;
};

}  // namespace rt
