// The command line comes from whoever starts the editor. Its check and its parse must hold up under
// any text, and they must agree: a line that the check lets through parses into an identity that
// can name a form, with the access mode the check read.
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/FixedText.h"
#include "core/mod_Global_State.h"
#include "platform/Services.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// Answers every box with OK and every input box with nothing, as a person who cancels would.
class AnsweringDialogs : public platform::Dialogs {
  public:
    int messageBox(const QString&, int, const QString&) override { return platform::Ok; }
    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
    void setStatusText(int, const QString&) override {}
    void setMousePointer(int) override {}
    int mousePointer() const override { return 0; }
};

// The column a refusal of moved columns names, with what it holds; empty where the line is read.
QString movedFault(const QString& refusal) {
    const QString from = QStringLiteral("columns have moved: ");
    const qsizetype start = refusal.indexOf(from);
    if (start < 0) return {};
    return refusal.mid(start + from.size(),
                       refusal.indexOf(QLatin1String(". "), start) - start - from.size());
}

// A refusal shows what a column holds; a character that would show as nothing or as a blank, a
// control character among them, is named instead. A surrogate pair whole is one character a terminal
// shows.
bool showsEveryCharacter(const QString& refusal) {
    for (qsizetype i = 0; i < refusal.size(); ++i) {
        const QChar c = refusal.at(i);
        if (c.isHighSurrogate() && i + 1 < refusal.size() && refusal.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || (c.isSpace() && c != QLatin1Char(' ')) ||
            c.category() == QChar::Other_Format || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool isDigit(const QString& text) {
    return text.size() == 1 && text.front() >= QLatin1Char('0') && text.front() <= QLatin1Char('9');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        platform::install(std::make_unique<fake::MachineSettings>());
        platform::install(std::make_unique<AnsweringDialogs>());
        return true;
    }();
    (void)installed;
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString developerSwitch = QStringLiteral("-mopvald");
    const QString refusal = gZINT_CommandLineRefusal(line, developerSwitch);
    const QString accessMode = gZINT_AccessModeOf(line);
    require(accessMode.size() == 1);
    // One rule however the line came: in one argument and as several joined, the same column is named.
    const QString whole = gZINT_MovedColumnsRefusal(line, 1, developerSwitch);
    const QString split = gZINT_MovedColumnsRefusal(line, 2, developerSwitch);
    require(whole.isEmpty() ||
            whole.startsWith(QLatin1String("The command line's columns have moved: column")));
    require(split.isEmpty() || split.contains(QLatin1String("so its columns have moved: column")));
    require(movedFault(whole) == movedFault(split));
    for (const QString& told : {refusal, whole, split}) require(showsEveryCharacter(told));
    // A line let through has each column it reaches where the server's environment writes it: its
    // blanks where they belong, each column of the identity from its first character on, a main table
    // of eight characters or none, and in its access mode a letter, or a blank before the separator.
    // The columns are padded with blanks (U+0020), and only those are trimmed: other white space, a line
    // feed or a no-break space, is a character of its column, which the check of the identity judges.
    if (whole.isEmpty() && line.size() > developerSwitch.size()) {
        QString reached = line;
        while (reached.endsWith(QLatin1Char(' '))) reached.chop(1);
        const int modeColumn = gZINT_AccessModeColumn(line);
        QList<int> blanks{3, 7, 17, 19, 21, 23, 28, 31, 36, 45};
        if (modeColumn != 48) blanks << 51;
        for (const int column : blanks)
            require(column > reached.size() || reached.at(column - 1) == QLatin1Char(' '));
        const QList<QPair<int, int>> identity{{1, 2}, {4, 3}, {8, 9}, {24, 4}, {29, 2}, {32, 4}, {37, 8}};
        for (const auto& [first, width] : identity) {
            const QString value = reached.mid(first - 1, width);
            require(trimBlanks(value).isEmpty() || !value.startsWith(QLatin1Char(' ')));
        }
        if (reached.size() >= 37) {
            const qsizetype table = trimBlanks(reached.mid(36, 8)).size();
            require(table == 0 || table == 8);
        }
        if (modeColumn <= reached.size()) {
            const QChar next = modeColumn < reached.size() ? reached.at(modeColumn) : QLatin1Char(',');
            require(
                accessMode.front().isLetter() ||
                (accessMode == QLatin1String(" ") && (next == QLatin1Char(',') || next == QLatin1Char(';'))));
        }
    }

    gZINT_SetCommandLine(line);
    const bool parsed = mZINT_ParseCommandLine();
    if (!refusal.isEmpty() || line == developerSwitch) return 0;
    require(parsed);
    require(!trimBlanks(gsPackage).isEmpty() && !trimBlanks(gsModule).isEmpty() && !gsFormCode.isEmpty());
    require(isDigit(gsFormKeyLanguage));
    require(gsLinkedLanguage == QLatin1String(" ") || isDigit(gsLinkedLanguage));
    require(trimBlanks(gsVersion).contains(QLatin1Char('.')));
    for (const QChar c : trimBlanks(gsVersion))
        require(c == QLatin1Char('.') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')));
    require(gsAccessMode == accessMode);
    // The main table read is the one the check let through: its eight characters, or none.
    const QString table = trimBlanks(line.mid(36, 8));
    require(gsTableName == (table.size() == 8 ? table : QString()));
    return 0;
}
