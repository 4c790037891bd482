// Helixor's side of the CT reading benchmark: reads a CT file with parse_ct (or, with
// --lenient, parse_ct_lenient) into a record list and prints what it read in the form of
// plain_ct_reader: "entries E bases B heap bytes per base H", H being what the heap holds for
// the records after reading, divided by the bases (the mapping itself is not counted).
//
// Usage: helixor_ct_reader [--lenient] FILE
#include "ct_parser.hpp"
#include "heap_in_use.hpp"

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv)
{
    const bool lenient = argc == 3 && std::strcmp(argv[1], "--lenient") == 0;
    if (argc != 2 && !lenient) {
        std::fputs("usage: helixor_ct_reader [--lenient] FILE\n", stderr);
        return 2;
    }
    const std::size_t heap_before = heap_in_use();
    sequence_list records;
    try {
        (lenient ? parse_ct_lenient : parse_ct)(argv[argc - 1], records);
    }
    catch (const std::exception& e) {
        std::fputs(e.what(), stderr);
        return 1;
    }
    const std::size_t heap = heap_in_use() - heap_before;
    unsigned long bases = 0;
    for (const parsed_sequence& record : records)
        bases += record.sequence_length;
    std::printf("entries %zu bases %lu heap bytes per base %.1f\n", records.size(), bases,
                bases ? static_cast<double>(heap) / static_cast<double>(bases) : 0.0);
    return 0;
}
