// Stands in for a tree viewer in the window's tests. Appends to the file named by the
// environment variable HELIXOR_VIEWER_RECORD how many arguments it got, each argument on a
// line, and the content of the file its first argument names; then ends.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char* argv[])
{
    const char* record = std::getenv("HELIXOR_VIEWER_RECORD");
    if (record == nullptr)
        return 2;
    std::ofstream out(record, std::ios::binary | std::ios::app);
    out << "arguments: " << argc - 1 << '\n';
    for (int i = 1; i < argc; ++i)
        out << argv[i] << '\n';
    if (argc > 1) {
        std::ifstream tree(argv[1], std::ios::binary);
        out << "content:\n" << std::string(std::istreambuf_iterator<char>(tree), {});
    }
    out << "end\n";
    return out ? 0 : 1;
}
