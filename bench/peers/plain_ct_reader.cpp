// The peer of the CT reading benchmark: the least a C++ program does to read CT text. It maps the
// file, walks it with a hand loop and std::from_chars, and keeps per base its letter and its
// partner number (9 bytes per base), sized by the header's count. It checks the columns only as
// far as it needs to find them. Prints what it read, in the form of helixor_ct_reader:
// "entries E bases B heap bytes per base H".
//
// Usage: plain_ct_reader FILE
#include "heap_in_use.hpp"

#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct entry {
    std::string name;
    std::vector<char> bases;
    std::vector<unsigned long> partners;
};

const char* skip_blanks(const char* at, const char* end)
{
    while (at != end && (*at == ' ' || *at == '\t'))
        ++at;
    return at;
}

const char* read_number(const char* at, const char* end, unsigned long& value)
{
    at = skip_blanks(at, end);
    const auto result = std::from_chars(at, end, value);
    return result.ec == std::errc() ? result.ptr : nullptr;
}

const char* line_end(const char* at, const char* end)
{
    while (at != end && *at != '\n' && *at != '\r')
        ++at;
    return at;
}

const char* next_line(const char* at, const char* end)
{
    at = line_end(at, end);
    if (at != end && *at == '\r')
        ++at;
    if (at != end && *at == '\n')
        ++at;
    return at;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: plain_ct_reader FILE\n", stderr);
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size == 0) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
        std::fprintf(stderr, "cannot map %s\n", argv[1]);
        return 1;
    }
    const char* at = static_cast<const char*>(mapped);
    const char* const end = at + size;

    const std::size_t heap_before = heap_in_use();
    std::vector<entry> entries;
    unsigned long bases = 0;
    while ((at = skip_blanks(at, end)) != end) {
        if (*at == '\n' || *at == '\r') {
            at = next_line(at, end);
            continue;
        }
        unsigned long count = 0;
        if (!(at = read_number(at, end, count)))
            break;
        entry e;
        const char* title = skip_blanks(at, end);
        e.name.assign(title, line_end(title, end));
        at = next_line(at, end);
        e.bases.reserve(count);
        e.partners.reserve(count);
        for (unsigned long i = 0; i < count && at; ++i) {
            unsigned long number = 0, partner = 0;
            if (!(at = read_number(at, end, number)))
                break;
            at = skip_blanks(at, end);
            e.bases.push_back(*at++);
            if (!(at = read_number(at, end, number)) || !(at = read_number(at, end, number)) ||
                !(at = read_number(at, end, partner)) || !(at = read_number(at, end, number)))
                break;
            e.partners.push_back(partner);
            at = next_line(at, end);
        }
        if (!at || e.partners.size() != count) {
            std::fprintf(stderr, "%s: entry %zu is incomplete\n", argv[1], entries.size() + 1);
            return 1;
        }
        bases += count;
        entries.push_back(std::move(e));
    }
    if (!at) {
        std::fprintf(stderr, "%s: not CT text\n", argv[1]);
        return 1;
    }
    const std::size_t heap = heap_in_use() - heap_before;
    std::printf("entries %zu bases %lu heap bytes per base %.1f\n", entries.size(), bases,
                bases ? static_cast<double>(heap) / static_cast<double>(bases) : 0.0);
    return 0;
}
