/*
 * Collects a subcommand's arguments, runs it on its input and turns failures into a message and an
 * exit status. parse_subcommand_arguments only sorts names and values; take_arguments in the
 * header then checks them against the table. run_on_input sends the run's text through a buffer
 * that erases the progress line first, and catches whatever the run throws. The functions that
 * write set errno to 0 beforehand, so that failed_output can tell a system error from an unknown
 * one.
 */
#include "subcommand_frame.hpp"

#include "command.hpp"
#include "input_file.hpp"
#include "process_split.hpp"
#include "run_failure.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <streambuf>

void write_message(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    if (text.empty() || text.back() != '\n')
        std::fputc('\n', stderr);
}

std::string current_failure_message()
{
    return current_run_failure().message();
}

const std::string* option_value(const subcommand_arguments& parsed, const std::string& option)
{
    for (const auto& given : parsed.values)
        if (given.first == option)
            return &given.second;
    return nullptr;
}

int parse_subcommand_arguments(const subcommand_spec& described,
                               const std::vector<std::string>& args, subcommand_arguments& parsed)
{
    const std::string name = described.name;
    const auto known = [&described](const std::string& option) -> const option_spec* {
        for (const option_spec& o : described.options)
            if (o.name == option)
                return &o;
        return nullptr;
    };
    const auto is_valued = [&known](const std::string& option) {
        const option_spec* o = known(option);
        return o != nullptr && !o->value.empty();
    };
    // Records the option in both lists: the values are looked up in one, while the checks of
    // options given together read the other. Only options with a value are refused when repeated;
    // a repeated flag is accepted.
    const auto take_value = [&](const std::string& option, const std::string& value) {
        if (option_value(parsed, option))
            return usage_error(name + ": option '" + option + "' given twice");
        parsed.given.push_back(option);
        parsed.values.emplace_back(option, value);
        return exit_ok;
    };
    bool have_file = false;
    for (auto at = args.begin(); at != args.end(); ++at) {
        const std::string& arg = *at;
        const std::string::size_type equals = arg.find('=');
        if (arg == "--help" || arg == "-h")
            parsed.help = true;
        else if (known(arg) != nullptr && !is_valued(arg))
            parsed.given.push_back(arg);
        else if (is_valued(arg)) {
            // The next argument is the value whatever it looks like: "--root --seed" takes
            // "--seed" as the name.
            if (std::next(at) == args.end())
                return usage_error(name + ": option '" + arg + "' needs a value");
            ++at;
            if (int status = take_value(arg, *at); status != exit_ok)
                return status;
        }
        else if (equals != std::string::npos && is_valued(arg.substr(0, equals))) {
            // Splits at the first "=", so "--root=a=b" gives the value "a=b" and "--root=" an
            // empty one, left to the option's handler to judge.
            if (int status = take_value(arg.substr(0, equals), arg.substr(equals + 1));
                status != exit_ok)
                return status;
        }
        else if (arg.empty())
            return usage_error(name + ": empty FILE argument (use '-' for standard input)");
        else if (arg.size() > 1 && arg[0] == '-')
            return usage_error(name + ": unknown option '" + arg + "'");
        else if (have_file)
            return usage_error(name + ": more than one FILE");
        else {
            // A lone "-" gets here too, since the test for unknown options needs more than one
            // character.
            parsed.file = arg;
            have_file = true;
        }
    }
    return exit_ok;
}

namespace {

// Standard output for a run's text, which erases the progress line before the first byte.
class output_after_progress : public std::streambuf {
  public:
    output_after_progress(std::streambuf* to, terminal_progress& progress)
        : to_(to), progress_(progress)
    {
    }

  protected:
    int overflow(int c) override
    {
        // Called with eof there is no character to write; returning eof would signal a failure, so
        // another value is returned.
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        // Costs little on later writes, because finish() returns at once when no line is shown.
        progress_.finish();
        return to_->sputc(traits_type::to_char_type(c));
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        progress_.finish();
        return to_->sputn(s, n);
    }
    int sync() override { return to_->pubsync(); }

  private:
    // Neither the buffer nor the progress is owned; both must outlive this object.
    std::streambuf* to_;
    terminal_progress& progress_;
};

} // namespace

int run_on_input(const std::string& file,
                 const std::function<void(const std::string& path, std::ostream& out)>& write,
                 terminal_progress& context)
{
    output_after_progress buffer(std::cout.rdbuf(), context);
    std::ostream out(&buffer);
    errno = 0;
    // The file standard input went to, which messages must not name.
    std::string copy_of_standard_input;
    try {
        // Declared inside the try block, so it is destroyed before the catch block writes its
        // message.
        const finish_on_exit erase(context);
        context.share_work(process_split());
        const std::unique_ptr<input_file> input = input_file::shared(file, process_split());
        // Kept outside the try block because `input` is already gone when the catch block needs
        // the path.
        if (input->is_standard_input())
            copy_of_standard_input = input->path();
        write(input->path(), out);
        out.flush();
    }
    catch (...) {
        write_message(naming_standard_input(current_failure_message(), copy_of_standard_input));
        return exit_rejected;
    }
    // A failed write does not throw on a stream with default settings; it only leaves `out` in a
    // failed state, which is tested here.
    if (out && std::fflush(stdout) == 0)
        return exit_ok;
    return failed_output();
}

int failed_output()
{
    const std::string reason = errno != 0 ? std::strerror(errno) : "write error";
    write_message("helixor-cli: could not write to standard output: " + reason);
    return exit_rejected;
}

int write_standard_output(const std::string& text)
{
    errno = 0;
    std::cout << text;
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0)
        return exit_ok;
    return failed_output();
}
