// Runs one step of a procedure whose failing steps are skipped: an error in the step is
// dropped and the procedure goes on with its next step.
#pragma once

#include <exception>

template <typename Step>
void skipping_failure(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}
