#pragma once

#include "work_split.hpp"

#include <functional>
#include <string>
#include <vector>

// Runs `share`, this process's share of a run's work, which returns its part of the result as
// bytes (packed_part.hpp), on every process of `split`, and gathers the parts on rank 0 in rank
// order; the other processes get nothing. When the share throws on any process, every process
// throws the run_failure of the lowest rank that failed, as current_run_failure words it: the
// shares follow the order of the work, so that is the failure that one process doing all of it
// would have met first. Alone (one process), returns the share's part, and whatever the share
// throws passes unchanged.
std::vector<std::string> gathered_parts(phylokit::work_split& split,
                                        const std::function<std::string()>& share);
