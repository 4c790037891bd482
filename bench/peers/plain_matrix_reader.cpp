// The plain way to read a distance matrix of the form `helixor-cli pairgrove` reads, for the
// side-by-side script: the file mapped, a hand loop over its bytes, std::from_chars for the
// values; a name is the first field of a row. No checks beyond the counts. Prints what
// read_distance_matrix prints: the count, the last name and three cells in full precision.
//
// Usage: plain_matrix_reader FILE
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int fail(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: plain_matrix_reader FILE\n", stderr);
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0 || status.st_size == 0)
        return fail("cannot read the file");
    const std::size_t size = static_cast<std::size_t>(status.st_size);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED)
        return fail("cannot map the file");
    const char* p = static_cast<const char*>(mapped);
    const char* const end = p + size;

    unsigned long n = 0;
    const std::from_chars_result header = std::from_chars(p, end, n);
    if (header.ec != std::errc() || n == 0)
        return fail("no count");
    p = header.ptr;
    std::vector<std::string> names;
    std::vector<double> values;
    names.reserve(n);
    values.reserve(n * n);
    for (unsigned long row = 0; row < n; ++row) {
        while (p != end && blank(*p))
            ++p;
        const char* name = p;
        while (p != end && !blank(*p))
            ++p;
        names.emplace_back(name, p);
        for (unsigned long column = 0; column < n; ++column) {
            while (p != end && (*p == ' ' || *p == '\t'))
                ++p;
            double value = 0;
            const std::from_chars_result read = std::from_chars(p, end, value);
            if (read.ec != std::errc())
                return fail("invalid number of columns");
            values.push_back(value);
            p = read.ptr;
        }
    }
    std::printf("%lu %s %.17g %.17g %.17g\n", n, names.back().c_str(), values[n - 1],
                values[n / 2 * n + n / 3], values[(n - 1) * n]);
    munmap(mapped, size);
    close(fd);
}
