// A table field becoming a field of the form: the record by kind of form and variant, the rule of
// the domain's data type, the refusals, and the relationship a drop on the design tree chooses.
#include "editor/picker_fixture.h"

namespace {

// Inserts entries of the table-field picker into the design tree of a demo form and checks the
// field record, tree node and messages that result. Most cases go through insert(), which selects
// the picker entry, calls mbInsertTableField and finds the new record through the design's
// selection; the last test drops entries with mDropFromTableFields instead. The form has to be
// open and the picker listed before an entry is looked up. Field records, the design tree, the
// picker's selection and the generation state are shared, so fields inserted earlier in a test are
// still there for its later steps.
class InsertTableFieldTest : public PickerWindowTest {
  protected:
    // Inserts the picker entry whose node text starts with entryText ("" for a label-only field
    // without a table field) at target; the new field's index, or 0 when refused.
    int insert(const QString& entryText, const QString& target, int relationship = kInsertAsChild,
               bool from = true, bool yesNo = false, bool showError = false, bool labelOnly = false) {
        // With an empty entryText, key and text stay empty and the picker's selection is left as
        // it was. A caller that wants no selection must clear it first.
        QString key, text, image = "ntfield";
        if (!entryText.isEmpty()) {
            const DesignNode node = pickerNode(entryText);
            EXPECT_TRUE(node) << entryText.toStdString();
            fields().setSelected(node);
            key = fields().key(node);
            // A label-only insertion still passes the entry's key but an empty text.
            text = labelOnly ? QString() : fields().text(node);
            image = fields().image(node);
        }
        // Reports a wrong target without ending the test; the insertion below is still attempted.
        if (!design().find(target)) ADD_FAILURE() << "no target " << target.toStdString();
        int r = relationship;
        if (!mbInsertTableField(*window, r, target, key, text, image, from, yesNo, showError)) return 0;
        // Works only because a successful insertion leaves the new node selected in the design.
        // The node's key then leads to the index of its record.
        return gCALV_lIndexOfKey(design().key(design().selected()));
    }
    // Field types are compared by name, because lFieldType is only a position in gaFieldTypes.
    QString fieldTypeName(const FieldDefinition& f) { return gaFieldTypes[f.lFieldType].sName; }
    // A group of the form to insert into.
    QString aGroup() {
        // Takes the first group in display order that is not the root g_0, so repeated calls in a
        // test give the same group while the groups stay as they are.
        for (const DesignNode n : design().nodesInDisplayOrder())
            if (design().key(n) != "g_0" && gCALV_bIsGroupKey(design().key(n))) return design().key(n);
        return "g_0";
    }
    // The double-click handler takes no node, so the entry has to be selected first.
    void expand(const QString& entryText) {
        fields().setSelected(pickerNode(entryText));
        picker().tvwFields_DblClick();
    }
};

TEST_F(InsertTableFieldTest, TwoViewFormsKeepTableFieldsByTheirDomainsDataType) {
    open(kTwoViewForm);
    picker();
    const struct {
        const char* entry;
        const char* name;
        int control;
        bool mandatory;
        const char* tableDefault;
        int yesValue;
    } cases[] = {
        {"tcdem001.item - ", "tcdem001.item", 6, true, "", 0},             // string
        {"tcdem001.stat - ", "tcdem001.stat", 2, true, "tcstat.open", 0},  // enumeration
        {"tcdem001.actv - ", "tcdem001.actv", 1, false, "tcyeno.yes", 1},  // check-box enumeration
        {"tcdem001.name - ", "tcdem001.name", 6, false, "", 0},            // multibyte string
        {"tcdem001.qty - ", "tcdem001.qty", 0, false, "1", 0},             // whole number
        {"tcdem001.pric - ", "tcdem001.pric", 0, false, "", 0},            // number with decimals
    };
    for (const auto& c : cases) {
        // The picker's entry is the reference for the label and domain checks below, so the
        // expected values need not be repeated in the table of cases. The trailing " - " in the
        // entry ends the field name, which keeps a longer name with the same beginning from
        // matching.
        const TableFieldDefinition t = entry(pickerNode(c.entry));
        const int f = insert(c.entry, aGroup());
        ASSERT_GT(f, 0) << c.entry;
        const FieldDefinition& field = gaFields[size_t(f)];
        EXPECT_EQ(field.sFieldName, c.name);
        EXPECT_TRUE(field.bIsTableField) << c.entry;
        EXPECT_TRUE(field.bImmediateBehind) << c.entry;
        EXPECT_FALSE(field.bDependent) << c.entry;
        EXPECT_EQ(fieldTypeName(field), "input") << c.entry;
        EXPECT_EQ(field.lControl, c.control) << c.entry;
        // Only the check box has a yes value: actv gets 1, while stat, also an enumeration but
        // with control 2, keeps 0.
        EXPECT_EQ(field.iYesValue, c.yesValue) << c.entry;
        EXPECT_EQ(field.bTableMandatory, c.mandatory) << c.entry;
        EXPECT_EQ(field.sTableDefault, c.tableDefault) << c.entry;
        // A field of the main table itself has the plain expression 1; one reached through a
        // reference has the path of reference fields here instead.
        EXPECT_EQ(field.sInpRefExpr, "1") << c.entry;
        EXPECT_EQ(field.sLabelCode, t.sLabelCode) << c.entry;
        EXPECT_EQ(field.sLabelDescSO, t.sLabelDescSO) << c.entry;
        EXPECT_FALSE(field.sLabelDescSO.isEmpty()) << c.entry;
        EXPECT_EQ(field.sDomainPackage + field.sDomainCode, t.sDomainPackage + t.sDomainCode) << c.entry;
        // Ties the record to its picker entry: the index stored in the field is the one encoded in
        // the picker node's key.
        EXPECT_EQ(field.nTableFieldIndex, frm_TableFields::entryOfKey(fields().key(pickerNode(c.entry))));
        EXPECT_TRUE(field.bChanged && field.bChanged301 && field.bChanged308) << c.entry;
        // A default that belongs to the table does not count as a default of the form field. The
        // entry stat brings tcstat.open in sTableDefault, yet this flag stays off; on a one-view
        // form it goes together with bDefault.
        EXPECT_FALSE(field.bChanged302) << c.entry;
        // A length is required of number and text controls only; the check box and the enumeration
        // are not checked for one.
        if (c.control == 0 || c.control == 6) {
            EXPECT_GT(field.iFieldLength, 0) << c.entry;
        }
        EXPECT_EQ(design().text(design().find(field.sNodeKey)), window->msFieldProps(f, QString()));
        EXPECT_EQ(design().image(design().find(field.sNodeKey)),
                  entry(pickerNode(c.entry)).sRefTable.isEmpty() ? "tablefield" : "reffield");
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
}

TEST_F(InsertTableFieldTest, AFieldOfAnExpandedTableShowsAndRecordsItsReferencePath) {
    // Gives tcdem002 a reference field of its own, wrh2, pointing to tcdem003. This makes a path
    // of two steps possible: tcdem001.grp to tcdem002, then wrh2 to tcdem003. The row has to exist
    // before the picker lists the table.
    db.exec(
        "INSERT INTO qxlmd422 (cpac, cmod, flno, vers, rele, cust, fdnm, fdno, pacd, cdom, rfpa, rfmo, rffn, "
        "rffd) VALUES ('tc', 'dem', '002', '7.0', 'b', 'dev', 'wrh2', 4, 'tc', 'wrhs', 'tc', 'dem', '003', "
        "'wrhs')");
    open(kTwoViewForm);
    picker();
    // Brings the fields of tcdem002 into the picker, where the next insertion looks for its entry.
    expand("tcdem001.grp - ");
    const int desc = insert("tcdem002.desc - ", aGroup());
    ASSERT_GT(desc, 0);
    const FieldDefinition& d = gaFields[size_t(desc)];
    EXPECT_EQ(d.sFieldName, "tcdem002.desc");
    EXPECT_EQ(fieldTypeName(d), "display");
    EXPECT_TRUE(d.bDependent);
    EXPECT_TRUE(d.sLabelCode.isEmpty()) << "a field of a referenced table keeps the default label";
    EXPECT_EQ(d.sInpRefExpr, "tcdem001.grp");
    expand("tcdem002.wrh2 - ");
    const int name = insert("tcdem003.name - ", aGroup());
    ASSERT_GT(name, 0);
    // The path names each reference field passed on the way: grp leads from tcdem001 to tcdem002,
    // and wrh2 from there to tcdem003.
    EXPECT_EQ(gaFields[size_t(name)].sInpRefExpr, "tcdem001.grp,tcdem002.wrh2") << "outermost first";
}

TEST_F(InsertTableFieldTest, TheYesNoVariantAndAMultiLineTextOnATwoViewForm) {
    open(kTwoViewForm);
    picker();
    const int yn = insert("tcdem001.memo - ", aGroup(), kInsertAsChild, true, true);
    ASSERT_GT(yn, 0);
    const FieldDefinition& y = gaFields[size_t(yn)];
    EXPECT_EQ(y.sFieldName, "memo.yn");
    // The yes/no variant replaces the domain of the text field by tcyeno, which is why it becomes
    // a check box and no longer counts as a table field.
    EXPECT_EQ(y.sDomainPackage + y.sDomainCode, "tcyeno");
    EXPECT_FALSE(y.bIsTableField);
    EXPECT_FALSE(y.bDefault);
    EXPECT_TRUE(y.sDefaultValue.isEmpty());
    EXPECT_EQ(y.lControl, 1);
    const int memo = insert("tcdem001.memo - ", aGroup());
    ASSERT_GT(memo, 0);
    const FieldDefinition& m = gaFields[size_t(memo)];
    EXPECT_EQ(m.iFieldLength, 50);
    EXPECT_EQ(m.iFieldHeight, 5);
    EXPECT_EQ(m.iMaxDispLen, 50);
    // The display format and display length are cut loose from the domain, so the 50 by 5 size is
    // the field's own; the input length still follows the domain.
    EXPECT_FALSE(m.bLinkDisplFormatToDomain);
    EXPECT_FALSE(m.bLinkMaxDisplLenToDomain);
    EXPECT_TRUE(m.bLinkMaxInpLenToDomain);
}

TEST_F(InsertTableFieldTest, UnderAFieldTheTargetIsMarkedImmediatelyBehindAndStoredSo) {
    open(kTwoViewForm);
    picker();
    const int first = insert("tcdem001.item - ", aGroup());
    FieldDefinition& target = gaFields[size_t(first)];
    // The insertion itself sets this mark and the change flags, so they are cleared here.
    // Otherwise the checks below would pass even if inserting a child did nothing to its parent.
    target.bImmediateBehind = false;
    target.bChanged = target.bChanged308 = false;
    // The key is copied and the record is read by index from here on, so nothing after the next
    // insertion relies on the reference taken before it.
    const QString targetKey = target.sNodeKey;
    // Collapsed on purpose, to show that inserting a child opens its parent again.
    design().setExpanded(design().find(targetKey), false);
    const int child = insert("tcdem001.dsca - ", targetKey, kInsertAsChild);
    ASSERT_GT(child, 0);
    EXPECT_EQ(design().parent(design().find(gaFields[size_t(child)].sNodeKey)), design().find(targetKey));
    EXPECT_TRUE(design().isExpanded(design().find(targetKey)));
    EXPECT_TRUE(gaFields[size_t(first)].bImmediateBehind);
    EXPECT_TRUE(gaFields[size_t(first)].bChanged);
    EXPECT_TRUE(gaFields[size_t(first)].bChanged308);
    // Beside it, the target is left alone.
    gaFields[size_t(first)].bImmediateBehind = false;
    // The new field lands beside child and so also under first, but first is not the target of
    // this insertion and must stay unmarked.
    insert("tcdem001.qty - ", gaFields[size_t(child)].sNodeKey, kInsertAsNextSibling);
    EXPECT_FALSE(gaFields[size_t(first)].bImmediateBehind);
}

// For numbers the default is written out in nines with the domain's decimals, as in 999.9999 for
// disc. Texts and enumerations get the expression fmax($#) instead, and date and time get no
// default at all.
TEST_F(InsertTableFieldTest, TheToFieldOfAOneViewFormDefaultsToTheHighestValueOfItsDomain) {
    open(kOneViewForm);
    picker();
    const struct {
        const char* entry;
        const char* name;
        bool hasDefault;
        const char* value;
    } cases[] = {
        {"tcdem001.perc - ", "perc.t", true, "999"},
        {"tcdem001.qty - ", "qty.t", true, "999999"},
        {"tcdem001.pric - ", "pric.t", true, "999999999.99"},
        {"tcdem001.disc - ", "disc.t", true, "999.9999"},
        {"tcdem001.date - ", "date.t", false, ""},
        {"tcdem001.time - ", "time.t", false, ""},
        {"tcdem001.dsca - ", "dsca.t", true, "fmax($#)"},
        {"tcdem001.stat - ", "stat.t", true, "fmax($#)"},
        {"tcdem001.name - ", "name.t", true, "fmax($#)"},
    };
    for (const auto& c : cases) {
        const int f = insert(c.entry, aGroup(), kInsertAsChild, false);
        ASSERT_GT(f, 0) << c.entry;
        const FieldDefinition& field = gaFields[size_t(f)];
        EXPECT_EQ(field.sFieldName, c.name);
        EXPECT_EQ(field.bDefault, c.hasDefault) << c.entry;
        EXPECT_EQ(field.sDefaultValue, c.value) << c.entry;
        // The flag follows the default: perc.t has one and is marked, date.t has none and is not.
        EXPECT_EQ(field.bChanged302, c.hasDefault) << c.entry;
        EXPECT_FALSE(field.bIsTableField);
        EXPECT_TRUE(field.bDependent) << "a to field depends on its from field";
        EXPECT_EQ(field.lLabelPosition, 3);
        // These label values belong to the layout on separate lines. With mbType4A set, the same
        // insertion gets tcgen.hyphen with length 1.
        EXPECT_EQ(field.sLabelCode, "tcgen.to.lc");
        EXPECT_EQ(field.iLabelLengthSO, 10);
        EXPECT_EQ(field.iLabelLengthMO, 999);
        EXPECT_EQ(field.iLabelHeightMO, 0);
    }
}

TEST_F(InsertTableFieldTest, FromYesNoAndLabelOnlyFieldsOfAOneViewForm) {
    open(kOneViewForm);
    picker();
    const int from = insert("tcdem001.perc - ", aGroup(), kInsertAsChild, true);
    const FieldDefinition& f = gaFields[size_t(from)];
    EXPECT_EQ(f.sFieldName, "perc.f");
    EXPECT_FALSE(f.bDefault);
    EXPECT_FALSE(f.bDependent);
    EXPECT_EQ(f.sLabelCode, "tcgen.from.lc");
    EXPECT_TRUE(f.sLabelDescSO.isEmpty());

    // Passing false for from makes no difference to a yes/no field: it is named memo.txt, not
    // memo.t, and its default is no rather than a highest value. On a two-view form the same
    // variant is named memo.yn and has no default.
    const int yesNo = insert("tcdem001.memo - ", aGroup(), kInsertAsChild, false, true);
    const FieldDefinition& y = gaFields[size_t(yesNo)];
    EXPECT_EQ(y.sFieldName, "memo.txt");
    EXPECT_EQ(y.sDomainPackage + y.sDomainCode, "tcyeno");
    EXPECT_TRUE(y.bDefault);
    EXPECT_EQ(y.sDefaultValue, "tcyeno.no");
    EXPECT_EQ(y.sLabelCode, "tcdem001.memo") << "no range label";

    // A row label keeps the label of its table field and nothing else.
    const int row = insert("tcdem001.perc - ", aGroup(), kInsertAsChild, true, false, false, true);
    const FieldDefinition& r = gaFields[size_t(row)];
    EXPECT_EQ(r.sFieldName, "label.only");
    EXPECT_EQ(r.sLabelCode, "tcdem001.perc");
    EXPECT_EQ(r.lControl, 5);
    EXPECT_EQ(r.lLabelPosition, 1);
    // The label comes from the picker entry, but the record keeps no link to that table field.
    EXPECT_EQ(r.nTableFieldIndex, 0);
    EXPECT_TRUE(r.bDependent);
    EXPECT_EQ(fieldTypeName(r), "display");
    EXPECT_TRUE(r.sDomainCode.isEmpty());

    // Laid out on one line: column headers, and the to field's hyphen.
    gCVR_GenerateState().mbType4A = true;
    // insert() with an empty entry text does not touch the selection, so the perc entry selected
    // above would otherwise still decide whether the header is accepted.
    fields().setSelected({});
    const int header = insert("", aGroup(), kInsertAsChild, true);
    ASSERT_GT(header, 0) << "no picker selection: no gate";
    EXPECT_EQ(gaFields[size_t(header)].sLabelCode, "tcgen.from.uc");
    EXPECT_EQ(gaFields[size_t(header)].iLabelLengthSO, 10);
    EXPECT_EQ(gaFields[size_t(header)].lLabelPosition, 2);
    const int to = insert("tcdem001.perc - ", aGroup(), kInsertAsChild, false);
    EXPECT_EQ(gaFields[size_t(to)].sLabelCode, "tcgen.hyphen");
    EXPECT_EQ(gaFields[size_t(to)].iLabelLengthSO, 1);
    const int from4A = insert("tcdem001.perc - ", aGroup(), kInsertAsChild, true);
    // On one line the from field carries the table field's own label, since there is no row label
    // before it; on separate lines it was tcgen.from.lc.
    EXPECT_EQ(gaFields[size_t(from4A)].sLabelCode, "tcdem001.perc");
}

TEST_F(InsertTableFieldTest, RefusalsChangeNothing) {
    open(kTwoViewForm);
    picker();
    // Counted once the picker is up and compared at the end, so one pair of checks covers every
    // refusal in between.
    const int nodes = design().count();
    const int16_t fieldsBefore = giNrOfFields;
    EXPECT_EQ(insert("tcdem001.prop - ", aGroup()), 0) << "data type 8";
    EXPECT_EQ(insert("tcdem001.atch - ", aGroup()), 0) << "data type 14";
    EXPECT_TRUE(messages.isEmpty()) << "silent without the error flag";
    // The same refusal as above, now with the error flag: it adds exactly one message, whose
    // argument is the description of the domain's data type.
    EXPECT_EQ(insert("tcdem001.prop - ", aGroup(), kInsertAsChild, true, false, true), 0);
    EXPECT_EQ(messages, QStringList{"2/28"});
    EXPECT_EQ(arguments.value(0),
              domainAt(entry(pickerNode("tcdem001.prop - ")).nDomainIndex)->sDataTypeDesc);
    // A label-only insertion is gated by the picker's selection, as generation relies on.
    fields().setSelected(pickerNode("tcdem001.atch - "));
    int r = kInsertAsChild;
    bool no = false;
    // Key and text are empty, so only the selected entry, of data type 14, can cause the refusal.
    EXPECT_FALSE(mbInsertTableField(*window, r, aGroup(), "", "", "label", true, no, no));
    // The item entry is accepted in other tests, so this flag alone makes the next insertion fail,
    // and it does so without a further message.
    gbOutOfResourcesShown = true;
    EXPECT_EQ(insert("tcdem001.item - ", aGroup()), 0) << "after the slots ran out";
    EXPECT_EQ(design().count(), nodes);
    EXPECT_EQ(giNrOfFields, fieldsBefore);
    EXPECT_EQ(messages, QStringList{"2/28"});
}

TEST_F(InsertTableFieldTest, ADropChoosesItsPlaceByTheTargetNode) {
    open(kTwoViewForm);
    picker();
    const QString group = aGroup();
    // A chain of fields: f1 holds c0 and c1; c1 holds d, and d holds e.
    const QString f1 = gaFields[size_t(insert("tcdem001.perc - ", group))].sNodeKey;
    const QString c0 = gaFields[size_t(insert("tcdem001.seqn - ", f1))].sNodeKey;
    const QString c1 = gaFields[size_t(insert("tcdem001.stmp - ", c0, kInsertAsNextSibling))].sNodeKey;
    const QString d = gaFields[size_t(insert("tcdem001.oldc - ", c1))].sNodeKey;
    const QString e = gaFields[size_t(insert("tcdem001.date - ", d))].sNodeKey;
    // The drop is given only its target; what is dropped is the picker's selected entry.
    // gbModified is cleared each time so that it tells about this drop alone.
    const auto drop = [&](const QString& entryText, const QString& target) {
        fields().setSelected(pickerNode(entryText));
        gbModified = false;
        mDropFromTableFields(*window, target);
        return design().selected();
    };
    DesignNode added = drop("tcdem001.qty - ", group);
    EXPECT_EQ(design().parent(added), design().find(group)) << "on a group: its last child";
    EXPECT_EQ(design().lastChild(design().find(group)), added);
    EXPECT_TRUE(gbModified);
    added = drop("tcdem001.qty - ", f1);
    // The node directly before the new one is f1, so the field was placed right behind it and not
    // at the end of the group.
    EXPECT_EQ(design().previous(added), design().find(f1)) << "where a field may follow: beside it";
    added = drop("tcdem001.qty - ", e);
    EXPECT_EQ(design().parent(added), design().find(e)) << "no field may follow e: it gets its only child";
    messages.clear();
    const int nodes = design().count();
    drop("tcdem001.qty - ", d);
    // Like e, d lets no field follow it, but its place for a child is already taken by e. The drop
    // is refused with a message, and neither the tree nor gbModified changes.
    EXPECT_EQ(messages, QStringList{"2/9"}) << "d has a child already";
    EXPECT_EQ(design().count(), nodes);
    EXPECT_FALSE(gbModified);
    // A field of an expanded reference goes under the form field made from that reference.
    const QString grp = gaFields[size_t(insert("tcdem001.grp - ", group))].sNodeKey;
    expand("tcdem001.grp - ");
    added = drop("tcdem002.desc - ", grp);
    // The field made from grp lies directly in the group, like f1, where an ordinary drop goes
    // beside the target. Because desc was reached through grp, it goes underneath instead.
    EXPECT_EQ(design().parent(added), design().find(grp));
}

}  // namespace
