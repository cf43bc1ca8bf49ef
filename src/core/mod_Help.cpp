/*
 * Opens the help file at a topic and tells the user when that fails. gHELP_ShowTopic checks
 * gsHelpFile and hands it, or an empty path, to gHELP_OpenHelpFile, which asks the shell and turns
 * a missing file into a warning naming the places to look. Context ids are kept as a property on
 * the QObject they belong to.
 */
#include "core/mod_Help.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>

#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "platform/Services.h"

QString gsHelpFile;

namespace {

constexpr int kHelpCommandContext = 2;  // Shell::showHelp: open the topic of a context id
constexpr int kWarning = 2;
constexpr int kWarningNoHelpFile = 16;  // "qvms0115"
constexpr int kOkWarning = platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation;

QString helpFolder() {
    return gsBaseDir + QStringLiteral("/HELP");
}

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

// Where the user can put a help file: the files the start-up looked for, or the help folder.
QString soughtPlaces(const QString& helpFile) {
    QStringList places;
    if (!helpFile.isEmpty())
        places << helpFile;
    else
        places = gHELP_HelpFileCandidates(gsUserLanguage);
    // Only languages j and 2 have candidates; for the others the folder is named, so the brackets
    // are never empty.
    if (places.isEmpty()) places << helpFolder();
    for (QString& place : places) place = shownPath(place);
    return QStringLiteral(" (") + places.join(QStringLiteral(", ")) + u')';
}

}  // namespace

QStringList gHELP_HelpFileCandidates(const QString& language) {
    const QString folder = helpFolder() + u'/';
    if (language == QLatin1String("j"))
        return {folder + QStringLiteral("hlpcvrj0.chm"), folder + QStringLiteral("hlpcvr20.chm")};
    if (language == QLatin1String("2")) return {folder + QStringLiteral("hlpcvr20.chm")};
    return {};
}

void gHELP_OpenHelpFile(const QString& helpFile, int command, qint32 contextId) {
    // An empty path never reaches the shell; it takes the missing-file branch, where soughtPlaces
    // lists the candidates instead.
    const platform::OpenResult result = helpFile.isEmpty()
                                            ? platform::OpenResult::FileMissing
                                            : platform::shell().showHelp(helpFile, command, contextId);
    switch (result) {
        case platform::OpenResult::Opened:
            return;
        case platform::OpenResult::FileMissing:
            gGLOB_ShowMessage(kWarning, kWarningNoHelpFile, kOkWarning, soughtPlaces(helpFile));
            return;
        case platform::OpenResult::NoViewer:
            // This box bypasses gGLOB_ShowMessage, so an installed message handler does not see
            // it.
            platform::dialogs().messageBox(
                platform::openFailureText(result, QStringLiteral("The help file"), helpFile), kOkWarning,
                QStringLiteral("Calvoro"));
            return;
    }
}

qint32 gHELP_HelpContextId(const QObject* object) {
    // An object without the property gives an invalid QVariant, which converts to 0, the same
    // answer as for a null object.
    return object ? object->property(kHelpContextIdProperty).toInt() : 0;
}

void gHELP_SetHelpContextId(QObject* object, qint32 id) {
    if (object) object->setProperty(kHelpContextIdProperty, id);
}

void gHELP_ShowTopic(qint32 contextId) {
    // A file that went away since the start-up counts as none.
    const QString file = gsHelpFile.isEmpty() || !QFileInfo(gsHelpFile).isFile() ? QString() : gsHelpFile;
    // With a vanished file passed as empty, the warning lists the user language's candidates, not
    // the stale path.
    gHELP_OpenHelpFile(file, kHelpCommandContext, contextId);
}

void gHELP_ResetHelp() {
    gsHelpFile.clear();
}
