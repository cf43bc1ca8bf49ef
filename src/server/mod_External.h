#pragma once
// One wrapper per server function outside the query layer. A wrapper writes the function's call text and,
// beside it, the shape of its answer (AnswerShape), runs it through gZINT_CallServer, copies the
// by-reference arguments the server filled in back into its own by-reference parameters and turns the
// return value into its result. After a failed call (a server error, or an answer of another shape) the
// primitive has already shown the error; the wrapper then gives its failure value and leaves its
// by-reference parameters as they were (apart from the blanks some wrappers pre-fill).
//
// This header holds the unit's shared state and call-text helpers, which every wrapper file of the
// unit uses, and the look-up wrappers that only read.
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

#include "server/mod_ZarnInterface.h"

// The call text being sent, and the return value of the last successful call as the primitive stores
// it (the number 0 when the server's return value was empty, otherwise the text).
extern QString gsLastExtCall;
extern QVariant gvExtCallResult;

// The server libraries the wrappers call.
namespace ext {
inline const QString kLibExtInt = QStringLiteral("oqxdllextint");
inline const QString kLibScmComm = QStringLiteral("oqxscm.dll.comm");
inline const QString kLibLabels = QStringLiteral("oqxdlllabels");

// Argument encodings of a call text.
QString text(const QString& value);                                  // a quoted literal, quotes doubled
QString number(qint64 value);                                        // decimal, "-" when negative
QString blanks(int count);                                           // a quoted placeholder of blanks
QString columnBlanks(const QString& layout, const QString& column);  // blanks of a registered column

// "name(" + the arguments joined by "," + ")": the regular call text.
QString callText(const QString& name, const QStringList& arguments);

// Sends gsLastExtCall to the library; an answer of its shape is read, out-arguments and all.
bool run(const QString& library, const AnswerShape& shape);

// The last return value as a whole number within low..high; nullopt when it is no such number.
std::optional<qint32> returnNumber(qint32 low, qint32 high);
// The same reading of any return value a wrapper kept itself.
std::optional<qint32> wholeNumber(const QVariant& value, qint32 low, qint32 high);

// Results of a successful call, by kind. A return value outside the 16-bit range is no 0 for zero-ok,
// a non-zero for non-zero and 0 for value.
bool zeroOk();
bool nonZero();
qint32 value16();
qint32 value32();

// A numeric out-argument stored in a 16-bit parameter; a number outside the range reads 0.
int16_t toInt16(qint32 value);
}  // namespace ext

// --- Start-up handshake -------------------------------------------------------------------------

// init.dllextint: tells the server giInitArgument and reads back the length factor and the interface
// version. Value (32-bit).
qint32 gEXT_InitDllExtInt(qint32& factor, QString& version);
// The same handshake as the start-up's first call (gZINT_FirstCall): a server error, or an answer that is
// none (a return value that is no whole number, a returned call without the factor or the version), ends
// the run with its box.
void gEXT_StartInitDllExtInt(qint32& factor, QString& version);

// --- Batched dictionary sets: the buffer holds the request records and comes back filled ----------

bool gEXT_GetLabelSet(int16_t mode, QString& buffer);
bool gEXT_GetGroupLabelsSet(QString& buffer);
bool gEXT_GetTablefieldSet(const QString& package, const QString& module, const QString& tableNumber,
                           QString& buffer);
// Their call texts, as the wrappers send them.
QString gEXT_LabelSetCall(int16_t mode, const QString& buffer);
QString gEXT_GroupLabelsSetCall(const QString& buffer);
QString gEXT_TablefieldSetCall(const QString& package, const QString& module, const QString& tableNumber,
                               const QString& buffer);

// A set call that a wrapper will make next, handed to the server early so that it answers while the
// editor reads the set before: the wrapper's call with the same text takes that answer. Only for set
// functions that change nothing on the server. gEXT_DropAhead when the call will not be made after all.
void gEXT_SendAhead(const QString& callText);
void gEXT_DropAhead();

// --- Table, field and domain information -------------------------------------------------------

// The number of index fields; buffer gets 18-character slots "table.field".
qint32 gEXT_GetIndexFields(const QString& package, const QString& module, const QString& tableNumber,
                           const QString& version, const QString& release, const QString& customization,
                           QString& buffer);
// The number of view fields of a session; buffer gets 18-character slots.
qint32 gEXT_GetViewFields(const QString& package, const QString& module, const QString& sessionCode,
                          const QString& mainTablePackage, const QString& mainTableModule,
                          const QString& mainTableNumber, const QString& sessionVersion,
                          const QString& sessionRelease, const QString& sessionCustomization,
                          QString& buffer);
// The number of parts of a combined field ("table.field"); buffer is 576 blanks even when the call fails.
qint32 gEXT_GetCombinedFields(const QString& field, QString& buffer);

// True when the table field exists. Before the call the five texts are set to blanks of their columns
// of qxlmd422, which they keep when the call fails; a, b, c and d are sent as they are. a 1: mandatory;
// a reference package not blank: a reference field; b the number of elements; c 2 or d 1: refused.
bool gEXT_GetTablefieldInfo(const QString& package, const QString& module, const QString& tableNumber,
                            const QString& fieldName, QString& domainPackage, QString& domainCode, qint32& a,
                            QString& labelCode, QString& refPackage, qint32& b, qint32& c, qint32& d,
                            QString& initialValue, const QString& version, const QString& release,
                            const QString& customization);

// domain = package and domain code joined. After a successful call a data type of 7 or 8 has length 12.
void gEXT_GetDomainInfo(const QString& domain, int16_t& dataType, bool& checkBox, QString& displayFormat,
                        int16_t& digitsBefore, int16_t& digitsAfter, int16_t& length, qint32& further);

// --- Version look-ups ---------------------------------------------------------------------------
// Mode is passed through to the server unchanged.

bool gEXT_IsDevVrc(const QString& package, const QString& version, const QString& release,
                   const QString& customization);
// The same question as a first call of the start-up (gZINT_FirstCall): a server error, or a return value
// that is no whole number, ends the run with its box.
[[nodiscard]] bool gEXT_StartIsDevVrc(const QString& package, const QString& version, const QString& release,
                                      const QString& customization);
// The package version this one derives from.
void gEXT_GetOrigVrc(const QString& package, const QString& version, const QString& release,
                     const QString& customization, QString& originPackage, QString& originVersion,
                     QString& originRelease, QString& originCustomization);
bool gEXT_GetDomainVrc(const QString& package, const QString& domain, int16_t mode, QString& version,
                       QString& release, QString& customization, QString& description);
bool gEXT_GetTableVrc(const QString& package, const QString& module, const QString& tableNumber, int16_t mode,
                      QString& version, QString& release, QString& customization);
bool gEXT_GetMenuVrc(const QString& package, const QString& module, const QString& menu,
                     const QString& parameter, int16_t mode, QString& version, QString& release,
                     QString& customization);
// The session look-ups hand back their outputs only when the server answers that it holds the session
// (return value 0); any other answer leaves them as they were.
// Sends 5 blanks for the script: only the version, the main table and the form type (sent as it is)
// are taken over.
bool gEXT_GetSessionVrc(const QString& package, const QString& module, const QString& session, int16_t mode,
                        QString& version, QString& release, QString& customization, QString& mainTablePackage,
                        QString& mainTableModule, QString& mainTableNumber, int16_t& formType);
// The same call with room for the whole script name; script module and script are taken over too.
bool gEXT_GetSessionVrcFull(const QString& package, const QString& module, const QString& session,
                            int16_t mode, QString& version, QString& release, QString& customization,
                            QString& mainTablePackage, QString& mainTableModule, QString& mainTableNumber,
                            int16_t& formType, QString& scriptModule, QString& script);
// The session of a known version: its main table, form type, script module and script.
bool gEXT_GetSessionInfo(const QString& package, const QString& module, const QString& session,
                         const QString& version, const QString& release, const QString& customization,
                         QString& mainTablePackage, QString& mainTableModule, QString& mainTableNumber,
                         int16_t& formType, QString& scriptModule, QString& script);
bool gEXT_CheckFormType(const QString& language, const QString& package, const QString& module,
                        const QString& formCode, const QString& version, const QString& release,
                        const QString& customization);
// True when the message exists in the form's key language.
bool gEXT_GetMessageVrc(const QString& package, const QString& messageCode);

// --- Group label texts --------------------------------------------------------------------------

// True when the label exists; both descriptions come back with doubled quotes collapsed.
bool gEXT_GetGroupLabels(const QString& package, const QString& labelCode, QString& frameDescription,
                         QString& tabDescription);
// The same look-up for a caller that tells a missing label: 0 when the label exists, above 0 when the
// server has no such label, kLabelCallFailed when the call failed (its box said so), which is no answer
// on the label.
qint32 gEXT_LookUpGroupLabels(const QString& package, const QString& labelCode, QString& frameDescription,
                              QString& tabDescription);

// Back to the state of a fresh run (tests).
void gEXT_ResetState();

// The unit's other wrapper files: one include gives the whole unit.
#include "server/mod_External_Actions.h"
#include "server/mod_External_Hulm.h"
#include "server/mod_External_Texts.h"
