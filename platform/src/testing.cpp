/*
 * Gives tests what the layer keeps to itself: widget sizes and places, a popup menu's items, a
 * window's title and Qt window, a runner's raw output, and the seams for dialogs and the account
 * home. The widget readers give 0 or an empty string while a control has no widget yet; a progress
 * bar gives the value it would show instead.
 */
#include "platform/testing.h"

#include "platform/class_registry.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "quit_signals.h"
#include "testing_private.h"
#include "window_widget.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QProgressBar>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace platform::test {

// Reads private members of Window and Shell; resultBytes gives stdout_ as raw bytes, whereas
// Shell::Result decodes them as UTF-8.
struct Access {
    static QMainWindow* qtWindow(const Window& window) { return window.qtWindow_.get(); }
    static QByteArray resultBytes(const Shell& shell) { return shell.stdout_; }
};

namespace {
// The cast holds only because a PopupMenu's widget is a QComboBox; nullptr while the menu has
// none.
QComboBox* comboOf(const PopupMenu& menu) { return static_cast<QComboBox*>(menu.widget()); }
} // namespace

QStringList ClassRecordOrder()
{
    QStringList names;
    for (const auto& record : detail::ClassRecordsInOrder())
        names << record->fullName;
    return names;
}

Application* App() { return detail::AppObject(); }

// nullptr puts Qt's own dialogs back.
void SetDialogSeam(DialogSeam* seam) { detail::dialogSeam = seam; }

// nullopt hands the home folder back to the account database.
void SetAccountHome(std::optional<QString> folder) { detail::accountHomeSeam = std::move(folder); }

QString Text(const Clipboard&) { return QGuiApplication::clipboard()->text(); }

bool Directory(const FolderItem& item) { return QFileInfo(item.NativePath()).isDir(); }
int Width(const Picture& picture) { return picture.image().width(); }
int Height(const Picture& picture) { return picture.image().height(); }

int Left(const RectControl& control) { return control.widget() ? control.widget()->x() : 0; }
int Top(const RectControl& control) { return control.widget() ? control.widget()->y() : 0; }
int Width(const RectControl& control) { return control.widget() ? control.widget()->width() : 0; }
int Height(const RectControl& control) { return control.widget() ? control.widget()->height() : 0; }

void SetListIndex(PopupMenu& menu, int index)
{
    static_cast<QComboBox&>(menu.constructedWidget("popup menu")).setCurrentIndex(index);
}

int ListCount(const PopupMenu& menu)
{
    QComboBox* w = comboOf(menu);
    return w ? w->count() : 0;
}

QString List(const PopupMenu& menu, int row)
{
    QComboBox* w = comboOf(menu);
    return w ? w->itemText(row) : QString();
}

int ShownValue(const ProgressBar& bar)
{
    auto* shown = static_cast<QProgressBar*>(bar.widget());
    // With no widget, Value is clamped to 0..Maximum, and a negative Maximum counts as 0: Value
    // 150 with Maximum 100 gives 100, and Maximum -5 gives 0.
    return shown ? shown->value() : std::clamp(bar.Value(), 0, std::max(0, bar.Maximum()));
}

QString Title(const Window& window)
{
    QMainWindow* qt = Access::qtWindow(window);
    return qt ? qt->windowTitle() : QString();
}

int Width(const Window& window) { return window.content() ? window.content()->width() : 0; }
int Height(const Window& window) { return window.content() ? window.content()->height() : 0; }

QMainWindow* QtWindow(const Window& window) { return Access::qtWindow(window); }

QByteArray ResultBytes(const Shell& shell) { return Access::resultBytes(shell); }

// The start-up test expects the quit signals to do nothing after shut-down, and to reach its
// catcher again after this.
void RestoreQuitSignals() { detail::restoreQuitSignals(); }

} // namespace platform::test
