// Writes a generated bracket-dot-bracket alignment (see generated_alignment.hpp) to standard
// output, for the side-by-side comparison of whole pairSens runs.
// Usage: generate_alignment RECORDS [COLUMNS]   (COLUMNS 400 by default)

#include "generated_alignment.hpp"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    const int records = argc > 1 ? std::atoi(argv[1]) : 0;
    const int columns = argc > 2 ? std::atoi(argv[2]) : 400;
    if (argc < 2 || argc > 3 || records < 1 || columns < 1) {
        std::cerr << "Usage: generate_alignment RECORDS [COLUMNS]\n";
        return 2;
    }
    std::ios::sync_with_stdio(false);
    write_generated_alignment(std::cout, records, columns);
    return std::cout.flush() ? 0 : 1;
}
