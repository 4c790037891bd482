#include "reading_frame.hpp"

#include "text_error.hpp"

#include <memory>
#include <utility>

namespace {

constexpr std::size_t excerpt_length = 20;

} // namespace

std::string parse_failure_message(const mapped_text& text, const char* stop,
                                  std::size_t record_count)
{
    const auto lc = text_stepping::locate(text.begin(), text.end(), stop);
    const char* excerpt_start = static_cast<std::size_t>(stop - text.begin()) > excerpt_length
                                    ? stop - excerpt_length
                                    : text.begin();
    std::string message = "Parsing failed at line " + std::to_string(lc.line) + " and column " +
                          std::to_string(lc.column) + " in file " + text.file_name() + "\n" +
                          std::to_string(record_count) +
                          " Sequences were found.\nError happened near:\n[...]";
    message.append(excerpt_start, stop);
    message += "\n";
    return message;
}

void read_with_frame(const std::string& file_name, sequence_list& sequences,
                     const std::function<grammar_outcome(const source_text&)>& read)
{
    read_with_frame(std::make_shared<const mapped_text>(file_name), sequences, read);
}

void read_with_frame(std::shared_ptr<const mapped_text> mapped, sequence_list& sequences,
                     const std::function<grammar_outcome(const source_text&)>& read)
{
    const source_text text(std::move(mapped));
    const grammar_outcome outcome = read(text);
    if (outcome.matched && outcome.stop == text.end())
        return;
    throw text_error(parse_failure_message(text.text(), outcome.stop.address(), sequences.size()));
}
