#pragma once

#include "run_failure.hpp"

#include <functional>
#include <string>

// What a run's failure shows the user, "TITLE: MESSAGE", or "no failure" when the run ends
// well; other exceptions pass through, so a failure that escapes the contract fails the test.
inline std::string run_failure_text(const std::function<void()>& run)
{
    try {
        run();
    }
    catch (const run_failure& f) {
        return f.title() + ": " + f.message();
    }
    return "no failure";
}
