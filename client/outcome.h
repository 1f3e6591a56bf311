#pragma once
// What became of a command line's request, judged from the finished line alone: its exit
// code, the HTTP status the profile list reports on standard error, and how its runner
// left it. The place where a line's success or failure is decided; the callers act on the
// result. The runner decides one thing of its own, from the exit code alone: it takes a
// page back out of the file when the page's line exits with any code but 0 or is ended
// (Shell::ExecuteAppending), which for a page's line is exactly when the outcome here is
// not Answered.
#include <QByteArray>

namespace commands {

// A finished command line as its runner left it.
struct FinishedLine {
    // The shell's exit status; -1 whenever it gave none: the shell could not start (too
    // long among the causes), was killed by a signal, was ended because of a quit or not
    // started because of one, or was ended when its output passed the bound.
    int exitCode = 0;
    QByteArray errorOutput;   // its standard error; the profile list's ends with its status
    bool ended = false;       // ended because of a quit, or not started because of one
    bool cut = false;         // its output passed the bound and it was ended there
    bool tooLong = false;     // not started: too long for the system (E2BIG)
};

// What became of a finished line. The names speak of requests, but there are three kinds
// of line, and each value means for each kind:
//   the list      the profile list: a request whose answer is its output;
//   a kept line   the details or a mentions page: a request whose answer is kept whole
//                 in the scratch file before the line goes on (a page then appends it);
//   a file line   the delete and the empty file (Delete, CreateEmpty): no request, only
//                 the output file.
enum class Outcome {
    // The line did all it had to. The list and a kept line: the service answered 200 (and
    // a page is appended). A file line: the file is removed, or there.
    Answered,
    // The list and a kept line: the service answered with a 4xx status. A file line: never.
    Refused,
    // The list and a kept line: no usable answer (no connection, a time-out, an answer cut
    // short, undecodable or too long, a 5xx status, any status but 200), or the line did
    // not run. A file line: it did not run (the shell could not start, or was killed).
    Unreachable,
    // A page or a file line: the output file could not be written (appended to, removed,
    // made). The list and the details: never.
    NotWritten,
    // A kept line: the scratch file could not be made, or the details answer could not be
    // written into it (the temporary folder is full). The list and a file line: never.
    NoScratch,
    // Any line: it did not start, too long for the system (E2BIG); no request was made.
    // Only a key pasted at tens of kilobytes makes a line so long.
    TooLong,
    // Any line: ended by a quit, or not started because of one.
    Ended,
};

Outcome LineOutcome(const FinishedLine& line);

} // namespace commands
