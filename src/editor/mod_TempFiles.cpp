/*
 * Clears away what the editor left in the tmp folder. Both clean-up runs hand plain names to the
 * one function that deletes, which tests the name and then the file itself. The icon run takes its
 * names from a global table, the debug run from a folder listing that a global flag guards.
 */
#include "editor/mod_TempFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "clipboard/mod_Clipboard.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"

namespace {

// Icon files keep their extension of four characters (the dot and three letters); the server knows
// them by the name without it.
constexpr qsizetype kExtensionLength = 4;

const QString kStylesheetName = QStringLiteral("cvr.xsl");

// Compares canonical paths, so links and different spellings of one folder count as equal. A
// missing folder has an empty canonical path; without the first test two missing folders would
// match.
bool isTempFolder(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(tempFolder()).canonicalFilePath();
}

}  // namespace

QString tempFolder() {
    return gCLIP_TempFolder();
}

bool isBareFileName(const QString& fileName) {
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")) return false;
    // Both separators count: a name written for another platform must not climb out either.
    return !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\')) &&
           !fileName.contains(QChar(0));
}

bool removeTempFile(const QString& fileName) {
    if (!isBareFileName(fileName)) {
        gGLOB_WriteLog(QStringLiteral("Temporary file left alone: ") + fileName);
        return false;
    }
    const QString path = QDir(tempFolder()).filePath(fileName);
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile()) return false;
    return QFile::remove(path);
}

void removeIconFiles(const RemoveFromServer& removeFromServer) {
    for (size_t i = 1; i < gaIconFiles.size(); ++i) {
        const IconFile& icon = gaIconFiles[i];
        if (!isBareFileName(icon.sFileName)) {
            gGLOB_WriteLog(QStringLiteral("Icon file left alone: ") + icon.sFileName);
            continue;
        }
        if (isTempFolder(icon.sLocalFolder)) removeTempFile(icon.sFileName);
        // The floor of 0 matters because left() with a negative length returns the whole text: a
        // name "ab" would give -2 and be sent as "ab". Names of up to four characters now give an
        // empty name and are not sent.
        const QString serverName =
            icon.sFileName.left(std::max<qsizetype>(0, icon.sFileName.size() - kExtensionLength));
        if (!serverName.isEmpty() && removeFromServer) removeFromServer(QString(), serverName);
    }
}

void removeDebugFiles() {
    if (!gbStylesheetWritten) return;
    removeTempFile(kStylesheetName);
    // The wildcard below also lets cvrabc.xml through; the expression wants digits, so cvr12.xml
    // goes and cvrabc.xml stays.
    static const QRegularExpression debugFile(QStringLiteral("^cvr[0-9]+\\.xml$"));
    const QStringList names =
        QDir(tempFolder()).entryList({QStringLiteral("cvr*.xml")}, QDir::Files | QDir::System);
    for (const QString& name : names)
        if (debugFile.match(name).hasMatch()) removeTempFile(name);
    gbStylesheetWritten = false;
}
