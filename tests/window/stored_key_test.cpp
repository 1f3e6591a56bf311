// The stored API key and what the window does when it opens.
#include "support/app_harness.h"
#include "support/fifo_watch.h"

#include "platform/testing.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace pwtest;

namespace {

const QString kPrompt = QStringLiteral(
    "Please enter a valid PondWhirl API key in order to access your account! Log in to www.pondwhirl.com, "
    "and record the key listed under My Account->API");
const QString kWriteError = QStringLiteral("There was an error writing the preferences file!");
const QString kTooLong = QStringLiteral("Sorry, a key longer than 255 bytes cannot be stored!");

enum class Stored { None, Key, Unreadable, Fifo, LinkToFifo };

// Makes the preferences file a FIFO, or a link to one elsewhere; the FIFO's path.
QString makeFifoPrefs(Stored stored)
{
    const QString fifo = stored == Stored::Fifo ? PrefsFilePath() : ScratchFolder() + QStringLiteral("/fifo");
    EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    if (stored == Stored::LinkToFifo) {
        EXPECT_EQ(::symlink(QFile::encodeName(fifo).constData(), QFile::encodeName(PrefsFilePath()).constData()), 0);
    }
    return fifo;
}

bool isFifo(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

} // namespace

// In pwtest, where the table printer (support/printers.h) finds it.
namespace pwtest {
inline namespace {

struct OpeningCase {
    const char* label;
    Stored stored;
    QByteArray key;
    const char* caption;
    bool prompt;
    bool listed;   // the profile list was asked for
};

} // namespace
} // namespace pwtest

namespace {

class Opening : public ::testing::TestWithParam<OpeningCase> {};

} // namespace

TEST_P(Opening, SetsTheCaptionAndEitherListsProfilesOrPrompts)
{
    const OpeningCase& c = GetParam();
    if (c.stored == Stored::Key)
        StoreKey(c.key);
    if (c.stored == Stored::Unreadable) {
        ASSERT_TRUE(QDir().mkpath(PrefsFilePath()));   // a folder in the file's place cannot be read
    }
    const bool fifo = c.stored == Stored::Fifo || c.stored == Stored::LinkToFifo;
    const QString fifoPath = fifo ? makeFifoPrefs(c.stored) : QString();

    ServiceScript script = DefaultScript();
    script.validKey = QString::fromLatin1(c.key);
    AppHarness harness(script);
    {
        // Should the opening wait on the FIFO, it is let go after a while and fails.
        const FifoWatch watch(fifo ? QStringList{fifoPath} : QStringList{});
        harness.start();
        EXPECT_FALSE(watch.released()) << "the opening waited on the FIFO";
    }

    EXPECT_EQ(harness.button().Caption(), QString::fromLatin1(c.caption));
    EXPECT_EQ(harness.keyField().Text(), c.stored == Stored::Key ? QString::fromLatin1(c.key) : QString());
    EXPECT_EQ(harness.dialogs.messages, c.prompt ? std::vector<QString>{kPrompt} : std::vector<QString>{});
    EXPECT_EQ(harness.service.requestsTo(QStringLiteral("/api/profile/list_all")).size(), c.listed ? 1u : 0u);
    EXPECT_EQ(platform::test::ListCount(harness.profileMenu()), c.listed ? 3 : 1);
    if (c.stored == Stored::Unreadable) {
        EXPECT_TRUE(QFileInfo(PrefsFilePath()).isDir());   // left as it was
    }
    if (fifo) {
        EXPECT_TRUE(isFifo(fifoPath));   // left as it was
        EXPECT_EQ(QFileInfo(PrefsFilePath()).isSymLink(), c.stored == Stored::LinkToFifo);
    }
}

INSTANTIATE_TEST_SUITE_P(
    StoredKey, Opening,
    ::testing::Values(OpeningCase{"NoFile", Stored::None, "", "Validate API Key", true, false},
                      OpeningCase{"FifteenCharacters", Stored::Key, "0123456789abcde", "Validate API Key", true, false},
                      OpeningCase{"SixteenCharacters", Stored::Key, "0123456789abcdef", "Fetch Via API", false, true},
                      OpeningCase{"Unreadable", Stored::Unreadable, "", "Validate API Key", true, false},
                      // Not a regular file: read as no key, and nothing waits for a writer.
                      OpeningCase{"Fifo", Stored::Fifo, "", "Validate API Key", true, false},
                      OpeningCase{"LinkToFifo", Stored::LinkToFifo, "", "Validate API Key", true, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(StoredKey, IsOneLengthByteAndTheKeyReplacedWholeOwnerOnly)
{
    const UmaskGuard umask(0);   // owner-only must not depend on the umask
    AppHarness harness;
    harness.start();
    harness.keyField().SetText(QStringLiteral("0123456789abcde"));   // 15: not stored
    harness.window().writeKey();
    EXPECT_FALSE(QFileInfo::exists(PrefsFilePath()));

    harness.keyField().SetText(QStringLiteral("0123456789abcdef"));
    harness.window().writeKey();
    EXPECT_EQ(PrefsBytes(), QByteArray("\x10") + "0123456789abcdef");

    harness.keyField().SetText(QString(30, QLatin1Char('x')));
    harness.window().writeKey();
    harness.keyField().SetText(QString(20, QLatin1Char('y')));
    harness.window().writeKey();
    EXPECT_EQ(PrefsBytes(), QByteArray(1, char(20)) + QByteArray(20, 'y'));

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(PrefsFilePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(PreferencesFolder()).entryList(QDir::Files | QDir::Hidden).size(), 1);   // no temporary left
    EXPECT_TRUE(harness.dialogs.messages.size() == 1);   // only the key prompt at opening
}

TEST(StoredKey, AKeyTooLongForItsLengthByteIsToldAndTheOldKeyStays)
{
    StoreKey(kValidKey.toLatin1());
    const QByteArray before = PrefsBytes();
    AppHarness harness;
    harness.start();
    harness.dialogs.messages.clear();
    // Counted in bytes: 128 two-byte characters are 256 bytes.
    for (const QString& key : {QString(256, QLatin1Char('k')), QString(128, QChar(0xE9))}) {
        harness.dialogs.messages.clear();
        harness.keyField().SetText(key);
        harness.window().writeKey();
        EXPECT_EQ(harness.dialogs.messages, std::vector<QString>{kTooLong});
        EXPECT_EQ(PrefsBytes(), before);
    }
    harness.keyField().SetText(QString(255, QLatin1Char('k')));
    harness.window().writeKey();
    EXPECT_EQ(PrefsBytes(), QByteArray(1, char(255)) + QByteArray(255, 'k'));
}

TEST(StoredKey, AnUnwritablePlaceIsToldAndTheClickGoesOn)
{
    // A folder where the file should be: nothing can be renamed over it, root or not.
    ASSERT_TRUE(QDir().mkpath(PrefsFilePath()));
    AppHarness harness;
    harness.start();
    ASSERT_EQ(harness.button().Caption(), QStringLiteral("Validate API Key"));
    harness.dialogs.messages.clear();
    harness.keyField().SetText(kValidKey);
    harness.click();
    // Validated, the store failed (told once, though the list load stores again), the
    // profiles were listed all the same.
    EXPECT_EQ(harness.dialogs.messages, (std::vector<QString>{QStringLiteral("API Key Validated!"), kWriteError}));
    EXPECT_EQ(harness.button().Caption(), QStringLiteral("Fetch Via API"));
    EXPECT_EQ(platform::test::ListCount(harness.profileMenu()), 3);
}

TEST(StoredKey, BytesAfterTheStoredStringAreIgnoredAndBlanksKept)
{
    StoreKey(QByteArray(" 0123456789abcd "));   // 16 with the blanks
    QFile file(PrefsFilePath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("trailing");
    file.close();
    ServiceScript script = DefaultScript();
    script.validKey = QStringLiteral(" 0123456789abcd ");
    AppHarness harness(script);
    harness.start();
    EXPECT_EQ(harness.keyField().Text(), QStringLiteral(" 0123456789abcd "));
    EXPECT_EQ(harness.button().Caption(), QStringLiteral("Fetch Via API"));
    EXPECT_EQ(platform::test::ListCount(harness.profileMenu()), 3);
}

// A key validated over a FIFO (or a link to one) replaces it with the stored key, as any
// file there is replaced; nothing waits on the FIFO, and one a link pointed to stays.
TEST(StoredKey, AKeyStoredOverAFifoReplacesItWithoutWaiting)
{
    for (const Stored stored : {Stored::Fifo, Stored::LinkToFifo}) {
        SCOPED_TRACE(stored == Stored::Fifo ? "a FIFO" : "a link to a FIFO");
        const QString fifoPath = makeFifoPrefs(stored);
        const auto remove = qScopeGuard([] { QFile::remove(PrefsFilePath()); });
        AppHarness harness;
        const FifoWatch watch({fifoPath});
        harness.start();
        ASSERT_EQ(harness.button().Caption(), QStringLiteral("Validate API Key"));
        harness.dialogs.messages.clear();
        harness.keyField().SetText(kValidKey);
        harness.click();
        EXPECT_FALSE(watch.released()) << "the store waited on the FIFO";
        EXPECT_EQ(harness.dialogs.messages, std::vector<QString>{QStringLiteral("API Key Validated!")});
        EXPECT_FALSE(QFileInfo(PrefsFilePath()).isSymLink());
        EXPECT_EQ(PrefsBytes(), PrefsRecord(kValidKey.toLatin1()));
        EXPECT_EQ(QDir(PreferencesFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{PrefsFileName()});
        if (stored == Stored::LinkToFifo) {
            EXPECT_TRUE(isFifo(fifoPath));
        }
    }
}

namespace {

class WithoutHome : public ::testing::TestWithParam<pwtest::HomeCase> {};

// For its lifetime Qt's own dialogs open instead of the scripted ones: each save dialog
// is cancelled at once, once the folder it opened in is noted, and each message box is
// dismissed, once its text is noted.
class SaveDialogFolders {
public:
    explicit SaveDialogFolders(platform::test::DialogSeam* scripted) : scripted_(scripted)
    {
        platform::test::SetDialogSeam(nullptr);
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (!widget->isVisible())
                    continue;
                if (auto* dialog = qobject_cast<QFileDialog*>(widget)) {
                    folders << dialog->directory().absolutePath();
                    dialog->reject();
                } else if (auto* box = qobject_cast<QMessageBox*>(widget)) {
                    messages << box->text();
                    box->done(QMessageBox::Ok);
                }
            }
        });
        poll_.start(10);
    }
    ~SaveDialogFolders() { platform::test::SetDialogSeam(scripted_); }
    SaveDialogFolders(const SaveDialogFolders&) = delete;
    SaveDialogFolders& operator=(const SaveDialogFolders&) = delete;

    QStringList folders;
    QStringList messages;

private:
    platform::test::DialogSeam* scripted_;
    QTimer poll_;
};

} // namespace

// As under a service manager or `env -i`: no HOME (or an empty one) and no
// XDG_CONFIG_HOME. The home folder comes from the account entry (here one standing in for
// it, so that nothing is written in the real home): the key is stored in its .config and
// the save dialog opens in it, never at the root.
TEST_P(WithoutHome, TheKeyGoesToTheAccountHomesConfigAndTheSaveDialogStartsThere)
{
    const EnvironmentGuard environment;
    const auto realAccount = qScopeGuard([] { platform::test::SetAccountHome(std::nullopt); });
    const QString scriptedPrefs = PreferencesFolder();
    const QString account = ScratchFolder() + QStringLiteral("/account");
    const QString atRoot = QStringLiteral("/.config/") + PrefsFileName();
    const bool atRootBefore = QFileInfo::exists(atRoot);
    platform::test::SetAccountHome(account);
    qunsetenv("XDG_CONFIG_HOME");
    GetParam().Apply();
    platform::RuntimeInit(0, nullptr);

    AppHarness harness;
    harness.start();
    ASSERT_EQ(harness.button().Caption(), QStringLiteral("Validate API Key"));
    EXPECT_EQ(harness.dialogs.messages, std::vector<QString>{kPrompt});
    harness.dialogs.messages.clear();
    harness.keyField().SetText(kValidKey);
    harness.click();
    EXPECT_EQ(harness.dialogs.messages, std::vector<QString>{QStringLiteral("API Key Validated!")});
    EXPECT_EQ(FileBytes(account + QStringLiteral("/.config/") + PrefsFileName()), PrefsRecord(kValidKey.toLatin1()));
    EXPECT_FALSE(QFileInfo::exists(scriptedPrefs + u'/' + PrefsFileName()));
    EXPECT_EQ(QFileInfo::exists(atRoot), atRootBefore);

    platform::test::SetListIndex(harness.profileMenu(), 1);
    {
        SaveDialogFolders dialogs(&harness.dialogs);
        harness.click();
        EXPECT_EQ(dialogs.folders, QStringList{account});
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
    }
    EXPECT_EQ(harness.dialogs.messages, std::vector<QString>{QStringLiteral("API Key Validated!")});
}

INSTANTIATE_TEST_SUITE_P(StoredKey, WithoutHome,
                         ::testing::ValuesIn(pwtest::kNoHomeCases),
                         [](const auto& info) { return std::string(info.param.label); });
