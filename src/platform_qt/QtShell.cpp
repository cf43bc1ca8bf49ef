#include "platform_qt/QtShell.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

#include "platform/SafeFile.h"

namespace platform {
namespace {

QClipboard* systemClipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

}  // namespace

OpenResult QtShell::showHelp(const QString& helpFile, int, int) {
    return openFile(helpFile);
}

OpenResult QtShell::openFile(const QString& path) {
    if (!isReadableRegularFile(path)) return OpenResult::FileMissing;
    // The desktop answers false when it has nothing to show a file with (no xdg-open, or a platform
    // without desktop services).
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()))
               ? OpenResult::Opened
               : OpenResult::NoViewer;
}

QString QtClipboard::text() const {
    const QClipboard* clipboard = systemClipboard();
    return clipboard ? clipboard->text() : QString();
}

void QtClipboard::setText(const QString& text) {
    if (QClipboard* clipboard = systemClipboard()) clipboard->setText(text);
}

}  // namespace platform
