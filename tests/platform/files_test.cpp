/*
 * Tests for how the platform layer handles files: FolderItem (paths, shell quoting, pictures, the
 * resources and preferences folders), the HOME fallback that RuntimeInit fills in, and
 * BinaryStream, which stores one length-prefixed string per file. The helpers readAll, writeFile,
 * entries, ioErrorOf and record build the expected bytes and error numbers, and the tests compare
 * against them. The tests expect Create to write into a separate file that only Close puts in
 * place, so dropping a stream or failing keeps the old file and leaves no temporary. Process-wide
 * state is changed for a test and put back by scope guards: environment variables, the application
 * name, the umask, the file size limit, the SIGXFSZ handler and the account home override.
 */
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/shell.h"
#include "platform/testing.h"

#include "support/fifo_watch.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <ostream>
#include <csignal>
#include <cstring>
#include <optional>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace platform;

namespace {

// A failed open gives a fixed non-empty marker rather than an empty array, so a missing file never
// compares equal to an expected empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// ASSERT in a void helper returns only from the helper, not from the test, so the caller carries
// on after a failure. Truncate makes a shorter write replace longer contents whole.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList entries(const QString& folder)
{
    // Hidden and system entries are listed so a dot-named leftover, FIFO or socket shows up in
    // comparisons. Dot and dot-dot are left out, so an empty folder gives an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Runs f, which must raise IOException, and gives its error number (0 when none was raised).
int ioErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const IOException& e) {
        // Only IOException is caught; any other exception leaves the helper and fails the test.
        return e.ErrorNumber();
    }
    // Zero also means f returned normally, so a test that expects a failure must check for a
    // nonzero number.
    return 0;
}

// The expected file form is one length byte, then the bytes. For example, record("kept") is 0x04
// followed by "kept", 5 bytes in all. The count fits in one byte only for inputs under 256 bytes.
QByteArray record(const QByteArray& bytes) { return char(bytes.size()) + bytes; }

// -------------------------------------------------------------------------------------
// FolderItem

TEST(FolderItemTest, ChildParentAndName)
{
    const QString folder = pwtest::ScratchFolder();
    const FolderItem dir(folder);
    EXPECT_TRUE(dir.Exists());
    EXPECT_TRUE(platform::test::Directory(dir));

    // Child gives a pointer, and null for a name it refuses, so each later use is guarded by
    // ASSERT_NE.
    const auto prefs = dir.Child(pwtest::PrefsFileName());
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->NativePath(), folder + u'/' + pwtest::PrefsFileName());
    EXPECT_EQ(prefs->Name(), pwtest::PrefsFileName());
    EXPECT_FALSE(prefs->Exists());
    EXPECT_FALSE(platform::test::Directory(*prefs));
    writeFile(prefs->NativePath(), "x");
    EXPECT_TRUE(prefs->Exists());
    EXPECT_FALSE(platform::test::Directory(*prefs));
    ASSERT_NE(prefs->Parent(), nullptr);
    EXPECT_EQ(prefs->Parent()->NativePath(), folder);

    // The refused names are: empty, one holding a separator, the root alone, and one with an
    // embedded NUL. The length argument 3 keeps the NUL, where a plain literal would stop at it.
    for (const QString& bad : {QString(), QStringLiteral("a/b"), QStringLiteral("/"),
                               QString::fromUtf8("a\0b", 3)})
        EXPECT_EQ(dir.Child(bad), nullptr) << bad.toStdString();

    // The root has no parent. A child of the root, or of a folder given with a trailing slash,
    // gets exactly one separator.
    EXPECT_EQ(FolderItem(QStringLiteral("/")).Parent(), nullptr);
    EXPECT_EQ(FolderItem(QStringLiteral("/tmp")).Parent()->NativePath(), QStringLiteral("/"));
    EXPECT_EQ(FolderItem(QStringLiteral("/")).Child(QStringLiteral("tmp"))->NativePath(),
              QStringLiteral("/tmp"));
    EXPECT_EQ(FolderItem(folder + u'/').Child(QStringLiteral("a"))->NativePath(), folder + QStringLiteral("/a"));
}

// Each hostile name stands in a shell line as exactly one word naming exactly that file.
TEST(FolderItemTest, ShellPathIsOneWordForAnyName)
{
    // The whole path goes in single quotes, and each quote inside becomes '\'' (close, escaped
    // quote, reopen), so /tmp/it's turns into '/tmp/it'\''s'.
    EXPECT_EQ(FolderItem(QStringLiteral("/tmp/it's")).ShellPath(), QStringLiteral("'/tmp/it'\\''s'"));

    const QString names[] = {
        QStringLiteral("with blank"),  QStringLiteral("it's"),        QStringLiteral("''"),
        QStringLiteral("say \"hi\""),  QStringLiteral("$HOME"),       QStringLiteral("$(touch canary)"),
        QStringLiteral("`touch canary`"), QStringLiteral("a;touch canary"), QStringLiteral("*"),
        QStringLiteral("new\nline"),   QStringLiteral("back\\slash"), QStringLiteral("-n"),
        QStringLiteral("--help"),      QStringLiteral("a&b|c>d"),     QStringLiteral("tab\there"),
        QString::fromUtf8("h\xC3\xA9llo \xF0\x9F\x94\x91"),
    };
    Shell shell;
    for (const QString& name : names) {
        // A fresh folder for each name makes the entries check see only the file this name made. A
        // "canary" made by an expansion would show up as an extra entry.
        const QString folder = pwtest::ScratchFolder();
        const auto item = FolderItem(folder).Child(name);
        ASSERT_NE(item, nullptr);
        // printf %s writes the word with no newline added, so the output must equal the UTF-8
        // native path byte for byte. Any splitting, globbing or expansion would change it.
        shell.Execute(QStringLiteral("cd '%1' && printf %s ").arg(folder) + item->ShellPath());
        EXPECT_EQ(platform::test::ResultBytes(shell), item->NativePath().toUtf8()) << name.toStdString();
        // The redirection ": >" creates an empty file named by the word. Exit code 0 together with
        // a folder holding only that name shows the word named exactly that file.
        shell.Execute(QStringLiteral("cd '%1' && : > ").arg(folder) + item->ShellPath());
        EXPECT_EQ(shell.ExitCode(), 0) << name.toStdString();
        EXPECT_EQ(entries(folder), QStringList{name}) << name.toStdString();
    }
}

TEST(FolderItemTest, OpenAsPicture)
{
    const auto resources = GetApplicationBundleResources();
    ASSERT_NE(resources, nullptr);
    // The result of Child is used without a null check, which relies on the name being one Child
    // accepts.
    const auto logo = resources->Child(QStringLiteral("pondwhirl_logo_transparent_logo.png"))->OpenAsPicture();
    ASSERT_NE(logo, nullptr);
    EXPECT_GT(platform::test::Width(*logo), 0);
    EXPECT_GT(platform::test::Height(*logo), 0);

    const QString folder = pwtest::ScratchFolder();
    writeFile(folder + QStringLiteral("/not-a.png"), "plain text, no picture");
    // Content that is no picture, a missing file and a folder each give null rather than an empty
    // picture.
    EXPECT_EQ(FolderItem(folder + QStringLiteral("/not-a.png")).OpenAsPicture(), nullptr);
    EXPECT_EQ(FolderItem(folder + QStringLiteral("/missing.png")).OpenAsPicture(), nullptr);
    EXPECT_EQ(FolderItem(folder).OpenAsPicture(), nullptr);
}

TEST(FolderItemTest, ResourcesFolderBesideTheExecutable)
{
    const auto resources = GetApplicationBundleResources();
    ASSERT_NE(resources, nullptr);
    // The expected folder lies beside the executable's folder, and cleanPath folds the "..", so
    // the comparison is with a plain absolute path.
    EXPECT_EQ(resources->NativePath(),
              QDir::cleanPath(QCoreApplication::applicationDirPath() +
                              QStringLiteral("/../share/pondwhirl-downloader/Resources")));
    EXPECT_TRUE(platform::test::Directory(*resources));

    const QString saved = QCoreApplication::applicationName();
    // The guard puts the name back even when an assertion returns early. With the changed name no
    // resources folder is found.
    const auto restore = qScopeGuard([&] { QCoreApplication::setApplicationName(saved); });
    QCoreApplication::setApplicationName(QStringLiteral("no-such-application-pw"));
    EXPECT_EQ(GetApplicationBundleResources(), nullptr);
}

TEST(FolderItemTest, PreferencesFolderFollowsXdgConfigHomeAndIsCreated)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // Restores XDG_CONFIG_HOME on every way out, so later tests see the value they started with.
    const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", saved); });
    const auto current = SpecialFolderPreferences();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->NativePath(), pwtest::PreferencesFolder());

    // Three levels that do not exist yet: the call is expected to create the whole chain, not just
    // the last folder.
    const QString fresh = pwtest::ScratchFolder() + QStringLiteral("/not/yet/there");
    qputenv("XDG_CONFIG_HOME", fresh.toUtf8());
    const auto created = SpecialFolderPreferences();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->NativePath(), fresh);
    EXPECT_TRUE(QFileInfo(fresh).isDir());

    // With the variable unset, the folder falls back to .config under the home folder, and it is
    // made there too.
    qunsetenv("XDG_CONFIG_HOME");
    const auto fallback = SpecialFolderPreferences();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->NativePath(), QDir::homePath() + QStringLiteral("/.config"));
    EXPECT_TRUE(QFileInfo(fallback->NativePath()).isDir());

    // A regular file where the folder would go: it cannot be had.
    const QString blocker = pwtest::ScratchFolder() + QStringLiteral("/file");
    writeFile(blocker, "x");
    qputenv("XDG_CONFIG_HOME", (blocker + QStringLiteral("/config")).toUtf8());
    // A regular file stands in the middle of the path, so no folder can be made below it, and the
    // result is null.
    EXPECT_EQ(SpecialFolderPreferences(), nullptr);
}

// -------------------------------------------------------------------------------------
// The home folder when HOME does not give it

using pwtest::HomeCase;

// The home folder of this user's account entry, read here on its own.
QString accountEntryHome()
{
    // A 64 KiB buffer holds the entry's strings. A lookup error, no entry or a null home all give
    // an empty string, which the caller treats as "no home".
    std::vector<char> buffer(1 << 16);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    // decodeName turns the entry's bytes into a path the same way QFile does, so the comparison
    // with HOME is byte-faithful.
    return QFile::decodeName(found->pw_dir);
}

// Puts the account database back for the account's home when it goes.
auto realAccountHomeAfter()
{
    // nullopt puts back the real account lookup. The guard has to be kept in a named variable; a
    // discarded one would run at once.
    return qScopeGuard([] { platform::test::SetAccountHome(std::nullopt); });
}

// Each HomeCase's Apply puts HOME into one of the states listed in kNoHomeCases. Its home field
// tells whether HOME stays set, as checked below.
class WithoutHome : public ::testing::TestWithParam<HomeCase> {};

// The real account entry: HOME comes from it, for Qt and for the command lines alike.
// Nothing is written there.
TEST_P(WithoutHome, TheRunTakesTheAccountEntrysHomeForQtAndTheCommandLines)
{
    const QString account = accountEntryHome();
    // Without an absolute home in the entry there is nothing to compare against, so the case is
    // skipped rather than failed.
    if (account.isEmpty() || !QDir::isAbsolutePath(account))
        GTEST_SKIP() << "this user's account entry gives no home folder";
    const pwtest::EnvironmentGuard environment;
    const auto real = realAccountHomeAfter();
    // Cleared explicitly so the real entry is read even if an earlier test left an override in
    // place.
    platform::test::SetAccountHome(std::nullopt);
    GetParam().Apply();
    platform::RuntimeInit(0, nullptr);
    EXPECT_EQ(QString::fromLocal8Bit(qgetenv("HOME")), account);
    // QDir::homePath gives a cleaned path, so it is compared with the cleaned entry rather than
    // the raw string.
    EXPECT_EQ(QDir::homePath(), QDir::cleanPath(account));
    Shell shell;
    // The quotes around $HOME keep a home with blanks as one word, so the child shell reports it
    // whole.
    shell.Execute(QStringLiteral("printf %s \"$HOME\""));
    EXPECT_EQ(shell.Result(), account);
}

// An account home standing in for the real one: the preferences folder is made under it,
// never at the root; with none at all there is no preferences folder.
TEST_P(WithoutHome, ThePreferencesFolderIsTheAccountHomesConfigAndNeverAtTheRoot)
{
    const pwtest::EnvironmentGuard environment;
    const auto real = realAccountHomeAfter();
    // Unset so the preferences folder is derived from HOME alone.
    qunsetenv("XDG_CONFIG_HOME");
    // The blank in the folder name checks that the home is carried as one whole path.
    const QString account = pwtest::ScratchFolder() + QStringLiteral("/account home");
    ASSERT_TRUE(QDir().mkpath(account));
    platform::test::SetAccountHome(account);
    GetParam().Apply();
    platform::RuntimeInit(0, nullptr);
    EXPECT_EQ(QString::fromLocal8Bit(qgetenv("HOME")), account);
    const auto prefs = SpecialFolderPreferences();
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->NativePath(), account + QStringLiteral("/.config"));
    EXPECT_TRUE(QFileInfo(account + QStringLiteral("/.config")).isDir());

    // An entry with no home folder, or one that is not absolute: HOME stays as it was,
    // and no folder is made at the root.
    const bool rootHadConfig = QFileInfo::exists(QStringLiteral("/.config"));
    for (const QString& none : {QString(), QStringLiteral("relative/home")}) {
        SCOPED_TRACE(none.toStdString());
        platform::test::SetAccountHome(none);
        GetParam().Apply();
        platform::RuntimeInit(0, nullptr);
        // HOME is still set exactly when the case had set it, and either way it stays empty: no
        // relative or empty home is put in.
        EXPECT_EQ(qEnvironmentVariableIsSet("HOME"), GetParam().home.has_value());
        EXPECT_TRUE(qEnvironmentVariableIsEmpty("HOME"));
        // With no usable home the preferences folder is null rather than a folder made at the
        // root.
        EXPECT_EQ(SpecialFolderPreferences(), nullptr);
        EXPECT_EQ(QFileInfo::exists(QStringLiteral("/.config")), rootHadConfig);
    }
}

// The label names each instance, so a failure points at its case.
INSTANTIATE_TEST_SUITE_P(HomeFolder, WithoutHome, ::testing::ValuesIn(pwtest::kNoHomeCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A HOME that is set is kept, whatever the account entry says.
TEST(HomeFolder, ASetHomeIsKept)
{
    const auto real = realAccountHomeAfter();
    const QByteArray home = qgetenv("HOME");
    // Needs a non-empty HOME from the test run; the account home given below differs from it, so a
    // kept value is proved.
    ASSERT_FALSE(home.isEmpty());
    platform::test::SetAccountHome(pwtest::ScratchFolder());
    platform::RuntimeInit(0, nullptr);
    EXPECT_EQ(qgetenv("HOME"), home);
}

// -------------------------------------------------------------------------------------
// BinaryStream

TEST(BinaryStreamTest, WrittenStringReadsBackAndFileHoldsExactlyIt)
{
    // The keys cover 16 ASCII characters, empty, blanks at both ends (kept as they are), multibyte
    // UTF-8, and 255 bytes, the largest count one byte can hold.
    const QString keys[] = {
        QStringLiteral("0123456789abcdef"),
        QString(),
        QStringLiteral(" key with blanks "),
        QString::fromUtf8("\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87-\xC3\xBC\xC3\xB1\xC3\xAF-\xF0\x9F\x94\x91-key"),
        QString(255, u'k'),
    };
    const auto item = FolderItem(pwtest::ScratchFolder()).Child(pwtest::PrefsFileName());
    for (const QString& key : keys) {
        auto out = BinaryStream::Create(*item);
        out->WritePString(key);
        out->Close();
        // The file holds exactly the length byte and the UTF-8 bytes. The count is in bytes, not
        // characters.
        EXPECT_EQ(readAll(item->NativePath()), record(key.toUtf8())) << key.toStdString();

        auto in = BinaryStream::Open(*item);
        EXPECT_EQ(in->ReadPString(), key);
        in->Close();
    }
    // 16 ASCII characters: the length byte and the key, nothing more.
    auto out = BinaryStream::Create(*item);
    out->WritePString(QStringLiteral("ABCDEFGHIJKLMNOP"));
    out->Close();
    // 17 is 1 length byte plus 16 key bytes, with no header or padding.
    EXPECT_EQ(QFileInfo(item->NativePath()).size(), 17);
}

TEST(BinaryStreamTest, ShorterKeyReplacesLongerOneWhole)
{
    const auto item = FolderItem(pwtest::ScratchFolder()).Child(QStringLiteral("prefs"));
    // First 30 copies of 'e' (30 % 26 is 4), then 20 copies of 'u' (20 % 26 is 20). Size 21 shows
    // nothing of the longer key is left.
    for (const int length : {30, 20}) {
        auto out = BinaryStream::Create(*item);
        out->WritePString(QString(length, QLatin1Char(char('a' + length % 26))));
        out->Close();
    }
    EXPECT_EQ(readAll(item->NativePath()), record(QByteArray(20, 'a' + 20 % 26)));
    EXPECT_EQ(QFileInfo(item->NativePath()).size(), 21);
}

TEST(BinaryStreamTest, CreatedFileIsOwnerOnlyFromTheStart)
{
    const QString folder = pwtest::ScratchFolder();
    const auto item = FolderItem(folder).Child(QStringLiteral("prefs"));
    writeFile(item->NativePath(), record("an older key of some length"));
    // An older file that others can read: the new file must not take over its mode.
    ASSERT_EQ(::chmod(QFile::encodeName(item->NativePath()).constData(), 0644), 0);

    // Under umask 0 a plain create would give more than owner bits, and under 0277 it would lose
    // owner write. Getting 0600 in both cases needs the mode set explicitly.
    for (const mode_t mask : {mode_t(0), mode_t(0277)}) {
        // optional lets the umask guard end partway through the loop body, before the final stat.
        std::optional<pwtest::UmaskGuard> umask(std::in_place, mask);
        auto out = BinaryStream::Create(*item);
        out->WritePString(QStringLiteral("0123456789abcdef"));
        // Every file in the folder, the one being written included, is owner-only now.
        for (const QString& name : entries(folder)) {
            if (name == QStringLiteral("prefs"))
                continue;
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(folder + u'/' + name).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << name.toStdString() << " umask " << mask;
        }
        out->Close();
        umask.reset();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(item->NativePath()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << "umask " << mask;
        // After Close only prefs is left: the temporary was moved into place, not copied.
        EXPECT_EQ(entries(folder), QStringList{QStringLiteral("prefs")});
    }
}

TEST(BinaryStreamTest, StreamDroppedWithoutCloseLeavesTheOldFile)
{
    const QString folder = pwtest::ScratchFolder();
    const auto item = FolderItem(folder).Child(QStringLiteral("prefs"));
    writeFile(item->NativePath(), record("the old key 0123456"));
    {
        auto out = BinaryStream::Create(*item);
        out->WritePString(QStringLiteral("a new key abcdefghij"));
    }
    // Dropping the stream without Close keeps the old contents and removes the temporary.
    EXPECT_EQ(readAll(item->NativePath()), record("the old key 0123456"));
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("prefs")});

    const auto fresh = FolderItem(folder).Child(QStringLiteral("never-closed"));
    { auto out = BinaryStream::Create(*fresh); }
    EXPECT_FALSE(fresh->Exists());
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("prefs")});
}

// More than one length byte can count: refused, with nothing written, the old file intact.
TEST(BinaryStreamTest, StringOverLengthByteIsRefused)
{
    const QString folder = pwtest::ScratchFolder();
    const auto item = FolderItem(folder).Child(QStringLiteral("prefs"));
    writeFile(item->NativePath(), record("the old key 0123456"));
    // Both are 256 bytes in UTF-8 (é takes two bytes), one past what the length byte can count,
    // although the second has only 128 characters.
    const QString tooLong[] = {QString(256, u'k'), QString(128, QChar(0xE9))};  // 256 bytes both
    for (const QString& text : tooLong) {
        auto out = BinaryStream::Create(*item);
        const int error = ioErrorOf([&] { out->WritePString(text); });
        EXPECT_TRUE(error == EOVERFLOW || error == EINVAL) << error;
        EXPECT_EQ(out->LastErrorCode(), error);
        // Nothing reached the stream: closing it gives an empty file.
        out->Close();
        // Create had already replaced the old file, so closing after the refusal leaves an empty
        // file.
        EXPECT_EQ(readAll(item->NativePath()), QByteArray());
        // Puts the old key back so the drop case below starts from the same file.
        writeFile(item->NativePath(), record("the old key 0123456"));

        // And dropped after the error, as an exception through the caller does.
        {
            auto dropped = BinaryStream::Create(*item);
            EXPECT_NE(ioErrorOf([&] { dropped->WritePString(text); }), 0);
        }
        EXPECT_EQ(readAll(item->NativePath()), record("the old key 0123456"));
        EXPECT_EQ(entries(folder), QStringList{QStringLiteral("prefs")});
    }
}

TEST(BinaryStreamTest, CreateFailuresCarryTheErrorNumber)
{
    const QString folder = pwtest::ScratchFolder();
    writeFile(folder + QStringLiteral("/a-file"), "x");
    writeFile(folder + QStringLiteral("/existing"), record("kept"));
    QDir(folder).mkdir(QStringLiteral("a-folder"));
    // Each path lists every error number it may fail with, since the kernel and filesystem decide
    // among them.
    const struct {
        QString path;
        std::initializer_list<int> errors;
    } cases[] = {
        {folder + QStringLiteral("/missing/prefs"), {ENOENT}},
        {folder + QStringLiteral("/a-file/prefs"), {ENOTDIR}},
        {folder + QStringLiteral("/a-folder"), {EISDIR}},
        // Refused to root as well: a folder of the kernel's ("read-only" in a container).
        {QStringLiteral("/sys/pw-prefs"), {EACCES, EROFS, EPERM}},
    };
    for (const auto& c : cases) {
        const FolderItem item(c.path);
        const int error = ioErrorOf([&] { BinaryStream::Create(item); });
        EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), error), c.errors.end())
            << c.path.toStdString() << ": " << error;
        // The item passed to Create keeps the same number that the exception carried.
        EXPECT_EQ(item.LastErrorCode(), error) << c.path.toStdString();
    }
    // The failed creates leave the existing file and the folder's entries as they were.
    EXPECT_EQ(readAll(folder + QStringLiteral("/existing")), record("kept"));
    EXPECT_EQ(entries(folder), (QStringList{QStringLiteral("a-file"), QStringLiteral("a-folder"),
                                            QStringLiteral("existing")}));
}

// What stops the file from being put in place is reported, and the temporary goes.
TEST(BinaryStreamTest, CloseFailureIsReportedAndLeavesNoTemporary)
{
    const QString folder = pwtest::ScratchFolder();
    const auto item = FolderItem(folder).Child(QStringLiteral("prefs"));

    auto blocked = BinaryStream::Create(*item);
    blocked->WritePString(QStringLiteral("0123456789abcdef"));
    // A folder made where the file should go, after the write, so only Close can fail.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("prefs")));
    const int error = ioErrorOf([&] { blocked->Close(); });
    // Moving a file onto a folder may be refused with any of these numbers, depending on the
    // kernel.
    EXPECT_TRUE(error == EISDIR || error == ENOTEMPTY || error == EEXIST) << error;
    EXPECT_EQ(blocked->LastErrorCode(), error);
    EXPECT_TRUE(platform::test::Directory(*item));
    ASSERT_TRUE(QDir(folder).rmdir(QStringLiteral("prefs")));
    // Once the folder is removed nothing is left, so the failed Close removed the temporary.
    EXPECT_TRUE(entries(folder).isEmpty());
}

TEST(BinaryStreamTest, WriteErrorCarriesTheErrorNumber)
{
    const QString folder = pwtest::ScratchFolder();
    {
        // A file size limit of one byte: the key's write fails part-way, as on a full disk.
        const auto item = FolderItem(folder).Child(QStringLiteral("limited"));
        // The stream is created before the limit is set, so only the write meets it.
        auto out = BinaryStream::Create(*item);
        struct rlimit old {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // Ignoring SIGXFSZ makes the oversized write return EFBIG instead of ending the process.
        // The guard restores the limit and the handler when the block ends.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const auto restore = qScopeGuard([&] {
            ::setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        });
        struct rlimit tiny = old;
        // One byte lets at most the length byte through, so the key fails partway.
        tiny.rlim_cur = 1;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
        const int error = ioErrorOf([&] { out->WritePString(QStringLiteral("0123456789abcdef")); });
        EXPECT_EQ(error, EFBIG);
        EXPECT_EQ(out->LastErrorCode(), EFBIG);
    }
    // The stream was dropped at the brace without Close, and no file is left.
    EXPECT_TRUE(entries(folder).isEmpty());

    writeFile(folder + QStringLiteral("/prefs"), record("kept"));
    auto readOnly = BinaryStream::Open(FolderItem(folder + QStringLiteral("/prefs")));
    // A stream from Open is read-only: a write is refused with EBADF and the file is untouched.
    EXPECT_EQ(ioErrorOf([&] { readOnly->WritePString(QStringLiteral("x")); }), EBADF);
    EXPECT_EQ(readAll(folder + QStringLiteral("/prefs")), record("kept"));
}

TEST(BinaryStreamTest, OpenAndReadFailures)
{
    const QString folder = pwtest::ScratchFolder();
    const auto missing = FolderItem(folder).Child(QStringLiteral("missing"));
    EXPECT_EQ(ioErrorOf([&] { BinaryStream::Open(*missing); }), ENOENT);
    EXPECT_EQ(missing->LastErrorCode(), ENOENT);
    const FolderItem inFile(folder + QStringLiteral("/missing/prefs"));
    // A missing parent folder gives ENOENT too, not ENOTDIR.
    EXPECT_EQ(ioErrorOf([&] { BinaryStream::Open(inFile); }), ENOENT);
    EXPECT_EQ(inFile.LastErrorCode(), ENOENT);

    // A folder does not open for reading.
    const FolderItem aFolder(folder);
    EXPECT_EQ(ioErrorOf([&] { BinaryStream::Open(aFolder); }), EISDIR);
    EXPECT_EQ(aFolder.LastErrorCode(), EISDIR);
}

} // namespace

// In pwtest, where the table printer (support/printers.h) finds it.
namespace pwtest {
// An unnamed namespace inside pwtest keeps these types local to this file, while lookup in pwtest
// still finds them.
inline namespace {

enum class Kind { RegularFile, LinkToRegularFile, Folder, Fifo, LinkToFifo, Device, Socket };

struct OpenCase {
    const char* label;
    Kind kind;
    // Otherwise the error number the open or the read is expected to fail with.
    int error;   // 0: it opens and reads
};

} // namespace
} // namespace pwtest

namespace {

using pwtest::Kind;
using pwtest::OpenCase;

// Makes what the case names at path (a FIFO or a target it links to beside it); the FIFOs
// made, for a FifoWatch.
QStringList make(Kind kind, const QString& path)
{
    const QByteArray at = QFile::encodeName(path);
    // A link's target goes beside the path, under the same name with ".target" added.
    const QString target = path + QStringLiteral(".target");
    const QByteArray to = QFile::encodeName(target);
    switch (kind) {
    case Kind::RegularFile:
        writeFile(path, record("0123456789abcdef"));
        return {};
    case Kind::LinkToRegularFile:
        writeFile(target, record("0123456789abcdef"));
        EXPECT_EQ(::symlink(to.constData(), at.constData()), 0);
        return {};
    case Kind::Folder:
        EXPECT_TRUE(QDir().mkdir(path));
        return {};
    case Kind::Fifo:
        EXPECT_EQ(::mkfifo(at.constData(), 0600), 0);
        // The FIFOs made are returned so the watch can tell whether any was opened.
        return {path};
    case Kind::LinkToFifo:
        EXPECT_EQ(::mkfifo(to.constData(), 0600), 0);
        EXPECT_EQ(::symlink(to.constData(), at.constData()), 0);
        return {target};
    case Kind::Device:
        // Device is a symbolic link to /dev/zero, a character device that could be read endlessly.
        EXPECT_EQ(::symlink("/dev/zero", at.constData()), 0);
        return {};
    case Kind::Socket: {
        // Binding a Unix socket creates a socket file at the path. Closing the descriptor leaves
        // the file there.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        EXPECT_LT(size_t(at.size()), sizeof address.sun_path);
        // At most one byte short of the field is copied, so the zero-filled address always ends in
        // a NUL.
        std::memcpy(address.sun_path, at.constData(), std::min(size_t(at.size()), sizeof address.sun_path - 1));
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        return {};
    }
    }
    return {};
}

class OpenKinds : public ::testing::TestWithParam<OpenCase> {};

// Nothing but a regular file opens, and the open never waits: a FIFO with no writer, or a
// link to one, would otherwise block it for good. The FIFO stays as it was.
TEST_P(OpenKinds, OnlyARegularFileOpensAndNothingWaits)
{
    const OpenCase& c = GetParam();
    // Short, for the socket's address.
    const QString path = pwtest::ScratchFolder() + QStringLiteral("/p");
    const QStringList fifos = make(c.kind, path);
    const FolderItem item(path);
    // Starts at -1, so an open that never ran cannot pass as success (0).
    int error = -1;
    QString text;
    bool released = false;
    {
        const pwtest::FifoWatch watch(fifos);
        // text is set only when both the open and the read succeed; otherwise it stays empty.
        error = ioErrorOf([&] { text = BinaryStream::Open(item)->ReadPString(); });
        released = watch.released();
    }
    EXPECT_FALSE(released) << "the open waited on the FIFO";
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(item.LastErrorCode(), c.error);
    EXPECT_EQ(text, c.error == 0 ? QStringLiteral("0123456789abcdef") : QString());
    for (const QString& fifo : fifos) {
        struct stat status {};
        // lstat does not follow links, so the FIFO itself is checked, and a link's target by its
        // own path.
        ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode));
    }
}

// FIFOs, links to them and devices are refused with EINVAL, a socket with ENXIO and a folder with
// EISDIR. Only regular files and links to them read back the key.
INSTANTIATE_TEST_SUITE_P(BinaryStreamTest, OpenKinds,
                         ::testing::Values(OpenCase{"RegularFile", Kind::RegularFile, 0},
                                           OpenCase{"LinkToRegularFile", Kind::LinkToRegularFile, 0},
                                           OpenCase{"Folder", Kind::Folder, EISDIR},
                                           OpenCase{"Fifo", Kind::Fifo, EINVAL},
                                           OpenCase{"LinkToFifo", Kind::LinkToFifo, EINVAL},
                                           OpenCase{"Device", Kind::Device, EINVAL},
                                           OpenCase{"Socket", Kind::Socket, ENXIO}),
                         [](const auto& info) { return std::string(info.param.label); });

// A new file replaces whatever stands in its place but a folder, without opening it:
// a FIFO or a link (to a FIFO, to a file) goes, and what a link pointed to stays.
TEST(BinaryStreamTest, CreateReplacesAFifoOrALinkWithoutOpeningIt)
{
    // Device is included too: a link to it is replaced rather than written through.
    for (const Kind kind : {Kind::Fifo, Kind::LinkToFifo, Kind::LinkToRegularFile, Kind::Device}) {
        SCOPED_TRACE(int(kind));
        const QString folder = pwtest::ScratchFolder();
        const QString path = folder + QStringLiteral("/prefs");
        const QStringList fifos = make(kind, path);
        // The snapshot includes any link target, so the later comparison proves that no temporary
        // is left and that the target stays.
        const QStringList before = entries(folder);
        bool released = false;
        {
            const pwtest::FifoWatch watch(fifos);
            auto out = BinaryStream::Create(FolderItem(path));
            out->WritePString(QStringLiteral("a new key abcdefghij"));
            out->Close();
            released = watch.released();
        }
        EXPECT_FALSE(released) << "the store waited on the FIFO";
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
        // lstat shows a regular file at the path itself: a link was replaced, not followed.
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        EXPECT_EQ(readAll(path), record("a new key abcdefghij"));
        EXPECT_EQ(entries(folder), before);   // no temporary left, a link's target kept
        if (kind == Kind::LinkToRegularFile) {
            // The old target keeps its contents, so nothing was written through the link.
            EXPECT_EQ(readAll(path + QStringLiteral(".target")), record("0123456789abcdef"));
        }
    }
}

TEST(BinaryStreamTest, ReadTakesWhatTheFileHolds)
{
    // The cases: an empty file, a count of zero, a count of 5 with only "ab" following (it gives
    // what is there), extra bytes after the count (ignored), and an embedded NUL (kept).
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {QByteArray(), QString()},
        {QByteArray(1, '\0'), QString()},
        {QByteArray("\x05" "ab"), QStringLiteral("ab")},              // ends early
        {QByteArray("\x02" "abcdef"), QStringLiteral("ab")},          // the rest is ignored
        {QByteArray("\x03" "a\0b", 4), QString::fromUtf8("a\0b", 3)},
        {record("0123456789abcdef"), QStringLiteral("0123456789abcdef")},
    };
    const QString path = pwtest::ScratchFolder() + QStringLiteral("/prefs");
    for (const auto& c : cases) {
        writeFile(path, c.bytes);
        auto stream = BinaryStream::Open(FolderItem(path));
        // Hex in the message keeps unprintable bytes readable when a case fails.
        EXPECT_EQ(stream->ReadPString(), c.text) << c.bytes.toHex().constData();
    }
}

} // namespace
