// The fixed-column command line with which the server's development environment starts the
// editor for one form.
#include <QList>
#include <algorithm>
#include <array>
#include <limits>

#include "core/FixedText.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "core/mod_Registry.h"
#include "platform/Services.h"
#include "server/mod_ZarnInterface.h"

QString gsAutomationClass = QStringLiteral("Zarn.Application");
int16_t giInitArgument = 0;

namespace {

QString gsCommandLine;

const QString kDefaultClass = QStringLiteral("Zarn.Application");
// Columns that move right by this much when column 47 holds the ";" of the init argument.
constexpr int kInitArgumentShift = 4;

// How far the access mode and the tail behind it stand right of columns 48 and 49.
int mZINT_InitArgumentShift(const QString& line) {
    return fixedtext::columns(line, 47, 1) == QLatin1String(";") ? kInitArgumentShift : 0;
}

// A fixed-width field: exactly width characters, blanks where the line has ended.
QString mZINT_FixedColumns(const QString& line, int firstColumn, int width) {
    return fixedtext::fit(fixedtext::columns(line, firstColumn, width), width);
}

int16_t mZINT_iLeadingWhole(const QString& text) {
    return static_cast<int16_t>(
        mZINT_lLeadingWhole(text, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// The main table is a package, a module and a table number: eight characters or none.
QString mZINT_MainTable(const QString& line) {
    const QString table = trimBlanks(fixedtext::columns(line, 37, 8));
    return table.size() == 8 ? table : QString();
}

// A one-character language in the machine settings overrides the command line's user language.
void mZINT_ApplyRegistryUserLanguage() {
    const QString language =
        trimBlanks(gREG_GetString(HKEY_LOCAL_MACHINE, gsProgramKey, QStringLiteral("UserLanguage"), {}));
    if (language.size() == 1) gsUserLanguage = language;
}

// The tail after the separator: a description, or after ";" an automation class up to the next
// comma and the description behind it.
void mZINT_ReadTail(const QString& line, const QString& separator, int tailColumn) {
    if (separator == QLatin1String(",")) {
        gsFormDescription = line.mid(tailColumn - 1);
        return;
    }
    if (separator != QLatin1String(";")) return;
    const qint32 classLength = mZINT_lLengthToComma(line, tailColumn);
    gsAutomationClass = line.mid(tailColumn - 1, classLength);
    const qsizetype afterClass = tailColumn - 1 + classLength;
    gsFormDescription = afterClass < line.size() ? line.mid(afterClass + 1) : QString();
}

bool mZINT_IsUnsafeCharacter(QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char('\'') || c.category() == QChar::Other_Control;
}

bool mZINT_HasUnsafeCharacter(const QString& value) {
    return std::any_of(value.begin(), value.end(), mZINT_IsUnsafeCharacter);
}

// A column's text for a message: in quotes, unless it holds what a message must not show.
QString mZINT_Held(const QString& value, bool unsafe) {
    return unsafe ? QStringLiteral("a quote or a control character") : QStringLiteral("\"%1\"").arg(value);
}

// What a column of the form identity may hold.
enum class ColumnRule { NotBlank, Digit, DigitOrBlank, LetterOrDigit, Version, Any };

struct IdentityColumn {
    int first;
    int width;
    const char* name;
    ColumnRule rule;
    const char* need;  // what the rule asks, for the message
};

// The columns that identify the form. Whatever the server's environment writes there is a form of
// its design tables; a line that cannot be one would open a form that exists nowhere and store rows
// under a key that no one asked for.
constexpr IdentityColumn kIdentityColumns[] = {
    {1, 2, "package", ColumnRule::NotBlank, "a package"},
    {4, 3, "module", ColumnRule::NotBlank, "a module"},
    {8, 9, "form code", ColumnRule::NotBlank, "a form code"},
    {18, 1, "form key language", ColumnRule::Digit, "a digit"},
    {20, 1, "linked language", ColumnRule::DigitOrBlank, "a digit or a blank"},
    {22, 1, "user language", ColumnRule::LetterOrDigit, "a letter or a digit"},
    {24, 4, "version", ColumnRule::Version, "a number with a point, such as 7.0"},
    {29, 2, "release", ColumnRule::Any, ""},
    {32, 4, "customization", ColumnRule::Any, ""},
    {37, 8, "main table", ColumnRule::Any, ""},
};

bool mZINT_IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool mZINT_IsVersion(const QString& text) {
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const auto digits = [](const QString& part) {
        return !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); });
    };
    return point > 0 && digits(text.left(point)) && digits(text.mid(point + 1));
}

bool mZINT_Satisfies(const QString& value, ColumnRule rule) {
    const QString trimmed = trimBlanks(value);
    const QChar first = value.isEmpty() ? QLatin1Char(' ') : value.front();
    switch (rule) {
        case ColumnRule::NotBlank:
            return !trimmed.isEmpty();
        case ColumnRule::Digit:
            return mZINT_IsAsciiDigit(first);
        case ColumnRule::DigitOrBlank:
            return first == QLatin1Char(' ') || mZINT_IsAsciiDigit(first);
        case ColumnRule::LetterOrDigit:
            return first.isLetterOrNumber();
        case ColumnRule::Version:
            return mZINT_IsVersion(trimmed);
        case ColumnRule::Any:
            return true;
    }
    return true;
}

// Whether each column of the form identity holds what its rule asks; the identity check names the
// first that does not.
bool mZINT_IdentityColumnsHold(const QString& line) {
    return std::all_of(
        std::begin(kIdentityColumns), std::end(kIdentityColumns), [&line](const IdentityColumn& column) {
            return mZINT_Satisfies(mZINT_FixedColumns(line, column.first, column.width), column.rule);
        });
}

QString mZINT_ColumnsText(int first, int width) {
    return width == 1 ? QStringLiteral("column %1").arg(first)
                      : QStringLiteral("columns %1-%2").arg(first).arg(first + width - 1);
}

QString mZINT_ColumnsText(const IdentityColumn& column) {
    return mZINT_ColumnsText(column.first, column.width);
}

// The verb after mZINT_ColumnsText: "column 48 holds", "columns 46-47 hold".
QString mZINT_Hold(int width) {
    return width == 1 ? QStringLiteral("holds") : QStringLiteral("hold");
}

// A number, or blanks where the line names none (the form type then comes from the server).
bool mZINT_IsFormType(const QString& value) {
    return std::all_of(value.begin(), value.end(),
                       [](QChar c) { return c == QLatin1Char(' ') || mZINT_IsAsciiDigit(c); });
}

bool mZINT_IsTailSeparator(const QString& value) {
    return value == QLatin1String(",") || value == QLatin1String(";");
}

// What the server's environment writes in the access mode's column, and so every mode a line is read
// with: anything but what a blank lost or added to its left moves there, a digit of the form type or
// the separator. A blank is a mode (edit) where the separator or the line's end follows it; before
// anything else it is the blank a line gained, with the mode a column further right.
bool mZINT_CanBeAccessMode(const QString& value, const QString& next) {
    if (value == QLatin1String(" ")) return next.isEmpty() || mZINT_IsTailSeparator(next);
    return !mZINT_IsAsciiDigit(value.front()) && !mZINT_IsTailSeparator(value);
}

// A column behind the form identity, as the server's environment fills it.
struct TailColumn {
    int first;
    int width;
    const char* name;
    const char* need;  // told after what the column holds
    // Told instead where the column holds blanks; null where the need says all.
    const char* blankNeed;
    // next: the column behind, empty where the line has ended.
    bool (*holds)(const QString& value, const QString& next);
};

// The form type, the access mode and the separator behind it; shift: the init argument's.
std::array<TailColumn, 3> mZINT_TailColumns(int shift) {
    return {{
        {46, shift == 0 ? 2 : 1, "form type", "where a number is needed", nullptr,
         [](const QString& value, const QString&) { return mZINT_IsFormType(value); }},
        {48 + shift, 1, "access mode", "where an access mode is needed, not a digit, \",\" or \";\"",
         "where an access mode is needed (a blank only before \",\" or \";\", or at the line's end)",
         mZINT_CanBeAccessMode},
        {49 + shift, 1, "separator after the access mode", "where \",\" or \";\" is needed", nullptr,
         [](const QString& value, const QString&) { return mZINT_IsTailSeparator(value); }},
    }};
}

constexpr std::size_t kAccessModeTail = 1;

// What a tail column holds where it cannot hold it, and what it needs ("column 48, the access mode,
// holds ..."); empty where the column holds what it may. refuseUnsafe: a quote or a control character
// in the column is refused too, and not shown.
QString mZINT_TailColumnFault(const TailColumn& column, const QString& line, bool refuseUnsafe) {
    const QString value = mZINT_FixedColumns(line, column.first, column.width);
    const bool unsafe = refuseUnsafe && mZINT_HasUnsafeCharacter(value);
    if (!unsafe && column.holds(value, fixedtext::columns(line, column.first + column.width, 1))) return {};
    const char* need = trimBlanks(value).isEmpty() && column.blankNeed ? column.blankNeed : column.need;
    return QStringLiteral("%1, the %2, %3 %4%5")
        .arg(mZINT_ColumnsText(column.first, column.width), QLatin1String(column.name),
             mZINT_Hold(column.width), mZINT_Held(value, unsafe),
             unsafe ? QString() : QStringLiteral(" ") + QLatin1String(need));
}

// The demo line as the server's environment writes it, for the refusals of a line whose columns moved.
const QString kExampleLine =
    QStringLiteral("calvoro \"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items\"");

// The refusal of a line that came as several arguments whose columns have moved; what: what the first
// moved column holds.
QString mZINT_MovedColumns(int argumentCount, const QString& what) {
    return QStringLiteral(
               "The command line came as %1 arguments, which are joined with single blanks, so its "
               "columns have moved: %2. Quote the whole line as one argument to keep its blanks, as in: %3")
        .arg(argumentCount)
        .arg(what, kExampleLine);
}

}  // namespace

const QString gsMustStartFromZarn =
    QStringLiteral("This application must be started from within the Zarn Application");

QString gZINT_CommandLineRefusal(const QString& commandLine, const QString& developerSwitch) {
    if (commandLine == developerSwitch) return {};
    if (commandLine.size() <= developerSwitch.size()) return gsMustStartFromZarn;
    for (const IdentityColumn& column : kIdentityColumns) {
        const QString value = mZINT_FixedColumns(commandLine, column.first, column.width);
        const QString where = mZINT_ColumnsText(column) + QStringLiteral(" (") + QLatin1String(column.name) +
                              QStringLiteral(")");
        const QString hold = mZINT_Hold(column.width);
        if (mZINT_HasUnsafeCharacter(value))
            return QStringLiteral("The command line names no form: %1 %2 a quote or a control character.")
                .arg(where, hold);
        if (!mZINT_Satisfies(value, column.rule))
            return QStringLiteral("The command line names no form: %1 %2 \"%3\" where %4 is needed.")
                .arg(where, hold, value, QLatin1String(column.need));
    }
    if (mZINT_HasUnsafeCharacter(gZINT_AccessModeOf(commandLine)))
        return QStringLiteral(
            "The command line names no form: its access mode is a quote or a control character.");
    return {};
}

QString gZINT_SplitCommandLineRefusal(const QString& commandLine, int argumentCount) {
    if (argumentCount < 1) return {};
    const int shift = mZINT_InitArgumentShift(commandLine);
    const std::array<TailColumn, 3> tail = mZINT_TailColumns(shift);
    if (argumentCount == 1) {
        // The line in one argument is read as the server's environment wrote it, save its access mode:
        // a blank lost or added to its left puts a digit of the form type or the separator there,
        // which would read as "edit". Where the blank has moved an identity column out of its rule,
        // the identity check names that column, nearer the blank; a quote or a control character is
        // its to tell too.
        const TailColumn& mode = tail[kAccessModeTail];
        if (commandLine.size() < mode.first || !mZINT_IdentityColumnsHold(commandLine)) return {};
        const QString fault = mZINT_TailColumnFault(mode, commandLine, false);
        if (fault.isEmpty()) return {};
        return QStringLiteral(
                   "The command line's columns have moved: %1. A blank was lost or added to the left of "
                   "column %2; give each column where the server's environment writes it, as in: %3")
            .arg(fault, QString::number(mode.first), kExampleLine);
    }
    // The blank behind each column of the form identity; a line past its end is blank there.
    for (const IdentityColumn& column : kIdentityColumns) {
        const int separator = column.first + column.width;
        const QString value = fixedtext::columns(commandLine, separator, 1);
        if (value.isEmpty() || value == QLatin1String(" ")) continue;
        return mZINT_MovedColumns(
            argumentCount,
            QStringLiteral("column %1, the blank after the %2, holds %3")
                .arg(separator)
                .arg(QLatin1String(column.name), mZINT_Held(value, mZINT_HasUnsafeCharacter(value))));
    }
    // Where the main table is blank, the tail may move into its columns: no table's name holds the
    // separator of the tail.
    const IdentityColumn& mainTable = kIdentityColumns[std::size(kIdentityColumns) - 1];
    const QString table = fixedtext::columns(commandLine, mainTable.first, mainTable.width);
    if (table.contains(QLatin1Char(',')) || table.contains(QLatin1Char(';')))
        return mZINT_MovedColumns(
            argumentCount,
            QStringLiteral("%1, the %2, %3 %4 where a table's name or blanks are needed")
                .arg(mZINT_ColumnsText(mainTable), QLatin1String(mainTable.name), mZINT_Hold(mainTable.width),
                     mZINT_Held(table, mZINT_HasUnsafeCharacter(table))));
    // A blank lost before the form type keeps every blank above and moves the tail one column left,
    // where the form type takes the access mode and the mode takes the separator.
    for (const TailColumn& column : tail) {
        // A line that ends before a column leaves it as the line in one argument does.
        if (commandLine.size() < column.first) break;
        const QString fault = mZINT_TailColumnFault(column, commandLine, true);
        if (!fault.isEmpty()) return mZINT_MovedColumns(argumentCount, fault);
    }
    return {};
}

int gZINT_AccessModeColumn(const QString& commandLine) {
    return 48 + mZINT_InitArgumentShift(commandLine);
}

QString gZINT_AccessModeOf(const QString& commandLine) {
    return mZINT_FixedColumns(commandLine, gZINT_AccessModeColumn(commandLine), 1);
}

// The identity ends up inside call texts and query conditions; a quote or a control character
// there would change what the server is asked, so such an identity is refused outright.
bool gZINT_IdentityIsSafe(const QString& source) {
    const QList<QPair<const QString*, const char*>> fields = {
        {&gsPackage, "package"},
        {&gsModule, "module"},
        {&gsFormCode, "form code"},
        {&gsFormKeyLanguage, "form key language"},
        {&gsLinkedLanguage, "linked language"},
        {&gsUserLanguage, "user language"},
        {&gsVersion, "version"},
        {&gsRelease, "release"},
        {&gsCustomization, "customization"},
        {&gsTableName, "main table"},
        {&gsAccessMode, "access mode"},
    };
    for (const auto& [value, name] : fields) {
        if (std::none_of(value->begin(), value->end(), mZINT_IsUnsafeCharacter)) continue;
        platform::dialogs().messageBox(
            QStringLiteral("The %1 cannot be used: its %2 holds a quote or a control character.")
                .arg(source, QLatin1String(name)),
            platform::BoxStyle::OkOnly | platform::BoxStyle::Critical, QStringLiteral("Calvoro"));
        return false;
    }
    return true;
}

void gZINT_SetCommandLine(const QString& commandLine) {
    gsCommandLine = commandLine;
}

const QString& gZINT_CommandLine() {
    return gsCommandLine;
}

qint32 mZINT_lLengthToComma(const QString& text, qint32 start) {
    if (start < 1 || start > text.size()) return 0;
    const qsizetype comma = text.indexOf(QLatin1Char(','), start - 1);
    return static_cast<qint32>((comma < 0 ? text.size() : comma) - (start - 1));
}

bool mZINT_ParseCommandLine() {
    QString line = gsCommandLine;
    if (line == gREG_DeveloperSwitch()) {
        // A developer starts the editor alone: the class is asked for and the form is picked later.
        gsAutomationClass = platform::dialogs().inputBox(QStringLiteral("Automation Class"),
                                                         QStringLiteral("Zarn Environment"),
                                                         QStringLiteral("Zarn.Application.runner"));
        line.clear();
    } else {
        gsAutomationClass = kDefaultClass;
    }

    gsPackage = mZINT_FixedColumns(line, 1, 2);
    gsModule = mZINT_FixedColumns(line, 4, 3);
    gsFormCode = trimBlanks(fixedtext::columns(line, 8, 9));
    gsFormKeyLanguage = mZINT_FixedColumns(line, 18, 1);
    gsLinkedLanguage = mZINT_FixedColumns(line, 20, 1);
    gsUserLanguage = fixedtext::columns(line, 22, 1);
    mZINT_ApplyRegistryUserLanguage();

    gsVersion = mZINT_FixedColumns(line, 24, 4);
    gsRelease = mZINT_FixedColumns(line, 29, 2);
    gsCustomization = mZINT_FixedColumns(line, 32, 4);
    gsTableName = mZINT_MainTable(line);
    giFormType = mZINT_iLeadingWhole(mZINT_FixedColumns(line, 46, 2));

    const int shift = mZINT_InitArgumentShift(line);
    giInitArgument = shift == 0 ? 0 : mZINT_iLeadingWhole(fixedtext::columns(line, 48, 3));
    gsAccessMode = mZINT_FixedColumns(line, 48 + shift, 1);
    mZINT_ReadTail(line, fixedtext::columns(line, 49 + shift, 1), 50 + shift);

    gGLOB_WriteLog(QStringLiteral("Table,userlang,header, configname, tools version: ") + gsTableName +
                   QStringLiteral(", ") + gsUserLanguage + QStringLiteral(",") + gsFormDescription +
                   QStringLiteral(",") + gsAutomationClass);
    return gZINT_IdentityIsSafe(QStringLiteral("command line"));
}
