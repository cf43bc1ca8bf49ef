#include "core/mod_Help.h"

#include <QFileInfo>
#include <QVariant>

#include "core/mod_Global_Messages.h"
#include "platform/Services.h"

QString gsHelpFile;

namespace {

constexpr int kHelpCommandContext = 2;  // Shell::showHelp: open the topic of a context id

}  // namespace

qint32 gHELP_HelpContextId(const QObject* object) {
    return object ? object->property(kHelpContextIdProperty).toInt() : 0;
}

void gHELP_SetHelpContextId(QObject* object, qint32 id) {
    if (object) object->setProperty(kHelpContextIdProperty, id);
}

void gHELP_ShowTopic(qint32 contextId) {
    if (gsHelpFile.isEmpty() || !QFileInfo(gsHelpFile).isFile()) {
        gGLOB_ShowMessage(2, 16, 48);
        return;
    }
    platform::shell().showHelp(gsHelpFile, kHelpCommandContext, contextId);
}

void gHELP_ResetHelp() {
    gsHelpFile.clear();
}
