// The fixed-column command line with which the server's development environment starts the
// editor for one form.
#include <QList>
#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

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

// What a column of the command line may hold. The first rules are those of the form identity: a line
// whose identity column breaks one names no form. The others keep each column where the server's
// environment writes it: a line that breaks one has had a blank lost or added at or before that
// column, and everything behind it has moved.
enum class ColumnRule {
    NotBlank,
    Digit,
    DigitOrBlank,
    LetterOrDigit,
    Version,
    Any,
    // Where the columns stand:
    Blank,
    TableName,
    FormType,
    AccessMode,
    TailSeparator,
};

struct LineColumn {
    int first;
    int width;
    const char* name;
    ColumnRule rule;
    const char* need = "";  // what an identity rule asks, for the message
};

bool mZINT_OfIdentity(const LineColumn& column) {
    return column.rule < ColumnRule::Blank;
}

// The form identity and the blanks between its columns. Whatever the server's environment writes in
// the identity is a form of its design tables; a line that cannot be one would open a form that
// exists nowhere and store rows under a key that no one asked for. The main table is held twice: as
// part of the identity, and where a lost blank moves the tail into its columns (no table's name
// holds the separator of the tail).
constexpr LineColumn kIdentityAndBlanks[] = {
    {1, 2, "package", ColumnRule::NotBlank, "a package"},
    {3, 1, "blank after the package", ColumnRule::Blank},
    {4, 3, "module", ColumnRule::NotBlank, "a module"},
    {7, 1, "blank after the module", ColumnRule::Blank},
    {8, 9, "form code", ColumnRule::NotBlank, "a form code"},
    {17, 1, "blank after the form code", ColumnRule::Blank},
    {18, 1, "form key language", ColumnRule::Digit, "a digit"},
    {19, 1, "blank after the form key language", ColumnRule::Blank},
    {20, 1, "linked language", ColumnRule::DigitOrBlank, "a digit or a blank"},
    {21, 1, "blank after the linked language", ColumnRule::Blank},
    {22, 1, "user language", ColumnRule::LetterOrDigit, "a letter or a digit"},
    {23, 1, "blank after the user language", ColumnRule::Blank},
    {24, 4, "version", ColumnRule::Version, "a number with a point, such as 7.0"},
    {28, 1, "blank after the version", ColumnRule::Blank},
    {29, 2, "release", ColumnRule::Any},
    {31, 1, "blank after the release", ColumnRule::Blank},
    {32, 4, "customization", ColumnRule::Any},
    {36, 1, "blank after the customization", ColumnRule::Blank},
    {37, 8, "main table", ColumnRule::Any},
    {37, 8, "main table", ColumnRule::TableName},
    {45, 1, "blank after the main table", ColumnRule::Blank},
};

// The columns behind the identity. After the ";" of an init argument in column 47 the form type is
// column 46 alone, the number stands in 48-50, and the access mode and its separator four columns
// further right, behind a blank in 51.
constexpr LineColumn kTail[] = {
    {46, 2, "form type", ColumnRule::FormType},
    {48, 1, "access mode", ColumnRule::AccessMode},
    {49, 1, "separator after the access mode", ColumnRule::TailSeparator},
};
constexpr LineColumn kTailBehindInitArgument[] = {
    {46, 1, "form type", ColumnRule::FormType},
    {51, 1, "blank after the init argument", ColumnRule::Blank},
    {48 + kInitArgumentShift, 1, "access mode", ColumnRule::AccessMode},
    {49 + kInitArgumentShift, 1, "separator after the access mode", ColumnRule::TailSeparator},
};

// Every column of a line with a rule, in the order of the line; shift: the init argument's.
std::vector<LineColumn> mZINT_LineColumns(int shift) {
    std::vector<LineColumn> all(std::begin(kIdentityAndBlanks), std::end(kIdentityAndBlanks));
    if (shift == 0) {
        all.insert(all.end(), std::begin(kTail), std::end(kTail));
    } else {
        all.insert(all.end(), std::begin(kTailBehindInitArgument), std::end(kTailBehindInitArgument));
    }
    return all;
}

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

bool mZINT_IsTailSeparator(const QString& value) {
    return value == QLatin1String(",") || value == QLatin1String(";");
}

// value: the column's text, padded with blanks; next: the column behind it, empty where the line ends.
bool mZINT_Satisfies(const QString& value, ColumnRule rule, const QString& next) {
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
        case ColumnRule::Blank:
            return value == QLatin1String(" ");
        case ColumnRule::TableName:
            return !value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char(';'));
        case ColumnRule::FormType:
            // A number, or blanks where the line names none (the form type then comes from the server).
            return std::all_of(value.begin(), value.end(),
                               [](QChar c) { return c == QLatin1Char(' ') || mZINT_IsAsciiDigit(c); });
        case ColumnRule::AccessMode:
            // A blank is the mode "edit" only where the separator or the line's end follows it.
            if (first == QLatin1Char(' ')) return next.isEmpty() || mZINT_IsTailSeparator(next);
            return first.isLetter();
        case ColumnRule::TailSeparator:
            return mZINT_IsTailSeparator(value);
    }
    return true;
}

// What a column that moved asks, told behind what it holds.
QString mZINT_PlacementNeed(const LineColumn& column, const QString& value) {
    switch (column.rule) {
        case ColumnRule::TableName:
            return QStringLiteral(" where a table's name or blanks are needed");
        case ColumnRule::FormType:
            return QStringLiteral(" where a number is needed");
        case ColumnRule::AccessMode:
            if (value == QLatin1String(" "))
                return QStringLiteral(
                    " where an access mode is needed (a blank only before \",\" or \";\", or at the line's "
                    "end)");
            if (mZINT_IsAsciiDigit(value.front()) || mZINT_IsTailSeparator(value))
                return QStringLiteral(" where an access mode is needed, not a digit, \",\" or \";\"");
            return QStringLiteral(" where an access mode is needed: a letter");
        case ColumnRule::TailSeparator:
            return QStringLiteral(" where \",\" or \";\" is needed");
        default:
            return {};
    }
}

QString mZINT_ColumnsText(int first, int width) {
    return width == 1 ? QStringLiteral("column %1").arg(first)
                      : QStringLiteral("columns %1-%2").arg(first).arg(first + width - 1);
}

QString mZINT_ColumnsText(const LineColumn& column) {
    return mZINT_ColumnsText(column.first, column.width);
}

// The verb after mZINT_ColumnsText: "column 48 holds", "columns 46-47 hold".
QString mZINT_Hold(int width) {
    return width == 1 ? QStringLiteral("holds") : QStringLiteral("hold");
}

// The demo line as the server's environment writes it, for the refusals of a line whose columns moved.
const QString kExampleLine =
    QStringLiteral("calvoro \"tc dem 1100m0001 2 2 2 7.0  b  dev  tcdem001  1n,Demo items\"");

}  // namespace

const QString gsMustStartFromZarn =
    QStringLiteral("This application must be started from within the Zarn Application");

QString gZINT_CommandLineRefusal(const QString& commandLine, const QString& developerSwitch) {
    if (commandLine == developerSwitch) return {};
    if (commandLine.size() <= developerSwitch.size()) return gsMustStartFromZarn;
    for (const LineColumn& column : kIdentityAndBlanks) {
        if (!mZINT_OfIdentity(column)) continue;
        const QString value = mZINT_FixedColumns(commandLine, column.first, column.width);
        const QString where = mZINT_ColumnsText(column) + QStringLiteral(" (") + QLatin1String(column.name) +
                              QStringLiteral(")");
        const QString hold = mZINT_Hold(column.width);
        if (mZINT_HasUnsafeCharacter(value))
            return QStringLiteral("The command line names no form: %1 %2 a quote or a control character.")
                .arg(where, hold);
        if (!mZINT_Satisfies(value, column.rule, {}))
            return QStringLiteral("The command line names no form: %1 %2 \"%3\" where %4 is needed.")
                .arg(where, hold, value, QLatin1String(column.need));
    }
    if (mZINT_HasUnsafeCharacter(gZINT_AccessModeOf(commandLine)))
        return QStringLiteral(
            "The command line names no form: its access mode is a quote or a control character.");
    return {};
}

QString gZINT_MovedColumnsRefusal(const QString& commandLine, int argumentCount,
                                  const QString& developerSwitch) {
    // No argument, the developer switch and a line too short to name a form are the start-up's to tell.
    if (argumentCount < 1 || commandLine == developerSwitch || commandLine.size() <= developerSwitch.size())
        return {};
    // Blanks up to the end are the line's end: a column behind them is one the line does not reach.
    QString line = commandLine;
    while (line.endsWith(QLatin1Char(' '))) line.chop(1);
    for (const LineColumn& column : mZINT_LineColumns(mZINT_InitArgumentShift(line))) {
        if (mZINT_OfIdentity(column)) continue;
        if (line.size() < column.first) break;
        const QString value = mZINT_FixedColumns(line, column.first, column.width);
        if (mZINT_Satisfies(value, column.rule, fixedtext::columns(line, column.first + column.width, 1)))
            continue;
        const bool unsafe = mZINT_HasUnsafeCharacter(value);
        // A tail moved into the main table's columns is shown as far as the line goes.
        const QString held = column.rule == ColumnRule::TableName
                                 ? fixedtext::columns(line, column.first, column.width)
                                 : value;
        const QString fault =
            QStringLiteral("%1, the %2, %3 %4%5")
                .arg(mZINT_ColumnsText(column), QLatin1String(column.name), mZINT_Hold(column.width),
                     mZINT_Held(held, unsafe), unsafe ? QString() : mZINT_PlacementNeed(column, value));
        const QString lastColumn = QString::number(column.first + column.width - 1);
        if (argumentCount == 1)
            return QStringLiteral(
                       "The command line's columns have moved: %1. A blank was lost or added at or before "
                       "column %2; give each column where the server's environment writes it, as in: %3")
                .arg(fault, lastColumn, kExampleLine);
        return QStringLiteral(
                   "The command line came as %1 arguments, which are joined with single blanks, so its "
                   "columns have moved: %2. Quote the whole line as one argument to keep its blanks, as in: "
                   "%3. Where it was quoted, a blank was lost or added at or before column %4.")
            .arg(QString::number(argumentCount), fault, kExampleLine, lastColumn);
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
