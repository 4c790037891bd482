#pragma once

// The CBC counting of the library under its long-standing name: the classifier, the pairwise
// counts and the matrix printer.
#include "distance_matrix_printer.hpp"
#include "pair_sensor.hpp"
#include "pairwise_counts.hpp"
