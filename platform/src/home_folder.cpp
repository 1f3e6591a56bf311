/*
 * Finds the account's home folder with the reentrant password lookup, or takes a test's value in
 * its place. HOME is filled from it only when HOME is unset or empty.
 */
#include "home_folder.h"

#include "testing_private.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace platform {

std::optional<QString> detail::accountHomeSeam;

namespace detail {

QString accountHome()
{
    if (accountHomeSeam)
        return *accountHomeSeam;
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // With no size known (sysconf gives -1), the buffer starts at 16384 bytes and doubles on
    // ERANGE until it reaches 1 MiB.
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    int error;
    // The entry's strings must fit the buffer: grown until they do, within reason.
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (error != 0 || !found || !found->pw_dir)
        return {};
    return QFile::decodeName(found->pw_dir);
}

void settleHomeFolder()
{
    if (!qEnvironmentVariableIsEmpty("HOME"))
        return;
    const QString home = accountHome();
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return;
    // A relative or empty answer leaves HOME unset, as the check above ensures.
    qputenv("HOME", QFile::encodeName(home));
}

} // namespace detail
} // namespace platform
