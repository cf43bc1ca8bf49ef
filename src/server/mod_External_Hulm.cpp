#include "server/mod_External.h"

#include <QVariant>

#include "core/mod_ZarnInterface_Quoting.h"
#include "platform/Services.h"
#include "server/mod_ZarnInterface.h"

bool gEXT_ExecuteHulmSet(const QString& batch, int16_t flag) {
    gsLastExtCall = QStringLiteral("execute.hulm.set(") + gZINT_WrapInQuotes(batch) + QLatin1Char(',') +
                    QString::number(flag) + QStringLiteral(",0)");
    QVariant result;
    if (!gZINT_CallServer(QStringLiteral("oqxdllextint"), gsLastExtCall, 0, 0, result)) return false;
    bool isNumber = false;
    const QString answer = result.toString();
    const int value = answer.trimmed().toShort(&isNumber);
    if (isNumber && value == 0) return true;
    platform::dialogs().messageBox(QStringLiteral("HUlm error occurred : ") + answer,
                                   platform::BoxStyle::OkOnly, QStringLiteral("Calvoro"));
    return false;
}
