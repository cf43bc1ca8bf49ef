#include "server/mod_ZarnGlobal_Texts.h"

#include <QSet>

#include "core/FixedText.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Registry.h"
#include "core/mod_ZarnInterface_Quoting.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_External_Texts.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnGlobal_RecordBuffer.h"

bool gbLabelMissingShown = false;

namespace {

const QString kFileMenuLabel = QStringLiteral("qzmnu.File");
// The server's answer to a message it does not have: the code, and these from the 16th character on.
const QString kUnknownMessageMark = QStringLiteral("??????????");
constexpr qsizetype kUnknownMarkColumn = 16;

bool isCachedKind(int16_t kind) {
    return kind == textkind::Message || kind == textkind::Label || kind == textkind::Question;
}

QString cachedText(const QString& code) {
    return gREG_GetString(HKEY_LOCAL_MACHINE, gZGLOB_TextCacheKey(), code, QString());
}

QString recordLengthText(const QString& layout) {
    try {
        int16_t length = 0;
        mZGLOB_RecordLength(layout, length);
        return QString::number(length);
    } catch (const LayoutLookupError&) {
        gGLOB_WriteLog(QStringLiteral("No record layout named ") + layout);
        return {};
    }
}

QString messageText(const QString& code) {
    QString text;
    gEXT_GetMessage(code, text);
    text = gZINT_CutAtNul(text);
    if (text.startsWith(code) && fixedtext::columns(text, kUnknownMarkColumn, 10) == kUnknownMessageMark)
        return code;
    return text;
}

// A text as the server answered it: none, with unread set, when the call failed (its box named the
// call and what the server said), so that the text may well exist.
struct TextAnswer {
    QString text;
    bool unread = false;
};

TextAnswer labelText(const QString& code) {
    QString text;
    int16_t length = 60;
    int16_t height = 1;
    const qsizetype codeWidth = gCALV_lDictFieldLength(QStringLiteral("qxlmd422"), QStringLiteral("clab"));
    const qint32 found = gEXT_GetLabel(QStringLiteral("qx"), fixedtext::fit(code, codeWidth), gsUserLanguage,
                                       text, length, height, 1, 11);
    if (found == kLabelCallFailed || found == kLabelDatabaseFailed) return {QString(), true};
    return {found == 0 ? text : QString()};
}

QString questionText(const QString& code) {
    QString text;
    if (!gEXT_GetQuestionVrc(QStringLiteral("qx"), code, 2, text)) return {};
    return gZINT_CutAtNul(text);
}

// The missing labels this run has written to the log.
QSet<QString>& loggedMissingLabels() {
    static QSet<QString> codes;
    return codes;
}

TextAnswer fetch(const QString& code, int16_t kind) {
    switch (kind) {
        case textkind::RecordLength:
            return {recordLengthText(code)};
        case textkind::Message:
            return {messageText(code)};
        case textkind::Label:
            return labelText(code);
        case textkind::Question:
            return {questionText(code)};
        default:
            return {};
    }
}

TextAnswer textOf(const QString& code, int16_t kind) {
    if (isCachedKind(kind)) {
        const QString cached = cachedText(code);
        if (!cached.isEmpty()) return {trimBlanks(cached)};
    }
    TextAnswer answer = fetch(code, kind);
    answer.text = trimBlanks(answer.text);
    // An unknown message answers with its own code; it may be known next time, so it is not kept.
    const bool keep =
        isCachedKind(kind) && !answer.text.isEmpty() && !(kind == textkind::Message && answer.text == code);
    if (keep) gREG_SetString(HKEY_LOCAL_MACHINE, gZGLOB_TextCacheKey(), code, answer.text);
    return answer;
}

}  // namespace

QString gZGLOB_TextCacheKey() {
    return gsProgramKey + QStringLiteral("\\Language.") + gsUserLanguage;
}

QString gZGLOB_GetText(const QString& code, int16_t kind) {
    return textOf(code, kind).text;
}

QString gZGLOB_GetLabel(const QString& code) {
    // The first caption of a run in a new language tells the user why start-up takes a while.
    if (code == kFileMenuLabel && cachedText(code).isEmpty()) gGLOB_ShowMessage(4, 3, -1);
    const TextAnswer answer = textOf(code, textkind::Label);
    if (!answer.text.isEmpty()) return answer.text;
    // A look-up whose call failed (its box named the call and what the server said) is no missing label.
    if (answer.unread) {
        gGLOB_WriteLog(QStringLiteral("Label ") + code +
                       QStringLiteral(" not read: the server's call failed"));
        return code;
    }
    // The box comes once a run; the log names every caption that shows its code instead, once.
    if (!loggedMissingLabels().contains(code)) {
        loggedMissingLabels().insert(code);
        gGLOB_WriteLog(QStringLiteral("Label ") + code +
                       QStringLiteral(" does not exist: its code is shown"));
    }
    if (!gbLabelMissingShown) {
        gGLOB_ShowMessage(3, 1, 48, code);
        gbLabelMissingShown = true;
    }
    return code;
}

void gZGLOB_BindMessageTexts() {
    gGLOB_MessageTexts().bind([](MessageText kind, const QString& code) {
        switch (kind) {
            case MessageText::Label:
                return gZGLOB_GetLabel(code);
            case MessageText::Question:
                return gZGLOB_GetText(code, textkind::Question);
            case MessageText::Status:
                return gZGLOB_GetText(code, textkind::Message);
            // A warning or error the server does not have is shown by its code, as a status text is:
            // its answer for one ("??????????" behind the code) tells the user nothing.
            case MessageText::Message:
                return messageText(code);
        }
        return QString();
    });
}

void gZGLOB_ResetTexts() {
    gbLabelMissingShown = false;
    loggedMissingLabels().clear();
}
