/*
 * Gives a run silent defaults that refuse its questions, and a relay that stays cancelled after
 * one false answer.
 */
#include "run_context.hpp"

void run_context::records_read(unsigned long) {}

void run_context::begin(unsigned long) {}

bool run_context::ask(const std::string&)
{
    return false;
}

void run_context::tell(const std::string&) {}

bool progress_relay::update(unsigned long step, const std::string& message)
{
    if (!to_.update(step, message))
        cancelled_ = true;
    return !cancelled_;
}
