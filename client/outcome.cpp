#include "client/outcome.h"

#include "client/command_lines.h"

#include <optional>

namespace commands {

namespace {

// The HTTP status the profile list reports: the three digits after kStatusMarker on the
// last line of its standard error ("000" when no answer came). nullopt when that line is
// not there: a line that reports no status (every other line), or one whose curl did not
// run.
std::optional<int> reportedStatus(const QByteArray& errorOutput)
{
    QByteArray last = errorOutput;
    if (last.endsWith('\n'))
        last.chop(1);
    last = last.mid(last.lastIndexOf('\n') + 1);
    if (!last.startsWith(kStatusMarker))
        return std::nullopt;
    const QByteArray digits = last.mid(qsizetype(sizeof kStatusMarker) - 1);
    if (digits.size() != 3)
        return std::nullopt;
    int status = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        status = status * 10 + (c - '0');
    }
    return status;
}

} // namespace

Outcome LineOutcome(const FinishedLine& line)
{
    if (line.ended)
        return Outcome::Ended;
    if (line.cut)
        return Outcome::Unreachable;
    if (line.tooLong)
        return Outcome::TooLong;
    // The profile list: only a 200 is an answer, and only a 4xx status the service's own
    // word on the request; every other failure (curl's own, a status it does not take, a
    // redirect among them) is no answer.
    if (const std::optional<int> status = reportedStatus(line.errorOutput)) {
        if (line.exitCode == 0 && *status == 200)
            return Outcome::Answered;
        if (*status >= 400 && *status < 500)
            return Outcome::Refused;
        return Outcome::Unreachable;
    }
    // Every other line says it by its exit code; one that never ran, or any code it does
    // not give, is no answer.
    switch (line.exitCode) {
    case 0: return Outcome::Answered;
    case kRequestRefused: return Outcome::Refused;
    case kFileNotWritten: return Outcome::NotWritten;
    case kScratchNotWritten: return Outcome::NoScratch;
    default: return Outcome::Unreachable;
    }
}

} // namespace commands
