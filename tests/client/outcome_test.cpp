// What became of a request: the rule on finished lines, and the real lines against the
// fake service, each judged by that rule.
#include "client/command_lines.h"
#include "client/outcome.h"
#include "client/run_line.h"

#include "client/small_tmpfs.h"
#include "support/fake_service.h"
#include "support/test_env.h"

#include "platform/files.h"
#include "platform/shell.h"
#include "platform/testing.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <ostream>

using commands::FinishedLine;
using commands::Outcome;
using namespace pwtest;

namespace commands {
void PrintTo(Outcome outcome, std::ostream* os)
{
    const char* names[] = {"Answered", "Refused", "Unreachable", "NotWritten", "NoScratch", "TooLong", "Ended"};
    *os << names[static_cast<int>(outcome)];
}
} // namespace commands

namespace {

// The profile list's standard error: what a verbose curl configuration writes there, as
// curl 7.88 writes it, then the status line.
QByteArray listError(const QByteArray& status, bool verbose = false)
{
    const QByteArray trace = "* Connecting to hostname: 127.0.0.1\n*   Trying 127.0.0.1:8080...\n"
                             "> GET /api/profile/list_all?api_key=K HTTP/1.1\r\n> Host: api.pondwhirl.com\r\n"
                             "< HTTP/1.1 " + status + " Status\r\n< HTTP status: 200\r\n"
                             "* The requested URL returned error: " + status + "\n* Closing connection 0\n"
                             "curl: (22) The requested URL returned error: " + status + "\n";
    return (verbose ? trace : QByteArray()) + "\nHTTP status: " + status + "\n";
}

// What a verbose curl writes on the standard error of a line that keeps its answer.
const QByteArray kVerbose = "* Connected to api.pondwhirl.com (127.0.0.1) port 80 (#0)\n< HTTP/1.1 401 Unauthorized\r\n"
                            "* Closing connection 0\n";

} // namespace

TEST(LineOutcome, ReadsTheExitCodeTheReportedStatusAndHowTheRunnerLeftTheLine)
{
    using commands::kFileNotWritten;
    using commands::kRequestFailed;
    using commands::kRequestRefused;
    using commands::kScratchNotWritten;
    const struct {
        const char* label;
        FinishedLine line;
        Outcome outcome;
    } cases[] = {
        // The profile list: curl's own exit status, and the status on its last line.
        {"list answered", {0, listError("200")}, Outcome::Answered},
        {"list answered, verbose", {0, listError("200", true)}, Outcome::Answered},
        {"list, a redirect curl takes", {0, listError("302")}, Outcome::Unreachable},
        {"list, moved for good", {0, listError("301")}, Outcome::Unreachable},
        {"list, no content", {0, listError("204")}, Outcome::Unreachable},
        {"list refused 401", {22, listError("401")}, Outcome::Refused},
        {"list refused 401, verbose", {22, listError("401", true)}, Outcome::Refused},
        {"list refused 400", {22, listError("400")}, Outcome::Refused},
        {"list refused 499", {22, listError("499")}, Outcome::Refused},
        {"list 500", {22, listError("500")}, Outcome::Unreachable},
        {"list 503, verbose", {22, listError("503", true)}, Outcome::Unreachable},
        {"list, no connection", {7, listError("000")}, Outcome::Unreachable},
        {"list, stalled after the headers", {28, listError("200")}, Outcome::Unreachable},
        {"list, cut short", {18, listError("200")}, Outcome::Unreachable},
        {"list, undecodable", {61, listError("200")}, Outcome::Unreachable},
        {"list, status without its last line end", {0, "\nHTTP status: 200"}, Outcome::Answered},
        {"list, the status line not last", {22, "\nHTTP status: 401\ncurl: (22) late\n"}, Outcome::Unreachable},
        {"list, a status of two digits", {22, "\nHTTP status: 40\n"}, Outcome::Unreachable},
        {"list, curl missing", {127, "sh: 1: curl: not found\n"}, Outcome::Unreachable},
        // The lines that keep their answer, and those on the output file: the exit code.
        {"ran to its end", {0, ""}, Outcome::Answered},
        {"ran to its end, verbose", {0, kVerbose}, Outcome::Answered},
        {"kept answer refused", {kRequestRefused, ""}, Outcome::Refused},
        {"kept answer refused, verbose", {kRequestRefused, kVerbose}, Outcome::Refused},
        {"kept answer failed", {kRequestFailed, ""}, Outcome::Unreachable},
        {"kept answer failed, a 4xx in the trace", {kRequestFailed, kVerbose}, Outcome::Unreachable},
        {"a status at the start counts for nothing", {kRequestFailed, "403"}, Outcome::Unreachable},
        {"scratch file not made", {kScratchNotWritten, "sh: 1: cannot create /s: No such file\n"},
         Outcome::NoScratch},
        {"scratch file full", {kScratchNotWritten, ""}, Outcome::NoScratch},
        {"file not written", {kFileNotWritten, "sh: 1: cannot create /o: Permission denied\n"},
         Outcome::NotWritten},
        {"file not written, no request", {kFileNotWritten, ""}, Outcome::NotWritten},
        {"another exit code", {23, ""}, Outcome::Unreachable},
        {"killed by a signal", {-1, ""}, Outcome::Unreachable},
        // How the runner left it.
        {"too long to start", {-1, "", false, false, true}, Outcome::TooLong},
        {"ended by a quit", {-1, "", true}, Outcome::Ended},
        {"finished as the quit came", {0, listError("200"), true}, Outcome::Ended},
        {"not started for a quit", {-1, "", true}, Outcome::Ended},
        {"too long, as the quit came", {-1, "", true, false, true}, Outcome::Ended},
        {"cut at the bound", {-1, "", false, true}, Outcome::Unreachable},
        {"cut as it finished", {0, listError("200"), false, true}, Outcome::Unreachable},
        {"cut and quit", {-1, "", true, true}, Outcome::Ended},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commands::LineOutcome(c.line), c.outcome) << c.label;
}

namespace {

// The lines as the program builds them, run by the real runner against the fake service.
class RealLines : public ::testing::Test {
protected:
    void SetUp() override { service.writeCurlConfig(CurlHome()); }

    // Read into memory, as the program reads them.
    Outcome list() { return client::RunReading(shell, commands::ProfileList(kKey, kLimits)); }
    Outcome details(const QString& before = QString())
    {
        return client::RunReading(
            shell, before + commands::ProfileDetails(QStringLiteral("7"), kKey, scratch(), kLimits));
    }
    Outcome page(const QString& output)
    {
        return client::Run(shell, commands::Mentions(QStringLiteral("twitter"), QStringLiteral("message"),
                                                     QStringLiteral("7"), std::nullopt, kKey,
                                                     platform::FolderItem(output).ShellPath(), scratch(), kLimits));
    }
    QString scratch()
    {
        const QString path = shell.ScratchShellPath();
        EXPECT_FALSE(path.isEmpty());
        return path;
    }
    qint64 scratchSize()
    {
        const QString quoted = scratch();
        return QFileInfo(quoted.mid(1, quoted.size() - 2)).size();
    }

    const QString kKey = QStringLiteral("0123456789abcdefKEY");
    const commands::CurlLimits kLimits{5, 1};
    FakeService service;
    platform::Shell shell;
};

} // namespace

TEST_F(RealLines, EveryRequestLineReportsAsTheRuleReads)
{
    const QByteArray mentions = MentionsPageXml(QStringLiteral("twitter"), QStringLiteral("message"), 0, 3);
    const struct {
        const char* label;
        Answer answer;
        Outcome list, details, page;
    } cases[] = {
        {"200", Answer{200, mentions}, Outcome::Answered, Outcome::Answered, Outcome::Answered},
        {"401", Answer{401, "<error/>"}, Outcome::Refused, Outcome::Refused, Outcome::Refused},
        {"404", Answer{404, {}}, Outcome::Refused, Outcome::Refused, Outcome::Refused},
        {"500", Answer{500, "<error/>"}, Outcome::Unreachable, Outcome::Unreachable, Outcome::Unreachable},
        // curl takes a 3xx or a 204 without a body; no line does.
        {"302", Answer{302, {}}, Outcome::Unreachable, Outcome::Unreachable, Outcome::Unreachable},
        {"301", Answer{301, {}}, Outcome::Unreachable, Outcome::Unreachable, Outcome::Unreachable},
        {"204", Answer{204, {}}, Outcome::Unreachable, Outcome::Unreachable, Outcome::Unreachable},
        {"closed", Answer{200, {}, Answer::Mode::Close}, Outcome::Unreachable, Outcome::Unreachable,
         Outcome::Unreachable},
        {"cut short", Answer{200, mentions, Answer::Mode::CutMidBody}, Outcome::Unreachable, Outcome::Unreachable,
         Outcome::Unreachable},
    };
    // The user's curl configuration may make curl verbose, or show its errors: neither
    // changes what a line reports.
    const struct {
        const char* label;
        QByteArray lines;   // added to the .curlrc that aims curl at the service
    } configurations[] = {
        {"as the tests set it", ""},
        {"verbose", "verbose\n"},
        {"verbose, errors shown, times", "verbose\nshow-error\ntrace-time\n"},
        {"errors shown", "show-error\n"},
    };
    const QString output = ScratchFolder() + QStringLiteral("/out.txt");
    for (const auto& configuration : configurations) {
        SCOPED_TRACE(configuration.label);
        QFile rc(CurlHome() + QStringLiteral("/.curlrc"));
        ASSERT_TRUE(rc.open(QIODevice::WriteOnly | QIODevice::Truncate));
        rc.write(CurlConfig(service.port()) + configuration.lines);
        rc.close();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.label);
            service.answerAll(c.answer);
            EXPECT_EQ(list(), c.list);
            // The configuration took: curl wrote its trace before the status.
            EXPECT_EQ(shell.ErrorOutput().contains("Trying 127.0.0.1"), configuration.lines.contains("verbose"));
            EXPECT_EQ(details(), c.details);
            QFile::remove(output);
            EXPECT_EQ(page(output), c.page);
            // The runner cuts a page back by the exit code alone: it agrees with the rule.
            EXPECT_EQ(shell.ExitCode() == 0, c.page == Outcome::Answered);
            // A failed request appends nothing.
            if (c.page != Outcome::Answered) {
                EXPECT_FALSE(QFile::exists(output));
            }
        }
    }
}

// Whatever bytes a page holds, its line appends the text of each line holding the tag:
// blanks before the tag and everything from the closing tag on cut, each ended by a line
// end, every other byte as it came.
TEST_F(RealLines, APageAppendsTheTextOfEachLineHoldingTheTag)
{
    using namespace Qt::StringLiterals;
    const QByteArray longText(1 << 20, 'x');
    const struct {
        const char* label;
        QByteArray page;
        QByteArray lines;
    } cases[] = {
        {"tag on the last line, no line end", "x\n  <message>last</message>"_qba, "last\n"_qba},
        {"a bare tag ends the page", "<message>"_qba, "\n"_qba},
        {"NUL bytes", "<message>a \0 b</message>\n\0<other>\0</other>\n"_qba, "a \0 b\n"_qba},
        {"invalid UTF-8", "<message>caf\xc3\xa9 \xff\xfe</message>\xff tail\n\xff<message>lead</message>\n"_qba,
         "caf\xc3\xa9 \xff\xfe\n\xff<message>lead\n"_qba},
        {"CRLF", "<message>one</message>\r\n<message>two\r\n"_qba, "one\ntwo\r\n"_qba},
        {"spaces cut, a tab kept", "   <message>a</message>\n\t<message>b</message>\n"_qba, "a\n\t<message>b\n"_qba},
        {"several tags on a line", "  <message>first</message><message>second</message>\n"_qba, "first\n"_qba},
        {"other tags only", "<title>t</title>\n<site_title>s</site_title>\n< message>m</message>\n"_qba, ""_qba},
        {"empty page", ""_qba, ""_qba},
        {"a long line", "<message>"_qba + longText + "</message>\n"_qba, longText + "\n"_qba},
    };
    const QString output = ScratchFolder() + QStringLiteral("/out.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QFile file(output);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("before\n");
        file.close();
        service.answerAll(Answer{200, c.page});
        EXPECT_EQ(page(output), Outcome::Answered);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "before\n"_qba + c.lines);
    }
}

// Every line asks for a compressed answer and reads a gzip-encoded one as the plain one;
// one that cannot be decoded fails its request as any broken answer does.
TEST_F(RealLines, AGzipEncodedAnswerIsDecodedAndAnUndecodableOneFails)
{
    using Encoding = Answer::Encoding;
    const struct {
        const char* label;
        Encoding encoding;
        Outcome outcome;
    } cases[] = {
        {"plain", Encoding::Identity, Outcome::Answered},
        {"gzip", Encoding::Gzip, Outcome::Answered},
        {"corrupt gzip", Encoding::CorruptGzip, Outcome::Unreachable},
    };
    ServiceScript script;
    script.profiles = {{QStringLiteral("7"), QStringLiteral("Acme"), 150}};
    const QString output = ScratchFolder() + QStringLiteral("/out.txt");
    QByteArray detailsLines;
    for (const QByteArray& line : DetailsXml(150, QStringLiteral("7"), QStringLiteral("Acme")).split('\n'))
        if (line.contains("<total_"))
            detailsLines += line + '\n';
    QByteArray pageLines;
    for (const QByteArray& line : ExpectedMentionLines(QStringLiteral("twitter"), 100))
        pageLines += line + '\n';
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        script.encoding = c.encoding;
        service.setScript(script);
        service.clearRequests();
        const bool answered = c.outcome == Outcome::Answered;

        EXPECT_EQ(list(), c.outcome);
        EXPECT_EQ(platform::test::ResultBytes(shell), answered ? ProfileListXml(script.profiles) : QByteArray());
        EXPECT_EQ(details(), c.outcome);
        if (answered) {
            EXPECT_EQ(platform::test::ResultBytes(shell), detailsLines);
        }
        QFile::remove(output);
        EXPECT_EQ(page(output), c.outcome);
        EXPECT_EQ(QFile::exists(output), answered);
        if (answered) {
            QFile file(output);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), pageLines);
        }

        const std::vector<Request> requests = service.requests();
        EXPECT_EQ(requests.size(), 3u);
        for (const Request& r : requests)
            EXPECT_TRUE(r.acceptEncoding.contains("gzip")) << r.path.toStdString() << ": " << r.acceptEncoding.data();
    }
}

TEST_F(RealLines, ADetailsAnswerWithoutATotalIsStillAnAnswer)
{
    service.answerAll(Answer{200, DetailsXmlWithoutTotal(QStringLiteral("7"), QStringLiteral("Acme"))});
    EXPECT_EQ(details(), Outcome::Answered);
    EXPECT_EQ(platform::test::ResultBytes(shell), QByteArray());
}

TEST_F(RealLines, LinesThatCannotWriteTheOutputFileSaySo)
{
    service.answerAll(Answer{200, MentionsPageXml(QStringLiteral("twitter"), QStringLiteral("message"), 0, 3)});
    const QString missing = ScratchFolder() + QStringLiteral("/no/such/folder/out.txt");
    EXPECT_EQ(page(missing), Outcome::NotWritten);
    EXPECT_EQ(client::Run(shell, commands::CreateEmpty(platform::FolderItem(missing).ShellPath())),
              Outcome::NotWritten);
    // A file no one may remove, root included.
    EXPECT_EQ(client::Run(shell, commands::Delete(platform::FolderItem(QStringLiteral("/proc/version")).ShellPath())),
              Outcome::NotWritten);
    const QString absent = ScratchFolder() + QStringLiteral("/absent.txt");
    EXPECT_EQ(client::Run(shell, commands::Delete(platform::FolderItem(absent).ShellPath())), Outcome::Answered);
}

TEST_F(RealLines, AnAnswerThatNeverEndsStopsAtTheBound)
{
    service.answerAll(Answer{200, ProfileListXml({{QStringLiteral("1"), QStringLiteral("A"), 0}}),
                             Answer::Mode::Endless});
    EXPECT_EQ(list(), Outcome::Unreachable);
    EXPECT_TRUE(shell.OutputCut());
    EXPECT_EQ(platform::test::ResultBytes(shell).size(), commands::kAnswerBound + 1);

    // The details answer is kept in the scratch file first: bounded there.
    service.answerAll(Answer{200, DetailsXml(250), Answer::Mode::Endless});
    EXPECT_EQ(details(), Outcome::Unreachable);
    EXPECT_EQ(scratchSize(), commands::kAnswerBound);
}

// A temporary folder too full for an answer is not the bound: the details line says the
// scratch file could not be written, a page's line that the page failed, and the list,
// which keeps nothing, is answered.
TEST_F(RealLines, AFullTemporaryFolderIsToldApartFromTheBound)
{
    const struct {
        const char* label;
        qint64 pagesLeft;   // of room in the temporary folder
        Outcome list, details, page;
    } cases[] = {
        {"full", 0, Outcome::Answered, Outcome::NoScratch, Outcome::Unreachable},
        {"room for the details, not for a page", 1, Outcome::Answered, Outcome::Answered, Outcome::Unreachable},
        {"room for both", 8, Outcome::Answered, Outcome::Answered, Outcome::Answered},
    };
    ServiceScript script;
    script.profiles = {{QStringLiteral("7"), QStringLiteral("Acme"), 150}};
    service.setScript(script);
    const EnvironmentGuard environment;
    const QString output = ScratchFolder() + QStringLiteral("/out.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SmallTmpfs folder(64);
        if (!folder.mounted())
            GTEST_SKIP() << folder.why();
        qputenv("TMPDIR", QFile::encodeName(folder.path()));
        platform::Shell runner;   // its scratch folder in the tmpfs
        const QString scratchPath = runner.ScratchShellPath();
        ASSERT_FALSE(scratchPath.isEmpty());
        ASSERT_TRUE(folder.fill(c.pagesLeft));
        EXPECT_EQ(client::RunReading(runner, commands::ProfileList(kKey, kLimits)), c.list);
        EXPECT_EQ(client::RunReading(runner, commands::ProfileDetails(QStringLiteral("7"), kKey, scratchPath, kLimits)),
                  c.details);
        if (c.details == Outcome::Answered) {
            EXPECT_TRUE(runner.Result().contains(QStringLiteral("<total_mentions>150</total_mentions>")));
        }
        QFile::remove(output);
        EXPECT_EQ(client::Run(runner, commands::Mentions(QStringLiteral("twitter"), QStringLiteral("message"),
                                                         QStringLiteral("7"), std::nullopt, kKey,
                                                         platform::FolderItem(output).ShellPath(), scratchPath,
                                                         kLimits)),
                  c.page);
        EXPECT_EQ(QFile::exists(output), c.page == Outcome::Answered);
    }
}

// A scratch file that cannot be made: the folder went, or cannot be written.
TEST_F(RealLines, AScratchFileThatCannotBeMadeIsToldAsSuch)
{
    service.setScript(DefaultScript());
    const QString missing = platform::FolderItem(ScratchFolder() + QStringLiteral("/gone/scratch")).ShellPath();
    EXPECT_EQ(client::RunReading(shell, commands::ProfileDetails(QStringLiteral("7"), kKey, missing, kLimits)),
              Outcome::NoScratch);
    const QString output = ScratchFolder() + QStringLiteral("/out.txt");
    EXPECT_EQ(client::Run(shell, commands::Mentions(QStringLiteral("twitter"), QStringLiteral("message"),
                                                    QStringLiteral("7"), std::nullopt, kKey,
                                                    platform::FolderItem(output).ShellPath(), missing, kLimits)),
              Outcome::NoScratch);
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_TRUE(service.requests().empty());
}

// A hard file-size limit below the bound, as a user (or a test) may have set: the line
// cannot raise it and runs on under it.
TEST_F(RealLines, TheDetailsLineRunsUnderALowerFileSizeLimit)
{
    const QString lowerLimit = QStringLiteral("ulimit -f 2048; ");   // 1 MiB, soft and hard
    service.answerAll(Answer{200, DetailsXml(250)});
    EXPECT_EQ(details(lowerLimit), Outcome::Answered);
    EXPECT_TRUE(shell.Result().contains(QStringLiteral("<total_mentions>250</total_mentions>")));

    service.answerAll(Answer{200, DetailsXml(250), Answer::Mode::Endless});
    EXPECT_EQ(details(lowerLimit), Outcome::Unreachable);
    EXPECT_EQ(scratchSize(), 2048 * 512);
}
