#pragma once
// The shell command lines that talk to the service, built from fixed pieces and the
// inserted values. Pure functions: inputs in, the exact line out.
//
// The key and the profile id are percent-encoded (every UTF-8 byte outside
// A-Z a-z 0-9 - . _ ~ as %XX), so no value can end its single-quoted section, trigger
// curl's URL globbing or cut the query; ordinary keys and ids stand as typed. Paths come
// already quoted for the shell (FolderItem::ShellPath).
#include "client/service.h"

#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <optional>

namespace commands {

// How the lines report (read by LineOutcome, client/outcome.h).
//
// The profile list is a plain curl command: it exits with curl's own status, and reports
// the answer's HTTP status ("000" without one) as the last line of its standard error,
// kStatusMarker followed by the three digits. curl writes that line after everything else
// it writes there, so a curl configuration of the user's that makes curl verbose or shows
// its errors only adds lines before it.
//
// The details and mentions lines say what became of their request by their exit code
// alone, whatever curl writes besides: 0 when the service answered 200 and the line did
// all it had to; kRequestRefused for a 4xx status; kRequestFailed for any other failure
// (no connection, another status, an answer cut short, undecodable or too long, a stall).
// kScratchNotWritten: the scratch file could not be made, or the details answer could not
// be written into it (the temporary folder is full). kFileNotWritten: the output file could
// not be written (the mentions line, and the lines on the output file).
constexpr int kRequestFailed = 100;
constexpr int kFileNotWritten = 101;
constexpr int kRequestRefused = 102;
constexpr int kScratchNotWritten = 103;
inline constexpr char kStatusMarker[] = "HTTP status: ";

// The most of an answer the program reads into memory, or keeps in the scratch file to
// read: far above any real one (a list of 100,000 profiles is under 10 MB), and a service
// that never ends its answer is stopped there. Mentions pages are never read into memory
// and have no bound.
constexpr qint64 kAnswerBound = 16 * 1024 * 1024;

using CurlLimits = service::CurlLimits;

QString PercentEncode(const QString& value);

// Every request: silent, an HTTP error status fails it, and a request that cannot
// connect or receives no byte within the limits fails too. It asks for the answer
// compressed in any encoding this curl decodes, and decodes it (--compressed): a service
// may compress unasked, and a page kept as it came would hold no line the tag matches.
// An answer that cannot be decoded fails the request (curl's exit 61).
QString CurlInvocation(const CurlLimits& limits = {});

// The profile list; its output is the service's answer, and the last line of its
// standard error the answer's HTTP status after kStatusMarker. A plain command, as a user
// can paste and run it.
QString ProfileList(const QString& key, const CurlLimits& limits = {});

// The profile's details, only the lines holding a "<total_" element. The answer is
// taken whole into the scratch file at scratchPath (quoted for the shell) before grep
// sees it, so a failed request, or any status but 200, exits as it failed instead of
// reading as an empty answer; an answer without such a line is still an answer (exit 0).
// An answer longer than kAnswerBound is not kept: the request fails (kRequestFailed). An
// answer the temporary folder cannot take exits kScratchNotWritten: after curl's write
// failure the line writes a few kilobytes to a new file beside the scratch file (outside
// the bound), which fails only when the folder is full.
QString ProfileDetails(const QString& profileId, const QString& key, const QString& scratchPath,
                       const CurlLimits& limits = {});

// One page of mentions appended to the file at shellPath, one mention text a line. The
// page is taken whole into the scratch file first, byte for byte: a failed request (any
// status but 200 included) appends nothing and exits kRequestRefused or kRequestFailed (a
// page the temporary folder cannot take among them), or kScratchNotWritten when the
// scratch file cannot be made; a failed append exits kFileNotWritten. pageNumber is
// absent on the first request of a fetch.
QString Mentions(const QString& segment, const QString& tag, const QString& profileId,
                 std::optional<std::int64_t> pageNumber, const QString& key, const QString& shellPath,
                 const QString& scratchPath, const CurlLimits& limits = {});

// Removes the file (a regular file or a link); a file that is not there is no failure.
// Exits kFileNotWritten when it cannot be removed.
QString Delete(const QString& shellPath);
// Creates the file empty when absent (appends nothing); exits kFileNotWritten when it cannot.
QString CreateEmpty(const QString& shellPath);

// "pw_" + profile name + platform row text + ".txt", with every "/", " " and ":" removed,
// then every double quote and every control character (below U+0020, and U+007F).
QString DefaultFileName(const QString& profileName, const QString& platformText);

} // namespace commands
