// The stand-in server's schema and dictionary of the design tables against the member rows: every
// column the seed creates has its row (a member's, a constant's or the form key's) and every row its
// column, with the same kind, width, place in the fetched record and default.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <optional>

#include "core/mod_Calvoro_Records_Members.h"

namespace {

// An unreadable file yields an empty string, which the comparing test asserts against, so that a
// missing seed fails there and not as a long list of missing columns.
QString seedFile(const char* name) {
    QFile file(QStringLiteral(CALVORO_SOURCE_DIR "/devserver/seed/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

struct SchemaColumn {
    bool isText = false;
    // Empty when the column has no DEFAULT clause, which is distinct from a DEFAULT of '' that
    // holds an empty text.
    std::optional<QString> defaultValue;  // unquoted
};

// The columns of a CREATE TABLE statement of 001_schema.sql.
QMap<QString, SchemaColumn> schemaColumns(const QString& schema, const QString& table) {
    QMap<QString, SchemaColumn> columns;
    // The " (" after the name keeps a table whose name merely begins with this one from matching.
    // An unknown table gives an empty map.
    const qsizetype start = schema.indexOf(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" ("));
    if (start < 0) return columns;
    const qsizetype end = schema.indexOf(QStringLiteral(") STRICT;"), start);
    // Anchored to the whole line, so the CREATE TABLE line and a PRIMARY KEY clause are passed
    // over. A column written in another form, nullable for example, is passed over too and then
    // shows as missing from the schema.
    static const QRegularExpression line(
        QStringLiteral(R"(^\s+(\w+) (INTEGER|TEXT) NOT NULL(?: DEFAULT ('[^']*'|-?\d+))?,?$)"));
    for (const QString& text : schema.mid(start, end - start).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch()) continue;
        SchemaColumn column{.isText = m.captured(2) == QLatin1String("TEXT"), .defaultValue = {}};
        // A quoted empty default still captures its two quotes, so a length of zero means that
        // there is no DEFAULT clause.
        if (m.capturedLength(3) > 0) {
            QString value = m.captured(3);
            // '1' becomes 1, the same text as an integer default of 1; isText keeps the two apart.
            if (value.startsWith(QLatin1Char('\''))) value = value.mid(1, value.size() - 2);
            column.defaultValue = value;
        }
        columns.insert(m.captured(1), column);
    }
    return columns;
}

struct DictionaryColumn {
    int position = 0;  // 0: no buffer carries it
    int dataType = 0;
    int width = 0;
    bool isText = false;
    // How often the layout lists the column. A repeated row overwrites the other members, so only
    // this count reveals it.
    int rows = 0;
};

// The rows of 002_dictionary.sql of one layout: with a position (layout, column, position, data type,
// width, kind) or without (layout, column, data type, width, kind).
QMap<QString, DictionaryColumn> dictionaryColumns(const QString& dictionary, const QString& table) {
    QMap<QString, DictionaryColumn> columns;
    // The third number is optional and decides how the first two are read.
    static const QRegularExpression row(
        QStringLiteral(R"(\('([\w ]+)', '(\w+)', (\d+), (\d+)(?:, (\d+))?, '([NT])'\))"));
    for (auto it = row.globalMatch(dictionary); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1) != table) continue;
        // The first row of a column creates a zeroed entry, and a repeated one finds the same
        // entry again.
        DictionaryColumn& column = columns[m.captured(2)];
        ++column.rows;
        // Numbers 3, 6, 3 give position 3, data type 6 and width 3; numbers 6, 2 give data type 6,
        // width 2 and position 0.
        const bool positioned = m.capturedLength(5) > 0;
        column.position = positioned ? m.captured(3).toInt() : 0;
        column.dataType = positioned ? m.captured(4).toInt() : m.captured(3).toInt();
        column.width = positioned ? m.captured(5).toInt() : m.captured(4).toInt();
        column.isText = m.captured(6) == QLatin1String("T");
    }
    return columns;
}

// Each member row is looked up in both maps, then the keys of both maps are looked up among the
// row names, so a column missing on any side shows.
TEST(SeedColumns, SchemaAndDictionaryHoldTheColumnsOfTheMemberRows) {
    const QString schema = seedFile("001_schema.sql");
    const QString dictionary = seedFile("002_dictionary.sql");
    ASSERT_FALSE(schema.isEmpty());
    ASSERT_FALSE(dictionary.isEmpty());
    for (const char* name : gCALV_DesignTables()) {
        const QString table = QLatin1String(name);
        SCOPED_TRACE(name);
        const std::vector<StoredColumn> rows = gCALV_StoredColumns(table);
        const QMap<QString, SchemaColumn> created = schemaColumns(schema, table);
        const QMap<QString, DictionaryColumn> described = dictionaryColumns(dictionary, table);
        ASSERT_FALSE(created.isEmpty());
        QStringList rowNames;
        for (const StoredColumn& row : rows) {
            const QString column = QLatin1String(row.name);
            SCOPED_TRACE(row.name);
            EXPECT_FALSE(rowNames.contains(column)) << "declared twice";
            rowNames << column;
            // Must stop here: the look-up below would give a default entry for a missing column,
            // and it would be compared as an INTEGER without a default.
            ASSERT_TRUE(created.contains(column)) << "no column in the schema";
            const SchemaColumn& s = created[column];
            EXPECT_EQ(s.isText, row.isText) << "INTEGER or TEXT";
            EXPECT_EQ(s.defaultValue.has_value(), row.hasDefault) << "DEFAULT";
            // Values are compared only where both sides have one; a default on one side alone has
            // already failed above.
            if (s.defaultValue && row.hasDefault) {
                EXPECT_EQ(*s.defaultValue, row.defaultValue) << "DEFAULT";
            }
            ASSERT_TRUE(described.contains(column)) << "no row in the dictionary";
            const DictionaryColumn& d = described[column];
            EXPECT_EQ(d.rows, 1) << "dictionary rows";
            // A dictionary row without a position counts as 0, so the member row must say 0 as
            // well.
            EXPECT_EQ(d.position, row.fetched) << "place in the fetched record";
            EXPECT_EQ(d.width, row.length) << "width";
            EXPECT_EQ(d.isText, row.isText) << "N or T";
            // Holds in both directions: data type 11 needs a multibyte member, and a multibyte
            // member needs data type 11.
            EXPECT_EQ(d.dataType == 11, row.multibyte) << "data type";
        }
        for (const QString& column : created.keys())
            EXPECT_TRUE(rowNames.contains(column)) << column.toStdString() << ": no row";
        for (const QString& column : described.keys())
            EXPECT_TRUE(rowNames.contains(column)) << column.toStdString() << ": no row for the dictionary's";
    }
}

// The test reads what it checks: a column missing on either side, or a width that differs, shows.
TEST(SeedColumns, TheReadersFindWhatTheSeedSays) {
    const QString schema = QStringLiteral(
        "CREATE TABLE qxlmd999 (\n    cpac TEXT NOT NULL,\n    levl INTEGER NOT NULL DEFAULT 0,\n"
        "    labl TEXT NOT NULL DEFAULT '1',\n    PRIMARY KEY (cpac)\n) STRICT;\n");
    const QMap<QString, SchemaColumn> created = schemaColumns(schema, QStringLiteral("qxlmd999"));
    // The map sorts its keys, so labl comes before levl although it is declared after it; the
    // PRIMARY KEY line adds no key.
    ASSERT_EQ(created.keys(), (QStringList{"cpac", "labl", "levl"}));
    EXPECT_TRUE(created["cpac"].isText);
    EXPECT_FALSE(created["cpac"].defaultValue);
    EXPECT_EQ(created["levl"].defaultValue, QStringLiteral("0"));
    EXPECT_EQ(created["labl"].defaultValue, QStringLiteral("1"));
    const QMap<QString, DictionaryColumn> described = dictionaryColumns(
        QStringLiteral("    ('qxlmd999', 'levl', 3, 6, 3, 'N'),\n    ('qxlmd999', 'cpac', 6, 2, 'T'),\n"
                       "    ('qxlmd302', 'inpc', 4, 11, 65, 'T'),"),
        QStringLiteral("qxlmd999"));
    // The row of qxlmd302 belongs to another layout and is left out.
    ASSERT_EQ(described.size(), 2);
    EXPECT_EQ(described["levl"].position, 3);
    EXPECT_EQ(described["levl"].width, 3);
    EXPECT_FALSE(described["levl"].isText);
    EXPECT_EQ(described["cpac"].position, 0);
    EXPECT_EQ(described["cpac"].width, 2);
    EXPECT_EQ(described["cpac"].dataType, 6);
}

}  // namespace
