// What every subcommand shares: its arguments and the way its output reaches standard output.

#include "cli_runner.hpp"

#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const subcommands[] = {"foldconv", "pairsens", "pairgrove", "convert"};

// An unset variable in a script gives an empty argument: it must not mean standard input.
TEST(SubcommandFrame, AnEmptyFileArgumentIsAUsageError)
{
    for (const std::string name : subcommands) {
        SCOPED_TRACE(name);
        const cli_result got = run_cli({name, ""}, ">a\nAC\n..\n");
        EXPECT_EQ(got.status, 2);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, "helixor-cli: " + name +
                               ": empty FILE argument (use '-' for standard input)\n"
                               "Try 'helixor-cli --help'.\n");
    }
}

TEST(SubcommandFrame, AFailedWriteToStandardOutputIsReported)
{
    const std::string alignment = std::string(HELIXOR_EXAMPLES) + "/its2.bdb";
    const cli_result got =
        run_shell(quoted(HELIXOR_CLI) + " pairsens " + quoted(alignment) + " >/dev/full", "");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err,
              "helixor-cli: could not write to standard output: No space left on device\n");
}

// --help and --version report a failed write like every run.
TEST(SubcommandFrame, HelpAndVersionReportAFailedWrite)
{
    for (const std::string args : {"--help", "--version", "pairgrove --help"}) {
        SCOPED_TRACE(args);
        const cli_result got = run_shell(quoted(HELIXOR_CLI) + " " + args + " >/dev/full", "");
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.err,
                  "helixor-cli: could not write to standard output: No space left on device\n");
    }
}

// A FILE that is a pipe is read as standard input is, and messages name it as given.
TEST(SubcommandFrame, APipeGivenAsFileIsRead)
{
    const std::string matrix = std::string(HELIXOR_EXAMPLES) + "/cbc_matrix.txt";
    temp_file fifo("");
    ASSERT_EQ(std::remove(fifo.path().c_str()), 0);
    ASSERT_EQ(::mkfifo(fifo.path().c_str(), 0600), 0);
    cli_result got = run_shell("cat " + quoted(matrix) + " > " + quoted(fifo.path()) + " & " +
                                   quoted(HELIXOR_CLI) + " pairgrove " + quoted(fifo.path()),
                               "");
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "((t3:4,(t2:3,t1:2):3):2,t4:2,t5:1);\n");
    got = run_shell("printf '3 taxa\\n' > " + quoted(fifo.path()) + " & " + quoted(HELIXOR_CLI) +
                        " pairgrove " + quoted(fifo.path()),
                    "");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "Failure while parsing matrix:\nCould not read the matrix file '" +
                           fifo.path() + "'. Syntax error happend in line 1 column 3 :\n3 \n--^\n");
}

// The copy of standard input is gone from the temporary folder as soon as it is made, so a run
// killed while it reads leaves nothing behind.
TEST(SubcommandFrame, NoCopyOfStandardInputOutlivesTheRun)
{
    char folder_template[] = "/tmp/helixor-cli-test-XXXXXX";
    const std::string folder = ::mkdtemp(folder_template);
    const auto folder_entries = [&folder] {
        int entries = 0;
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(dir))
                entries += std::string(entry->d_name) != "." && std::string(entry->d_name) != "..";
            ::closedir(dir);
        }
        return entries;
    };
    int feed[2];
    ASSERT_EQ(::pipe(feed), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(feed[0], STDIN_FILENO);
        ::close(feed[0]);
        ::close(feed[1]);
        ::setenv("TMPDIR", folder.c_str(), 1);
        ::execl(HELIXOR_CLI, HELIXOR_CLI, "distance", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(feed[0]);
    const std::string block(1 << 16, 'A');
    // Once a megabyte went through the pipe, the run has made its copy and is filling it.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(::write(feed[1], block.data(), block.size()),
                  static_cast<ssize_t>(block.size()));
    EXPECT_EQ(folder_entries(), 0);
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(feed[1]);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(folder_entries(), 0);
    ::rmdir(folder.c_str());
}

#if !defined(__SANITIZE_ADDRESS__)
// An endless standard input stops at the memory the run may take (here what ulimit -v leaves);
// the address sanitizer cannot start under such a limit.
TEST(SubcommandFrame, AnEndlessStandardInputIsRefused)
{
    const cli_result got = run_shell(
        "head -c 400000000 /dev/zero | (ulimit -v 300000; " + quoted(HELIXOR_CLI) + " distance)",
        "");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err.substr(0, 48), "Could not copy standard input: it holds more tha");
    EXPECT_NE(got.err.find(" MB, the memory this run may take; give it as a file instead\n"),
              std::string::npos);
}
#endif

} // namespace
