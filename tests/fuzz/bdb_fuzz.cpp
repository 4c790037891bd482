#include "bdb_parser.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz_file file;
    fuzz_reader(parse_bdb, data, size, file);
    return 0;
}
