/*
 * Turns typed parameters into the text of a server call and the server's answer back into typed
 * values. Each look-up stores its text in gsLastExtCall, sends it through ext::run or
 * gZINT_FirstCall, reads the out-arguments by position and then converts gvExtCallResult.
 * Positions count from 1 over the arguments of the text, so the argument list, the AnswerShape and
 * the gZINT_GetOut calls have to be changed together. Both globals are overwritten by the next
 * look-up, so a result has to be converted before another call is made.
 */
#include "server/mod_External.h"

#include <QStringList>
#include <limits>

#include "core/mod_DesignDefinitions_Quotes.h"
#include "core/mod_Global_State.h"
#include "core/mod_ZarnInterface_Quoting.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_ZarnInterface.h"

// ext::run takes no text of its own and sends whatever stands here, so the assignment has to come
// before the run.
QString gsLastExtCall;
QVariant gvExtCallResult;

namespace ext {

QString text(const QString& value) {
    return gZINT_QuoteString(value);
}

// Goes into the call text without quotes, unlike text and blanks.
QString number(qint64 value) {
    return QString::number(value);
}

// A negative count is treated as 0 and gives a quoted empty literal. blanks(4) is the quoted form
// of four spaces.
QString blanks(int count) {
    return gZINT_QuoteString(QString(std::max(count, 0), QLatin1Char(' ')));
}

// The width is looked up in the dictionary at each call, so the placeholder follows the registered
// length of the column and no number has to be kept here.
QString columnBlanks(const QString& layout, const QString& column) {
    return blanks(gCALV_lDictFieldLength(layout, column));
}

// Joins the arguments as they are, with no quoting and no blanks, so each has to be encoded
// already by text, number or blanks. The name f with the arguments 1 and 2 gives f(1,2), and an
// empty list gives f().
QString callText(const QString& name, const QStringList& arguments) {
    return name + QLatin1Char('(') + arguments.join(QLatin1Char(',')) + QLatin1Char(')');
}

// On false the caller must stop before using the converters below: gvExtCallResult holds the value
// of the last successful call, which would then be taken for this one's.
bool run(const QString& library, const AnswerShape& shape) {
    return gZINT_CallServer(library, gsLastExtCall, shape, gvExtCallResult);
}

// Reading through the string form treats the number 0 and the text "0" alike. The range is tested
// on the 64-bit value before the cast, so nothing is cut off: with the 16-bit limits, "40000"
// gives nullopt and not a wrapped number.
std::optional<qint32> wholeNumber(const QVariant& value, qint32 low, qint32 high) {
    const std::optional<qint64> whole = gZINT_WholeNumber(value.toString());
    if (!whole || *whole < low || *whole > high) return std::nullopt;
    return static_cast<qint32>(*whole);
}

std::optional<qint32> returnNumber(qint32 low, qint32 high) {
    return wholeNumber(gvExtCallResult, low, high);
}

namespace {
// The wrappers outside this namespace reach these limits as ext::kInt16Low and ext::kInt16High, as
// slotList does.
constexpr qint32 kInt16Low = std::numeric_limits<int16_t>::min();
constexpr qint32 kInt16High = std::numeric_limits<int16_t>::max();
}  // namespace

// An empty optional is not equal to 0, so an unreadable or out-of-range return value counts as not
// ok.
bool zeroOk() {
    return returnNumber(kInt16Low, kInt16High) == 0;
}

// An empty optional also differs from 0, so a return value of 40000, outside the 16-bit range,
// gives true here although value16 makes it 0.
bool nonZero() {
    return returnNumber(kInt16Low, kInt16High) != 0;
}

// Gives 0 both for a real 0 and for a number outside the range, so a caller that has to tell them
// apart needs returnNumber.
qint32 value16() {
    return returnNumber(kInt16Low, kInt16High).value_or(0);
}

qint32 value32() {
    return returnNumber(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()).value_or(0);
}

// Tests the range before the cast: 40000 becomes 0, where a plain cast would give -25536.
int16_t toInt16(qint32 value) {
    return value < kInt16Low || value > kInt16High ? int16_t{0} : static_cast<int16_t>(value);
}

}  // namespace ext

namespace {

using Fails = AnswerShape::Fails;
using Records = AnswerShape::Records;
using Returns = AnswerShape::Returns;

// Runs the call and gives the zero-ok result: False when the call failed.
bool runZeroOk(const QString& library, const AnswerShape& shape) {
    // The run has to stand first: it stores the result that zeroOk reads, and the short circuit
    // keeps zeroOk from judging an older result after a failure.
    return ext::run(library, shape) && ext::zeroOk();
}

// A set call whose one out-argument, the last of its shape, is the buffer it was sent.
bool runSet(const AnswerShape& shape, QString& buffer, bool collapsed) {
    // Leaving here keeps the request records in the buffer as the caller wrote them.
    if (!ext::run(ext::kLibExtInt, shape)) return false;
    const QString reply = gZINT_GetOutString(shape.lastOut());
    buffer = collapsed ? gDD_CollapseDoubledQuotes(reply) : reply;
    // The buffer has been replaced by now, so a return value other than 0 gives false with a
    // changed buffer. False alone does not mean that the buffer still holds the request.
    return ext::zeroOk();
}

// A slot-list call: the list comes back in the last argument and the result is the number of slots.
constexpr AnswerShape slotList(int16_t bufferPosition) {
    // The return range matches the one value16 reads, so a number of slots the shape admits is not
    // turned into 0 later. bufferPosition is the place of the buffer in the call text, counted
    // from 1, and the buffer is the single out-argument.
    return {.low = ext::kInt16Low,
            .high = ext::kInt16High,
            .firstOut = bufferPosition,
            .outs = "t",
            .records = Records::AsCounted};
}
qint32 runSlotList(const AnswerShape& shape, QString& buffer) {
    // A failed call gives 0 slots, just as an empty list does, and leaves the buffer as it was.
    if (!ext::run(ext::kLibExtInt, shape)) return 0;
    buffer = gZINT_GetOutString(shape.lastOut());
    // The number comes from the server's return value; the slots in the buffer are not counted.
    return ext::value16();
}

// Version, release and customization from three consecutive out-arguments.
void readVrc(int16_t first, QString& version, QString& release, QString& customization) {
    // With first 5 this reads the arguments 5, 6 and 7. The call text must hold the three
    // placeholders of vrcPlaceholders from that same position on.
    version = gZINT_GetOutString(first);
    release = gZINT_GetOutString(static_cast<int16_t>(first + 1));
    customization = gZINT_GetOutString(static_cast<int16_t>(first + 2));
}

// Widths 4, 2 and 4 for version, release and customization, in the order in which readVrc takes
// them back.
QStringList vrcPlaceholders() {
    return {ext::blanks(4), ext::blanks(2), ext::blanks(4)};
}

// Room for 32 slots of 18 characters, the slot width of the index and view field lists.
constexpr int kSlotListLength = 576;

// get.session.vrc with a script placeholder of scriptLength blanks; every output but the script is
// taken over; the script module and script go to the two pointers when given.
bool sessionVrc(const QString& package, const QString& module, const QString& session, int16_t mode,
                int scriptLength, QString& version, QString& release, QString& customization,
                QString& mainTablePackage, QString& mainTableModule, QString& mainTableNumber,
                int16_t& formType, QString* scriptModule, QString* script) {
    // These four inputs fill the positions 1 to 4, so the first out-argument is number 5.
    QStringList arguments{ext::text(package), ext::text(module), ext::text(session), ext::number(mode)};
    // Version, release and customization take the positions 5 to 7, the main table 8 to 10, the
    // form type 11, the script module 12 and the script 13. The shape below lists the same nine
    // outputs, with "n" for the form type.
    arguments << vrcPlaceholders() << ext::blanks(2) << ext::blanks(3) << ext::blanks(3)
              << ext::number(formType) << ext::blanks(3) << ext::blanks(scriptLength);
    gsLastExtCall = ext::callText(QStringLiteral("get.session.vrc"), arguments);
    // Only a session found hands anything back: the outputs of any other answer are the blanks sent.
    constexpr AnswerShape kShape{.fails = Fails::UnlessZero, .firstOut = 5, .outs = "ttttttntt"};
    // Both tests stand before the first read, so the caller's parameters change only when the
    // session was found.
    if (!ext::run(ext::kLibExtInt, kShape) || !ext::zeroOk()) return false;
    readVrc(5, version, release, customization);
    mainTablePackage = gZINT_GetOutString(8);
    mainTableModule = gZINT_GetOutString(9);
    mainTableNumber = gZINT_GetOutString(10);
    // The form type is an input as well: its value on entry was sent at this position, so callers
    // have to set it before the call.
    formType = ext::toInt16(gZINT_GetOutLong(11));
    // The script placeholders are sent even when the pointers are null, so the positions are the
    // same for both callers.
    if (scriptModule != nullptr) *scriptModule = gZINT_GetOutString(12);
    if (script != nullptr) *script = gZINT_GetOutString(13);
    return true;
}

}  // namespace

namespace {

// The one call with blanks between its arguments and before its closing parenthesis.
QString initDllExtIntCall(qint32 factor) {
    // Written out by hand because callText puts no blanks between arguments. Both handshake
    // wrappers build their text here and so send the same form.
    return QStringLiteral("init.dllextint(") + ext::number(giInitArgument) + QStringLiteral(", ") +
           ext::number(factor) + QStringLiteral(", ") + ext::blanks(4) + QStringLiteral(" )");
}

QString isDevVrcCall(const QString& package, const QString& version, const QString& release,
                     const QString& customization) {
    // Shared by gEXT_IsDevVrc and gEXT_StartIsDevVrc, so the two ask the same question and differ
    // only in how a failure ends.
    return ext::callText(
        QStringLiteral("qxscm.dll.comm.is.dev.vrc"),
        {ext::text(package), ext::text(version), ext::text(release), ext::text(customization)});
}

// Any whole number, the length factor and the interface version.
constexpr AnswerShape kInitDllExtInt{.firstOut = 2, .outs = "nt"};
// Not 0 for a development version.
constexpr AnswerShape kIsDevVrc{};

}  // namespace

// The factor is sent with its value on entry and then replaced by the server's, so it has to be
// set beforehand. A result of 0 can mean a failed call or a returned 0; after a failure factor and
// version are unchanged.
qint32 gEXT_InitDllExtInt(qint32& factor, QString& version) {
    gsLastExtCall = initDllExtIntCall(factor);
    if (!ext::run(ext::kLibExtInt, kInitDllExtInt)) return 0;
    factor = gZINT_GetOutLong(2);
    version = gZINT_GetOutString(3);
    return ext::value32();
}

void gEXT_StartInitDllExtInt(qint32& factor, QString& version) {
    gsLastExtCall = initDllExtIntCall(factor);
    // No success test follows because a failed first call ends the run inside gZINT_FirstCall. The
    // reads below are reached only with a usable answer.
    gZINT_FirstCall(ext::kLibExtInt, gsLastExtCall, kInitDllExtInt, gvExtCallResult);
    factor = gZINT_GetOutLong(2);
    version = gZINT_GetOutString(3);
}

QString gEXT_LabelSetCall(int16_t mode, const QString& buffer) {
    // The text depends on the key language, the mode and the whole buffer. If one of them changes
    // between gEXT_SendAhead and gEXT_GetLabelSet, the texts differ and the early answer does not
    // fit the call.
    return ext::callText(QStringLiteral("get.label.set"),
                         {ext::text(gsFormKeyLanguage), ext::number(mode), ext::text(buffer)});
}

QString gEXT_GroupLabelsSetCall(const QString& buffer) {
    // Written out by hand because this call has a blank after its first comma, which callText
    // would not write. gEXT_GetGroupLabelsSet uses this function too, so a call sent ahead has the
    // identical text.
    return QStringLiteral("get.group.labels.set(") + ext::text(gsFormKeyLanguage) + QStringLiteral(", 40,") +
           ext::text(buffer) + QLatin1Char(')');
}

QString gEXT_TablefieldSetCall(const QString& package, const QString& module, const QString& tableNumber,
                               const QString& buffer) {
    return ext::callText(QStringLiteral("get.tablefield.set"),
                         {ext::text(package), ext::text(module), ext::text(tableNumber), ext::text(buffer)});
}

void gEXT_SendAhead(const QString& callText) {
    // Uses the library that runSet calls, and leaves gsLastExtCall and gvExtCallResult alone, so
    // the result of the call before can still be read afterwards.
    gZINT_SendAhead(ext::kLibExtInt, callText);
}

void gEXT_DropAhead() {
    gZINT_DropAhead();
}

// The set calls: 0, and the buffer with a record for each asked; one the server holds nothing for stays
// blank (a label or table field it does not have).
bool gEXT_GetLabelSet(int16_t mode, QString& buffer) {
    // The text has to be built before runSet, which overwrites the buffer with the reply. The
    // buffer is argument 3, after the language and the mode.
    gsLastExtCall = gEXT_LabelSetCall(mode, buffer);
    constexpr AnswerShape kShape{
        .fails = Fails::UnlessZero, .firstOut = 3, .outs = "t", .records = Records::BlankIsNone};
    // Of the three set calls only this one has doubled quotes collapsed in the reply.
    return runSet(kShape, buffer, true);
}

bool gEXT_GetGroupLabelsSet(QString& buffer) {
    gsLastExtCall = gEXT_GroupLabelsSetCall(buffer);
    constexpr AnswerShape kShape{
        .fails = Fails::UnlessZero, .firstOut = 3, .outs = "t", .records = Records::BlankIsNone};
    // The reply is handed on without collapsing doubled quotes, so a caller has to expect them in
    // the texts.
    return runSet(kShape, buffer, false);
}

bool gEXT_GetTablefieldSet(const QString& package, const QString& module, const QString& tableNumber,
                           QString& buffer) {
    // Three table keys stand in front of the buffer, which makes it argument 4 in the shape below.
    gsLastExtCall = gEXT_TablefieldSetCall(package, module, tableNumber, buffer);
    // A table field the server does not know and one it holds without data look the same: blank.
    constexpr AnswerShape kShape{
        .fails = Fails::UnlessZero, .firstOut = 4, .outs = "t", .records = Records::BlankIsNone};
    return runSet(kShape, buffer, false);
}

qint32 gEXT_GetIndexFields(const QString& package, const QString& module, const QString& tableNumber,
                           const QString& version, const QString& release, const QString& customization,
                           QString& buffer) {
    // The caller's buffer is sent as the placeholder for the list, so the caller has to size it
    // before the call; only gEXT_GetCombinedFields prepares its own.
    gsLastExtCall =
        ext::callText(QStringLiteral("get.index.fields"),
                      {ext::text(package), ext::text(module), ext::text(tableNumber), ext::text(version),
                       ext::text(release), ext::text(customization), ext::text(buffer)});
    return runSlotList(slotList(7), buffer);
}

qint32 gEXT_GetViewFields(const QString& package, const QString& module, const QString& sessionCode,
                          const QString& mainTablePackage, const QString& mainTableModule,
                          const QString& mainTableNumber, const QString& sessionVersion,
                          const QString& sessionRelease, const QString& sessionCustomization,
                          QString& buffer) {
    gsLastExtCall = ext::callText(
        QStringLiteral("get.view.fields"),
        {ext::text(package), ext::text(module), ext::text(sessionCode), ext::text(mainTablePackage),
         ext::text(mainTableModule), ext::text(mainTableNumber), ext::text(sessionVersion),
         ext::text(sessionRelease), ext::text(sessionCustomization), ext::text(buffer)});
    // Nine keys stand in front of the buffer, so it is argument 10. Adding or removing a key means
    // changing this number too.
    return runSlotList(slotList(10), buffer);
}

qint32 gEXT_GetCombinedFields(const QString& field, QString& buffer) {
    // Done before the text is built, so the server gets a blank buffer of full length whatever the
    // caller passed in.
    buffer = QString(kSlotListLength, QLatin1Char(' '));
    gsLastExtCall =
        ext::callText(QStringLiteral("get.combined.fields"), {ext::text(field), ext::text(buffer)});
    return runSlotList(slotList(2), buffer);
}

bool gEXT_GetTablefieldInfo(const QString& package, const QString& module, const QString& tableNumber,
                            const QString& fieldName, QString& domainPackage, QString& domainCode, qint32& a,
                            QString& labelCode, QString& refPackage, qint32& b, qint32& c, qint32& d,
                            QString& initialValue, const QString& version, const QString& release,
                            const QString& customization) {
    const QString layout = QStringLiteral("qxlmd422");
    // Gives bare blanks, not the quoted literal of ext::columnBlanks, because they are stored in
    // the caller's parameters and are quoted only when the call text is written.
    const auto blankColumn = [&layout](const char* column) {
        return QString(gCALV_lDictFieldLength(layout, QLatin1String(column)), QLatin1Char(' '));
    };
    domainPackage = blankColumn("pacd");
    domainCode = blankColumn("cdom");
    labelCode = blankColumn("clab");
    refPackage = blankColumn("rfpa");
    initialValue = blankColumn("iniv");
    // Version, release and customization are the last parameters but go in front of the field name.
    gsLastExtCall = ext::callText(
        QStringLiteral("get.tablefield.info"),
        {ext::text(package), ext::text(module), ext::text(tableNumber), ext::text(version),
         ext::text(release), ext::text(customization), ext::text(fieldName), ext::text(domainPackage),
         ext::text(domainCode), ext::number(a), ext::text(labelCode), ext::text(refPackage), ext::number(b),
         ext::number(c), ext::number(d), ext::text(initialValue)});
    // Seven inputs come first, so the outputs run from 8 to 16. The numbers a, b, c and d stand at
    // 10, 13, 14 and 15, the places of the "n" letters.
    constexpr AnswerShape kShape{.fails = Fails::UnlessZero, .firstOut = 8, .outs = "ttnttnnnt"};
    if (!ext::run(ext::kLibExtInt, kShape)) return false;
    domainPackage = gZINT_GetOutString(8);
    domainCode = gZINT_GetOutString(9);
    a = gZINT_GetOutLong(10);
    labelCode = gZINT_GetOutString(11);
    refPackage = gZINT_GetOutString(12);
    b = gZINT_GetOutLong(13);
    c = gZINT_GetOutLong(14);
    d = gZINT_GetOutLong(15);
    initialValue = gZINT_GetOutString(16);
    // The nine outputs have been taken over by now, so a return value other than 0 gives false
    // with parameters that may no longer hold the blanks.
    return ext::zeroOk();
}

void gEXT_GetDomainInfo(const QString& domain, int16_t& dataType, bool& checkBox, QString& displayFormat,
                        int16_t& digitsBefore, int16_t& digitsAfter, int16_t& length, qint32& further) {
    // The numeric outputs are sent as 0 and the display format as blanks of its column, so the
    // caller's values on entry play no part in the call. The domain is argument 1 and the outputs
    // are 2 to 8.
    gsLastExtCall = QStringLiteral("get.domain.info(") + ext::text(domain) + QStringLiteral(",0,0,") +
                    ext::columnBlanks(QStringLiteral("qxlmd400"), QStringLiteral("difo")) +
                    QStringLiteral(",0,0,0,0)");
    // Its return value is not read: the data type tells a domain the server does not know.
    constexpr AnswerShape kShape{.returns = Returns::Unread, .firstOut = 2, .outs = "nntnnnn"};
    // There is no result to report a failure. A caller that has to notice one must preset the
    // parameters, since they stay untouched here.
    if (!ext::run(ext::kLibExtInt, kShape)) return;
    dataType = ext::toInt16(gZINT_GetOutLong(2));
    checkBox = gZINT_GetOutLong(3) != 0;
    displayFormat = gZINT_GetOutString(4);
    digitsBefore = ext::toInt16(gZINT_GetOutLong(5));
    digitsAfter = ext::toInt16(gZINT_GetOutLong(6));
    length = ext::toInt16(gZINT_GetOutLong(7));
    further = gZINT_GetOutLong(8);
    // Enumerations and sets are shown by their constant names, whatever length the server keeps.
    constexpr int16_t kEnumeration = 7;
    constexpr int16_t kSet = 8;
    constexpr int16_t kConstantNameLength = 12;
    // Has to follow the copy of the server's length, which it replaces: data type 7 with a server
    // length of 30 ends with 12, while a type other than 7 and 8 keeps the 30.
    if (dataType == kEnumeration || dataType == kSet) length = kConstantNameLength;
}

bool gEXT_IsDevVrc(const QString& package, const QString& version, const QString& release,
                   const QString& customization) {
    gsLastExtCall = isDevVrcCall(package, version, release, customization);
    // A failed call gives false, which the caller cannot tell from a version that is not a
    // development version.
    return ext::run(ext::kLibScmComm, kIsDevVrc) && ext::nonZero();
}

bool gEXT_StartIsDevVrc(const QString& package, const QString& version, const QString& release,
                        const QString& customization) {
    gsLastExtCall = isDevVrcCall(package, version, release, customization);
    gZINT_FirstCall(ext::kLibScmComm, gsLastExtCall, kIsDevVrc, gvExtCallResult);
    // Reached only after a successful first call, so false here is a real answer from the server.
    return ext::nonZero();
}

void gEXT_GetOrigVrc(const QString& package, const QString& version, const QString& release,
                     const QString& customization, QString& originPackage, QString& originVersion,
                     QString& originRelease, QString& originCustomization) {
    gsLastExtCall =
        ext::callText(QStringLiteral("qxscm.dll.comm.get.orig.vrc"),
                      {ext::text(package), ext::text(version), ext::text(release), ext::text(customization),
                       ext::blanks(2), ext::blanks(4), ext::blanks(2), ext::blanks(4)});
    constexpr AnswerShape kShape{.returns = Returns::Unread, .firstOut = 5, .outs = "tttt"};
    // As there is no return value, unchanged origin parameters are the only sign of a failed call.
    if (!ext::run(ext::kLibScmComm, kShape)) return;
    originPackage = gZINT_GetOutString(5);
    // The origin package is argument 5, so its version, release and customization follow at 6, 7
    // and 8.
    readVrc(6, originVersion, originRelease, originCustomization);
}

bool gEXT_GetDomainVrc(const QString& package, const QString& domain, int16_t mode, QString& version,
                       QString& release, QString& customization, QString& description) {
    QStringList arguments{ext::text(package), ext::text(domain), ext::number(mode)};
    // The description is the fourth output, at position 7, behind the three placeholders at 4 to
    // 6.
    arguments << vrcPlaceholders() << ext::columnBlanks(QStringLiteral("qxlmd400"), QStringLiteral("desc"));
    gsLastExtCall = ext::callText(QStringLiteral("get.domain.vrc"), arguments);
    constexpr AnswerShape kShape{.fails = Fails::UnlessZero, .firstOut = 4, .outs = "tttt"};
    if (!ext::run(ext::kLibExtInt, kShape)) return false;
    readVrc(4, version, release, customization);
    description = gZINT_GetOutString(7);
    // Unlike the session look-ups, this one has already copied the outputs, so after false the
    // parameters may hold what the server sent back with a return value other than 0.
    return ext::zeroOk();
}

bool gEXT_GetTableVrc(const QString& package, const QString& module, const QString& tableNumber, int16_t mode,
                      QString& version, QString& release, QString& customization) {
    QStringList arguments{ext::text(package), ext::text(module), ext::text(tableNumber), ext::number(mode)};
    arguments << vrcPlaceholders();
    gsLastExtCall = ext::callText(QStringLiteral("get.table.vrc"), arguments);
    constexpr AnswerShape kShape{.fails = Fails::UnlessZero, .firstOut = 5, .outs = "ttt"};
    if (!ext::run(ext::kLibExtInt, kShape)) return false;
    // The three table keys and the mode fill the positions 1 to 4, which puts the version at 5.
    readVrc(5, version, release, customization);
    return ext::zeroOk();
}

bool gEXT_GetMenuVrc(const QString& package, const QString& module, const QString& menu,
                     const QString& parameter, int16_t mode, QString& version, QString& release,
                     QString& customization) {
    // The key language goes in front of the menu keys, which makes six inputs and puts the first
    // output at 7.
    QStringList arguments{
        ext::text(gsFormKeyLanguage), ext::text(package), ext::text(module), ext::text(menu),
        ext::text(parameter),         ext::number(mode)};
    arguments << vrcPlaceholders();
    gsLastExtCall = ext::callText(QStringLiteral("get.menu.vrc"), arguments);
    constexpr AnswerShape kShape{.fails = Fails::UnlessZero, .firstOut = 7, .outs = "ttt"};
    if (!ext::run(ext::kLibExtInt, kShape)) return false;
    readVrc(7, version, release, customization);
    return ext::zeroOk();
}

bool gEXT_GetSessionVrc(const QString& package, const QString& module, const QString& session, int16_t mode,
                        QString& version, QString& release, QString& customization, QString& mainTablePackage,
                        QString& mainTableModule, QString& mainTableNumber, int16_t& formType) {
    // Shortens only the placeholder of the script, the last argument, so the positions of the
    // other outputs do not move.
    constexpr int kScriptHint = 5;
    return sessionVrc(package, module, session, mode, kScriptHint, version, release, customization,
                      mainTablePackage, mainTableModule, mainTableNumber, formType, nullptr, nullptr);
}

bool gEXT_GetSessionVrcFull(const QString& package, const QString& module, const QString& session,
                            int16_t mode, QString& version, QString& release, QString& customization,
                            QString& mainTablePackage, QString& mainTableModule, QString& mainTableNumber,
                            int16_t& formType, QString& scriptModule, QString& script) {
    // The same width as the script placeholder in gEXT_GetSessionInfo, so both look-ups leave
    // equal room for the name.
    constexpr int kScriptLength = 9;
    return sessionVrc(package, module, session, mode, kScriptLength, version, release, customization,
                      mainTablePackage, mainTableModule, mainTableNumber, formType, &scriptModule, &script);
}

bool gEXT_GetSessionInfo(const QString& package, const QString& module, const QString& session,
                         const QString& version, const QString& release, const QString& customization,
                         QString& mainTablePackage, QString& mainTableModule, QString& mainTableNumber,
                         int16_t& formType, QString& scriptModule, QString& script) {
    // Version, release and customization are inputs here, at 4 to 6, so the outputs start at 7
    // with the main table, followed by the form type at 10, the script module at 11 and the script
    // at 12. The form type on entry is sent along.
    gsLastExtCall =
        ext::callText(QStringLiteral("get.session.info"),
                      {ext::text(package), ext::text(module), ext::text(session), ext::text(version),
                       ext::text(release), ext::text(customization), ext::blanks(2), ext::blanks(3),
                       ext::blanks(3), ext::number(formType), ext::blanks(3), ext::blanks(9)});
    // Only a session found hands anything back: the outputs of any other answer are the blanks sent.
    constexpr AnswerShape kShape{.fails = Fails::UnlessZero, .firstOut = 7, .outs = "tttntt"};
    if (!ext::run(ext::kLibExtInt, kShape) || !ext::zeroOk()) return false;
    mainTablePackage = gZINT_GetOutString(7);
    mainTableModule = gZINT_GetOutString(8);
    mainTableNumber = gZINT_GetOutString(9);
    formType = ext::toInt16(gZINT_GetOutLong(10));
    scriptModule = gZINT_GetOutString(11);
    script = gZINT_GetOutString(12);
    return true;
}

bool gEXT_CheckFormType(const QString& language, const QString& package, const QString& module,
                        const QString& formCode, const QString& version, const QString& release,
                        const QString& customization) {
    // The language comes from the caller and not from gsFormKeyLanguage, which the menu, message
    // and label look-ups use.
    gsLastExtCall =
        ext::callText(QStringLiteral("check.form.type"),
                      {ext::text(language), ext::text(package), ext::text(module), ext::text(formCode),
                       ext::text(version), ext::text(release), ext::text(customization)});
    constexpr AnswerShape kShape{.fails = Fails::UnlessZero};
    // The call has no out-arguments, so the return value is the whole answer: true for 0, false
    // for another number or a failed call.
    return runZeroOk(ext::kLibExtInt, kShape);
}

bool gEXT_GetMessageVrc(const QString& package, const QString& messageCode) {
    // The mode is fixed at 0 and not offered to the caller. With the language in front, the four
    // inputs put the outputs at 5 to 8.
    QStringList arguments{ext::text(gsFormKeyLanguage), ext::text(package), ext::text(messageCode),
                          ext::number(0)};
    arguments << vrcPlaceholders() << ext::columnBlanks(QStringLiteral("qxlmd450"), QStringLiteral("mess"));
    gsLastExtCall = ext::callText(QStringLiteral("get.message.vrc"), arguments);
    // The outputs are parsed with the call but none is taken over: only existence counts.
    constexpr AnswerShape kShape{.fails = Fails::UnlessZero, .firstOut = 5, .outs = "tttt"};
    return runZeroOk(ext::kLibExtInt, kShape);
}

qint32 gEXT_LookUpGroupLabels(const QString& package, const QString& labelCode, QString& frameDescription,
                              QString& tabDescription) {
    const QString layout = QStringLiteral("grouplabelset");
    gsLastExtCall = ext::callText(QStringLiteral("get.group.labels"),
                                  {ext::text(gsFormKeyLanguage), ext::text(package), ext::text(labelCode),
                                   QStringLiteral("40"), ext::columnBlanks(layout, QStringLiteral("tdsc")),
                                   ext::columnBlanks(layout, QStringLiteral("fdsc"))});
    // 0 when the label was found, above 0 when the server has no such label.
    constexpr AnswerShape kShape{.low = 0, .fails = Fails::UnlessZero, .firstOut = 5, .outs = "tt"};
    // Kept apart from the numbers of the server, so that a failed call is not read as a missing
    // label. Both descriptions stay as they were.
    if (!ext::run(ext::kLibExtInt, kShape)) return kLabelCallFailed;
    // Both texts are replaced before the return value is looked at, so they change for a missing
    // label too; the caller has to test for 0 before using them.
    frameDescription = gDD_CollapseDoubledQuotes(gZINT_GetOutString(5));
    tabDescription = gDD_CollapseDoubledQuotes(gZINT_GetOutString(6));
    return ext::value32();
}

bool gEXT_GetGroupLabels(const QString& package, const QString& labelCode, QString& frameDescription,
                         QString& tabDescription) {
    // A missing label and a failed call both become false here. A caller that has to tell them
    // apart uses gEXT_LookUpGroupLabels.
    return gEXT_LookUpGroupLabels(package, labelCode, frameDescription, tabDescription) == 0;
}

void gEXT_ResetState() {
    // Clears only the two globals of this unit. A call handed over by gEXT_SendAhead is not
    // withdrawn here; that takes gEXT_DropAhead.
    gsLastExtCall.clear();
    gvExtCallResult = QVariant();
}
