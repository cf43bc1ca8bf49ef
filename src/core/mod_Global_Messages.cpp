#include "core/mod_Global_Messages.h"

#include <QHash>
#include <QStringList>

#include "core/FixedText.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "platform/Services.h"

namespace {

const QString kApplicationTitle = QStringLiteral("Calvoro");
const QString kLineBreak = QStringLiteral("\r\n");

MessageHandler& handler() {
    static MessageHandler h;
    return h;
}

// Texts of warnings and errors, fetched once per run (empty answers included).
QHash<QString, QString>& messageCache() {
    static QHash<QString, QString> cache;
    return cache;
}

// Status texts by number, looked up once per run: the load shows one after every block it reads,
// and each look-up reads the settings' text cache. A text the server does not have comes back as its
// own code and is kept for the run too: asked for again at every block and every percent of a store,
// it would cost a call each time. Only a fetch that failed (empty) is asked for again.
QHash<int, QString>& statusCache() {
    static QHash<int, QString> cache;
    return cache;
}

struct Question {
    int number;
    const char* code;
    const char* titleLabel;  // nullptr: the box carries the application's title
};

constexpr Question kQuestions[] = {
    {1, "qvms0001", "qzfrm.DelGroup"}, {2, "qvms0002", "qzfrm.DelField"}, {3, "qvms0003", nullptr},
    {4, "qvms0004", "qzfrm.DelSpCmd"}, {5, "qvms0005", "qzfrm.DelSpCmd"}, {6, "qvms0006", "qzfrm.DelGroup"},
    {7, "qvms0007", "qzfrm.DelField"}, {8, "qvms0010", nullptr},          {9, "qvms0011", nullptr},
    {10, "qvms0012", nullptr},         {11, "qvms0013", nullptr},
};

struct CodeEntry {
    int number;
    const char* value;
};

constexpr CodeEntry kWarnings[] = {
    {2, "qvms0211"},  {3, "qvms0101"},  {4, "qvms0102"},  {5, "qvms0103"},  {6, "qvms0104"},
    {7, "qvms0110"},  {9, "qvms0105"},  {10, "qvms0106"}, {11, "qvms0107"}, {13, "qvms0108"},
    {14, "qvms0109"}, {15, "qvms0114"}, {16, "qvms0115"}, {17, "qvms0116"}, {18, "qvms0117"},
    {20, "qvms0119"}, {21, "qvms0120"}, {22, "qvms0121"}, {23, "qvms0122"}, {24, "qvms0123"},
    {25, "qvms0124"}, {26, "qvms0125"}, {27, "qvms0126"}, {28, "qvms0127"}, {29, "qvms0128"},
    {30, "qvms0129"}, {31, "qvms0130"}, {32, "qvms0131"}, {33, "qvms0132"}, {34, "qvms0133"},
    {35, "qvms0134"}, {36, "qvms0139"}, {37, "qvms0140"}, {38, "qvms0141"}, {39, "qvms0146"},
    {40, "qvms0148"},
};

constexpr CodeEntry kErrors[] = {
    {1, "qvms0201"},  {3, "qvms0212"},  {4, "qvms0202"},  {5, "qvms0203"},  {6, "qvms0204"},
    {9, "qvms0207"},  {10, "qvms0208"}, {11, "qvms0209"}, {13, "qvms0213"}, {14, "qvms0214"},
    {15, "qvms0217"}, {16, "qvms0218"}, {17, "lmdd0014"}, {18, "qvms0147"},
};

constexpr CodeEntry kStatusTexts[] = {
    {1, "qvms0401"}, {2, "qvms0402"}, {3, "qvms0403"},  {5, "qvms0405"},  {6, "qvms0406"},
    {7, "qvms0407"}, {8, "qvms0408"}, {10, "qvms0410"}, {11, "qvms0411"},
};

template <std::size_t N>
QString lookUp(const CodeEntry (&table)[N], int number) {
    for (const CodeEntry& e : table)
        if (e.number == number) return QString::fromLatin1(e.value);
    return {};
}

const Question* questionOf(int number) {
    for (const Question& q : kQuestions)
        if (q.number == number) return &q;
    return nullptr;
}

// Replaces the first occurrence of a placeholder; false when there is none.
bool replaceFirst(QString& text, const QString& placeholder, const QString& value) {
    const qsizetype at = text.indexOf(placeholder);
    if (at < 0) return false;
    text.replace(at, placeholder.size(), value);
    return true;
}

int displayMessage(const QString& text, int buttons, const QString& title, const QString& a1,
                   const QString& a2, const QString& a3, const QString& then = {}) {
    QString formatted = gGLOB_FormatMessage(text, a1, a2, a3);
    if (!then.isEmpty()) formatted += QLatin1Char(' ') + then;
    if (buttons == -1) {
        platform::dialogs().setStatusText(1, trimBlanks(formatted));
        return 0;
    }
    gbMessageShowing = true;
    const int answer = platform::dialogs().messageBox(trimBlanks(formatted), buttons,
                                                      title.isEmpty() ? kApplicationTitle : title);
    gbMessageShowing = false;
    // The answer stands even when the log cannot be written: a lost Yes would lose the user's choice.
    gGLOB_WriteLog(QStringLiteral("Message: ") + formatted);
    return answer;
}

// The code a question is known by: "qx" and its table value, or its number for one the table lacks.
QString questionCode(int number, const Question* question) {
    return question ? QStringLiteral("qx") + QString::fromLatin1(question->code)
                    : QStringLiteral("question %1").arg(number);
}

int showQuestion(int number, int buttons, const QString& a1, const QString& a2, const QString& a3) {
    const Question* question = questionOf(number);
    QString title;
    QString text;
    if (question) {
        if (question->titleLabel)
            title = gGLOB_MessageTexts()(MessageText::Label, QString::fromLatin1(question->titleLabel));
        text = gGLOB_MessageTexts()(MessageText::Question, QString::fromLatin1(question->code));
    }
    if (text.isEmpty()) {
        // A question the server lacks, or whose text it could not send (the failed call's box has said
        // so), is asked all the same, by its code with what it names behind it, as an unknown message is
        // shown. The buttons and the default are the caller's, never the text's: each answer the caller
        // acts on stays possible, and the user's answer is the one returned.
        text = questionCode(number, question);
        gGLOB_WriteLog(QStringLiteral("Question ") + text +
                       QStringLiteral(" has no text: its code is shown"));
    }
    return displayMessage(text, buttons, title, a1, a2, a3);
}

QString warningOrErrorText(int kind, int number) {
    const QString value = mGLOB_MessageCode(kind, number);
    if (value.isEmpty()) {
        gGLOB_WriteLog(QStringLiteral("No message of kind %1 number %2").arg(kind).arg(number));
        return {};
    }
    const QString code = QStringLiteral("qx") + value;
    auto cached = messageCache().constFind(code);
    if (cached != messageCache().constEnd()) return *cached;
    // Kept empty while it is fetched: a fetch that fails shows the failed call's box, which asks for
    // this same text, and then finds it empty instead of fetching it again without end.
    messageCache().insert(code, QString());
    const QString text = gGLOB_MessageTexts()(MessageText::Message, code);
    messageCache().insert(code, text);
    return text;
}

QString statusText(int number) {
    const auto cached = statusCache().constFind(number);
    if (cached != statusCache().constEnd()) return *cached;
    const QString value = lookUp(kStatusTexts, number);
    if (value.isEmpty()) return {};
    const QString code = QStringLiteral("qx") + value;
    const QString text = gGLOB_MessageTexts()(MessageText::Status, code);
    if (!text.isEmpty()) statusCache().insert(number, text);
    return text;
}

}  // namespace

StatusLine::StatusLine(int number) : number_(number) {
    if (!handler()) text_ = statusText(number);
}

void StatusLine::show(const QString& a1) const {
    if (handler()) {
        handler()(4, number_, -1, a1, QString(), QString());
        return;
    }
    displayMessage(text_, -1, QString(), a1, QString(), QString());
}

MessageTextSource& gGLOB_MessageTexts() {
    static MessageTextSource source("gGLOB_MessageTexts");
    return source;
}

void gGLOB_SetMessageHandler(MessageHandler h) {
    handler() = std::move(h);
}

void gGLOB_ResetMessageCache() {
    messageCache().clear();
    statusCache().clear();
}

QString mGLOB_MessageCode(int kind, int number) {
    if (kind == 2) return lookUp(kWarnings, number);
    if (kind == 3) return lookUp(kErrors, number);
    return {};
}

QString gGLOB_FormatMessage(const QString& source, const QString& a1, const QString& a2, const QString& a3) {
    QString text = source;
    // Neither replacement can form a new placeholder, so replacing all equals replacing one by one.
    text.replace(QStringLiteral("%n"), kLineBreak);
    text.replace(QStringLiteral("++"), kLineBreak);
    const QString percentS = QStringLiteral("%s");
    if (text.contains(percentS)) {
        if (replaceFirst(text, percentS, a1) && replaceFirst(text, percentS, a2))
            replaceFirst(text, percentS, a3);
        return text;
    }
    if (replaceFirst(text, QStringLiteral("%1$s"), a1)) {
        if (replaceFirst(text, QStringLiteral("%2$s"), a2)) replaceFirst(text, QStringLiteral("%3$s"), a3);
        return text;
    }
    if (!a1.isEmpty())
        return text + QLatin1Char(':') + a1 + QStringLiteral(", ") + a2 + QStringLiteral(", ") + a3;
    return text;
}

int gGLOB_ShowMessage(int kind, int number, int buttons, const QString& arg1, const QString& arg2,
                      const QString& arg3, const QString& then) {
    // Copies: an argument may be a caller's buffer that fetching the text from the server refills
    // (the text of a failed call, for one), and the box must show what it was asked to.
    const QString a1 = arg1;
    const QString a2 = arg2;
    const QString a3 = arg3;
    if (handler()) return handler()(kind, number, buttons, a1, a2, a3);
    switch (kind) {
        case 0:
            return showQuestion(number, buttons, a1, a2, a3);
        case 4:
            return displayMessage(statusText(number), buttons, QString(), a1, a2, a3);
        case 2:
        case 3:
            return displayMessage(warningOrErrorText(kind, number), buttons, QString(), a1, a2, a3, then);
        default:
            return 0;
    }
}
