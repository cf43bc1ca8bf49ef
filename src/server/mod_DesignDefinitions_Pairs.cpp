#include "server/mod_DesignDefinitions_Pairs.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "core/FixedText.h"
#include "core/mod_Global_State.h"
#include "core/mod_ZarnInterface_Quoting.h"

RecordPairs RecordPairs::continuing(const QString& head, qsizetype capacity) {
    RecordPairs pairs;
    pairs.m_text.reserve(head.size() + capacity);
    pairs.m_text += head;
    pairs.m_separateFirst = true;
    return pairs;
}

RecordPairs& RecordPairs::name(const char* column) {
    if (m_separateFirst || !m_text.isEmpty()) m_text += QLatin1String(", ");
    const QLatin1String name(column);
    // Column names are short and hold no quote: the name between its doubled quotes goes in at once.
    std::array<char, 48> quoted{};
    constexpr QLatin1String kOpen("\"\""), kClose("\"\", ");
    if (name.contains(QLatin1Char('"')) || name.size() > qsizetype(quoted.size()) - 6) {
        gZINT_AppendQuotedTwice(m_text, name);
        m_text += QLatin1String(", ");
        return *this;
    }
    char* at = std::copy_n(kOpen.data(), kOpen.size(), quoted.data());
    at = std::copy_n(name.data(), name.size(), at);
    at = std::copy_n(kClose.data(), kClose.size(), at);
    m_text += QLatin1String(quoted.data(), at);
    return *this;
}

RecordPairs& RecordPairs::number(const char* column, int64_t value) {
    name(column);
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    m_text += QLatin1String(digits.data(), end);
    return *this;
}

RecordPairs& RecordPairs::yesNo(const char* column, bool value) {
    return number(column, value ? 1 : 2);
}

RecordPairs& RecordPairs::text(const char* column, QStringView value) {
    name(column);
    gZINT_AppendQuotedTwice(m_text, value);
    return *this;
}

RecordPairs& RecordPairs::bitSet(const char* column, const QList<bool>& flags) {
    return number(column, gZINT_BitsToLong(flags));
}

namespace {

// The form identity the key prefix was last built from, and that prefix.
struct KeyPrefix {
    std::array<QString, 7> identity;
    QString text;
};

std::array<QString, 7> formIdentity() {
    return {gsPackage, gsModule, gsFormCode, gsFormLanguage, gsVersion, gsRelease, gsCustomization};
}

// Compared in place: the prefix is asked for by every record and key of a store.
bool isFormIdentity(const std::array<QString, 7>& identity) {
    const std::array<const QString*, 7> now = {&gsPackage, &gsModule,  &gsFormCode,     &gsFormLanguage,
                                               &gsVersion, &gsRelease, &gsCustomization};
    for (size_t i = 0; i < now.size(); ++i)
        if (identity[i] != *now[i]) return false;
    return true;
}

}  // namespace

QString gDD_BuildKeyPrefix() {
    // Every record and key of a store begins with it: built again only when the form identity changed.
    static KeyPrefix built;
    if (!built.text.isNull() && isFormIdentity(built.identity)) return built.text;
    std::array<QString, 7> identity = formIdentity();
    built.text = RecordPairs()
                     .text("cpac", fixedtext::padded(gsPackage, 2))
                     .text("cmod", fixedtext::padded(gsModule, 3))
                     .text("cfrm", gsFormCode)
                     .text("clan", fixedtext::padded(gsFormLanguage, 1))
                     .text("vers", fixedtext::padded(gsVersion, 4))
                     .text("rele", fixedtext::padded(gsRelease, 2))
                     .text("cust", fixedtext::padded(gsCustomization, 4))
                     .result();
    built.identity = std::move(identity);
    return built.text;
}
