// Decoding record buffers: fixed string columns, multibyte texts with their terminators, doubled quotes,
// short buffers, and walks over several records.
#include <gtest/gtest.h>

#include "core/mod_Global_State.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnGlobal_RecordBuffer.h"

namespace {

const QString kT302 = QStringLiteral("qxlmd302");
// Ends a multibyte text in a record. Without it the decoder cannot tell where a short text stops
// and counts the column at its full length plus one.
const QChar kMark(1);

QString mb(const QString& text) {
    return text + kMark;
}

// Registers the layouts at length factor 1 before and after each test. They are global, so the
// registration in TearDown keeps the doubled widths of a factor 2 test away from the tests that
// run next.
class DictRecordBuffer : public ::testing::Test {
  protected:
    void SetUp() override { registerAt(1); }
    void TearDown() override { registerAt(1); }
    static void registerAt(int16_t factor) {
        // The factor has to stand before gZGLOB_InitTableLayouts builds the widths. Putting it
        // back to 1 straight afterwards means a factor 2 test decodes with wide layouts while the
        // global factor is 1, so the decoders must go by the registered widths.
        giLengthFactor = factor;
        gZGLOB_InitTableLayouts();
        giLengthFactor = 1;
    }
};

struct Decoded {
    QString value;
    int32_t next;
};

Decoded byName(const QString& table, const char* column, const QString& buffer) {
    // No decode can end at -99, so a decoder that leaves next unset shows up in the comparison.
    int32_t next = -99;
    const QString value = gZGLOB_GetColumnValue(table, QString::fromLatin1(column), buffer, next);
    return {value, next};
}

// Works on its own copy of pos: the decoder advances the copy, which comes back as next, and the
// caller's position stays. Unlike in byName, the start is given and not worked out from the
// buffer.
Decoded at(const QString& table, const char* column, const QString& buffer, int32_t pos) {
    const QString value = gZGLOB_GetColumnValueAt(table, QString::fromLatin1(column), buffer, pos);
    return {value, pos};
}

TEST_F(DictRecordBuffer, ShortMultibyteTextsMoveTheColumnsBehindThem) {
    // cpac, sequ, za_prop, then inpc of 3 characters and an empty defa: 13 characters.
    const QString record =
        QStringLiteral("qx   12") + QStringLiteral("1") + mb(QStringLiteral("abc")) + mb({});
    ASSERT_EQ(record.size(), 13);
    // inpc starts at 9 and takes 3 characters and a terminator here, so defa starts at 9 + 3 + 1 =
    // 13. The nominal start counts inpc at its full 65 characters: 9 + 65 + 1 = 75.
    EXPECT_EQ(gCALV_lDictFieldStartInBuf(kT302, QStringLiteral("defa"), record), 13);
    EXPECT_EQ(gCALV_lDictFieldStart(kT302, QStringLiteral("defa"), false), 75);

    const Decoded defa = byName(kT302, "defa", record);
    EXPECT_EQ(defa.value, QString());
    // An empty text with its terminator is a value of its own; Empty is kept for a column whose
    // terminator is absent.
    EXPECT_FALSE(gZGLOB_IsEmptyValue(defa.value));
    EXPECT_EQ(defa.next, 14);
    EXPECT_EQ(byName(kT302, "inpc", record).value, QStringLiteral("abc"));
    EXPECT_EQ(byName(kT302, "sequ", record).value, QStringLiteral("12"));

    int32_t pos = 1;
    QStringList values;
    // The names must follow the order of the layout, because pos is handed on from column to
    // column and nothing looks the start up again.
    for (const char* column : {"cpac", "sequ", "za_prop", "inpc", "defa"}) {
        values << gZGLOB_GetColumnValueAt(kT302, QString::fromLatin1(column), record, pos);
    }
    EXPECT_EQ(values, (QStringList{"qx", "12", "1", "abc", ""}));
    EXPECT_EQ(pos, 14);
}

TEST_F(DictRecordBuffer, MultibyteColumnCases) {
    struct Case {
        QString inpc;  // what stands from the start of inpc (position 9) to the end of the buffer
        QString value;
        bool empty;  // no terminator: Empty
        // Counts the characters as they stand in the buffer, not those of the value: a""b moves 4
        // + 1 characters from 9 to 14 although its value has only 3, and trimmed blanks count as
        // well.
        int32_t next;
    } const cases[] = {
        {mb(QStringLiteral("  a b  ")), QStringLiteral("a b"), false, 9 + 7 + 1},
        {mb({}), QStringLiteral(""), false, 10},
        {mb(QStringLiteral("\t x\t")), QStringLiteral("\t x\t"), false, 14},  // only code 32 is trimmed
        {QStringLiteral("no mark"), QString(), true, 9 + 65 + 1},
        {QString(), QString(), true, 9 + 65 + 1},
        {mb(QStringLiteral("a\"\"b")), QStringLiteral("a\"b"), false, 9 + 4 + 1},
        {mb(QString(65, QLatin1Char('x'))) + mb(QStringLiteral("d")), QString(65, QLatin1Char('x')), false,
         75},
    };
    for (const Case& c : cases) {
        // The fixed columns take 2 + 5 + 1 = 8 characters, which puts inpc at 9, the position
        // handed to at(). Both ways of finding the column must then agree.
        const QString buffer = QStringLiteral("qx    11") + c.inpc;
        for (const Decoded& d : {byName(kT302, "inpc", buffer), at(kT302, "inpc", buffer, 9)}) {
            EXPECT_EQ(gZGLOB_IsEmptyValue(d.value), c.empty) << c.inpc.toStdString();
            EXPECT_EQ(d.value, c.value) << c.inpc.toStdString();
            EXPECT_EQ(d.next, c.next) << c.inpc.toStdString();
        }
    }
}

TEST_F(DictRecordBuffer, DoubledQuotesAreMadeOneByBothDecoders) {
    // Every text the server returns has its quotes doubled; the doubled form is padded to the width.
    const QString row = QStringLiteral("\"\"x\"\"") + QStringLiteral("             ") + QStringLiteral("3  ");
    // left(17) cuts the row to the width of clab and drops the "3  " behind it. clab therefore
    // fills positions 3 to 19 and tdsc starts at 20, the position used with at() below.
    const QString grouplabels = QStringLiteral("qx") + row.left(17) + mb(QStringLiteral("say \"\"hi\"\"")) +
                                mb(QStringLiteral("\"\"\"\""));
    EXPECT_EQ(byName(QStringLiteral("grouplabelset"), "clab", grouplabels).value, QStringLiteral("\"x\""));
    EXPECT_EQ(byName(QStringLiteral("grouplabelset"), "tdsc", grouplabels).value,
              QStringLiteral("say \"hi\""));
    EXPECT_EQ(byName(QStringLiteral("grouplabelset"), "fdsc", grouplabels).value, QStringLiteral("\"\""));
    EXPECT_EQ(at(QStringLiteral("grouplabelset"), "clab", grouplabels, 3).value, QStringLiteral("\"x\""));
    EXPECT_EQ(at(QStringLiteral("grouplabelset"), "tdsc", grouplabels, 20).value,
              QStringLiteral("say \"hi\""));
}

TEST_F(DictRecordBuffer, ShortBuffersReadMissingCharactersAsNothing) {
    const QString t316 = QStringLiteral("qxlmd316");
    const QString truncated = QStringLiteral("  7   12 session");  // btyp, sern, part of mscf, no sequ
    EXPECT_EQ(byName(t316, "btyp", truncated).value, QStringLiteral("7"));
    EXPECT_EQ(byName(t316, "mscf", truncated).value, QStringLiteral("session"));
    // The buffer ends after 16 characters and sequ would start at 34. It reads as an empty text,
    // which is not Empty, and next still moves by the width of 5 to 39.
    const Decoded sequ = byName(t316, "sequ", truncated);
    EXPECT_EQ(sequ.value, QStringLiteral(""));
    EXPECT_FALSE(gZGLOB_IsEmptyValue(sequ.value));
    EXPECT_EQ(sequ.next, 39);
    EXPECT_EQ(byName(t316, "btyp", QString()).value, QStringLiteral(""));
    // A position behind the end still advances by the column width, from 500 to 505.
    EXPECT_EQ(at(t316, "sequ", truncated, 500).next, 505);
    EXPECT_EQ(at(t316, "sequ", truncated, 0).value, QStringLiteral(""));
    // an earlier multibyte column without terminator counts as its full length and the terminator
    EXPECT_EQ(gCALV_lDictFieldStartInBuf(kT302, QStringLiteral("defa"), QStringLiteral("qx    11abc")), 75);
}

TEST_F(DictRecordBuffer, FullLengthTextsStandAtTheirNominalStarts) {
    for (int16_t factor : {1, 2}) {
        registerAt(factor);
        for (const char* table : {"qxlmd302", "qxlmd140", "labelset", "qxlmd422"}) {
            const QString name = QString::fromLatin1(table);
            const int16_t index = gcolTableIndex.value(name);
            QString record;
            // Columns are numbered from 1 and the first empty name ends the layout. The bound is
            // tested first so that the array is not read past kMaxLayoutPosition.
            for (int p = 1; p <= kMaxLayoutPosition && !gasLayoutColumns[index][p].isEmpty(); ++p) {
                const QString& column = gasLayoutColumns[index][p];
                record += QString(gCALV_lDictFieldLength(name, column), QChar(u'\u65e5'));  // multibyte text
                if (gcolColumnInfo.value(name + "." + column + ".dtyp") == kDataTypeMultibyte)
                    record += kMark;
                // The text behind the column keeps its start from being taken from the end of the
                // buffer: with each earlier column at full length, the start found must equal the
                // nominal one.
                EXPECT_EQ(gCALV_lDictFieldStartInBuf(name, column, record + "tail"),
                          gCALV_lDictFieldStart(name, column, false))
                    << table << "." << column.toStdString() << " factor " << factor;
            }
            int16_t length = 0;
            mZGLOB_RecordLength(name, length);
            EXPECT_EQ(record.size(), length) << table;
        }
    }
}

TEST_F(DictRecordBuffer, WalksRecordsBackToBackAtFactorTwo) {
    registerAt(2);
    // At factor 2 inpc grows from 65 to 130 characters, so the first record fills it completely
    // while the second uses 2 of them.
    const QString wide = QString(130, QChar(u'\u00e9'));
    const QString records = QStringLiteral("qx   111") + mb(wide) + mb(QStringLiteral("d1")) +
                            QStringLiteral("qx   122") + mb(QStringLiteral("\u6587\u5b57")) + mb({});
    QStringList seen;
    int32_t start = 1;
    while (start <= records.size()) {
        // Cutting the buffer lets each record begin at position 1. The three reads below overwrite
        // next, so defa, the last column, has to be read last for next to point behind the record.
        const QString record = records.mid(start - 1);
        int32_t next = 0;
        const QString sequ = gZGLOB_GetColumnValue(kT302, QStringLiteral("sequ"), record, next);
        const QString inpc = gZGLOB_GetColumnValue(kT302, QStringLiteral("inpc"), record, next);
        const QString defa = gZGLOB_GetColumnValue(kT302, QStringLiteral("defa"), record, next);
        seen << sequ + "|" + inpc.left(2) + "|" + defa;
        // next counts from 1 within the record, hence the step of next - 1. The first record has 8
        // + 131 + 3 = 142 characters and takes start to 143; the second has 8 + 3 + 1 = 12 and
        // takes it to 155.
        start += next - 1;
    }
    EXPECT_EQ(seen, (QStringList{"11|\u00e9\u00e9|d1", "12|\u6587\u5b57|"}));
    EXPECT_EQ(start, records.size() + 1);
}

TEST_F(DictRecordBuffer, RunningPositionCrossesJoinedLayouts) {
    // A fetched field row: a qxlmd301 record directly followed by a qxlmd308 record.
    int16_t length301 = 0, length308 = 0;
    mZGLOB_RecordLength(QStringLiteral("qxlmd301"), length301);
    mZGLOB_RecordLength(QStringLiteral("qxlmd308"), length308);
    QString row = QString(length301 + length308, QLatin1Char(' '));
    // replace() counts from 0 and pos from 1. The last four characters, written at length301 +
    // length308 - 4, are therefore read at length301 + length308 - 3.
    row.replace(0, 5, QStringLiteral("   42"));
    row.replace(length301 + 0, 4, QStringLiteral("3   "));
    row.replace(length301 + length308 - 4, 4, QStringLiteral("   2"));
    int32_t pos = 1;
    EXPECT_EQ(gZGLOB_GetColumnValueAt(QStringLiteral("qxlmd301"), QStringLiteral("sequ"), row, pos), "42");
    pos = length301 + 1;
    EXPECT_EQ(gZGLOB_GetColumnValueAt(QStringLiteral("qxlmd308"), QStringLiteral("grpi"), row, pos), "3");
    pos = length301 + length308 - 3;
    EXPECT_EQ(gZGLOB_GetColumnValueAt(QStringLiteral("qxlmd308"), QStringLiteral("za_misc"), row, pos), "2");
    EXPECT_EQ(pos, row.size() + 1);
}

}  // namespace
