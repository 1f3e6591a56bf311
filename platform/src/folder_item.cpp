/*
 * FolderItem holds one absolute path, with trailing slashes cut except for the root itself. Child,
 * Parent and Name work on the path string alone and never touch the disk; Exists and OpenAsPicture
 * ask the disk each time they are called. Two free functions find the preferences and resources
 * folders, answering null when the folder cannot be had.
 */
#include "platform/folder_item.h"

#include "file_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <utility>

namespace platform {

using detail::joinPath;

FolderItem::FolderItem(QString absolutePath) : path_(std::move(absolutePath))
{
    // "/tmp/x//" becomes "/tmp/x", while "/" stays "/" because the loop stops at one character.
    while (path_.size() > 1 && path_.endsWith(u'/'))
        path_.chop(1);
}

std::unique_ptr<FolderItem> FolderItem::Child(const QString& name) const
{
    // A slash would reach past this folder and a NUL would cut the encoded path short, so such
    // names give null.
    if (name.isEmpty() || name.contains(u'/') || name.contains(QChar(u'\0')))
        return nullptr;
    return std::make_unique<FolderItem>(joinPath(path_, name));
}

std::unique_ptr<FolderItem> FolderItem::Parent() const
{
    const qsizetype slash = path_.lastIndexOf(u'/');
    // The root, and a path with no slash, have no parent.
    if (slash < 0 || path_ == QStringLiteral("/"))
        return nullptr;
    // "/usr" has its slash at 0 and gives "/"; "/usr/lib" gives "/usr".
    return std::make_unique<FolderItem>(slash == 0 ? QStringLiteral("/") : path_.left(slash));
}

bool FolderItem::Exists() const { return QFileInfo::exists(path_); }

QString FolderItem::Name() const
{
    const qsizetype slash = path_.lastIndexOf(u'/');
    return slash < 0 ? path_ : path_.mid(slash + 1);
}

QString FolderItem::ShellPath() const
{
    QString quoted = path_;
    // Each quote closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

std::shared_ptr<Picture> FolderItem::OpenAsPicture() const
{
    QImage image;
    if (!image.load(path_))
        return nullptr;
    return std::make_shared<Picture>(image);
}

std::unique_ptr<FolderItem> SpecialFolderPreferences()
{
    // With no home known (not even from the account entry, see RuntimeInit), Qt would
    // answer /.config: no folder rather than one at the root.
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME") && qEnvironmentVariableIsEmpty("HOME"))
        return nullptr;
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // mkpath makes the folder when it is missing; a folder that cannot be made gives null.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QDir().mkpath(path))
        return nullptr;
    return std::make_unique<FolderItem>(path);
}

std::unique_ptr<FolderItem> GetApplicationBundleResources()
{
    const QString name = QCoreApplication::applicationName();
    const QString bin = QCoreApplication::applicationDirPath();
    if (name.isEmpty() || bin.isEmpty())
        return nullptr;
    // For the name x and bin /opt/x/bin, cleanPath gives /opt/x/share/x/Resources.
    const QString path = QDir::cleanPath(bin + QStringLiteral("/../share/") + name +
                                         QStringLiteral("/Resources"));
    if (!QFileInfo(path).isDir())
        return nullptr;
    return std::make_unique<FolderItem>(path);
}

} // namespace platform
