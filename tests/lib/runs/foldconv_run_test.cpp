/*
 * Structure texts are converted between CT and bracket notation, the direction following from what
 * the file holds. Three readers are tried, CT first, then brackets, then Stockholm, and when each
 * rejects the file the failure lists every reason. If CT reading breaks after some whole entries,
 * the run asks the context whether to convert those: yes gives their text, no ends in
 * run_cancelled. The tests script that answer, record the questions and compare output or failure
 * messages in full, under the strict and the lenient CT reading.
 */
#include "foldconv_run.hpp"
#include "run_failure.hpp"
#include "run_text.hpp"
#include "temp_file.hpp"
#include "text_error.hpp"

#include <cstdio>
#include <gtest/gtest.h>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;

// The fifth column is the pairing partner. In the first entry 1 and 2 name each other, giving (),
// while the zeros in the second give dots. The energy in the header is dropped and only the title
// is kept.
const std::string two_entries = "2 dG = -1.0 first\n1 G 0 2 2 1\n2 C 1 0 1 2\n\n"
                                "2 dG = -2.0 second\n1 A 0 2 0 1\n2 U 1 0 0 2\n\n";
const std::string two_entries_fasta = "> first\nGC\n()\n\n> second\nAU\n..\n\n";

// Records every question and gives a fixed answer.
class answering : public run_context {
  public:
    explicit answering(bool answer) : answer_(answer) {}
    bool ask(const std::string& question) override
    {
        questions.push_back(question);
        return answer_;
    }
    std::vector<std::string> questions;

  private:
    bool answer_;
};

// The text of a run on `path`, asking `user`.
std::string converted(const std::string& path, answering& user,
                      ct_reading reading = ct_reading::strict)
{
    return run_text(run_foldconv, path, foldconv_options{reading}, user);
}

// The same run writing into a string stream.
std::string written(const std::string& path, answering& user)
{
    // Calls the run directly, without run_text, so that output through a caller's stream is
    // covered as well.
    std::ostringstream out;
    run_foldconv(path, foldconv_options(), out, user);
    return out.str();
}

TEST(FoldconvRun, ConvertsCtToBrackets)
{
    temp_file file(two_entries);
    answering user(false);
    EXPECT_EQ(converted(file.path(), user), two_entries_fasta);
    EXPECT_TRUE(user.questions.empty());
}

TEST(FoldconvRun, ConvertsBracketsToCt)
{
    temp_file file(">test\ngca\n(.)\n");
    answering user(false);
    // The brackets pair bases 1 and 3; the dot gets partner 0, and the last base gets 0 as its
    // next. Lower-case bases are written in upper case.
    EXPECT_EQ(converted(file.path(), user), "  3  ENERGY = 0 test\n"
                                            "  1 G     0  2  3  1\n"
                                            "  2 C     1  3  0  2\n"
                                            "  3 A     2  0  1  3\n");
    EXPECT_TRUE(user.questions.empty());
}

// A structure whose converted text is many times the size in which the writers hand text to
// the stream: both directions give the whole text, written or returned.
TEST(FoldconvRun, ConvertsALongStructureBothWays)
{
    const int hairpins = 10000, length = 9 * hairpins;
    std::string bases, brackets, ct = "  90000  ENERGY = 0 long\n";
    for (int h = 0; h < hairpins; ++h) {
        bases += "GGGaaaUCC";
        brackets += "(((...)))";
    }
    for (int k = 1; k <= length; ++k) {
        // Partners mirror each other within a block of nine: their offsets add up to 8. For k = 12
        // the block starts at 10 and the offset is 2, so the partner is 10 + 8 - 2 = 16; from 16,
        // offset 6 leads back to 12. Offsets 3 to 5 are the unpaired loop.
        const int start = k - (k - 1) % 9, at = (k - 1) % 9;
        const int partner = at < 3 ? start + 8 - at : at > 5 ? start + 8 - at : 0;
        char line[64];
        // Clearing bit 0x20 turns an ASCII letter into upper case. Five columns are enough for the
        // largest index, 90000.
        std::snprintf(line, sizeof line, "  %5d %c     %5d  %5d  %5d  %5d\n", k,
                      bases[static_cast<std::size_t>(k - 1)] & ~0x20, k - 1,
                      k == length ? 0 : k + 1, partner, k);
        ct += line;
    }
    temp_file bdb_file(">long\n" + bases + "\n" + brackets + "\n");
    answering user(false);
    EXPECT_EQ(converted(bdb_file.path(), user), ct);
    EXPECT_EQ(written(bdb_file.path(), user), ct);

    temp_file ct_file(ct);
    // The CT text has lost the lower case of the loop, so the way back gives upper case
    // throughout.
    std::string upper = bases;
    for (char& c : upper)
        c = static_cast<char>(c & ~0x20);
    const std::string expected = "> long\n" + upper + "\n" + brackets + "\n\n";
    EXPECT_EQ(converted(ct_file.path(), user), expected);
    EXPECT_EQ(written(ct_file.path(), user), expected);
    EXPECT_TRUE(user.questions.empty());
}

TEST(FoldconvRun, DamagedThirdEntryAsksWhetherToConvertTheFirstTwo)
{
    temp_file file(two_entries + "3 dG = -3.0 third\n1 A 0 2 0 1\n");
    const std::string question =
        "Continue to Transform?\nCT-Parser: Parsing failed at line 9 and column 1 in file " +
        file.path() +
        "\n2 Sequences were found.\nError happened near:\n[...] 2 0 1\n2 U 1 0 0 2\n\n\n"
        " but 2 Sequences found.\n";

    answering yes(true);
    EXPECT_EQ(converted(file.path(), yes), two_entries_fasta);
    EXPECT_EQ(yes.questions, std::vector<std::string>{question});

    answering no(false);
    // Declining gives no partial text: the run throws after asking once.
    EXPECT_THROW(converted(file.path(), no), run_cancelled);
    EXPECT_EQ(no.questions, std::vector<std::string>{question});
}

// A header with a title but no energy field, eight-column base lines and a comment line: only
// the lenient reading takes it for CT text.
const std::string lenient_ct = "# two entries\n2 first\n1 G 0 2 2 1 0 0\n2 C 1 0 1 2 0 0\n\n"
                               "2 dG = -2.0 second\n1 A 0 2 0 1\n2 U 1 0 0 2\n";

TEST(FoldconvRun, LenientReadingConvertsWhatTheStrictReadingRejects)
{
    temp_file file(lenient_ct);
    answering user(false);
    EXPECT_EQ(converted(file.path(), user, ct_reading::lenient), two_entries_fasta);
    EXPECT_TRUE(user.questions.empty());
    // Without a reading argument the helper uses the strict one, so this call and the next have to
    // agree.
    EXPECT_THROW(converted(file.path(), user), run_failure);
    EXPECT_THROW(converted(file.path(), user, ct_reading::strict), run_failure);
}

TEST(FoldconvRun, LenientReadingGivesTheStrictResultsOfStrictTexts)
{
    temp_file ct(two_entries);
    temp_file brackets(">test\ngca\n(.)\n");
    answering user(false);
    EXPECT_EQ(converted(ct.path(), user, ct_reading::lenient), two_entries_fasta);
    EXPECT_EQ(converted(brackets.path(), user, ct_reading::lenient),
              converted(brackets.path(), user));
    EXPECT_TRUE(user.questions.empty());
}

TEST(FoldconvRun, LenientReadingAsksAboutAnEntryShorterThanItsCount)
{
    temp_file file(lenient_ct + "\n# short\n3 third\n1 A 0 2 0 1\n2 U 1 3 0 2\n");
    const std::string question =
        "Continue to Transform?\nCT-Parser: Parsing failed at line 11 and column 1 in file " +
        file.path() +
        "\n2 Sequences were found.\nError happened near:\n[...] U 1 0 0 2\n\n# short\n\n"
        " but 2 Sequences found.\n";

    answering yes(true);
    EXPECT_EQ(converted(file.path(), yes, ct_reading::lenient), two_entries_fasta);
    EXPECT_EQ(yes.questions, std::vector<std::string>{question});

    answering no(false);
    EXPECT_THROW(converted(file.path(), no, ct_reading::lenient), run_cancelled);
    EXPECT_EQ(no.questions, std::vector<std::string>{question});
}

// The failure a front end shows for a run on `path`, or an empty title when it succeeded.
run_failure failure_of(const std::string& path, run_context& context,
                       ct_reading reading = ct_reading::strict)
{
    try {
        run_text(run_foldconv, path, foldconv_options{reading}, context);
    }
    catch (...) {
        // Takes no argument and works on the exception in flight, so it has to be called inside
        // the handler. The catch-all lets it translate errors other than run_failure too, such as
        // std::bad_alloc.
        return current_run_failure();
    }
    return run_failure("", "");
}

TEST(FoldconvRun, EveryReaderRejectingGivesEveryReason)
{
    temp_file file("x\n");
    answering user(true);
    const run_failure failure = failure_of(file.path(), user);
    const std::string reason = "Parsing failed at line 1 and column 1 in file " + file.path() +
                               "\n0 Sequences were found.\nError happened near:\n[...]\n";
    EXPECT_EQ(failure.title(), "Failure");
    EXPECT_EQ(failure.message(), "Failure while parsing!\nCT-Parser: " + reason + "\n" + reason +
                                     "\nStockholm parser: " + reason + "\n");
    // The user would have agreed, but with no entry read there is nothing to offer, so no question
    // may come.
    EXPECT_TRUE(user.questions.empty());
}

TEST(FoldconvRun, LenientReadingRejectedByEveryReaderGivesTheLenientReason)
{
    temp_file file("\n# no entry follows\nx\n");
    answering user(true);
    const run_failure failure = failure_of(file.path(), user, ct_reading::lenient);
    EXPECT_EQ(failure.title(), "Failure");
    EXPECT_EQ(failure.message(),
              "Failure while parsing!\nCT-Parser: Parsing failed at line 3 and column 1 in file " +
                  file.path() +
                  "\n0 Sequences were found.\nError happened near:\n[...]\n# no entry follows\n\n\n"
                  "Parsing failed at line 2 and column 1 in file " +
                  file.path() +
                  "\n0 Sequences were found.\nError happened near:\n[...]\n\n\n"
                  "Stockholm parser: Parsing failed at line 2 and column 3 in file " +
                  file.path() + "\n0 Sequences were found.\nError happened near:\n[...]\n# \n\n");
    EXPECT_TRUE(user.questions.empty());
}

TEST(FoldconvRun, PairsCrossingInFiveLevelsAreRefusedNamingTheRecordWhole)
{
    // The title holds NUL bytes and bytes above 127; the message must carry all of them.
    const std::string name = "\xba\xb5\x0e\0\xc0`\0\0dG = -1 five"s;
    // Five pairs that all cross each other: 1-6, 2-7, 3-8, 4-9, 5-10.
    std::string bases;
    // Base i pairs with i + 5, so any two pairs i < j interleave as i, j, i + 5, j + 5. Each pair
    // therefore needs its own kind of bracket, one more than the four available.
    for (unsigned long i = 1; i <= 10; ++i)
        bases += std::to_string(i) + " A " + std::to_string(i - 1) + " " +
                 std::to_string(i == 10 ? 0 : i + 1) + " " +
                 std::to_string(i <= 5 ? i + 5 : i - 5) + " " + std::to_string(i) + "\n";
    // The strict reading wants the energy field before the title; the lenient one also takes
    // the title alone.
    const std::pair<ct_reading, std::string> headers[] = {
        {ct_reading::strict, "10 dG = -1 " + name + "\n"},
        {ct_reading::lenient, "10 " + name + "\n"}};
    for (const auto& [reading, header] : headers) {
        temp_file file(header + bases);
        answering user(true);
        const run_failure failure = failure_of(file.path(), user, reading);
        EXPECT_EQ(failure.title(), "Failure");
        EXPECT_EQ(failure.message(), "The pairs of '" + name +
                                         "' cross in more than four levels, more than the "
                                         "brackets (), [], {} and <> can write");
        EXPECT_TRUE(user.questions.empty());
    }
}

TEST(FoldconvRun, MissingFileIsAFailureOfEveryReader)
{
    const std::string path = "/nonexistent/helixor/input.ct";
    answering user(true);
    // Each reader reports the missing file for itself, so the same reason appears three times.
    EXPECT_EQ(failure_of(path, user).message(),
              "Failure while parsing!\nCT-Parser: Unable to open file " + path +
                  "\nUnable to open file " + path + "\nStockholm parser: Unable to open file " +
                  path + "\n");
}

TEST(FoldconvRun, AnErrorWhileAskingEndsTheRunLikeAnyOther)
{
    struct failing_to_ask : run_context {
        bool ask(const std::string&) override { throw std::bad_alloc(); }
    };
    // Two whole entries before the stray line are what brings the run to ask at all; the exception
    // then comes out of the question itself.
    temp_file file(two_entries + "x\n");
    failing_to_ask context;
    const run_failure failure = failure_of(file.path(), context);
    EXPECT_EQ(failure.title(), "Failure");
    EXPECT_EQ(failure.message(), "Not enough memory for this input");
}

} // namespace
