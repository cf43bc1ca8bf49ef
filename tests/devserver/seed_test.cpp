// The seed of the stand-in server: it loads as the server loads it (every ":/seed/" file in name
// order, one transaction), its dictionary of record buffers is the editor's catalogue of layouts,
// and the demo data holds what the editor needs to open, upgrade and refuse forms.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVector>

#include <memory>

namespace {

using Row = QVector<QVariant>;

class SeedDatabase {
  public:
    SeedDatabase() {
        const QString path = m_dir.filePath(QStringLiteral("seed.db"));
        sqlite3* db = nullptr;
        m_openResult = sqlite3_open(path.toUtf8().constData(), &db);
        m_db.reset(db);
    }

    // Runs the seed files the way the server does; returns the error text, empty on success.
    QString load() {
        if (m_openResult != SQLITE_OK) return QStringLiteral("cannot open the database");
        m_files =
            QDir(QStringLiteral(":/seed")).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        if (m_files.isEmpty()) return QStringLiteral("no seed files in :/seed");
        if (QString error = exec(QStringLiteral("BEGIN")); !error.isEmpty()) return error;
        for (const QString& name : m_files) {
            QFile file(QStringLiteral(":/seed/") + name);
            if (!file.open(QIODevice::ReadOnly)) return name + QStringLiteral(": cannot read");
            if (QString error = exec(QString::fromUtf8(file.readAll())); !error.isEmpty())
                return name + QStringLiteral(": ") + error;
        }
        return exec(QStringLiteral("COMMIT"));
    }

    QString exec(const QString& sql) {
        char* message = nullptr;
        if (sqlite3_exec(m_db.get(), sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
            return {};
        const QString error = QString::fromUtf8(message ? message : "unknown error");
        sqlite3_free(message);
        return error;
    }

    QVector<Row> rows(const QString& sql, const QVariantList& params = {}) const {
        QVector<Row> result;
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(m_db.get(), sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot prepare: " << sql.toStdString() << ": " << sqlite3_errmsg(m_db.get());
            return result;
        }
        std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, &sqlite3_finalize);
        for (int i = 0; i < params.size(); ++i) bind(stmt.get(), i + 1, params[i]);
        while (sqlite3_step(stmt.get()) == SQLITE_ROW) result.append(readRow(stmt.get()));
        return result;
    }

    QVariant value(const QString& sql, const QVariantList& params = {}) const {
        const QVector<Row> all = rows(sql, params);
        return all.isEmpty() || all.first().isEmpty() ? QVariant() : all.first().first();
    }

    const QStringList& files() const { return m_files; }

  private:
    static void bind(sqlite3_stmt* stmt, int index, const QVariant& v) {
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
            sqlite3_bind_int64(stmt, index, v.toLongLong());
            return;
        }
        const QByteArray text = v.toString().toUtf8();
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }

    static Row readRow(sqlite3_stmt* stmt) {
        Row row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    row.append(qlonglong(sqlite3_column_int64(stmt, c)));
                    break;
                case SQLITE_NULL:
                    row.append(QVariant());
                    break;
                case SQLITE_BLOB:
                    row.append(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                          sqlite3_column_bytes(stmt, c)));
                    break;
                default:
                    row.append(
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))));
            }
        }
        return row;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> m_db{nullptr, &sqlite3_close};
    int m_openResult = SQLITE_ERROR;
    QStringList m_files;
};

class Seed : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_db = new SeedDatabase;
        s_loadError = s_db->load();
    }
    static void TearDownTestSuite() {
        delete s_db;
        s_db = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_loadError.isEmpty()) << s_loadError.toStdString(); }

    static const SeedDatabase& db() { return *s_db; }

    // Rows that a query expected to find nothing gave back, one text per row.
    static QStringList offenders(const QString& sql) {
        QStringList found;
        for (const Row& row : db().rows(sql)) {
            QStringList parts;
            for (const QVariant& v : row) parts << v.toString();
            found << parts.join(QLatin1Char('|'));
        }
        return found;
    }

    static inline SeedDatabase* s_db = nullptr;
    static inline QString s_loadError;
};

const QVariantList kDemoForm{QStringLiteral("tc"), QStringLiteral("dem"), QStringLiteral("1100m0001"),
                             QStringLiteral("2"),  QStringLiteral("7.0"), QStringLiteral("b"),
                             QStringLiteral("dev")};
// The selection of the demo form's rows, its columns qualified by prefix.
QString demoKey(const char* prefix = "") {
    const QString p = QString::fromLatin1(prefix);
    return QStringLiteral(
               "%1cpac = ?1 AND %1cmod = ?2 AND %1cfrm = ?3 AND %1clan = ?4 AND %1vers = ?5 AND "
               "%1rele = ?6 AND %1cust = ?7")
        .arg(p);
}
const QString kDemoKey = demoKey();

TEST_F(Seed, LoadsInNameOrderWithIntactReferences) {
    EXPECT_EQ(db().files().first(), QStringLiteral("001_schema.sql"));
    EXPECT_TRUE(offenders(QStringLiteral("PRAGMA foreign_key_check")).isEmpty());
    EXPECT_EQ(db().value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// The field query joins a form's qxlmd301 rows to their qxlmd308 rows on the full key. SQLite
// chooses between two unique keys by the order it meets them, with no statistics to go by: a
// change of version or of the schema may turn it back to the primary key, where every search
// compares the form's seven equal key texts first.
TEST_F(Seed, TheFieldJoinFindsItsLayoutRowsBySequ) {
    QStringList on;
    for (const char* column : {"clan", "cpac", "vers", "rele", "cust", "cmod", "cfrm", "sequ"})
        on << QStringLiteral("b.%1 = a.%1").arg(QLatin1String(column));
    const QString join =
        QStringLiteral("EXPLAIN QUERY PLAN SELECT a.xpos, b.grpi FROM qxlmd301 a JOIN qxlmd308 b ON ") +
        on.join(QStringLiteral(" AND ")) + QStringLiteral(" WHERE ") + demoKey("a.");
    QStringList steps;
    for (const Row& row : db().rows(join, kDemoForm)) steps << row.last().toString();
    EXPECT_TRUE(steps.filter(QStringLiteral("SEARCH b USING INDEX qxlmd308_sequ (sequ=?")).size() == 1)
        << steps.join(QStringLiteral("; ")).toStdString();
}

TEST_F(Seed, ServerSettingsAnnounceAnAcceptedInterface) {
    const QString sql = QStringLiteral("SELECT value FROM zz_server_settings WHERE name = ?1");
    EXPECT_TRUE(
        db().value(sql, {QStringLiteral("interface_version")}).toString().startsWith(QLatin1Char('x')));
    EXPECT_EQ(db().value(sql, {QStringLiteral("length_factor")}).toString(), QStringLiteral("1"));
}

// The record layouts as the editor knows them: "name:width" per column in position order, "m" for
// a multibyte column; the record length at length factor 1 is stated separately, so a wrong width
// in the catalogue below shows as well as one in the seed.
struct LayoutCase {
    const char* layout;
    int index;
    int recordLength;
    const char* columns;
};

const LayoutCase kLayouts[] = {
    {"qxlmd400", 1, 129, "cpac:2 cdom:12 vers:4 rele:2 cust:4 desc:60m leng:4 lene:4 difo:30 digb:3 diga:3"},
    {"qxlmd422", 2, 139,
     "cpac:2 cmod:3 flno:3 vers:4 rele:2 cust:4 fdnm:8 fdno:4 comb:1 pacd:2 cdom:12 repf:1 dept:3 mand:1 "
     "iniv:30m acti:1 rfpa:2 rfmo:3 rffn:3 rffd:8 refm:3 rfin:1 rfup:3 rfde:3 rfmc:12 rfmp:2 clab:17"},
    {"qxlmd316", 3, 38, "btyp:3 sern:5 mscf:25 sequ:5"},
    {"qxlmd315", 4, 69,
     "grpi:4 repe:1 levl:3 labl:17 fram:1 inso:1 inmo:1 pare:4 prev:4 next:4 chld:4 fld1:5 algr:4 virt:1 "
     "wdth:4 za_revi:4 za_cbox:1 za_newp:1 za_besi:1 za_misc:4"},
    {"qxlmd301", 5, 214,
     "sequ:5 xpos:4 ypos:4 fldn:17 elem:4 pacd:2 cdom:12 typf:3 difo:30 difl:1 mini:4 maxd:4 mxdl:1 maxi:4 "
     "mxil:1 sttp:4 zoom:3 zprg:15 zopm:1 zret:17 defa:1 cmes:12 echo:1 flen:4 mand:1 dcex:20 labl:34 "
     "omod:5"},
    {"qxlmd302", 6, 140, "cpac:2 sequ:5 za_prop:1 inpc:65m defa:65m"},
    {"qxlmd308", 7, 123,
     "grpi:4 pare:5 next:5 chld:5 fwup:1 behi:1 inso:1 inmo:1 lali:3 lxpo:4 depe:1 lpos:3 llso:4 lhso:4 "
     "llmo:4 lhmo:4 xend:4 colu:4 optx:4 za_hght:4 za_view:1 za_yesv:4 za_srch:17 za_cnst:4 za_icon:16 "
     "za_zind:4 ctrl:3 za_adju:3 za_able:1 za_misc:4"},
    {"qxlmd140", 9, 118, "clan:1 cpac:2 clab:17 lhgt:2 leng:3 vers:4 rele:2 cust:4 desc:70m expi:1 seak:10m"},
    {"qxlmd450", 11, 159, "clan:1 cpac:2 cmes:12 vers:4 rele:2 cust:4 expi:1 mess:132m"},
    {"qxlmd200", 12, 46,
     "cpac:2 cmod:3 cses:8 vers:4 rele:2 cust:4 stsc:3 cmop:3 cprs:9 mpac:2 mmod:3 mfln:3"},
    {"qxlmd360", 13, 25, "clan:1 cpac:2 cmod:3 cmen:8 parm:1 vers:4 rele:2 cust:4"},
    {"qxlmd401", 14, 31, "cdom:12 ctnm:15 cnst:4"},
    {"qxlmd402", 15, 41, "edes:40m"},
    {"qxlmd300", 16, 87, "clan:1 cpac:2 cmod:3 cfrm:9 vers:4 rele:2 cust:4 lanl:1 desc:60m"},
    {"qxlmd422fields", 17, 96,
     "fdno:4 fdnm:8 acti:1 dept:3 clab:17 pacd:2 cdom:12 rfpa:2 rfmo:3 rffn:3 rffd:8 mand:1 iniv:30m comb:1"},
    {"grouplabelset", 18, 161, "cpac:2 clab:17 tdsc:70m fdsc:70m"},
    {"tabelveldset", 19, 67, "fldn:16 pacd:2 cdom:12 mand:1 pcrf:2 nrel:3 iniv:30m"},
    {"domainset", 20, 63, "pacd:14 dtyp:2 chkb:1 difo:30 digb:3 diga:3 leng:3 difl:3 segm:1 ncns:3"},
    {"qxlmd450_2", 22, 12, "cmes:12"},
    {"qxlmd200_2", 23, 21, "cpac:2 cmod:3 cses:8 mpac:2 mmod:3 mfln:3"},
    {"qxlmd360_2", 24, 14, "cpac:2 cmod:3 cmen:8 parm:1"},
    {"qxlmd422_2", 25, 16, "cpac:2 cmod:3 flno:3 fdnm:8"},
    {"qxlmd140_2", 26, 22, "clab:17 leng:3 lhgt:2"},
    {"qxlmd400_2", 27, 14, "cpac:2 cdom:12"},
    {"labelset", 28, 96, "cpac:2 clab:17 leng:3 lhgt:3 desc:70m"},
    {"qxlmd230", 29, 24, "cpac:2 cmod:3 cprs:9 vers:4 rele:2 cust:4"},
    {"qxlmd420", 30, 18, "cpac:2 cmod:3 flno:3 vers:4 rele:2 cust:4"},
    {"enum descs", 31, 59, "cpac:2 cdom:12 cnst:4 edes:40m"},
    {"enum set", 32, 77, "cpac:2 cdom:12 yesv:3 cnst:4 ctnm:15 edes:40m"},
    {"qxdsk903", 33, 32, "icgp:16 icon:16"},
};

TEST_F(Seed, DictionaryDescribesEveryLayoutOfTheEditor) {
    EXPECT_EQ(db().value(QStringLiteral("SELECT count(*) FROM zz_dict_layout")).toInt(),
              int(std::size(kLayouts)));
    for (const LayoutCase& c : kLayouts) {
        const QString layout = QString::fromLatin1(c.layout);
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(
            db().value(QStringLiteral("SELECT layout_index FROM zz_dict_layout WHERE layout = ?1"), {layout})
                .toInt(),
            c.index);
        const QVector<Row> stored =
            db().rows(QStringLiteral("SELECT column_name, width, data_type, multibyte FROM zz_dict_column "
                                     "WHERE layout = ?1 AND position IS NOT NULL ORDER BY position"),
                      {layout});
        QStringList expected;
        int length = 0;
        for (const QString& column : QString::fromLatin1(c.columns).split(QLatin1Char(' '))) {
            expected << column;
            length += column.section(QLatin1Char(':'), 1).remove(QLatin1Char('m')).toInt() +
                      (column.endsWith(QLatin1Char('m')) ? 1 : 0);
        }
        QStringList actual;
        for (const Row& r : stored) {
            const bool multibyte = r[2].toInt() == 11;
            EXPECT_EQ(r[3].toInt(), multibyte ? 1 : 0) << r[0].toString().toStdString();
            actual << r[0].toString() + QLatin1Char(':') + r[1].toString() +
                          (multibyte ? QStringLiteral("m") : "");
        }
        EXPECT_EQ(actual.join(QLatin1Char(' ')).toStdString(), std::string(c.columns));
        EXPECT_EQ(length, c.recordLength);
    }
}

TEST_F(Seed, StoredValuesFitTheBuffersTheyAreRenderedInto) {
    QStringList tooWide;
    const QVector<Row> columns = db().rows(QStringLiteral(
        "SELECT l.layout, l.base_table, c.column_name, c.width, c.value_kind FROM zz_dict_layout l "
        "JOIN zz_dict_column c USING (layout) WHERE l.base_table IS NOT NULL AND c.position IS NOT NULL"));
    ASSERT_FALSE(columns.isEmpty());
    for (const Row& c : columns) {
        const QString column = c[2].toString();
        const QVector<Row> values =
            db().rows(QStringLiteral("SELECT \"%1\", typeof(\"%1\") FROM %2").arg(column, c[1].toString()));
        for (const Row& v : values) {
            const QString kind = v[1].toString() == QLatin1String("integer") ? QStringLiteral("N") : "T";
            if (v[0].toString().size() > c[3].toInt() || kind != c[4].toString())
                tooWide << c[0].toString() + QLatin1Char('.') + column + QLatin1Char('=') + v[0].toString();
        }
    }
    EXPECT_TRUE(tooWide.isEmpty()) << tooWide.join(QLatin1String(", ")).toStdString();
}

TEST_F(Seed, TextsAreStoredWithoutTrailingBlanks) {
    QStringList padded;
    for (const Row& table :
         db().rows(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table'"))) {
        for (const Row& column : db().rows(QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"),
                                           {table[0].toString()})) {
            if (column[1].toString() != QLatin1String("TEXT")) continue;
            const QString sql = QStringLiteral("SELECT count(*) FROM %1 WHERE \"%2\" LIKE '% '")
                                    .arg(table[0].toString(), column[0].toString());
            if (db().value(sql).toInt() > 0)
                padded << table[0].toString() + QLatin1Char('.') + column[0].toString();
        }
    }
    EXPECT_TRUE(padded.isEmpty()) << padded.join(QLatin1String(", ")).toStdString();
}

TEST_F(Seed, DemoFormIsStoredAtRevision8WithEveryKindOfRecord) {
    const QVector<Row> root = db().rows(
        QStringLiteral("SELECT za_revi, levl, virt FROM qxlmd315 WHERE %1 AND grpi = 1").arg(kDemoKey),
        kDemoForm);
    ASSERT_EQ(root.size(), 1);
    EXPECT_EQ(root[0][0].toInt(), 8);
    EXPECT_GE(root[0][1].toInt(), -8);
    EXPECT_EQ(db().value(QStringLiteral("SELECT max(levl) FROM qxlmd315 WHERE %1").arg(kDemoKey), kDemoForm)
                  .toInt(),
              3);

    const auto controls = db().rows(
        QStringLiteral("SELECT DISTINCT ctrl FROM qxlmd308 WHERE %1 ORDER BY ctrl").arg(kDemoKey), kDemoForm);
    QStringList kinds;
    for (const Row& r : controls) kinds << r[0].toString();
    EXPECT_EQ(kinds.join(QLatin1Char(',')), QStringLiteral("0,1,2,4,5,6,7,8"));

    const QString unpaired = QStringLiteral(
        "SELECT count(*) FROM qxlmd301 a WHERE %1 AND NOT EXISTS (SELECT 1 FROM qxlmd308 b WHERE %2 AND "
        "b.sequ = a.sequ) "
        "OR EXISTS (SELECT 1 FROM qxlmd308 b WHERE %2 AND NOT EXISTS (SELECT 1 FROM qxlmd301 a WHERE %1 AND "
        "a.sequ = b.sequ))");
    EXPECT_EQ(db().value(unpaired.arg(demoKey("a."), demoKey("b.")), kDemoForm).toInt(), 0);
    EXPECT_GT(
        db().value(QStringLiteral("SELECT count(*) FROM qxlmd302 WHERE %1").arg(kDemoKey), kDemoForm).toInt(),
        0);
    const auto commandTypes = db().rows(
        QStringLiteral("SELECT DISTINCT k.ctnm FROM qxlmd316 c JOIN qxlmd401 k ON k.cpac = 'qx' AND "
                       "k.cdom = 'lmd.btyp' AND k.cnst = c.btyp WHERE %1 ORDER BY 1")
            .arg(demoKey("c.")),
        kDemoForm);
    QStringList names;
    for (const Row& r : commandTypes) names << r[0].toString();
    EXPECT_EQ(names.join(QLatin1Char(',')), QStringLiteral("choice,field,group,session"));
}

// Every form of the seed, with what the editor finds when it opens it.
struct FormCase {
    const char* code;
    const char* version;
    int revision;  // the larger of the root's za_revi and minus its level
    int formType;  // of its session
    const char* mainTable;
    bool development;
};

const FormCase kForms[] = {
    {"1100m0001", "7.0", 8, 1, "tcdem001", true},  {"1200m0001", "7.0", 8, 2, "tcdem001", true},
    {"1300m0001", "7.0", 8, 4, "tcdem001", true},  {"1400m0001", "7.0", 8, 1, "", true},
    {"1600m0001", "6.1", 8, 1, "tcdem002", false}, {"1509m0001", "7.0", 9, 1, "tcdem001", true},
    {"1507m0001", "7.0", 7, 1, "tcdem001", true},  {"1505m0001", "7.0", 5, 1, "tcdem001", true},
    {"1504m0001", "7.0", 4, 1, "tcdem001", true},  {"1501m0001", "7.0", 1, 1, "tcdem001", true},
};

TEST_F(Seed, FormsOfEveryKindAndRevisionHaveTheirSessionAndVersion) {
    EXPECT_EQ(db().value(QStringLiteral("SELECT count(*) FROM qxlmd300")).toInt(), int(std::size(kForms)));
    for (const FormCase& f : kForms) {
        SCOPED_TRACE(f.code);
        const QString code = QString::fromLatin1(f.code);
        const QVector<Row> form = db().rows(
            QStringLiteral(
                "SELECT f.vers, f.rele, f.cust, max(g.za_revi, -g.levl), s.ftyp, s.mpac || s.mmod || "
                "s.mfln, v.is_dev FROM qxlmd300 f "
                "JOIN qxlmd315 g ON g.cpac = f.cpac AND g.cmod = f.cmod AND g.cfrm = f.cfrm AND "
                "g.clan = f.lanl AND g.vers = f.vers AND g.rele = f.rele AND g.cust = f.cust AND g.grpi = 1 "
                "JOIN qxlmd200 s ON s.cpac = f.cpac AND s.cmod = f.cmod AND s.cses = substr(f.cfrm, 1, 8) "
                "JOIN zz_package_vrc v ON v.cpac = f.cpac AND v.vers = f.vers AND v.rele = f.rele AND "
                "v.cust = f.cust WHERE f.cpac = 'tc' AND f.cmod = 'dem' AND f.cfrm = ?1"),
            {code});
        ASSERT_EQ(form.size(), 1);
        EXPECT_EQ(form[0][0].toString(), QString::fromLatin1(f.version));
        EXPECT_EQ(form[0][3].toInt(), f.revision);
        EXPECT_EQ(form[0][4].toInt(), f.formType);
        EXPECT_EQ(form[0][5].toString(), QString::fromLatin1(f.mainTable));
        EXPECT_EQ(form[0][6].toInt() == 1, f.development);
    }
}

// The links of every stored design lead back to their records: each group's sub-groups and
// fields, each field's follow-ups, are exactly the records that name it as their parent.
TEST_F(Seed, StructureLinksOfEveryFormAreConsistent) {
    const QString sameForm = QStringLiteral(
        "b.cpac = a.cpac AND b.cmod = a.cmod AND b.cfrm = a.cfrm AND "
        "b.clan = a.clan AND b.vers = a.vers AND b.rele = a.rele AND "
        "b.cust = a.cust");
    const QString fields = QStringLiteral(
        "(SELECT d.*, l.omod FROM qxlmd308 d JOIN qxlmd301 l USING (cpac, cmod, cfrm, clan, vers, rele, "
        "cust, sequ))");
    const struct {
        const char* what;
        QString sql;
    } checks[] = {
        {"group with both sub-groups and fields",
         "SELECT cfrm, grpi FROM qxlmd315 WHERE chld <> 0 AND fld1 <> 0"},
        {"first sub-group is not a child",
         QStringLiteral(
             "SELECT a.cfrm, a.grpi FROM qxlmd315 a WHERE a.chld <> 0 AND NOT EXISTS (SELECT 1 FROM "
             "qxlmd315 b WHERE %1 AND b.grpi = a.chld AND b.pare = a.grpi AND b.prev = 0)")
             .arg(sameForm)},
        {"next group is not a sibling",
         QStringLiteral(
             "SELECT a.cfrm, a.grpi FROM qxlmd315 a WHERE a.next <> 0 AND NOT EXISTS (SELECT 1 FROM "
             "qxlmd315 b WHERE %1 AND b.grpi = a.next AND b.pare = a.pare AND b.prev = a.grpi)")
             .arg(sameForm)},
        {"child group not reached",
         QStringLiteral(
             "SELECT a.cfrm, a.grpi FROM qxlmd315 a WHERE a.pare <> 0 AND a.prev = 0 AND NOT EXISTS "
             "(SELECT 1 FROM qxlmd315 b WHERE %1 AND b.grpi = a.pare AND b.chld = a.grpi)")
             .arg(sameForm)},
        {"first field of a group not in it",
         QStringLiteral(
             "SELECT a.cfrm, a.grpi FROM qxlmd315 a WHERE a.fld1 <> 0 AND NOT EXISTS (SELECT 1 FROM %2 "
             "b WHERE %1 AND b.omod = a.fld1 AND b.grpi = a.grpi AND b.pare = 0)")
             .arg(sameForm, fields)},
        {"next field not beside it",
         QStringLiteral(
             "SELECT a.cfrm, a.omod FROM %2 a WHERE a.next <> 0 AND NOT EXISTS (SELECT 1 FROM %2 b "
             "WHERE %1 AND b.omod = a.next AND b.grpi = a.grpi AND b.pare = a.pare)")
             .arg(sameForm, fields)},
        {"first follow-up not under it",
         QStringLiteral(
             "SELECT a.cfrm, a.omod FROM %2 a WHERE a.chld <> 0 AND NOT EXISTS (SELECT 1 FROM %2 b "
             "WHERE %1 AND b.omod = a.chld AND b.pare = a.omod AND b.fwup = 1 AND b.grpi = a.grpi)")
             .arg(sameForm, fields)},
        {"field not reached from its group or parent",
         QStringLiteral(
             "SELECT a.cfrm, a.omod FROM %2 a WHERE NOT EXISTS (SELECT 1 FROM %2 b WHERE %1 AND "
             "b.next = a.omod) AND NOT EXISTS (SELECT 1 FROM %2 b WHERE %1 AND b.chld = a.omod) AND "
             "NOT EXISTS (SELECT 1 FROM qxlmd315 b WHERE %1 AND b.fld1 = a.omod)")
             .arg(sameForm, fields)},
    };
    for (const auto& check : checks)
        EXPECT_TRUE(offenders(check.sql).isEmpty())
            << check.what << ": " << offenders(check.sql).join(QLatin1String(", ")).toStdString();
}

// What the design and dictionary rows name must exist: labels in both languages, domains, zoom
// targets, icons, the sessions and tables of forms and fields.
TEST_F(Seed, EverythingTheDemoNamesExists) {
    const struct {
        const char* what;
        const char* sql;
    } checks[] = {
        {"label of a design row or table field",
         "SELECT DISTINCT n.clab, l.clan FROM (SELECT labl AS clab FROM qxlmd301 UNION SELECT labl FROM "
         "qxlmd315 "
         "UNION SELECT clab FROM qxlmd422) n CROSS JOIN (SELECT '1' AS clan UNION SELECT '2') l WHERE n.clab "
         "<> '' "
         "AND NOT EXISTS (SELECT 1 FROM qxlmd140 t WHERE t.clan = l.clan AND t.cpac = 'tc' AND t.clab = "
         "n.clab)"},
        {"domain of a field or table field",
         "SELECT f.pacd, f.cdom FROM (SELECT pacd, cdom FROM qxlmd301 UNION SELECT pacd, cdom FROM qxlmd422) "
         "f "
         "WHERE f.pacd <> '' AND NOT EXISTS (SELECT 1 FROM qxlmd400 d WHERE d.cpac = f.pacd AND d.cdom = "
         "f.cdom)"},
        {"table field in another version than its table",
         "SELECT f.flno, f.fdnm FROM qxlmd422 f JOIN qxlmd420 t USING (cpac, cmod, flno) WHERE f.vers <> "
         "t.vers "
         "OR f.rele <> t.rele OR f.cust <> t.cust"},
        {"referenced or main table missing",
         "SELECT rfpa, rfmo, rffn FROM qxlmd422 WHERE rfpa <> '' AND NOT EXISTS (SELECT 1 FROM qxlmd420 t "
         "WHERE "
         "t.cpac = rfpa AND t.cmod = rfmo AND t.flno = rffn) UNION SELECT mpac, mmod, mfln FROM qxlmd200 s "
         "WHERE "
         "s.cpac = 'tc' AND mpac <> '' AND NOT EXISTS (SELECT 1 FROM qxlmd420 t WHERE t.cpac = mpac AND "
         "t.cmod = mmod AND t.flno = mfln)"},
        {"zoom target missing",
         "SELECT zoom, zprg FROM qxlmd301 WHERE (zoom = 2 AND NOT EXISTS (SELECT 1 FROM qxlmd200 s WHERE "
         "s.cpac || s.cmod || s.cses = zprg)) OR (zoom = 3 AND NOT EXISTS (SELECT 1 FROM qxlmd360 m WHERE "
         "m.cpac || m.cmod || m.cmen = zprg AND m.parm = zopm))"},
        {"icon missing",
         "SELECT za_icon FROM qxlmd308 WHERE za_icon <> '' AND NOT EXISTS (SELECT 1 FROM qxdsk903 "
         "WHERE icgp = 'form_tc' AND icon = za_icon AND substr(pict, 1, 2) = CAST('BM' AS BLOB))"},
        {"message of a field missing",
         "SELECT f.cmes FROM qxlmd301 f WHERE f.cmes <> '' AND NOT EXISTS (SELECT 1 FROM qxlmd450 m WHERE "
         "m.clan = '2' AND m.cpac = f.cpac AND m.cmes = f.cmes)"},
        {"enumeration without constants in language 2",
         "SELECT cpac, cdom FROM qxlmd400 d WHERE dtyp = 7 AND NOT EXISTS (SELECT 1 FROM qxlmd401 k JOIN "
         "qxlmd402 e "
         "USING (cpac, cdom, cnst) WHERE k.cpac = d.cpac AND k.cdom = d.cdom AND e.clan = '2')"},
        {"label wider than its length",
         "SELECT clan, cpac, clab, leng FROM qxlmd140 WHERE length(\"desc\") > leng"},
    };
    for (const auto& check : checks) {
        const QStringList found = offenders(QString::fromLatin1(check.sql));
        EXPECT_TRUE(found.isEmpty()) << check.what << ": " << found.join(QLatin1String(", ")).toStdString();
    }
}

TEST_F(Seed, DomainsCoverEveryDataTypeAndTheEnumerationEdgeCases) {
    EXPECT_EQ(db().value(QStringLiteral("SELECT group_concat(dtyp) FROM (SELECT DISTINCT dtyp FROM qxlmd400 "
                                        "WHERE cpac = 'tc' ORDER BY dtyp)"))
                  .toString(),
              QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13,14"));
    EXPECT_EQ(
        db().value(QStringLiteral("SELECT count(*) FROM qxlmd400 WHERE cpac = 'tc' AND segm = 1")).toInt(),
        1);
    // A check box needs exactly two constants, one of them its yes value.
    EXPECT_TRUE(offenders(QStringLiteral("SELECT cdom FROM qxlmd400 d WHERE chkb = 1 AND ((SELECT count(*) "
                                         "FROM qxlmd401 k WHERE k.cpac = "
                                         "d.cpac AND k.cdom = d.cdom) <> 2 OR NOT EXISTS (SELECT 1 FROM "
                                         "qxlmd401 k WHERE k.cpac = d.cpac "
                                         "AND k.cdom = d.cdom AND k.cnst = d.yesv))"))
                    .isEmpty());
    EXPECT_EQ(db().value(QStringLiteral("SELECT count(*) FROM qxlmd400 WHERE chkb = 1")).toInt(), 1);
    EXPECT_GT(
        db().value(QStringLiteral("SELECT max(n) FROM (SELECT count(*) AS n FROM qxlmd401 GROUP BY cpac, "
                                  "cdom)"))
            .toInt(),
        68);
    EXPECT_GT(
        db().value(QStringLiteral("SELECT count(*) FROM qxlmd402 WHERE clan = '2' AND edes = ''")).toInt(),
        0);

    // The six enumerations the editor takes its vocabulary from, with the constants it acts on.
    const QString constants = QStringLiteral(
        "SELECT group_concat(ctnm) FROM (SELECT ctnm FROM qxlmd401 WHERE cpac = 'qx' AND cdom = ?1 ORDER BY "
        "cnst)");
    EXPECT_EQ(db().value(constants, {QStringLiteral("lmd.typf")}).toString(),
              QStringLiteral("input,display,input.alone,display.alone"));
    EXPECT_EQ(db().value(constants, {QStringLiteral("lmd.zoom")}).toString(),
              QStringLiteral("none,session,menu"));
    EXPECT_EQ(db().value(constants, {QStringLiteral("lmd.adju")}).toString().section(QLatin1Char(','), 0, 0),
              QStringLiteral("none"));
    EXPECT_EQ(db().value(constants, {QStringLiteral("lmd.lpos")}).toString().count(QLatin1Char(',')), 2);
    EXPECT_EQ(db().value(constants, {QStringLiteral("lmd.type")}).toString().count(QLatin1Char(',')), 13);
    EXPECT_EQ(db().value(constants, {QStringLiteral("lmd.btyp")}).toString().section(QLatin1Char(','), 0, 2),
              QStringLiteral("session,group,field"));
}

// Every message code the editor shows, with the number of arguments its callers pass: a text
// with arguments needs a placeholder, else the arguments are appended behind a colon.
const struct {
    const char* code;
    int arguments;
} kMessages[] = {
    {"qvms0001", 1}, {"qvms0002", 1}, {"qvms0003", 0}, {"qvms0004", 2}, {"qvms0005", 2}, {"qvms0006", 1},
    {"qvms0007", 1}, {"qvms0010", 0}, {"qvms0011", 2}, {"qvms0012", 0}, {"qvms0013", 0}, {"qvms0101", 1},
    {"qvms0102", 1}, {"qvms0103", 0}, {"qvms0104", 0}, {"qvms0105", 0}, {"qvms0106", 0}, {"qvms0107", 0},
    {"qvms0108", 0}, {"qvms0109", 0}, {"qvms0110", 0}, {"qvms0114", 2}, {"qvms0115", 1}, {"qvms0116", 0},
    {"qvms0117", 0}, {"qvms0119", 0}, {"qvms0120", 0}, {"qvms0121", 0}, {"qvms0122", 0}, {"qvms0123", 1},
    {"qvms0124", 1}, {"qvms0125", 1}, {"qvms0126", 1}, {"qvms0127", 1}, {"qvms0128", 2}, {"qvms0129", 0},
    {"qvms0130", 0}, {"qvms0131", 0}, {"qvms0132", 1}, {"qvms0133", 0}, {"qvms0134", 0}, {"qvms0136", 1},
    {"qvms0137", 1}, {"qvms0138", 1}, {"qvms0139", 2}, {"qvms0140", 3}, {"qvms0141", 1}, {"qvms0142", 1},
    {"qvms0143", 1}, {"qvms0145", 1}, {"qvms0146", 1}, {"qvms0147", 1}, {"qvms0148", 1}, {"qvms0201", 1},
    {"qvms0202", 0}, {"qvms0203", 0}, {"qvms0204", 0}, {"qvms0207", 2}, {"qvms0208", 1}, {"qvms0209", 1},
    {"qvms0211", 0}, {"qvms0212", 2}, {"qvms0213", 1}, {"qvms0214", 1}, {"qvms0217", 0}, {"qvms0218", 1},
    {"qvms0401", 0}, {"qvms0402", 0}, {"qvms0403", 0}, {"qvms0405", 1}, {"qvms0406", 0}, {"qvms0407", 0},
    {"qvms0408", 0}, {"qvms0410", 1}, {"qvms0411", 0}, {"lmdd0014", 0},
};

TEST_F(Seed, EveryMessageCodeHasAnEnglishTextWithItsPlaceholders) {
    const QRegularExpression placeholder(QStringLiteral("%s|%[123]\\$s"));
    for (const auto& m : kMessages) {
        SCOPED_TRACE(m.code);
        const QVariant text = db().value(
            QStringLiteral("SELECT mess FROM qxlmd450 WHERE clan = '2' AND cpac = 'qx' AND cmes = ?1"),
            {QString::fromLatin1(m.code)});
        ASSERT_TRUE(text.isValid());
        const QString mess = text.toString();
        EXPECT_FALSE(mess.trimmed().isEmpty());
        EXPECT_EQ(mess.count(placeholder), m.arguments) << mess.toStdString();
        // The editor cuts a returned text at a quote followed by a comma.
        EXPECT_FALSE(mess.contains(QLatin1String("\",")));
    }
}

TEST_F(Seed, EveryCaptionMenuAndTabLabelHasAnEnglishText) {
    const char* const codes[] = {
        "qzcmd.Add",         "qzcmd.Cancel",     "qzcmd.Close",      "qzcmd.Ok",         "qzcmd.Search",
        "qzcmd.text",        "qzfrm.About",      "qzfrm.Default",    "qzfrm.DelField",   "qzfrm.DelGroup",
        "qzfrm.DelSpCmd",    "qzfrm.Editor",     "qzfrm.Mess",       "qzfrm.PropField",  "qzfrm.PropForm",
        "qzfrm.PropGroup",   "qzfrm.PropPict",   "qzfrm.TableFlds",  "qzfrm.readonly",   "qzlmd140.clab",
        "qzlmd140.desc",     "qzlmd140.lsst",    "qzlmd301.link",    "qzlmd301.link2",   "qzlmd301.maxd1",
        "qzlmd301.maxd2",    "qzlmd301.maxi1",   "qzlmd301.maxi2",   "qzlmd308.docu",    "qzlmd308.framlabl",
        "qzlmd308.lab.only", "qzlmd308.tablabl", "qzlmd308.za_able", "qzlmd315.alidef",  "qzlmd315.aliequ",
        "qzlmd315.alispec",  "qzmnu.Copy",       "qzmnu.Cut",        "qzmnu.EDelete",    "qzmnu.EInsField",
        "qzmnu.EInsGroup",   "qzmnu.EProps",     "qzmnu.Edit",       "qzmnu.FExit",      "qzmnu.FSave",
        "qzmnu.FSaveExit",   "qzmnu.File",       "qzmnu.HAbout",     "qzmnu.HContents",  "qzmnu.HGlossary",
        "qzmnu.HSearch",     "qzmnu.Help",       "qzmnu.InsPicture", "qzmnu.Insert",     "qzmnu.MDown",
        "qzmnu.MLeft",       "qzmnu.MRight",     "qzmnu.MUp",        "qzmnu.Move",       "qzmnu.OAllTabFlds",
        "qzmnu.OMO",         "qzmnu.OOneTabFld", "qzmnu.OPreview",   "qzmnu.OPreviewMO", "qzmnu.OSO",
        "qzmnu.Options",     "qzmnu.Paste",      "qzmnu.Style",      "qzmnu.TFrmProps",  "qzmnu.TSesProps",
        "qzmnu.VDefault",    "qzmnu.VXGrpProps", "qzmnu.dal",        "qzmnu.fcom",       "qzmnu.indices",
        "qzmnu.scripts",     "qzmnu.stdoptn",    "qzmnu.tools",      "qzmnu.vscript",    "qzmnu.vtd",
        "qzprop.adju",       "qzprop.algr",      "qzprop.behi",      "qzprop.besi",      "qzprop.cdom",
        "qzprop.cmes",       "qzprop.cnst",      "qzprop.cols",      "qzprop.cong",      "qzprop.ctrl1",
        "qzprop.ctrl2",      "qzprop.ctrl3",     "qzprop.ctrl4",     "qzprop.ctrl5",     "qzprop.dcex",
        "qzprop.defa",       "qzprop.depe",      "qzprop.difo",      "qzprop.echo",      "qzprop.elem",
        "qzprop.enum",       "qzprop.fldn",      "qzprop.form",      "qzprop.fram",      "qzprop.ftyp",
        "qzprop.grid",       "qzprop.grpi",      "qzprop.hght",      "qzprop.icon",      "qzprop.inmo",
        "qzprop.inpc",       "qzprop.inso",      "qzprop.lhmo",      "qzprop.lhso",      "qzprop.llfl",
        "qzprop.llmo",       "qzprop.llso",      "qzprop.lpos",      "qzprop.mand",      "qzprop.mcur",
        "qzprop.mini",       "qzprop.ocin",      "qzprop.opti",      "qzprop.repe",      "qzprop.rivw",
        "qzprop.segm",       "qzprop.sepline",   "qzprop.srch",      "qzprop.str",       "qzprop.sttp",
        "qzprop.sync",       "qzprop.table",     "qzprop.tablefld",  "qzprop.type",      "qzprop.viewfld",
        "qzprop.wdth",       "qzprop.wdthmo",    "qzprop.yval",      "qzprop.zind",      "qzprop.zoom",
        "qzprop.zoomto",     "qzprop.zret",      "qztab.appe",       "qztab.data",       "qztab.display",
        "qztab.general",     "qztab.label",      "qztab.misc",       "qztab.zoom",       "qxlmd308.inso",
        "qxlmd308.inmo",
    };
    QStringList missing;
    for (const char* code : codes) {
        // The editor asks for its captions at length 60 and height 1.
        const QVariant text =
            db().value(QStringLiteral("SELECT \"desc\" FROM qxlmd140 WHERE clan = '2' AND cpac = "
                                      "'qx' AND clab = ?1 AND leng = 60 AND lhgt = 1"),
                       {QString::fromLatin1(code)});
        if (!text.isValid() || text.toString().isEmpty()) missing << QString::fromLatin1(code);
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1String(", ")).toStdString();
}

}  // namespace
