// Library "oqxdllextint", the texts the editor shows and the enumerations it names properties by:
// get.message, get.label, get.question.vrc, and the dictionary sets get.domains and get.enum.set.
#include <QList>
#include <QVariant>

#include "core/FixedText.h"
#include "engine/Columns.h"
#include "engine/Functions.h"
#include "engine/Libraries.h"
#include "engine/Library_Lookups.h"
#include "engine/ServerSettings.h"
#include "engine/ServerState.h"
#include "engine/Store.h"

namespace devserver {

namespace {

// The answer of get.message for a code it does not know: the code in the first 15 characters, then
// ten question marks.
constexpr qsizetype kUnknownCodeWidth = 15;
const QString kUnknownMark = QStringLiteral("??????????");

const QString kDomainSet = QStringLiteral("domainset");
const QString kMessages = QStringLiteral("qxlmd450");
const QString kEnumSet = QStringLiteral("enum set");

// A number as these sets give it: right-aligned in its column.
QString numberText(qint64 value, qsizetype width) {
    return QString::number(value).rightJustified(width, QLatin1Char(' '));
}

QList<DictionaryColumn> bufferColumns(Store& store, const QString& layout) {
    return dictionaryColumns(store, layout, readServerSettings(store).lengthFactor, ColumnChoice::InRecord);
}

// A column the layout does not list is of no catalogued width, which limits nothing; it takes no
// room in its record, and nothing is rendered for it.
using LayoutColumn = std::optional<DictionaryColumn>;

// The room of a column the layout does not list.
constexpr qsizetype kNoRoom = 0;

qsizetype spanOf(const DictionaryColumn& c) {
    return columnSpan(c.width, c.multibyte);
}

qsizetype spanOf(const LayoutColumn& c) {
    return c ? spanOf(*c) : kNoRoom;
}

qsizetype widthOf(const LayoutColumn& c) {
    return c ? c->width : fixedtext::kUncatalogued;
}

// The value of a column in a request record from `at`, blanks trimmed; `at` moves past the column's
// room. A column the layout does not list holds nothing.
QString requestValue(const QString& request, qsizetype& at, const LayoutColumn& c) {
    if (!c) return {};
    const QString value = trimBlanks(request.mid(at, c->width));
    at += spanOf(*c);
    return value;
}

qsizetype spanOf(const QList<DictionaryColumn>& columns) {
    qsizetype total = 0;
    for (const DictionaryColumn& c : columns) total += spanOf(c);
    return total;
}

// Appends a column's value to a reply record of a layout; a value too wide fails the call.
void render(QString& record, const QString& layout, const DictionaryColumn& c, QStringView value) {
    if (!renderColumn(record, value, c.width, c.multibyte)) valueTooWide(layout, c.name);
}

void render(QString& record, const QString& layout, const LayoutColumn& c, QStringView value) {
    if (c) render(record, layout, *c, value);
}

// get.message(code, language, text): a full code is the package followed by the message code.
void getMessage(CallContext& call) {
    const QString code = trimBlanks(call.text(1));
    const QString language = trimBlanks(call.text(2));
    const qsizetype room = call.text(3).size();
    const std::optional<QVariant> text = call.server().store.selectValue(
        QStringLiteral("SELECT mess FROM qxlmd450 WHERE clan = ? AND cpac = ? AND cmes = ?"),
        {language, code.left(2), code.mid(2)});
    if (!text) {
        call.setText(3, fixedtext::padded(fixedtext::fit(code, kUnknownCodeWidth) + kUnknownMark, room));
        call.setReturnValue(1);
        return;
    }
    call.setText(3, fixedtext::padded(text->toString(), room));
    call.setReturnValue(0);
}

// get.label(language, package, code, text, length, height, 1, a, b): the variant that get.label.set
// gives for the asked size, with that variant's own size in the length and height; not found only for a
// label of no variant in the language. The property window and the preview, which ask here, then show
// what the load shows once the form is opened again.
void getLabel(CallContext& call) {
    const std::optional<LabelVariant> variant =
        pickLabelVariant(labelVariants(call.server().store, trimBlanks(call.text(1)),
                                       trimBlanks(call.text(2)), fixedtext::trimRight(call.text(3))),
                         int(call.integer(5)), int(call.integer(6)));
    if (!variant) {
        call.setReturnValue(1);
        return;
    }
    call.setText(4, fixedtext::padded(variant->description, call.text(4).size()));
    call.setNumber(5, variant->length);
    call.setNumber(6, variant->height);
    call.setReturnValue(0);
}

// get.question.vrc(language, package, code, mode, version, release, customization, text).
void getQuestionVrc(CallContext& call) {
    Statement select(call.server().store, QStringLiteral("SELECT vers, rele, cust, mess FROM qxlmd450 "
                                                         "WHERE clan = ? AND cpac = ? AND cmes = ?"));
    select.bindAll({trimBlanks(call.text(1)), trimBlanks(call.text(2)), trimBlanks(call.text(3))});
    if (!select.step()) {
        call.setReturnValue(1);
        return;
    }
    // Each at its width in the dictionary's table of messages, whole or the call fails.
    const QList<DictionaryColumn> columns = bufferColumns(call.server().store, kMessages);
    const QString names[] = {QStringLiteral("vers"), QStringLiteral("rele"), QStringLiteral("cust")};
    for (int i = 0; i < 3; ++i) {
        const DictionaryColumn column = findColumn(columns, names[i]).value_or(DictionaryColumn{names[i]});
        call.setText(5 + i, valueInColumn(select.text(i), kMessages, column));
    }
    call.setText(8, fixedtext::padded(select.text(3), call.text(8).size()));
    call.setReturnValue(0);
}

// A domain is named by its package (2 characters) and its code.
struct DomainName {
    QString package;
    QString code;
};

DomainName splitDomain(const QString& name) {
    return {name.left(2), trimBlanks(name.mid(2))};
}

qint64 constantCount(Store& store, const DomainName& d) {
    return store
        .selectValue(QStringLiteral("SELECT COUNT(*) FROM qxlmd401 WHERE cpac = ? AND cdom = ?"),
                     {d.package, d.code})
        .value_or(QVariant(0))
        .toLongLong();
}

// One record of the domain set; a domain the dictionary does not have answers data type -1.
QString domainRecord(Store& store, const QList<DictionaryColumn>& columns, const QString& request) {
    const LayoutColumn nameColumn = findColumn(columns, u"pacd");
    const QString name = nameColumn ? trimBlanks(request.left(nameColumn->width)) : QString();
    const DomainName d = splitDomain(name);
    Statement select(store,
                     QStringLiteral("SELECT dtyp, chkb, difo, digb, diga, leng, difl, segm FROM qxlmd400 "
                                    "WHERE cpac = ? AND cdom = ?"));
    select.bindAll({d.package, d.code});
    const bool known = !name.isEmpty() && select.step();
    QString record;
    for (const DictionaryColumn& c : columns) {
        QString value;
        if (c.name == QLatin1String("pacd"))
            value = name;
        else if (!known)
            value = c.name == QLatin1String("dtyp") ? QStringLiteral("-1") : QString();
        else if (c.name == QLatin1String("dtyp"))
            value = QString::number(select.integer(0));
        else if (c.name == QLatin1String("chkb"))
            value = QString::number(select.integer(1));
        else if (c.name == QLatin1String("difo"))
            value = select.text(2);
        else if (c.name == QLatin1String("digb"))
            value = QString::number(select.integer(3));
        else if (c.name == QLatin1String("diga"))
            value = QString::number(select.integer(4));
        else if (c.name == QLatin1String("leng"))
            value = QString::number(select.integer(5));
        else if (c.name == QLatin1String("difl"))
            value = QString::number(select.integer(6));
        else if (c.name == QLatin1String("segm"))
            value = QString::number(select.integer(7));
        else if (c.name == QLatin1String("ncns"))
            value = QString::number(constantCount(store, d));
        const bool isNumber = c.name != QLatin1String("pacd") && c.name != QLatin1String("difo");
        render(record, kDomainSet, c,
               isNumber && !value.isEmpty() ? numberText(value.toLongLong(), c.width) : value);
    }
    return record;
}

// get.domains(buffer): request records of the set's length, each a domain name; each is replaced by
// the domain's data.
void getDomains(CallContext& call) {
    Store& store = call.server().store;
    const QList<DictionaryColumn> columns = bufferColumns(store, kDomainSet);
    const qsizetype length = spanOf(columns);
    const QString request = call.text(1);
    QString reply;
    for (qsizetype at = 0; length > 0 && at < request.size(); at += length)
        reply += domainRecord(store, columns, request.mid(at, length));
    call.setText(1, reply);
    call.setReturnValue(0);
}

struct EnumConstant {
    qint64 value = 0;
    QString name;
    QString description;
};

// The constants of a domain in value order, described in language 2 where a description exists.
QList<EnumConstant> constantsOf(Store& store, const DomainName& d) {
    Statement select(store,
                     QStringLiteral("SELECT c.cnst, c.ctnm, COALESCE((SELECT edes FROM qxlmd402 t "
                                    "WHERE t.cpac = c.cpac AND t.cdom = c.cdom AND t.cnst = c.cnst "
                                    "ORDER BY t.clan = '2' DESC, t.clan LIMIT 1), '') "
                                    "FROM qxlmd401 c WHERE c.cpac = ? AND c.cdom = ? ORDER BY c.cnst"));
    select.bindAll({d.package, d.code});
    QList<EnumConstant> constants;
    while (select.step()) constants.append({select.integer(0), select.text(1), select.text(2)});
    return constants;
}

qint64 yesValueOf(Store& store, const DomainName& d) {
    return store
        .selectValue(QStringLiteral("SELECT yesv FROM qxlmd400 WHERE cpac = ? AND cdom = ?"),
                     {d.package, d.code})
        .value_or(QVariant(0))
        .toLongLong();
}

struct EnumLayout {
    LayoutColumn cpac, cdom, yesv, cnst, ctnm, edes;
    qsizetype header() const { return spanOf(cpac) + spanOf(cdom) + spanOf(yesv); }
    qsizetype entry() const { return spanOf(cnst) + spanOf(ctnm) + spanOf(edes); }
};

EnumLayout enumLayout(Store& store) {
    const QList<DictionaryColumn> c = bufferColumns(store, kEnumSet);
    return {findColumn(c, u"cpac"), findColumn(c, u"cdom"), findColumn(c, u"yesv"),
            findColumn(c, u"cnst"), findColumn(c, u"ctnm"), findColumn(c, u"edes")};
}

// How many constants a request record asks for: the blank entries that follow its header, up to the
// next domain's name.
qsizetype entriesAsked(const QString& request, qsizetype headerEnd, qsizetype entry) {
    qsizetype n = 0;
    for (qsizetype at = headerEnd; at < request.size() && trimBlanks(request.mid(at, entry)).isEmpty();
         at += entry)
        ++n;
    return n;
}

QString enumReply(Store& store, const EnumLayout& layout, const DomainName& d, qsizetype asked) {
    QString reply;
    render(reply, kEnumSet, layout.cpac, d.package);
    render(reply, kEnumSet, layout.cdom, d.code);
    render(reply, kEnumSet, layout.yesv, numberText(yesValueOf(store, d), widthOf(layout.yesv)));
    const QList<EnumConstant> constants = constantsOf(store, d);
    for (qsizetype i = 0; i < asked; ++i) {
        // More asked than the domain has: empty entries keep the records in step.
        const EnumConstant c = i < constants.size() ? constants.at(i) : EnumConstant{};
        const bool empty = i >= constants.size();
        render(reply, kEnumSet, layout.cnst, empty ? QString() : numberText(c.value, widthOf(layout.cnst)));
        render(reply, kEnumSet, layout.ctnm, c.name);
        render(reply, kEnumSet, layout.edes, c.description);
    }
    return reply;
}

// get.enum.set(buffer): per domain its name padded to the header and one blank entry per constant
// asked for; each is replaced by the domain's yes value and its constants.
void getEnumSet(CallContext& call) {
    Store& store = call.server().store;
    const EnumLayout layout = enumLayout(store);
    const QString request = call.text(1);
    const qsizetype header = layout.header();
    QString reply;
    qsizetype at = 0;
    while (header > 0 && at < request.size()) {
        // The package and the domain code, each in its own column of the header.
        qsizetype column = at;
        DomainName d;
        d.package = requestValue(request, column, layout.cpac);
        d.code = requestValue(request, column, layout.cdom);
        const qsizetype asked = entriesAsked(request, at + header, layout.entry());
        reply += enumReply(store, layout, d, asked);
        at += header + asked * layout.entry();
    }
    call.setText(1, reply);
    call.setReturnValue(0);
}

}  // namespace

void registerTextsLibrary(FunctionRegistry& registry) {
    const ArgKind T = ArgKind::Text;
    const ArgKind I = ArgKind::Integer;
    registry.add(library::kExtInt, QStringLiteral("get.message"), {T, T, T}, getMessage);
    registry.add(library::kExtInt, QStringLiteral("get.label"), {T, T, T, T, I, I, I, I, I}, getLabel);
    registry.add(library::kExtInt, QStringLiteral("get.question.vrc"), {T, T, T, I, T, T, T, T},
                 getQuestionVrc);
    registry.add(library::kExtInt, QStringLiteral("get.domains"), {T}, getDomains);
    registry.add(library::kExtInt, QStringLiteral("get.enum.set"), {T}, getEnumSet);
}

}  // namespace devserver
