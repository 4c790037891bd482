// Reads a distance matrix with the reader of `helixor-cli pairgrove` and the window, and nothing
// more, so that the side-by-side script times the reading on its own. Prints what
// plain_matrix_reader and matrix_split_float.py print for the same file: the count, the last
// name and three cells in full precision.
//
// Usage: read_distance_matrix FILE
#include "parse_distance_matrix.hpp"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: read_distance_matrix FILE\n", stderr);
        return 2;
    }
    tMatrix<double> matrix;
    std::vector<std::string> names;
    try {
        parse_distance_matrix(argv[1], matrix, names);
    }
    catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const unsigned long n = matrix.rows;
    std::printf("%lu %s %.17g %.17g %.17g\n", n, names.back().c_str(), matrix(0, n - 1),
                matrix(n / 2, n / 3), matrix(n - 1, 0));
}
