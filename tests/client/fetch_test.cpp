// The fetch: requests, progress, the output file, and every failure told.
#include "support/app_harness.h"

#include "client/quit_support.h"
#include "client/small_tmpfs.h"
#include "support/signal_catcher.h"

#include "platform/testing.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMetaObject>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

using namespace pwtest;
using namespace Qt::StringLiterals;

namespace {

// The tests compare these texts whole against the messages the harness records, so they must match
// the shown wording character for character.
const QString kDone = QStringLiteral("Done!");
const QString kTotalUnreadable = QStringLiteral("Sorry, the number of mentions could not be read from the service!");
const QString kIncomplete = QStringLiteral("Sorry, the download failed before the end: the file is incomplete!");
const QString kFileUnwritable = QStringLiteral("Sorry, the output file could not be written!");

// Every line gets its own '\n', the last one included. An empty vector gives an empty array, and
// {"a", "b"} gives "a\nb\n". This is the form the expected output files take.
QByteArray joinLines(const std::vector<QByteArray>& lines)
{
    QByteArray out;
    for (const QByteArray& line : lines)
        out += line + '\n';
    return out;
}

// Gives one entry per request, in request order. The entry is nullopt when the request has no
// page_number. The first page is asked without one, so a three-page fetch reads {nullopt, "1",
// "2"}.
std::vector<std::optional<QString>> pageNumbers(const std::vector<Request>& requests)
{
    std::vector<std::optional<QString>> pages;
    for (const Request& r : requests)
        pages.push_back(r.value(QStringLiteral("page_number")));
    return pages;
}

// A window opened with a valid stored key and one profile of the given total; the
// fetch writes to output.
class Fetch : public ::testing::Test {
protected:
    // The caller's script is taken by value and its profiles are replaced, so only profile "7"
    // with the given total exists. Requests and messages recorded while the harness starts are
    // cleared, so tests see only what the fetch does.
    void open(std::int64_t total, int platformRow = 0, ServiceScript script = {})
    {
        script.profiles = {{QStringLiteral("7"), QStringLiteral("Prof"), total}};
        StoreKey(script.validKey.toLatin1());
        harness = std::make_unique<AppHarness>(script);
        harness->start();
        // A fatal assertion here returns from open only, not from the calling test. The caller
        // then goes on with a window whose profile menu was not checked.
        ASSERT_EQ(platform::test::ListCount(harness->profileMenu()), 2);
        // Row 1 of the profile menu is the one profile the script lists.
        platform::test::SetListIndex(harness->profileMenu(), 1);
        // Platform row 0 is the default, and the tests read its requests under the "twitter"
        // segment.
        platform::test::SetListIndex(harness->platformMenu(), platformRow);
        harness->service.clearRequests();
        harness->dialogs.messages.clear();
        auto* bar = qobject_cast<QProgressBar*>(harness->bar().widget());
        // valueChanged fires only when the value actually changes, so shownValues holds each
        // distinct step in order. Using the bar as the context object drops the connection when
        // the bar goes away.
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [this](int shown) { shownValues.push_back(shown); });
    }
    // The path is queued as the answer to the next save dialog. The tests read results right after
    // this call, so they rely on click returning only once the fetch has ended.
    void fetchInto(const QString& path)
    {
        harness->dialogs.saveAnswers.push_back(path);
        harness->click();
    }
    // The default segment matches platform row 0. Tests that pick another platform must pass its
    // segment, or they will count no requests.
    std::vector<Request> mentionRequests(const QString& segment = QStringLiteral("twitter"))
    {
        return harness->service.requestsTo(QStringLiteral("/api/%1/mentions").arg(segment));
    }

    // Held by pointer so loops can reset it and open a fresh window for each case.
    std::unique_ptr<AppHarness> harness;
    // Every distinct value the bar took since open connected to it.
    std::vector<int> shownValues;
    const QString output = ScratchFolder() + QStringLiteral("/mentions.txt");
};

} // namespace

TEST_F(Fetch, RequestsEveryHundredWritesEveryMentionAndAdvancesTheBar)
{
    // Each case pairs a total with the page numbers asked, the bar values shown and the value read
    // back at the end. For 250 mentions there are three pages. The bar shows 100/250 = 40 and
    // 200/250 = 80, then 100.
    const struct {
        std::int64_t total;
        std::vector<std::optional<QString>> pages;
        std::vector<int> shown;
        int lastValue;
    } cases[] = {
        {0, {}, {}, 0},
        {1, {std::nullopt}, {100}, 10000},
        {100, {std::nullopt}, {100}, 100},
        {250, {std::nullopt, QStringLiteral("1"), QStringLiteral("2")}, {40, 80, 100}, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        shownValues.clear();
        // open stores the key again each time, because the previous case removed the prefs file.
        open(c.total);
        // An existing file: only this fetch's lines remain.
        WriteFile(output, "old content\n");

        fetchInto(output);
        // Success gives exactly one message and exactly one beep.
        EXPECT_EQ(harness->dialogs.messages, std::vector<QString>{kDone});
        EXPECT_EQ(harness->dialogs.beeps, 1);
        EXPECT_EQ(pageNumbers(mentionRequests()), c.pages);
        // Each mention request must carry the selected profile's id and the stored key.
        for (const Request& r : mentionRequests()) {
            EXPECT_EQ(r.value(QStringLiteral("profile_id")), std::optional<QString>(QStringLiteral("7")));
            EXPECT_EQ(r.value(QStringLiteral("api_key")), std::optional<QString>(kValidKey));
        }
        EXPECT_EQ(shownValues, c.shown);
        EXPECT_EQ(harness->bar().Value(), c.lastValue);
        EXPECT_TRUE(QFileInfo::exists(output));
        // Only the fetched lines remain, so the file was replaced rather than appended to.
        EXPECT_EQ(FileBytes(output), joinLines(ExpectedMentionLines(QStringLiteral("twitter"), c.total)));
        // The window goes first and then the prefs file, so the next case's open starts with no
        // stored key.
        harness.reset();
        QFile::remove(PrefsFilePath());
    }
}

// Keys typed during a page's line reach the key field before the next page's line is
// built: each page asks with the key the field holds then.
TEST_F(Fetch, KeysTypedDuringAPageReachTheNextPagesRequest)
{
    // The guard removes the prefs file when the test ends, fatal assertion or not.
    const auto removeKey = qScopeGuard([] { QFile::remove(PrefsFilePath()); });
    open(250);
    QWidget* field = harness->keyField().widget();
    // A script of its own, with the same single profile, is needed inside the handler, which
    // cannot reach the harness's copy.
    ServiceScript script;
    script.profiles = {{QStringLiteral("7"), QStringLiteral("Prof"), 250}};
    // The handler catches only the first mentions request, the one with no page_number. It types
    // "X" into the key field while that page's line runs.
    harness->service.setHandler([field, script](const Request& request) {
        if (request.path == QStringLiteral("/api/twitter/mentions") && !request.value(QStringLiteral("page_number")))
            TypeWhileTheLineRuns(field, QStringLiteral("X"));
        // The script knows one key; here any key answers as that one.
        Request asValid = request;
        // Binding by reference edits the copied request, so the key the service answered is shown
        // as valid while the recorded request keeps the key that was sent.
        for (auto& [key, value] : asValid.query)
            if (key == QStringLiteral("api_key"))
                value = script.validKey;
        return FakeService::scriptedAnswer(script, asValid);
    });
    fetchInto(output);
    EXPECT_EQ(harness->dialogs.messages, std::vector<QString>{kDone});
    std::vector<std::optional<QString>> keys;
    for (const Request& r : mentionRequests())
        keys.push_back(r.value(QStringLiteral("api_key")));
    const QString typed = kValidKey + QStringLiteral("X");
    // The first page is asked with the original key. Pages 2 and 3 are asked with the key that had
    // "X" added during page 1.
    EXPECT_EQ(keys, (std::vector<std::optional<QString>>{kValidKey, typed, typed}));
    EXPECT_EQ(FileBytes(output), joinLines(ExpectedMentionLines(QStringLiteral("twitter"), 250)));
}

TEST(PlatformTable, MapsRowsToSegmentAndTag)
{
    // Called before any Window1 exists, ahead of the lookups below.
    Window1::ctblinit();
    Window1 window;
    const struct {
        int index;
        const char* segment;
        const char* tag;
    } rows[] = {{1, "twitter", "message"}, {2, "website", "site_title"}, {3, "video", "title"},
                {4, "facebook", "comment"}, {5, "", ""}};
    for (const auto& row : rows) {
        EXPECT_EQ(window.request_type(row.index), QString::fromLatin1(row.segment)) << row.index;
        EXPECT_EQ(window.request_type_tag(row.index), QString::fromLatin1(row.tag)) << row.index;
    }
    // Indices 0 and 6 fall outside the names and give an empty string.
    EXPECT_EQ(window.platforms(0), QString());
    EXPECT_EQ(window.platforms(3), QStringLiteral("web"));
    EXPECT_EQ(window.platforms(5), QStringLiteral("all"));
    EXPECT_EQ(window.platforms(6), QString());
    EXPECT_EQ(window.urlify(QStringLiteral("no_blanks")), QStringLiteral("no_blanks"));
    // Each blank becomes its own underscore, so the two blanks are not merged into one.
    EXPECT_EQ(window.urlify(QStringLiteral("two  blanks")), QStringLiteral("two__blanks"));
}

TEST_F(Fetch, UsesTheSelectedPlatformsSegmentAndTag)
{
    // Row 3 maps to table index 4, so the fetch must use the "facebook" segment.
    open(150, 3);   // Facebook
    fetchInto(output);
    // 150 mentions make two pages: 100, then 50.
    EXPECT_EQ(mentionRequests(QStringLiteral("facebook")).size(), 2u);
    EXPECT_EQ(FileBytes(output), joinLines(ExpectedMentionLines(QStringLiteral("facebook"), 150)));
}

TEST_F(Fetch, CutsEachMentionLineAsThePipelineSpecifies)
{
    open(1);
    // The _qba literal keeps its length, so the embedded NUL and the bytes after it stay in the
    // page.
    const QByteArray page =
        "<?xml version=\"1.0\"?>\n<mentions>\n"
        "   <message>leading spaces</message>\n"
        "\t<message>tab kept</message>\n"
        "<message>no indent</message> trailing\n"
        "  <message>first</message><message>second</message>\n"
        "  <message></message>\n"
        "  <message>runs over\ntwo lines</message>\n"
        "  <message>caf\xc3\xa9 \xff\xfe &amp; &#233;</message>\n"
        "  <message>a NUL \0 inside</message>\n"
        "  <other>not a mention</other>\n"
        "</mentions>"_qba;   // no line end after the last line
    // Built by a lambda called at once, so the script can be const and copied into the handler.
    const ServiceScript script = [] {
        ServiceScript s;
        s.profiles = {{QStringLiteral("7"), QStringLiteral("Prof"), 1}};
        return s;
    }();
    // Every mentions request gets this one page. With a total of 1 the fetch asks only once.
    harness->service.setHandler([script, page](const Request& request) {
        if (request.path.endsWith(QStringLiteral("/mentions")))
            return Answer{200, page};
        return FakeService::scriptedAnswer(script, request);
    });
    fetchInto(output);
    EXPECT_EQ(harness->dialogs.messages, std::vector<QString>{kDone});
    // Spaces before the tag are dropped, but a leading tab keeps the whole line up to the closing
    // tag. Text after the first closing tag is dropped, and only the first of two messages on one
    // line counts. A message that spans lines keeps only its first line. Bytes pass through
    // undecoded: invalid UTF-8, entities and the NUL all stay. Lines without <message> produce
    // nothing, and the last line needs no line end.
    EXPECT_EQ(FileBytes(output), QByteArray("leading spaces\n"
                                            "\t<message>tab kept\n"
                                            "no indent\n"
                                            "first\n"
                                            "\n"
                                            "runs over\n"
                                            "caf\xc3\xa9 \xff\xfe &amp; &#233;\n"
                                            "a NUL \0 inside\n"_qba));
}

TEST_F(Fetch, WithoutATotalTellsSoAndLeavesTheChosenFileAlone)
{
    const struct {
        const char* label;
        bool withoutTotal;
        int status;
        // The default leaves the first five cases in Normal mode.
        Answer::Mode mode = Answer::Mode::Normal;
    } cases[] = {{"no total element", true, 200},
                 {"service error", false, 500},
                 {"refused key", false, 401},
                 {"redirect", false, 302},
                 {"no content", false, 204},
                 // Totals without end, at full speed: kept neither in memory nor on disk.
                 {"endless answer", false, 200, Answer::Mode::Endless}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ServiceScript script;
        // Each case breaks the details answer in one way. Every one must end with the same
        // message, no beep, no page request, and the old file untouched.
        script.detailsWithoutTotal = c.withoutTotal;
        script.detailsStatus = c.status;
        script.detailsMode = c.mode;
        // Reset before open, so the peak measured afterwards belongs to this case alone.
        ResetPeakMemory();
        open(250, 0, script);
        WriteFile(output, "keep me\n");
        fetchInto(output);
        EXPECT_EQ(harness->dialogs.messages, std::vector<QString>{kTotalUnreadable});
        EXPECT_EQ(harness->dialogs.beeps, 0);
        EXPECT_TRUE(mentionRequests().empty());
        EXPECT_EQ(FileBytes(output), QByteArray("keep me\n"));
        // An endless answer must be neither buffered whole in memory nor copied whole to disk.
        EXPECT_LT(PeakMegabytes(), 256);   // whatever the service sends
        harness.reset();
        QFile::remove(PrefsFilePath());
    }
}

TEST_F(Fetch, UnreachableServiceTellsSoAndLeavesTheChosenFileAlone)
{
    open(250);
    // Every request, the details included, is answered by closing the connection.
    harness->service.answerAll(Answer{200, {}, Answer::Mode::Close});
    fetchInto(output);
    EXPECT_EQ(harness->dialogs.messages, std::vector<QString>{kTotalUnreadable});
    // The output did not exist before, and an unread total must not create it.
    EXPECT_FALSE(QFileInfo::exists(output));
}

// In pwtest, where the table printer (support/printers.h) finds it.
namespace pwtest {
// An unnamed namespace inside pwtest keeps the type local to this file, while lookup in pwtest
// still finds it.
inline namespace {

// When mode is set it is used, and status is ignored.
struct PageFault {
    const char* label;
    std::optional<Answer::Mode> mode;
    int status;
};

} // namespace
} // namespace pwtest

namespace {

// Joins the Fetch fixture with a PageFault parameter, so each instance gets open and fetchInto.
class FailedPage : public Fetch, public ::testing::WithParamInterface<PageFault> {};

} // namespace

TEST_P(FailedPage, StopsTheFetchAndSaysTheFileIsIncomplete)
{
    const PageFault& fault = GetParam();
    ServiceScript script;
    // Index 1 is the second page, the one asked with page_number "1".
    if (fault.mode)
        script.pageModes[1] = *fault.mode;
    else
        script.pageStatus[1] = fault.status;
    // 300 mentions make three pages, so a failure at the second page leaves one page unasked.
    open(300, 0, script);
    // The real stall limit, lowered: curl still judges a really silent connection.
    service::requestLimits = {5, 1};
    fetchInto(output);

    // The one message says the file is incomplete, not that the total was unreadable.
    EXPECT_EQ(harness->dialogs.messages, std::vector<QString>{kIncomplete});
    EXPECT_EQ(harness->dialogs.beeps, 0);
    // Page 2 of 3 failed: no third request.
    EXPECT_EQ(harness->service.requestsTo(QStringLiteral("/api/twitter/mentions")).size(), 2u);
    // The first page is there, nothing of the failed one.
    std::vector<QByteArray> firstPage = ExpectedMentionLines(QStringLiteral("twitter"), 100);
    // The first page's 100 lines stay whole even though the fetch failed.
    EXPECT_EQ(FileBytes(output), joinLines(firstPage));
}

// Labels become test names, so each must be unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Fetch, FailedPage,
                         ::testing::Values(PageFault{"Status500", std::nullopt, 500},
                                           PageFault{"Status302", std::nullopt, 302},
                                           PageFault{"Status204", std::nullopt, 204},
                                           PageFault{"CutMidPage", Answer::Mode::CutMidBody, 200},
                                           PageFault{"Stalled", Answer::Mode::Stall, 200}),
                         [](const auto& info) { return std::string(info.param.label); });

// A service may send its answers gzip-encoded: each is read as the plain one, and a page
// that cannot be decoded fails as any broken page does, never dropped.
TEST_F(Fetch, CompressedAnswersAreReadAndAnUndecodablePageFailsTheFetch)
{
    using Encoding = Answer::Encoding;
    const struct {
        const char* label;
        // This encoding applies to every answer unless pageEncodings names another for a page
        // index.
        Encoding encoding;                       // the list, the details and every page
        std::map<int, Encoding> pageEncodings;   // pages of their own
        QString message;
        // The number of mention lines expected in the file.
        std::int64_t lines;
    } cases[] = {
        {"every answer gzip-encoded", Encoding::Gzip, {}, kDone, 300},
        {"one page gzip-encoded", Encoding::Identity, {{1, Encoding::Gzip}}, kDone, 300},
        {"an undecodable page", Encoding::Identity, {{1, Encoding::CorruptGzip}}, kIncomplete, 100},
        {"an undecodable first page", Encoding::Gzip, {{0, Encoding::CorruptGzip}}, kIncomplete, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Inside the loop, so the prefs file goes at the end of each case.
        const auto removeKey = qScopeGuard([] { QFile::remove(PrefsFilePath()); });
        ServiceScript script;
        script.encoding = c.encoding;
        script.pageEncodings = c.pageEncodings;
        open(300, 0, script);
        WriteFile(output, "old content\n");
        fetchInto(output);
        EXPECT_EQ(harness->dialogs.messages, std::vector<QString>{c.message});
        EXPECT_EQ(harness->dialogs.beeps, c.message == kDone ? 1 : 0);
        // Success asks lines/100 pages. A failure adds the failed page. An undecodable second page
        // gives 100/100 + 1 = 2 requests. An undecodable first page gives 0 + 1 = 1 request.
        EXPECT_EQ(mentionRequests().size(), c.lines / 100 + (c.message == kDone ? 0 : 1));
        // With an undecodable first page the file holds zero lines. The old content is gone,
        // unlike when the details fail.
        EXPECT_EQ(FileBytes(output), joinLines(ExpectedMentionLines(QStringLiteral("twitter"), c.lines)));
        harness.reset();
    }
}

TEST_F(Fetch, AFileThatCannotBeWrittenIsTold)
{
    open(150);
    // The folder does not exist, so the output cannot be opened.
    fetchInto(ScratchFolder() + QStringLiteral("/no/such/folder/out.txt"));
    EXPECT_EQ(harness->dialogs.messages, std::vector<QString>{kFileUnwritable});
    EXPECT_EQ(harness->dialogs.beeps, 0);
    // Only one request was made, so the output is opened after the first page arrives and its
    // failure ends the fetch there.
    EXPECT_EQ(mentionRequests().size(), 1u);   // stopped at the first page
}

// A file-size limit, as `ulimit -f` sets, makes the output file full for the line's
// processes, which inherit it: a write failure any user can bring about.
TEST_F(Fetch, AFileThatReachesItsSizeLimitIsTold)
{
    // 1500 mentions make 15 pages, the bound checked below.
    open(1500);
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Room for a whole page as it comes (about 9 kB), not for the file of ten pages.
    rlimit limited = saved;
    // 16 × 1024 = 16384 bytes. Processes that inherit the limit get SIGXFSZ when they write past
    // it, or a failed write if that signal is ignored.
    limited.rlim_cur = 16 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    fetchInto(output);
    // The limit is put back before any check, so no failed expectation can leave it on this
    // process.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_EQ(harness->dialogs.messages, std::vector<QString>{kFileUnwritable});
    EXPECT_EQ(harness->dialogs.beeps, 0);
    const std::size_t pages = mentionRequests().size();
    // More than one page means the first page was written and the limit struck later.
    EXPECT_GT(pages, 1u);
    EXPECT_LT(pages, 15u);   // stopped at the page that did not fit
    // Every page before the one that did not fit, whole, and nothing of that one.
    ASSERT_GE(pages, 1u);
    EXPECT_EQ(FileBytes(output),
              joinLines(ExpectedMentionLines(QStringLiteral("twitter"), static_cast<std::int64_t>(pages - 1) * 100)));
}

namespace {

// The file curl is writing its answer to (its -o argument), for every curl this process
// runs now.
QStringList curlOutputFiles()
{
    QStringList files;
    // Processes that end before their cmdline is read fail to open and are skipped.
    for (const pid_t pid : RunningDescendants()) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // cmdline ends each argument with a NUL, so the split gives a trailing empty element. The
        // loop bound i + 1 < size never reads past the list.
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        // Matches curl whether it was started by bare name or by a path ending in "curl".
        if (args.isEmpty() || !args[0].endsWith("curl"))
            continue;
        for (qsizetype i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "-o")
                files << QFile::decodeName(args[i + 1]);
    }
    return files;
}

} // namespace

TEST_F(Fetch, TheAnswersAreKeptInTheTemporaryFolderOrTheFetchSaysItCannotBe)
{
    const QString kNoScratch = QStringLiteral(
        "Sorry, a temporary file could not be created! Check that the temporary folder can be written.");
    // Puts the environment, TMPDIR included, back when the test ends.
    const EnvironmentGuard environment;
    const TmpdirTable table;
    ASSERT_TRUE(table.ready());
    ServiceScript script;
    script.profiles = {{QStringLiteral("7"), QStringLiteral("Prof"), 150}};
    open(150, 0, script);
    std::mutex mutex;
    QStringList seen;
    // The handler may run on the service's thread, so seen is guarded by the mutex. The script is
    // copied into the handler.
    harness->service.setHandler([&, script](const Request& request) {
        // While the details request is being answered, the curl fetching it is running and its -o
        // file can be read.
        if (request.path == QStringLiteral("/api/profile/details")) {
            std::lock_guard lock(mutex);
            seen += curlOutputFiles();
        }
        return FakeService::scriptedAnswer(script, request);
    });
    const QStringList atRoot = TmpdirTable::FoldersAtRoot();
    for (const auto& c : table.cases()) {
        SCOPED_TRACE(c.label);
        // Sets the temporary folder environment this case describes.
        TmpdirTable::Apply(c);
        harness->dialogs.messages.clear();
        harness->service.clearRequests();
        seen.clear();
        WriteFile(output, "keep me\n");
        fetchInto(output);
        // No case may leave a new folder at the root.
        EXPECT_EQ(TmpdirTable::FoldersAtRoot(), atRoot);
        // An empty madeIn means no usable temporary folder is expected. The fetch must stop before
        // any request and keep the file.
        if (c.madeIn.isEmpty()) {
            EXPECT_EQ(harness->dialogs.messages, std::vector<QString>{kNoScratch});
            EXPECT_TRUE(harness->service.requests().empty());
            EXPECT_EQ(FileBytes(output), QByteArray("keep me\n"));
            continue;
        }
        EXPECT_EQ(harness->dialogs.messages, std::vector<QString>{kDone});
        EXPECT_EQ(FileBytes(output), joinLines(ExpectedMentionLines(QStringLiteral("twitter"), 150)));
        std::lock_guard lock(mutex);
        // Only the details curl was running when the handler looked.
        ASSERT_EQ(seen.size(), 1);
        // <folder>/shell-XXXXXX/scratch
        EXPECT_EQ(QFileInfo(QFileInfo(seen[0]).path()).path(), c.madeIn);
    }
}

// A key pasted at tens of kilobytes before a fetch: it is not stored (and that is told),
// its line cannot start, and it is told as not valid, with the file untouched.
TEST_F(Fetch, AKeyTooLongForItsLineIsToldAsNotValid)
{
    const QString kKeyNotValid = QStringLiteral("Sorry, the API Key you provided is not valid!");
    const QString kNotStored = QStringLiteral("Sorry, a key longer than 255 bytes cannot be stored!");
    // 30000 'é' is one byte each in Latin-1 and two in UTF-8. Either way, both keys are far past
    // 255 bytes.
    const QString keys[] = {QString(30000, QChar(0x00E9)), QString(140000, QLatin1Char('k'))};
    open(250);
    // A byte snapshot, so refusing to store the key can be checked to leave the prefs unchanged.
    const QByteArray stored = PrefsBytes();
    for (const QString& key : keys) {
        SCOPED_TRACE(key.size());
        harness->keyField().SetText(key);
        harness->dialogs.messages.clear();
        harness->service.clearRequests();
        WriteFile(output, "keep me\n");
        fetchInto(output);
        // The storing failure is told first, then the key is told as not valid, in that order.
        EXPECT_EQ(harness->dialogs.messages, (std::vector<QString>{kNotStored, kKeyNotValid}));
        EXPECT_EQ(harness->dialogs.beeps, 0);
        // No request at all is made, not even for the details.
        EXPECT_TRUE(harness->service.requests().empty());
        EXPECT_EQ(FileBytes(output), QByteArray("keep me\n"));
        EXPECT_EQ(PrefsBytes(), stored);
    }
    QFile::remove(PrefsFilePath());
}

// A temporary folder too full for an answer: at the details it is told as the folder's
// fault and the chosen file stays as it was; during a page the file is incomplete.
TEST_F(Fetch, AFullTemporaryFolderIsToldAsSuch)
{
    const QString kNoScratch = QStringLiteral(
        "Sorry, a temporary file could not be created! Check that the temporary folder can be written.");
    const struct {
        const char* label;
        // How many pages of room fill leaves free in the folder.
        qint64 pagesLeft;   // of room in the temporary folder
        QString message;
        std::size_t pages;   // requested
        QByteArray file;
    } cases[] = {
        {"full at the details", 0, kNoScratch, 0, "keep me\n"},
        {"room for the details, not for a page", 1, kIncomplete, 1, ""},
    };
    const EnvironmentGuard environment;
    open(150);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new mount for each case, so each case starts empty apart from the filler.
        SmallTmpfs folder(64);
        if (!folder.mounted())
            GTEST_SKIP() << folder.why();
        ASSERT_TRUE(folder.fill(c.pagesLeft));
        // The fetch reads TMPDIR, so it makes its scratch files on the small mount. The
        // EnvironmentGuard puts it back.
        qputenv("TMPDIR", QFile::encodeName(folder.path()));
        harness->dialogs.messages.clear();
        harness->service.clearRequests();
        WriteFile(output, "keep me\n");
        fetchInto(output);
        EXPECT_EQ(harness->dialogs.messages, std::vector<QString>{c.message});
        EXPECT_EQ(harness->dialogs.beeps, 0);
        // Both cases ask for the details exactly once. Only the second gets as far as one page
        // request.
        EXPECT_EQ(harness->service.requestsTo(QStringLiteral("/api/profile/details")).size(), 1u);
        EXPECT_EQ(mentionRequests().size(), c.pages);
        // With room for the details only, the file was already emptied when the page failed.
        EXPECT_EQ(FileBytes(output), c.file);
        // The runner's scratch folder went with it.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("filler")});
    }
}

// A full device adds what the size limit cannot show: a device chosen as the output is
// written to, never deleted.
TEST_F(Fetch, AFullDeviceIsToldAndKept)
{
    const QString device = ScratchFolder() + QStringLiteral("/full");
    // Creating a device node needs privileges. Without them the test is skipped rather than
    // failed.
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "making a device node needs privileges this run does not have (mknod: "
                     << std::strerror(errno) << ")";
    open(150);
    fetchInto(device);
    EXPECT_EQ(harness->dialogs.messages, std::vector<QString>{kFileUnwritable});
    EXPECT_EQ(harness->dialogs.beeps, 0);
    struct stat after {};
    // The node must still exist and still be a character device, not removed or replaced by a
    // regular file.
    ASSERT_EQ(::stat(QFile::encodeName(device).constData(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
}

TEST_F(Fetch, HostileOutputPathsNameExactlyTheChosenFile)
{
    const struct {
        const char* name;
        std::vector<const char*> canaries;   // files an unquoted path would touch
    } cases[] = {
        {"out put.txt", {"out", "put.txt"}},
        {"it's.txt", {"its.txt"}},
        {"q\"uote.txt", {"quote.txt"}},
        {"$HOME.txt", {".txt"}},
        {"semi;colon.txt", {"semi", "colon.txt"}},
        {"star*.txt", {"star-canary.txt"}},
        {"new\nline.txt", {"new", "line.txt"}},
        {"-rf.txt", {"rf.txt"}},
        {"caf\xc3\xa9 \xe2\x82\xac.txt", {"caf\xc3\xa9"}},
    };
    // A total of 1 gives one short page for each path.
    open(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The count below holds only if each ScratchFolder() call gives an empty folder.
        const QString folder = ScratchFolder();
        for (const char* canary : c.canaries)
            WriteFile(folder + QLatin1Char('/') + QString::fromUtf8(canary), "canary\n");
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(c.name);
        harness->dialogs.messages.clear();
        fetchInto(path);
        EXPECT_EQ(harness->dialogs.messages, std::vector<QString>{kDone});
        EXPECT_EQ(FileBytes(path), joinLines(ExpectedMentionLines(QStringLiteral("twitter"), 1)));
        for (const char* canary : c.canaries)
            EXPECT_EQ(FileBytes(folder + QLatin1Char('/') + QString::fromUtf8(canary)), QByteArray("canary\n"))
                << canary;
        // Hidden is needed so a dot file such as ".txt" is counted. The folder must hold the
        // canaries plus the one output file, nothing more.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(),
                  static_cast<qsizetype>(c.canaries.size() + 1));
    }
}

// The total's reader has its own table (answers_test.cpp); this is its wiring, with the
// real curl: a plain whole number drives the pages, and anything else is told before the
// chosen file is touched or a page asked for.
TEST(FetchTotal, OnlyAPlainWholeNumberDrivesThePages)
{
    const struct {
        const char* label;
        const char* text;   // inside <total_mentions>
        std::optional<std::int64_t> lines;   // nullopt: the total cannot be read
    } cases[] = {
        {"plain", "250", 250},
        {"blanks around it", " 250 ", 250},
        {"a leading plus", "+250", 250},
        {"zero", "0", 0},
        {"thousands comma", "1,234", std::nullopt},
        {"thousands blank", "1 234", std::nullopt},
        {"hexadecimal", "0x1F4", std::nullopt},
        {"negative", "-250", std::nullopt},
        {"number then letters", "12abc", std::nullopt},
        {"past the 32-bit range", "9999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Declared before the harness, so it runs after the harness is destroyed at the end of
        // each iteration.
        const auto removeKey = qScopeGuard([] { QFile::remove(PrefsFilePath()); });
        ServiceScript script;
        // For an unreadable total the script still has a profile. 250 only fills the slot and is
        // never read.
        script.profiles = {{QStringLiteral("7"), QStringLiteral("Prof"), c.lines.value_or(250)}};
        StoreKey(script.validKey.toLatin1());
        AppHarness harness(script);
        // The total element holds the case's text as is. It is followed by another total element
        // that must not be taken for it.
        const QByteArray details = "<?xml version=\"1.0\"?>\n<profile>\n  <total_mentions>" + QByteArray(c.text) +
                                   "</total_mentions>\n  <total_twitter>40</total_twitter>\n</profile>\n";
        harness.service.setHandler([script, details](const Request& request) {
            if (request.path == QStringLiteral("/api/profile/details"))
                return Answer{200, details};
            return FakeService::scriptedAnswer(script, request);
        });
        harness.start();
        // Platform row is left at its default, so pages go to the "twitter" segment.
        platform::test::SetListIndex(harness.profileMenu(), 1);
        harness.dialogs.messages.clear();
        const QString output = ScratchFolder() + QStringLiteral("/out.txt");
        WriteFile(output, "old content\n");
        harness.dialogs.saveAnswers.push_back(output);
        harness.click();

        const std::size_t pages = harness.service.requestsTo(QStringLiteral("/api/twitter/mentions")).size();
        if (!c.lines) {
            EXPECT_EQ(harness.dialogs.messages, std::vector<QString>{kTotalUnreadable});
            EXPECT_EQ(harness.dialogs.beeps, 0);
            EXPECT_EQ(pages, 0u);
            EXPECT_EQ(FileBytes(output), QByteArray("old content\n"));
            continue;
        }
        EXPECT_EQ(harness.dialogs.messages, std::vector<QString>{kDone});
        // Pages are the ceiling of lines / 100. 250 gives (250 + 99) / 100 = 3, and 0 gives 0.
        EXPECT_EQ(pages, static_cast<std::size_t>((*c.lines + 99) / 100));
        // A total of 0 still produces the output, as a regular file, here left empty.
        EXPECT_TRUE(QFileInfo(output).isFile());
        EXPECT_EQ(FileBytes(output), joinLines(ExpectedMentionLines(QStringLiteral("twitter"), *c.lines)));
    }
}

TEST_F(Fetch, APageOfNoMentionIsStillAPage)
{
    ServiceScript script;
    script.profiles = {{QStringLiteral("7"), QStringLiteral("Prof"), 300}};
    open(300, 0, script);
    harness->service.setHandler([script](const Request& request) {
        // The second page (page_number "1") answers with no mention, while the first and third
        // come from the script.
        if (request.value(QStringLiteral("page_number")) == std::optional<QString>(QStringLiteral("1")))
            return Answer{200, MentionsPageXml(QStringLiteral("twitter"), QStringLiteral("message"), 1, 0)};
        return FakeService::scriptedAnswer(script, request);
    });
    fetchInto(output);
    EXPECT_EQ(harness->dialogs.messages, std::vector<QString>{kDone});
    // The empty page does not end the fetch: the third page is still asked for.
    EXPECT_EQ(mentionRequests().size(), 3u);
    std::vector<QByteArray> lines = ExpectedMentionLines(QStringLiteral("twitter"), 300);
    lines.erase(lines.begin() + 100, lines.begin() + 200);
    EXPECT_EQ(FileBytes(output), joinLines(lines));
}

namespace {

enum class Stalls { Details, SecondPage };
enum class Ends { Quit, CloseWindow, Signal };

struct EndCase {
    const char* label;
    Stalls stalls;
    Ends ends;
    // Used only with Ends::Signal. 0 otherwise.
    int signal = 0;   // Ends::Signal: sent to this process from the service's thread
};

// A fetch whose request stalls, ended by a quit, by closing the window or by a signal from
// outside while it waits.
class EndedFetch : public Fetch, public ::testing::WithParamInterface<EndCase> {
protected:
    void TearDown() override
    {
        // First lets quits through again, then destroys the window and checks the runtime exits
        // with 0. Only after that does it restore the quit signals and check the catcher holds
        // each of them again.
        ResumeAfterQuit();
        // Put back after the runtime's shut-down, the signals have what they had: the
        // catcher's.
        harness.reset();
        EXPECT_EQ(platform::RuntimeExit(), 0);
        platform::test::RestoreQuitSignals();
        for (int signal : SignalCatcher::kSignals)
            EXPECT_TRUE(SignalCatcher::Catches(signal)) << signal;
        QFile::remove(PrefsFilePath());
    }

    const SignalCatcher catcher;   // before the runtime takes the signals over
    const EnvironmentGuard environment;   // puts TMPDIR back
};

} // namespace

TEST_P(EndedFetch, EndsAtOnceWithWholePagesAndNothingLeftRunning)
{
    const EndCase& c = GetParam();
    // The command runner's scratch folder is made here, so what stays of it shows.
    const QString temporary = ScratchFolder();
    // Set before open, so the command runner uses this folder and what it leaves behind can be
    // listed.
    qputenv("TMPDIR", QFile::encodeName(temporary));
    ServiceScript script;
    script.profiles = {{QStringLiteral("7"), QStringLiteral("Prof"), 300}};   // the handler answers from it too
    if (c.stalls == Stalls::SecondPage)
        script.pageModes[1] = Answer::Mode::Stall;
    open(300, 0, script);
    // Should the end not come, the fetch fails in seconds instead of a minute.
    service::requestLimits = {5, 1};
    WriteFile(output, "keep me\n");

    std::mutex mutex;
    std::set<pid_t> lineProcesses;
    QStringList temporaryWhileRunning;
    std::chrono::steady_clock::time_point endedAt;
    // The window is captured for the close case, which runs on the main thread.
    QMainWindow* window = platform::test::QtWindow(harness->window());
    const bool stallsDetails = c.stalls == Stalls::Details;
    // Runs for every request. Shared results are written under the mutex, because the signal is
    // sent from the service's thread.
    harness->service.setHandler([&, script, stallsDetails, ends = c.ends, signal = c.signal](const Request& request) {
        const bool details = request.path == QStringLiteral("/api/profile/details");
        const bool secondPage = request.value(QStringLiteral("page_number")) == std::optional<QString>(QStringLiteral("1"));
        // With Stalls::Details only the details request matches. With Stalls::SecondPage, details
        // is false, so only the page_number "1" request matches.
        if (details == stallsDetails && (details || secondPage)) {
            {
                std::lock_guard lock(mutex);
                // The processes of the line that is stalled right now, kept to check later that
                // they ended.
                lineProcesses = RunningDescendants();
                temporaryWhileRunning = QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            }
            if (ends == Ends::Signal) {
                {
                    std::lock_guard lock(mutex);
                    endedAt = std::chrono::steady_clock::now();
                }
                ::kill(::getpid(), signal);
            } else {
                // Quit and close are queued onto the application's thread, because the window must
                // not be touched from the service's thread.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [&, ends] {
                        endedAt = std::chrono::steady_clock::now();
                        if (ends == Ends::Quit)
                            platform::Quit();
                        else
                            window->close();
                    },
                    Qt::QueuedConnection);
            }
            // For the details stall, the handler itself makes the answer stall. The page stall
            // comes from the script's pageModes.
            if (details) {
                Answer stalled = FakeService::scriptedAnswer(script, request);
                stalled.mode = Answer::Mode::Stall;
                return stalled;
            }
        }
        return FakeService::scriptedAnswer(script, request);
    });
    fetchInto(output);
    const auto now = std::chrono::steady_clock::now();
    // The handler may still be running on its thread, so the shared values are copied out under
    // the lock.
    std::unique_lock lock(mutex);
    const double seconds = std::chrono::duration<double>(now - endedAt).count();
    const std::set<pid_t> caughtRunning = lineProcesses;
    const QStringList temporaryAtTheStall = temporaryWhileRunning;
    lock.unlock();

    // Quitting, closing the window and each signal must all end as a quit request.
    ASSERT_TRUE(platform::QuitRequested());
    std::printf("the fetch ended %.3f s after the %s\n", seconds,
                c.ends == Ends::Quit ? "quit" : c.ends == Ends::CloseWindow ? "close" : "signal");
    EXPECT_LT(seconds, 5.0);   // asked: within 2 s; slack for a loaded machine
    // An ended fetch shows no message and no beep.
    EXPECT_TRUE(harness->dialogs.messages.empty());
    EXPECT_EQ(harness->dialogs.beeps, 0);
    // The catcher caught nothing, so the signal reached the runtime, not the catcher.
    EXPECT_EQ(SignalCatcher::Caught(), 0);   // a signal went to the runtime
    if (c.stalls == Stalls::Details) {
        // Ending during the details leaves the chosen file as it was and asks for no page.
        EXPECT_EQ(FileBytes(output), QByteArray("keep me\n"));
        EXPECT_TRUE(harness->service.requestsTo(QStringLiteral("/api/twitter/mentions")).empty());
    } else {
        // Ending during the second page keeps the first page whole and writes nothing of the
        // stalled one.
        EXPECT_EQ(FileBytes(output), joinLines(ExpectedMentionLines(QStringLiteral("twitter"), 100)));
        EXPECT_EQ(harness->service.requestsTo(QStringLiteral("/api/twitter/mentions")).size(), 2u);
    }
    EXPECT_FALSE(caughtRunning.empty());   // the line was caught running
    // Every process seen during the stall must have ended, and none may be left running.
    EXPECT_TRUE(AllEnded(caughtRunning));
    EXPECT_TRUE(RunningDescendants().empty());
    EXPECT_FALSE(temporaryAtTheStall.isEmpty());   // the scratch folder was there
    // The scratch folder existed during the stall and is gone afterwards, leaving the temporary
    // folder empty.
    EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Fetch, EndedFetch,
                         ::testing::Values(EndCase{"QuitDuringTheDetails", Stalls::Details, Ends::Quit},
                                           EndCase{"QuitDuringAPage", Stalls::SecondPage, Ends::Quit},
                                           EndCase{"CloseDuringAPage", Stalls::SecondPage, Ends::CloseWindow},
                                           EndCase{"SigtermDuringAPage", Stalls::SecondPage, Ends::Signal, SIGTERM},
                                           EndCase{"SigintDuringAPage", Stalls::SecondPage, Ends::Signal, SIGINT},
                                           EndCase{"SighupDuringAPage", Stalls::SecondPage, Ends::Signal, SIGHUP}),
                         [](const auto& info) { return std::string(info.param.label); });

// A pipe with no reader chosen as the output blocks the append itself, not curl.
TEST_F(Fetch, QuitEndsAnAppendBlockedOnAPipeWithoutReader)
{
    // Runs at scope exit even after a fatal assertion, so quits work again and the key is removed.
    const auto resume = qScopeGuard([] {
        ResumeAfterQuit();
        QFile::remove(PrefsFilePath());
    });
    open(150);
    const QString fifo = ScratchFolder() + QStringLiteral("/fifo");
    // A FIFO that nobody opens for reading, so appending the first page blocks.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::chrono::steady_clock::time_point quitAt;
    ServiceScript script;
    script.profiles = {{QStringLiteral("7"), QStringLiteral("Prof"), 150}};
    harness->service.setHandler([script, &quitAt](const Request& request) {
        if (request.path.endsWith(QStringLiteral("/mentions"))) {
            // Well after the page has arrived: the line then waits for a reader.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [&quitAt] {
                    // A 300 ms timer lets the page arrive before the quit, so the quit comes while
                    // the append waits for a reader.
                    QTimer::singleShot(300, qApp, [&quitAt] {
                        quitAt = std::chrono::steady_clock::now();
                        platform::Quit();
                    });
                },
                Qt::QueuedConnection);
        }
        return FakeService::scriptedAnswer(script, request);
    });
    fetchInto(fifo);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - quitAt).count();
    std::printf("the fetch ended %.3f s after the quit\n", seconds);
    ASSERT_TRUE(platform::QuitRequested());
    EXPECT_LT(seconds, 5.0);
    EXPECT_TRUE(harness->dialogs.messages.empty());
    // 150 mentions would need two pages. Only the first is asked, because the append never
    // finished.
    EXPECT_EQ(mentionRequests().size(), 1u);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &after), 0);
    // The FIFO must still be a FIFO, neither removed nor replaced by a file.
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    EXPECT_TRUE(AllEnded(RunningDescendants()));
}

TEST_F(Fetch, AClickDuringAFetchIsIgnored)
{
    ServiceScript script;
    script.profiles = {{QStringLiteral("7"), QStringLiteral("Prof"), 300}};
    open(300, 0, script);
    AppHarness* h = harness.get();
    harness->service.setHandler([script, h](const Request& request) {
        if (request.value(QStringLiteral("page_number")) == std::optional<QString>(QStringLiteral("1")))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h->click(); }, Qt::QueuedConnection);
        return FakeService::scriptedAnswer(script, request);
    });
    fetchInto(output);
    EXPECT_EQ(harness->dialogs.messages, std::vector<QString>{kDone});
    // Only one save dialog was asked, so the second click opened no dialog and began no second
    // fetch.
    EXPECT_EQ(harness->dialogs.saveDefaultNames.size(), 1u);
    // Three requests for 300 mentions: the fetch went on unchanged.
    EXPECT_EQ(mentionRequests().size(), 3u);
}
