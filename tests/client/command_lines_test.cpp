// The command lines as exact text, and the default file name.
#include "client/command_lines.h"

#include <gtest/gtest.h>

using namespace commands;

// The lines as they ship, with the shipped limits: 30 s to connect, 60 s without data.
TEST(CommandLines, CarryOrdinaryValuesExactlyAsTyped)
{
    // Holds the default limits: 30 seconds to connect, and abort when fewer than 1 byte per second
    // arrives for 60 seconds. With --fail, an HTTP error status becomes a non-zero curl exit
    // rather than a saved error page.
    const QString curl =
        QStringLiteral("curl -s --fail --compressed --connect-timeout 30 --speed-limit 1 --speed-time 60");
    // The answer into the scratch file, its status into $s, curl's exit status into $r.
    const QString take = "true > '/s' || exit 103; s=$(" + curl + " -o '/s' -w '%{http_code}' ";
    // The request counts as good only when curl's exit status is 0 and the status is 200, joined
    // as "0200". Any 4xx status exits 102. Other failures fall through to the command-specific
    // tail that follows.
    const QString judged = "'); r=$?; [ \"$r$s\" = 0200 ] || { case $s in 4[0-9][0-9]) exit 102;; esac; ";
    // This is the only line that writes no file. The key goes into the query unchanged here
    // because every one of its characters is unreserved. -w puts the status on stderr after a line
    // break.
    EXPECT_EQ(ProfileList(QStringLiteral("abc-DEF_123.x~y")),
              curl + " -w '%{stderr}\\nHTTP status: %{http_code}\\n' "
                     "'http://api.pondwhirl.com/api/profile/list_all?api_key=abc-DEF_123.x~y'");
    // In the subshell, XFSZ is ignored and a soft file-size limit is set, so an oversized answer
    // makes curl's write fail instead of killing it. Exit 23 (a curl write error) plus a failed
    // 8192-byte probe write beside the scratch file gives 103; any other failure gives 100. grep's
    // status 1, meaning no total line, is not treated as an error.
    EXPECT_EQ(ProfileDetails(QStringLiteral("42"), QStringLiteral("KEY"), QStringLiteral("'/s'")),
              "true > '/s' || exit 103; s=$(trap '' XFSZ; ulimit -S -f 32768 2>/dev/null; " + curl +
                  " -o '/s' -w '%{http_code}' "
                  "'http://api.pondwhirl.com/api/profile/details?profile_id=42&api_key=KEY" +
                  judged +
                  "[ $r = 23 ] && ! printf '%8192s' '' 2>/dev/null >'/s'.probe && exit 103; exit 100; }; "
                  "grep -a '<total_[^>]*>' '/s' || [ $? = 1 ]");
    // With no page number, page_number is left out of the query. The echo ends the scratch file's
    // last line so sed sees it. sed appends the text between the title tags of each matching line
    // to the output file, and a failed append exits 101.
    EXPECT_EQ(Mentions(QStringLiteral("video"), QStringLiteral("title"), QStringLiteral("42"), std::nullopt,
                       QStringLiteral("KEY"), QStringLiteral("'/tmp/o.txt'"), QStringLiteral("'/s'")),
              take + "'http://api.pondwhirl.com/api/video/mentions?profile_id=42&api_key=KEY" + judged +
                  "exit 100; }; echo >> '/s' || exit 100; "
                  "sed -n '/<title>/{s/^[ ]*<title>//;s/<\\/title>.*//;p;}' '/s' >> '/tmp/o.txt' || exit 101");
    // A page number goes between profile_id and api_key.
    EXPECT_EQ(Mentions(QStringLiteral("twitter"), QStringLiteral("message"), QStringLiteral("42"), 2,
                       QStringLiteral("KEY"), QStringLiteral("'/o'"), QStringLiteral("'/s'")),
              take + "'http://api.pondwhirl.com/api/twitter/mentions?profile_id=42&page_number=2&api_key=KEY" +
                  judged +
                  "exit 100; }; echo >> '/s' || exit 100; "
                  "sed -n '/<message>/{s/^[ ]*<message>//;s/<\\/message>.*//;p;}' '/s' >> '/o' || exit 101");
    // Deletes only when the path is a file or a symlink, so a missing path is a successful no-op.
    EXPECT_EQ(Delete(QStringLiteral("'/o'")), "if [ -f '/o' ] || [ -L '/o' ]; then rm -f '/o' || exit 101; fi");
    // Appending nothing creates the file if it is missing and keeps an existing file's content.
    EXPECT_EQ(CreateEmpty(QStringLiteral("'/o'")), "true >> '/o' || exit 101");
}

TEST(CommandLines, EveryRequestCarriesTheLimitsItIsGiven)
{
    // The expected prefix shows the first value is the connect timeout and the second is the speed
    // time.
    const CurlLimits limits{4, 2};
    const QString curl = QStringLiteral("curl -s --fail --compressed --connect-timeout 4 --speed-limit 1 --speed-time 2 ");
    EXPECT_TRUE(ProfileList(QStringLiteral("K"), limits).startsWith(curl));
    EXPECT_TRUE(ProfileDetails(QStringLiteral("1"), QStringLiteral("K"), QStringLiteral("'/s'"), limits)
                    .contains("2>/dev/null; " + curl));
    EXPECT_TRUE(Mentions(QStringLiteral("video"), QStringLiteral("title"), QStringLiteral("1"), 3, QStringLiteral("K"),
                         QStringLiteral("'/o'"), QStringLiteral("'/s'"), limits)
                    .contains("s=$(" + curl));
}

// Encoding works on UTF-8 bytes with uppercase hex. "%" itself is encoded, so already-encoded text
// is encoded again ("%41" becomes "%2541").
TEST(CommandLines, PercentEncodeEverythingButUnreservedBytes)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plainKEY0123-._~", "plainKEY0123-._~"},
        {"a'b", "a%27b"},
        {"a b", "a%20b"},
        {"$(touch x);`y`\\\"", "%24%28touch%20x%29%3B%60y%60%5C%22"},
        {"k&api_key=x#frag", "k%26api_key%3Dx%23frag"},
        {"[1-3]{a,b}", "%5B1-3%5D%7Ba%2Cb%7D"},
        {"line\nbreak", "line%0Abreak"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {"%41", "%2541"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentEncode(QString::fromUtf8(c.in)), QString::fromLatin1(c.out)) << c.in;
}

// The name is "pw_", then the profile with its removed characters dropped, then the platform and
// ".txt". An empty or fully removed profile leaves "pw_" followed directly by the platform.
TEST(CommandLines, DefaultFileNameDropsSlashesBlanksColonsQuotesAndControlsOnly)
{
    const struct {
        const char* profile;
        const char* platform;
        const char* name;
    } cases[] = {
        {"Acme Corp: EU/North", "Video", "pw_AcmeCorpEUNorthVideo.txt"},
        {" /:/ ", "Website", "pw_Website.txt"},
        {"R&D (west), \"x\"", "Facebook", "pw_R&D(west),xFacebook.txt"},
        {"", "Microblogging", "pw_Microblogging.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultFileName(QString::fromUtf8(c.profile), QString::fromUtf8(c.platform)),
                  QString::fromUtf8(c.name));
}

// Names from the service that would otherwise smuggle a second file name into the save
// dialog (text between double quotes), or a control character into the file name.
TEST(CommandLines, DefaultFileNameOfAHostileProfileNameHoldsNoQuoteAndNoControlCharacter)
{
    // The profile is a QString rather than a const char* because some cases embed NUL, which a C
    // string would cut short.
    const struct {
        const char* label;
        QString profile;
        const char* name;
    } cases[] = {
        {"quoted second name", QStringLiteral("Evil\".bash_profile\""), "pw_Evil.bash_profileMicroblogging.txt"},
        {"two quoted names", QStringLiteral("\"/etc/passwd\" \"x\""), "pw_etcpasswdxMicroblogging.txt"},
        {"a lone quote", QStringLiteral("a\"b"), "pw_abMicroblogging.txt"},
        {"only a quote", QStringLiteral("\""), "pw_Microblogging.txt"},
        {"only quotes", QStringLiteral("\"\"\"\""), "pw_Microblogging.txt"},
        {"newline, tab, return", QStringLiteral("line\nnext\ttab\rret"), "pw_linenexttabretMicroblogging.txt"},
        {"escape sequence and delete", QStringLiteral("\x1b[31mred\x7f"), "pw_[31mredMicroblogging.txt"},
        {"NUL and other low controls", QStringLiteral("a") + QChar(0) + QStringLiteral("b\x01" "c\x1f"),
         "pw_abcMicroblogging.txt"},
        {"only controls", QStringLiteral("\n\t\x7f") + QChar(0), "pw_Microblogging.txt"},
        {"unicode stays", QStringLiteral("Caf\u00e9 \u6771\u4eac\u00a0\u2014 \U0001F600\u00e9"),
         "pw_Caf\u00e9\u6771\u4eac\u00a0\u2014\U0001F600\u00e9Microblogging.txt"},
        {"other punctuation stays", QStringLiteral("'*?~\\[]$`;|&<>"), "pw_'*?~\\[]$`;|&<>Microblogging.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultFileName(c.profile, QStringLiteral("Microblogging")), QString::fromUtf8(c.name)) << c.label;
}

// Every ASCII character between two letters: exactly "/", " ", ":", the double quote and
// the control characters go, every other one stays where it was.
TEST(CommandLines, DefaultFileNameRemovesExactlyItsSetOfAsciiCharacters)
{
    // Covers all 128 ASCII code points, NUL through DEL. Each one sits between "a" and "b" so that
    // a removal or an unwanted replacement shows in the result.
    for (char16_t u = 0; u < 0x80; ++u) {
        const QChar c(u);
        // The removed set is exactly the C0 controls, DEL, slash, blank, colon and the double
        // quote.
        const bool removed = u < 0x20 || u == 0x7F || c == u'/' || c == u' ' || c == u':' || c == u'"';
        const QString expected = QStringLiteral("pw_a") + (removed ? QString() : QString(c)) + QStringLiteral("bVideo.txt");
        // The failing code point is printed in hex, for example U+7f for DEL.
        EXPECT_EQ(DefaultFileName(QStringLiteral("a") + c + QStringLiteral("b"), QStringLiteral("Video")), expected)
            << "U+" << std::hex << int(u);
    }
}
