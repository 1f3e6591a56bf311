// The readers of the service's answers, as plain tables: no program, no service.
#include "client/answers.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace answers;

namespace {

// Builds a minimal details answer whose total_mentions element holds the given text unchanged,
// followed by a total_twitter of 40. The 40 never appears in an expected result because the first
// total element decides, so each case varies only the text under test.
QByteArray details(const QByteArray& totalText)
{
    return "<?xml version=\"1.0\"?>\n<profile>\n  <total_mentions>" + totalText +
           "</total_mentions>\n  <total_twitter>40</total_twitter>\n</profile>\n";
}

} // namespace

// The total counts only as a whole number from 0 to 2,147,483,647 read in full: a total
// read from its leading characters alone would end a fetch "Done!" with mentions missing.
TEST(MentionsTotal, CountsOnlyAPlainWholeNumberReadInFull)
{
    // Each case pairs a label, a raw answer and the expected total. std::nullopt means
    // MentionsTotal reports no total at all, so a real zero ("zero" case) stays distinct from a
    // rejected value. A total that is only partly numeric, like "12abc", must give nullopt and
    // never 12.
    const struct {
        const char* label;
        QByteArray answer;
        std::optional<std::int32_t> total;
    } cases[] = {
        // The controls: a plain number, blanks around it, a leading plus.
        {"plain", details("250"), 250},
        {"blanks around it", details(" 250 "), 250},
        {"a leading plus", details("+250"), 250},
        {"a plus in blanks", details(" +250\t"), 250},
        {"line breaks around it", details("\n  250\n"), 250},
        {"zero", details("0"), 0},
        {"leading zeros", details("00250"), 250},
        {"the 32-bit limit", details("2147483647"), 2147483647},
        {"grep's lines, one a line", "  <total_mentions>250</total_mentions>\n  <total_twitter>63</total_twitter>\n",
         250},
        {"the first total wins, whatever its platform",
         "<total_video>3</total_video><total_mentions>9</total_mentions>", 3},
        {"an element named total_ with attributes", "<total_mentions kind=\"all\">12</total_mentions>", 12},
        {"a total left open", "<total_mentions>17", 17},
        // Not a plain whole number: no total.
        {"thousands comma", details("1,234"), std::nullopt},
        {"thousands blank", details("1 234"), std::nullopt},
        {"thousands point", details("1.234"), std::nullopt},
        {"hexadecimal", details("0x1F4"), std::nullopt},
        {"negative", details("-250"), std::nullopt},
        {"negative zero", details("-0"), std::nullopt},
        {"number then letters", details("12abc"), std::nullopt},
        {"letters then number", details("abc12"), std::nullopt},
        {"a fraction", details("99.9"), std::nullopt},
        {"an exponent", details("1e3"), std::nullopt},
        {"past the 32-bit range", details("2147483648"), std::nullopt},
        {"far past it", details("9999999999999"), std::nullopt},
        {"many digits", details(QByteArray(400, '9')), std::nullopt},
        {"a plus with a blank after it", details("+ 250"), std::nullopt},
        {"two signs", details("+-5"), std::nullopt},
        {"two pluses", details("++5"), std::nullopt},
        {"a plus alone", details("+"), std::nullopt},
        {"a minus alone", details("-"), std::nullopt},
        {"letters", details("abc"), std::nullopt},
        {"empty", details(""), std::nullopt},
        {"blanks", details("  "), std::nullopt},
        {"a nested element", details("<value>250</value>"), std::nullopt},
        {"a character reference", details("&#50;50"), std::nullopt},
        {"digits of another script", details("\xd9\xa2\xd9\xa5\xd9\xa0"), std::nullopt},   // Arabic-Indic 250
        {"fullwidth digits", details("\xef\xbc\x92\xef\xbc\x95\xef\xbc\x90"), std::nullopt},
        {"no total element", "<profile><id>7</id><name>A</name></profile>", std::nullopt},
        {"the empty answer", "", std::nullopt},
    };
    // The answer bytes pass through QString::fromUtf8, so the two non-ASCII digit cases reach
    // MentionsTotal as single code points rather than raw bytes. Streaming the label makes a
    // failing row name itself.
    for (const auto& c : cases)
        EXPECT_EQ(MentionsTotal(QString::fromUtf8(c.answer)), c.total) << c.label;
}

TEST(ProfileFields, GivesEachFieldsNameAndIdInOrder)
{
    // The first expected entry always stands for the text before any profile tag (the header). So
    // an answer without a profile still yields one empty field, while the empty answer yields
    // none. Text is kept raw: blanks, line breaks and character references stay as sent, and a
    // missing tag gives an empty string.
    const struct {
        const char* label;
        const char* answer;
        QStringList names;   // one a field, the header first
        QStringList ids;
    } cases[] = {
        {"the empty answer", "", {}, {}},
        {"no profile: the header alone", "<error>bad key</error>", {""}, {""}},
        {"header and two profiles",
         "<?xml version=\"1.0\"?><profiles><profile><id>7</id><name>A</name></profile>"
         "<profile><id>9</id><name>B</name></profile></profiles>",
         {"", "A", "B"}, {"", "7", "9"}},
        {"an empty name", "<r><profile><id>2</id><name></name></profile></r>", {"", ""}, {"", "2"}},
        {"a missing id", "<r><profile><name>A</name></profile></r>", {"", "A"}, {"", ""}},
        {"blanks and line breaks kept", "<profile><id> 5 </id><name>\n  Spaced \n</name>", {"", "\n  Spaced \n"},
         {"", " 5 "}},
        {"the first name wins", "<profile><name>First</name><id>1</id><name>Second</name>", {"", "First"}, {"", "1"}},
        {"a name in the header", "<name>Header</name><id>0</id><profile><name>P</name>", {"Header", "P"}, {"0", ""}},
        {"a close tag missing", "<profile><name>Open", {"", "Open"}, {"", ""}},
        {"an answer that ends in <profile>", "<r><profile>", {"", ""}, {"", ""}},
        {"references not decoded", "<profile><name>R&amp;D</name>", {"", "R&amp;D"}, {"", ""}},
    };
    // SCOPED_TRACE attaches the label to both EXPECT_EQs below, since neither comparison streams
    // it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QStringList names, ids;
        // Flattening the fields into two parallel lists lets one comparison check the count, the
        // order and the pairing of names with ids.
        for (const ProfileField& field : ProfileFields(QString::fromUtf8(c.answer))) {
            names << field.name;
            ids << field.id;
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(ListsAProfile, OnlyAnAnswerHoldingAProfileTag)
{
    // A bare opening tag with no close counts, as the second check shows.
    EXPECT_TRUE(ListsAProfile(QStringLiteral("<profiles><profile><id>1</id></profile></profiles>")));
    EXPECT_TRUE(ListsAProfile(QStringLiteral("<profile>")));
    EXPECT_FALSE(ListsAProfile(QString()));
    EXPECT_FALSE(ListsAProfile(QStringLiteral("<error><name>bad key</name></error>")));
    // Holding only profiles tags is not enough, so a prefix match on "<profile" would wrongly pass
    // here.
    EXPECT_FALSE(ListsAProfile(QStringLiteral("<profiles></profiles>")));
    // The tag match is case-sensitive.
    EXPECT_FALSE(ListsAProfile(QStringLiteral("<Profile>")));
}
