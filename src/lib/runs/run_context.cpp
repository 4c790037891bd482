#include "run_progress.hpp"

void run_progress::begin(unsigned long) {}

bool progress_relay::update(unsigned long step, const std::string& message)
{
    if (!to_.update(step, message))
        cancelled_ = true;
    return !cancelled_;
}
