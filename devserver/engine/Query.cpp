#include "engine/Query.h"

namespace devserver {

namespace {

// A cursor over one text; every reader skips blanks before its token.
class Reader {
  public:
    explicit Reader(const QString& text) : mText(text) {}

    bool atEnd() {
        skipBlanks();
        return mPos >= mText.size();
    }
    bool take(QChar c) {
        skipBlanks();
        if (mPos >= mText.size() || mText[mPos] != c) return false;
        ++mPos;
        return true;
    }
    // A keyword followed by a blank; letters compared without regard to case.
    bool takeWord(const QString& word) {
        skipBlanks();
        if (mText.mid(mPos, word.size()).compare(word, Qt::CaseInsensitive) != 0) return false;
        const qsizetype after = mPos + word.size();
        if (after < mText.size() && isNameChar(mText[after])) return false;
        mPos = after;
        return true;
    }
    std::optional<QString> name() {
        skipBlanks();
        const qsizetype start = mPos;
        if (mPos >= mText.size() || !isNameStart(mText[mPos])) return std::nullopt;
        while (mPos < mText.size() && isNameChar(mText[mPos])) ++mPos;
        return mText.mid(start, mPos - start);
    }
    std::optional<ColumnRef> column() {
        const auto table = name();
        if (!table || !take(QLatin1Char('.'))) return std::nullopt;
        const auto col = name();
        if (!col) return std::nullopt;
        return ColumnRef{*table, *col};
    }
    std::optional<QueryValue> value() {
        skipBlanks();
        if (take(QLatin1Char('\''))) return quoted();
        const qsizetype start = mPos;
        if (mPos < mText.size() && mText[mPos] == QLatin1Char('-')) ++mPos;
        while (mPos < mText.size() && mText[mPos].isDigit() && mText[mPos].unicode() < 128) ++mPos;
        bool ok = false;
        const qint64 number = mText.mid(start, mPos - start).toLongLong(&ok);
        if (!ok) return std::nullopt;
        return number;
    }

  private:
    static bool isNameStart(QChar c) { return c.unicode() < 128 && (c.isLetter() || c == QLatin1Char('_')); }
    static bool isNameChar(QChar c) { return isNameStart(c) || (c.unicode() < 128 && c.isDigit()); }
    void skipBlanks() {
        while (mPos < mText.size() && mText[mPos] == QLatin1Char(' ')) ++mPos;
    }
    std::optional<QueryValue> quoted() {
        QString value;
        while (mPos < mText.size()) {
            const QChar c = mText[mPos++];
            if (c != QLatin1Char('\'')) {
                value += c;
                continue;
            }
            if (mPos < mText.size() && mText[mPos] == QLatin1Char('\'')) {
                value += c;
                ++mPos;
                continue;
            }
            return value;
        }
        return std::nullopt;
    }

    const QString& mText;
    qsizetype mPos = 0;
};

template <class T, class Read>
std::optional<QList<T>> list(const QString& text, bool mayBeEmpty, Read read) {
    Reader reader(text);
    QList<T> items;
    if (reader.atEnd()) return mayBeEmpty ? std::optional(items) : std::nullopt;
    do {
        auto item = read(reader);
        if (!item) return std::nullopt;
        items.append(*item);
    } while (reader.take(QLatin1Char(',')));
    if (!reader.atEnd()) return std::nullopt;
    return items;
}

std::optional<IndexCondition> indexCondition(Reader& reader) {
    const auto table = reader.name();
    if (!table || !reader.take(QLatin1Char('.'))) return std::nullopt;
    const auto index = reader.name();
    if (!index || !index->startsWith(QLatin1String("_index"))) return std::nullopt;
    bool ok = false;
    const int number = index->mid(6).toInt(&ok);
    if (!ok || number < 1 || !reader.take(QLatin1Char('=')) || !reader.take(QLatin1Char('{')))
        return std::nullopt;
    IndexCondition condition{*table, number, {}};
    do {
        const auto value = reader.value();
        if (!value) return std::nullopt;
        condition.values.append(*value);
    } while (reader.take(QLatin1Char(',')));
    if (!reader.take(QLatin1Char('}'))) return std::nullopt;
    return condition;
}

bool parseWhere(const QString& where, QueryText& query) {
    Reader reader(where);
    if (reader.atEnd()) return true;
    Reader probe(where);
    // A reference comes first when the first column is followed by REFERS.
    if (probe.column() && probe.takeWord(QStringLiteral("REFERS"))) {
        const auto from = reader.column();
        if (!reader.takeWord(QStringLiteral("REFERS")) || !reader.takeWord(QStringLiteral("TO")))
            return false;
        const auto target = reader.name();
        if (!target || !reader.takeWord(QStringLiteral("AND"))) return false;
        query.reference = Reference{*from, *target};
    }
    query.condition = indexCondition(reader);
    return query.condition && reader.atEnd();
}

}  // namespace

QueryParse parseQueryText(const QString& fields, const QString& tables, const QString& where,
                          const QString& order) {
    const auto readColumn = [](Reader& r) { return r.column(); };
    QueryText query;
    auto fieldList = list<ColumnRef>(fields, false, readColumn);
    if (!fieldList) return {std::nullopt, QStringLiteral("fields")};
    auto tableList = list<QString>(tables, false, [](Reader& r) { return r.name(); });
    if (!tableList) return {std::nullopt, QStringLiteral("tables")};
    auto orderList = list<ColumnRef>(order, true, readColumn);
    if (!orderList) return {std::nullopt, QStringLiteral("order")};
    query.fields = *fieldList;
    query.tables = *tableList;
    query.order = *orderList;
    if (!parseWhere(where, query)) return {std::nullopt, QStringLiteral("where")};
    return {std::move(query), {}};
}

}  // namespace devserver
