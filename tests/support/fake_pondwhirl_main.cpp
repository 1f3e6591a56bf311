// The scripted fake service as a program of its own, for the end-to-end test. It listens
// on 127.0.0.1 (a free port), writes the port to --port-file once listening (and, when
// asked, the .curlrc that aims curl at it and the facts of its script for a shell), and
// serves until SIGTERM or SIGINT. Without profile options it serves the tests' default
// script.
#include "support/fake_service.h"
#include "support/test_env.h"

#include <QFile>
#include <QSaveFile>

#include <chrono>
#include <climits>
#include <csignal>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void Usage()
{
    std::fputs(
        "usage: fake-pondwhirl --port-file FILE [options]\n"
        "       fake-pondwhirl --expected-lines SEGMENT TOTAL\n"
        "  (prints the lines a fetch of TOTAL mentions of SEGMENT writes, and exits)\n"
        "  --port-file FILE      write the listening port here (required)\n"
        "  --curl-home DIR       write DIR/.curlrc, which sends curl's requests here (CURL_HOME=DIR)\n"
        "  --facts FILE          write the script's facts as shell assignments: PW_KEY,\n"
        "                        PW_PREFS_FILE_NAME and the arrays PW_PROFILE_IDS, _NAMES, _TOTALS\n"
        "  --key KEY             the one API key the service accepts\n"
        "  (no profile option: the tests' two default profiles)\n"
        "  --profiles N          add N profiles, ids 1..N, named \"Profile <id>\"\n"
        "  --total T             mentions of each profile added by --profiles (default 250)\n"
        "  --profile-id ID       start a profile of its own with this id\n"
        "  --profile-name NAME   the name of the profile started last\n"
        "  --profile-total T     the mentions of the profile started last (default --total)\n"
        "  --log FILE            append each request's target to FILE, one per line\n"
        "  --stall-page K        mentions page K (0: the request without page_number) hangs\n"
        "                        after the headers and half its body, on every profile\n"
        "  --stall-key KEY       a second key, answered as the accepted one, except that\n"
        "                        every answer to it hangs after the headers and half its body\n"
        "  --late-page K         mentions page K is answered whole, but only after\n"
        "                        --late-seconds S (default 3), on every profile\n"
        "  --gzip yes            every answer with a body is sent gzip-encoded\n"
        "  --corrupt-gzip-page K mentions page K is sent as gzip that no decoder takes\n",
        stderr);
}

// text in single quotes, for a POSIX shell.
QByteArray ShellQuoted(const QString& text)
{
    // Each single quote closes the quoted run, adds an escaped quote, then reopens it, so `it's`
    // becomes `'it'\''s'`, which a POSIX shell reads back as the original text.
    QByteArray quoted = text.toUtf8();
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

QByteArray Facts(const pwtest::ServiceScript& script)
{
    // One assignment per line, so the output can be sourced by a shell: `PW_KEY='...'`,
    // `PW_PREFS_FILE_NAME='...'`, then three arrays whose elements are in the same order as
    // script.profiles.
    QByteArray facts = "PW_KEY=" + ShellQuoted(script.validKey) + "\n";
    facts += "PW_PREFS_FILE_NAME=" + ShellQuoted(pwtest::PrefsFileName()) + "\n";
    QByteArray ids, names, totals;
    for (const pwtest::Profile& p : script.profiles) {
        ids += ' ' + ShellQuoted(p.id);
        names += ' ' + ShellQuoted(p.name);
        totals += ' ' + QByteArray::number(qlonglong(p.total));
    }
    // Each element carries its own leading space, so the default script gives `PW_PROFILE_IDS=(
    // '7' '9' )` and `PW_PROFILE_TOTALS=( 250 100 )`; with no profiles, each array is `( )`.
    facts += "PW_PROFILE_IDS=(" + ids + " )\nPW_PROFILE_NAMES=(" + names + " )\nPW_PROFILE_TOTALS=(" + totals +
             " )\n";
    return facts;
}

// Written whole and renamed into place: a reader never sees half of it.
bool WriteWhole(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and renames it onto path only in commit(). A failed
    // open, a short write or a failed commit returns false and leaves path untouched.
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

// Accepts only a whole decimal integer. For "12x", stoll stops after 2 characters, so used (2) is
// not strlen (3) and the result is false. Empty, non-numeric or out-of-range text makes stoll
// throw, which is caught and also gives false.
bool ParseCount(const char* text, std::int64_t& out)
{
    try {
        std::size_t used = 0;
        out = std::stoll(text, &used);
        return used == std::strlen(text);
    } catch (...) {
        return false;
    }
}

} // namespace

// Reads the options into a script, publishes the listening port last, and serves until a stop
// signal. On return, the FakeService destructor stops and joins its threads.
int main(int argc, char** argv)
{
    QString portFile;
    QString logFile;
    QString curlHome;
    QString factsFile;
    bool profilesGiven = false;
    pwtest::ServiceScript script;
    // The number of profiles that --profiles generates; 0 adds none.
    std::int64_t generated = 0;
    // The total for generated profiles and for own profiles without --profile-total, whichever
    // order --total comes in.
    std::int64_t total = 250;
    std::vector<pwtest::Profile> own;
    // Parallel to own: it records whether each own profile got --profile-total, so the fallback to
    // total can be applied after all options are read.
    std::vector<bool> ownTotalSet;
    QString stallKey;
    std::vector<int> latePages;
    std::int64_t lateSeconds = 3;

    // This mode is taken only with exactly three arguments. For example, `--expected-lines twitter
    // 250` prints 250 lines, from "twitter mention 0-1" up to "twitter mention 2-50", and exits
    // without listening.
    if (argc == 4 && std::strcmp(argv[1], "--expected-lines") == 0) {
        std::int64_t count = 0;
        if (!ParseCount(argv[3], count)) {
            Usage();
            return 2;
        }
        for (const QByteArray& line : pwtest::ExpectedMentionLines(QString::fromUtf8(argv[2]), count))
            std::printf("%s\n", line.constData());
        return 0;
    }

    // Every option takes exactly one value, so i advances by two per option.
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        // An option with no value after it ends the run with usage.
        if (i + 1 >= argc) {
            Usage();
            return 2;
        }
        const char* value = argv[++i];
        std::int64_t number = 0;
        if (opt == "--port-file") {
            portFile = QString::fromLocal8Bit(value);
        } else if (opt == "--curl-home") {
            curlHome = QString::fromLocal8Bit(value);
        } else if (opt == "--facts") {
            factsFile = QString::fromLocal8Bit(value);
        } else if (opt == "--log") {
            logFile = QString::fromLocal8Bit(value);
        } else if (opt == "--stall-page" && ParseCount(value, number) && number >= 0 && number <= INT_MAX) {
            script.pageModes[int(number)] = pwtest::Answer::Mode::Stall;
        } else if (opt == "--late-page" && ParseCount(value, number) && number >= 0 && number <= INT_MAX) {
            latePages.push_back(int(number));
        } else if (opt == "--late-seconds" && ParseCount(value, number) && number >= 0 && number <= 3600) {
            lateSeconds = number;
        } else if (opt == "--gzip" && std::strcmp(value, "yes") == 0) {
            script.encoding = pwtest::Answer::Encoding::Gzip;
        } else if (opt == "--corrupt-gzip-page" && ParseCount(value, number) && number >= 0 && number <= INT_MAX) {
            script.pageEncodings[int(number)] = pwtest::Answer::Encoding::CorruptGzip;
        } else if (opt == "--stall-key" && *value) {
            stallKey = QString::fromUtf8(value);
        } else if (opt == "--key") {
            script.validKey = QString::fromUtf8(value);
        } else if (opt == "--profiles" && ParseCount(value, number) && number >= 0) {
            generated = number;
            profilesGiven = true;
        } else if (opt == "--total" && ParseCount(value, number)) {
            total = number;
        } else if (opt == "--profile-id") {
            // The total of 0 is a placeholder. It is replaced after parsing, either by
            // --profile-total or by total.
            own.push_back({QString::fromUtf8(value), QString(), 0});
            profilesGiven = true;
            ownTotalSet.push_back(false);
        } else if (opt == "--profile-name" && !own.empty()) {
            own.back().name = QString::fromUtf8(value);
        } else if (opt == "--profile-total" && !own.empty() && ParseCount(value, number)) {
            own.back().total = number;
            ownTotalSet.back() = true;
        } else {
            Usage();
            return 2;
        }
    }
    // Without a port file, a caller could not find the server, so this is the one required option.
    if (portFile.isEmpty()) {
        Usage();
        return 2;
    }
    // Applied after parsing, so --late-seconds takes effect whether it comes before or after
    // --late-page.
    for (int page : latePages)
        script.pageDelays[page] = std::chrono::seconds(lateSeconds);
    // Profile order is: the defaults (only when no profile option was given), then own profiles in
    // command-line order, then ids 1..N.
    if (!profilesGiven)
        script.profiles = pwtest::DefaultScript().profiles;
    for (std::size_t i = 0; i < own.size(); ++i) {
        // For example, `--total 40 --profile-id x` gives profile x a total of 40.
        if (!ownTotalSet[i])
            own[i].total = total;
        script.profiles.push_back(own[i]);
    }
    for (std::int64_t id = 1; id <= generated; ++id)
        script.profiles.push_back({QString::number(id), QStringLiteral("Profile %1").arg(id), total});

    // Blocked before any thread starts, so only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Threads inherit the mask, so FakeService's accept and connection threads created below never
    // take SIGTERM or SIGINT.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The service listens and accepts as soon as it is constructed. Until setHandler runs, it
    // answers 404, but no client knows the port before the port file is written.
    pwtest::FakeService service;
    // The handler runs on each connection's thread. It reads this immutable shared copy, so
    // `script` may go out of scope independently.
    auto shared = std::make_shared<const pwtest::ServiceScript>(script);
    std::shared_ptr<QFile> log;
    if (!logFile.isEmpty()) {
        log = std::make_shared<QFile>(logFile);
        // Opened for unbuffered append, so each target reaches the file as it is written and
        // earlier logs are kept.
        if (!log->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            std::fprintf(stderr, "fake-pondwhirl: cannot open %s\n", qPrintable(logFile));
            return 1;
        }
    }
    // Connections are served concurrently, so the mutex keeps log lines from interleaving.
    auto logMutex = std::make_shared<std::mutex>();
    service.setHandler([shared, log, logMutex, stallKey](const pwtest::Request& r) {
        if (log) {
            std::lock_guard lock(*logMutex);
            log->write(r.rawTarget + '\n');
        }
        if (stallKey.isEmpty() || r.value(QStringLiteral("api_key")) != stallKey)
            return pwtest::FakeService::scriptedAnswer(*shared, r);
        // A stall-key request is answered as if it had carried the accepted key: the api_key
        // values are swapped, the scripted answer is built, then its mode is forced to Stall
        // whatever the script says.
        pwtest::Request asAccepted = r;
        for (auto& [key, value] : asAccepted.query) {
            if (key == QLatin1String("api_key"))
                value = shared->validKey;
        }
        pwtest::Answer answer = pwtest::FakeService::scriptedAnswer(*shared, asAccepted);
        answer.mode = pwtest::Answer::Mode::Stall;
        return answer;
    });

    // Written only now, because the .curlrc needs the port, which exists only once the service
    // listens.
    if (!curlHome.isEmpty() && !pwtest::WriteCurlConfig(curlHome, service.port())) {
        std::fprintf(stderr, "fake-pondwhirl: cannot write %s/.curlrc\n", qPrintable(curlHome));
        return 1;
    }
    if (!factsFile.isEmpty() && !WriteWhole(factsFile, Facts(script))) {
        std::fprintf(stderr, "fake-pondwhirl: cannot write %s\n", qPrintable(factsFile));
        return 1;
    }
    // Last: once the port is there, everything else is.
    if (!WriteWhole(portFile, QByteArray::number(service.port()) + '\n')) {
        std::fprintf(stderr, "fake-pondwhirl: cannot write %s\n", qPrintable(portFile));
        return 1;
    }

    // Blocks until SIGTERM or SIGINT arrives; both are blocked, so they are queued for this call
    // rather than killing the process.
    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
}
