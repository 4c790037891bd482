#pragma once

#include "run_context.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Records what a run reported; cancels at the update numbered `cancel_at`.
class recording_progress : public run_context {
  public:
    explicit recording_progress(std::size_t cancel_at = SIZE_MAX) : cancel_at_(cancel_at) {}
    void records_read(unsigned long records) override { read.push_back(records); }
    void begin(unsigned long total) override { totals.push_back(total); }
    bool update(unsigned long step, const std::string&) override
    {
        steps.push_back(step);
        return steps.size() < cancel_at_;
    }
    std::vector<unsigned long> read;
    std::vector<unsigned long> totals;
    std::vector<unsigned long> steps;

  private:
    std::size_t cancel_at_;
};
