#include "server/mod_External.h"

#include <QStringList>
#include <QVariant>
#include <limits>

#include "core/FixedText.h"
#include "core/mod_Global_State.h"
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
    if (isNumber && value == kHulmFormStoredElsewhere) {
        platform::dialogs().messageBox(
            QStringLiteral("Another editor has stored form ") + gsPackage + gsModule + gsFormCode +
                QStringLiteral(" since it was opened here. Nothing was stored, so that the other editor's "
                               "changes are not overwritten.\r\nOpen the form again to go on from what "
                               "is stored now."),
            platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation, QStringLiteral("Calvoro"));
        return false;
    }
    platform::dialogs().messageBox(QStringLiteral("HUlm error occurred : ") + answer,
                                   platform::BoxStyle::OkOnly, QStringLiteral("Calvoro"));
    return false;
}

std::optional<int32_t> gEXT_GetFormStamp() {
    QStringList arguments;
    for (const QString& value : {fixedtext::padded(gsPackage, 2), fixedtext::padded(gsModule, 3), gsFormCode,
                                 fixedtext::padded(gsFormLanguage, 1), fixedtext::padded(gsVersion, 4),
                                 fixedtext::padded(gsRelease, 2), fixedtext::padded(gsCustomization, 4)})
        arguments << ext::text(value);
    gsLastExtCall = ext::callText(QStringLiteral("get.form.stamp"), arguments);
    if (!ext::run(ext::kLibExtInt)) return std::nullopt;
    const auto stamp = ext::returnNumber(0, std::numeric_limits<int32_t>::max());
    if (!stamp) return std::nullopt;
    return *stamp;
}
