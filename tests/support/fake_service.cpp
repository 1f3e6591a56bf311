#include "support/fake_service.h"

#include "support/test_env.h"

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace pwtest {

namespace {

// A client that opens a connection and sends nothing must not keep a thread forever.
constexpr int kRequestTimeoutMs = 30000;
// Once more than 64 KiB has been buffered without a blank line, readRequest gives up and the
// connection is closed unanswered.
constexpr std::size_t kMaxRequestHead = 64 * 1024;

// Returns -1 for a non-hex character, so PercentDecode can check both digits before consuming
// them.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// '+' stays '+': the program percent-encodes every byte it sends, so a '+' on the wire
// is one the client meant literally. A '%' not followed by two hex digits stays as sent.
QByteArray PercentDecode(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        // Needs two characters after '%': "%41" becomes "A", while a trailing "%4" is copied as
        // sent.
        if (in[i] == '%' && i + 2 < in.size() && HexDigit(in[i + 1]) >= 0 && HexDigit(in[i + 2]) >= 0) {
            out.append(char(HexDigit(in[i + 1]) * 16 + HexDigit(in[i + 2])));
            i += 2;
        } else {
            out.append(in[i]);
        }
    }
    return out;
}

// Any code not listed gets the phrase "Status", so the status line keeps its three parts.
const char* ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QByteArray XmlHead() { return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response>\n"); }

// Returns null when the id is absent or matches no profile. With duplicate ids, the first profile
// wins. The pointer refers into script.profiles.
const Profile* FindProfile(const ServiceScript& script, const std::optional<QString>& id)
{
    if (!id)
        return nullptr;
    for (const Profile& p : script.profiles)
        if (p.id == *id)
            return &p;
    return nullptr;
}

Answer Status(int status) { return Answer{status, {}, Answer::Mode::Normal}; }

// Least significant byte first, as the gzip trailer requires: 0x01020304 is appended as 04 03 02
// 01.
void AppendLittleEndian32(QByteArray& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A bitwise CRC-32 for the gzip trailer. `0u - (crc & 1u)` is all ones when the low bit is set and
// zero otherwise, so the polynomial is XORed in only on a 1 bit, without a branch.
std::uint32_t Crc32(const QByteArray& data)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The gzip header: deflate, no name, no time, from a Unix system.
const QByteArray kGzipHeader("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);

// The body as the answer's encoding sends it.
QByteArray Encoded(const Answer& answer)
{
    // Both gzip variants get a Content-Encoding: gzip header in serve, so a client is told to
    // decode even the corrupt one.
    switch (answer.encoding) {
    case Answer::Encoding::Identity: return answer.body;
    case Answer::Encoding::Gzip: return GzipEncoded(answer.body);
    case Answer::Encoding::CorruptGzip:
        // A first block of the reserved type 11: every inflater stops there.
        return kGzipHeader + QByteArray(16, '\xff') + answer.body;
    }
    return answer.body;
}

} // namespace

// Wraps raw deflate data in a gzip member: a header, the data, then the CRC-32 and length of the
// uncompressed body. The length is cast to 32 bits, so it is stored modulo 2^32.
QByteArray GzipEncoded(const QByteArray& body)
{
    // qCompress gives a 4-byte length, then a zlib stream: a 2-byte header, the deflate
    // data and a 4-byte Adler-32. The deflate data is what gzip wraps. Nothing at all is
    // one final fixed block holding only its end.
    QByteArray deflated = QByteArrayLiteral("\x03\x00");
    if (!body.isEmpty()) {
        const QByteArray zlib = qCompress(body, 9);
        // Drops the 6 leading bytes (4-byte length plus 2-byte zlib header) and the 4-byte
        // Adler-32. A 30-byte qCompress result keeps bytes 6 to 25, which is 20 bytes of deflate
        // data.
        deflated = zlib.mid(6, zlib.size() - 10);
    }
    QByteArray out = kGzipHeader + deflated;
    AppendLittleEndian32(out, Crc32(body));
    AppendLittleEndian32(out, static_cast<std::uint32_t>(body.size()));
    return out;
}

// Returns the first value for key. A parameter sent without '=' yields an empty string, which is
// distinct from nullopt for an absent key.
std::optional<QString> Request::value(const QString& key) const
{
    for (const auto& [k, v] : query)
        if (k == key)
            return v;
    return std::nullopt;
}

QByteArray ProfileListXml(const std::vector<Profile>& profiles)
{
    // Names and ids go in raw: the program reads the text between the tags as it stands,
    // so a test that wants character references writes them into the name itself.
    QByteArray xml = XmlHead();
    xml += "  <profiles>\n";
    for (const Profile& p : profiles) {
        xml += "    <profile>\n";
        xml += "      <id>" + p.id.toUtf8() + "</id>\n";
        xml += "      <name>" + p.name.toUtf8() + "</name>\n";
        xml += "    </profile>\n";
    }
    xml += "  </profiles>\n</response>\n";
    return xml;
}

namespace {

// idName is inserted as built by IdName. The created_at and status elements are always present.
QByteArray DetailsBody(const QByteArray& idName, std::optional<std::int64_t> total)
{
    QByteArray xml = XmlHead();
    xml += "  <profile>\n" + idName;
    xml += "    <created_at>2011-03-14</created_at>\n";
    // Without a total, no total elements are written at all; this is the details answer that lacks
    // them.
    if (total) {
        // The per-platform figures differ from the overall one (they add up to it), so a
        // reader that picks anything but the first total element reads a wrong count.
        const std::int64_t t = *total;
        // For 250, quarter is 62: website, video and facebook get 62 each and twitter gets 250 -
        // 186 = 64, which adds up to 250.
        const std::int64_t quarter = t / 4;
        xml += "    <total_mentions>" + QByteArray::number(qlonglong(t)) + "</total_mentions>\n";
        xml += "    <total_twitter>" + QByteArray::number(qlonglong(t - 3 * quarter)) + "</total_twitter>\n";
        xml += "    <total_website>" + QByteArray::number(qlonglong(quarter)) + "</total_website>\n";
        xml += "    <total_video>" + QByteArray::number(qlonglong(quarter)) + "</total_video>\n";
        xml += "    <total_facebook>" + QByteArray::number(qlonglong(quarter)) + "</total_facebook>\n";
    }
    xml += "    <status>active</status>\n";
    xml += "  </profile>\n</response>\n";
    return xml;
}

// Like ProfileListXml, the id and name go in without escaping.
QByteArray IdName(const QString& id, const QString& name)
{
    return "    <id>" + id.toUtf8() + "</id>\n    <name>" + name.toUtf8() + "</name>\n";
}

} // namespace

// The one-argument form uses the fixed profile id 7 and the name Acme.
QByteArray DetailsXml(std::int64_t total) { return DetailsXml(total, QStringLiteral("7"), QStringLiteral("Acme")); }

QByteArray DetailsXml(std::int64_t total, const QString& id, const QString& name)
{
    return DetailsBody(IdName(id, name), total);
}

QByteArray DetailsXmlWithoutTotal(const QString& id, const QString& name)
{
    return DetailsBody(IdName(id, name), std::nullopt);
}

// The program's segments and tags are in client/platform_table.cpp, the platform rows'
// labels in window/property_records.cpp, their count in tests/e2e/first_start.sh.
QString TagForSegment(const QString& segment)
{
    // An unknown segment gives an empty tag, which scriptedAnswer answers with 404.
    if (segment == QLatin1String("twitter"))
        return QStringLiteral("message");
    if (segment == QLatin1String("website"))
        return QStringLiteral("site_title");
    if (segment == QLatin1String("video"))
        return QStringLiteral("title");
    if (segment == QLatin1String("facebook"))
        return QStringLiteral("comment");
    return {};
}

namespace {
// Page 2, item 15 of twitter reads "twitter mention 2-15". ExpectedMentionLines builds the same
// text, so expected lines and served mentions agree.
QByteArray MentionText(const QString& segment, std::int64_t page, int j)
{
    return segment.toUtf8() + " mention " + QByteArray::number(qlonglong(page)) + '-' + QByteArray::number(j);
}
} // namespace

// Each mention id is page * 100 + j, so page 2 item 15 has id 215. A count of 0 gives an empty
// mentions element.
QByteArray MentionsPageXml(const QString& segment, const QString& tag, int page, int count)
{
    const QByteArray t = tag.toUtf8();
    QByteArray xml = XmlHead();
    xml += "  <page_number>" + QByteArray::number(page) + "</page_number>\n";
    xml += "  <mentions>\n";
    for (int j = 1; j <= count; ++j) {
        xml += "    <mention>\n";
        xml += "      <id>" + QByteArray::number(qlonglong(page) * 100 + j) + "</id>\n";
        xml += "      <" + t + '>' + MentionText(segment, page, j) + "</" + t + ">\n";
        xml += "    </mention>\n";
    }
    xml += "  </mentions>\n</response>\n";
    return xml;
}

// Mirrors the server's pages of 100. A total of 250 gives pages 0, 1 and 2 with 100, 100 and 50
// lines. A total of 0 or less gives no lines.
std::vector<QByteArray> ExpectedMentionLines(const QString& segment, std::int64_t total)
{
    std::vector<QByteArray> lines;
    for (std::int64_t page = 0; page * 100 < total; ++page) {
        const std::int64_t count = std::min<std::int64_t>(100, total - page * 100);
        for (int j = 1; j <= count; ++j)
            lines.push_back(MentionText(segment, page, j));
    }
    return lines;
}

// Decides by path. The key is checked per endpoint, and every failure is a bodiless Status answer.
// Any path not handled here is a 404.
Answer FakeService::scriptedAnswer(const ServiceScript& script, const Request& request)
{
    const QString& path = request.path;
    const bool keyOk = request.value(QStringLiteral("api_key")) == script.validKey;

    if (path == QLatin1String("/api/profile/list_all")) {
        if (!keyOk)
            return Status(401);
        Answer answer{200, ProfileListXml(script.profiles), Answer::Mode::Normal};
        answer.encoding = script.encoding;
        return answer;
    }

    if (path == QLatin1String("/api/profile/details")) {
        if (!keyOk)
            return Status(401);
        // A scripted details status overrides everything except a wrong key, and takes effect
        // before the profile is looked up.
        if (script.detailsStatus != 200)
            return Status(script.detailsStatus);
        const Profile* p = FindProfile(script, request.value(QStringLiteral("profile_id")));
        if (!p)
            return Status(404);
        // details uses script.detailsMode, so a test can, for example, stall or cut just this
        // endpoint.
        Answer answer{200, script.detailsWithoutTotal ? DetailsXmlWithoutTotal(p->id, p->name)
                                                      : DetailsXml(p->total, p->id, p->name),
                      script.detailsMode};
        answer.encoding = script.encoding;
        return answer;
    }

    const QStringList parts = path.split(QLatin1Char('/'));   // "", "api", segment, "mentions"
    if (parts.size() == 4 && parts[1] == QLatin1String("api") && parts[3] == QLatin1String("mentions")) {
        const QString tag = TagForSegment(parts[2]);
        // The segment is checked before the key, so a wrong key on an unknown segment gets 404,
        // not 401.
        if (tag.isEmpty())
            return Status(404);
        if (!keyOk)
            return Status(401);
        const Profile* p = FindProfile(script, request.value(QStringLiteral("profile_id")));
        if (!p)
            return Status(404);
        // No page_number means page 0. A non-numeric or negative value is a 400.
        int page = 0;
        if (const auto number = request.value(QStringLiteral("page_number"))) {
            bool ok = false;
            page = number->toInt(&ok);
            if (!ok || page < 0)
                return Status(400);
        }
        // The answer starts from Answer's defaults and takes per-page overrides. A page's encoding
        // replaces the script-wide one.
        Answer answer;
        if (auto s = script.pageStatus.find(page); s != script.pageStatus.end())
            answer.status = s->second;
        if (auto m = script.pageModes.find(page); m != script.pageModes.end())
            answer.mode = m->second;
        if (auto d = script.pageDelays.find(page); d != script.pageDelays.end())
            answer.delay = d->second;
        answer.encoding = script.encoding;
        if (auto e = script.pageEncodings.find(page); e != script.pageEncodings.end())
            answer.encoding = e->second;
        if (answer.status == 200) {
            // Clamped to 0..100: with a total of 250, page 0 has 100 mentions, page 2 has 50, and
            // page 3 or later has 0, which is an empty mentions list rather than an error.
            const std::int64_t count = std::clamp<std::int64_t>(p->total - std::int64_t(page) * 100, 0, 100);
            answer.body = MentionsPageXml(parts[2], tag, page, int(count));
        }
        return answer;
    }
    return Status(404);
}

// Only the profiles are set; the accepted key and all other fields keep ServiceScript's defaults.
ServiceScript DefaultScript()
{
    ServiceScript script;
    script.profiles = {{QStringLiteral("7"), QStringLiteral("Acme Corp: EU/North"), 250},
                       {QStringLiteral("9"), QStringLiteral("Beta"), 100}};
    return script;
}

// ---------------------------------------------------------------------------------------

struct FakeService::Impl {
    int listenFd = -1;
    int wakeRead = -1;    // becomes readable, and stays so, once the server stops
    int wakeWrite = -1;
    std::thread acceptThread;

    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Connection> connections;   // touched by the accept thread, then the destructor

    // Guards handler and requests. It is mutable so the const methods can lock it.
    mutable std::mutex mutex;
    Handler handler;
    std::vector<Request> requests;

    void acceptLoop();
    void serve(int fd);
    // Waits until fd is ready for events or the server stops; false on stop or time-out.
    bool waitFor(int fd, short events, int timeoutMs) const;
    bool sendAll(int fd, const char* data, std::size_t size) const;
    // Waits for delay to pass; false when the server stops first.
    bool waitOut(std::chrono::milliseconds delay) const;
    std::optional<Request> readRequest(int fd) const;
    void reapFinished();
};

// The stop pipe is tested before fd, so a stop wins even when fd is ready too. A time-out (poll
// returns 0) and any poll error also return false. A timeoutMs of -1 waits without limit.
bool FakeService::Impl::waitFor(int fd, short events, int timeoutMs) const
{
    pollfd fds[2] = {{fd, events, 0}, {wakeRead, POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || fds[1].revents)
            return false;
        return fds[0].revents != 0;
    }
}

// The socket is non-blocking, so EAGAIN goes back to waitFor. MSG_NOSIGNAL turns a send to a
// closed peer into an error instead of SIGPIPE.
bool FakeService::Impl::sendAll(int fd, const char* data, std::size_t size) const
{
    while (size > 0) {
        if (!waitFor(fd, POLLOUT, kRequestTimeoutMs))
            return false;
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Only the head is parsed. Any bytes after the blank line, including a body, are dropped, so each
// connection carries a single request.
std::optional<Request> FakeService::Impl::readRequest(int fd) const
{
    QByteArray head;
    char buf[4096];
    qsizetype end = -1;
    while ((end = head.indexOf("\r\n\r\n")) < 0) {
        if (head.size() > qsizetype(kMaxRequestHead) || !waitFor(fd, POLLIN, kRequestTimeoutMs))
            return std::nullopt;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return std::nullopt;
        head.append(buf, n);
    }
    const QList<QByteArray> lines = head.left(end).split('\n');
    // The request line must have exactly method, target and version. Anything else gets no answer.
    const QList<QByteArray> requestLine = lines[0].trimmed().split(' ');
    if (requestLine.size() != 3)
        return std::nullopt;

    Request r;
    r.method = QString::fromLatin1(requestLine[0]);
    r.rawTarget = requestLine[1];
    const qsizetype q = r.rawTarget.indexOf('?');
    // The path is kept undecoded; only query keys and values are percent-decoded.
    r.path = QString::fromUtf8(q < 0 ? r.rawTarget : r.rawTarget.left(q));
    if (q >= 0) {
        // Empty pairs are skipped, so "a=1&&b" gives a = "1" and b = "".
        for (const QByteArray& pair : r.rawTarget.mid(q + 1).split('&')) {
            if (pair.isEmpty())
                continue;
            const qsizetype eq = pair.indexOf('=');
            const QByteArray key = eq < 0 ? pair : pair.left(eq);
            const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
            r.query.emplace_back(QString::fromUtf8(PercentDecode(key)), QString::fromUtf8(PercentDecode(value)));
        }
    }
    // Only Host and Accept-Encoding are kept, matched case-insensitively. A line whose colon is
    // missing or first is ignored.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        if (name == "host")
            r.host = QString::fromLatin1(lines[i].mid(colon + 1).trimmed());
        else if (name == "accept-encoding")
            r.acceptEncoding = lines[i].mid(colon + 1).trimmed();
    }
    return r;
}

void FakeService::Impl::serve(int fd)
{
    if (std::optional<Request> request = readRequest(fd)) {
        // The handler is copied under the lock and called outside it, so a slow handler does not
        // hold up setHandler or requests().
        Handler h;
        {
            std::lock_guard lock(mutex);
            requests.push_back(*request);
            h = handler;
        }
        // With no handler set, every request gets 404.
        const Answer answer = h ? h(*request) : Answer{404, {}, Answer::Mode::Normal};
        // If the server stops during the delay, due is false and the connection is closed without
        // a byte being sent. Close mode likewise sends nothing.
        const bool due = waitOut(answer.delay);
        // Endless mode announces no length and keeps sending copies of the body until a send
        // fails, times out, or the server stops.
        if (due && answer.mode == Answer::Mode::Endless) {
            const QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                                    ReasonPhrase(answer.status) + "\r\n" +
                                    "Content-Type: application/xml; charset=utf-8\r\n" +
                                    "Connection: close\r\n\r\n";
            // Whole copies of the body, some hundred kilobytes at a time.
            const QByteArray unit = answer.body.isEmpty() ? QByteArray(1024, ' ') : answer.body;
            // A 1000-byte body is sent 262 times per chunk (262144 / 1000). A body over 256 KiB is
            // sent once per chunk.
            const QByteArray chunk = unit.repeated(std::max<qsizetype>(1, 256 * 1024 / unit.size()));
            if (sendAll(fd, head.constData(), std::size_t(head.size()))) {
                while (sendAll(fd, chunk.constData(), std::size_t(chunk.size()))) {
                }
            }
        } else if (due && answer.mode != Answer::Mode::Close) {
            const QByteArray body = Encoded(answer);
            // A cut answer must come up short even when its body is empty.
            const qsizetype announced = answer.mode == Answer::Mode::CutMidBody && body.isEmpty()
                                            ? 1 : body.size();
            QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                              ReasonPhrase(answer.status) + "\r\n" +
                              "Content-Type: application/xml; charset=utf-8\r\n" +
                              (answer.encoding == Answer::Encoding::Identity ? QByteArray()
                                                                             : "Content-Encoding: gzip\r\n") +
                              "Content-Length: " + QByteArray::number(announced) + "\r\n" +
                              "Connection: close\r\n\r\n";
            // Non-normal modes send only half the body under the full Content-Length: a 100-byte
            // body sends 50 bytes while announcing 100.
            const qsizetype bodyBytes = answer.mode == Answer::Mode::Normal ? body.size() : body.size() / 2;
            head.append(body.constData(), bodyBytes);
            // After its partial answer, only Stall keeps the connection open; CutMidBody closes
            // straight away.
            if (sendAll(fd, head.constData(), std::size_t(head.size())) &&
                answer.mode == Answer::Mode::Stall) {
                // Silent until the server stops or the client gives up and closes.
                char sink[1024];
                // Drains what the client sends until it closes, errors, or the server stops.
                while (waitFor(fd, POLLIN, -1) && ::recv(fd, sink, sizeof sink, 0) > 0) {
                }
            }
        }
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// A zero or negative delay returns true at once. Rounding up keeps a sub-millisecond remainder
// from becoming a zero-timeout poll that spins. A poll time-out loops back to recompute what is
// left.
bool FakeService::Impl::waitOut(std::chrono::milliseconds delay) const
{
    const auto end = std::chrono::steady_clock::now() + delay;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        pollfd stop{wakeRead, POLLIN, 0};
        const int n = ::poll(&stop, 1, int(left.count()));
        if (n > 0)
            return false;
    }
}

// Runs only on the accept thread, which owns connections while serving. It joins just the threads
// whose serve has returned, so none of these joins waits.
void FakeService::Impl::reapFinished()
{
    for (auto it = connections.begin(); it != connections.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = connections.erase(it);
        } else {
            ++it;
        }
    }
}

// Ends when the stop pipe becomes readable. A failed accept, such as a connection already gone, is
// skipped.
void FakeService::Impl::acceptLoop()
{
    while (waitFor(listenFd, POLLIN, -1)) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            continue;
        reapFinished();
        auto done = std::make_shared<std::atomic<bool>>(false);
        // The thread captures this. Impl outlives it because the destructor joins every connection
        // thread before Impl is freed.
        connections.push_back({std::thread([this, fd, done] {
                                   serve(fd);
                                   done->store(true);
                               }),
                               done});
    }
}

// The pipe is made first, so a failure to listen can close it. Port 0 lets the kernel choose, and
// getsockname reads back the port it picked.
FakeService::FakeService() : impl_(std::make_unique<Impl>())
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("fake service: pipe failed");
    impl_->wakeRead = pipeFds[0];
    impl_->wakeWrite = pipeFds[1];

    impl_->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (impl_->listenFd < 0 || ::bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(impl_->listenFd, 256) != 0 ||
        ::getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        const std::string why = std::strerror(errno);
        if (impl_->listenFd >= 0)
            ::close(impl_->listenFd);
        ::close(impl_->wakeRead);
        ::close(impl_->wakeWrite);
        throw std::runtime_error("fake service: cannot listen on 127.0.0.1: " + why);
    }
    port_ = ntohs(addr.sin_port);
    // Started only after port_ is set and the socket listens.
    impl_->acceptThread = std::thread([impl = impl_.get()] { impl->acceptLoop(); });
}

// The byte is never read, so the pipe stays readable and every pending and later wait on every
// thread sees the stop. Once the accept thread has joined, nothing else touches connections, and
// the remaining threads can be joined here.
FakeService::~FakeService()
{
    const char byte = 1;
    while (::write(impl_->wakeWrite, &byte, 1) < 0 && errno == EINTR) {
    }
    impl_->acceptThread.join();
    for (Impl::Connection& c : impl_->connections)
        c.thread.join();
    ::close(impl_->listenFd);
    ::close(impl_->wakeRead);
    ::close(impl_->wakeWrite);
}

void FakeService::setHandler(Handler handler)
{
    std::lock_guard lock(impl_->mutex);
    impl_->handler = std::move(handler);
}

// The script is copied into a shared immutable object, so later changes to the caller's script
// have no effect, and each handler copy keeps it alive.
void FakeService::setScript(const ServiceScript& script)
{
    auto s = std::make_shared<const ServiceScript>(script);
    setHandler([s](const Request& r) { return scriptedAnswer(*s, r); });
}

// Every path and every request gets this same answer.
void FakeService::answerAll(Answer answer)
{
    setHandler([answer](const Request&) { return answer; });
}

// Returns a copy taken under the lock, so the caller can read it while connections keep recording.
std::vector<Request> FakeService::requests() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

// Exact match against the undecoded path, in the order the requests were received.
std::vector<Request> FakeService::requestsTo(const QString& path) const
{
    std::vector<Request> out;
    for (Request& r : requests())
        if (r.path == path)
            out.push_back(std::move(r));
    return out;
}

void FakeService::clearRequests()
{
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

// Throws on failure, so a test cannot go on with curl aimed elsewhere.
void FakeService::writeCurlConfig(const QString& dir) const
{
    if (!WriteCurlConfig(dir, port_))
        throw std::runtime_error("fake service: cannot write " + dir.toStdString() + "/.curlrc");
}

} // namespace pwtest
