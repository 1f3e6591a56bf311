#pragma once
// A temporary folder that fills up: a tmpfs of a few pages mounted on a fresh folder.
// Mounting needs privileges (the tests run as root here and in CI); a test skips with
// the reason when it is refused. Unmounted when it goes, and the folder removed only
// once findmnt no longer lists it, so nothing is ever removed inside a mounted tmpfs.
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace pwtest {

class SmallTmpfs {
public:
    static constexpr qint64 kPage = 4096;

    explicit SmallTmpfs(int kilobytes) : path_(ScratchFolder() + QStringLiteral("/tmpfs"))
    {
        if (!QDir().mkpath(path_)) {
            why_ = "cannot make " + path_.toStdString();
            return;
        }
        const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0700";
        if (::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                    options.c_str()) != 0) {
            why_ = std::string("mounting a tmpfs needs privileges this run does not have (mount: ") +
                   std::strerror(errno) + ")";
            return;
        }
        mounted_ = true;
    }

    ~SmallTmpfs()
    {
        if (!mounted_)
            return;
        const QByteArray path = QFile::encodeName(path_);
        if (::umount2(path.constData(), 0) != 0) {
            ADD_FAILURE() << "umount " << path_.toStdString() << ": " << std::strerror(errno) << "; detached instead";
            ::umount2(path.constData(), MNT_DETACH);
        }
        if (Listed(path_)) {
            ADD_FAILURE() << path_.toStdString() << " is still mounted: left as it is";
            return;
        }
        QDir(path_).removeRecursively();
    }

    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    QString path() const { return path_; }

    // Fills it with a file of its own until no page is left, then gives back pages of
    // room; false when it could not.
    bool fill(qint64 pages = 0)
    {
        const QByteArray name = QFile::encodeName(path_ + QStringLiteral("/filler"));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(int(kPage), 'f');
        qint64 size = 0;
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), std::size_t(block.size()));
            if (n <= 0)
                break;
            size += n;
        }
        const bool full = errno == ENOSPC;
        const bool roomMade = size >= pages * kPage && ::ftruncate(fd, size - pages * kPage) == 0;
        ::close(fd);
        return full && roomMade;
    }

    // Whether findmnt lists path as a mount point (/proc/self/mounts when findmnt cannot
    // run).
    static bool Listed(const QString& path)
    {
        QProcess findmnt;
        findmnt.start(QStringLiteral("findmnt"), {QStringLiteral("--mountpoint"), path});
        if (findmnt.waitForFinished(10000) && findmnt.exitStatus() == QProcess::NormalExit)
            return findmnt.exitCode() == 0;
        QFile mounts(QStringLiteral("/proc/self/mounts"));
        if (!mounts.open(QIODevice::ReadOnly))
            return true;   // cannot tell: counted as mounted, so nothing is removed
        for (const QByteArray& line : mounts.readAll().split('\n'))
            if (line.split(' ').value(1) == QFile::encodeName(path))
                return true;
        return false;
    }

private:
    QString path_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace pwtest
