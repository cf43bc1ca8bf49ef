// The paste: new records with shifted ids, labels and documentation flags by the source form, and
// every text that is not as the copy writes it refused with one message and nothing changed.
#include <QRegularExpression>
#include <algorithm>
#include <functional>

#include "clipboard/clipboard_fixture.h"
#include "core/mod_Global_Messages.h"

namespace {

using cliptest::valuesOf;
using fixture::F;
using fixture::G;

class PasteTest : public cliptest::ClipboardTest {
  protected:
    void SetUp() override {
        ClipboardTest::SetUp();
        connectServer();
        // The example's field names this domain; a paste refuses a domain the server does not know.
        db->exec(
            QStringLiteral("INSERT INTO qxlmd400 (cpac, cdom, vers, rele, cust, \"desc\", leng, lene, dtyp) "
                           "VALUES ('ab', 'cstnr', '7.0', 'b', 'dev', 'Customer', 6, 6, 6)"));
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int, const QString&, const QString&, const QString&) {
                messages << QString("%1/%2").arg(kind).arg(code);
                return 1;
            });
    }
    void TearDown() override {
        gGLOB_SetMessageHandler({});
        ClipboardTest::TearDown();
    }
    // The worked example's text, copied in form "ab".
    QString exampleText() {
        buildAddressGroup();
        f(7).bDocuAvailable = f(7).bDocuChecked = true;
        gCLIP_CopyStructure("g_3", true);
        return clipboardText();
    }
    // Groups up to index 11 in use, order numbers up to 480, field slots 1 to 74 in use.
    void buildTargetForm(int spareGroups = 20) {
        std::vector<fixture::Node> fields;
        for (int i = 1; i <= 74; ++i) fields.push_back(F(i, 406 + i));
        fixture::build(tree, G(0, {G(11, fields)}), spareGroups);
        gGLOB_AddFreeFieldSlots(10);
        // As after the load: the links and the field order follow the tree.
        gPTR_RebuildPointers();
    }
    struct Snapshot {
        size_t groups, fields, order;
        int usedGroups, usedFields;
        bool modified;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() const {
        Snapshot s{gaGroups.size(), gaFields.size(), gaFieldOrder.size(), 0, 0, gbModified};
        for (const GroupDefinition& g : gaGroups) s.usedGroups += g.Grpi != -1;
        for (const FieldDefinition& f : gaFields) s.usedFields += f.lFieldId > 0;
        return s;
    }
    // A text the paste must refuse on the target form: one box naming why, and nothing made.
    void expectRefused(const QString& text, const QString& message) {
        buildTargetForm();
        gbModified = false;
        setClipboardText(text);
        const Snapshot before = snapshot();
        dialogs().expectBoxContaining(message, platform::Ok);
        EXPECT_FALSE(gCLIP_PasteStructure(target));
        dialogs().verifyAllShown();
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(target.calls.isEmpty());
    }
    cliptest::RecordingTarget target;
    QStringList messages;
};

TEST_F(PasteTest, TheWorkedExampleLandsPastTheIdsInUse) {
    setClipboardText(exampleText());
    buildTargetForm();
    gbModified = false;
    ASSERT_TRUE(gCLIP_IsPasteAvailable());
    ASSERT_TRUE(gCLIP_PasteStructure(target));

    EXPECT_EQ(target.calls, QStringList{"groups 12"});
    const GroupDefinition& group = g(12);
    EXPECT_EQ(group.Grpi, 13);
    EXPECT_EQ(group.lParentGroup, 0);
    EXPECT_EQ(group.lPreviousGroup, 0);
    EXPECT_EQ(group.lNextGroup, 0);
    EXPECT_EQ(group.lChildGroup, 0);
    EXPECT_EQ(group.lFirstField, 490);
    EXPECT_EQ(group.lAlignmentGroupId, -12);
    EXPECT_EQ(group.sLabelCode, "abc.address");
    EXPECT_TRUE(group.bShowGroupBox);
    EXPECT_TRUE(group.bChanged);
    const FieldDefinition& field = f(75);
    EXPECT_EQ(field.lFieldId, 75);
    EXPECT_EQ(field.nOmod, 490);
    EXPECT_EQ(field.Grpi, 13);
    EXPECT_EQ(field.lParentField + field.lChildField + field.lNextField, 0);
    EXPECT_EQ(field.sFieldName, "ababc040.cstnr");
    EXPECT_EQ(field.sLabelDescMO, "Cust. No. & Name");
    EXPECT_TRUE(field.bChanged && field.bChanged301 && field.bChanged308);
    EXPECT_TRUE(field.bChanged302);  // its input-reference expression is "1"
    EXPECT_EQ(giNrOfFields, 75);
    EXPECT_EQ(gaFieldOrder.back().nOmod, 490);
    EXPECT_EQ(gaFieldOrder.back().lFieldId, 75);
    EXPECT_EQ(gaFieldOrder.back().bOutOfOrder, 0);
    EXPECT_TRUE(gbModified);
}

TEST_F(PasteTest, LabelsTravelWithinThePackageAndDocumentationFlagsWithinTheForm) {
    struct Case {
        const char* package;
        const char* formCode;
        bool labels;
        bool docu;
    };
    const Case cases[] = {
        {"zz", "1000f0001", false, false}, {"ab", "2000f0001", true, false}, {"ab", "1000f0001", true, true}};
    for (const Case& c : cases) {
        setClipboardText(exampleText());
        buildTargetForm();
        gsPackage = c.package;
        gsFormCode = c.formCode;
        ASSERT_TRUE(gCLIP_PasteStructure(target)) << c.package << c.formCode;
        const FieldDefinition& field = f(75);
        EXPECT_EQ(!g(12).sLabelCode.isEmpty(), c.labels) << c.package << c.formCode;
        EXPECT_EQ(!field.sLabelCode.isEmpty(), c.labels);
        EXPECT_EQ(!field.sLabelDescSO.isEmpty() && !field.sLabelDescMO.isEmpty(), c.labels);
        EXPECT_EQ(field.bDocuAvailable && field.bDocuChecked, c.docu);
        gsPackage = "ab";
        gsFormCode = "1000f0001";
    }
}

TEST_F(PasteTest, TwoPastesOfOneTextGetDistinctIdsAndGrowTheGroupArray) {
    // A group with two sub-groups of one field each.
    fixture::build(tree, G(0, {G(1, {G(2, {F(1, 0)}), G(3, {F(2, 0)})})}));
    f(1).sInpRefExpr = "1";
    gCLIP_CopyStructure("g_1", true);
    buildTargetForm(0);
    ASSERT_EQ(gaGroups.size(), 12u);
    const QString before = g(11).sFrameDesc;

    ASSERT_TRUE(gCLIP_PasteStructure(target));
    ASSERT_TRUE(gCLIP_PasteStructure(target));
    EXPECT_EQ(target.calls, (QStringList{"groups 12", "groups 15"}));
    EXPECT_EQ(g(11).sFrameDesc, before);
    for (int i = 12; i <= 17; ++i) EXPECT_EQ(g(i).Grpi, i + 1);
    EXPECT_EQ(g(12).lChildGroup, 14);
    EXPECT_EQ(g(15).lChildGroup, 17);
    EXPECT_EQ(g(13).lParentGroup, 13);
    EXPECT_EQ(g(16).lParentGroup, 16);
    EXPECT_EQ((std::vector<int>{f(75).nOmod, f(76).nOmod, f(77).nOmod, f(78).nOmod}),
              (std::vector<int>{490, 500, 510, 520}));
    // Only a field with an input-reference expression or a default needs its extension record.
    EXPECT_TRUE(f(75).bChanged302);
    EXPECT_FALSE(f(76).bChanged302);
}

TEST_F(PasteTest, AReusedGroupSlotStartsLikeANewGroup) {
    setClipboardText(exampleText());
    buildTargetForm();
    GroupDefinition& stale = g(12);
    stale.iNrOfSubGroups = 3;
    stale.bRichView = true;
    stale.bInDatabase = true;
    ASSERT_TRUE(gCLIP_PasteStructure(target));
    EXPECT_EQ(g(12).iNrOfSubGroups, 0);
    EXPECT_FALSE(g(12).bRichView);
}

// A value spelled otherwise than a copy spells it, a string closed before it opens, a line left out
// or closed by another name: the text is not as a copy writes it and is refused whole.
TEST_F(PasteTest, LinesNotAsACopyWritesThemAreRefused) {
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    };
    const Case cases[] = {
        {"<bshowgroupbox>True</bshowgroupbox>", "<bshowgroupbox>true</bshowgroupbox>",
         "line 20 (<bshowgroupbox>true</bshowgroupbox>) does not spell its value as a copy does"},
        {"<igroupwidth> 1</igroupwidth>", "<igroupwidth>1</igroupwidth>",
         "(<igroupwidth>1</igroupwidth>) does not spell"},
        {"<ielement> 1</ielement>", "<ielement> 01</ielement>", "(<ielement> 01</ielement>) does not spell"},
        {"<slabeldescso>Customer</slabeldescso>", "<slabeldescso>Cust&#111;mer</slabeldescso>",
         "(<slabeldescso>Cust&#111;mer</slabeldescso>) does not spell"},
        {"<slabeldescso>Customer</slabeldescso>", "</slabeldescso>Customer<slabeldescso>",
         "</slabeldescso> closes no element"},
        {"<slabeldescso>Customer</slabeldescso>", "<slabeldescso>Customer</slabeldescmo>",
         "<slabeldescso> ends with </slabeldescmo>"},
        {"\t\t\t\t\t<bdefault>False</bdefault>\r\n", "",
         "where a copy writes \"<bdefault>False</bdefault>\""},
        {"\t\t\t\t\t<bdefault>False</bdefault>\r\n\t\t\t\t\t<smessage></smessage>\r\n",
         "\t\t\t\t\t<smessage></smessage>\r\n\t\t\t\t\t<bdefault>False</bdefault>\r\n",
         "reads \"<smessage></smessage>\" where a copy writes \"<bdefault>False</bdefault>\""},
        {"\t\t\t\t\t<nomod>", "    \t<nomod>", "is not laid out as a copy writes it"},
        {"<definition>\r\n", "<definition>\n", "is not laid out as a copy writes it"},
        {"<?xml version=\"1.0\"?>\r\n", "", "it does not begin with the line <?xml version=\"1.0\"?>"},
        {"</body>", "</body>\r\n", "text follows </body>"},
    };
    const QString text = exampleText();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        ASSERT_TRUE(text.contains(c.from)) << c.from;
        expectRefused(cliptest::restamped(QString(text).replace(c.from, c.to)), c.message);
    }
}

// Texts that are not as the copy writes them: each is refused with one message that names the
// fault, and nothing changes.
TEST_F(PasteTest, MalformedTextsChangeNothing) {
    // Group T holds sub-groups A and B with one field each.
    fixture::build(tree, G(0, {G(1, {G(2, {F(1, 0)}), G(3, {F(2, 0, {F(3, 0)})})})}));
    gCLIP_CopyStructure("g_1", true);
    const QString base = clipboardText();
    ASSERT_EQ(valuesOf(base, "grpi").mid(0, 2), (QStringList{" 1", " 2"}));

    const auto replaceNth = [](QString text, const QString& from, const QString& to, int n = 0) {
        qsizetype at = -1;
        for (int i = 0; i <= n; ++i) at = text.indexOf(from, at + 1);
        return at < 0 ? QString("MISSING ") + from : text.replace(at, from.size(), to);
    };
    struct Case {
        const char* name;
        std::function<QString(const QString&)> change;
        const char* message;
        bool stamp = true;
    };
    const Case cases[] = {
        {"no closing definition", [&](const QString& t) { return replaceNth(t, "</definition>", ""); },
         "check value", false},
        {"stamp not a number",
         [&](const QString& t) { return replaceNth(t, valuesOf(t, "cvr_id")[0], "x12"); }, "check value",
         false},
        {"not the copy's text", [](const QString&) { return QString("hello"); }, "check value", false},
        {"group number 0",
         [&](const QString& t) { return replaceNth(t, "<grpi> 1</grpi>", "<grpi> 0</grpi>"); },
         "group number 0"},
        {"group number twice",
         [&](const QString& t) { return replaceNth(t, "<grpi> 2</grpi>", "<grpi> 1</grpi>"); },
         "group number"},
        {"group number above",
         [&](const QString& t) { return replaceNth(t, "<grpi> 3</grpi>", "<grpi> 9</grpi>"); },
         "group number 9"},
        {"order number not a number",
         [&](const QString& t) { return replaceNth(t, "<nomod> 10</nomod>", "<nomod>ten</nomod>"); },
         "<nomod> is not a whole number"},
        {"too wide for 16 bits",
         [&](const QString& t) {
             return replaceNth(t, "<ilabellengthso> 0</ilabellengthso>",
                               "<ilabellengthso> 40000</ilabellengthso>");
         },
         "<ilabellengthso> 40000 is out of range"},
        {"too wide for a byte",
         [&](const QString& t) {
             return replaceNth(t, "<lfieldtype> 0</lfieldtype>", "<lfieldtype> 300</lfieldtype>");
         },
         "<lfieldtype> 300 is out of range"},
        {"negative id",
         [&](const QString& t) {
             return replaceNth(t, "<lchildfield> 0</lchildfield>", "<lchildfield>-5</lchildfield>");
         },
         "<lchildfield> -5 is out of range"},
        {"number closed before opened",
         [&](const QString& t) {
             return replaceNth(t, "<ielement> 0</ielement>", "</ielement> 0<ielement>");
         },
         "<ielement> is missing"},
        {"document type", [&](const QString& t) { return replaceNth(t, "<body>", "<!DOCTYPE body><body>"); },
         "unexpected markup"},
        {"instruction inside", [&](const QString& t) { return replaceNth(t, "<field>", "<?x y?><field>"); },
         "unexpected markup"},
        {"attribute", [&](const QString& t) { return replaceNth(t, "<field>", "<field a=\"1\">"); },
         "unexpected markup"},
        {"upper case tag", [&](const QString& t) { return replaceNth(t, "<field>", "<Field>"); },
         "unexpected markup"},
        {"bare '>' in a value",
         [&](const QString& t) { return replaceNth(t, "<sfieldname>", "<sfieldname>a>b"); }, "'>'"},
        {"no element",
         [&](const QString& t) {
             return t.left(t.indexOf("<definition>") + 12) + "\r\n\t" + t.mid(t.indexOf("</definition>"));
         },
         "holds no group and no field"},
        {"element inside properties",
         [&](const QString& t) { return replaceNth(t, "<bdefault>", "<field><bdefault>"); },
         "<field> stands inside the properties"},
        {"value holding an element",
         [&](const QString& t) { return replaceNth(t, "<sfieldname>", "<sfieldname><b>x</b>"); },
         "<sfieldname> holds other elements"},
        {"text after the body", [](const QString& t) { return t + "junk"; }, "text follows </body>"},
        {"text between elements", [&](const QString& t) { return replaceNth(t, "<field>", "x<field>"); },
         "text stands outside"},
        {"next field link wrong",
         [&](const QString& t) {
             return replaceNth(t, "<lnextfield> 0</lnextfield>", "<lnextfield> 20</lnextfield>");
         },
         "field links"},
        {"child group link wrong",
         [&](const QString& t) {
             return replaceNth(t, "<lchildgroup> 2</lchildgroup>", "<lchildgroup> 3</lchildgroup>");
         },
         "group links"},
        {"top group linked beside",
         [&](const QString& t) {
             return replaceNth(t, "<lnextgroup> 0</lnextgroup>", "<lnextgroup> 2</lnextgroup>");
         },
         "outside the text"},
        {"top group virtual",
         [&](const QString& t) {
             return replaceNth(t, "<bvirtualgroup>False</bvirtualgroup>",
                               "<bvirtualgroup>True</bvirtualgroup>");
         },
         "virtual group"},
        {"field name longer than its column",
         [&](const QString& t) {
             return replaceNth(t, "<sfieldname>fld1 </sfieldname>",
                               "<sfieldname>" + QString(40, 'n') + "</sfieldname>");
         },
         "is longer than the 17 characters of qxlmd301.fldn"},
        {"closing group missing", [&](const QString& t) { return replaceNth(t, "</group>", "", 2); },
         "</group> is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = c.change(base);
        if (c.stamp) text = cliptest::restamped(text);
        expectRefused(text, c.message);
        EXPECT_EQ(gCLIP_IsPasteAvailable(), c.stamp);
    }
}

TEST_F(PasteTest, WhatTheFormCannotTakeIsRefusedBeforeAnyRecordIsMade) {
    const QString groupText = exampleText();
    gCLIP_CopyStructure("f_7", true);
    const QString fieldText = clipboardText();

    // A field where no field may stand beside the selection: the message of the insert command.
    buildTargetForm();
    Snapshot before = snapshot();
    target.fieldAllowed = false;
    setClipboardText(fieldText);
    EXPECT_FALSE(gCLIP_PasteStructure(target));
    EXPECT_EQ(messages, QStringList{"2/17"});
    EXPECT_EQ(snapshot(), before);
    target.fieldAllowed = true;

    // A group that would stand below the deepest level.
    target.groupLevel = kMaxGroupLevel + 1;
    setClipboardText(groupText);
    dialogs().expectBoxContaining("deeper than level 20", platform::Ok);
    EXPECT_FALSE(gCLIP_PasteStructure(target));
    EXPECT_EQ(snapshot(), before);
    target.groupLevel = kMaxGroupLevel;
    EXPECT_TRUE(gCLIP_PasteStructure(target));

    // Order numbers that would pass the 16-bit range once shifted past the form's 480.
    buildTargetForm();
    QString high = groupText;
    high.replace("<lfirstfield> 10</lfirstfield>", "<lfirstfield> 32300</lfirstfield>");
    high.replace("<nomod> 10</nomod>", "<nomod> 32300</nomod>");
    setClipboardText(cliptest::restamped(high));
    before = snapshot();
    dialogs().expectBoxContaining("order numbers", platform::Ok);
    EXPECT_FALSE(gCLIP_PasteStructure(target));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(target.calls, QStringList{"groups 12"});
}

// A field that names a domain the server does not know would warn at every opening of the form: the
// paste refuses it with its one box, before any node is made, and the form stays as it was.
TEST_F(PasteTest, AFieldNamingAnUnknownDomainIsRefused) {
    QString text = exampleText();
    ASSERT_TRUE(text.contains("<sdomaincode>cstnr</sdomaincode>"));
    text.replace("<sdomaincode>cstnr</sdomaincode>", "<sdomaincode>nosuch</sdomaincode>");
    expectRefused(cliptest::restamped(text), "names the domain \"abnosuch\", which the server does not know");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
}

// An element of 0 and a zoom kind of 0 are old spellings that the load reads as 1: the pasted field
// holds 1 at once, so that what the save stores opens as it was pasted.
TEST_F(PasteTest, OldSpellingsAreTakenAsTheLoadReadsThem) {
    QString text = exampleText();
    static const QRegularExpression element("<ielement>[^<]*</ielement>"),
        zoom("<nzoomfield>[^<]*</nzoomfield>");
    ASSERT_TRUE(text.contains(element) && text.contains(zoom));
    text.replace(element, "<ielement> 0</ielement>").replace(zoom, "<nzoomfield> 0</nzoomfield>");
    buildTargetForm();
    setClipboardText(cliptest::restamped(text));
    ASSERT_TRUE(gCLIP_PasteStructure(target));
    int pasted = 0;
    for (const FieldDefinition& f : gaFields) {
        if (f.lFieldId <= 0 || f.sFieldName != "ababc040.cstnr") continue;
        ++pasted;
        EXPECT_EQ(f.iElement, 1);
        EXPECT_FALSE(f.bMultiCurrency);
        EXPECT_EQ(f.nZoomField, 1);
    }
    EXPECT_EQ(pasted, 1);
}

// No value of a copy is longer than its column, or than the word or number its line holds: a longer
// one is refused as the text is read, with its line and its field, whatever the check value says.
// Entities count one character each, so a value at its limit passes however it is escaped.
TEST_F(PasteTest, ValuesLongerThanACopyWritesThemAreRefusedWithTheirLineAndField) {
    const QString text = exampleText();
    // The line of the element's first occurrence in the text.
    const auto lineOfTag = [&](const QString& tag) {
        return text.left(text.indexOf("<" + tag + ">")).count('\n') + 1;
    };
    const auto with = [&](const QString& tag, const QString& value) {
        const QString open = "<" + tag + ">";
        const qsizetype from = text.indexOf(open) + open.size();
        return cliptest::restamped(
            QString(text).replace(from, text.indexOf("</" + tag + ">", from) - from, value));
    };
    const auto refusal = [&](const QString& tag, const QString& node, qsizetype length,
                             const QString& beyond) {
        return QStringLiteral("line %1: %2 holds <%3> of %L4 characters, which is longer than %5")
            .arg(lineOfTag(tag))
            .arg(node, tag)
            .arg(length)
            .arg(beyond);
    };
    const QString field = "the field \"ababc040.cstnr\"";
    struct Case {
        const char* name;
        QString text;
        QString message;
    };
    const Case cases[] = {
        {"label description", with("slabeldescso", QString(71, 'x')),
         refusal("slabeldescso", field, 71, "the 70 characters of labelset.desc")},
        {"multi-occurrence label description", with("slabeldescmo", QString(69, 'x') + "&amp;&lt;"),
         refusal("slabeldescmo", field, 71, "the 70 characters of labelset.desc")},
        {"blanks after the column", with("slabeldescso", "Customer" + QString(63, ' ')),
         refusal("slabeldescso", field, 71, "the 70 characters of labelset.desc")},
        {"table default", with("stabledefault", QString(31, '9')),
         refusal("stabledefault", field, 31, "the 30 characters of tabelveldset.iniv")},
        {"stored text", with("smessage", QString(13, 'm')),
         refusal("smessage", field, 13, "the 12 characters of qxlmd301.cmes")},
        {"the name itself", with("sfieldname", QString(18, 'n')),
         refusal("sfieldname", "a field", 18, "the 17 characters of qxlmd301.fldn")},
        {"number", with("ielement", QString(21, '1')),
         refusal("ielement", field, 21, "any value a copy writes there (20 characters)")},
        {"Boolean", with("bdefault", "Falsehood"),
         refusal("bdefault", field, 9, "any value a copy writes there (5 characters)")},
        {"group label", with("slabelcode", QString(18, 'g')),
         refusal("slabelcode", "a group", 18, "the 17 characters of qxlmd315.labl")},
        {"form key", with("key306", "ab7.2 a     abc1000f0001" + QString(10, 'k')),
         QStringLiteral("line %1: <key306> holds 34 characters, which is longer than any form key (24 "
                        "characters)")
             .arg(lineOfTag("key306"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.text, c.message);
    }

    // At its limit a value is taken, escaped or not.
    for (const QString& label : {QString(70, 'x'), QString(66, 'x') + "&amp;&lt;&gt;&quot;"}) {
        buildTargetForm();
        setClipboardText(with("slabeldescso", label));
        ASSERT_TRUE(gCLIP_PasteStructure(target)) << label.toStdString();
        QString read = label;
        mCLIP_UnescapeXml(read);
        EXPECT_TRUE(std::any_of(gaFields.begin(), gaFields.end(), [&](const FieldDefinition& f) {
            return f.lFieldId > 0 && f.sLabelDescSO == read;
        }));
    }
}

// Every text line of a copy has the column that bounds it: a text member added to the records
// without a stored or fetched column would be read at any length.
TEST_F(PasteTest, EveryTextLineHasAColumnThatBoundsIt) {
    const auto check = [](const auto& rows) {
        for (const auto& row : rows) {
            const ClipLimit limit = mCLIP_RowLimit(row);
            EXPECT_GT(limit.characters, 0) << row.tag.toStdString();
            const bool text = row.member.index() == 4;
            EXPECT_EQ(!limit.where.isEmpty(), text) << row.tag.toStdString();
        }
    };
    check(gCLIP_GroupRows());
    check(gCLIP_FieldRows());
    EXPECT_EQ(mCLIP_FormKeyLimit(), 24);
}

// Values and links that a save or the next load could not take: each text is refused with one box
// that names the value, and no record is made.
TEST_F(PasteTest, HostileValuesAndGroupLinksAreRefusedBeforeAnyRecordIsMade) {
    const QString values = exampleText();
    // Group 1 holds field 1 (in a virtual group beside the sub-group) and group 2; group 2 holds
    // field 2, whose follow-up 3 has follow-up 4.
    fixture::build(tree, G(0, {G(1, {F(1, 0), G(2, {F(2, 0, {F(3, 0, {F(4, 0)})})})})}));
    gCLIP_CopyStructure("g_1", true);
    const QString links = clipboardText();
    ASSERT_EQ(valuesOf(links, "grpi"), (QStringList{" 1", " 2", " 2", " 3", " 3", " 3", " 3"}));

    // The text with the value of the element's nth occurrence replaced.
    const auto set = [](QString text, const QString& tag, const QString& value, int n = 0) {
        const QString open = "<" + tag + ">";
        qsizetype at = -1;
        for (int i = 0; i <= n; ++i) at = text.indexOf(open, at + 1);
        if (at < 0) return "MISSING " + tag;
        const qsizetype from = at + open.size();
        return text.replace(from, text.indexOf("</" + tag + ">", from) - from, value);
    };
    // A chain of follow-ups nested deeper than any design: only its shape matters.
    const auto deepChain = [&] {
        const qsizetype from = values.indexOf("<field>");
        const qsizetype to = values.indexOf("</field>") + 8;
        const QString field = values.mid(from, to - from - 8);
        QString chain;
        for (int i = 0; i < 4200; ++i) chain += field;
        for (int i = 0; i < 4200; ++i) chain += "</field>";
        return QString(values).replace(from, to - from, chain);
    };
    struct Case {
        const char* name;
        QString text;
        const char* message;
    };
    const Case cases[] = {
        // Numbers past what the load reads (a byte) or the column's places.
        {"control type past a byte", set(values, "lcontrol", "999"), "Control type <lcontrol> = 999"},
        {"yes value below a byte", set(values, "iyesvalue", "-1"), "qxlmd308.za_yesv cannot keep"},
        {"yes value too wide", set(values, "iyesvalue", "-9999"), "Yes Value <iyesvalue> = -9999"},
        {"linked value past a byte", set(values, "ilinkedconst", "256"), "qxlmd308.za_cnst"},
        {"label position too wide", set(values, "llabelposition", "99999"), "qxlmd308.lpos"},
        {"group width too wide", set(values, "igroupwidth", "32767"), "the 4 places of qxlmd315.wdth"},
        {"label length too wide", set(values, "ilabellengthso", "-32768"), "the 4 places of qxlmd308.llso"},
        {"element too wide", set(values, "ielement", "32767"), "the 4 places of qxlmd301.elem"},
        {"zoom kind past a byte", set(values, "nzoomfield", "999"), "qxlmd301.zoom cannot keep"},
        // Texts: too wide, control characters, characters the property window refuses in a name.
        {"group label too wide", set(values, "slabelcode", QString(18, 'x')),
         "the 17 characters of qxlmd315.labl"},
        {"NUL in a field name", set(values, "sfieldname", QString("ab") + QChar(0) + "c"),
         "control character U+0000"},
        {"tab in a message", set(values, "smessage", "a\tb"), "control character U+0009"},
        {"euro sign in a field name", set(values, "sfieldname", QString::fromUtf8("ab\u20ac")),
         "character U+20AC, where only ASCII"},
        {"right-to-left override in a field name", set(values, "sfieldname", QString::fromUtf8("ab\u202e")),
         "character U+202E"},
        {"euro sign in an input reference", set(values, "sinprefexpr", QString::fromUtf8("\u20ac")),
         "U+20AC"},
        // A group link that disagrees at each depth: in the top group, in a sub-group, in a
        // follow-up and in a follow-up's follow-up.
        {"field of the top group", set(links, "grpi", " 1", 2), "field links"},
        {"field of a sub-group", set(links, "grpi", " 2", 4), "field links"},
        {"follow-up", set(links, "grpi", " 2", 5), "follow-up field 30 names group 2, its parent group 3"},
        {"follow-up of a follow-up", set(links, "grpi", " 2", 6), "follow-up field 40 names group 2"},
        {"chain too deep", deepChain(), "nest too deeply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(cliptest::restamped(c.text), c.message);
    }

    // More groups than the form has slots for: the last slot is taken.
    buildTargetForm();
    gGLOB_AddFreeGroupSlots(kMaxGroupSlots - int(gaGroups.size()));
    gaGroups.back().Grpi = int16_t(gaGroups.size());  // number 32767 in slot 32766
    setClipboardText(values);
    const Snapshot before = snapshot();
    dialogs().expectBoxContaining("no room for 1 more groups", platform::Ok);
    EXPECT_FALSE(gCLIP_PasteStructure(target));
    dialogs().verifyAllShown();
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(target.calls.isEmpty());
}

}  // namespace
