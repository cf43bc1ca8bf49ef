// The structure XML text as the copy writes it: the worked example byte for byte, values and
// escaping, the check value and the renumbering of ids.
#include "clipboard/clipboard_fixture.h"
#include "clipboard/mod_Clipboard_Copy.h"

namespace {

using cliptest::valuesOf;
using fixture::F;
using fixture::G;
using fixture::P;

using CopyTest = cliptest::ClipboardTest;

// The expected text is built here line by line and compared whole, so a moved tab, a reordered row
// or a changed blank fails the test. The paste refuses lines not laid out as a copy writes them,
// so a change to this text also breaks pasting of texts copied earlier.
TEST_F(CopyTest, TheWorkedExampleIsWrittenByteForByte) {
    buildAddressGroup();
    // The second argument picks the destination: true puts the text on the clipboard, false writes
    // the numbered debug file that the debug view tests read.
    ASSERT_TRUE(gCLIP_CopyStructure("g_3", true));

    // Numbers keep one place for the sign: " 1" with a blank, "-3" without. The group number is
    // renumbered to 1, but the alignment group id is not part of that sequence: it is -3 for node
    // g_3, and after a paste into slot 12 it is -12.
    const QStringList groupLines{"<grpi> 1</grpi>",
                                 "<lparentgroup> 0</lparentgroup>",
                                 "<lpreviousgroup> 0</lpreviousgroup>",
                                 "<lnextgroup> 0</lnextgroup>",
                                 "<lchildgroup> 0</lchildgroup>",
                                 "<lfirstfield> 10</lfirstfield>",
                                 "<lalignmentgroupid>-3</lalignmentgroupid>",
                                 "<bvirtualgroup>False</bvirtualgroup>",
                                 "<igroupwidth> 1</igroupwidth>",
                                 "<slabelcode>abc.address</slabelcode>",
                                 "<bshowgroupbox>True</bshowgroupbox>",
                                 "<bgroupinsingleocc>True</bgroupinsingleocc>",
                                 "<bgroupinmultiocc>False</bgroupinmultiocc>",
                                 "<bcheckboxesonly>False</bcheckboxesonly>",
                                 "<bnewpage>False</bnewpage>",
                                 "<bnewpagemo>False</bnewpagemo>",
                                 "<bplacebeside>False</bplacebeside>",
                                 "<bcheckongroupbox>False</bcheckongroupbox>",
                                 "<brepeatinggroup>False</brepeatinggroup>"};
    // An empty string still has its line, with nothing between the tags. The lines stand in the
    // order of the field row table, and a paste refuses a text in which two of them are swapped or
    // one is left out.
    const QStringList fieldLines{"<sfieldname>ababc040.cstnr</sfieldname>",
                                 "<nomod> 10</nomod>",
                                 "<grpi> 1</grpi>",
                                 "<lparentfield> 0</lparentfield>",
                                 "<lchildfield> 0</lchildfield>",
                                 "<lnextfield> 0</lnextfield>",
                                 "<sdomainpackage>ab</sdomainpackage>",
                                 "<sdomaincode>cstnr</sdomaincode>",
                                 "<lfieldtype> 1</lfieldtype>",
                                 "<bistablefield>False</bistablefield>",
                                 "<ielement> 1</ielement>",
                                 "<bmulticurrency>False</bmulticurrency>",
                                 "<slabelcode>abc.cstnr</slabelcode>",
                                 "<slabeldescso>Customer</slabeldescso>",
                                 "<slabeldescmo>Cust. No. &amp; Name</slabeldescmo>",
                                 "<llabelposition> 1</llabelposition>",
                                 "<ilabellengthso> 8</ilabellengthso>",
                                 "<ilabelheightso> 1</ilabelheightso>",
                                 "<ilabellengthmo> 16</ilabellengthmo>",
                                 "<ilabelheightmo> 1</ilabelheightmo>",
                                 "<sdisplayformat></sdisplayformat>",
                                 "<blinkdisplformattodomain>True</blinkdisplformattodomain>",
                                 "<imaxinplen> 6</imaxinplen>",
                                 "<blinkmaxinplentodomain>True</blinkmaxinplentodomain>",
                                 "<imaxdisplen> 6</imaxdisplen>",
                                 "<blinkmaxdisplentodomain>True</blinkmaxdisplentodomain>",
                                 "<istartposofstring> 1</istartposofstring>",
                                 "<bdefault>False</bdefault>",
                                 "<smessage></smessage>",
                                 "<bechofield>True</bechofield>",
                                 "<ifieldlenght> 6</ifieldlenght>",
                                 "<bmandatoryinput>True</bmandatoryinput>",
                                 "<slanguageunitexpression></slanguageunitexpression>",
                                 "<nzoomfield> 1</nzoomfield>",
                                 "<szoomto></szoomto>",
                                 "<szoomreturnfield></szoomreturnfield>",
                                 "<btablefieldchecked>False</btablefieldchecked>",
                                 "<btablemandatory>False</btablemandatory>",
                                 "<stabledefault></stabledefault>",
                                 "<btableref>False</btableref>",
                                 "<ntablenrofelelements> 1</ntablenrofelelements>",
                                 "<sdefaultvalue></sdefaultvalue>",
                                 "<bsyncfield>False</bsyncfield>",
                                 "<sinprefexpr>1</sinprefexpr>",
                                 "<bimmediatebehind>False</bimmediatebehind>",
                                 "<bfieldinsingleocc>True</bfieldinsingleocc>",
                                 "<bfieldinmultiocc>True</bfieldinmultiocc>",
                                 "<bdependent>False</bdependent>",
                                 "<bisviewfield>False</bisviewfield>",
                                 "<bdocuavailable>False</bdocuavailable>",
                                 "<bdocuchecked>False</bdocuchecked>",
                                 "<ifieldheight> 0</ifieldheight>",
                                 "<iyesvalue> 0</iyesvalue>",
                                 "<ilinkedconst> 0</ilinkedconst>",
                                 "<ssearchfield></ssearchfield>",
                                 "<siconname></siconname>",
                                 "<izoomindex> 0</izoomindex>",
                                 "<lcontrol> 0</lcontrol>",
                                 "<idataali> 2</idataali>",
                                 "<bautoenable>False</bautoenable>",
                                 "<bingrid>True</bingrid>",
                                 "<boccindependentviewfield>False</boccindependentviewfield>"};
    // Guards the lists themselves: a forgotten comma would make C++ join two neighbouring literals
    // into one, and the list would then be one entry short. The sizes 19 and 62 match the row
    // tables checked at the end.
    ASSERT_EQ(groupLines.size(), 19);
    ASSERT_EQ(fieldLines.size(), 62);

    // CHECK is only a marker that restamped() replaces below. The form key is padded with blanks
    // to 24 characters, so the run of blanks inside it counts.
    QStringList lines{"<?xml version=\"1.0\"?>",
                      "<body>",
                      "\t<header>",
                      "\t\t<cvr_id>CHECK</cvr_id>",
                      "\t\t<key306>ab7.2 a     abc1000f0001</key306>",
                      "\t</header>",
                      "\t<definition>",
                      "\t\t<group>",
                      "\t\t\t<groupprops>"};
    for (const QString& l : groupLines) lines << "\t\t\t\t" + l;
    lines << "\t\t\t</groupprops>"
          << "\t\t\t<field>"
          << "\t\t\t\t<fieldprops>";
    // Field properties stand one tab deeper than group properties, five instead of four, because
    // the field element itself lies inside the group.
    for (const QString& l : fieldLines) lines << "\t\t\t\t\t" + l;
    lines << "\t\t\t\t</fieldprops>"
          << "\t\t\t</field>"
          << "\t\t</group>"
          << "\t</definition>"
          << "</body>";
    // 9 opening lines, 19 for the group, 3 between, 62 for the field and 5 closing lines make 98.
    ASSERT_EQ(lines.size(), 98);
    // Joining puts CRLF between the lines and none after the last: a copy ends exactly at the
    // closing body tag, and a paste refuses any text that follows it.
    QString expected = lines.join("\r\n");
    expected = cliptest::restamped(expected);
    EXPECT_EQ(clipboardText(), expected);
    // The check value counts the definition from the line break after its opening tag to the tab
    // before its closing tag, with "&amp;" read as one character.
    const QString content = expected.section("<definition>", 1).section("</definition>", 0, 0);
    EXPECT_TRUE(content.startsWith("\r\n\t\t<group>") && content.endsWith("</group>\r\n\t"));
    // Works the stamp out by plain arithmetic, so that the test does not rest on restamped()
    // alone. The 4 is the surplus of the one entity in the example, five characters counted as
    // one. A content of 1000 characters would give (1000 - 4) * 7 = 6972, written with its leading
    // blank.
    EXPECT_EQ(valuesOf(expected, "cvr_id"), QStringList{QString(" %1").arg((content.size() - 4) * 7)});
}

TEST_F(CopyTest, ValuesAndEscapesAsWrittenAndRead) {
    struct Case {
        QString value;
        QString written;
    };
    // The first case holds the order of unescaping: were "&amp;" turned back before the other
    // entities, "&amp;lt;" would become "&lt;" and then "<", not the value that was copied.
    // Letters outside ASCII are written as they are.
    const Case cases[] = {
        {"&lt;", "&amp;lt;"},
        {"a&&b", "a&amp;&amp;b"},
        {"<x> 'q' \"d\"", "&lt;x&gt; &apos;q&apos; &quot;d&quot;"},
        {"", ""},
        {"Müller ä", "Müller ä"},
    };
    for (const Case& c : cases) {
        const QString line = mCLIP_PropertyElement(u"s", c.value);
        EXPECT_EQ(line, "<s>" + c.written + "</s>\r\n") << c.value.toStdString();
        // Reading must give back exactly what was written, since the paste takes its values from
        // such elements.
        EXPECT_EQ(mCLIP_GetElementText(line, u"s"), c.value) << c.value.toStdString();
    }
    EXPECT_EQ(mCLIP_PropertyElement(u"n", int64_t(0)), "<n> 0</n>\r\n");
    EXPECT_EQ(mCLIP_PropertyElement(u"n", int64_t(17)), "<n> 17</n>\r\n");
    EXPECT_EQ(mCLIP_PropertyElement(u"n", int64_t(-3)), "<n>-3</n>\r\n");
    EXPECT_EQ(mCLIP_PropertyElement(u"b", true), "<b>True</b>\r\n");
    // A member without a value still writes its element, empty, so the number of lines stays the
    // same.
    EXPECT_EQ(mCLIP_PropertyElement(u"b", std::monostate{}), "<b></b>\r\n");

    EXPECT_EQ(mCLIP_ReadNumber(u" 17"), 17);
    EXPECT_EQ(mCLIP_ReadNumber(u"-3"), -3);
    // 40000 is read although it does not fit 16 bits. The range of the member is a separate check,
    // which the paste tests meet with the message "is out of range".
    EXPECT_EQ(mCLIP_ReadNumber(u"40000"), 40000);
    // The last entry has 19 digits and would still fit a 64-bit integer, so it is not overflow
    // alone that makes a number unreadable.
    for (const char* bad : {"", " ", "1.5", "x1", "0x10", "- 1", "1234567890123456789"})
        EXPECT_FALSE(mCLIP_ReadNumber(QString(bad))) << bad;
    // A closing tag before its opening tag, or a missing one, means the element is absent.
    EXPECT_FALSE(mCLIP_GetElementText("</s>x<s>", u"s"));
    EXPECT_FALSE(mCLIP_GetElementText("<s>x", u"s"));
}

TEST_F(CopyTest, TheFormKeyKeepsTheBlanksOfShortValues) {
    gsVersion = "7";
    gsRelease = "";
    gsCustomization = "c";
    // A short value is filled up, not closed up: "ab", then "7" and five blanks for version and
    // empty release, then "c" and three blanks, then "abc1000f0001", which is 2 + 6 + 4 + 12 = 24
    // characters. Without the blanks the customization would move into the place of the release.
    EXPECT_EQ(mCLIP_FormKey(), "ab7     c   abc1000f0001");
}

TEST_F(CopyTest, TheCheckValueFailsOnOneCharacterMoreOrLess) {
    buildAddressGroup();
    gCLIP_CopyStructure("g_3", true);
    const QString text = clipboardText();
    EXPECT_TRUE(mCLIP_CheckValueMatches(text));
    // 14 is the length of the opening tag, so the index points at the "C" of "Customer".
    const qsizetype inside = text.indexOf("<slabeldescso>") + 14;
    QString longer = text, shorter = text, otherLetter = text, noCrLf = text;
    longer.insert(inside, ' ');
    shorter.remove(inside, 1);
    otherLetter[inside] = 'K';
    // Takes out the first line break after the label, two characters, to show that line ends count
    // too.
    noCrLf.remove(text.indexOf("\r\n", inside), 2);
    EXPECT_FALSE(mCLIP_CheckValueMatches(longer));
    EXPECT_FALSE(mCLIP_CheckValueMatches(shorter));
    EXPECT_FALSE(mCLIP_CheckValueMatches(noCrLf));
    // The check value depends on the number of characters, not on which they are: "Kustomer" is as
    // long as "Customer" and still matches. Changed content of equal length has to be caught by
    // the paste's other checks.
    EXPECT_TRUE(mCLIP_CheckValueMatches(otherLetter));

    // Replaces what stands between the stamp's tags; 8 is the length of the opening tag. The stamp
    // lies outside the definition, so the counted length stays the same.
    const auto withStamp = [&](const QString& stamp) {
        QString t = text;
        const qsizetype o = t.indexOf("<cvr_id>") + 8;
        return t.replace(o, t.indexOf("</cvr_id>") - o, stamp);
    };
    const qsizetype length = valuesOf(text, "cvr_id").front().trimmed().toLongLong() / kClipCheckMultiplier;
    // The stamps are an empty one, a word, the length without its multiplier, 2^32 + 7, which
    // would shrink to 7 if cut to 32 bits, and a number too large for 64 bits. None may match.
    for (const QString& stamp : {QString(), QString("abc"), QString(" %1").arg(length),
                                 QString(" 4294967303"), QString(" 99999999999999999999")})
        EXPECT_FALSE(mCLIP_CheckValueMatches(withStamp(stamp))) << stamp.toStdString();
    EXPECT_FALSE(mCLIP_CheckValueMatches(""));
}

// The ids of each element of a copy, element by element in the order of the text.
struct Ids {
    QStringList groups;  // grpi/parent/previous/next/child/firstfield
    QStringList fields;  // nomod/grpi/parent/child/next
};
// Turns a copied text into short strings such as "2/1/0/3/4/0", so that a test can compare all
// links of an element at once.
Ids idsOf(const QString& text) {
    Ids ids;
    const QString g = text.section("<definition>", 1);
    const auto joined = [](const QString& block, const QStringList& tags) {
        QStringList v;
        // A missing tag gives an empty place between the slashes instead of a crash, because
        // value(0) returns an empty string for an empty list.
        for (const QString& t : tags) v << valuesOf(block, t).value(0).trimmed();
        return v.join('/');
    };
    // The piece before the first opening tag is no element and is dropped by mid(1). Cutting at
    // the closing tag keeps the properties of nested elements out of the block.
    for (const QString& block : g.split("<groupprops>").mid(1))
        ids.groups << joined(
            block.section("</groupprops>", 0, 0),
            {"grpi", "lparentgroup", "lpreviousgroup", "lnextgroup", "lchildgroup", "lfirstfield"});
    for (const QString& block : g.split("<fieldprops>").mid(1))
        ids.fields << joined(block.section("</fieldprops>", 0, 0),
                             {"nomod", "grpi", "lparentfield", "lchildfield", "lnextfield"});
    return ids;
}

TEST_F(CopyTest, IdsAreRenumberedInTheOrderTheyAreFirstWritten) {
    // T (4) holds A (7) and B (10); A holds C (12); C holds F1 (200, follow-up F1a 210) and F2 (230);
    // B holds F3 (400).
    fixture::build(
        tree,
        G(0, {G(2), G(3, {G(6, {G(11, {F(1, 200, {F(2, 210)}), F(3, 230)})}), G(9, {F(4, 400)})}), G(4)}));
    gCLIP_CopyStructure("g_3", true);
    Ids ids = idsOf(clipboardText());
    // Numbers are given when an id is first mentioned, not when its element is reached. A is
    // written as 2 and names its next group B and its child C, so these get 3 and 4, although C
    // stands before B in the text.
    EXPECT_EQ(ids.groups, (QStringList{"1/0/0/0/2/0", "2/1/0/3/4/0", "4/2/0/0/0/10", "3/1/2/0/0/40"}));
    // F1 takes 10 as first field of C and then names its follow-up, 20, and its next field, 30. F3
    // is first named by B and gets 40.
    EXPECT_EQ(ids.fields, (QStringList{"10/4/0/20/30", "20/4/10/0/0", "30/4/0/0/0", "40/3/0/0/0"}));

    // The field F1 alone: its group and next field get ids that no element carries.
    gCLIP_CopyStructure("f_1", true);
    ids = idsOf(clipboardText());
    EXPECT_TRUE(ids.groups.isEmpty());
    EXPECT_EQ(ids.fields, (QStringList{"10/1/0/20/30", "20/1/10/0/0"}));
    EXPECT_TRUE(mCLIP_CheckValueMatches(clipboardText()));

    // F with follow-up G (which has its own follow-up H) and next field K: F 10, G 20, K 30, H 40.
    fixture::build(tree, G(0, {G(1, {F(1, 0, {F(2, 0, {F(3, 0)})}), F(4, 0)})}));
    gCLIP_CopyStructure("g_1", true);
    // The text goes down into follow-ups before it goes on to the next field, so H with 40 stands
    // before K with 30.
    EXPECT_EQ(idsOf(clipboardText()).fields,
              (QStringList{"10/1/0/20/30", "20/1/10/40/0", "40/1/20/0/0", "30/1/0/0/0"}));
}

TEST_F(CopyTest, FieldsBesideSubGroupsTravelInVirtualGroupsAndPicturesAsFields) {
    fixture::build(tree, G(0, {G(1, {F(1, 0), G(2, {F(2, 0)}), P(3, 0)})}));
    gCLIP_CopyStructure("g_1", true);
    const QString text = clipboardText();
    // In text order: the copied group, the virtual group around field 1, the real sub-group, and
    // the virtual group around the picture. The wrapping keeps the order the members had in the
    // form.
    EXPECT_EQ(valuesOf(text, "bvirtualgroup"), (QStringList{"False", "True", "False", "True"}));
    // The copied group holds only groups; each virtual group holds only its fields.
    EXPECT_EQ(valuesOf(text, "lfirstfield").first(), " 0");
    // The picture is written as a field like the others and is told apart by its control number, 4
    // against 5 here.
    EXPECT_EQ(valuesOf(text, "lcontrol"), (QStringList{" 5", " 5", " 4"}));
    EXPECT_EQ(text.count("<field>"), 3);
    EXPECT_TRUE(text.endsWith("</body>"));
}

}  // namespace

namespace {

// Every member of the records either has its line in the text, is left out of it on purpose, or
// is the stored copy of another: none travels in a line of its own that older texts lack.
TEST(ClipRows, TheLinesComeFromTheMemberTables) {
    // Collects the tags of rows marked optional, so that a failure names them.
    QStringList extra;
    for (const auto& row : gCLIP_GroupRows())
        if (row.optional) extra << row.tag;
    for (const auto& row : gCLIP_FieldRows())
        if (row.optional) extra << row.tag;
    EXPECT_TRUE(extra.isEmpty()) << extra.join(' ').toStdString();
    EXPECT_EQ(gCLIP_GroupRows().size(), 19u);
    EXPECT_EQ(gCLIP_FieldRows().size(), 62u);
    // The position rows are kept apart from the 62 copied ones; the debug view writes both, hence
    // its 67 property lines.
    EXPECT_EQ(gCLIP_FieldPositionRows().size(), 5u);
    const RecordMember<FieldDefinition>* length =
        gCALV_FindMember<FieldDefinition>(QLatin1String("iFieldLength"));
    ASSERT_TRUE(length);
    // Row 30, counted from 0, is tied to its member by pointer, not by name. The tag is spelled
    // "ifieldlenght" while the member is iFieldLength, and that spelling belongs to the text
    // format: correcting it would make earlier copies unreadable.
    EXPECT_TRUE(gCLIP_FieldRows()[30].member == length->pointer);
    EXPECT_EQ(gCLIP_FieldRows()[30].tag, "ifieldlenght");
}

}  // namespace
