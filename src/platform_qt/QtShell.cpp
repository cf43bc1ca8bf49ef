#include "platform_qt/QtShell.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace platform {
namespace {

QClipboard* systemClipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

}  // namespace

bool QtShell::showHelp(const QString& helpFile, int, int) {
    return openFile(helpFile);
}

bool QtShell::openFile(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo file(path);
    if (!file.isFile()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

QString QtClipboard::text() const {
    const QClipboard* clipboard = systemClipboard();
    return clipboard ? clipboard->text() : QString();
}

void QtClipboard::setText(const QString& text) {
    if (QClipboard* clipboard = systemClipboard()) clipboard->setText(text);
}

}  // namespace platform
