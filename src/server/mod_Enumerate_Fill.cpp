#include "server/mod_Enumerate_Fill.h"

#include <QCryptographicHash>
#include <QPair>
#include <array>
#include <optional>

#include "core/FixedText.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "platform/ProgramExit.h"
#include "platform/Services.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_External_Texts.h"
#include "server/mod_ZarnGlobal_RecordBuffer.h"
#include "server/mod_ZarnGlobal_Texts.h"
#include "server/mod_ZarnInterface.h"

namespace {

const QString kEnumSet = QStringLiteral("enum set");
const QString kDomainSet = QStringLiteral("domainset");
// The section written last into the cache: how many values the enumerations hold, and a check value
// over all of them. A cache without it, or whose values do not match it, was not written whole.
const QString kCacheMark = QStringLiteral("whole");
const QString kCacheCount = QStringLiteral("count");
const QString kCacheCheck = QStringLiteral("check");
// A request never asks for more constants than this per domain.
constexpr qint32 kMaxConstantsAsked = 1000;
// The arrays hold the constants a domain can have.
constexpr qint32 kHighestIndex = 127;

struct Domain {
    const char* code;
    std::vector<EnumValue>* values;
    qint32 indexOffset;  // index = value - offset
};

const std::array<Domain, 6>& domains() {
    static const std::array<Domain, 6> list = {{
        {"lmd.typf", &gaFieldTypes, 0},
        {"lmd.zoom", &gaZoomTypes, 0},
        {"lmd.adju", &gaAdjustments, 1},
        {"lmd.lpos", &gaLabelPositions, 0},
        {"lmd.type", &gaDataTypes, 0},
        {"lmd.btyp", &gaCommandTypes, 0},
    }};
    return list;
}

const Domain* domainOf(const QString& code) {
    for (const Domain& d : domains())
        if (code == QLatin1String(d.code)) return &d;
    return nullptr;
}

qint32 width(const QString& layout, const char* column) {
    return gCALV_lDictFieldLength(layout, QString::fromLatin1(column));
}

qint32 nameWidth() {
    return width(QStringLiteral("qxlmd401"), "ctnm");
}

std::optional<qint32> wholeNumber(const QString& text) {
    bool ok = false;
    const qint32 n = text.trimmed().toInt(&ok);
    return ok ? std::optional<qint32>(n) : std::nullopt;
}

void store(const QString& domainCode, const QString& name, const QString& description, qint32 value) {
    const Domain* domain = domainOf(domainCode);
    if (!domain) return;
    if (domainCode == QLatin1String("lmd.typf") && name == QLatin1String("input.alone")) return;
    const qint32 index = value - domain->indexOffset;
    if (index < 0 || index > kHighestIndex) {
        gGLOB_WriteLog(QStringLiteral("Enum value out of range skipped: qx") + domainCode + QLatin1Char(' ') +
                       QString::number(value));
        return;
    }
    std::vector<EnumValue>& values = *domain->values;
    if (static_cast<std::size_t>(index) >= values.size()) values.resize(index + 1);
    EnumValue& entry = values[index];
    entry.sName = name;
    entry.lValue = value;
    entry.sDescription = description;
    if (domainCode == QLatin1String("lmd.adju") && name == QLatin1String("none"))
        entry.sDescription = gZGLOB_GetLabel(QStringLiteral("qzlmd301.link"));
}

// The cache as a fetch builds it, one section per enumeration, written only once the fetch has
// read every enumeration.
using CacheSections = QList<QPair<QString, platform::UserSettings::Pairs>>;

// Logs one constant, adds it to the cache being built when it came from the server, and stores it.
void mENUM_AddValue(const QString& domainCode, const QString& name, const QString& rawDescription,
                    qint32 value, CacheSections* cache) {
    const QString description = rawDescription.isEmpty() ? name : rawDescription;
    gGLOB_WriteLog(QStringLiteral("Enum PackageDomain = ") + domainCode +
                   QStringLiteral("\r\n\tEnum Value = ") + QString::number(value) +
                   QStringLiteral(", Enum Name = ") + name + QStringLiteral(", Enum Description = ") +
                   description);
    if (cache) {
        if (cache->isEmpty() || cache->last().first != domainCode) cache->append({domainCode, {}});
        cache->last().second.append(
            {QString::number(value), fixedtext::fit(name, nameWidth()) + description});
    }
    store(domainCode, name, description, value);
}

// A cached value is the name padded to the name column, then the description.
void mENUM_ReadCachedDomain(const QString& domainCode) {
    gGLOB_WriteLog(QStringLiteral("Getting Enums for qx") + domainCode);
    const qint32 nameColumns = nameWidth();
    const auto pairs = platform::userSettings().section(gENUM_CacheApplication(), domainCode);
    for (const auto& [key, value] : pairs) {
        const std::optional<qint32> v = wholeNumber(key);
        if (!v || *v < 0 || *v > kHighestIndex + 1) {
            gGLOB_WriteLog(QStringLiteral("Enum cache entry skipped: ") + domainCode + QLatin1Char(' ') +
                           key);
            continue;
        }
        mENUM_AddValue(domainCode, trimBlanks(value.left(nameColumns)), trimBlanks(value.mid(nameColumns)),
                       *v, nullptr);
    }
}

QString domainKey(const Domain& d) {
    return QStringLiteral("qx") + QLatin1String(d.code);
}

// Without every list the editor cannot go on: a list left empty would translate every name to the
// first code, and a form command of a kind it lacks would refuse the form. The message names each
// enumeration that could not be read and why.
[[noreturn]] void endWithoutEnumerations(const QStringList& unread, const QString& why) {
    gGLOB_WriteLog(QStringLiteral("Enumerations not read: ") + unread.join(QStringLiteral(", ")) +
                   QStringLiteral(" (") + why + QLatin1Char(')'));
    gGLOB_ShowMessage(2, 40, 48,
                      unread.join(QStringLiteral(", ")) + QStringLiteral(" (") + why + QLatin1Char(')'),
                      QString(), QString());
    throw platform::ProgramExit{kExitEnumerationsMissing};
}

QStringList everyEnumeration() {
    QStringList names;
    for (const Domain& d : domains()) names << domainKey(d);
    return names;
}

// A set call that failed (the server's error, told in its own box, or a return value other than 0)
// read none of them.
[[noreturn]] void endAfterFailedCall(const QString& function) {
    endWithoutEnumerations(everyEnumeration(),
                           function + QStringLiteral(": ") + gZINT_AnswerText(gZINT_LastAnswer()));
}

// How many constants each domain has, from get.domains; capped for the request. A domain whose count
// the answer left blank (a record it did not fill) or gave as none cannot be read.
std::array<qint32, 6> constantCounts() {
    const qint32 recordLength = gZGLOB_GetText(kDomainSet, textkind::RecordLength).toInt();
    QString buffer;
    for (const Domain& d : domains()) buffer += fixedtext::fit(domainKey(d), recordLength);
    if (!gEXT_GetDomains(buffer)) endAfterFailedCall(QStringLiteral("get.domains"));
    std::array<qint32, 6> counts{};
    QStringList unread;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        int32_t next = 0;
        const QString ncns =
            gZGLOB_GetColumnValue(kDomainSet, QStringLiteral("ncns"), buffer.mid(k * recordLength), next);
        counts[k] = qBound(0, wholeNumber(ncns).value_or(0), kMaxConstantsAsked);
        if (counts[k] == 0) unread << domainKey(domains()[k]);
    }
    if (!unread.isEmpty())
        endWithoutEnumerations(unread, QStringLiteral("get.domains gave no constants for them"));
    return counts;
}

platform::UserSettings::Pairs cacheMark(const CacheSections& cache) {
    QCryptographicHash check(QCryptographicHash::Sha256);
    qsizetype count = 0;
    for (const auto& [section, pairs] : cache) {
        for (const auto& [key, value] : pairs) {
            check.addData(QStringList{section, key, value}.join(QLatin1Char('\t')).toUtf8());
            check.addData("\n");
            ++count;
        }
    }
    return {{kCacheCount, QString::number(count)},
            {kCacheCheck, QString::fromLatin1(check.result().toHex())}};
}

void mENUM_ReadServerDomain(const QString& reply, qint32 count, const QString& domainCode, int32_t& position,
                            CacheSections& cache) {
    cache.append({domainCode, {}});
    for (qint32 n = 0; n < count; ++n) {
        const QString cnst = gZGLOB_GetColumnValueAt(kEnumSet, QStringLiteral("cnst"), reply, position);
        const QString name = gZGLOB_GetColumnValueAt(kEnumSet, QStringLiteral("ctnm"), reply, position);
        const QString description =
            gZGLOB_GetColumnValueAt(kEnumSet, QStringLiteral("edes"), reply, position);
        const std::optional<qint32> v = wholeNumber(cnst);
        if (!v) {
            gGLOB_WriteLog(QStringLiteral("Enum constant without value skipped: qx") + domainCode);
            continue;
        }
        mENUM_AddValue(domainCode, name, description, *v, &cache);
    }
}

void mENUM_FetchFromServer() {
    const std::array<qint32, 6> counts = constantCounts();
    const qint32 header = width(kEnumSet, "cpac") + width(kEnumSet, "cdom") + width(kEnumSet, "yesv");
    const qint32 entry = width(kEnumSet, "cnst") + width(kEnumSet, "ctnm") + width(kEnumSet, "edes") + 1;
    QString buffer;
    for (std::size_t k = 0; k < counts.size(); ++k)
        buffer += fixedtext::fit(domainKey(domains()[k]), header + entry * counts[k]);
    if (!gEXT_GetEnumSet(buffer)) endAfterFailedCall(QStringLiteral("get.enum.set"));
    int32_t position = header + 1;
    CacheSections cache;
    QStringList unread;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        mENUM_ReadServerDomain(buffer, counts[k], QLatin1String(domains()[k].code), position, cache);
        // A record the answer did not fill holds no constant with a value.
        if (cache.last().second.isEmpty()) unread << domainKey(domains()[k]);
        position += header;
    }
    // Nothing is cached: the next start asks again.
    if (!unread.isEmpty())
        endWithoutEnumerations(unread, QStringLiteral("get.enum.set gave no constants for them"));
    cache.append({kCacheMark, cacheMark(cache)});
    // All of it at once: a run that ends half-way leaves the cache as it was.
    if (!platform::userSettings().replaceSections(gENUM_CacheApplication(), cache))
        gGLOB_WriteLog(QStringLiteral("Enum cache not written"));
}

// The cache answers alone only when its mark matches every enumeration it holds: a cache cut short
// anywhere, or changed after it was written, is fetched again.
bool cacheComplete() {
    const QString app = gENUM_CacheApplication();
    platform::UserSettings& settings = platform::userSettings();
    CacheSections cache;
    for (const Domain& d : domains()) {
        const QString code = QLatin1String(d.code);
        cache.append({code, settings.section(app, code)});
        if (cache.last().second.isEmpty()) return false;
    }
    const platform::UserSettings::Pairs mark = settings.section(app, kCacheMark);
    return !mark.isEmpty() && mark == cacheMark(cache);
}

}  // namespace

QString gENUM_CacheApplication() {
    return QStringLiteral("Calvoro\\Enums\\Language.") + gsUserLanguage.trimmed();
}

void gENUM_FillEnums() {
    gENUM_ResetEnums();
    gGLOB_WriteLog(QStringLiteral("gENUM_FillEnums"));
    platform::dialogs().setMousePointer(platform::PointerHourglass);
    if (cacheComplete()) {
        for (const Domain& d : domains()) mENUM_ReadCachedDomain(QLatin1String(d.code));
    } else {
        mENUM_FetchFromServer();
    }
    gGLOB_WriteLog(QStringLiteral("Enum Data Loaded"));
}
