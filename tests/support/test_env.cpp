/*
 * Builds and restores the scripted test environment. ScriptedFolders makes home, config, curl,
 * scratch and runtime folders under one root, writes a .curlrc aimed at kClosedPort and points
 * HOME, XDG_CONFIG_HOME, CURL_HOME and XDG_RUNTIME_DIR at them; its EnvironmentGuard member is
 * built before the constructor body runs, so it records the environment before those changes and
 * restores it when the object goes. ScratchFolder hands out numbered folders under the root that
 * SetScratchRoot sets. UmaskGuard and TmpdirTable also restore what they change when destroyed,
 * and AtEachTestEnd hooks run in the order they were added.
 */
#include "support/test_env.h"

#include "platform/runtime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// EnvironmentGuard walks this array to see every variable, including those Qt's getters cannot
// list.
extern char** environ;

namespace pwtest {

void ResumeAfterQuit(int argc, char** argv)
{
    platform::RuntimeInit(argc, argv);
    // Queued before exec, the zero-delay exit makes the application's own loop start and return at
    // once, which clears the quit Qt had pending.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

namespace {

QString& scratchRoot()
{
    // Empty until SetScratchRoot or ScratchFolder's fallback sets it.
    static QString root;
    return root;
}

std::vector<std::function<void()>>& testEndHooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

} // namespace

void AtEachTestEnd(std::function<void()> hook) { testEndHooks().push_back(std::move(hook)); }

void detail::RunTestEndHooks()
{
    for (const auto& hook : testEndHooks())
        hook();
}

QString PreferencesFolder() { return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")); }
QString CurlHome() { return QString::fromLocal8Bit(qgetenv("CURL_HOME")); }

QString ScratchFolder()
{
    // A process without a test main (a benchmark) gets a root that lives as long as it.
    if (scratchRoot().isEmpty()) {
        static QTemporaryDir fallback;
        scratchRoot() = fallback.path();
    }
    // Numbers are tried from 1: with scratch-1 and scratch-2 already present, the call makes and
    // returns scratch-3.
    for (int n = 1;; ++n) {
        const QString path = scratchRoot() + QStringLiteral("/scratch-%1").arg(n);
        if (!QFileInfo::exists(path) && QDir().mkpath(path))
            return path;
    }
}

void detail::SetScratchRoot(const QString& folder) { scratchRoot() = folder; }

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString PrefsFileName() { return QStringLiteral("Pondwhirl Downloader Prefs"); }

// The length is a single byte before the key, so key "abc" gives the bytes 0x03 'a' 'b' 'c'.
QByteArray PrefsRecord(const QByteArray& key) { return QByteArray(1, static_cast<char>(key.size())) + key; }

QByteArray CurlConfig(std::uint16_t port) { return "connect-to = \"::127.0.0.1:" + QByteArray::number(port) + "\"\n"; }

bool WriteCurlConfig(const QString& dir, std::uint16_t port)
{
    QDir().mkpath(dir);
    QFile rc(dir + QStringLiteral("/.curlrc"));
    const QByteArray line = CurlConfig(port);
    // True only when the file opened, every byte was written and the flush succeeded.
    return rc.open(QIODevice::WriteOnly | QIODevice::Truncate) && rc.write(line) == line.size() && rc.flush();
}

void SetHeadlessLoopbackVariables()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The network stays on 127.0.0.1: no proxy may take a request elsewhere.
    for (const char* var : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy",
                            "no_proxy", "NO_PROXY", "ftp_proxy", "FTP_PROXY"})
        qunsetenv(var);
}

EnvironmentGuard::EnvironmentGuard()
{
    // Entries with no '=', or with '=' first (eq <= 0), are skipped, so they are neither saved nor
    // restored.
    for (char** e = environ; e && *e; ++e) {
        const QByteArray entry(*e);
        const qsizetype eq = entry.indexOf('=');
        if (eq > 0)
            saved_.emplace(entry.left(eq), entry.mid(eq + 1));
    }
}

EnvironmentGuard::~EnvironmentGuard()
{
    // Names are gathered first and unset only afterwards, because unsetenv changes environ while
    // it is being walked.
    std::vector<QByteArray> added;
    for (char** e = environ; e && *e; ++e) {
        const QByteArray entry(*e);
        const qsizetype eq = entry.indexOf('=');
        if (eq > 0 && !saved_.count(entry.left(eq)))
            added.push_back(entry.left(eq));
    }
    for (const QByteArray& name : added)
        ::unsetenv(name.constData());
    // qgetenv returns empty for an unset variable, so the isSet check is what restores a saved
    // empty value that was removed.
    for (const auto& [name, value] : saved_)
        if (qgetenv(name.constData()) != value || !qEnvironmentVariableIsSet(name.constData()))
            ::setenv(name.constData(), value.constData(), 1);
}

UmaskGuard::UmaskGuard(mode_t mask) : old_(::umask(mask)) {}

UmaskGuard::~UmaskGuard() { ::umask(old_); }

ScriptedFolders::ScriptedFolders(const QString& parent)
{
    // A temporary root of its own is removed along with own_; a parent that was given is left in
    // place.
    if (parent.isEmpty()) {
        own_ = std::make_unique<QTemporaryDir>();
        if (!own_->isValid())
            throw std::runtime_error("cannot make a temporary folder");
        root_ = own_->path();
    } else {
        root_ = parent;
    }
    for (const QString& folder : {home(), preferences(), curlHome(), scratch(), runtime()})
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot make " + folder.toStdString());
    // Qt wants the runtime folder owner-only, and says so on every start when there is none.
    ::chmod(QFile::encodeName(runtime()).constData(), 0700);
    // Aimed at a port nothing listens on, curl fails at once until a test points it at a fake
    // service.
    if (!WriteCurlConfig(curlHome(), kClosedPort))
        throw std::runtime_error("cannot write a .curlrc in " + curlHome().toStdString());
    qputenv("HOME", home().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", preferences().toLocal8Bit());
    qputenv("CURL_HOME", curlHome().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime().toLocal8Bit());
}

ScriptedFolders::~ScriptedFolders() = default;

QString ScriptedFolders::home() const { return root_ + QStringLiteral("/home"); }
QString ScriptedFolders::preferences() const { return root_ + QStringLiteral("/config"); }
QString ScriptedFolders::curlHome() const { return root_ + QStringLiteral("/curl"); }
QString ScriptedFolders::scratch() const { return root_ + QStringLiteral("/scratch"); }
QString ScriptedFolders::runtime() const { return root_ + QStringLiteral("/runtime"); }

bool ScriptedFolders::storeKey(const QByteArray& key) const
{
    QFile file(prefsFile());
    const QByteArray bytes = PrefsRecord(key);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

TmpdirTable::TmpdirTable()
{
    // Each table makes its own fresh scratch folder for the plain file and the 0555 folder that
    // the cases name.
    const QString folder = ScratchFolder();
    const QString file = folder + QStringLiteral("/a-file");
    readOnly_ = folder + QStringLiteral("/read-only");
    ready_ = QFile(file).open(QIODevice::WriteOnly) && QDir().mkdir(readOnly_) &&
             ::chmod(QFile::encodeName(readOnly_).constData(), 0555) == 0;
    cases_ = {
        {"a folder", folder, folder},
        {"unset", std::nullopt, QStringLiteral("/tmp")},
        {"empty", QString(), QStringLiteral("/tmp")},
        {"a regular file", file, QString()},
        {"a folder that does not exist", folder + QStringLiteral("/missing"), QString()},
        {"a folder no one can make folders in", QStringLiteral("/proc"), QString()},
    };
    // Permissions do not stop root.
    if (::geteuid() != 0)
        cases_.push_back({"a folder that cannot be written", readOnly_, QString()});
}

// Makes the folder writable again so its scratch folder can be removed.
TmpdirTable::~TmpdirTable() { ::chmod(QFile::encodeName(readOnly_).constData(), 0755); }

void TmpdirTable::Apply(const Case& c)
{
    if (c.tmpdir)
        qputenv("TMPDIR", QFile::encodeName(*c.tmpdir));
    else
        qunsetenv("TMPDIR");
}

QStringList TmpdirTable::FoldersAtRoot()
{
    // Hidden and System widen the match to dot-named and special entries named shell-*.
    return QDir(QStringLiteral("/")).entryList({QStringLiteral("shell-*")}, QDir::Dirs | QDir::Hidden | QDir::System);
}

} // namespace pwtest
