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
int16_t mZINT_iLeadingWhole(const QString& text) {
    return static_cast<int16_t>(
        mZINT_lLeadingWhole(text, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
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

// A character that a message in quotes would show as nothing or as a blank: white space other than
// the blank, a format character (a zero-width space, a byte order mark), or half of a character that
// a column's edge cut in two.
bool mZINT_IsInvisible(const QString& text, qsizetype at) {
    const QChar c = text.at(at);
    if (c.isHighSurrogate()) return at + 1 >= text.size() || !text.at(at + 1).isLowSurrogate();
    if (c.isLowSurrogate()) return at == 0 || !text.at(at - 1).isHighSurrogate();
    return (c.isSpace() && c != QLatin1Char(' ')) || c.category() == QChar::Other_Format;
}

QString mZINT_CodePoint(QChar c) {
    return QStringLiteral("U+") +
           QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// What a user is told an invisible character is.
QString mZINT_InvisibleName(QChar c) {
    switch (c.unicode()) {
        case 0x00A0:
            return QStringLiteral("a no-break space");
        case 0x202F:
            return QStringLiteral("a narrow no-break space");
        case 0x200B:
            return QStringLiteral("a zero-width space");
        case 0xFEFF:
            return QStringLiteral("a byte order mark");
        case 0x00AD:
            return QStringLiteral("a soft hyphen");
        default:
            break;
    }
    if (c.isSurrogate()) return QStringLiteral("half of a character");
    if (c.isSpace()) return QStringLiteral("a space other than the blank");
    return QStringLiteral("an invisible character");
}

// A column's text for a message: in quotes, unless it holds what a message must not show. A character
// that would show as nothing or as a blank is named by its code point: one alone as "U+00A0 (a no-break
// space)", one among others as <U+00A0> in the quoted text.
QString mZINT_Held(const QString& value, bool unsafe) {
    if (unsafe) return QStringLiteral("a quote or a control character");
    if (value.size() == 1 && mZINT_IsInvisible(value, 0))
        return QStringLiteral("%1 (%2)").arg(mZINT_CodePoint(value.front()),
                                             mZINT_InvisibleName(value.front()));
    QString shown;
    for (qsizetype i = 0; i < value.size(); ++i)
        shown += mZINT_IsInvisible(value, i)
                     ? QLatin1Char('<') + mZINT_CodePoint(value.at(i)) + QLatin1Char('>')
                     : QString(value.at(i));
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

// What a column of the command line may hold.
enum class ColumnRule {
    NotBlank,
    Digit,
    DigitOrBlank,
    LetterOrDigit,
    Version,
    Any,
    Blank,
    TableName,
    FormType,
    AccessMode,
    TailSeparator,
};

// What a line that breaks a rule has done. NamesNoForm: the column stands where it should, but what it
// holds cannot be part of a form's identity. Moved: a blank was lost or added at or before the column,
// and everything behind it has moved.
enum class RuleBroken { NamesNoForm, Moved };

constexpr RuleBroken mZINT_Breaking(ColumnRule rule) {
    switch (rule) {
        case ColumnRule::NotBlank:
        case ColumnRule::Digit:
        case ColumnRule::DigitOrBlank:
        case ColumnRule::LetterOrDigit:
        case ColumnRule::Version:
        case ColumnRule::Any:
            return RuleBroken::NamesNoForm;
        case ColumnRule::Blank:
        case ColumnRule::TableName:
        case ColumnRule::FormType:
        case ColumnRule::AccessMode:
        case ColumnRule::TailSeparator:
            return RuleBroken::Moved;
    }
    return RuleBroken::Moved;
}

// Whether a column is one of the form's identity, which ends up in call texts and in the key of the
// stored design: it holds no quote or control character, and, as the server's environment writes it,
// it begins in its first column (a blank there is one added at or before it).
enum class ColumnPart { Identity, Placement };

struct LineColumn {
    int first;
    int width;
    const char* name;
    ColumnRule rule;
    ColumnPart part;
    const char* need = "";  // what a rule that names no form asks, for the message

    constexpr int last() const { return first + width - 1; }
    constexpr int next() const { return first + width; }
};

// The columns of the identity. Whatever the server's environment writes there is a form of its design
// tables; a line that cannot be one would open a form that exists nowhere and store rows under a key
// that no one asked for.
constexpr LineColumn kPackage{1, 2, "package", ColumnRule::NotBlank, ColumnPart::Identity, "a package"};
constexpr LineColumn kModule{4, 3, "module", ColumnRule::NotBlank, ColumnPart::Identity, "a module"};
constexpr LineColumn kFormCode{8, 9, "form code", ColumnRule::NotBlank, ColumnPart::Identity, "a form code"};
constexpr LineColumn kFormKeyLanguage{
    18, 1, "form key language", ColumnRule::Digit, ColumnPart::Identity, "a digit 0-9"};
constexpr LineColumn kLinkedLanguage{
    20, 1, "linked language", ColumnRule::DigitOrBlank, ColumnPart::Identity, "a digit 0-9 or a blank"};
constexpr LineColumn kUserLanguage{
    22, 1, "user language", ColumnRule::LetterOrDigit, ColumnPart::Identity, "a letter or a digit 0-9"};
constexpr LineColumn kVersion{24,
                              4,
                              "version",
                              ColumnRule::Version,
                              ColumnPart::Identity,
                              "a number of digits 0-9 with a point (such as 7.0)"};
constexpr LineColumn kRelease{29, 2, "release", ColumnRule::Any, ColumnPart::Identity};
constexpr LineColumn kCustomization{32, 4, "customization", ColumnRule::Any, ColumnPart::Identity};
// A package, a module and a table number: eight characters, or blanks for none. No table's name holds
// the separator of the tail, which a lost blank moves into these columns where the table is blank.
constexpr LineColumn kMainTable{37, 8, "main table", ColumnRule::TableName, ColumnPart::Identity};

// The columns behind the identity. After a ";" in column 47 (an init argument) the form type is column
// 46 alone, the number stands in 48-50, and the access mode and its separator stand behind a blank,
// kInitArgumentShift columns further right.
constexpr LineColumn kFormType{46, 2, "form type", ColumnRule::FormType, ColumnPart::Placement};
constexpr int kInitArgumentMarkerColumn = kFormType.last();
constexpr LineColumn kAccessMode{48, 1, "access mode", ColumnRule::AccessMode, ColumnPart::Placement};
constexpr LineColumn kTailSeparator{49, 1, "separator after the access mode", ColumnRule::TailSeparator,
                                    ColumnPart::Placement};
// Where the access mode stands without one. Not checked: read as far as it is a number (none reads 0).
constexpr LineColumn kInitNumber{kAccessMode.first, 3, "init argument", ColumnRule::Any,
                                 ColumnPart::Placement};
// The number and the blank behind it.
constexpr int kInitArgumentShift = kInitNumber.width + 1;

constexpr LineColumn mZINT_Shifted(LineColumn column, int shift) {
    column.first += shift;
    return column;
}

constexpr LineColumn mZINT_BlankAt(int column, const char* name) {
    return {column, 1, name, ColumnRule::Blank, ColumnPart::Placement};
}

// The identity's columns and the blanks between them, in the order of the line. With the tail's below,
// these are the one list of the line's columns: the checks and the reading of a line go by them.
constexpr LineColumn kColumns[] = {
    kPackage,         mZINT_BlankAt(kPackage.next(), "blank after the package"),
    kModule,          mZINT_BlankAt(kModule.next(), "blank after the module"),
    kFormCode,        mZINT_BlankAt(kFormCode.next(), "blank after the form code"),
    kFormKeyLanguage, mZINT_BlankAt(kFormKeyLanguage.next(), "blank after the form key language"),
    kLinkedLanguage,  mZINT_BlankAt(kLinkedLanguage.next(), "blank after the linked language"),
    kUserLanguage,    mZINT_BlankAt(kUserLanguage.next(), "blank after the user language"),
    kVersion,         mZINT_BlankAt(kVersion.next(), "blank after the version"),
    kRelease,         mZINT_BlankAt(kRelease.next(), "blank after the release"),
    kCustomization,   mZINT_BlankAt(kCustomization.next(), "blank after the customization"),
    kMainTable,       mZINT_BlankAt(kMainTable.next(), "blank after the main table"),
};
constexpr LineColumn kTail[] = {kFormType, kAccessMode, kTailSeparator};
constexpr LineColumn kTailBehindInitArgument[] = {
    {kFormType.first, 1, kFormType.name, kFormType.rule, kFormType.part},
    mZINT_BlankAt(kInitNumber.next(), "blank after the init argument"),
    mZINT_Shifted(kAccessMode, kInitArgumentShift),
    mZINT_Shifted(kTailSeparator, kInitArgumentShift),
};

// How far the access mode and the tail behind it stand right of where they stand without an init
// argument.
int mZINT_InitArgumentShift(const QString& line) {
    return fixedtext::columns(line, kInitArgumentMarkerColumn, 1) == QLatin1String(";") ? kInitArgumentShift
                                                                                        : 0;
}

// Every column of a line with a rule, in the order of the line; shift: the init argument's.
std::vector<LineColumn> mZINT_LineColumns(int shift) {
    std::vector<LineColumn> all(std::begin(kColumns), std::end(kColumns));
    if (shift == 0) {
        all.insert(all.end(), std::begin(kTail), std::end(kTail));
    } else {
        all.insert(all.end(), std::begin(kTailBehindInitArgument), std::end(kTailBehindInitArgument));
    }
    return all;
}

// A column as a fixed-width field: exactly its width, blanks where the line has ended.
QString mZINT_FixedColumns(const QString& line, const LineColumn& column) {
    return fixedtext::fit(fixedtext::columns(line, column.first, column.width), column.width);
}

// A column as far as the line reaches into it.
QString mZINT_Reached(const QString& line, const LineColumn& column) {
    return fixedtext::columns(line, column.first, column.width);
}

// The main table: eight characters, or none.
QString mZINT_MainTable(const QString& line) {
    const QString table = trimBlanks(mZINT_Reached(line, kMainTable));
    return table.size() == kMainTable.width ? table : QString();
}

bool mZINT_IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool mZINT_IsVersion(const QString& text) {
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const auto digits = [](const QString& part) {
        return !part.isEmpty() && std::all_of(part.begin(), part.end(), mZINT_IsAsciiDigit);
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
            return first.isLetter() || mZINT_IsAsciiDigit(first);
        case ColumnRule::Version:
            return mZINT_IsVersion(trimmed);
        case ColumnRule::Any:
            return true;
        case ColumnRule::Blank:
            return value == QLatin1String(" ");
        case ColumnRule::TableName:
            return (trimmed.isEmpty() || trimmed.size() == value.size()) &&
                   !value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char(';'));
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
            return QStringLiteral(" where a table's name of eight characters or blanks are needed");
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
    // A line whose columns moved would be read as another form: whoever checks a line checks that too.
    if (QString moved = gZINT_MovedColumnsRefusal(commandLine, 1, developerSwitch); !moved.isEmpty())
        return moved;
    for (const LineColumn& column : kColumns) {
        if (column.part != ColumnPart::Identity) continue;
        const QString value = mZINT_FixedColumns(commandLine, column);
        const QString where = mZINT_ColumnsText(column) + QStringLiteral(" (") + QLatin1String(column.name) +
                              QStringLiteral(")");
        const QString hold = mZINT_Hold(column.width);
        const bool unsafe = mZINT_HasUnsafeCharacter(value);
        if (unsafe || (mZINT_Breaking(column.rule) == RuleBroken::NamesNoForm &&
                       !mZINT_Satisfies(value, column.rule, {})))
            return QStringLiteral("The command line names no form: %1 %2 %3%4.")
                .arg(where, hold, mZINT_Held(value, unsafe),
                     unsafe ? QString()
                            : QStringLiteral(" where %1 is needed").arg(QLatin1String(column.need)));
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
        if (line.size() < column.first) break;
        const QString value = mZINT_FixedColumns(line, column);
        // The server's environment writes each column of the identity from its first character on.
        const bool aligned = column.part != ColumnPart::Identity || !value.startsWith(QLatin1Char(' ')) ||
                             trimBlanks(value).isEmpty();
        const bool placed = mZINT_Breaking(column.rule) != RuleBroken::Moved ||
                            mZINT_Satisfies(value, column.rule, fixedtext::columns(line, column.next(), 1));
        if (aligned && placed) continue;
        const bool unsafe = mZINT_HasUnsafeCharacter(value);
        // A tail moved into the main table's columns is shown as far as the line goes.
        const QString held = column.rule == ColumnRule::TableName ? mZINT_Reached(line, column) : value;
        const QString need = unsafe     ? QString()
                             : !aligned ? QStringLiteral(", with a blank before its first character")
                                        : mZINT_PlacementNeed(column, value);
        const QString fault = QStringLiteral("%1, the %2, %3 %4%5")
                                  .arg(mZINT_ColumnsText(column), QLatin1String(column.name),
                                       mZINT_Hold(column.width), mZINT_Held(held, unsafe), need);
        const QString lastColumn = QString::number(column.last());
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
    return kAccessMode.first + mZINT_InitArgumentShift(commandLine);
}

QString gZINT_AccessModeOf(const QString& commandLine) {
    return mZINT_FixedColumns(commandLine, mZINT_Shifted(kAccessMode, mZINT_InitArgumentShift(commandLine)));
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

    gsPackage = mZINT_FixedColumns(line, kPackage);
    gsModule = mZINT_FixedColumns(line, kModule);
    gsFormCode = trimBlanks(mZINT_Reached(line, kFormCode));
    gsFormKeyLanguage = mZINT_FixedColumns(line, kFormKeyLanguage);
    gsLinkedLanguage = mZINT_FixedColumns(line, kLinkedLanguage);
    gsUserLanguage = mZINT_Reached(line, kUserLanguage);
    mZINT_ApplyRegistryUserLanguage();

    gsVersion = mZINT_FixedColumns(line, kVersion);
    gsRelease = mZINT_FixedColumns(line, kRelease);
    gsCustomization = mZINT_FixedColumns(line, kCustomization);
    gsTableName = mZINT_MainTable(line);
    giFormType = mZINT_iLeadingWhole(mZINT_FixedColumns(line, kFormType));

    const int shift = mZINT_InitArgumentShift(line);
    giInitArgument = shift == 0 ? 0 : mZINT_iLeadingWhole(mZINT_Reached(line, kInitNumber));
    gsAccessMode = mZINT_FixedColumns(line, mZINT_Shifted(kAccessMode, shift));
    const LineColumn separator = mZINT_Shifted(kTailSeparator, shift);
    mZINT_ReadTail(line, mZINT_Reached(line, separator), separator.next());

    gGLOB_WriteLog(QStringLiteral("Table,userlang,header, configname, tools version: ") + gsTableName +
                   QStringLiteral(", ") + gsUserLanguage + QStringLiteral(",") + gsFormDescription +
                   QStringLiteral(",") + gsAutomationClass);
    return gZINT_IdentityIsSafe(QStringLiteral("command line"));
}
